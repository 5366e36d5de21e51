// The stopwatch and the wait routine, mostly on the virtual clock.
#include "kxSleepWatch.h"
#include "kxTestFixture.h"

#include "clsXTimer.h"
#include "clskxUtiLib.h"
#include "core/runtime/UtiLib.h"
#include "kxError.h"

#include <QElapsedTimer>
#include <QTimer>

class Stopwatch : public kx::test::KxTest {
protected:
    void SetUp() override { useVirtualClock(); }
};

TEST_F(Stopwatch, ReadsZeroUntilAStopReading) {
    vclock->setMs(1000);
    clsXTimer t;
    EXPECT_EQ(t.RunTime().toDouble(), 0.0);
    t.StartTimer();
    vclock->advanceMs(250);
    EXPECT_EQ(t.RunTime().toDouble(), 0.0);  // only the stored readings count
    EXPECT_DOUBLE_EQ(t.LapTime().toDouble(), 250.0);
    vclock->advanceMs(100);
    EXPECT_DOUBLE_EQ(t.RunTime().toDouble(), 250.0);
    EXPECT_DOUBLE_EQ(t.LapTime().toDouble(), 350.0);  // each lap from the same start
    t.StartTimer();
    EXPECT_EQ(t.RunTime().toDouble(), 0.0);
}

TEST_F(Stopwatch, StopBeforeStartMeasuresFromTheCounterOrigin) {
    vclock->setMs(1234);
    clsXTimer t;
    t.StopTimer();
    EXPECT_DOUBLE_EQ(t.RunTime().toDouble(), 1234.0);
}

class WaitRoutine : public kx::test::KxTest {
protected:
    void SetUp() override { useVirtualClock(); }
    double now() const { return vclock->nowMs(); }
};

TEST_F(WaitRoutine, NothingOrNegativeReturnsAtOnceWithoutEvents) {
    for (int delay : {0, -5}) {
        UtiLib::WAITMS(delay);
        EXPECT_EQ(vclock->waits(), 0);
        EXPECT_EQ(now(), 0.0);
    }
}

TEST_F(WaitRoutine, WaitsTheFullDelayAndLetsEventsRun) {
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    UtiLib::WAITMS(1000);
    EXPECT_GE(now(), 1000.0);
    EXPECT_LT(now(), 1002.0);
    EXPECT_TRUE(ran);
    // It sleeps towards the deadline instead of polling.
    EXPECT_LE(vclock->waits(), 3);
}

TEST_F(WaitRoutine, StatusEndsTheWaitOnlyWhenAllowed) {
    struct Case { bool allow; QVariant initial; QVariant setAt200; double endsAt; };
    const Case cases[] = {
        {true, 1, QVariant(), 1000},            // untouched status: full wait
        {true, 1, 0, 200},                      // a handler sets 0: ends within a pass
        {true, 1, false, 200},                  // False reads as 0
        {false, 1, 0, 1000},                    // not allowed: status not looked at
        {true, QVariant(), QVariant(), 0},      // empty is 0: ends in the first pass
        {true, 0, QVariant(), 0},
        {true, QString("1"), QString("0"), 200},
    };
    for (const Case &c : cases) {
        kx::sim::VirtualClock clock;
        QVariant status = c.initial;
        if (c.setAt200.isValid())
            clock.at(200, [&] { status = c.setAt200; });
        UtiLib::WAITMS(1000, c.allow, &status);
        EXPECT_DOUBLE_EQ(clock.nowMs(), c.endsAt) << c.allow << " " << c.initial.toString().toStdString();
    }
}

TEST_F(WaitRoutine, TextStatusThatIsNoNumberRaises13) {
    QVariant status = QString("busy");
    ASSERT_EQ(kx::test::errorOf([&] { UtiLib::WAITMS(100, true, &status); }), 13);
}

TEST_F(WaitRoutine, NestedModuleWaitRestartsTheSharedStopwatch) {
    double innerEnd = -1;
    vclock->at(300, [&] {
        UtiLib::WAITMS(300);
        innerEnd = now();
    });
    UtiLib::WAITMS(500);
    EXPECT_DOUBLE_EQ(innerEnd, 600.0);
    EXPECT_DOUBLE_EQ(now(), 800.0);  // the outer wait measures from the inner start
}

TEST_F(WaitRoutine, ObjectWaitUsesItsOwnStopwatch) {
    clskxUtiLib util;
    vclock->at(100, [&] { util.WAITMS(300); });
    UtiLib::WAITMS(500);
    EXPECT_DOUBLE_EQ(now(), 500.0);  // the module stopwatch was not restarted

    // ...and a module wait nested in an object's wait does not move the object's start.
    kx::sim::VirtualClock clock;
    clock.at(100, [&] { UtiLib::WAITMS(300); });
    util.WAITMS(500);
    EXPECT_DOUBLE_EQ(clock.nowMs(), 500.0);
}

TEST_F(WaitRoutine, OwnerReleasedDuringItsWaitEndsTheWait) {
    auto *util = new clskxUtiLib;
    vclock->at(100, [&] { delete util; });
    util->WAITMS(1000);
    EXPECT_DOUBLE_EQ(now(), 100.0);
}

// On the real clock: events keep running and a status change ends the wait early.
class RealWait : public kx::test::KxTest {};

TEST_F(RealWait, EndsEarlyOnStatusZeroAndLetsTimersRun) {
    QVariant status = 1;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(5);
    QTimer::singleShot(60, [&] { status = 0; });
    QElapsedTimer t;
    t.start();
    UtiLib::WAITMS(10000, true, &status);
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_GE(t.elapsed(), 55);
    EXPECT_GE(ticks, 2);
}

TEST_F(RealWait, NeverReturnsEarlyAndNestedWaitsDelayTheOuterOne) {
    QElapsedTimer t;
    t.start();
    UtiLib::WAITMS(40);
    EXPECT_GE(t.nsecsElapsed(), 40'000'000);

    qint64 innerStart = -1;
    QTimer::singleShot(20, [&] {
        innerStart = t.nsecsElapsed();
        UtiLib::WAITMS(60);
    });
    t.restart();
    UtiLib::WAITMS(50);
    ASSERT_GE(innerStart, 0);
    EXPECT_GE(t.nsecsElapsed(), innerStart + 60'000'000);
}

// The real clock's wait: pending events run first, and a wait whose condition
// one of them fulfilled returns without sleeping to its bound.
TEST(RealClockWait, AConditionThatAPendingEventFulfilsEndsTheWaitWithoutSleeping) {
    struct Case {
        const char *name;
        std::function<void(bool &)> arrange;
    };
    const Case cases[] = {
        {"a queued call",
         [](bool &done) { QMetaObject::invokeMethod(qApp, [&done] { done = true; }, Qt::QueuedConnection); }},
        {"a zero timer", [](bool &done) { QTimer::singleShot(0, qApp, [&done] { done = true; }); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool done = false;
        c.arrange(done);
        kx::test::SleepWatch watch([&done] { return done; });
        // A bound far beyond the event's time: a sleep to it would show as a hang.
        EXPECT_TRUE(kx::waitUntil([&done] { return done; }, 600000));
        EXPECT_EQ(watch.sleptNeedlessly(), 0);
    }
}

TEST(RealClockWait, AConditionThatNoEventFulfilsStillEndsAtTheBound) {
    EXPECT_FALSE(kx::waitUntil([] { return false; }, 5));
}
