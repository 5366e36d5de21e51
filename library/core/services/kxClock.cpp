/*
 * Gives elapsed nanoseconds and bounded waits that keep Qt events running, through the clock set
 * by setClock() or else one real clock.
 */
#include "kxClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace kx {
namespace {

class RealClock final : public Clock {
public:
    RealClock() { m_timer.start(); }
    qint64 nowNs() const override { return m_timer.nsecsElapsed(); }

    void waitForEvents(int maxMs) override { waitForEventsUntil([] { return false; }, maxMs); }

    // Blocks for one round of events at most, so it may return early with done() still false; a
    // caller that needs the condition must loop.
    void waitForEventsUntil(const std::function<bool()> &done, int maxMs) override {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (maxMs <= 0 || done())
            return;
        // Block in the dispatcher until an event arrives or the bound expires;
        // the single-shot timer guarantees the wake-up.
        QTimer wake;
        wake.setSingleShot(true);
        wake.setTimerType(Qt::PreciseTimer);
        wake.start(maxMs);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }

private:
    QElapsedTimer m_timer;
};

RealClock &realClock() {
    static RealClock c;
    return c;
}

Clock *g_clock = nullptr;

} // namespace

Clock &currentClock() { return g_clock ? *g_clock : realClock(); }

// The pointer is kept, not owned; null brings back the real clock.
void setClock(Clock *c) { g_clock = c; }

} // namespace kx
