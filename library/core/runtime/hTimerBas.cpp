/*
 * Turns the ticks of worker threads into timer events on the UI thread. A PeriodicThread posts an
 * event carrying an address to the one TickReceiver, which looks the address up in the table of
 * running timers and calls Timer_Event on the timer found. The table has no lock, so timers must
 * be filed and unfiled on the UI thread, where ticks are handled.
 */
#include "hTimerBas.h"

#include "hTimerCls.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <chrono>

namespace hTimerBas {
namespace {

const QEvent::Type kTickEvent = static_cast<QEvent::Type>(QEvent::User + 0x1001);

struct TickEvent : QEvent {
    explicit TickEvent(quintptr w) : QEvent(kTickEvent), window(w) {}
    quintptr window;
};

QHash<quintptr, QPointer<hTimerCls>> &runningTimers() {
    static QHash<quintptr, QPointer<hTimerCls>> table;
    return table;
}

// Lives on the UI thread and turns ticks into Timer events.
class TickReceiver : public QObject {
public:
    bool event(QEvent *e) override {
        if (e->type() != kTickEvent)
            return QObject::event(e);
        const quintptr w = static_cast<TickEvent *>(e)->window;
        // A tick posted just before its timer stopped names no running timer.
        const QPointer<hTimerCls> t = runningTimers().value(w);
        if (t) {
            qint32 cookie = TimerCookie();
            t->Timer_Event(cookie);
        }
        return true;
    }
};

TickReceiver *receiver() {
    static TickReceiver *r = [] {
        auto *obj = new TickReceiver;
        if (auto *app = QCoreApplication::instance())
            obj->moveToThread(app->thread());
        return obj;
    }();
    return r;
}

quintptr g_nextWindow = 0;

} // namespace

qint32 TimerCookie() { return 0x4B785449; }

quintptr CreateTimerWindow(hTimerCls *timer) {
    receiver();
    // Addresses count up from 1, so 0 can mean "no window" and a late tick cannot reach a newer
    // timer.
    const quintptr w = ++g_nextWindow;
    runningTimers().insert(w, timer);
    return w;
}

void DestroyTimerWindow(quintptr window) { runningTimers().remove(window); }

PeriodicThread::PeriodicThread(qint32 periodMs, quintptr window)
    : m_thread([this, periodMs, window] { run(periodMs, window); }) {}

PeriodicThread::~PeriodicThread() {
    {
        // Set under the lock, so the stop cannot slip in between the thread's check and its wait.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_cv.notify_all();
    m_thread.join();
}

void PeriodicThread::run(qint32 periodMs, quintptr window) {
    TickReceiver *target = receiver();
    const auto period = std::chrono::milliseconds(periodMs);
    auto next = std::chrono::steady_clock::now() + period;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_cv.wait_until(lock, next, [this] { return m_stop; })) {
        QCoreApplication::postEvent(target, new TickEvent(window));
        // Counted from the due time, not from now, so delays do not add up.
        next += period;
    }
}

} // namespace hTimerBas
