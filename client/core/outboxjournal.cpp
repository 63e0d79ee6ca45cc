#include "core/outboxjournal.h"

#include "core/localstore.h"
#include "core/persistence.h"

#include <QJsonDocument>
#include <QSet>

namespace {


const QString& kLegacyInFlightKey = kUnsettledKey;
const QString& kLegacyIdMapKey = kIdMapKey;
const QString& kLegacyAcceptedKey = kAcceptedKey;

QString rowKey(qint64 seq)
{
    return kOutboxRowPrefix + QStringLiteral("%1").arg(seq, 12, 10, QLatin1Char('0'));
}

QString acceptedKey(qint64 seq)
{
    return kAcceptedRowPrefix + QStringLiteral("%1").arg(seq, 12, 10, QLatin1Char('0'));
}

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonArray readArray(KeyValueStore& store, const QString& key)
{
    return QJsonDocument::fromJson(store.read(key).value_or(QByteArray())).array();
}

QByteArray acceptedRow(const AcceptedChange& change)
{
    QJsonObject row = change.entry.toJson();
    if (change.serverId) {
        row.insert(QStringLiteral("serverId"), double(*change.serverId));
        row.insert(QStringLiteral("localId"), double(change.localId));
    }
    return compact(row);
}

// Turns the older form into rows: its queue keeps its order, entries that were in flight stay
// in flight (resent under the same key), and accepted entries and id replacements become
// accepted rows ahead of the queue.
std::optional<StoredOutbox> migrateLegacy(KeyValueStore& store)
{
    const std::optional<QByteArray> legacy = store.read(kOutboxKey);
    const QJsonArray idMap = readArray(store, kLegacyIdMapKey);
    const QJsonArray acceptedList = readArray(store, kLegacyAcceptedKey);
    if (!legacy && idMap.isEmpty() && acceptedList.isEmpty())
        return std::nullopt;

    StoredOutbox out;
    QList<KeyValueStore::Change> changes;
    qint64 seq = 0;
    for (const QJsonValue& element : idMap) {
        const QJsonArray item = element.toArray();
        AcceptedChange change;
        change.entry.kind = item.at(2).toString();
        change.entry.action = QStringLiteral("create");
        change.entry.entityId = item.at(0).toInteger();
        change.entry.id = newEntryId();
        change.serverId = item.at(1).toInteger();
        change.localId = change.entry.entityId;
        if (change.entry.entityId >= 0 || *change.serverId <= 0 || change.entry.kind.isEmpty())
            continue;
        change.entry.seq = ++seq;
        changes.append({acceptedKey(seq), acceptedRow(change)});
        out.accepted.append(change);
    }
    for (const OutboxEntry& entry : outboxFromJson(acceptedList)) {
        AcceptedChange change{entry, std::nullopt};
        change.entry.seq = ++seq;
        changes.append({acceptedKey(seq), acceptedRow(change)});
        out.accepted.append(change);
    }
    QSet<QString> inFlight;
    for (const QJsonValue& id : readArray(store, kLegacyInFlightKey))
        inFlight.insert(id.toString());
    for (OutboxEntry entry : outboxFromJson(QJsonDocument::fromJson(legacy.value_or(QByteArray())).array())) {
        entry.seq = ++seq;
        if (inFlight.contains(entry.id))
            entry.state = OutboxEntry::State::Sending;
        changes.append({rowKey(seq), compact(entry.toJson())});
        out.pending.append(entry);
    }
    for (const QString& old : {kOutboxKey, kLegacyInFlightKey, kLegacyIdMapKey, kLegacyAcceptedKey})
        changes.append({old, std::nullopt});
    if (!store.writeBatch(changes))
        return std::nullopt;
    return out;
}

} // namespace

