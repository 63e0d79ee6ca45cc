#pragma once

#include "benchdata.h"
#include "core/appstate.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <memory>

class ApiClient;
class CacheWriter;
class DataLoader;
class LocalStore;
class Navigation;
class Outbox;
class StateStore;
class TokenVault;

// The shop's records normalised as a refresh leaves them, with an admin signed in (no token,
// so no sync pass ever reaches the network).
AppState fullState(const ShopData& data);

// The client's non-visual parts, composed as the application composes them, over a store
// in a temporary folder.
class BenchClient
{
public:
    // Over the store in `folder` when given, else in a new temporary folder.
    explicit BenchClient(AppState initial, const QString& folder = {});
    ~BenchClient();

    QString folder() const { return m_folder.path(); }
    LocalStore& local() { return *m_local; }
    TokenVault& vault() { return *m_vault; }
    StateStore& store() { return *m_store; }
    ApiClient& api() { return *m_api; }
    CacheWriter& cache() { return *m_cache; }
    DataLoader& loader() { return *m_loader; }
    Outbox& outbox() { return *m_outbox; }
    Navigation& navigation() { return *m_navigation; }

private:
    QTemporaryDir m_folder;
    QNetworkAccessManager m_network;
    std::unique_ptr<LocalStore> m_local;
    std::unique_ptr<TokenVault> m_vault;
    std::unique_ptr<StateStore> m_store;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<CacheWriter> m_cache;
    std::unique_ptr<DataLoader> m_loader;
    std::unique_ptr<Outbox> m_outbox;
    std::unique_ptr<Navigation> m_navigation;
};
