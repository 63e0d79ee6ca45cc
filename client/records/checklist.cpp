#include "records/checklist.h"

#include "records/values.h"

namespace {

bool activeFlag(const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined())
        return true;
    if (value.isBool())
        return value.toBool();
    if (value.isString())
        return value.toString() == QLatin1String("true");
    if (value.isDouble())
        return value.toDouble() == 1;
    return false;
}

} // namespace

ChecklistItem normChecklistItem(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    ChecklistItem item;
    item.id = intOf(o.value(QLatin1String("id")));
    item.category = strOr(o.value(QLatin1String("category")));
    item.name = strOr(o.value(QLatin1String("name")));
    item.measure_label = str(o.value(QLatin1String("measure_label")));
    item.sort_order = num(o.value(QLatin1String("sort_order")));
    item.active = activeFlag(o.value(QLatin1String("active")));
    return item;
}

QJsonObject ChecklistItem::toJson() const
{
    return {
        {QLatin1String("id"), id},
        {QLatin1String("category"), category},
        {QLatin1String("name"), name},
        {QLatin1String("measure_label"), jsonOrNull(measure_label)},
        {QLatin1String("sort_order"), sort_order},
        {QLatin1String("active"), active},
    };
}

ChecklistItem ChecklistItem::fromJson(const QJsonValue& value)
{
    return normChecklistItem(value);
}

QJsonObject checklistItemBody(const ChecklistItem& item)
{
    return {
        {QLatin1String("category"), item.category},
        {QLatin1String("name"), item.name},
        {QLatin1String("measure_label"), jsonOrNull(blankToNull(item.measure_label))},
        {QLatin1String("sort_order"), item.sort_order},
        {QLatin1String("active"), item.active},
    };
}