StoredOutbox loadOutbox(KeyValueStore& store)
{
    if (std::optional<StoredOutbox> migrated = migrateLegacy(store))
        return *migrated;
    StoredOutbox out;
    QSet<QString> seen;
    QList<KeyValueStore::Change> renamed;
    for (const auto& [key, value] : store.readPrefix(kOutboxRowPrefix)) {
        const QJsonObject row = QJsonDocument::fromJson(value).object();
        if (row.isEmpty())
            continue;
        OutboxEntry entry = OutboxEntry::fromJson(row);
        entry.seq = key.mid(kOutboxRowPrefix.size()).toLongLong();
        // The id is the Idempotency-Key: it must name one entry only. A fresh one is stored
        // before anything is sent under it.
        const QString before = entry.id;
        while (entry.id.isEmpty() || seen.contains(entry.id))
            entry.id = newEntryId();
        if (entry.id != before)
            renamed.append({key, compact(entry.toJson())});
        seen.insert(entry.id);
        out.pending.append(entry);
    }
    store.writeBatch(renamed);
    out.accepted = loadAcceptedChanges(store);
    return out;
}

QList<AcceptedChange> loadAcceptedChanges(KeyValueStore& store)
{
    QList<AcceptedChange> accepted;
    for (const auto& [key, value] : store.readPrefix(kAcceptedRowPrefix)) {
        const QJsonObject row = QJsonDocument::fromJson(value).object();
        if (row.isEmpty())
            continue;
        OutboxEntry entry = OutboxEntry::fromJson(row);
        entry.seq = key.mid(kAcceptedRowPrefix.size()).toLongLong();
        const QJsonValue serverId = row.value(QLatin1String("serverId"));
        accepted.append({entry, serverId.isDouble() ? std::optional(serverId.toInteger()) : std::nullopt,
                         row.value(QLatin1String("localId")).toInteger()});
    }
    return accepted;
}

bool clearOutbox(KeyValueStore& store)
{
    QList<KeyValueStore::Change> changes;
    for (const QString& prefix : {kOutboxRowPrefix, kAcceptedRowPrefix}) {
        for (const auto& row : store.readPrefix(prefix))
            changes.append({row.first, std::nullopt});
    }
    for (const QString& old : {kOutboxKey, kLegacyInFlightKey, kLegacyIdMapKey, kLegacyAcceptedKey})
        changes.append({old, std::nullopt});
    return store.writeBatch(changes);
}

void OutboxJournal::adopt(const StoredOutbox& stored)
{
    m_written.clear();
    m_lastSeq = 0;
    for (const OutboxEntry& entry : stored.pending) {
        m_written.insert(entry.seq, entry);
        m_lastSeq = std::max(m_lastSeq, entry.seq);
    }
    for (const AcceptedChange& change : stored.accepted)
        m_lastSeq = std::max(m_lastSeq, change.entry.seq);
}

qint64 OutboxJournal::nextSeq()
{
    return ++m_lastSeq;
}

bool OutboxJournal::store(const QList<OutboxEntry>& pending, const QList<AcceptedChange>& accepted)
{
    QList<KeyValueStore::Change> changes;
    QSet<qint64> present;
    for (const OutboxEntry& entry : pending) {
        present.insert(entry.seq);
        m_lastSeq = std::max(m_lastSeq, entry.seq);
        const auto written = m_written.constFind(entry.seq);
        if (written == m_written.cend() || !(*written == entry))
            changes.append({rowKey(entry.seq), compact(entry.toJson())});
    }
    for (const AcceptedChange& change : accepted)
        changes.append({acceptedKey(change.entry.seq), acceptedRow(change)});
    for (auto it = m_written.cbegin(); it != m_written.cend(); ++it) {
        if (!present.contains(it.key()))
            changes.append({rowKey(it.key()), std::nullopt});
    }
    if (changes.isEmpty())
        return true;
    if (!m_store.writeBatch(changes))
        return false;
    m_written.clear();
    for (const OutboxEntry& entry : pending)
        m_written.insert(entry.seq, entry);
    return true;
}

bool OutboxJournal::forget(const QList<AcceptedChange>& accepted)
{
    QList<KeyValueStore::Change> changes;
    for (const AcceptedChange& change : accepted)
        changes.append({acceptedKey(change.entry.seq), std::nullopt});
    return m_store.writeBatch(changes);
}
