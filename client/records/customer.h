#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

struct Customer
{
    qint64 id = 0;
    QString first_name{};
    QString last_name{};
    std::optional<QString> phone{};
    std::optional<QString> email{};
    std::optional<QString> address{};
    std::optional<QString> created_at{};

    QJsonObject toJson() const;
    static Customer fromJson(const QJsonValue& value);
    bool operator==(const Customer&) const = default;
};

Customer normCustomer(const QJsonValue& value);
QJsonObject customerBody(const Customer& customer);
