/*
 * Runs a timer under Qt's event loop and counts its Timer signals with a lambda or a QSignalSpy. A
 * new timer is disabled and has an interval of 1000 ms; interval and enabled state can be set in
 * either order. Waits for ticks end as soon as enough have come and give up after 5 seconds, which
 * leaves slow machines plenty of time.
 */
#include "kxTestFixture.h"

#include "hTimerCls.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

class TimerTest : public kx::test::KxTest {};

TEST_F(TimerTest, TicksArriveOnTheUiThreadUntilDisabled) {
    hTimerCls t;
    EXPECT_EQ(t.Interval(), 1000);
    EXPECT_FALSE(t.Enabled());
    t.setInterval(10);
    QThread *tickThread = nullptr;
    int ticks = 0;
    QObject::connect(&t, &hTimerCls::Timer, [&] {
        tickThread = QThread::currentThread();
        ++ticks;
    });
    t.setEnabled(true);
    t.setEnabled(true);  // one timer, not two
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 5000));
    EXPECT_EQ(tickThread, QThread::currentThread());
    t.setEnabled(false);
    const int stopped = ticks;
    QTest::qWait(60);  // ticks posted before the stop reach no timer
    EXPECT_EQ(ticks, stopped);
}

TEST_F(TimerTest, IntervalChangesRestartTheRunningPeriod) {
    hTimerCls t;
    QSignalSpy spy(&t, &hTimerCls::Timer);
    t.setInterval(5000);
    t.setEnabled(true);
    QTest::qWait(30);
    EXPECT_EQ(spy.count(), 0);
    // Had the 5000 ms period gone on, two ticks could not arrive within the wait below.
    t.setInterval(10);
    EXPECT_TRUE(t.Enabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return spy.count() >= 2; }, 5000));
    t.setEnabled(false);
    t.setInterval(20);  // a stopped timer only stores it
    EXPECT_FALSE(t.Enabled());
    EXPECT_EQ(t.Interval(), 20);
}

TEST_F(TimerTest, ZeroIntervalRunsWithoutTicksAndForeignCodesRaiseNothing) {
    hTimerCls t;
    QSignalSpy spy(&t, &hTimerCls::Timer);
    t.setEnabled(true);
    // An interval of 0 leaves the timer enabled but silent, unlike a QTimer, which would then fire
    // on every pass of the event loop.
    t.setInterval(0);
    EXPECT_TRUE(t.Enabled());
    QTest::qWait(50);
    EXPECT_EQ(spy.count(), 0);
    qint32 code = 12345;
    t.Timer_Event(code);
    EXPECT_EQ(spy.count(), 0);
    t.setEnabled(false);
}

TEST_F(TimerTest, TwoTimersKeepTheirOwnPeriods) {
    hTimerCls fast, slow;
    QSignalSpy f(&fast, &hTimerCls::Timer), s(&slow, &hTimerCls::Timer);
    fast.setInterval(5);
    // About 17 minutes, far beyond the longest wait here, so a single tick of the slow timer would
    // mean the periods got mixed up.
    slow.setInterval(1000000);
    fast.setEnabled(true);
    slow.setEnabled(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.count() >= 5; }, 5000));
    EXPECT_EQ(s.count(), 0);
    // Stopping from inside a tick is allowed.
    QObject::connect(&fast, &hTimerCls::Timer, [&] { fast.setEnabled(false); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fast.Enabled(); }, 5000));
}
