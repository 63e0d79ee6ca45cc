#include "core/outboxentry.h"

#include "records/keys.h"
#include "records/values.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>

QString newEntryId()
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString random;
    for (int i = 0; i < 6; ++i)
        random += QLatin1Char(digits[QRandomGenerator::global()->bounded(36)]);
    return base36(quint64(QDateTime::currentMSecsSinceEpoch())) + QLatin1Char('-') + random;
}

QString stateName(OutboxEntry::State state)
{
    switch (state) {
    case OutboxEntry::State::Waiting: return QStringLiteral("waiting");
    case OutboxEntry::State::Sending: return QStringLiteral("sending");
    case OutboxEntry::State::Parked: return QStringLiteral("parked");
    case OutboxEntry::State::Conflict: return QStringLiteral("conflict");
    }
    return QStringLiteral("waiting");
}

namespace {

OutboxEntry::State stateFrom(const QString& name)
{
    for (const auto state : {OutboxEntry::State::Sending, OutboxEntry::State::Parked, OutboxEntry::State::Conflict}) {
        if (name == stateName(state))
            return state;
    }
    return OutboxEntry::State::Waiting;
}

} // namespace

QJsonObject OutboxEntry::toJson() const
{
    return {
        {QStringLiteral("kind"), kind},
        {QStringLiteral("action"), action},
        {QStringLiteral("entityId"), entityId},
        {QStringLiteral("body"), body},
        {QStringLiteral("record"), record.isUndefined() ? QJsonValue() : record},
        {QStringLiteral("summary"), summary},
        {QStringLiteral("id"), id},
        {QStringLiteral("createdAt"), createdAt},
        {QStringLiteral("lastError"), jsonOrNull(lastError)},
        {QStringLiteral("state"), stateName(state)},
        {QStringLiteral("failures"), failures},
        {QStringLiteral("nextTry"), double(nextTryMs)},
        {QStringLiteral("conflict"), conflict},
        {QStringLiteral("seq"), double(seq)},
    };
}

OutboxEntry OutboxEntry::fromJson(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    OutboxEntry entry;
    entry.kind = strOr(o.value(QLatin1String("kind")));
    entry.action = strOr(o.value(QLatin1String("action")));
    entry.entityId = intOf(o.value(QLatin1String("entityId")));
    entry.body = o.value(QLatin1String("body")).toObject();
    const QJsonValue record = o.value(QLatin1String("record"));
    entry.record = record.isUndefined() ? QJsonValue() : record;
    entry.summary = strOr(o.value(QLatin1String("summary")));
    entry.id = strOr(o.value(QLatin1String("id")));
    entry.createdAt = strOr(o.value(QLatin1String("createdAt")));
    entry.lastError = str(o.value(QLatin1String("lastError")));
    entry.state = stateFrom(o.value(QLatin1String("state")).toString());
    entry.failures = std::max(0, int(intOf(o.value(QLatin1String("failures")))));
    entry.nextTryMs = std::max<qint64>(0, intOf(o.value(QLatin1String("nextTry"))));
    entry.conflict = o.value(QLatin1String("conflict")).toObject();
    entry.seq = intOf(o.value(QLatin1String("seq")));
    return entry;
}

QJsonArray outboxToJson(const QList<OutboxEntry>& entries)
{
    QJsonArray array;
    for (const OutboxEntry& entry : entries)
        array.append(entry.toJson());
    return array;
}

QList<OutboxEntry> outboxFromJson(const QJsonArray& array, bool* renamed)
{
    QList<OutboxEntry> entries;
    QSet<QString> seen;
    bool changed = false;
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            continue;
        OutboxEntry entry = OutboxEntry::fromJson(element);
        while (entry.id.isEmpty() || seen.contains(entry.id)) {
            entry.id = newEntryId();
            changed = true;
        }
        seen.insert(entry.id);
        entries.append(entry);
    }
    if (renamed)
        *renamed = changed;
    return entries;
}
