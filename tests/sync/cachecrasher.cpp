// Changes its records generation after generation (cachecrash.h) and saves a customer through
// the outbox each time, the way the app does, over a store folder and without a server. Prints
// "stored <g>" once the cache holds generation g, and "saved <name>" once a save has returned.
// The cache crash test kills it at a random moment and checks what the store kept.
//
// Usage: cachecrasher STORE_FOLDER adopt|replace
//   adopt: the writer is told what the tables hold (as the app is at start), so it writes only
//   what changes; replace: its first write replaces every row.

#include "cachecrash.h"

#include "core/apiclient.h"
#include "core/kvstore.h"
#include "core/localstorecache.h"
#include "core/outboxjournal.h"
#include "core/statestore.h"
#include "sync/cachewriter.h"
#include "sync/dataloader.h"
#include "sync/outbox.h"

#include <QCoreApplication>
#include <QMap>
#include <QNetworkAccessManager>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;

    KeyValueStore keyValues(args[1]);
    const std::optional<StoredCache> stored = readStoredCache(keyValues);
    if (!stored)
        return 3;
    AppState initial = stored->state;
    initial.pending = loadOutbox(keyValues).pending;
    initial.server = QStringLiteral("http://127.0.0.1:9");
    initial.token = QStringLiteral("token");
    initial.user = SessionUser{1, QStringLiteral("Ada Admin"), QStringLiteral("admin")};

    StateStore store(initial);
    QNetworkAccessManager network;
    ApiClient api([&store] { return ApiEndpoint{store.state().server, store.state().token}; }, &network);
    CacheWriter cache(store, keyValues);
    if (args[2] == QLatin1String("adopt")) {
        cache.holdUntilAdopted();
        cache.adoptStored(stored);
    }
    DataLoader loader(store, api, cache);
    Outbox outbox(store, api, keyValues, cache, loader);
    outbox.applyAcceptedChanges();
    loader.reapplyPending();

    int generation = cachecrash::generationOf(initial);
    QMap<quint64, int> firstSnapshotOf; // snapshot number -> the generation it first holds
    QObject::connect(&cache, &CacheWriter::written, [&] {
        int held = -1;
        for (auto it = firstSnapshotOf.begin(); it != firstSnapshotOf.end() && it.key() <= cache.snapshotsStored();)
        {
            held = it.value();
            it = firstSnapshotOf.erase(it);
        }
        if (held >= 0) {
            std::printf("stored %d\n", held);
            std::fflush(stdout);
        }
    });

    int n = 0;
    QTimer steps;
    steps.setInterval(3);
    QObject::connect(&steps, &QTimer::timeout, [&] {
        AppState next = store.state();
        cachecrash::advance(next, ++generation);
        store.update({.workOrders = next.workOrders, .customers = next.customers, .lastRefresh = next.lastRefresh});
        firstSnapshotOf.insert(cache.snapshotsTaken() + 1, generation);
        cache.requestWrite();

        Customer c;
        c.first_name = QStringLiteral("Saved");
        c.last_name = QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') + QString::number(n++);
        outbox.saveCustomer(c);
        std::printf("saved %s\n", qPrintable(c.last_name));
        std::fflush(stdout);
    });
    steps.start();
    return app.exec();
}
