#include "records/vehicle.h"

#include "records/values.h"

Vehicle normVehicle(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    Vehicle v;
    v.id = intOf(o.value(QLatin1String("id")));
    v.customer_id = intOrNull(o.value(QLatin1String("customer_id")));
    v.year = intOrNull(o.value(QLatin1String("year")));
    v.mileage = numOrNull(o.value(QLatin1String("mileage")));
    v.customer_name = str(o.value(QLatin1String("customer_name")));
    v.make = str(o.value(QLatin1String("make")));
    v.model = str(o.value(QLatin1String("model")));
    v.vin = str(o.value(QLatin1String("vin")));
    v.plate = str(o.value(QLatin1String("plate")));
    for (const VehicleSpecField& spec : vehicleSpecFields)
        v.*spec.member = str(o.value(spec.field));
    return v;
}

QJsonObject Vehicle::toJson() const
{
    QJsonObject o{
        {QLatin1String("id"), id},
        {QLatin1String("customer_id"), jsonOrNull(customer_id)},
        {QLatin1String("year"), jsonOrNull(year)},
        {QLatin1String("mileage"), jsonOrNull(mileage)},
        {QLatin1String("customer_name"), jsonOrNull(customer_name)},
        {QLatin1String("make"), jsonOrNull(make)},
        {QLatin1String("model"), jsonOrNull(model)},
        {QLatin1String("vin"), jsonOrNull(vin)},
        {QLatin1String("plate"), jsonOrNull(plate)},
    };
    for (const VehicleSpecField& spec : vehicleSpecFields)
        o.insert(spec.field, jsonOrNull(this->*spec.member));
    return o;
}

Vehicle Vehicle::fromJson(const QJsonValue& value)
{
    return normVehicle(value);
}

QJsonObject vehicleBody(const Vehicle& vehicle)
{
    std::optional<QString> vin = blankToNull(vehicle.vin);
    if (vin)
        vin = vin->toUpper();
    QJsonObject o{
        {QLatin1String("customer_id"), jsonOrNull(vehicle.customer_id)},
        {QLatin1String("year"), jsonOrNull(vehicle.year)},
        {QLatin1String("make"), jsonOrNull(blankToNull(vehicle.make))},
        {QLatin1String("model"), jsonOrNull(blankToNull(vehicle.model))},
        {QLatin1String("plate"), jsonOrNull(blankToNull(vehicle.plate))},
        {QLatin1String("vin"), jsonOrNull(vin)},
        {QLatin1String("mileage"), jsonOrNull(vehicle.mileage)},
    };
    for (const VehicleSpecField& spec : vehicleSpecFields)
        o.insert(spec.field, jsonOrNull(blankToNull(vehicle.*spec.member)));
    return o;
}

Vehicle emptyVehicle(std::optional<qint64> customerId)
{
    QJsonObject o{{QLatin1String("id"), 0}};
    o.insert(QLatin1String("customer_id"), jsonOrNull(customerId));
    return normVehicle(o);
}
