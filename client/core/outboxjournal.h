#pragma once

#include "core/kvstore.h"
#include "core/outboxentry.h"

#include <QHash>
#include <QList>

#include <optional>

// The outbox on disk: one row per entry, keyed by its place in the queue, each carrying its
// own state. An entry the server accepted moves to a row of its own (with the server's id for a
// create) until a cache write holds the change; a crash in between loses nothing from this PC's
// copy, and the start puts such changes into the stored cache again. Kept apart, they are read
// at the start without reading the queue a second time.
inline const QString kOutboxRowPrefix = QStringLiteral("tvl.outbox.v2/");
inline const QString kAcceptedRowPrefix = QStringLiteral("tvl.outbox.accepted.v2/");

struct AcceptedChange
{
    OutboxEntry entry;                // as sent, carrying the server's ids
    std::optional<qint64> serverId{}; // for a create
    qint64 localId = 0;               // for a create: the id the record had on this PC
    bool operator==(const AcceptedChange&) const = default;
};

struct StoredOutbox
{
    QList<OutboxEntry> pending;      // in queue order
    QList<AcceptedChange> accepted;  // in the order they were accepted
};

// Reads every row. An outbox kept in the older single-record form (with its lists of entries
// in flight, accepted entries and id replacements) is turned into rows first, in one write.
StoredOutbox loadOutbox(KeyValueStore& store);
// The accepted changes alone.
QList<AcceptedChange> loadAcceptedChanges(KeyValueStore& store);
// Removes every row, accepted ones included, and what the older form kept.
bool clearOutbox(KeyValueStore& store);

class OutboxJournal
{
public:
    explicit OutboxJournal(KeyValueStore& store) : m_store(store) {}

    // What the rows on disk hold now (after loadOutbox, or nothing after clearOutbox).
    void adopt(const StoredOutbox& stored);
    // The next free place at the end of the queue.
    qint64 nextSeq();

    // Writes the rows of `pending` that changed since the last write, removes the rows of
    // entries no longer in it, and marks `accepted` as accepted, all in one transaction.
    bool store(const QList<OutboxEntry>& pending, const QList<AcceptedChange>& accepted = {});
    // Drops rows of accepted changes that the stored cache now holds.
    bool forget(const QList<AcceptedChange>& accepted);

private:
    KeyValueStore& m_store;
    QHash<qint64, OutboxEntry> m_written; // by seq: the pending rows as on disk
    qint64 m_lastSeq = 0;
};
