#include "records/audit.h"

#include "records/values.h"

AuditEntry normAudit(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    AuditEntry a;
    a.id = intOf(o.value(QLatin1String("id")));
    a.actor_name = str(o.value(QLatin1String("actor_name")));
    a.action = str(o.value(QLatin1String("action")));
    a.entity_type = str(o.value(QLatin1String("entity_type")));
    a.entity_id = intOrNull(o.value(QLatin1String("entity_id")));
    a.summary = str(o.value(QLatin1String("summary")));
    a.created_at = str(o.value(QLatin1String("created_at")));
    return a;
}

QJsonObject AuditEntry::toJson() const
{
    return {
        {QLatin1String("id"), id},
        {QLatin1String("actor_name"), jsonOrNull(actor_name)},
        {QLatin1String("action"), jsonOrNull(action)},
        {QLatin1String("entity_type"), jsonOrNull(entity_type)},
        {QLatin1String("entity_id"), jsonOrNull(entity_id)},
        {QLatin1String("summary"), jsonOrNull(summary)},
        {QLatin1String("created_at"), jsonOrNull(created_at)},
    };
}

AuditEntry AuditEntry::fromJson(const QJsonValue& value)
{
    return normAudit(value);
}
