/*
 * Runs queued jobs one after another on a single background thread and lets a caller wait for its
 * own job with a time limit. runOnGpibThread wraps the function in a Job, queues it and watches
 * the done flag through waitUntil. The worker loop takes jobs in the order they were posted, runs
 * each outside the lock, sets the flag and posts an empty event to the application. The mutex
 * guards the queue and the stop flag, while the busy and done flags are atomics read without it.
 */
#include "gpib/core/GpibWorker.h"

#include "kxClock.h"

#include <QCoreApplication>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace kx::gpib {
namespace {

struct Job {
    std::function<void()> work;
    std::atomic<bool> done{false};
};

class Worker {
public:
    Worker() : m_thread([this] { loop(); }) {}
    ~Worker() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        // A library call that never returns must not hold up the end of the program.
        if (m_busy)
            m_thread.detach();
        else
            m_thread.join();
    }

    void post(std::shared_ptr<Job> job) {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

private:
    void loop() {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
                if (m_stop)
                    return;
                job = std::move(m_queue.front());
                m_queue.pop_front();
                m_busy = true;
            }
            job->work();
            job->done = true;
            m_busy = false;
            // Wakes the waiting UI thread out of its event dispatcher.
            if (QCoreApplication *app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Job>> m_queue;
    std::atomic<bool> m_busy{false};
    bool m_stop = false;
    // Declared last because the thread starts in the constructor and uses the mutex, the
    // condition, the queue and the flags above, which must exist by then.
    std::thread m_thread;
};

Worker &worker() {
    static Worker w;
    return w;
}

} // namespace

bool runOnGpibThread(std::function<void()> job, int timeoutMs) {
    // Shared with the queue, so the job still exists when the worker reaches it after the caller
    // has stopped waiting.
    auto j = std::make_shared<Job>();
    j->work = std::move(job);
    worker().post(j);
    return waitUntil([&j] { return j->done.load(); }, timeoutMs);
}

} // namespace kx::gpib
