// The run/halt control: numbered events, button states and clicks by position.
#include "kxTestFixture.h"

#include "RunHaltCtrl.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

class RunHaltCtrlTest : public kx::test::KxTest {};

TEST_F(RunHaltCtrlTest, ButtonsRaiseTheirEventsOnlyWhenAvailable) {
    QWidget window;
    RunHaltCtrl ctrl(&window);
    // The offset from the window's corner makes window and control coordinates differ, so the
    // position checks below can tell which of them Click reports.
    ctrl.setGeometry(30, 40, 90, 24);
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy numbered(&ctrl, &RunHaltCtrl::ControlEvent);
    QSignalSpy runs(&ctrl, &RunHaltCtrl::Run);
    QSignalSpy pauses(&ctrl, &RunHaltCtrl::PauseResume);
    QSignalSpy stops(&ctrl, &RunHaltCtrl::Stop);
    QSignalSpy clicks(&ctrl, &RunHaltCtrl::Click);
    auto *run = ctrl.findChild<QToolButton *>("cmdRun");
    auto *pause = ctrl.findChild<QToolButton *>("cmdPause");
    auto *stop = ctrl.findChild<QToolButton *>("cmdStop");
    ASSERT_TRUE(run && pause && stop);

    // Idle: only run is available.
    EXPECT_TRUE(ctrl.RunEnabled());
    EXPECT_FALSE(ctrl.PauseEnabled());
    EXPECT_FALSE(ctrl.StopEnabled());

    QTest::mouseClick(run, Qt::LeftButton);
    QTest::mouseClick(pause, Qt::LeftButton);  // off: no event, a click by position
    // Two clicks, one numbered event: run raised 9, while the unavailable pause button raised only
    // Click.
    ASSERT_EQ(numbered.count(), 1);
    EXPECT_EQ(numbered.at(0).at(0).toInt(), 9);
    EXPECT_EQ(runs.count(), 1);
    EXPECT_EQ(pauses.count(), 0);
    ASSERT_EQ(clicks.count(), 1);
    // mouseClick without a position hits the widget's centre, so that point, mapped to the window,
    // is what Click must carry.
    const QPoint inWindow = pause->mapTo(&window, pause->rect().center());
    EXPECT_EQ(clicks.at(0).at(0).toInt(), inWindow.x());
    EXPECT_EQ(clicks.at(0).at(1).toInt(), inWindow.y());

    // The rows form one sequence, not separate cases: each expects the state left by the row
    // before plus its own change. From idle (run only), PauseOn gives run and pause, and the final
    // RunOn leads back to idle.
    const struct {
        void (RunHaltCtrl::*op)();
        bool run, pause, stop;
    } ops[] = {
        {&RunHaltCtrl::PauseOn, true, true, false}, {&RunHaltCtrl::StopOn, true, true, true},
        {&RunHaltCtrl::RunOff, false, true, true},  {&RunHaltCtrl::PauseOff, false, false, true},
        {&RunHaltCtrl::StopOff, false, false, false}, {&RunHaltCtrl::RunOn, true, false, false},
    };
    for (const auto &o : ops) {
        (ctrl.*o.op)();
        EXPECT_EQ(ctrl.RunEnabled(), o.run);
        EXPECT_EQ(ctrl.PauseEnabled(), o.pause);
        EXPECT_EQ(ctrl.StopEnabled(), o.stop);
    }

    // The table left pause and stop off, so both must be on before their clicks can raise events.
    ctrl.PauseOn();
    ctrl.StopOn();
    // Cleared so that the indexes below start at the pause click; the pauses and stops spies still
    // count from the start of the test.
    numbered.clear();
    clicks.clear();
    QTest::mouseClick(pause, Qt::LeftButton);
    QTest::mouseClick(stop, Qt::LeftButton);
    ASSERT_EQ(numbered.count(), 2);
    EXPECT_EQ(numbered.at(0).at(0).toInt(), 10);
    EXPECT_EQ(numbered.at(1).at(0).toInt(), 11);
    EXPECT_EQ(pauses.count(), 1);
    EXPECT_EQ(stops.count(), 1);
    EXPECT_EQ(clicks.count(), 0);  // a click that raised an event is not reported again
}
