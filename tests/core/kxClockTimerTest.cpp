// Timers measured on the clock in force: on the virtual clock they fire when a
// wait or the test moves time past their due time, and a wait ends at them.
#include "kxTestFixture.h"

#include <algorithm>

#include "core/runtime/kxClockTimer.h"
#include "kxClock.h"

using namespace kx;

class ClockTimerTest : public test::KxTest {};

TEST_F(ClockTimerTest, FiresOnTheVirtualClockAndEndsWaitsAtItsTime) {
    useVirtualClock();
    ClockTimer periodic, single;
    QList<double> periodicAt, singleAt;
    QObject::connect(&periodic, &ClockTimer::timeout, [&] { periodicAt << currentClock().nowMs(); });
    QObject::connect(&single, &ClockTimer::timeout, [&] { singleAt << currentClock().nowMs(); });
    periodic.setInterval(100);
    periodic.start();
    single.setSingleShot(true);
    single.start(250);

    // A long wait stops at each due time instead of jumping past it.
    bool never = false;
    EXPECT_FALSE(waitUntil([&] { return never; }, 420));
    EXPECT_EQ(periodicAt, QList<double>({100, 200, 300, 400}));
    EXPECT_EQ(singleAt, QList<double>({250}));
    EXPECT_FALSE(single.isActive());

    // Restarting counts from now; stopping silences it; advancing fires too.
    periodic.start();
    vclock->advanceMs(60);
    periodic.start();
    vclock->advanceMs(60);
    EXPECT_EQ(periodicAt.size(), 4);
    vclock->advanceMs(40);
    EXPECT_EQ(periodicAt.size(), 5);
    periodic.stop();
    vclock->advanceMs(500);
    EXPECT_EQ(periodicAt.size(), 5);

    // Interval 0 never fires, like a window timer set to 0.
    ClockTimer off;
    int offFired = 0;
    QObject::connect(&off, &ClockTimer::timeout, [&] { ++offFired; });
    off.start(0);
    vclock->advanceMs(100);
    EXPECT_EQ(offFired, 0);
    EXPECT_EQ(off.dueNs(), -1);
}

TEST_F(ClockTimerTest, HandlerThatWaitsIsNotReenteredAndOthersStillFire) {
    useVirtualClock();
    ClockTimer outer, inner;
    int outerRuns = 0, innerRuns = 0;
    inner.setInterval(10);
    QObject::connect(&inner, &ClockTimer::timeout, [&] { ++innerRuns; });
    QObject::connect(&outer, &ClockTimer::timeout, [&] {
        ++outerRuns;
        bool never = false;
        waitUntil([&] { return never; }, 100);  // a transfer waiting inside a timer
    });
    outer.start(20);
    inner.start();
    vclock->advanceMs(20);
    EXPECT_EQ(outerRuns, 1);
    EXPECT_GE(innerRuns, 9);
}

TEST_F(ClockTimerTest, FiresOnTheRealClock) {
    ClockTimer t;
    t.setSingleShot(true);
    bool fired = false;
    QObject::connect(&t, &ClockTimer::timeout, [&] { fired = true; });
    t.start(5);
    EXPECT_TRUE(waitUntil([&] { return fired; }, 2000));
}

// A tick that comes due while the timer's own handler still waits is skipped,
// and the timer fires again once the handler has returned: periodic, and a
// single shot restarted by its handler. On the real clock the wake-up arrives
// inside the handler's wait.
TEST_F(ClockTimerTest, TickDueWhileItsHandlerWaitsIsSkippedAndTheTimerGoesOn) {
    for (const bool singleShot : {false, true}) {
        ClockTimer t;
        t.setSingleShot(singleShot);
        int runs = 0, depth = 0, maxDepth = 0;
        QObject::connect(&t, &ClockTimer::timeout, [&] {
            ++runs;
            maxDepth = std::max(maxDepth, ++depth);
            if (singleShot)
                t.start();
            if (runs == 1) {
                bool never = false;
                waitUntil([&] { return never; }, 60);  // a transfer inside the tick
                EXPECT_TRUE(t.isActive());
            }
            --depth;
        });
        t.start(5);
        EXPECT_TRUE(waitUntil([&] { return runs >= 3; }, 10000)) << "single shot " << singleShot << ": " << runs;
        EXPECT_EQ(maxDepth, 1);
        t.stop();
    }
}

