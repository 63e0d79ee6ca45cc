#include "customers/vindecode.h"

#include "records/values.h"

#include <QStringList>

QString normalisedVin(const QString& typed)
{
    return typed.trimmed().toUpper();
}

bool isDecodableVin(const QString& vin)
{
    return vin.size() == 17;
}

Vehicle mergeDecodedVin(Vehicle vehicle, const QString& vin, const QJsonObject& answer)
{
    vehicle.vin = vin;
    const QJsonValue year = answer.value(QLatin1String("year"));
    if (truthy(year))
        vehicle.year = toInteger(num(year));
    for (auto [key, member] : {std::pair{QLatin1String("make"), &Vehicle::make},
                               std::pair{QLatin1String("model"), &Vehicle::model}}) {
        const QJsonValue value = answer.value(key);
        if (truthy(value))
            vehicle.*member = str(value);
    }
    for (const VehicleSpecField& spec : vehicleSpecFields)
        vehicle.*spec.member = str(answer.value(spec.field));
    return vehicle;
}

QString decodeFoundMessage(const Vehicle& vehicle)
{
    QStringList parts;
    if (vehicle.year && *vehicle.year != 0)
        parts.append(QString::number(*vehicle.year));
    for (const std::optional<QString>& text : {vehicle.make, vehicle.model}) {
        if (text && !text->isEmpty())
            parts.append(*text);
    }
    return QStringLiteral("Found: ") + parts.join(QLatin1Char(' '));
}
