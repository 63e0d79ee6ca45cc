#pragma once

#include "core/apierror.h"
#include "core/outboxentry.h"
#include "core/outboxjournal.h"
#include "records/customer.h"
#include "records/inspection.h"
#include "records/inventory.h"
#include "records/payment.h"
#include "records/vehicle.h"
#include "records/workorder.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <optional>

class ApiClient;
class CacheWriter;
class DataLoader;
class KeyValueStore;
class StateStore;

// The queue of offline-first changes and the background sync that sends it.
//
// Saves change the local copy, queue an entry, store it before they return, and ask for a sync
// pass. A pass sends the queue one entry at a time in queue order, each request carrying
// `Idempotency-Key: <entry id>`, and refreshes everything once nothing more can be sent.
//
// Every entry is a stored row with its own state (see OutboxEntry::State and OutboxJournal):
// an entry goes to "sending" on disk before its request leaves; a passing failure (no
// connection, 408, 429, 5xx) keeps the queue's order and tries again later, sooner or later
// as the failures add up or as the server asks; a refusal parks the entry and lets changes of
// other records go past; a conflict with another PC's change waits for the user's choice.
//
// Updates carry "base", the record as this PC had it before the change, so the server merges
// field by field instead of overwriting what another PC saved meanwhile.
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
    // Local ids never repeat for one user on this PC, across sign-outs and restarts.
    qint64 takeTempId();
    bool hasPending(const QString& kind, qint64 id) const;

    // One pass now ("Sync now"): also sends an entry that is waiting out a failure.
    QCoro::Task<> syncNow();
    // As syncNow, but the refresh fetches every list whole instead of what changed.
    QCoro::Task<> reloadEverything();
    // A pass from the event loop, so a save returns before any network work starts. Entries
    // waiting out a failure wait on. Asked for while a pass runs, it runs right after it.
    void requestSync();
    // Takes the entry out of the queue; the create of a record takes every entry of that record
    // along (and a work order's its inspection and payments entries). Entries are taken by value
    // here: the caller's may be an element of a list these calls replace.
    void discardEntry(OutboxEntry entry);
    // Parked entries are tried again, and everything waiting out a failure is sent now.
    void retryAll();
    // A conflict: "Keep mine" sends this PC's values again, to win over the other PC's;
    // "Keep theirs" drops this PC's change to the conflicting fields (the rest of it is saved).
    void keepMine(OutboxEntry entry);
    void keepTheirs(OutboxEntry entry);
    // Network notifications (once), the 60-second timer (restarted) and a pass now.
    void startBackgroundSync();

    // The server's id takes the local one's place in the local copy and in the queue.
    void replaceLocalId(const QString& kind, qint64 localId, qint64 serverId);

    // Sends one entry; for a create, the server's id.
    QCoro::Task<Result<std::optional<qint64>>> sendEntry(OutboxEntry entry);

    // The id of the entry whose request is on the wire now; empty when none is.
    QString inFlightId() const { return m_inFlight; }

    // At start, over the state loaded from the store and before DataLoader::reapplyPending:
    // changes the server accepted that the stored cache may not hold yet.
    void applyAcceptedChanges();

Q_SIGNALS:
    void passFinished();
    void inFlightChanged();

private:
    enum class ReplayEnd { Drained, Stopped };

    struct Accepted
    {
        AcceptedChange change;
        quint64 snapshot = 0; // the first cache snapshot that holds it
    };

    QCoro::Task<> runPass(bool force);
    QCoro::Task<ReplayEnd> replay(bool force);
    // What a failed send leaves; true when the pass must stop here.
    bool settleFailure(const OutboxEntry& entry, const ApiError& error);
    void accept(const OutboxEntry& sent, std::optional<qint64> serverId);
    // Stores the state's queue (and changes just accepted); says so when the disk fails.
    void storeQueue(const QList<AcceptedChange>& accepted = {});
    void setEntry(const QString& entryId, const std::function<void(OutboxEntry&)>& change);
    void setInFlight(const QString& entryId);
    void scheduleRetry();
    void forgetOnUserChange();
    void forgetStoredAccepted();
    void describeParked();

    StateStore& m_store;
    ApiClient& m_api;
    KeyValueStore& m_keyValues;
    CacheWriter& m_cache;
    DataLoader& m_loader;
    OutboxJournal m_journal;
    QList<Accepted> m_accepted;
    // The lowest local id handed out to each user on this PC, as stored; read at the first take.
    std::optional<QJsonObject> m_localIdsHandedOut;
    QString m_inFlight;
    // The user the queue and the accepted changes belong to.
    std::optional<qint64> m_owner;
    QTimer m_timer;
    QTimer m_retryTimer;
    bool m_networkHooked = false;
    bool m_syncRequested = false;
    bool m_passAgain = false;
    bool m_passAgainForced = false;
};
