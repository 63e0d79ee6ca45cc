#include "customers/vehiclerules.h"

#include "records/display.h"
#include "records/format.h"
#include "records/values.h"

#include <QCollator>
#include <QHash>
#include <QStringList>

#include <algorithm>

QString vehicleOwnerName(const AppState& state, const Vehicle& vehicle)
{
    if (const std::optional<Customer> owner = customerById(state, vehicle.customer_id))
        return customerName(*owner);
    return vehicle.customer_name.value_or(QString());
}

QString vehicleSearchText(const Vehicle& vehicle, const QString& ownerName)
{
    return QStringList{vehicleTitle(vehicle), vehicle.vin.value_or(QString()),
                       vehicle.plate.value_or(QString()), ownerName}
        .join(QLatin1Char(' '));
}

QList<VehicleRow> vehicleRows(const AppState& state, const QString& query)
{
    QHash<qint64, QString> names;
    for (const Customer& customer : state.customers) {
        if (!names.contains(customer.id))
            names.insert(customer.id, customerName(customer));
    }
    QList<VehicleRow> rows;
    rows.reserve(state.vehicles.size());
    const bool all = query.trimmed().isEmpty();
    for (const Vehicle& vehicle : state.vehicles) {
        const auto known = vehicle.customer_id ? names.constFind(*vehicle.customer_id) : names.constEnd();
        const QString owner = known != names.constEnd() ? *known : vehicle.customer_name.value_or(QString());
        if (all || matchesSearch(vehicleSearchText(vehicle, owner), query))
            rows.append({vehicle, owner});
    }
    return rows;
}

double mileageSortKey(const Vehicle& vehicle)
{
    return vehicle.mileage.value_or(0);
}

QString mileageText(std::optional<double> mileage)
{
    return formatNumber(mileage);
}

bool canSaveVehicle(const Vehicle& vehicle)
{
    const auto filled = [](const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); };
    return vehicle.customer_id.has_value() && (filled(vehicle.make) || filled(vehicle.vin));
}

QString digitsOnly(const QString& typed)
{
    QString digits;
    for (QChar c : typed) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    return digits;
}

std::optional<qint64> wholeNumber(const QString& digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    // Read as a double so that an absurdly long run of digits clamps instead of failing.
    return toInteger(digits.toDouble());
}

QList<QPair<qint64, QString>> ownerChoices(const RecordList<Customer>& customers)
{
    QList<Customer> sorted = customers.toList();
    QCollator collator;
    std::stable_sort(sorted.begin(), sorted.end(), [&collator](const Customer& a, const Customer& b) {
        return collator.compare(a.last_name, b.last_name) < 0;
    });
    QList<QPair<qint64, QString>> choices;
    choices.reserve(sorted.size());
    for (const Customer& customer : sorted) {
        QStringList names;
        if (!customer.last_name.isEmpty())
            names.append(customer.last_name);
        if (!customer.first_name.isEmpty())
            names.append(customer.first_name);
        // A customer without either name still needs an option that can be told apart.
        choices.append({customer.id, names.isEmpty() ? customerName(customer) : names.join(QStringLiteral(", "))});
    }
    return choices;
}

QList<WorkOrder> vehicleWorkOrders(const AppState& state, qint64 vehicleId)
{
    QList<WorkOrder> orders;
    for (const WorkOrder& order : state.workOrders) {
        if (order.vehicle_id == vehicleId)
            orders.append(order);
    }
    return orders;
}

QList<QPair<QString, QString>> filledSpecRows(const Vehicle& vehicle)
{
    QList<QPair<QString, QString>> rows;
    for (const VehicleSpecField& spec : vehicleSpecFields) {
        const std::optional<QString>& value = vehicle.*spec.member;
        if (value && !value->trimmed().isEmpty())
            rows.append({QString(spec.label), *value});
    }
    return rows;
}
