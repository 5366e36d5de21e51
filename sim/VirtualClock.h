#pragma once
// A clock for tests: time moves only when a wait asks for it or the test says so,
// and callbacks can be scheduled at virtual times ("after 200 ms set Status 0").
#include "kxClock.h"

#include <functional>
#include <map>

namespace kx::sim {

class VirtualClock final : public Clock {
public:
    VirtualClock();   // installs itself, starting at 0
    ~VirtualClock() override;

    qint64 nowNs() const override { return m_now; }
    // Lets pending events run, then moves time to the earlier of now + maxMs and
    // the next scheduled callback, and runs the callbacks that are due.
    void waitForEvents(int maxMs) override;

    void advanceMs(double ms);
    void setMs(double ms) { m_now = qint64(ms * 1e6); }
    void at(double ms, std::function<void()> fn) { m_scheduled.emplace(qint64(ms * 1e6), std::move(fn)); }
    int waits() const { return m_waits; }

private:
    void runDue();
    qint64 m_now = 0;
    int m_waits = 0;
    std::multimap<qint64, std::function<void()>> m_scheduled;
};

} // namespace kx::sim
