/*
 * Shows one vehicle with its owner, specifications, declined work and order history, and offers
 * the actions on it. The constructor builds the widgets once; refresh() then fills them from the
 * state store, at the start and again when customers, vehicles, work orders or the user change.
 * The page keeps ids rather than a copy of the record, so the edit, manual and delete actions look
 * the vehicle up again when clicked. Other pages are reached through the navigation service.
 */
#include "customers/vehiclepage.h"

#include "core/apiclient.h"
#include "core/manual.h"
#include "core/navigation.h"
#include "core/statestore.h"
#include "core/widgets/inforow.h"
#include "core/widgets/section.h"
#include "customers/declinedsection.h"
#include "customers/ordertable.h"
#include "customers/vehicleformdialog.h"
#include "customers/vehiclerules.h"
#include "records/display.h"
#include "sync/outbox.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

VehiclePage::VehiclePage(CustomerServices services, qint64 vehicleId, QWidget* parent)
    : DetailPageFrame(QStringLiteral("Vehicle"), parent)
    , m_services(services)
    , m_id(vehicleId)
{
    connect(this, &PageFrame::backRequested, this, [this] { m_services.navigation.back(); });
    m_manual = addAction(QStringLiteral("Look Up Manual"), QStringLiteral("book"));
    m_newWorkOrder = addAction(QStringLiteral("New Work Order"));
    m_newWorkOrder->setProperty("variant", "primary");
    m_edit = addAction(QStringLiteral("Edit"), QStringLiteral("pencil"));
    m_delete = addAction(QStringLiteral("Delete vehicle"), QStringLiteral("binSquare"), true);
    connect(m_manual, &QPushButton::clicked, this, &VehiclePage::openManual);
    connect(m_newWorkOrder, &QPushButton::clicked, this,
            [this] { m_services.navigation.push(Route::newWorkOrder(m_id)); });
    connect(m_edit, &QPushButton::clicked, this, &VehiclePage::openEditForm);
    connect(m_delete, &QPushButton::clicked, this, &VehiclePage::askToDelete);
    buildSections();

    // User is among the watched fields because the role decides whether New Work Order and Delete
    // are offered.
    connect(&m_services.state, &StateStore::changed, this, [this](StateFields fields) {
        if (fields & (StateField::Customers | StateField::Vehicles | StateField::WorkOrders | StateField::User))
            refresh();
    });
    // refresh() comes before the load because it may replace m_id with the record's current id,
    // which the declined section should be loaded with.
    refresh();
    m_declined->load(m_services.api, m_id);
}

void VehiclePage::buildSections()
{
    auto* details = new Section(QStringLiteral("Vehicle"));
    // "Owner" is a link to the owner's page when the owner is on this PC, else plain text.
    auto* ownerRow = new QWidget;
    auto* ownerLayout = new QHBoxLayout(ownerRow);
    ownerLayout->setContentsMargins(0, 2, 0, 2);
    ownerLayout->setSpacing(8);
    auto* ownerLabel = new QLabel(QStringLiteral("Owner"));
    ownerLabel->setObjectName(QStringLiteral("infoRowLabel"));
    ownerLabel->setFixedWidth(150);
    m_ownerLink = new QPushButton;
    m_ownerLink->setProperty("link", true);
    m_ownerLink->setCursor(Qt::PointingHandCursor);
    m_ownerText = new QLabel;
    m_ownerText->setTextFormat(Qt::PlainText);
    m_ownerText->setAccessibleName(QStringLiteral("Owner"));
    ownerLayout->addWidget(ownerLabel);
    ownerLayout->addWidget(m_ownerLink);
    ownerLayout->addWidget(m_ownerText);
    ownerLayout->addStretch(1);
    // The target is read from m_ownerId at the click, so this one connection keeps working when
    // refresh() finds a different owner.
    connect(m_ownerLink, &QPushButton::clicked, this, [this] {
        if (m_ownerId)
            m_services.navigation.push(Route::customer(*m_ownerId));
    });
    details->addBodyWidget(ownerRow);

    m_vin = new InfoRow(QStringLiteral("VIN"));
    m_vin->valueLabel()->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_plate = new InfoRow(QStringLiteral("Plate"));
    m_mileage = new InfoRow(QStringLiteral("Mileage"));
    for (InfoRow* row : {m_vin, m_plate, m_mileage})
        details->addBodyWidget(row);
    // The specification rows get a layout of their own, so refresh() can replace them without
    // disturbing the fixed rows above.
    m_specLayout = new QVBoxLayout;
    m_specLayout->setContentsMargins(0, 0, 0, 0);
    m_specLayout->setSpacing(8);
    details->bodyLayout()->addLayout(m_specLayout);
    addSection(details);

    m_declined = new DeclinedSection;
    addSection(m_declined);

    m_orders = new OrderHistoryTable(OrderHistoryTable::Third::Mileage);
    connect(m_orders, &OrderHistoryTable::workOrderOpened, this,
            [this](qint64 id) { m_services.navigation.push(Route::workOrder(id)); });
    m_noOrders = addListSection(new Section(QStringLiteral("Work Order History")), m_orders,
                                QStringLiteral("No work orders yet."));
}

