#include "records/job.h"

#include "records/keys.h"
#include "records/list.h"
#include "records/values.h"

namespace {

Job readJob(const QJsonValue& value, JobPart (*readPart)(const QJsonValue&))
{
    const QJsonObject o = value.toObject();
    Job j;
    j.id = intOf(o.value(QLatin1String("id")));
    j.name = strOr(o.value(QLatin1String("name")));
    j.category = str(o.value(QLatin1String("category")));
    j.vehicles = str(o.value(QLatin1String("vehicles")));
    j.notes = str(o.value(QLatin1String("notes")));
    j.labor_hours = num(o.value(QLatin1String("labor_hours")));
    j.sort_order = num(o.value(QLatin1String("sort_order")));
    j.parts = normList(o.value(QLatin1String("parts")), readPart);
    return j;
}

} // namespace

JobPart normJobPart(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    JobPart p;
    p.key = newPartKey();
    p.inventory_id = intOrNull(o.value(QLatin1String("inventory_id")));
    p.description = strOr(o.value(QLatin1String("description")));
    p.quantity = num(o.value(QLatin1String("quantity")), 1);
    p.unit_cost = num(o.value(QLatin1String("unit_cost")));
    p.quantity_on_hand = numOrNull(o.value(QLatin1String("quantity_on_hand")));
    return p;
}

QJsonObject JobPart::toJson() const
{
    return {
        {QLatin1String("key"), key},
        {QLatin1String("inventory_id"), jsonOrNull(inventory_id)},
        {QLatin1String("description"), description},
        {QLatin1String("quantity"), quantity},
        {QLatin1String("unit_cost"), unit_cost},
        {QLatin1String("quantity_on_hand"), jsonOrNull(quantity_on_hand)},
    };
}

JobPart JobPart::fromJson(const QJsonValue& value)
{
    JobPart part = normJobPart(value);
    if (const auto key = str(value.toObject().value(QLatin1String("key"))); key && !key->isEmpty())
        part.key = *key;
    return part;
}

Job normJob(const QJsonValue& value)
{
    return readJob(value, normJobPart);
}

QJsonObject Job::toJson() const
{
    return {
        {QLatin1String("id"), id},
        {QLatin1String("name"), name},
        {QLatin1String("category"), jsonOrNull(category)},
        {QLatin1String("vehicles"), jsonOrNull(vehicles)},
        {QLatin1String("notes"), jsonOrNull(notes)},
        {QLatin1String("labor_hours"), labor_hours},
        {QLatin1String("sort_order"), sort_order},
        {QLatin1String("parts"), toJsonArray(parts)},
    };
}

Job Job::fromJson(const QJsonValue& value)
{
    return readJob(value, JobPart::fromJson);
}

QJsonObject jobBody(const Job& job)
{
    QJsonArray parts;
    for (const JobPart& p : job.parts) {
        parts.append(QJsonObject{
            {QLatin1String("inventory_id"), jsonOrNull(p.inventory_id)},
            {QLatin1String("description"), p.description},
            {QLatin1String("quantity"), p.quantity},
            {QLatin1String("unit_cost"), p.unit_cost},
        });
    }
    return {
        {QLatin1String("name"), job.name.trimmed()},
        {QLatin1String("category"), jsonOrNull(blankToNull(job.category))},
        {QLatin1String("vehicles"), jsonOrNull(blankToNull(job.vehicles))},
        {QLatin1String("notes"), jsonOrNull(blankToNull(job.notes))},
        {QLatin1String("labor_hours"), job.labor_hours},
        {QLatin1String("sort_order"), job.sort_order},
        {QLatin1String("parts"), parts},
    };
}
