#pragma once

#include "core/appstate.h"
#include "records/vehicle.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// What the vehicle list, page and form decide, without any widget.

// The owner's name as the state knows it now, else the name the vehicle last carried, else "".
QString vehicleOwnerName(const AppState& state, const Vehicle& vehicle);
// The text the list's search looks in: title, VIN, plate and owner.
QString vehicleSearchText(const Vehicle& vehicle, const QString& ownerName);

// One row of the vehicle list.
struct VehicleRow {
    Vehicle vehicle;
    QString owner;

    bool operator==(const VehicleRow&) const = default;
};
// The state's vehicles that match the query, in the state's order.
QList<VehicleRow> vehicleRows(const AppState& state, const QString& query);
// The "Mileage" column sorts a missing mileage as 0.
double mileageSortKey(const Vehicle& vehicle);
// "84,210"; "" without a mileage.
QString mileageText(std::optional<double> mileage);

// The form may save once an owner is chosen and the make or the VIN holds more than blanks.
bool canSaveVehicle(const Vehicle& vehicle);
// The digits of what was typed ("2014a" gives "2014").
QString digitsOnly(const QString& typed);
// The digits read as a whole number; none when no digit is left.
std::optional<qint64> wholeNumber(const QString& digits);

// The owner choices of the form: (customer id, "Last, First"), ordered by last name in the
// locale's order, customers with the same last name in the state's order.
QList<QPair<qint64, QString>> ownerChoices(const RecordList<Customer>& customers);

// The work orders on this vehicle, in the state's order.
QList<WorkOrder> vehicleWorkOrders(const AppState& state, qint64 vehicleId);

// The specification rows the page shows: (label, value) of every field that is not blank,
// in the order of vehicleSpecFields.
QList<QPair<QString, QString>> filledSpecRows(const Vehicle& vehicle);
