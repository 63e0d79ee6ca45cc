#pragma once

#include "core/widgets/pageframe.h"
#include "core/widgets/rowtablemodel.h"
#include "customers/customerservices.h"
#include "customers/vehiclerules.h"

class EmptyState;
class QPushButton;
class SearchBox;
class SortableTable;

// The `vehicles` screen: every vehicle on this PC that matches the search, sorted by title.
class VehiclesPage : public PageFrame {
    Q_OBJECT
public:
    explicit VehiclesPage(CustomerServices services, QWidget* parent = nullptr);

    SearchBox* searchBox() const { return m_search; }
    SortableTable* table() const { return m_table; }
    RowTableModel<VehicleRow>* model() const { return m_model; }
    EmptyState* emptyState() const { return m_empty; }
    QPushButton* newButton() const { return m_new; }

private:
    void reload();
    void openNewVehicle();

    CustomerServices m_services;
    SearchBox* m_search = nullptr;
    QPushButton* m_new = nullptr;
    SortableTable* m_table = nullptr;
    RowTableModel<VehicleRow>* m_model = nullptr;
    EmptyState* m_empty = nullptr;
};
