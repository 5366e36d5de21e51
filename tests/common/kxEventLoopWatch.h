#pragma once
// Watches the event loop for a stretch of a test: the longest real time in
// which it handled no event. A window that handles none for half a second
// looks frozen to its user, whatever the program waits for meanwhile.
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

namespace kx::test {

class EventLoopWatch {
public:
    static constexpr qint64 kFrozenMs = 500;

    EventLoopWatch() {
        m_since.start();
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(5);
        QObject::connect(&m_tick, &QTimer::timeout, &m_tick, [this] { m_longest = std::max(m_longest, m_since.restart()); });
        m_tick.start();
    }

    // The longest stretch without an event so far, the one still open included.
    qint64 longestGapMs() const { return std::max(m_longest, m_since.elapsed()); }

private:
    QTimer m_tick;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

} // namespace kx::test
