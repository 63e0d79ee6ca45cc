#include "core/persistence.h"

#include "core/localstore.h"
#include "core/localstorecache.h"
#include "core/outboxjournal.h"
#include "core/statestore.h"

void saveCache(LocalStore& store, const AppState& state)
{
    std::optional<StoredCache> unknown;
    writeCache(store.keyValueStore(), unknown, state);
}

void removeCache(LocalStore& store)
{
    removeStoredCache(store.keyValueStore());
}

void saveOutbox(LocalStore& store, const AppState& state)
{
    clearOutbox(store.keyValueStore());
    OutboxJournal journal(store.keyValueStore());
    QList<OutboxEntry> pending = state.pending;
    for (OutboxEntry& entry : pending)
        entry.seq = journal.nextSeq();
    journal.store(pending);
}

void removeOutboxCompanions(LocalStore& store)
{
    clearOutbox(store.keyValueStore());
}

void saveSettings(StateStore& state, LocalStore& store, const QString& server, const QString& manualSite)
{
    state.update({.server = server, .manualSite = manualSite});
    store.saveRecord(kSettingsKey, QJsonObject{{QStringLiteral("server"), server},
                                               {QStringLiteral("manualSite"), manualSite}});
}
