#include "sync/cachewriter.h"

#include "core/kvstore.h"
#include "core/statestore.h"

#include <QtConcurrent/QtConcurrentRun>

CacheWriter::CacheWriter(StateStore& store, KeyValueStore& keyValues, QObject* parent)
    : QObject(parent), m_store(store), m_keyValues(keyValues)
{
    m_pool.setMaxThreadCount(1);
    m_timer.setSingleShot(true);
    m_timer.setInterval(kCoalesceMs);
    connect(&m_timer, &QTimer::timeout, this, &CacheWriter::startWrite);
    connect(&m_watcher, &QFutureWatcher<bool>::finished, this, [this] {
        noteWorkerDone();
        if (m_due && !m_timer.isActive())
            startWrite();
    });
}

CacheWriter::~CacheWriter()
{
    flush();
}

void CacheWriter::requestWrite()
{
    m_due = true;
    if (!m_held && !m_timer.isActive())
        m_timer.start();
}

bool CacheWriter::isIdle() const
{
    return !m_due && m_watcher.isFinished();
}

void CacheWriter::holdUntilAdopted()
{
    m_held = true;
    m_timer.stop();
}

void CacheWriter::adoptStored(std::optional<StoredCache> stored)
{
    m_watcher.waitForFinished();
    noteWorkerDone();
    *m_written = std::move(stored);
    m_held = false;
    if (m_due && !m_timer.isActive())
        m_timer.start();
}

void CacheWriter::startWrite()
{
    if (!m_due || m_held)
        return;
    if (!m_watcher.isFinished())
        return; // the finished handler starts the next write
    m_due = false;
    m_running = ++m_taken;
    KeyValueStore* keyValues = &m_keyValues;
    m_watcher.setFuture(QtConcurrent::run(&m_pool, [keyValues, written = m_written, snapshot = m_store.state()] {
        return writeCache(*keyValues, *written, snapshot);
    }));
}

void CacheWriter::noteStored(quint64 number, bool ok)
{
    if (ok && number > m_stored) {
        m_stored = number;
        Q_EMIT written();
    }
}

void CacheWriter::noteWorkerDone()
{
    if (m_running > m_stored && m_watcher.isFinished())
        noteStored(m_running, m_watcher.future().result());
}

void CacheWriter::flush()
{
    m_timer.stop();
    m_watcher.waitForFinished();
    noteWorkerDone();
    if (m_due && !m_held) {
        m_due = false;
        const quint64 number = ++m_taken;
        noteStored(number, writeCache(m_keyValues, *m_written, m_store.state()));
    }
}
