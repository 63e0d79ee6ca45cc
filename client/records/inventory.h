#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

struct InventoryPart
{
    qint64 id = 0;
    std::optional<QString> part_number{};
    QString description{};
    double quantity_on_hand = 0;
    std::optional<double> reorder_threshold{}; // null: no threshold
    double unit_cost = 0;
    std::optional<QString> updated_at{};

    QJsonObject toJson() const;
    static InventoryPart fromJson(const QJsonValue& value);
    bool operator==(const InventoryPart&) const = default;
};

InventoryPart normInventory(const QJsonValue& value);
QJsonObject inventoryBody(const InventoryPart& part);
// Has a threshold and the quantity on hand is at or below it.
bool isLowStock(const InventoryPart& part);
