/*
 * Waits and jumps both set the time first and then hand over to runDue, which runs the due
 * callbacks in time order and the timers after them. A wait stops at the nearest due item, so a
 * longer one takes several calls.
 */
#include "VirtualClock.h"

#include "core/runtime/kxClockTimer.h"

#include <QCoreApplication>

namespace kx::sim {

VirtualClock::VirtualClock() { setClock(this); }

VirtualClock::~VirtualClock() {
    if (&currentClock() == this)
        setClock(nullptr);
}

void VirtualClock::runDue() {
    while (!m_scheduled.empty() && m_scheduled.begin()->first <= m_now) {
        // Moved out and erased before the call, so that fn can schedule more; what is already due
        // runs in this loop.
        auto fn = std::move(m_scheduled.begin()->second);
        m_scheduled.erase(m_scheduled.begin());
        fn();
    }
    // Timers measured on this clock fire once their time has come.
    ClockTimer::fireDue(m_now);
}

void VirtualClock::waitForEvents(int maxMs) {
    ++m_waits;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qint64 target = m_now + qint64(qMax(maxMs, 0)) * 1000000;
    if (!m_scheduled.empty() && m_scheduled.begin()->first < target)
        target = qMax(m_now, m_scheduled.begin()->first);
    const qint64 timerDue = ClockTimer::nextDueNs();
    if (timerDue >= 0 && timerDue < target)
        target = qMax(m_now, timerDue);
    m_now = target;
    runDue();
}

void VirtualClock::advanceMs(double ms) {
    m_now += qint64(ms * 1e6);
    runDue();
}

} // namespace kx::sim
