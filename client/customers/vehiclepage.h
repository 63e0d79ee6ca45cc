#pragma once

#include "core/widgets/detailpageframe.h"
#include "customers/customerservices.h"

class DeclinedSection;
class InfoRow;
class OrderHistoryTable;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The vehicle detail page: owner, specifications, declined work and work-order history, with
// shortcuts to the manual site and to a new work order. Everything but the declined work is
// read from the state again on every change.
class VehiclePage : public DetailPageFrame {
    Q_OBJECT
public:
    VehiclePage(CustomerServices services, qint64 vehicleId, QWidget* parent = nullptr);

    qint64 vehicleId() const { return m_id; }
    bool isShowingVehicle() const { return isShowingRecord(); }

    QPushButton* manualButton() const { return m_manual; }
    QPushButton* newWorkOrderButton() const { return m_newWorkOrder; }
    QPushButton* editButton() const { return m_edit; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* ownerLink() const { return m_ownerLink; }
    QLabel* ownerText() const { return m_ownerText; }
    // The specification rows now shown, in order.
    QList<InfoRow*> specRows() const { return m_specRows; }
    DeclinedSection* declinedSection() const { return m_declined; }
    OrderHistoryTable* ordersTable() const { return m_orders; }

    // Asks before deleting; a confirmed delete goes through the outbox and closes the page.
    void askToDelete();

private:
    void buildSections();
    void refresh();
    void openManual();
    void openEditForm();

    CustomerServices m_services;
    qint64 m_id = 0;
    std::optional<qint64> m_ownerId;
    QPushButton* m_manual = nullptr;
    QPushButton* m_newWorkOrder = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_ownerLink = nullptr;
    QLabel* m_ownerText = nullptr;
    InfoRow* m_vin = nullptr;
    InfoRow* m_plate = nullptr;
    InfoRow* m_mileage = nullptr;
    QVBoxLayout* m_specLayout = nullptr;
    QList<InfoRow*> m_specRows;
    DeclinedSection* m_declined = nullptr;
    OrderHistoryTable* m_orders = nullptr;
    QLabel* m_noOrders = nullptr;
};
