#include "customers/vehiclespage.h"

#include "core/navigation.h"
#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/emptystate.h"
#include "core/widgets/icons.h"
#include "core/widgets/searchbox.h"
#include "core/widgets/sortabletable.h"
#include "customers/tablecells.h"
#include "customers/vehicleformdialog.h"
#include "records/display.h"

#include <QPushButton>

namespace {

QList<TableColumn<VehicleRow>> columns()
{
    using Column = TableColumn<VehicleRow>;
    return {
        Column(QStringLiteral("Vehicle"), [](const VehicleRow& r) { return vehicleTitle(r.vehicle); },
               [](const VehicleRow& r) { return QVariant(vehicleTitle(r.vehicle)); }, 240, Qt::AlignLeft,
               [](const VehicleRow&, int role) { return TableCells::bold(role); }),
        Column(QStringLiteral("Owner"), [](const VehicleRow& r) { return r.owner; },
               [](const VehicleRow& r) { return QVariant(r.owner); }, 200),
        Column(QStringLiteral("VIN"), [](const VehicleRow& r) { return r.vehicle.vin.value_or(QString()); }, nullptr,
               200, Qt::AlignLeft, [](const VehicleRow&, int role) { return TableCells::monospace(role); }),
        Column(QStringLiteral("Plate"), [](const VehicleRow& r) { return r.vehicle.plate.value_or(QString()); },
               nullptr, 120),
        Column(QStringLiteral("Mileage"), [](const VehicleRow& r) { return mileageText(r.vehicle.mileage); },
               [](const VehicleRow& r) { return QVariant(mileageSortKey(r.vehicle)); }, 110, Qt::AlignRight),
    };
}

} // namespace

VehiclesPage::VehiclesPage(CustomerServices services, QWidget* parent)
    : PageFrame(QStringLiteral("Vehicles"), parent)
    , m_services(services)
{
    m_search = new SearchBox;
    m_search->setPlaceholder(QStringLiteral("Year, make, model, VIN, plate, owner…"));
    m_search->setFixedWidth(320);
    addHeaderAction(m_search);
    m_new = new QPushButton(lineIcon(QStringLiteral("add"), Qt::white), QStringLiteral("New Vehicle"));
    m_new->setAccessibleName(QStringLiteral("New Vehicle"));
    m_new->setProperty("variant", "primary");
    addHeaderAction(m_new);

    m_model = new RowTableModel<VehicleRow>(columns(), this);
    m_table = new SortableTable;
    m_table->setAccessibleName(QStringLiteral("Vehicles"));
    m_table->setSourceModel(m_model);
    m_table->setSort(0, Qt::AscendingOrder);
    m_empty = new EmptyState;
    m_empty->setIcon(lineIcon(Screens::vehicles, Theme::textDim, 48));
    m_table->setEmptyContent(m_empty);
    setBodyMargins({});
    setBody(m_table);

    connect(m_search, &QLineEdit::textChanged, this, &VehiclesPage::reload);
    connect(m_new, &QPushButton::clicked, this, &VehiclesPage::openNewVehicle);
    connect(m_table, &SortableTable::openRequested, this, [this](int row) {
        if (row >= 0 && row < m_model->rowCount())
            m_services.navigation.push(Route::vehicle(m_model->row(row).vehicle.id));
    });
    connect(&m_services.state, &StateStore::changed, this, [this](StateFields fields) {
        if (fields & (StateField::Customers | StateField::Vehicles))
            reload();
    });
    reload();
}

void VehiclesPage::reload()
{
    const QString query = m_search->text();
    m_empty->setTitle(query.isEmpty() ? QStringLiteral("No vehicles yet") : QStringLiteral("No matches"));
    m_model->setRows(vehicleRows(m_services.state.state(), query));
}

void VehiclesPage::openNewVehicle()
{
    auto* dialog = new VehicleFormDialog(m_services, std::nullopt, std::nullopt, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &VehicleFormDialog::saved, this,
            [this](const Vehicle& stored) { m_services.navigation.push(Route::vehicle(stored.id)); });
    dialog->open();
}
