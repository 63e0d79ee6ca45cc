#pragma once

#include "core/outboxentry.h"

#include <QList>
#include <QSet>
#include <QString>

// The outbox's queue rules, free of state, network and storage so they can be checked alone.

// "Customer", "Vehicle", "Work order", "Part", "Inspection", "Payments".
QString kindLabel(const QString& kind);
// POST target of a create; empty for kinds that are never created.
QString collectionPath(const QString& kind);
// PUT/DELETE target of the record (for inspection and payments: of the work order's list).
QString itemPath(const QString& kind, qint64 entityId);

// Puts `entry` into `pending` by the folding rules and returns the new queue. An update folds
// only into the last entry of its record, so nothing older is ever sent after it.
//
// An entry in state sending went out without a definite answer (on the wire now, or its answer
// was lost to a timeout, a cut connection or a crash). The server may already have applied it
// under its Idempotency-Key, and a second request with that key only replays the first answer.
// So nothing is ever folded into it (a new body under the old key would be dropped, a new key
// on a create would create the record twice): the change becomes a separate update queued
// behind it. A delete keeps such a create in the queue and is appended behind it; when the
// create is answered, the usual local-id replacement gives the delete the server's id. An entry
// in conflict was applied in part already: later changes queue behind it too.
//
// An update's body carries "base", the record as this PC had it before the change, which the
// server merges against. Folded into an update the older base stays (the server has seen
// neither change); folded into a create it goes (the server has nothing to merge with).
QList<OutboxEntry> foldIntoQueue(QList<OutboxEntry> pending, const OutboxEntry& entry);

// The index of the entry the pass sends next, or -1 when none can go. Parked entries and
// entries in conflict wait for the user; behind them wait the later entries of the same record
// and every entry that refers to a record whose create waits (a vehicle of a parked new
// customer, the inspection of a parked new work order), and so on down the queue. Everything
// else passes them, in queue order.
qsizetype nextSendable(const QList<OutboxEntry>& pending);

// How long an entry waits after its `failures`-th passing failure in a row: doubling from two
// seconds up to five minutes, or what the server asked for (Retry-After, at most an hour).
qint64 retryDelayMs(int failures, int retryAfterSeconds);

// Whether the queue holds an entry of that kind for that record.
bool hasEntryFor(const QList<OutboxEntry>& pending, const QString& kind, qint64 entityId);

// Every entry that refers to the local id of a record just created on the server gets the
// server's id: the entity id, the owner ids in bodies and records, a record's own id.
QList<OutboxEntry> replaceIdInQueue(QList<OutboxEntry> pending, const QString& kind, qint64 localId,
                                    qint64 serverId);

// The lowest local (negative) id that the queue mentions, or 0 when it mentions none.
qint64 lowestLocalIdIn(const QList<OutboxEntry>& pending);