TEST_F(ClockTimerTest, TickDueWhileItsHandlerWaitsIsSkippedOnTheVirtualClock) {
    useVirtualClock();
    ClockTimer t;
    QList<double> at;
    QObject::connect(&t, &ClockTimer::timeout, [&] {
        at << currentClock().nowMs();
        if (at.size() == 1) {
            bool never = false;
            waitUntil([&] { return never; }, 100);
        }
    });
    t.start(10);
    bool never = false;
    waitUntil([&] { return never; }, 135);
    // The handler ran from 10 to 110; the ticks due meanwhile are gone, and
    // the next is armed from the last of them.
    EXPECT_EQ(at, QList<double>({10, 120, 130}));
    EXPECT_TRUE(t.isActive());
}

TEST_F(ClockTimerTest, HandlerMayDeleteItsTimer) {
    useVirtualClock();
    auto *t = new ClockTimer;
    int runs = 0;
    QObject::connect(t, &ClockTimer::timeout, [&] {
        ++runs;
        delete t;
    });
    t->start(10);
    vclock->advanceMs(50);
    EXPECT_EQ(runs, 1);
}

// A held timer fires not while held, and the held time does not count: a
// single shot with 30 ms left fires 30 ms after its release, a periodic one
// goes on in its rhythm shifted by the hold; holds nest; one started or
// stopped while held keeps what it was told, counted from the release.
//
// On the real clock the hold must come before the first of them is due; a
// machine too busy to end the first 20 ms wait in time runs the round again.
TEST_F(ClockTimerTest, HeldTimerWaitsAndGoesOnWhereItStood) {
    for (const bool realClock : {false, true}) {
        SCOPED_TRACE(realClock ? "real clock" : "virtual clock");
        if (!realClock)
            useVirtualClock();
        else
            vclock.reset();
        for (int attempt = 0;; ++attempt) {
            ClockTimer single, periodic, startedHeld, stoppedHeld;
            QList<double> singleAt, periodicAt, startedAt;
            int stoppedRuns = 0;
            const double t0 = currentClock().nowMs();
            auto since = [t0] { return currentClock().nowMs() - t0; };
            QObject::connect(&single, &ClockTimer::timeout, [&] { singleAt << since(); });
            QObject::connect(&periodic, &ClockTimer::timeout, [&] { periodicAt << since(); });
            QObject::connect(&startedHeld, &ClockTimer::timeout, [&] { startedAt << since(); });
            QObject::connect(&stoppedHeld, &ClockTimer::timeout, [&] { ++stoppedRuns; });
            single.setSingleShot(true);
            startedHeld.setSingleShot(true);
            single.start(50);
            periodic.start(40);
            stoppedHeld.start(30);
            bool never = false;
            waitUntil([&] { return never; }, 20);
            if (realClock && since() >= 25 && attempt < 20)
                continue;  // stoppedHeld was about to fire before the hold

            for (ClockTimer *t : {&single, &periodic, &startedHeld, &stoppedHeld})
                t->hold();
            single.hold();  // nested
            startedHeld.start(10);
            stoppedHeld.stop();
            waitUntil([&] { return never; }, 200);
            EXPECT_TRUE(singleAt.isEmpty());
            EXPECT_TRUE(periodicAt.isEmpty());
            EXPECT_TRUE(startedAt.isEmpty());
            EXPECT_TRUE(single.isActive());
            EXPECT_TRUE(single.isHeld());
            EXPECT_EQ(single.dueNs(), -1);
            for (ClockTimer *t : {&single, &periodic, &startedHeld, &stoppedHeld})
                t->release();
            EXPECT_TRUE(single.isHeld());
            waitUntil([&] { return never; }, 100);
            EXPECT_TRUE(singleAt.isEmpty()) << "still held once";
            single.release();
            waitUntil([&] { return never; }, 100);

            const double released = 220;  // the first release, in ms after t0 (virtual)
            if (!realClock) {
                EXPECT_EQ(singleAt, QList<double>({released + 100 + 30}));
                EXPECT_EQ(periodicAt, QList<double>({released + 20, released + 60, released + 100,
                                                     released + 140, released + 180}));
                EXPECT_EQ(startedAt, QList<double>({released + 10}));
            } else {
                ASSERT_EQ(singleAt.size(), 1);
                EXPECT_GE(singleAt[0], released + 100 + 30 - 1);
                ASSERT_FALSE(periodicAt.isEmpty());
                EXPECT_GE(periodicAt[0], released + 20 - 1);
                ASSERT_EQ(startedAt.size(), 1);
                EXPECT_GE(startedAt[0], released + 10 - 1);
            }
            EXPECT_EQ(stoppedRuns, 0);
            break;
        }
    }
}
