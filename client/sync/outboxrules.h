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
// only into the last waiting entry of its record, so nothing older is ever sent after it.
//
// `unsettled` holds the ids of entries whose request went out without a definite answer: the
// one in flight now, and any whose answer was lost (timeout, connection cut, crash). The server
// may already have applied such an entry under its Idempotency-Key, and a second request with
// that key only replays the first answer. So nothing is ever folded into an unsettled entry (a
// new body under the old key would be dropped, a new key on a create would create the record
// twice): the change becomes a separate update queued behind it. A delete keeps an unsettled
// create in the queue and is appended behind it; when the create is answered, the usual local-id
// replacement gives the delete the server's id.
QList<OutboxEntry> foldIntoQueue(QList<OutboxEntry> pending, const OutboxEntry& entry,
                                 const QSet<QString>& unsettled = {});

// Whether the queue holds an entry of that kind for that record.
bool hasEntryFor(const QList<OutboxEntry>& pending, const QString& kind, qint64 entityId);

// Every entry that refers to the local id of a record just created on the server gets the
// server's id: the entity id, the owner ids in bodies and records, a record's own id.
QList<OutboxEntry> replaceIdInQueue(QList<OutboxEntry> pending, const QString& kind, qint64 localId,
                                    qint64 serverId);

// The lowest local (negative) id that the queue mentions, or 0 when it mentions none.
qint64 lowestLocalIdIn(const QList<OutboxEntry>& pending);
