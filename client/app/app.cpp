#include "app/app.h"

#include "admin/setupguide.h"
#include "app/screens.h"
#include "core/apiclient.h"
#include "core/keychainstore.h"
#include "core/localstore.h"
#include "core/navigation.h"
#include "core/shell/rootview.h"
#include "core/shell/screenregistry.h"
#include "core/signin/session.h"
#include "core/startup.h"
#include "core/statestore.h"
#include "core/tokenvault.h"
#include "sync/cachewriter.h"
#include "sync/dataloader.h"
#include "sync/outbox.h"
#include "sync/syncstatuspanel.h"

#include <QNetworkInformation>

namespace {

// The platform's connectivity flag; without a backend to ask, assume the network is there
// and let the first server call tell.
bool networkReachable()
{
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    const auto* info = QNetworkInformation::instance();
    return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

} // namespace

App::App(Options options, QObject* parent)
    : QObject(parent)
    , m_local(options.dataFolder.isEmpty() ? std::make_unique<LocalStore>()
                                           : std::make_unique<LocalStore>(options.dataFolder))
    , m_vault(std::make_unique<TokenVault>(options.credentials ? std::move(options.credentials)
                                                               : std::make_unique<KeychainStore>()))
    , m_navigation(std::make_unique<Navigation>())
    , m_registry(std::make_unique<ScreenRegistry>())
{
}

App::~App()
{
    // Requests still waiting end now, while everything that awaits them is still here; nothing
    // is left suspended.
    if (m_loader)
        m_loader->shutdown();
    if (m_api)
        m_api->abortAll();
    if (m_loader)
        m_loader->waitForWorkers();
    // The window's pages refer to everything else; they go first.
    m_window.reset();
}

QCoro::Task<> App::start()
{
    // The session and the cache's single values first, so the window shows at once; the lists
    // follow from a worker thread.
    AppState initial = co_await loadSessionState(*m_local, *m_vault, networkReachable());
    const bool readStoredLists = initial.user.has_value();
    m_state = std::make_unique<StateStore>(std::move(initial));
    compose(readStoredLists);
    emit started();
}

void App::compose(bool readStoredLists)
{
    m_api = std::make_unique<ApiClient>(
        [state = m_state.get()] { return ApiEndpoint{state->state().server, state->state().token}; }, &m_network);
    m_cache = std::make_unique<CacheWriter>(*m_state, m_local->keyValueStore());
    m_loader = std::make_unique<DataLoader>(*m_state, *m_api, *m_cache);
    m_outbox = std::make_unique<Outbox>(*m_state, *m_api, m_local->keyValueStore(), *m_cache, *m_loader);
    if (readStoredLists)
        m_cache->holdUntilAdopted();
    else
        settleRecords();

    m_session = std::make_unique<Session>(*m_state, *m_local, *m_vault, *m_api, *m_navigation);
    m_session->setCacheFlush([cache = m_cache.get()] { cache->flush(); });
    // No pass before the stored records are in: it would refresh and send over half a state.
    connect(m_session.get(), &Session::syncRequested, this, [this] {
        if (m_recordsSettled)
            m_outbox->requestSync();
        else
            m_syncAsked = true;
    });
    connect(m_loader.get(), &DataLoader::shopAccountDeleted, m_session.get(), &Session::signOut);

    registerScreens(*m_registry,
                    {*m_state, *m_local, *m_api, *m_navigation, *m_session, *m_loader, *m_outbox});

    m_window = std::make_unique<RootView>(*m_state, *m_navigation, *m_session, *m_registry);
    m_window->setWindowTitle(QStringLiteral("Tavrel"));
    m_window->resize(1400, 900);
    m_window->setMinimumSize(1100, 700);
    m_window->setStatusAreaFactory(
        [this] { return new SyncStatusPanel(*m_state, *m_outbox); });
    m_window->setFirstRunSetupFactory([this](QWidget* parent) -> QDialog* {
        return new SetupGuide({*m_state, *m_api, *m_loader, m_outbox.get(), m_navigation.get()}, parent);
    });

    if (!readStoredLists) {
        startSyncing();
        return;
    }
    const qint64 user = m_state->state().user->id;
    m_storedCache = std::make_unique<StoredCacheLoad>(
        m_local->keyValueStore(),
        [this, user](std::optional<StoredCache> stored) { takeStoredCache(user, std::move(stored)); });
    m_state->update({.listsLoading = true});
    m_storedCache->start();
}

void App::takeStoredCache(std::optional<qint64> userAtStart, std::optional<StoredCache> stored)
{
    const AppState& now = m_state->state();
    // Signed out, or in as someone else, meanwhile: these records are no longer this state's
    // (and the session replaced the tables, which the writer finds out by their stamp).
    const bool sameUser = now.user && now.user->id == userAtStart;
    if (stored && sameUser) {
        StatePatch p = storedCachePatch(now, stored->state);
        p.listsLoading = false;
        m_state->update(p);
    }
    m_state->update({.listsLoading = false});
    // The cursors say the lists are up to date to them; lists that could not be read are not.
    if (!stored && sameUser)
        m_state->update({.syncCursors = QMap<QString, QString>()});
    m_cache->adoptStored(sameUser ? std::move(stored) : std::nullopt);
    settleRecords();
    startSyncing();
    if (m_syncAsked)
        m_outbox->requestSync();
    m_syncAsked = false;
}

void App::startSyncing()
{
    // Background sync starts for each user who signs in (and at start for the stored one).
    m_syncStarter = std::make_unique<SyncStarter>(*m_state);
    connect(m_syncStarter.get(), &SyncStarter::startSync, m_outbox.get(), &Outbox::startBackgroundSync);
    m_syncStarter->check();
}

void App::settleRecords()
{
    // The stored outbox goes over the stored cache before anything is edited, after the server
    // ids the cache may not have caught up with.
    m_outbox->applyAcceptedChanges();
    m_loader->reapplyPending();
    m_recordsSettled = true;
}

void App::shutdown()
{
    // Quitting while the lists are read: they go in first, so the last write knows the tables.
    if (m_storedCache)
        m_storedCache->finishNow();
    if (m_cache)
        m_cache->flush();
}