// Can run any number of times: labels are overwritten, specification rows are rebuilt, and the
// order table receives a complete new list.
void VehiclePage::refresh()
{
    const AppState& state = m_services.state.state();
    // A record saved on this PC keeps showing once the server has given it its own id.
    m_id = *currentId(state, m_id);
    const std::optional<Vehicle> vehicle = vehicleById(state, m_id);
    // The buttons are set before the early return below, so a vehicle that has disappeared leaves
    // no action to click.
    m_manual->setVisible(vehicle.has_value());
    m_newWorkOrder->setVisible(vehicle.has_value() && currentRole(state) != QLatin1String("technician"));
    m_edit->setVisible(vehicle.has_value());
    m_delete->setVisible(vehicle.has_value() && isAdmin(state));
    if (!vehicle) {
        showNotFound();
        return;
    }
    const std::optional<Customer> owner = customerById(state, vehicle->customer_id);
    // Empty when the owner isn't in the state. The link then gives way to plain text with the
    // customer name that the vehicle record carries, if it has one.
    m_ownerId = owner ? std::optional<qint64>(owner->id) : std::nullopt;
    showRecord(vehicleTitle(*vehicle), owner ? customerName(*owner) : QString());
    m_ownerLink->setText(owner ? customerName(*owner) : QString());
    m_ownerLink->setAccessibleName(QStringLiteral("Owner: ") + m_ownerLink->text());
    m_ownerLink->setVisible(owner.has_value());
    m_ownerText->setText(owner ? QString() : vehicle->customer_name.value_or(QString()));
    m_ownerText->setVisible(!owner);

    m_vin->setValue(vehicle->vin.value_or(QString()));
    m_plate->setValue(vehicle->plate.value_or(QString()));
    m_mileage->setValue(mileageText(vehicle->mileage));

    // Deleting a row widget also takes it out of m_specLayout. The list must be cleared as well,
    // since qDeleteAll() leaves the old pointers in it and the next refresh would delete them
    // again.
    qDeleteAll(m_specRows);
    m_specRows.clear();
    for (const auto& [label, value] : filledSpecRows(*vehicle)) {
        auto* row = new InfoRow(label, value);
        m_specLayout->addWidget(row);
        m_specRows.append(row);
    }

    QList<OrderRow> rows;
    // The vehicle title stays empty because the table was created with the Mileage column and
    // doesn't show it.
    for (const WorkOrder& order : vehicleWorkOrders(state, m_id))
        rows.append({order, QString()});
    m_orders->setRows(rows);
    // Exactly one of the two is visible: the table, or the note that there are no work orders.
    m_orders->setVisible(!rows.isEmpty());
    m_noOrders->setVisible(rows.isEmpty());
}

void VehiclePage::openManual()
{
    const AppState& state = m_services.state.state();
    const std::optional<Vehicle> vehicle = vehicleById(state, m_id);
    // The leading :: below calls the free function of the same name; without it the name would
    // mean this method, which takes no arguments.
    if (vehicle)
        ::openManual(state.manualSite, vehicle->make, vehicle->year);
}

void VehiclePage::openEditForm()
{
    const std::optional<Vehicle> vehicle = vehicleById(m_services.state.state(), m_id);
    if (!vehicle)
        return;
    // No owner is passed, since that argument counts only for a new vehicle and this one brings
    // its own customer_id.
    auto* dialog = new VehicleFormDialog(m_services, vehicle, std::nullopt, this);
    // open() returns at once, so the dialog has to delete itself when it closes. Nothing here
    // waits for its result; the page redraws when the state store reports a change.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void VehiclePage::askToDelete()
{
    const std::optional<Vehicle> vehicle = vehicleById(m_services.state.state(), m_id);
    if (!vehicle)
        return;
    // Taken before the deletion, as both the question and the outbox entry name the vehicle by it.
    const QString title = vehicleTitle(*vehicle);
    if (!confirmDelete(title, QStringLiteral("This can't be undone.")))
        return;
    m_services.outbox.deleteRecord(QStringLiteral("vehicle"), m_id, title);
    // Leaves the page once the deletion has been handed to the outbox, without waiting for a
    // server's answer.
    m_services.navigation.back();
}
