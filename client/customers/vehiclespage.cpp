#include "customers/vehiclespage.h"

#include "core/navigation.h"
#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/icons.h"
#include "customers/tablecells.h"
#include "customers/vehicleformdialog.h"
#include "records/display.h"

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

RecordListPage::Texts texts()
{
    RecordListPage::Texts texts;
    texts.title = QStringLiteral("Vehicles");
    texts.newLabel = QStringLiteral("New Vehicle");
    texts.searchPlaceholder = QStringLiteral("Year, make, model, VIN, plate, owner…");
    texts.searchWidth = 320;
    texts.emptyTitle = QStringLiteral("No vehicles yet");
    texts.loadingTitle = QStringLiteral("Loading vehicles…");
    texts.emptyIcon = lineIcon(Screens::vehicles, Theme::textDim, 48);
    return texts;
}

} // namespace

VehiclesPage::VehiclesPage(CustomerServices services, QWidget* parent)
    : RowListPage(texts(), columns(), [services] { return vehicleRows(services.state.state(), QString()); },
                  [](const VehicleRow& row) { return row.vehicle.id; },
                  [](const VehicleRow& row) { return vehicleSearchText(row.vehicle, row.owner); },
                  [services](const VehicleRow& row) { services.navigation.push(Route::vehicle(row.vehicle.id)); },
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
        auto* dialog = new VehicleFormDialog(services, std::nullopt, std::nullopt, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &VehicleFormDialog::saved, this,
                [services](const Vehicle& stored) { services.navigation.push(Route::vehicle(stored.id)); });
        dialog->open();
    });
}
