#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class Database;

// Threads that run the database work, each with a connection of its own (a Qt SQL connection
// belongs to the thread that opened it). Jobs run in the order they came, except that heavy ones
// (password hashing) take at most `heavyMax` threads at a time, so a wave of sign-ins never
// leaves ordinary requests waiting for a free thread.
class WorkerPool {
public:
    // db is null when the thread has no connection now (the database is down); the job answers
    // for that itself. The next job's thread tries to open one again.
    using Job = std::function<void(Database *db)>;
    using Opener = std::function<std::unique_ptr<Database>()>;

    WorkerPool(Opener open, int threads, int heavyMax);
    ~WorkerPool(); // finishes the running jobs, drops the waiting ones

    void post(Job job, bool heavy = false);
    int threads() const { return int(m_threads.size()); }

private:
    struct Item {
        Job job;
        bool heavy = false;
    };
    void run();

    Opener m_open;
    const int m_heavyMax;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Item> m_queue;
    int m_heavyRunning = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};
