#include "core/startup.h"

#include "core/cachesnapshot.h"
#include "core/defaults.h"
#include "core/localstore.h"
#include "core/outboxjournal.h"
#include "core/session.h"
#include "core/statestore.h"
#include "core/tokenvault.h"

#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

QString textOr(const QJsonValue& value, const QString& fallback)
{
    return value.isString() ? value.toString() : fallback;
}

// Everything of the start but the cache.
QCoro::Task<AppState> loadStart(LocalStore& store, TokenVault& vault, bool online,
                                std::function<void(AppState&)> readCache)
{
    // Every read happens before the one wait, so no reference is used after it.
    const StoredSession session = readSession(store);
    const QJsonObject settings = store.loadRecord(
        kSettingsKey, {{QStringLiteral("server"), kDefaultServer},
                       {QStringLiteral("manualSite"), kDefaultManualSite}});

    AppState state;
    if (session.user) {
        readCache(state);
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

template<class T>
RecordList<T> mergedList(const RecordList<T>& now, const RecordList<T>& stored)
{
    if (now.isEmpty())
        return stored;
    if (stored.isEmpty())
        return now;
    QHash<qint64, qsizetype> held;
    for (qsizetype i = now.size() - 1; i >= 0; --i)
        held.insert(now[i].id, i);
    RecordList<T> merged;
    merged.reserve(now.size() + stored.size());
    QList<bool> placed(now.size(), false);
    for (const T& record : stored) {
        const qsizetype i = held.value(record.id, -1);
        if (i >= 0 && !placed[i])
            placed[i] = true;
    }
    // New records go on top, as a save puts them.
    for (qsizetype i = 0; i < now.size(); ++i) {
        if (!placed[i])
            merged.append(now.shared(i));
    }
    for (qsizetype j = 0; j < stored.size(); ++j) {
        const qsizetype i = held.value(stored[j].id, -1);
        merged.append(i >= 0 ? now.shared(i) : stored.shared(j));
    }
    return merged;
}

template<class V>
QMap<qint64, V> mergedMap(const QMap<qint64, V>& now, const QMap<qint64, V>& stored)
{
    if (now.isEmpty())
        return stored;
    QMap<qint64, V> merged = stored;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        merged.insert(it.key(), it.value());
    return merged;
}

template<class T>
T initialOr(const T& now, const T& initial, const T& stored)
{
    return now == initial ? stored : now;
}

} // namespace

QCoro::Task<AppState> loadInitialState(LocalStore& store, TokenVault& vault, bool online)
{
    return loadStart(store, vault, online, [&store](AppState& state) {
        if (const std::optional<StoredCache> stored = readStoredCache(store.keyValueStore()))
            state = stored->state;
    });
}

QCoro::Task<AppState> loadSessionState(LocalStore& store, TokenVault& vault, bool online)
{
    return loadStart(store, vault, online, [&store](AppState& state) {
        applyCacheValuesJson(state, readCacheValues(store.keyValueStore()));
        state.nextTempId = nextTempIdBelowLocalIds(state);
    });
}

StatePatch storedCachePatch(const AppState& now, const AppState& stored)
{
    const AppState initial;
    AppState merged;
    merged.workOrders = mergedList(now.workOrders, stored.workOrders);
    merged.customers = mergedList(now.customers, stored.customers);
    merged.vehicles = mergedList(now.vehicles, stored.vehicles);
    merged.myOrderIds = initialOr(now.myOrderIds, initial.myOrderIds, stored.myOrderIds);
    merged.inventory = mergedList(now.inventory, stored.inventory);

    StatePatch p;
    p.workOrders = merged.workOrders;
    p.myOrderIds = merged.myOrderIds;
    p.customers = merged.customers;
    p.vehicles = merged.vehicles;
    p.employees = mergedList(now.employees, stored.employees);
    p.inventory = merged.inventory;
    p.auditLog = mergedList(now.auditLog, stored.auditLog);
    p.inspectionItems = mergedList(now.inspectionItems, stored.inspectionItems);
    p.inspections = mergedMap(now.inspections, stored.inspections);
    p.payments = mergedMap(now.payments, stored.payments);
    p.jobs = mergedList(now.jobs, stored.jobs);
    p.shopSettings = initialOr(now.shopSettings, initial.shopSettings, stored.shopSettings);
    p.libraries = mergedList(now.libraries, stored.libraries);
    p.libraryEntries = mergedMap(now.libraryEntries, stored.libraryEntries);
    p.transmissions = mergedList(now.transmissions, stored.transmissions);
    p.shop = initialOr(now.shop, initial.shop, stored.shop);
    p.shopLogo = initialOr(now.shopLogo, initial.shopLogo, stored.shopLogo);
    p.lastRefresh = initialOr(now.lastRefresh, initial.lastRefresh, stored.lastRefresh);
    p.syncCursors = initialOr(now.syncCursors, initial.syncCursors, stored.syncCursors);
    merged.nextTempId = std::min(now.nextTempId, stored.nextTempId);
    p.nextTempId = nextTempIdBelowLocalIds(merged);
    return p;
}

StoredCacheLoad::StoredCacheLoad(KeyValueStore& store, Done done, QObject* parent)
    : QObject(parent), m_store(store), m_done(std::move(done))
{
    // A thread of its own: its database connection closes when the thread ends.
    m_pool.setMaxThreadCount(1);
    connect(&m_watcher, &QFutureWatcher<std::optional<StoredCache>>::finished, this, &StoredCacheLoad::deliver);
}

StoredCacheLoad::~StoredCacheLoad()
{
    m_delivered = true;
    m_watcher.waitForFinished();
    m_pool.waitForDone();
}

void StoredCacheLoad::start()
{
    KeyValueStore* store = &m_store;
    m_watcher.setFuture(QtConcurrent::run(&m_pool, [store] {
        std::optional<StoredCache> stored = readStoredCache(*store);
#ifdef __GLIBC__
        // Reading left the stored texts and the parsed documents freed on several threads' heaps;
        // give those pages back now rather than keep a second cache's worth of memory for good.
        malloc_trim(0);
#endif
        return stored;
    }));
}

void StoredCacheLoad::finishNow()
{
    m_watcher.waitForFinished();
    deliver();
}

void StoredCacheLoad::deliver()
{
    if (m_delivered || !m_watcher.isFinished())
        return;
    m_delivered = true;
    m_done(m_watcher.future().result());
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
