#include "records/inventory.h"

#include "records/values.h"

InventoryPart normInventory(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    InventoryPart p;
    p.id = intOf(o.value(QLatin1String("id")));
    p.part_number = str(o.value(QLatin1String("part_number")));
    p.description = strOr(o.value(QLatin1String("description")));
    p.quantity_on_hand = num(o.value(QLatin1String("quantity_on_hand")));
    p.reorder_threshold = numOrNull(o.value(QLatin1String("reorder_threshold")));
    p.unit_cost = num(o.value(QLatin1String("unit_cost")));
    p.updated_at = str(o.value(QLatin1String("updated_at")));
    return p;
}

QJsonObject InventoryPart::toJson() const
{
    return {
        {QLatin1String("id"), id},
        {QLatin1String("part_number"), jsonOrNull(part_number)},
        {QLatin1String("description"), description},
        {QLatin1String("quantity_on_hand"), quantity_on_hand},
        {QLatin1String("reorder_threshold"), jsonOrNull(reorder_threshold)},
        {QLatin1String("unit_cost"), unit_cost},
        {QLatin1String("updated_at"), jsonOrNull(updated_at)},
    };
}

InventoryPart InventoryPart::fromJson(const QJsonValue& value)
{
    return normInventory(value);
}

QJsonObject inventoryBody(const InventoryPart& part)
{
    return {
        {QLatin1String("part_number"), jsonOrNull(blankToNull(part.part_number))},
        {QLatin1String("description"), part.description},
        {QLatin1String("quantity_on_hand"), part.quantity_on_hand},
        {QLatin1String("reorder_threshold"), jsonOrNull(part.reorder_threshold)},
        {QLatin1String("unit_cost"), part.unit_cost},
    };
}

bool isLowStock(const InventoryPart& part)
{
    return part.reorder_threshold && part.quantity_on_hand <= *part.reorder_threshold;
}
