#pragma once

#include "core/credentialstore.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ApiClient;
class CacheWriter;
class DataLoader;
class LocalStore;
class Navigation;
class Outbox;
class RootView;
class ScreenRegistry;
class Session;
class StateStore;
class StoredCacheLoad;
struct StoredCache;
class SyncStarter;
class TokenVault;

// The running client: the stores, the API client, the sync engine and the window, wired
// together once the stored records have been read.
class App : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString dataFolder;                           // empty: the per-user data folder
        std::unique_ptr<CredentialStore> credentials; // null: the system's credential store
    };

    explicit App(Options options = {}, QObject* parent = nullptr);
    ~App() override;

    // Reads the stored records, builds the window and starts background sync when a user
    // is signed in. The window is shown by the caller.
    QCoro::Task<> start();
    // Writes whatever cache write is still due; called when the client quits.
    void shutdown();

    RootView* window() const { return m_window.get(); }
    StateStore* state() const { return m_state.get(); }
    Navigation& navigation() const { return *m_navigation; }
    LocalStore& localStore() const { return *m_local; }

signals:
    void started();

private:
    void compose(bool readStoredLists);
    // The stored lists, read on a worker thread, go into the state; then what waited for them.
    void takeStoredCache(std::optional<qint64> userAtStart, std::optional<StoredCache> stored);
    // Lays the stored outbox over the records; from then on a sign-in's sync request is served.
    void settleRecords();
    // Background sync from now on (not before the stored records are in: a pass would refresh
    // and send over half a state).
    void startSyncing();

    std::unique_ptr<LocalStore> m_local;
    std::unique_ptr<TokenVault> m_vault;
    QNetworkAccessManager m_network;
    std::unique_ptr<Navigation> m_navigation;
    std::unique_ptr<ScreenRegistry> m_registry;
    // Built once the stored state is read, in this order.
    std::unique_ptr<StateStore> m_state;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<CacheWriter> m_cache;
    std::unique_ptr<DataLoader> m_loader;
    std::unique_ptr<Outbox> m_outbox;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<SyncStarter> m_syncStarter;
    std::unique_ptr<RootView> m_window;
    // Reads the stored lists while the window is already up; gone once they are in.
    std::unique_ptr<StoredCacheLoad> m_storedCache;
    bool m_recordsSettled = false;
    bool m_syncAsked = false; // a sign-in asked for sync before the records were settled
};
