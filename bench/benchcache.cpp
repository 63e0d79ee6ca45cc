#include "benchclient.h"
#include "benchdata.h"
#include "benchsteps.h"
#include "benchtimer.h"

#include "core/cachesnapshot.h"
#include "core/localstore.h"
#include "core/startup.h"
#include "core/statestore.h"
#include "sync/cachewriter.h"

#include <QJsonDocument>

#include <qcoro/qcorotask.h>

namespace {

qsizetype recordCount(const AppState& s)
{
    return s.workOrders.size() + s.customers.size() + s.vehicles.size() + s.employees.size() + s.inventory.size()
        + s.jobs.size() + s.auditLog.size() + s.inspectionItems.size() + s.payments.size() + s.inspections.size();
}

} // namespace

void runCacheSteps(BenchTable& table, const ShopData& data)
{
    table.section(QStringLiteral("2. Cache snapshot and start-up"));
    BenchClient client(fullState(data));
    const QList<OutboxEntry> queue = queueOfflineChanges(client, 200);
    const AppState& state = client.store().state();
    const qsizetype records = recordCount(state);

    QJsonObject snapshot;
    table.step(QStringLiteral("cacheJson (state to JSON objects)"), records, [&] { snapshot = cacheJson(state); });
    QByteArray text;
    table.step(QStringLiteral("cache text (QJsonDocument::toJson Compact)"), records,
               [&] { text = QJsonDocument(snapshot).toJson(QJsonDocument::Compact); });
    table.note(QStringLiteral("cache text size (MB)"), QString::number(double(text.size()) / 1e6, 'f', 1));
    table.step(QStringLiteral("CacheWriter write: cacheJson + text + SQLite (worker thread)"), records, [&] {
        client.cache().requestWrite();
        client.cache().flush();
    });

    // What the next start finds: this user's session, the cache, and the queue.
    client.local().saveRecord(kSessionKey, QJsonObject{{QStringLiteral("token"), QJsonValue()},
                                                       {QStringLiteral("user"), state.user->toJson()}});
    LocalStore& local = client.local();
    QJsonObject stored;
    table.step(QStringLiteral("start-up: read cache record (SQLite + JSON parse)"), records,
               [&] { stored = local.loadRecord(kCacheKey, cacheJson(AppState())); });
    table.step(QStringLiteral("start-up: applyCacheJson"), records, [&] {
        AppState fresh;
        applyCacheJson(fresh, stored);
        require(fresh.workOrders.size() == state.workOrders.size(), "fresh.workOrders.size() == state.workOrders.size()");
    });
    table.step(QStringLiteral("start-up: read outbox record (200 entries)"), queue.size(),
               [&] { require(outboxFromJson(local.loadList(kOutboxKey)).size() == queue.size(), "outboxFromJson(local.loadList(kOutboxKey)).size() == queue.size()"); });
    table.step(QStringLiteral("start-up: loadInitialState, all of it"), records, [&] {
        const AppState initial = QCoro::waitFor(loadInitialState(local, client.vault(), true));
        require(initial.workOrders.size() == state.workOrders.size() && initial.pending.size() == queue.size(), "initial.workOrders.size() == state.workOrders.size() && initial.pending.size() == queue.size()");
    });
    table.stall(QStringLiteral("start-up: loadInitialState, UI thread's longest stall"), records, [&] {
        const AppState initial = QCoro::waitFor(loadInitialState(local, client.vault(), true));
        require(initial.workOrders.size() == state.workOrders.size(), "initial.workOrders.size() == state.workOrders.size()");
    });
}
