#include "records/display.h"

#include <QStringList>

QString customerName(const Customer* customer)
{
    if (!customer)
        return QString();
    const QString name = (customer->first_name + QLatin1Char(' ') + customer->last_name).trimmed();
    if (!name.isEmpty())
        return name;
    return QStringLiteral("Customer #") + QString::number(customer->id);
}

QString customerName(const Customer& customer)
{
    return customerName(&customer);
}

QString vehicleTitle(const Vehicle* vehicle)
{
    if (!vehicle)
        return QString();
    QStringList parts;
    if (vehicle->year)
        parts.append(QString::number(*vehicle->year));
    for (const auto& text : {vehicle->make, vehicle->model}) {
        if (text && !text->trimmed().isEmpty())
            parts.append(*text);
    }
    if (!parts.isEmpty())
        return parts.join(QLatin1Char(' '));
    return QStringLiteral("Vehicle #") + QString::number(vehicle->id);
}

QString vehicleTitle(const Vehicle& vehicle)
{
    return vehicleTitle(&vehicle);
}

QString displayNumber(const WorkOrder& order)
{
    if (order.order_number && !order.order_number->trimmed().isEmpty())
        return QLatin1Char('#') + *order.order_number;
    if (order.id < 0)
        return QStringLiteral("Pending");
    return QLatin1Char('#') + QString::number(order.id);
}

QString orderVehicleTitle(const WorkOrder& order, const Vehicle* vehicleOrNull)
{
    if (vehicleOrNull)
        return vehicleTitle(vehicleOrNull);
    Vehicle own;
    own.id = order.vehicle_id.value_or(0);
    own.year = order.year;
    own.make = order.make;
    own.model = order.model;
    return vehicleTitle(own);
}

QString orderCustomerName(const WorkOrder& order, const Vehicle* vehicleOrNull,
                          const std::function<const Customer*(qint64)>& customerById)
{
    const std::optional<qint64> customerId =
        vehicleOrNull ? vehicleOrNull->customer_id : order.customer_id;
    if (customerId && customerById) {
        if (const Customer* customer = customerById(*customerId))
            return customerName(customer);
    }
    return order.customer_name.value_or(QString());
}
