#include "buses/lin/LinTiming.h"

#include "buses/lin/LinNumbers.h"

#include <QElapsedTimer>
#include <chrono>
#include <climits>
#include <thread>

LinTiming::LinTiming(QObject *parent) : QObject(parent) {
    m_tmrFrameTimeout.setObjectName(QStringLiteral("tmrFrameTimeout"));
    m_tmrDummy.setObjectName(QStringLiteral("tmrDummy"));
    connect(&m_tmrFrameTimeout, &kx::ClockTimer::timeout, this, &LinTiming::onFrameTimeoutTimer);
    connect(&m_tmrDummy, &kx::ClockTimer::timeout, this, &LinTiming::dummyDue);
}

// ---- Frame time-out and dummy frames --------------------------------------------------------

void LinTiming::ResetFrameTimeout(double ft, double di) {
    m_tmrFrameTimeout.stop();
    m_tmrFrameTimeout.setInterval(LinNumbers::timerInterval(ft, 10));
    m_tmrDummy.stop();
    m_tmrDummy.setInterval(ft < di ? LinNumbers::timerInterval(di - ft, INT_MIN) : 10);
    m_dummyWanted = m_dummyOn;
    m_tmrFrameTimeout.start();
}

void LinTiming::onFrameTimeoutTimer() {
    m_tmrFrameTimeout.stop();
    if (m_dummyWanted && !m_dummyHeld)
        m_tmrDummy.start();
    emit frameTimedOut();
    m_dummyActive = false;
}

void LinTiming::switchDummyFrames(bool on) {
    m_dummyOn = on;
    // Switched off means off now, not after one more dummy frame at the end of
    // the frame under way.
    m_dummyWanted = on;
    if (on)
        m_tmrDummy.start();
    else
        m_tmrDummy.stop();
}

void LinTiming::followDummySwitch(double di) {
    m_tmrDummy.setInterval(LinNumbers::timerInterval(di, INT_MIN));
    if (m_dummyOn)
        m_tmrDummy.start();
    else
        m_tmrDummy.stop();
}

void LinTiming::holdDummyFrames(bool hold) {
    m_dummyHeld = hold;
    if (hold)
        m_tmrDummy.stop();
    else if (m_dummyOn)
        m_tmrDummy.start();
}

void LinTiming::holdTimers(bool hold) {
    for (kx::ClockTimer *t : {&m_tmrFrameTimeout, &m_tmrDummy}) {
        if (hold)
            t->hold();
        else
            t->release();
    }
}

void LinTiming::stop() {
    m_tmrDummy.stop();
    m_tmrFrameTimeout.stop();
}

// ---- Busy loop ----------------------------------------------------------------------------------

void LinTiming::BusyLoop(qint32 Loops) {
    for (qint32 i = 1; i <= Loops; ++i)
        m_busySink = 1;
}

// A calibration disturbed by load counts too few rounds, and a break cut short
// is ignored by the slaves. Load can only lengthen it.
void LinTiming::holdBusy(qint32 loops) {
    QElapsedTimer held;
    held.start();
    BusyLoop(loops);
    const double loopsPerMs = LoopsPerMs();
    if (loops <= 0 || loopsPerMs <= 0)
        return;
    const qint64 dueNs = qint64(qMin(double(loops) / loopsPerMs * 1e6, 1e15));
    for (qint64 left = dueNs - held.nsecsElapsed(); left > 0; left = dueNs - held.nsecsElapsed())
        std::this_thread::sleep_for(std::chrono::nanoseconds(left));
}

qint32 LinTiming::BreakRounds(double calibLoops, double calibMs, qint32 baud) {
    if (calibMs <= 0 || baud == 0)
        return 0;
    const double rounds = calibLoops * 15.0 / (calibMs * double(baud)) * 1000.0;
    return qint32(qBound(double(INT_MIN), rounds, double(INT_MAX)));
}

void LinTiming::Calibrate(qint32 Loops) {
    // The busy loop's speed is a property of the CPU, so it is measured in real
    // time, and finer than whole milliseconds: a fast CPU runs the calibration
    // in well under 1 ms, and counting that as 1 ms would cut the break short.
    QElapsedTimer t;
    t.start();
    BusyLoop(Loops);
    const qint64 ns = qMax<qint64>(t.nsecsElapsed(), 1000);
    m_calibMs = double(ns) / 1e6;
    m_calibLoops = Loops;
}

double LinTiming::LoopsPerMs() const { return m_calibMs > 0 ? double(m_calibLoops) / m_calibMs : 0.0; }
