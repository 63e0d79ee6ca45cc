#include "benchclient.h"
#include "benchdata.h"
#include "benchsteps.h"
#include "benchtimer.h"

#include "core/cachesnapshot.h"
#include "core/kvstore.h"
#include "core/localstore.h"
#include "core/localstorecache.h"
#include "core/outboxjournal.h"
#include "core/startup.h"
#include "core/statestore.h"
#include "sync/cachewriter.h"
#include "sync/outbox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>

#include <qcoro/qcorotask.h>

namespace {

qsizetype recordCount(const AppState& s)
{
    return s.workOrders.size() + s.customers.size() + s.vehicles.size() + s.employees.size() + s.inventory.size()
        + s.jobs.size() + s.auditLog.size() + s.inspectionItems.size() + s.payments.size() + s.inspections.size();
}

// Every list and map of the state copied into storage of its own: what a refresh that brought
// the same records leaves (nothing shared with the last write).
StatePatch unsharedCopy(const AppState& s)
{
    const auto copy = []<class L>(L list) {
        if constexpr (requires { list.toList(); }) {
            return L(list.toList()); // new records, equal to the old ones
        } else {
            list.detach();
            return list;
        }
    };
    StatePatch p;
    p.workOrders = copy(s.workOrders);
    p.customers = copy(s.customers);
    p.vehicles = copy(s.vehicles);
    p.employees = copy(s.employees);
    p.inventory = copy(s.inventory);
    p.inspections = copy(s.inspections);
    p.payments = copy(s.payments);
    return p;
}

// The client's start as the application runs it: the session and single values on the UI
// thread, the lists read on a worker, handed over to the state. Returns the state.
AppState startToListsReady(BenchClient& client)
{
    StateStore state(QCoro::waitFor(loadSessionState(client.local(), client.vault(), true)));
    bool ready = false;
    StoredCacheLoad load(client.local().keyValueStore(), [&](std::optional<StoredCache> stored) {
        require(stored.has_value(), "the stored cache reads");
        state.update(storedCachePatch(state.state(), stored->state));
        ready = true;
    });
    load.start();
    while (!ready)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return state.state();
}

} // namespace

void runCacheSteps(BenchTable& table, const ShopData& data)
{
    table.section(QStringLiteral("2. Cache store and start-up"));
    BenchClient client(fullState(data));
    const QList<OutboxEntry> queue = queueOfflineChanges(client, 200);
    client.cache().flush();
    StateStore& store = client.store();
    const AppState& state = store.state();
    const qsizetype records = recordCount(state);
    KeyValueStore& keyValues = client.local().keyValueStore();

    table.step(QStringLiteral("cache write, every row (first write; worker thread)"), records, [&] {
        std::optional<StoredCache> unknown;
        require(writeCache(keyValues, unknown, state), "the cache is written");
    });
    table.note(QStringLiteral("store file size (MB)"),
               QString::number(double(QFileInfo(keyValues.filePath()).size()) / 1e6, 'f', 1));

    // The writer of the client from here on: it knows what the tables hold.
    client.cache().requestWrite();
    client.cache().flush();
    int edits = 0;
    table.step(QStringLiteral("CacheWriter write, one work order changed (worker thread)"), 1,
               [&] { client.cache().flush(); },
               [&] {
                   RecordList<WorkOrder> orders = state.workOrders;
                   ++edits;
                   orders.edit(edits * 97 % orders.size(),
                               [&](WorkOrder& o) { o.advisor_notes = QStringLiteral("edit %1").arg(edits); });
                   store.update({.workOrders = orders});
                   client.cache().requestWrite();
               });
    table.step(QStringLiteral("CacheWriter write, refresh brought the same records (worker thread)"), records,
               [&] { client.cache().flush(); },
               [&] {
                   store.update(unsharedCopy(state));
                   client.cache().requestWrite();
               });
    table.step(QStringLiteral("CacheWriter write, a new work order on top (worker thread)"), 1,
               [&] { client.cache().flush(); },
               [&] {
                   RecordList<WorkOrder> orders = state.workOrders;
                   WorkOrder order = orders.first();
                   order.id = -1000 - orders.size();
                   orders.prepend(order);
                   store.update({.workOrders = orders});
                   client.cache().requestWrite();
               });

    // What the next start finds: this user's session, the cache, and the queue.
    client.local().saveRecord(kSessionKey, QJsonObject{{QStringLiteral("token"), QJsonValue()},
                                                       {QStringLiteral("user"), state.user->toJson()}});
    LocalStore& local = client.local();
    table.step(QStringLiteral("start-up: read outbox rows (200 entries)"), queue.size(),
               [&] { require(loadOutbox(keyValues).pending.size() == queue.size(), "the queue reads back"); });
    table.step(QStringLiteral("start-up: loadSessionState (UI thread: session, values, outbox)"), queue.size(), [&] {
        const AppState initial = QCoro::waitFor(loadSessionState(local, client.vault(), true));
        require(initial.workOrders.isEmpty() && initial.pending.size() == queue.size(), "no lists, the queue");
    });
    table.step(QStringLiteral("start-up: readStoredCache (worker thread: lists read, decoded)"), records, [&] {
        const std::optional<StoredCache> stored = readStoredCache(keyValues);
        require(stored && stored->state.workOrders.size() == state.workOrders.size(), "all work orders read");
    });
    table.step(QStringLiteral("start-up: start to lists ready (session, worker read, handover)"), records, [&] {
        const AppState ready = startToListsReady(client);
        require(ready.workOrders.size() == state.workOrders.size() && ready.pending.size() == queue.size(),
                "lists and queue in");
    });
    // The states are freed after the step: freeing 40,000 orders is the bench's, not the start's.
    QList<AppState> started;
    table.stall(QStringLiteral("start-up: start to lists ready, UI thread's longest stall"), records, [&] {
        started.append(startToListsReady(client));
        require(started.last().customers.size() == state.customers.size(), "customers in");
    });
    started.clear();
    table.step(QStringLiteral("start-up: loadInitialState, all of it on one thread"), records, [&] {
        const AppState initial = QCoro::waitFor(loadInitialState(local, client.vault(), true));
        require(initial.workOrders.size() == state.workOrders.size(), "all work orders read");
    });

    const QByteArray older = QJsonDocument(cacheJson(state)).toJson(QJsonDocument::Compact);
    table.note(QStringLiteral("older single-record cache size (MB)"), QString::number(double(older.size()) / 1e6, 'f', 1));
    table.step(QStringLiteral("once: older single-record cache turned into rows (worker thread)"), records,
               [&] {
                   const std::optional<StoredCache> stored = readStoredCache(keyValues);
                   require(stored && stored->migrated && !keyValues.read(kCacheKey), "migrated");
               },
               [&] { require(keyValues.write(kCacheKey, older), "the older cache is stored"); });
}
