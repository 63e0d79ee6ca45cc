#include "records/reports.h"

#include "records/values.h"

namespace {

struct Figure
{
    QLatin1String key;
    double TechnicianStats::*member;
};

const Figure figures[] = {
    {QLatin1String("inspections_completed"), &TechnicianStats::inspections_completed},
    {QLatin1String("inspections_total"), &TechnicianStats::inspections_total},
    {QLatin1String("red_items"), &TechnicianStats::red_items},
    {QLatin1String("yellow_items"), &TechnicianStats::yellow_items},
    {QLatin1String("recommendations"), &TechnicianStats::recommendations},
    {QLatin1String("recommended_total"), &TechnicianStats::recommended_total},
    {QLatin1String("approved_count"), &TechnicianStats::approved_count},
    {QLatin1String("approved_total"), &TechnicianStats::approved_total},
    {QLatin1String("declined_count"), &TechnicianStats::declined_count},
    {QLatin1String("declined_total"), &TechnicianStats::declined_total},
};

} // namespace

TechnicianStats normTechnicianStats(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    TechnicianStats t;
    t.technician_name = strOr(o.value(QLatin1String("technician_name")), QStringLiteral("Unassigned"));
    t.technician_id = intOrNull(o.value(QLatin1String("technician_id")));
    for (const Figure& f : figures)
        t.*f.member = num(o.value(f.key));
    return t;
}

QJsonObject TechnicianStats::toJson() const
{
    QJsonObject o{
        {QLatin1String("technician_name"), technician_name},
        {QLatin1String("technician_id"), jsonOrNull(technician_id)},
    };
    for (const Figure& f : figures)
        o.insert(f.key, this->*f.member);
    return o;
}

TechnicianStats TechnicianStats::fromJson(const QJsonValue& value)
{
    return normTechnicianStats(value);
}
