/*
 * Pure functions over the checklist: they sort and group it, plan a move, prepare a new item and
 * word a line, without changing the list they are given. checklistInDisplayOrder() is the base for
 * the rest, since categories, places within them and the sort_order of a new item are all read
 * from its result. Because the same order serves both display and planning, the neighbour a move
 * picks is the one the user sees next to the item.
 */
#include "admin/checklistrules.h"

#include "records/values.h"

#include <QSet>

#include <algorithm>

QList<ChecklistItem> checklistInDisplayOrder(const RecordList<ChecklistItem>& items)
{
    QList<ChecklistItem> sorted;
    sorted.reserve(items.size());
    for (const ChecklistItem& item : items)
        sorted.append(item);
    std::stable_sort(sorted.begin(), sorted.end(), [](const ChecklistItem& a, const ChecklistItem& b) {
        if (a.sort_order != b.sort_order)
            return a.sort_order < b.sort_order;
        // The id settles ties, so items with equal sort_order keep the same places however the
        // incoming list is arranged.
        return a.id < b.id;
    });
    return sorted;
}

// A category stands where its earliest item stands. With orders 1 "Brakes", 2 "Tires", 3 "Brakes"
// the result is "Brakes", "Tires", so moving an item within its category can also change the order
// of the categories.
QStringList checklistCategories(const RecordList<ChecklistItem>& items)
{
    QStringList categories;
    QSet<QString> seen;
    for (const ChecklistItem& item : checklistInDisplayOrder(items)) {
        if (!seen.contains(item.category)) {
            seen.insert(item.category);
            categories.append(item.category);
        }
    }
    return categories;
}

QList<ChecklistItem> checklistCategoryItems(const RecordList<ChecklistItem>& items, const QString& category)
{
    QList<ChecklistItem> inCategory;
    for (const ChecklistItem& item : checklistInDisplayOrder(items)) {
        if (item.category == category)
            inCategory.append(item);
    }
    return inCategory;
}

namespace {

qsizetype indexOfId(const QList<ChecklistItem>& items, qint64 id)
{
    const auto it = std::find_if(items.begin(), items.end(), [id](const ChecklistItem& i) { return i.id == id; });
    return it == items.end() ? -1 : qsizetype(it - items.begin());
}

// The pointer leads into `items` and is good only while that list exists unchanged.
const ChecklistItem* findItem(const RecordList<ChecklistItem>& items, qint64 id)
{
    for (const ChecklistItem& item : items) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

} // namespace

// An unknown id gives false for both ends; the only item of a category gives true for both.
CategoryPlace checklistCategoryPlace(const RecordList<ChecklistItem>& items, qint64 id)
{
    const ChecklistItem* item = findItem(items, id);
    if (!item)
        return {};
    const QList<ChecklistItem> inCategory = checklistCategoryItems(items, item->category);
    const qsizetype at = indexOfId(inCategory, id);
    return {.first = at == 0, .last = at == inCategory.size() - 1};
}

std::optional<ChecklistMove> planChecklistMove(const RecordList<ChecklistItem>& items, qint64 id, int direction)
{
    const ChecklistItem* item = findItem(items, id);
    // Other directions are refused because the arithmetic below relies on a step of exactly one.
    if (!item || (direction != -1 && direction != 1))
        return std::nullopt;
    const QList<ChecklistItem> inCategory = checklistCategoryItems(items, item->category);
    // The item was found above and is in its own category, so the index is never -1 here. Index 0
    // moved up gives -1 and the last index moved down gives the size; both mean no neighbour.
    const qsizetype other = indexOfId(inCategory, id) + direction;
    if (other < 0 || other >= inCategory.size())
        return std::nullopt;

    ChecklistItem moved = *item;
    ChecklistItem neighbour = inCategory.at(other);
    const double itemOrder = moved.sort_order;
    const double neighbourOrder = neighbour.sort_order;
    moved.sort_order = neighbourOrder;
    // Orders 2 and 5 are simply swapped. If both are 5 and the item moves down, it keeps 5 and the
    // neighbour gets 5 - 1 = 4, ahead of it; moving up, the neighbour gets 5 + 1 = 6, behind it.
    neighbour.sort_order = itemOrder != neighbourOrder ? itemOrder : neighbourOrder - direction;
    return ChecklistMove{std::move(moved), std::move(neighbour)};
}

ChecklistItem newChecklistItem(const RecordList<ChecklistItem>& items)
{
    const QList<ChecklistItem> sorted = checklistInDisplayOrder(items);
    ChecklistItem item;
    // Id 0 marks an item that is not stored yet: the dialog titles it as new and the store
    // function posts it.
    item.id = 0;
    item.category = sorted.isEmpty() ? QStringLiteral("General") : sorted.first().category;
    // The last item in display order has the highest sort_order, so orders 1, 2 and 7 give 8 and
    // the new item sorts after all the others.
    item.sort_order = sorted.isEmpty() ? 1 : sorted.last().sort_order + 1;
    item.active = true;
    return item;
}

bool canSaveChecklistItem(const ChecklistItem& item)
{
    return !item.name.trimmed().isEmpty() && !item.category.trimmed().isEmpty();
}

// The list comes in by value, so the caller's own list stays as it was.
RecordList<ChecklistItem> withStoredChecklistItem(RecordList<ChecklistItem> items, const ChecklistItem& stored)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i).id == stored.id) {
            items.replace(i, stored);
            return items;
        }
    }
    items.append(stored);
    return items;
}

std::optional<QString> shownMeasureLabel(const ChecklistItem& item)
{
    return blankToNull(item.measure_label);
}

QString checklistLineText(const ChecklistItem& item)
{
    QString text = item.name;
    if (const auto label = shownMeasureLabel(item))
        text += QStringLiteral(" · measures ") + *label;
    if (!item.active)
        text += QStringLiteral(" (hidden)");
    return text;
}
