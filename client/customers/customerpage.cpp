#include "customers/customerpage.h"

#include "core/navigation.h"
#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/icons.h"
#include "core/widgets/inforow.h"
#include "core/widgets/section.h"
#include "core/widgets/sortabletable.h"
#include "customers/customerformdialog.h"
#include "customers/customerrules.h"
#include "customers/ordertable.h"
#include "customers/tablecells.h"
#include "customers/vehicleformdialog.h"
#include "customers/vehiclerules.h"
#include "records/display.h"
#include "records/format.h"
#include "sync/outbox.h"

#include <QLabel>
#include <QPushButton>

namespace {

QList<TableColumn<Vehicle>> vehicleColumns()
{
    using Column = TableColumn<Vehicle>;
    return {
        Column(QStringLiteral("Vehicle"), [](const Vehicle& v) { return vehicleTitle(v); }, nullptr, 240,
               Qt::AlignLeft, [](const Vehicle&, int role) { return TableCells::bold(role); }),
        Column(QStringLiteral("VIN"), [](const Vehicle& v) { return v.vin.value_or(QString()); }, nullptr, 200,
               Qt::AlignLeft, [](const Vehicle&, int role) { return TableCells::monospace(role); }),
        Column(QStringLiteral("Plate"), [](const Vehicle& v) { return v.plate.value_or(QString()); }, nullptr, 120),
        Column(QStringLiteral("Mileage"), [](const Vehicle& v) { return mileageText(v.mileage); }, nullptr, 110,
               Qt::AlignRight),
    };
}

} // namespace

CustomerPage::CustomerPage(CustomerServices services, qint64 customerId, QWidget* parent)
    : DetailPageFrame(QStringLiteral("Customer"), parent)
    , m_services(services)
    , m_id(customerId)
{
    connect(this, &PageFrame::backRequested, this, [this] { m_services.navigation.back(); });
    m_edit = addAction(QStringLiteral("Edit"), QStringLiteral("pencil"));
    m_delete = addAction(QStringLiteral("Delete"), QStringLiteral("binSquare"));
    connect(m_edit, &QPushButton::clicked, this, &CustomerPage::openEditForm);
    connect(m_delete, &QPushButton::clicked, this, &CustomerPage::askToDelete);
    buildSections();

    connect(&m_services.state, &StateStore::changed, this, [this](StateFields fields) {
        if (fields & (StateField::Customers | StateField::Vehicles | StateField::WorkOrders | StateField::User))
            refresh();
    });
    refresh();
}

void CustomerPage::buildSections()
{
    auto* contact = new Section(QStringLiteral("Contact"));
    m_phone = new InfoRow(QStringLiteral("Phone"));
    m_email = new InfoRow(QStringLiteral("Email"));
    m_address = new InfoRow(QStringLiteral("Address"));
    m_since = new InfoRow(QStringLiteral("Customer since"));
    m_workOrders = new InfoRow(QStringLiteral("Work orders"));
    for (InfoRow* row : {m_phone, m_email, m_address, m_since, m_workOrders})
        contact->addBodyWidget(row);
    addSection(contact);

    auto* vehicles = new Section(QStringLiteral("Vehicles"));
    m_addVehicle = new QPushButton(lineIcon(QStringLiteral("add"), Theme::text), QStringLiteral("Add Vehicle"));
    m_addVehicle->setAccessibleName(QStringLiteral("Add Vehicle"));
    m_addVehicle->setProperty("small", true);
    vehicles->addHeaderAction(m_addVehicle);
    connect(m_addVehicle, &QPushButton::clicked, this, &CustomerPage::openVehicleForm);
    m_vehiclesModel = new RowTableModel<Vehicle>(vehicleColumns(), this);
    m_vehiclesModel->setIdentity([](const Vehicle& vehicle) { return vehicle.id; });
    m_vehicles = new SortableTable;
    m_vehicles->setAccessibleName(QStringLiteral("Vehicles"));
    m_vehicles->setSourceModel(m_vehiclesModel);
    connect(m_vehicles, &SortableTable::openRequested, this, [this](int row) {
        if (row >= 0 && row < m_vehiclesModel->rowCount())
            m_services.navigation.push(Route::vehicle(m_vehiclesModel->row(row).id));
    });
    m_noVehicles = addListSection(vehicles, m_vehicles, QStringLiteral("No vehicles yet."));

    m_orders = new OrderHistoryTable(OrderHistoryTable::Third::Vehicle);
    connect(m_orders, &OrderHistoryTable::workOrderOpened, this,
            [this](qint64 id) { m_services.navigation.push(Route::workOrder(id)); });
    m_noOrders = addListSection(new Section(QStringLiteral("Work Orders")), m_orders,
                                QStringLiteral("No work orders yet."));
}

void CustomerPage::refresh()
{
    const AppState& state = m_services.state.state();
    // A record saved on this PC keeps showing once the server has given it its own id.
    m_id = *currentId(state, m_id);
    const std::optional<Customer> customer = customerById(state, m_id);
    m_edit->setVisible(customer.has_value());
    m_delete->setVisible(customer.has_value() && isAdmin(state));
    if (!customer) {
        showNotFound();
        return;
    }
    showRecord(customerName(*customer));

    m_phone->setValue(customer->phone.value_or(QString()));
    m_email->setValue(customer->email.value_or(QString()));
    m_address->setValue(customer->address.value_or(QString()));
    m_since->setValue(formatDate(customer->created_at));

    const QList<Vehicle> vehicles = customerVehicles(state, m_id);
    m_vehiclesModel->setRows(vehicles);
    fitTableHeight(m_vehicles);
    m_vehicles->setVisible(!vehicles.isEmpty());
    m_noVehicles->setVisible(vehicles.isEmpty());

    const QList<WorkOrder> orders = customerWorkOrders(state, m_id);
    m_workOrders->setValue(workOrdersSummary(orders));
    QList<OrderRow> rows;
    rows.reserve(orders.size());
    for (const WorkOrder& order : orders) {
        const Vehicle* own = nullptr;
        for (const Vehicle& vehicle : vehicles) {
            if (order.vehicle_id == vehicle.id) {
                own = &vehicle;
                break;
            }
        }
        rows.append({order, orderVehicleTitle(order, own)});
    }
    m_orders->setRows(rows);
    m_orders->setVisible(!rows.isEmpty());
    m_noOrders->setVisible(rows.isEmpty());
}

void CustomerPage::openEditForm()
{
    const std::optional<Customer> customer = customerById(m_services.state.state(), m_id);
    if (!customer)
        return;
    auto* dialog = new CustomerFormDialog(m_services, customer, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void CustomerPage::openVehicleForm()
{
    auto* dialog = new VehicleFormDialog(m_services, std::nullopt, m_id, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void CustomerPage::askToDelete()
{
    const std::optional<Customer> customer = customerById(m_services.state.state(), m_id);
    if (!customer)
        return;
    const QString name = customerName(*customer);
    if (!confirmDelete(name, QStringLiteral("Their vehicles and work orders stay on the server only if the server "
                                            "allows it. This can't be undone.")))
        return;
    m_services.outbox.deleteRecord(QStringLiteral("customer"), m_id, name);
    m_services.navigation.back();
}
