#pragma once
// What all periodic timers share: the table of running timers, keyed by the
// address their ticks are posted to, and the thread that produces the period.
#include <QtGlobal>
#include <condition_variable>
#include <mutex>
#include <thread>

class hTimerCls;

namespace hTimerBas {

// Files a running timer and returns its tick address (never 0).
quintptr CreateTimerWindow(hTimerCls *timer);
// Unfiles it; a tick for that address arriving later reaches no timer.
void DestroyTimerWindow(quintptr window);
// The cookie that the tick handler hands to Timer_Event.
qint32 TimerCookie();
// The longest period accepted, as the system's periodic timer had one.
constexpr qint32 kMaxPeriodMs = 1000000;

// Posts one tick for `window` every `periodMs`, on a thread of its own; the
// thread reads nothing but its own arguments. Stopping wakes it at once.
class PeriodicThread {
public:
    PeriodicThread(qint32 periodMs, quintptr window);
    ~PeriodicThread();
    PeriodicThread(const PeriodicThread &) = delete;
    PeriodicThread &operator=(const PeriodicThread &) = delete;

private:
    void run(qint32 periodMs, quintptr window);
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace hTimerBas
