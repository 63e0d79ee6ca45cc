#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// A declined inspection recommendation with the work order, vehicle and customer it came from.
struct DeclinedItem
{
    qint64 id = 0;
    QString name{};
    std::optional<QString> category{};
    std::optional<QString> condition{};
    std::optional<QString> recommendation{};
    double estimate = 0;
    std::optional<QString> decided_at{};
    qint64 work_order_id = 0;
    std::optional<QString> order_number{};
    std::optional<QString> work_order_date{};
    std::optional<qint64> vehicle_id{};
    std::optional<qint64> year{};
    std::optional<QString> make{};
    std::optional<QString> model{};
    std::optional<qint64> customer_id{};
    std::optional<QString> customer_name{};
    std::optional<QString> customer_phone{};

    QJsonObject toJson() const;
    static DeclinedItem fromJson(const QJsonValue& value);
    bool operator==(const DeclinedItem&) const = default;
};

DeclinedItem normDeclinedItem(const QJsonValue& value);
