#pragma once

#include "records/checklist.h"
#include "records/recordlist.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The order the checklist is shown and used in: sort_order ascending, then id ascending.
QList<ChecklistItem> checklistInDisplayOrder(const RecordList<ChecklistItem>& items);
// The categories in the order they first occur in the display order.
QStringList checklistCategories(const RecordList<ChecklistItem>& items);
// One category's items in display order.
QList<ChecklistItem> checklistCategoryItems(const RecordList<ChecklistItem>& items, const QString& category);

// Where an item stands within its category, for its move buttons.
struct CategoryPlace {
    bool first = false;
    bool last = false;
};
CategoryPlace checklistCategoryPlace(const RecordList<ChecklistItem>& items, qint64 id);

// Moving an item one place within its category (direction -1 up, +1 down) takes two stores,
// in this order: the item with its neighbour's sort_order, then the neighbour.
struct ChecklistMove {
    ChecklistItem item;
    ChecklistItem neighbour;
};
// Nothing when the item is unknown or has no neighbour that way. When the two sort_orders are
// equal, the neighbour goes to the shared value minus the direction, so that it lands on the
// far side of the item instead of staying level with it.
std::optional<ChecklistMove> planChecklistMove(const RecordList<ChecklistItem>& items, qint64 id, int direction);

// The item "Add Item" starts from: the first category shown ("General" when there is none),
// no name, active, and sort_order one past the last item shown (1 when there are none).
ChecklistItem newChecklistItem(const RecordList<ChecklistItem>& items);

// Name and category both hold more than blanks.
bool canSaveChecklistItem(const ChecklistItem& item);

// The list with the server's stored item in place of the one with its id, or at the end.
RecordList<ChecklistItem> withStoredChecklistItem(RecordList<ChecklistItem> items, const ChecklistItem& stored);

// The measurement an item's line mentions: its label unless that is blank.
std::optional<QString> shownMeasureLabel(const ChecklistItem& item);
// An item's line as plain text: the name, " · measures " and the label, " (hidden)".
QString checklistLineText(const ChecklistItem& item);
