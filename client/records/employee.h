#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

struct Employee
{
    qint64 id = 0;
    QString name{};
    std::optional<QString> email{};
    std::optional<QString> role{}; // "admin", "service_writer" or "technician" (see roleLabel)
    std::optional<QString> created_at{};

    QJsonObject toJson() const;
    static Employee fromJson(const QJsonValue& value);
    bool operator==(const Employee&) const = default;
};

Employee normEmployee(const QJsonValue& value);
