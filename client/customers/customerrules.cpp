#include "customers/customerrules.h"

#include "records/display.h"
#include "records/format.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

QString customerSearchText(const Customer& customer)
{
    return QStringList{customerName(customer), customer.phone.value_or(QString()),
                       customer.email.value_or(QString()), customer.address.value_or(QString())}
        .join(QLatin1Char(' '));
}

QString customerNameSortKey(const Customer& customer)
{
    return customer.last_name + QLatin1Char(' ') + customer.first_name;
}

QList<CustomerRow> customerRows(const AppState& state, const QString& query)
{
    QHash<qint64, int> vehicleCounts;
    for (const Vehicle& vehicle : state.vehicles) {
        if (vehicle.customer_id)
            ++vehicleCounts[*vehicle.customer_id];
    }
    QList<CustomerRow> rows;
    rows.reserve(state.customers.size());
    const bool all = query.trimmed().isEmpty();
    for (const Customer& customer : state.customers) {
        if (all || matchesSearch(customerSearchText(customer), query))
            rows.append({customer, vehicleCounts.value(customer.id)});
    }
    return rows;
}

bool canSaveCustomer(const Customer& customer)
{
    return !customer.first_name.trimmed().isEmpty() || !customer.last_name.trimmed().isEmpty();
}

bool isAcceptableEmail(const QString& email)
{
    if (email.isEmpty())
        return true;
    // The form rule browsers apply to e-mail fields.
    static const QRegularExpression wellFormed(QStringLiteral(
        "^[a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?"
        "(?:\\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)*$"));
    return wellFormed.match(email).hasMatch();
}

QList<Vehicle> customerVehicles(const AppState& state, qint64 customerId)
{
    QList<Vehicle> vehicles;
    for (const Vehicle& vehicle : state.vehicles) {
        if (vehicle.customer_id == customerId)
            vehicles.append(vehicle);
    }
    return vehicles;
}

QList<WorkOrder> customerWorkOrders(const AppState& state, qint64 customerId)
{
    QSet<qint64> vehicleIds;
    for (const Vehicle& vehicle : state.vehicles) {
        if (vehicle.customer_id == customerId)
            vehicleIds.insert(vehicle.id);
    }
    QList<WorkOrder> orders;
    for (const WorkOrder& order : state.workOrders) {
        const bool onTheirVehicle = order.vehicle_id && vehicleIds.contains(*order.vehicle_id);
        if (onTheirVehicle || order.customer_id == customerId)
            orders.append(order);
    }
    return orders;
}

QString workOrdersSummary(const QList<WorkOrder>& orders)
{
    double total = 0;
    for (const WorkOrder& order : orders)
        total += order.total;
    return QString::number(orders.size()) + QStringLiteral(" · ") + formatMoney(total)
        + QStringLiteral(" total");
}
