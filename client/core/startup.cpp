#include "core/startup.h"

#include "core/cachesnapshot.h"
#include "core/defaults.h"
#include "core/localstore.h"
#include "core/outboxjournal.h"
#include "core/session.h"
#include "core/statestore.h"
#include "core/tokenvault.h"

namespace {

QString textOr(const QJsonValue& value, const QString& fallback)
{
    return value.isString() ? value.toString() : fallback;
}

} // namespace

QCoro::Task<AppState> loadInitialState(LocalStore& store, TokenVault& vault, bool online)
{
    // Every read happens before the one wait, so no reference is used after it.
    const StoredSession session = readSession(store);
    const QJsonObject settings = store.loadRecord(
        kSettingsKey, {{QStringLiteral("server"), kDefaultServer},
                       {QStringLiteral("manualSite"), kDefaultManualSite}});

    AppState state;
    if (session.user) {
        applyCacheJson(state, store.loadRecord(kCacheKey, cacheJson(AppState())));
        // Accepted changes the stored cache may lack are put in by the sync engine.
        state.pending = loadOutbox(store.keyValueStore()).pending;
    }
    state.server = textOr(settings.value(QLatin1String("server")), kDefaultServer);
    state.manualSite = textOr(settings.value(QLatin1String("manualSite")), kDefaultManualSite);
    state.user = session.user;
    state.online = online;

    if (session.protectedToken)
        state.token = co_await vault.unprotect(*session.protectedToken);
    co_return state;
}

SyncStarter::SyncStarter(StateStore& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
{
    connect(&store, &StateStore::changed, this, [this](StateFields fields) {
        if (fields & (StateFields(StateField::User) | StateField::Token))
            check();
    });
}

void SyncStarter::check()
{
    const AppState& state = m_store.state();
    if (!state.user || !state.token || state.token->isEmpty()) {
        // An incomplete session ends the last start: completing it again, even
        // for the same user, starts sync anew.
        m_startedFor.reset();
        return;
    }
    if (m_startedFor == state.user->id)
        return;
    m_startedFor = state.user->id;
    emit startSync();
}
