#pragma once
// The one clock that millisecond ticks, waits and time-outs read. Tests install
// a virtual clock, so long settling times run in no real time.
#include <QtGlobal>

#include <functional>

namespace kx {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic time in nanoseconds since an arbitrary origin.
    virtual qint64 nowNs() const = 0;
    // Lets pending events run, then waits at most maxMs for more (0: do not wait).
    // The real clock blocks in the event dispatcher; it never spins.
    virtual void waitForEvents(int maxMs) = 0;
    // The same, but no wait at all once done() holds after the pending events
    // ran: the event that made it true may have been the only wake-up coming.
    virtual void waitForEventsUntil(const std::function<bool()> &done, int maxMs) {
        (void)done;
        waitForEvents(maxMs);
    }

    double nowMs() const { return static_cast<double>(nowNs()) / 1e6; }
    // A 32-bit millisecond tick that wraps, as the system tick count did.
    quint32 tickCount() const { return static_cast<quint32>(nowNs() / 1000000); }
};

// The clock in force (the real one unless a test installed another).
Clock &currentClock();
// Installs a clock (not owned); nullptr restores the real one.
void setClock(Clock *c);

// Waits up to timeoutMs for condition() to become true while letting events run,
// reading the clock in force. Returns the last value of condition().
template <typename Pred>
bool waitUntil(Pred condition, int timeoutMs) {
    Clock &c = currentClock();
    const qint64 deadline = c.nowNs() + qint64(timeoutMs) * 1000000;
    while (!condition()) {
        const qint64 left = deadline - c.nowNs();
        if (left <= 0)
            return condition();
        c.waitForEventsUntil([&condition] { return bool(condition()); }, int((left + 999999) / 1000000));
    }
    return true;
}

} // namespace kx
