#include "customers/customerspage.h"

#include "core/navigation.h"
#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/icons.h"
#include "customers/customerformdialog.h"
#include "customers/importdialog.h"
#include "customers/tablecells.h"
#include "records/display.h"
#include "records/format.h"

#include <QPushButton>

namespace {

QList<TableColumn<CustomerRow>> columns()
{
    using Column = TableColumn<CustomerRow>;
    return {
        Column(QStringLiteral("Name"), [](const CustomerRow& r) { return customerName(r.customer); },
               [](const CustomerRow& r) { return QVariant(customerNameSortKey(r.customer)); }, 220, Qt::AlignLeft,
               [](const CustomerRow&, int role) { return TableCells::bold(role); }),
        Column(QStringLiteral("Phone"), [](const CustomerRow& r) { return r.customer.phone.value_or(QString()); },
               nullptr, 150),
        Column(QStringLiteral("Email"), [](const CustomerRow& r) { return r.customer.email.value_or(QString()); },
               [](const CustomerRow& r) { return QVariant(r.customer.email.value_or(QString())); }, 240),
        Column(QStringLiteral("Vehicles"), [](const CustomerRow& r) { return QString::number(r.vehicleCount); },
               [](const CustomerRow& r) { return QVariant(double(r.vehicleCount)); }, 100, Qt::AlignRight),
        Column(QStringLiteral("Added"), [](const CustomerRow& r) { return formatDate(r.customer.created_at); },
               [](const CustomerRow& r) { return QVariant(r.customer.created_at.value_or(QString())); }, 130),
    };
}

RecordListPage::Texts texts()
{
    RecordListPage::Texts texts;
    texts.title = QStringLiteral("Customers");
    texts.newLabel = QStringLiteral("New Customer");
    texts.searchPlaceholder = QStringLiteral("Name, phone, email…");
    texts.emptyTitle = QStringLiteral("No customers yet");
    texts.loadingTitle = QStringLiteral("Loading customers…");
    texts.emptyIcon = lineIcon(Screens::customers, Theme::textDim, 48);
    return texts;
}

} // namespace

CustomersPage::CustomersPage(CustomerServices services, QWidget* parent)
    : RowListPage(texts(), columns(), [services] { return customerRows(services.state.state(), QString()); },
                  [](const CustomerRow& row) { return row.customer.id; },
                  [](const CustomerRow& row) { return customerSearchText(row.customer); },
                  [services](const CustomerRow& row) { services.navigation.push(Route::customer(row.customer.id)); },
                  parent)
{
    setLoading(services.state.state().listsLoading);
    connect(&services.state, &StateStore::changed, this, [this, services](StateFields fields) {
        if (fields & StateField::ListsLoading)
            setLoading(services.state.state().listsLoading);
        if (fields & (StateField::Customers | StateField::Vehicles))
            reload();
    });
    connect(this, &RecordListPage::newRequested, this, [this, services] {
        auto* dialog = new CustomerFormDialog(services, std::nullopt, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &CustomerFormDialog::saved, this,
                [services](const Customer& stored) { services.navigation.push(Route::customer(stored.id)); });
        dialog->open();
    });

    // Bringing in a whole customer list is for administrators only.
    if (isAdmin(services.state.state())) {
        // "&&": a single "&" would mark a shortcut key instead of showing.
        m_import = new QPushButton(QStringLiteral("Import customers && vehicles…"));
        m_import->setAccessibleName(QStringLiteral("Import customers & vehicles…"));
        addHeaderAction(m_import);
        connect(m_import, &QPushButton::clicked, this, [this, services] {
            auto* dialog = new ImportDialog(services, this);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
        });
    }
}
