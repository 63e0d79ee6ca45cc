// Saves customers in a loop the way the app does, over a store folder, while background sync
// runs against a server. Prints "saved <name>" once each save has returned; the crash test kills
// it at a random moment and checks every printed save survived.
//
// Usage: crashsaver STORE_FOLDER SERVER TOKEN USER_ID

#include "core/apiclient.h"
#include "core/cachesnapshot.h"
#include "core/kvstore.h"
#include "core/localstore.h"
#include "core/localstorecache.h"
#include "core/outboxjournal.h"
#include "core/statestore.h"
#include "sync/cachewriter.h"
#include "sync/dataloader.h"
#include "sync/outbox.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5)
        return 2;

    LocalStore stored(args[1]);
    AppState initial = readStoredCache(stored.keyValueStore()).value_or(StoredCache()).state;
    initial.pending = loadOutbox(stored.keyValueStore()).pending;
    initial.server = args[2];
    initial.token = args[3];
    initial.user = SessionUser{args[4].toLongLong(), QStringLiteral("Ada Admin"), QStringLiteral("admin")};

    StateStore store(initial);
    KeyValueStore keyValues(args[1]);
    QNetworkAccessManager network;
    ApiClient api([&store] { return ApiEndpoint{store.state().server, store.state().token}; }, &network);
    CacheWriter cache(store, keyValues);
    DataLoader loader(store, api, cache);
    Outbox outbox(store, api, keyValues, cache, loader);
    outbox.applyAcceptedChanges();
    loader.reapplyPending();
    outbox.startBackgroundSync();

    int n = 0;
    QTimer saves;
    saves.setInterval(5);
    QObject::connect(&saves, &QTimer::timeout, [&] {
        Customer c;
        c.first_name = QStringLiteral("Crash");
        c.last_name = QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') + QString::number(n++);
        const Customer saved = outbox.saveCustomer(c);
        // Every other save edits the previous record, so folds and in-flight edits happen too.
        if (n % 2 == 0) {
            Customer edited = saved;
            edited.phone = QStringLiteral("555-0100");
            outbox.saveCustomer(edited);
        }
        std::printf("saved %s\n", qPrintable(c.last_name));
        std::fflush(stdout);
    });
    saves.start();
    return app.exec();
}
