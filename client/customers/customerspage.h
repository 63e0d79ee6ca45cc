#pragma once

#include "core/widgets/pageframe.h"
#include "core/widgets/rowtablemodel.h"
#include "customers/customerrules.h"
#include "customers/customerservices.h"

class EmptyState;
class QPushButton;
class SearchBox;
class SortableTable;

// The `customers` screen: every customer on this PC that matches the search, sorted by name.
class CustomersPage : public PageFrame {
    Q_OBJECT
public:
    explicit CustomersPage(CustomerServices services, QWidget* parent = nullptr);

    SearchBox* searchBox() const { return m_search; }
    SortableTable* table() const { return m_table; }
    RowTableModel<CustomerRow>* model() const { return m_model; }
    EmptyState* emptyState() const { return m_empty; }
    QPushButton* newButton() const { return m_new; }

private:
    void reload();
    void openNewCustomer();

    CustomerServices m_services;
    SearchBox* m_search = nullptr;
    QPushButton* m_new = nullptr;
    SortableTable* m_table = nullptr;
    RowTableModel<CustomerRow>* m_model = nullptr;
    EmptyState* m_empty = nullptr;
};
