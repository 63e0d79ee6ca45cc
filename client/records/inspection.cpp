#include "records/inspection.h"

#include "records/keys.h"
#include "records/list.h"
#include "records/values.h"

#include <algorithm>

namespace {

std::optional<QString> condition(const QJsonValue& value)
{
    const QString c = value.toString();
    if (c == QLatin1String("green") || c == QLatin1String("yellow") || c == QLatin1String("red")
        || c == QLatin1String("na"))
        return c;
    return std::nullopt;
}

QString decision(const QJsonValue& value)
{
    const QString d = value.toString();
    if (d == QLatin1String("approved") || d == QLatin1String("declined"))
        return d;
    return QStringLiteral("pending");
}

} // namespace

InspectionResult normInspectionResult(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    InspectionResult r;
    // A blank key would merge distinct results on the server, so it counts as missing.
    r.result_key = blankToNull(str(o.value(QLatin1String("result_key")))).value_or(newKey());
    r.id = intOrNull(o.value(QLatin1String("id")));
    r.item_id = intOrNull(o.value(QLatin1String("item_id")));
    r.category = str(o.value(QLatin1String("category")));
    r.name = strOr(o.value(QLatin1String("name")));
    r.condition = condition(o.value(QLatin1String("condition")));
    r.measurement = str(o.value(QLatin1String("measurement")));
    r.notes = str(o.value(QLatin1String("notes")));
    r.recommendation = str(o.value(QLatin1String("recommendation")));
    r.estimate = num(o.value(QLatin1String("estimate")));
    r.decision = decision(o.value(QLatin1String("decision")));
    r.decided_by_name = str(o.value(QLatin1String("decided_by_name")));
    r.decided_at = str(o.value(QLatin1String("decided_at")));
    r.resolved_work_order_id = intOrNull(o.value(QLatin1String("resolved_work_order_id")));
    r.sort_order = num(o.value(QLatin1String("sort_order")));
    return r;
}

QJsonObject InspectionResult::toJson() const
{
    return {
        {QLatin1String("result_key"), result_key},
        {QLatin1String("id"), jsonOrNull(id)},
        {QLatin1String("item_id"), jsonOrNull(item_id)},
        {QLatin1String("category"), jsonOrNull(category)},
        {QLatin1String("name"), name},
        {QLatin1String("condition"), jsonOrNull(condition)},
        {QLatin1String("measurement"), jsonOrNull(measurement)},
        {QLatin1String("notes"), jsonOrNull(notes)},
        {QLatin1String("recommendation"), jsonOrNull(recommendation)},
        {QLatin1String("estimate"), estimate},
        {QLatin1String("decision"), decision},
        {QLatin1String("decided_by_name"), jsonOrNull(decided_by_name)},
        {QLatin1String("decided_at"), jsonOrNull(decided_at)},
        {QLatin1String("resolved_work_order_id"), jsonOrNull(resolved_work_order_id)},
        {QLatin1String("sort_order"), sort_order},
    };
}

InspectionResult InspectionResult::fromJson(const QJsonValue& value)
{
    return normInspectionResult(value);
}

std::optional<Inspection> normInspection(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    Inspection i;
    i.technician_id = intOrNull(o.value(QLatin1String("technician_id")));
    i.technician_name = str(o.value(QLatin1String("technician_name")));
    i.status = o.value(QLatin1String("status")).toString() == QLatin1String("completed")
        ? QStringLiteral("completed")
        : QStringLiteral("in_progress");
    i.notes = str(o.value(QLatin1String("notes")));
    i.started_at = str(o.value(QLatin1String("started_at")));
    i.completed_at = str(o.value(QLatin1String("completed_at")));
    i.results = normList(o.value(QLatin1String("results")), normInspectionResult);
    return i;
}

QJsonObject Inspection::toJson() const
{
    return {
        {QLatin1String("technician_id"), jsonOrNull(technician_id)},
        {QLatin1String("technician_name"), jsonOrNull(technician_name)},
        {QLatin1String("status"), status},
        {QLatin1String("notes"), jsonOrNull(notes)},
        {QLatin1String("started_at"), jsonOrNull(started_at)},
        {QLatin1String("completed_at"), jsonOrNull(completed_at)},
        {QLatin1String("results"), toJsonArray(results)},
    };
}

Inspection Inspection::fromJson(const QJsonValue& value)
{
    return normInspection(value).value_or(Inspection{});
}

QJsonObject inspectionBody(const Inspection& inspection)
{
    QJsonArray results;
    for (const InspectionResult& r : inspection.results) {
        results.append(QJsonObject{
            {QLatin1String("result_key"), r.result_key},
            {QLatin1String("item_id"), jsonOrNull(r.item_id)},
            {QLatin1String("category"), jsonOrNull(blankToNull(r.category))},
            {QLatin1String("name"), r.name},
            {QLatin1String("condition"), jsonOrNull(r.condition)},
            {QLatin1String("measurement"), jsonOrNull(blankToNull(r.measurement))},
            {QLatin1String("notes"), jsonOrNull(blankToNull(r.notes))},
            {QLatin1String("recommendation"), jsonOrNull(blankToNull(r.recommendation))},
            {QLatin1String("estimate"), r.estimate},
            {QLatin1String("decision"), r.decision},
            {QLatin1String("sort_order"), r.sort_order},
        });
    }
    return {
        {QLatin1String("technician_id"), jsonOrNull(inspection.technician_id)},
        {QLatin1String("status"), inspection.status},
        {QLatin1String("notes"), jsonOrNull(blankToNull(inspection.notes))},
        {QLatin1String("results"), results},
    };
}

Inspection newInspection(const QList<ChecklistItem>& items, std::optional<qint64> technicianId)
{
    QList<ChecklistItem> active;
    std::copy_if(items.begin(), items.end(), std::back_inserter(active),
                 [](const ChecklistItem& item) { return item.active; });
    std::stable_sort(active.begin(), active.end(),
                     [](const ChecklistItem& a, const ChecklistItem& b) {
                         if (a.sort_order != b.sort_order)
                             return a.sort_order < b.sort_order;
                         return a.id < b.id;
                     });
    Inspection inspection;
    inspection.technician_id = technicianId;
    for (qsizetype i = 0; i < active.size(); ++i) {
        const ChecklistItem& item = active.at(i);
        inspection.results.append(normInspectionResult(QJsonObject{
            {QLatin1String("result_key"), newKey()},
            {QLatin1String("item_id"), item.id},
            {QLatin1String("category"), item.category},
            {QLatin1String("name"), item.name},
            {QLatin1String("sort_order"), double(i)},
        }));
    }
    return inspection;
}

bool needsAttention(const InspectionResult& result)
{
    return result.condition == QLatin1String("yellow") || result.condition == QLatin1String("red")
        || (result.recommendation && !result.recommendation->trimmed().isEmpty())
        || result.estimate > 0;
}

ConditionCounts conditionCounts(const Inspection& inspection)
{
    ConditionCounts counts;
    for (const InspectionResult& r : inspection.results) {
        if (r.condition == QLatin1String("green"))
            ++counts.green;
        else if (r.condition == QLatin1String("yellow"))
            ++counts.yellow;
        else if (r.condition == QLatin1String("red"))
            ++counts.red;
    }
    return counts;
}
