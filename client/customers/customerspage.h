#pragma once

#include "core/widgets/recordlistpage.h"
#include "customers/customerrules.h"
#include "customers/customerservices.h"

// The `customers` screen: every customer on this PC that matches the search, sorted by name.
class CustomersPage : public RowListPage<CustomerRow> {
    Q_OBJECT
public:
    explicit CustomersPage(CustomerServices services, QWidget* parent = nullptr);

    // "Import customers & vehicles…"; null unless an administrator is signed in.
    QPushButton* importButton() const { return m_import; }

private:
    QPushButton* m_import = nullptr;
};
