#pragma once
// A client without a window: temporary store, one state, the API client, the loader and the
// outbox, signed in as an administrator against the given server address.

#include "core/apiclient.h"
#include "core/kvstore.h"
#include "core/statestore.h"
#include "sync/cachewriter.h"
#include "sync/dataloader.h"
#include "sync/outbox.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <memory>

struct SyncRig
{
    explicit SyncRig(const QString& server, const QString& folder = {})
    {
        keyValues = std::make_unique<KeyValueStore>(folder.isEmpty() ? dir.path() : folder);
        api = std::make_unique<ApiClient>(
            [this] { return ApiEndpoint{store.state().server, store.state().token}; }, &network);
        api->setTimeout(5000);
        cache = std::make_unique<CacheWriter>(store, *keyValues);
        loader = std::make_unique<DataLoader>(store, *api, *cache);
        outbox = std::make_unique<Outbox>(store, *api, *keyValues, *cache, *loader);
        StatePatch p;
        p.server = server;
        p.token = std::optional<QString>(QStringLiteral("test-token"));
        p.user = std::optional(SessionUser{1, QStringLiteral("Ada Admin"), QStringLiteral("admin")});
        p.online = true;
        store.update(p);
    }
    ~SyncRig()
    {
        // Calls still out end now, and work on workers is waited for, so no waiting code
        // outlives the test (a wait that never ends keeps what it holds for good).
        api->abortAll();
        QTRY_VERIFY_WITH_TIMEOUT(!store.state().syncing, 10000);
        cache->flush();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        api->abortAll(); // what a pass queued meanwhile sent
    }

    // One pass to the end, plus any pass a save asked for meanwhile.
    void sync()
    {
        QCoro::waitFor(outbox->syncNow());
        QTRY_VERIFY_WITH_TIMEOUT(!store.state().syncing, 10000);
    }

    const AppState& state() const { return store.state(); }

    QTemporaryDir dir;
    StateStore store;
    QNetworkAccessManager network;
    std::unique_ptr<KeyValueStore> keyValues;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<CacheWriter> cache;
    std::unique_ptr<DataLoader> loader;
    std::unique_ptr<Outbox> outbox;
};
