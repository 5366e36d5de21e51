/*
 * Measures milliseconds between two stored clock readings, less the time a reading itself takes.
 * StartTimer sets both, StopTimer moves only the later one, and runTimeMs works from the stored
 * pair without reading the clock.
 */
#include "clsXTimer.h"

#include "kxClock.h"

namespace {
// The clock service counts nanoseconds.
constexpr quint64 kCountsPerSecond = 1000000000ull;
} // namespace

clsXTimer::clsXTimer(QObject *parent) : QObject(parent), m_frequency(kCountsPerSecond) {}

clsXTimer::~clsXTimer() = default;

quint64 clsXTimer::readCounter() const { return quint64(kx::currentClock().nowNs()); }

// The counts are unsigned, so a stop before the start would otherwise wrap to a huge value.
quint64 clsXTimer::difference(quint64 stop, quint64 start) { return stop > start ? stop - start : 0; }

void clsXTimer::Calibrate() {
    m_start = readCounter();
    m_stop = readCounter();
    m_overhead = double(difference(m_stop, m_start)) / double(m_frequency) * 1000.0;
}

void clsXTimer::StartTimer() {
    // Must come before the start is taken, because Calibrate overwrites m_start and m_stop.
    if (m_overhead == 0.0)
        Calibrate();
    m_start = readCounter();
    m_stop = m_start;
}

void clsXTimer::StopTimer() { m_stop = readCounter(); }

double clsXTimer::runTimeMs() const {
    if (m_frequency == 0)
        return 0.0;
    const double ms = double(difference(m_stop, m_start)) / double(m_frequency) * 1000.0 - m_overhead;
    return ms < 0 ? 0.0 : ms;
}

QVariant clsXTimer::RunTime() const {
    const double ms = runTimeMs();
    if (ms <= 0)
        return qint32(0);
    return ms;
}

// The start stays put, so successive laps give the total time since StartTimer.
QVariant clsXTimer::LapTime() {
    StopTimer();
    return RunTime();
}
