#include "workerpool.h"

#include "database.h"

#include <QDeadlineTimer>

WorkerPool::WorkerPool(Opener open, int threads, int heavyMax) : m_open(std::move(open)), m_heavyMax(std::max(1, heavyMax))
{
    for (int i = 0; i < std::max(1, threads); ++i)
        m_threads.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    for (std::thread &t : m_threads)
        t.join();
}

void WorkerPool::post(Job job, bool heavy)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_queue.push_back({std::move(job), heavy});
    }
    m_wake.notify_one();
}

void WorkerPool::run()
{
    std::unique_ptr<Database> db;
    QDeadlineTimer nextOpen; // a database that would not open is not asked again at once
    for (;;) {
        Item item;
        {
            std::unique_lock lock(m_mutex);
            for (;;) {
                if (m_stopping)
                    return;
                auto it = m_queue.begin();
                while (it != m_queue.end() && it->heavy && m_heavyRunning >= m_heavyMax)
                    ++it;
                if (it != m_queue.end()) {
                    item = std::move(*it);
                    m_queue.erase(it);
                    break;
                }
                m_wake.wait(lock);
            }
            if (item.heavy)
                ++m_heavyRunning;
        }
        if (!db && nextOpen.hasExpired()) {
            db = m_open();
            if (!db)
                nextOpen.setRemainingTime(1000);
        }
        item.job(db.get());
        if (item.heavy) {
            {
                std::lock_guard lock(m_mutex);
                --m_heavyRunning;
            }
            // A heavy job that waited behind the limit may go now.
            m_wake.notify_all();
        }
    }
}
