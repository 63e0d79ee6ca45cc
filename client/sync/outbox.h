#pragma once

#include "core/apierror.h"
#include "core/outboxentry.h"
#include "records/customer.h"
#include "records/inspection.h"
#include "records/inventory.h"
#include "records/payment.h"
#include "records/vehicle.h"
#include "records/workorder.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <qcoro/qcorotask.h>

class ApiClient;
class CacheWriter;
class DataLoader;
class KeyValueStore;
class StateStore;

// The queue of offline-first changes and the background sync that sends it.
//
// Saves change the local copy, queue an entry, write the queue to the store before they
// return, and ask for a sync pass. A pass sends the queue one entry at a time, oldest first,
// each request carrying `Idempotency-Key: <entry id>`, and refreshes everything once the queue
// is empty.
//
// Changes made while an entry is in flight: the ids of entries whose request went out without
// a definite answer (the one in flight, and any whose answer was lost to a timeout, a cut
// connection or a crash) are kept in a small stored list, written before each request. Such an
// entry is never folded into: a later save of the same record is queued as its own update
// behind it, and a delete is queued behind it too, so the entry is resent unchanged under its
// old key (the server replays its first answer instead of applying it twice) and the change
// follows with the server's id once the create is answered. An entry leaves that list when a
// refusal proves the server did not apply it, or when it is accepted.
//
// An accepted entry leaves the outbox on disk at once but reaches the cache only with the next
// background write. Until that write has completed, the id replacements and the accepted
// entries themselves are kept in two small stored lists beside the outbox, and the next start
// puts them into the stored cache before the outbox is laid over it
// (applyStoredIdReplacements), so a crash in between loses nothing from this PC's copy.
//
// An answer that arrives after a sign-out or another user's sign-in is dropped unused.
class Outbox : public QObject
{
    Q_OBJECT
public:
    static constexpr int kSyncIntervalMs = 60'000;

    Outbox(StateStore& store, ApiClient& api, KeyValueStore& keyValues, CacheWriter& cache,
           DataLoader& loader, QObject* parent = nullptr);

    // Each returns the record as stored; none fails.
    Customer saveCustomer(Customer customer);
    Vehicle saveVehicle(Vehicle vehicle);
    WorkOrder saveWorkOrder(WorkOrder order);
    InventoryPart saveInventoryPart(InventoryPart part);
    void saveInspection(qint64 workOrderId, Inspection inspection);
    void savePayments(qint64 workOrderId, QList<Payment> payments);
    // `name` names the record in the summary (customer name, vehicle title, RO number...).
    void deleteRecord(const QString& kind, qint64 id, const QString& name);

    void enqueue(const QString& kind, const QString& action, qint64 entityId, const QJsonObject& body,
                 const QJsonValue& record, const QString& summary);
    qint64 takeTempId();
    bool hasPending(const QString& kind, qint64 id) const;

    // One pass: replay, then refresh when the queue emptied. Does nothing while one runs.
    QCoro::Task<> syncNow();
    // A pass from the event loop, so a save returns before any network work starts.
    void requestSync();
    // Takes the entry out of the queue; the create of a record takes every entry of that record
    // along (and a work order's its inspection and payments entries).
    void discardEntry(const OutboxEntry& entry);
    void retryAll();
    // Network notifications (once), the 60-second timer (restarted) and a pass now.
    void startBackgroundSync();

    // Sends one entry; a create also puts the server's id in place of the local one.
    QCoro::Task<Result<void>> sendEntry(OutboxEntry entry);
    void replaceLocalId(const QString& kind, qint64 localId, qint64 serverId);

    // Whether the entry was sent without a definite answer (or is being sent).
    bool isUnsettled(const QString& entryId) const { return m_unsettled.contains(entryId); }
    // The id of the entry whose request is on the wire now; empty when none is.
    QString inFlightId() const { return m_inFlight; }

    // At start, over the state loaded from the store and before DataLoader::reapplyPending: the
    // server ids of creates answered since the last completed cache write.
    void applyStoredIdReplacements();

Q_SIGNALS:
    void passFinished();
    void inFlightChanged();

private:
    struct IdReplacement
    {
        QString kind;
        qint64 localId = 0;
        qint64 serverId = 0;
        quint64 snapshot = 0; // the first cache snapshot that holds it
    };

    struct AcceptedEntry
    {
        OutboxEntry entry;     // as sent, carrying the server's ids
        quint64 snapshot = 0;  // the first cache snapshot that holds it
    };

    // False when the replay stopped at an entry.
    QCoro::Task<bool> replay();
    // Writes the queue (after the id replacements it depends on).
    void saveOutbox();
    void saveIdReplacements();
    void saveAcceptedEntries();
    void setUnsettled(const QString& entryId, bool unsettled);
    void setInFlight(const QString& entryId);
    void forgetOnUserChange();
    void forgetStoredReplacements();

    StateStore& m_store;
    ApiClient& m_api;
    KeyValueStore& m_keyValues;
    CacheWriter& m_cache;
    DataLoader& m_loader;
    QSet<QString> m_unsettled;
    QList<IdReplacement> m_idReplacements;
    QList<AcceptedEntry> m_accepted;
    QString m_inFlight;
    // The user the unsettled ids and id replacements belong to.
    std::optional<qint64> m_owner;
    QTimer m_timer;
    bool m_networkHooked = false;
    bool m_syncRequested = false;
};
