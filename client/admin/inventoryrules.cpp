/*
 * Holds the inventory screen's wording and input rules as plain functions without widgets or
 * state, shared by the model, page and dialog.
 */
#include "admin/inventoryrules.h"

QString inventorySubtitle(const RecordList<InventoryPart>& parts)
{
    qsizetype low = 0;
    for (const InventoryPart& part : parts)
        low += isLowStock(part) ? 1 : 0;
    return QStringLiteral("%1 parts · %2 running low").arg(parts.size()).arg(low);
}

// The space keeps the two apart: "Filter" and "A12" give "Filter A12", so "rA" finds nothing.
QString inventorySearchText(const InventoryPart& part)
{
    return part.description + QLatin1Char(' ') + part.part_number.value_or(QString());
}

QString inventoryEmptyTitle(bool searching, bool lowOnly)
{
    return searching || lowOnly ? QStringLiteral("No matches") : QStringLiteral("Inventory is empty");
}

bool canSaveInventoryPart(const InventoryPart& part)
{
    return !part.description.trimmed().isEmpty();
}

double quantityFromInput(std::optional<double> typed)
{
    return typed.value_or(0);
}

std::optional<double> thresholdFromInput(std::optional<double> typed)
{
    return typed;
}
