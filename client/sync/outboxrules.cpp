#include "sync/outboxrules.h"

#include <QJsonObject>

namespace {

bool sameRecord(const OutboxEntry& e, const QString& kind, qint64 entityId)
{
    return e.kind == kind && e.entityId == entityId;
}

bool isId(const QJsonValue& value, qint64 id)
{
    return value.isDouble() && qint64(value.toDouble()) == id;
}

// Puts the server's id where a JSON object carries the local one under `key`.
bool swapId(QJsonObject& object, const QString& key, qint64 localId, qint64 serverId)
{
    if (!isId(object.value(key), localId))
        return false;
    object.insert(key, double(serverId));
    return true;
}

QString ownerKey(const QString& kind)
{
    if (kind == QLatin1String("customer"))
        return QStringLiteral("customer_id");
    if (kind == QLatin1String("vehicle"))
        return QStringLiteral("vehicle_id");
    return {};
}

} // namespace

QString kindLabel(const QString& kind)
{
    if (kind == QLatin1String("customer"))
        return QStringLiteral("Customer");
    if (kind == QLatin1String("vehicle"))
        return QStringLiteral("Vehicle");
    if (kind == QLatin1String("workOrder"))
        return QStringLiteral("Work order");
    if (kind == QLatin1String("inventory"))
        return QStringLiteral("Part");
    if (kind == QLatin1String("inspection"))
        return QStringLiteral("Inspection");
    if (kind == QLatin1String("payments"))
        return QStringLiteral("Payments");
    return kind;
}

QString collectionPath(const QString& kind)
{
    if (kind == QLatin1String("customer"))
        return QStringLiteral("/customers");
    if (kind == QLatin1String("vehicle"))
        return QStringLiteral("/vehicles");
    if (kind == QLatin1String("workOrder"))
        return QStringLiteral("/work-orders");
    if (kind == QLatin1String("inventory"))
        return QStringLiteral("/inventory");
    return {};
}

QString itemPath(const QString& kind, qint64 entityId)
{
    const QString id = QString::number(entityId);
    if (kind == QLatin1String("inspection"))
        return QStringLiteral("/work-orders/") + id + QStringLiteral("/inspection");
    if (kind == QLatin1String("payments"))
        return QStringLiteral("/work-orders/") + id + QStringLiteral("/payments");
    return collectionPath(kind) + QLatin1Char('/') + id;
}

QList<OutboxEntry> foldIntoQueue(QList<OutboxEntry> pending, const OutboxEntry& entry,
                                 const QSet<QString>& unsettled)
{
    const auto settled = [&](const OutboxEntry& e) { return !unsettled.contains(e.id); };

    if (entry.action == QLatin1String("update")) {
        // Only the record's last entry may take the change: folding into an earlier one would
        // leave a later entry of the same record to be sent after it, with older values.
        qsizetype last = -1;
        for (qsizetype i = 0; i < pending.size(); ++i) {
            if (sameRecord(pending[i], entry.kind, entry.entityId))
                last = i;
        }
        if (last >= 0 && settled(pending[last])) {
            OutboxEntry& e = pending[last];
            if (e.action == QLatin1String("create")) {
                e.body = entry.body;
                e.record = entry.record;
                QString summary = entry.summary;
                const qsizetype edit = summary.indexOf(QLatin1String("Edit"));
                if (edit >= 0)
                    summary.replace(edit, 4, QStringLiteral("New"));
                e.summary = summary;
                e.lastError.reset();
                return pending;
            }
            if (e.action == QLatin1String("update")) {
                e.body = entry.body;
                e.record = entry.record;
                e.summary = entry.summary;
                e.lastError.reset();
                return pending;
            }
        }
    } else if (entry.action == QLatin1String("delete")) {
        bool settledCreate = false;
        bool unsettledCreate = false;
        for (const OutboxEntry& e : pending) {
            if (sameRecord(e, entry.kind, entry.entityId) && e.action == QLatin1String("create"))
                (settled(e) ? settledCreate : unsettledCreate) = true;
        }
        const bool workOrder = entry.kind == QLatin1String("workOrder");
        pending.removeIf([&](const OutboxEntry& e) {
            if (sameRecord(e, entry.kind, entry.entityId))
                return !(e.action == QLatin1String("create") && !settled(e));
            return workOrder && e.entityId == entry.entityId
                && (e.kind == QLatin1String("inspection") || e.kind == QLatin1String("payments"));
        });
        // A create the server never saw takes the delete with it; the server never knew the record.
        if (settledCreate && !unsettledCreate)
            return pending;
    }
    pending.append(entry);
    return pending;
}

bool hasEntryFor(const QList<OutboxEntry>& pending, const QString& kind, qint64 entityId)
{
    for (const OutboxEntry& e : pending) {
        if (sameRecord(e, kind, entityId))
            return true;
    }
    return false;
}

QList<OutboxEntry> replaceIdInQueue(QList<OutboxEntry> pending, const QString& kind, qint64 localId,
                                    qint64 serverId)
{
    const QString owner = ownerKey(kind);
    for (OutboxEntry& e : pending) {
        if (e.entityId == localId
            && (e.kind == kind
                || (kind == QLatin1String("workOrder")
                    && (e.kind == QLatin1String("inspection") || e.kind == QLatin1String("payments")))))
            e.entityId = serverId;
        if (!owner.isEmpty())
            swapId(e.body, owner, localId, serverId);
        if (e.record.isObject()) {
            QJsonObject record = e.record.toObject();
            bool changed = false;
            if (e.kind == kind)
                changed |= swapId(record, QStringLiteral("id"), localId, serverId);
            if (!owner.isEmpty())
                changed |= swapId(record, owner, localId, serverId);
            if (changed)
                e.record = record;
        }
    }
    return pending;
}

qint64 lowestLocalIdIn(const QList<OutboxEntry>& pending)
{
    qint64 lowest = 0;
    const auto see = [&](const QJsonValue& v) {
        if (v.isDouble())
            lowest = std::min(lowest, qint64(v.toDouble()));
    };
    for (const OutboxEntry& e : pending) {
        lowest = std::min(lowest, e.entityId);
        see(e.body.value(QStringLiteral("customer_id")));
        see(e.body.value(QStringLiteral("vehicle_id")));
        if (e.record.isObject())
            see(e.record.toObject().value(QStringLiteral("id")));
    }
    return lowest;
}
