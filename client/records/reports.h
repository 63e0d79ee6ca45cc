#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One technician's inspection figures.
struct TechnicianStats
{
    QString technician_name = QStringLiteral("Unassigned");
    std::optional<qint64> technician_id{};
    double inspections_completed = 0;
    double inspections_total = 0;
    double red_items = 0;
    double yellow_items = 0;
    double recommendations = 0;
    double recommended_total = 0;
    double approved_count = 0;
    double approved_total = 0;
    double declined_count = 0;
    double declined_total = 0;

    QJsonObject toJson() const;
    static TechnicianStats fromJson(const QJsonValue& value);
    bool operator==(const TechnicianStats&) const = default;
};

TechnicianStats normTechnicianStats(const QJsonValue& value);
