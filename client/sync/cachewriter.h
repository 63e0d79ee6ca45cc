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

Q_SIGNALS:
    // A snapshot reached the store.
    void written();

private:
    void startWrite();

    StateStore& m_store;
    KeyValueStore& m_keyValues;
    QThreadPool m_pool;
    QFutureWatcher<void> m_watcher;
    QTimer m_timer;
    bool m_due = false;
};
