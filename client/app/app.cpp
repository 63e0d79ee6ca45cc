#include "app/app.h"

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
    // The window's pages refer to everything else; they go first.
    m_window.reset();
}

QCoro::Task<> App::start()
{
    AppState initial = co_await loadInitialState(*m_local, *m_vault, networkReachable());
    m_state = std::make_unique<StateStore>(std::move(initial));
    compose();
    emit started();
}

void App::compose()
{
    m_api = std::make_unique<ApiClient>(
        [state = m_state.get()] { return ApiEndpoint{state->state().server, state->state().token}; }, &m_network);
    m_cache = std::make_unique<CacheWriter>(*m_state, m_local->keyValueStore());
    m_loader = std::make_unique<DataLoader>(*m_state, *m_api, *m_cache);
    m_outbox = std::make_unique<Outbox>(*m_state, *m_api, m_local->keyValueStore(), *m_cache, *m_loader);
    // The stored outbox goes over the stored cache before anything is shown, after the server
    // ids the cache may not have caught up with.
    m_outbox->applyAcceptedChanges();
    m_loader->reapplyPending();

    m_session = std::make_unique<Session>(*m_state, *m_local, *m_vault, *m_api, *m_navigation);
    m_session->setCacheFlush([cache = m_cache.get()] { cache->flush(); });
    connect(m_session.get(), &Session::syncRequested, m_outbox.get(), &Outbox::requestSync);
    connect(m_loader.get(), &DataLoader::shopAccountDeleted, m_session.get(), &Session::signOut);

    registerScreens(*m_registry,
                    {*m_state, *m_local, *m_api, *m_navigation, *m_session, *m_loader, *m_outbox});

    m_window = std::make_unique<RootView>(*m_state, *m_navigation, *m_session, *m_registry);
    m_window->setWindowTitle(QStringLiteral("Tavrel"));
    m_window->resize(1400, 900);
    m_window->setMinimumSize(1100, 700);
    m_window->setStatusAreaFactory(
        [this] { return new SyncStatusPanel(*m_state, *m_outbox); });

    // Background sync starts for each user who signs in (and at start for the stored one).
    m_syncStarter = std::make_unique<SyncStarter>(*m_state);
    connect(m_syncStarter.get(), &SyncStarter::startSync, m_outbox.get(), &Outbox::startBackgroundSync);
    m_syncStarter->check();
}

void App::shutdown()
{
    if (m_cache)
        m_cache->flush();
}
