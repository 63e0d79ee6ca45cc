#include "core/persistence.h"

#include "core/cachesnapshot.h"
#include "core/localstore.h"
#include "core/statestore.h"

void saveCache(LocalStore& store, const AppState& state)
{
    store.saveRecord(kCacheKey, cacheJson(state));
}

void saveOutbox(LocalStore& store, const AppState& state)
{
    store.saveRecord(kOutboxKey, outboxToJson(state.pending));
}

void removeOutboxCompanions(LocalStore& store)
{
    store.removeRecord(kUnsettledKey);
    store.removeRecord(kIdMapKey);
    store.removeRecord(kAcceptedKey);
}

void saveSettings(StateStore& state, LocalStore& store, const QString& server, const QString& manualSite)
{
    state.update({.server = server, .manualSite = manualSite});
    store.saveRecord(kSettingsKey, QJsonObject{{QStringLiteral("server"), server},
                                               {QStringLiteral("manualSite"), manualSite}});
}
