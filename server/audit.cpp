#include "audit.h"

#include "clock.h"
#include "rows.h"

bool audit(Database &db, const Session &who, const QString &action, const QString &entityType,
           const QVariant &entityId, const QString &summary)
{
    return db.run(QStringLiteral("INSERT INTO audit_log (shop_id, actor_id, actor_name, action, entity_type, entity_id, summary, created_at) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {who.shopId, who.employeeId ? QVariant(who.employeeId) : QVariant(), who.name, action, entityType,
                   entityId, summary, nowIso()})
        .has_value();
}

Result<QJsonArray> auditEntries(Database &db, const Session &who, int limit)
{
    auto q = db.run(QStringLiteral("SELECT id, actor_name, action, entity_type, entity_id, summary, created_at "
                                   "FROM audit_log WHERE shop_id = ? ORDER BY id DESC LIMIT ?"),
                    {who.shopId, limit});
    if (!q)
        return storageFault();
    QJsonArray out;
    while (q->next())
        out.append(jsonRow(*q));
    return out;
}
