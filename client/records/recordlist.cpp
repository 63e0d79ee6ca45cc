#include "records/recordlist.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <mutex>
#include <vector>

namespace {

struct Doomed
{
    void* record;
    void (*destroy)(void*);
};

std::mutex doomedLock;
std::vector<Doomed> doomed; // waiting for the worker started when the batch began

void freeBatch()
{
    std::vector<Doomed> batch;
    {
        const std::lock_guard<std::mutex> hold(doomedLock);
        batch.swap(doomed);
    }
    for (const Doomed& d : batch)
        d.destroy(d.record);
}

} // namespace

void releaseRecord(void* record, void (*destroy)(void*))
{
    const QCoreApplication* app = QCoreApplication::instance();
    QThreadPool* pool = app && QThread::currentThread() == app->thread() ? QThreadPool::globalInstance() : nullptr;
    if (!pool) {
        destroy(record);
        return;
    }
    bool first = false;
    {
        const std::lock_guard<std::mutex> hold(doomedLock);
        first = doomed.empty();
        doomed.push_back({record, destroy});
    }
    // One worker per batch: the one started by its first record takes everything added meanwhile.
    if (first)
        pool->start(freeBatch);
}
