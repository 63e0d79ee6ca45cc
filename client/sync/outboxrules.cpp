#include "sync/outboxrules.h"

#include <QJsonObject>
#include <QPair>
#include <QSet>

#include <algorithm>

namespace {

bool sameRecord(const OutboxEntry& e, const QString& kind, qint64 entityId)
{
    return e.kind == kind && e.entityId == entityId;
}

const QString kBaseKey = QStringLiteral("base");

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

QList<OutboxEntry> foldIntoQueue(QList<OutboxEntry> pending, const OutboxEntry& entry)
{
    const auto foldable = [](const OutboxEntry& e) {
        return e.state != OutboxEntry::State::Sending && e.state != OutboxEntry::State::Conflict;
    };
    // A folded change is a fresh try: whatever stopped the old one may be what it fixes.
    const auto freshTry = [](OutboxEntry& e) {
        e.lastError.reset();
        e.state = OutboxEntry::State::Waiting;
        e.failures = 0;
        e.nextTryMs = 0;
    };

    if (entry.action == QLatin1String("update")) {
        qsizetype last = -1;
        for (qsizetype i = 0; i < pending.size(); ++i) {
            if (sameRecord(pending[i], entry.kind, entry.entityId))
                last = i;
        }
        if (last >= 0 && foldable(pending[last])) {
            OutboxEntry& e = pending[last];
            if (e.action == QLatin1String("create")) {
                e.body = entry.body;
                e.body.remove(kBaseKey);
                e.record = entry.record;
                QString summary = entry.summary;
                const qsizetype edit = summary.indexOf(QLatin1String("Edit"));
                if (edit >= 0)
                    summary.replace(edit, 4, QStringLiteral("New"));
                e.summary = summary;
                freshTry(e);
                return pending;
            }
            if (e.action == QLatin1String("update")) {
                const QJsonValue base = e.body.value(kBaseKey);
                e.body = entry.body;
                if (!base.isUndefined())
                    e.body.insert(kBaseKey, base);
                e.record = entry.record;
                e.summary = entry.summary;
                freshTry(e);
                return pending;
            }
        }
    } else if (entry.action == QLatin1String("delete")) {
        bool foldableCreate = false;
        bool sentCreate = false;
        for (const OutboxEntry& e : pending) {
            if (sameRecord(e, entry.kind, entry.entityId) && e.action == QLatin1String("create"))
                (foldable(e) ? foldableCreate : sentCreate) = true;
        }
        const bool workOrder = entry.kind == QLatin1String("workOrder");
        pending.removeIf([&](const OutboxEntry& e) {
            if (sameRecord(e, entry.kind, entry.entityId))
                return foldable(e);
            return workOrder && e.entityId == entry.entityId && foldable(e)
                && (e.kind == QLatin1String("inspection") || e.kind == QLatin1String("payments"));
        });
        // A create the server never saw takes the delete with it; the server never knew the record.
        if (foldableCreate && !sentCreate)
            return pending;
    }
    pending.append(entry);
    return pending;
}

qsizetype nextSendable(const QList<OutboxEntry>& pending)
{
    // Records that must wait: (kind, id). Local ids come from one counter, so a waiting create's
    // id also names the records that refer to it.
    QSet<QPair<QString, qint64>> waitingRecords;
    QSet<qint64> waitingCreates;
    const auto refersToWaitingCreate = [&](const OutboxEntry& e) {
        if (e.kind == QLatin1String("inspection") || e.kind == QLatin1String("payments"))
            return waitingCreates.contains(e.entityId);
        for (const QString& key : {QStringLiteral("customer_id"), QStringLiteral("vehicle_id")}) {
            const QJsonValue ref = e.body.value(key);
            if (ref.isDouble() && ref.toDouble() < 0 && waitingCreates.contains(qint64(ref.toDouble())))
                return true;
        }
        return false;
    };
    for (qsizetype i = 0; i < pending.size(); ++i) {
        const OutboxEntry& e = pending[i];
        const bool waits = e.isParked() || waitingRecords.contains({e.kind, e.entityId}) || refersToWaitingCreate(e);
        if (!waits)
            return i;
        waitingRecords.insert({e.kind, e.entityId});
        if (e.entityId < 0)
            waitingCreates.insert(e.entityId);
    }
    return -1;
}

qint64 retryDelayMs(int failures, int retryAfterSeconds)
{
    constexpr qint64 kFirst = 2'000;
    constexpr qint64 kLongest = 5 * 60'000;
    if (retryAfterSeconds >= 0)
        return std::min<qint64>(qint64(retryAfterSeconds) * 1000, 60 * 60'000);
    const int doublings = std::clamp(failures - 1, 0, 20);
    return std::min(kFirst << doublings, kLongest);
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
        if (!owner.isEmpty()) {
            swapId(e.body, owner, localId, serverId);
            if (e.body.value(kBaseKey).isObject()) {
                QJsonObject base = e.body.value(kBaseKey).toObject();
                if (swapId(base, owner, localId, serverId))
                    e.body.insert(kBaseKey, base);
            }
        }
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
