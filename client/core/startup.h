#pragma once

#include "core/appstate.h"
#include "core/localstorecache.h"

#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class KeyValueStore;
class LocalStore;
class StateStore;
struct StatePatch;
class TokenVault;

// The state the client starts with, from the stored records: the session and settings always;
// the cache and outbox only when the session holds a user. A token that cannot be unprotected
// counts as absent (the client starts signed out). `online` is the platform's connectivity flag.
// Reads the whole cache on the calling thread; the client itself starts with loadSessionState.
QCoro::Task<AppState> loadInitialState(LocalStore& store, TokenVault& vault, bool online);

// What the first paint needs: as loadInitialState, but of the cache only its seven single values.
// The lists follow from StoredCacheLoad and go in with storedCachePatch.
QCoro::Task<AppState> loadSessionState(LocalStore& store, TokenVault& vault, bool online);

// The stored lists, maps and values put into `now`. A list or map `now` has not filled takes the
// stored one as is; one it has filled (a save made while the cache was being read) keeps its
// records over the stored ones of the same id, and its new ones ahead of them. A single value
// still at its initial value takes the stored one. The temp-id counter stays below every local
// id of both.
StatePatch storedCachePatch(const AppState& now, const AppState& stored);

// Reads the stored cache on a thread of its own and hands it to `done` on the thread that
// started it. Nothing when the store could not be read.
class StoredCacheLoad : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(std::optional<StoredCache>)>;

    StoredCacheLoad(KeyValueStore& store, Done done, QObject* parent = nullptr);
    // Waits for a read still running; `done` is not called then.
    ~StoredCacheLoad() override;

    void start();
    bool isDone() const { return m_delivered; }
    // Waits for the read and calls `done` now, unless it was called already.
    void finishNow();

private:
    void deliver();

    KeyValueStore& m_store;
    Done m_done;
    QThreadPool m_pool;
    QFutureWatcher<std::optional<StoredCache>> m_watcher;
    bool m_delivered = false;
};

// Starts background sync whenever a complete session (user and token) appears for a user
// other than the one it last started for. Call check() once when the window's content is
// first shown; later changes are followed on their own.
class SyncStarter : public QObject
{
    Q_OBJECT
public:
    explicit SyncStarter(StateStore& store, QObject* parent = nullptr);

    void check();

signals:
    void startSync();

private:
    StateStore& m_store;
    std::optional<qint64> m_startedFor;
};
