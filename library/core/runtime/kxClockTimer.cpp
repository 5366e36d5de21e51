#include "core/runtime/kxClockTimer.h"

#include "kxClock.h"

#include <QList>
#include <QPointer>

namespace kx {
namespace {

QList<ClockTimer *> &allTimers() {
    static QList<ClockTimer *> timers;
    return timers;
}

} // namespace

ClockTimer::ClockTimer(QObject *parent) : QObject(parent) {
    m_wake.setSingleShot(true);
    m_wake.setTimerType(Qt::PreciseTimer);
    connect(&m_wake, &QTimer::timeout, this, &ClockTimer::onWake);
    allTimers().append(this);
}

ClockTimer::~ClockTimer() { allTimers().removeAll(this); }

void ClockTimer::setInterval(int ms) {
    m_interval = ms;
    if (m_active)
        start();
}

void ClockTimer::start(int ms) {
    m_interval = ms;
    start();
}

void ClockTimer::start() {
    m_active = true;
    // Started while held, it counts from its release.
    m_due = (m_holds > 0 ? m_heldSinceNs : currentClock().nowNs()) + qint64(m_interval) * 1000000;
    arm();
}

void ClockTimer::hold() {
    if (m_holds++ > 0)
        return;
    m_heldSinceNs = currentClock().nowNs();
    m_wake.stop();
}

void ClockTimer::release() {
    if (m_holds == 0 || --m_holds > 0)
        return;
    m_due += currentClock().nowNs() - m_heldSinceNs;
    arm();
}

void ClockTimer::stop() {
    m_active = false;
    m_wake.stop();
}

qint64 ClockTimer::dueNs() const { return (m_active && m_interval > 0 && m_holds == 0) ? m_due : -1; }

void ClockTimer::arm() {
    m_wake.stop();
    if (!m_active || m_interval <= 0 || m_holds > 0)
        return;
    const qint64 left = m_due - currentClock().nowNs();
    m_wake.start(int(qBound<qint64>(0, (left + 999999) / 1000000, 24LL * 3600 * 1000)));
}

void ClockTimer::onWake() {
    if (!m_active || m_interval <= 0 || m_holds > 0)
        return;
    const qint64 now = currentClock().nowNs();
    if (now >= m_due)
        fire(now);
    else
        arm();
}

void ClockTimer::fire(qint64 nowNs) {
    // Like a window timer, a timer does not fire again while its own handler
    // runs: a tick due meanwhile is skipped and the next one armed, so the
    // timer keeps running once the handler returns.
    if (m_firing) {
        m_due = nowNs + qint64(m_interval) * 1000000;
        arm();
        return;
    }
    if (m_singleShot)
        stop();
    else {
        m_due = nowNs + qint64(m_interval) * 1000000;
        arm();
    }
    m_firing = true;
    const QPointer<ClockTimer> alive(this);  // a handler may delete its timer
    emit timeout();
    if (alive)
        m_firing = false;
}

qint64 ClockTimer::nextDueNs() {
    qint64 best = -1;
    for (ClockTimer *t : allTimers()) {
        const qint64 d = t->m_firing ? -1 : t->dueNs();
        if (d >= 0 && (best < 0 || d < best))
            best = d;
    }
    return best;
}

void ClockTimer::fireDue(qint64 nowNs) {
    // A handler may start, stop or delete timers, so the list is searched anew
    // after every firing; each timer fires at most once per call.
    QList<ClockTimer *> fired;
    for (;;) {
        ClockTimer *next = nullptr;
        for (ClockTimer *t : allTimers()) {
            // A timer whose handler runs is included: its due tick is skipped.
            const qint64 d = t->dueNs();
            if (d >= 0 && d <= nowNs && !fired.contains(t) && (!next || d < next->m_due))
                next = t;
        }
        if (!next)
            return;
        fired.append(next);
        next->fire(nowNs);
    }
}

} // namespace kx
