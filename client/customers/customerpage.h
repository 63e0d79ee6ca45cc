#pragma once

#include "core/widgets/detailpageframe.h"
#include "core/widgets/rowtablemodel.h"
#include "customers/customerservices.h"
#include "records/vehicle.h"

class InfoRow;
class OrderHistoryTable;
class QLabel;
class QPushButton;
class SortableTable;

// The customer detail page: contact data, the customer's vehicles and work orders, edit and
// delete. Everything is read from the state again on every change, so saves, refreshes and
// the outbox show at once.
class CustomerPage : public DetailPageFrame {
    Q_OBJECT
public:
    CustomerPage(CustomerServices services, qint64 customerId, QWidget* parent = nullptr);

    qint64 customerId() const { return m_id; }
    bool isShowingCustomer() const { return isShowingRecord(); }

    QPushButton* editButton() const { return m_edit; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* addVehicleButton() const { return m_addVehicle; }
    InfoRow* workOrdersRow() const { return m_workOrders; }
    RowTableModel<Vehicle>* vehiclesModel() const { return m_vehiclesModel; }
    OrderHistoryTable* ordersTable() const { return m_orders; }

    // Asks before deleting; a confirmed delete goes through the outbox and closes the page.
    void askToDelete();

private:
    void buildSections();
    void refresh();
    void openEditForm();
    void openVehicleForm();

    CustomerServices m_services;
    qint64 m_id = 0;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_addVehicle = nullptr;
    InfoRow* m_phone = nullptr;
    InfoRow* m_email = nullptr;
    InfoRow* m_address = nullptr;
    InfoRow* m_since = nullptr;
    InfoRow* m_workOrders = nullptr;
    SortableTable* m_vehicles = nullptr;
    RowTableModel<Vehicle>* m_vehiclesModel = nullptr;
    QLabel* m_noVehicles = nullptr;
    OrderHistoryTable* m_orders = nullptr;
    QLabel* m_noOrders = nullptr;
};
