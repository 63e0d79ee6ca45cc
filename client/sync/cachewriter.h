#pragma once

#include "core/localstorecache.h"

#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <memory>
#include <optional>

class KeyValueStore;
class StateStore;

// Keeps the stored cache in step with the state, off the UI thread.
//
// Requests made close together share one write. A write takes a copy of the state on the UI
// thread (cheap: the containers are implicitly shared), then, on a single worker thread, finds
// the records that differ from what it wrote last (a list the state still shares with that
// write is skipped whole) and writes only their rows, in one transaction. So the stored cache is
// always one complete, consistent snapshot, writes land in the order they were taken, and a
// write holds the file's lock for the few rows it changes, not for the whole cache. The first
// write of a writer that was not told what the tables hold replaces every row. flush() (at
// quit) waits for the worker and stores whatever is still due.
class CacheWriter : public QObject
{
    Q_OBJECT
public:
    static constexpr int kCoalesceMs = 200;

    CacheWriter(StateStore& store, KeyValueStore& keyValues, QObject* parent = nullptr);
    ~CacheWriter() override;

    void requestWrite();
    void flush();
    bool isIdle() const;

    // At start, while the stored lists are still being read: nothing is written (not even by
    // flush) until adoptStored() says what the tables hold.
    void holdUntilAdopted();
    // What the tables hold, as the start read them (none: unknown). Writes held back go out.
    void adoptStored(std::optional<StoredCache> stored);

    // Snapshots are numbered from 1 in the order they are taken. A change made to the state
    // now is in every snapshot numbered above snapshotsTaken().
    quint64 snapshotsTaken() const { return m_taken; }
    // The number of the latest snapshot that is completely in the store (0 for none).
    quint64 snapshotsStored() const { return m_stored; }

Q_SIGNALS:
    // A snapshot reached the store.
    void written();

private:
    void startWrite();
    void noteStored(quint64 number, bool ok);
    // Takes note of the worker's last write once it has finished.
    void noteWorkerDone();

    StateStore& m_store;
    KeyValueStore& m_keyValues;
    // What the tables hold after the last write; used by one write at a time (the worker's, or
    // flush's once the worker is done).
    std::shared_ptr<std::optional<StoredCache>> m_written = std::make_shared<std::optional<StoredCache>>();
    QThreadPool m_pool;
    QFutureWatcher<bool> m_watcher; // true when the snapshot reached the store
    QTimer m_timer;
    bool m_due = false;
    bool m_held = false;
    quint64 m_taken = 0;
    quint64 m_stored = 0;
    quint64 m_running = 0; // the snapshot the worker writes (or last wrote)
};
