#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QTimer>

class KeyValueStore;
class StateStore;

// Writes the cached fields of the state to the store, off the UI thread.
//
// Requests made close together share one write. A write takes a copy of the whole state on
// the UI thread (cheap: the containers are implicitly shared), then serialises and stores it on
// a single worker thread, so the stored cache is always one complete, consistent snapshot and
// writes land in the order they were taken. flush() (at quit) waits for the worker and stores
// whatever is still due.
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
    QThreadPool m_pool;
    QFutureWatcher<bool> m_watcher; // true when the snapshot reached the store
    QTimer m_timer;
    bool m_due = false;
    quint64 m_taken = 0;
    quint64 m_stored = 0;
    quint64 m_running = 0; // the snapshot the worker writes (or last wrote)
};
