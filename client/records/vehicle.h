#pragma once

#include <QJsonObject>
#include <QLatin1String>
#include <QString>

#include <array>
#include <optional>

struct Vehicle
{
    qint64 id = 0;
    std::optional<qint64> customer_id{};
    std::optional<qint64> year{};
    std::optional<double> mileage{};
    std::optional<QString> customer_name{};
    std::optional<QString> make{};
    std::optional<QString> model{};
    std::optional<QString> vin{};
    std::optional<QString> plate{};
    // Values of a VIN decode, all held as texts (see vehicleSpecFields).
    std::optional<QString> trim{};
    std::optional<QString> series{};
    std::optional<QString> body_class{};
    std::optional<QString> drive_type{};
    std::optional<QString> transmission_style{};
    std::optional<QString> transmission_speeds{};
    std::optional<QString> transmission_model{};
    std::optional<QString> engine_model{};
    std::optional<QString> displacement_liters{};
    std::optional<QString> cylinders{};
    std::optional<QString> fuel_type{};
    std::optional<QString> engine_brake_hp{};

    QJsonObject toJson() const;
    static Vehicle fromJson(const QJsonValue& value);
    bool operator==(const Vehicle&) const = default;
};

struct VehicleSpecField
{
    QLatin1String field; // JSON key
    QLatin1String label; // UI label
    std::optional<QString> Vehicle::*member;
};

// The twelve decoded specification fields in display order.
inline constexpr std::array<VehicleSpecField, 12> vehicleSpecFields{{
    {QLatin1String("trim"), QLatin1String("Trim"), &Vehicle::trim},
    {QLatin1String("series"), QLatin1String("Series"), &Vehicle::series},
    {QLatin1String("body_class"), QLatin1String("Body"), &Vehicle::body_class},
    {QLatin1String("drive_type"), QLatin1String("Drive"), &Vehicle::drive_type},
    {QLatin1String("transmission_style"), QLatin1String("Transmission"), &Vehicle::transmission_style},
    {QLatin1String("transmission_speeds"), QLatin1String("Speeds"), &Vehicle::transmission_speeds},
    {QLatin1String("transmission_model"), QLatin1String("Trans Model"), &Vehicle::transmission_model},
    {QLatin1String("engine_model"), QLatin1String("Engine"), &Vehicle::engine_model},
    {QLatin1String("displacement_liters"), QLatin1String("Displacement (L)"), &Vehicle::displacement_liters},
    {QLatin1String("cylinders"), QLatin1String("Cylinders"), &Vehicle::cylinders},
    {QLatin1String("fuel_type"), QLatin1String("Fuel"), &Vehicle::fuel_type},
    {QLatin1String("engine_brake_hp"), QLatin1String("Horsepower"), &Vehicle::engine_brake_hp},
}};

Vehicle normVehicle(const QJsonValue& value);
QJsonObject vehicleBody(const Vehicle& vehicle);
// A new vehicle (id 0) for the given owner, or for none.
Vehicle emptyVehicle(std::optional<qint64> customerId);
