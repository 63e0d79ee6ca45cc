#pragma once

#include "records/inventory.h"
#include "records/recordlist.h"

#include <QString>

#include <optional>

// "{n} parts · {m} running low", over every part of the list whatever the screen filters.
QString inventorySubtitle(const RecordList<InventoryPart>& parts);
// What the search looks in: the description and the part number.
QString inventorySearchText(const InventoryPart& part);
// The table's empty title: "No matches" while a filter narrows it, else "Inventory is empty".
QString inventoryEmptyTitle(bool searching, bool lowOnly);
// A description that holds more than blanks.
bool canSaveInventoryPart(const InventoryPart& part);

// What the dialog's number fields hold for what was typed (null: empty or not a number).
// "On hand" and "Price" fall back to 0; "Reorder at" to no threshold.
double quantityFromInput(std::optional<double> typed);
std::optional<double> thresholdFromInput(std::optional<double> typed);
