#include "customers/customerspage.h"

#include "core/navigation.h"
#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/emptystate.h"
#include "core/widgets/icons.h"
#include "core/widgets/searchbox.h"
#include "core/widgets/sortabletable.h"
#include "customers/customerformdialog.h"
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

} // namespace

CustomersPage::CustomersPage(CustomerServices services, QWidget* parent)
    : PageFrame(QStringLiteral("Customers"), parent)
    , m_services(services)
{
    m_search = new SearchBox;
    m_search->setPlaceholder(QStringLiteral("Name, phone, email…"));
    addHeaderAction(m_search);
    m_new = new QPushButton(lineIcon(QStringLiteral("add"), Qt::white), QStringLiteral("New Customer"));
    m_new->setAccessibleName(QStringLiteral("New Customer"));
    m_new->setProperty("variant", "primary");
    addHeaderAction(m_new);

    m_model = new RowTableModel<CustomerRow>(columns(), this);
    m_table = new SortableTable;
    m_table->setAccessibleName(QStringLiteral("Customers"));
    m_table->setSourceModel(m_model);
    m_table->setSort(0, Qt::AscendingOrder);
    m_empty = new EmptyState;
    m_empty->setIcon(lineIcon(Screens::customers, Theme::textDim, 48));
    m_table->setEmptyContent(m_empty);
    setBodyMargins({});
    setBody(m_table);

    connect(m_search, &QLineEdit::textChanged, this, &CustomersPage::reload);
    connect(m_new, &QPushButton::clicked, this, &CustomersPage::openNewCustomer);
    connect(m_table, &SortableTable::openRequested, this, [this](int row) {
        if (row >= 0 && row < m_model->rowCount())
            m_services.navigation.push(Route::customer(m_model->row(row).customer.id));
    });
    connect(&m_services.state, &StateStore::changed, this, [this](StateFields fields) {
        if (fields & (StateField::Customers | StateField::Vehicles))
            reload();
    });
    reload();
}

void CustomersPage::reload()
{
    const QString query = m_search->text();
    m_empty->setTitle(query.isEmpty() ? QStringLiteral("No customers yet") : QStringLiteral("No matches"));
    m_model->setRows(customerRows(m_services.state.state(), query));
}

void CustomersPage::openNewCustomer()
{
    auto* dialog = new CustomerFormDialog(m_services, std::nullopt, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &CustomerFormDialog::saved, this,
            [this](const Customer& stored) { m_services.navigation.push(Route::customer(stored.id)); });
    dialog->open();
}
