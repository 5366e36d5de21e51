// The log interpreter's engine on its own: no window, a simulated panel, a
// recording host and the virtual clock.
#include "LogTestSupport.h"

#include "SimLogInterpretPanel.h"
#include "kxLineListModel.h"
#include "w2tap/LogInterpreter.h"

using namespace kx;
using namespace kx::test;

namespace {

using Pointer = LogInterpretPanel::Pointer;

} // namespace

class LogInterpreterTest : public KxTest {
protected:
    void SetUp() override {
        useVirtualClock();
        engine.setPanel(&panel);
    }
    QStringList run(const QStringList &script, qint32 first = 0, qint32 steps = -1) {
        engine.model().setLines(script);
        engine.setIP(0);
        host.commands.clear();
        engine.ExecuteLog(first, steps);
        return host.commands;
    }

    sim::SimLogInterpretPanel panel;
    LogInterpreter engine;
    RecordingHost host{engine};
};

TEST_F(LogInterpreterTest, RunsWithoutAWindowAndShowsItsStateOnThePanel) {
    EXPECT_EQ(run({"a", "!REPEAT: 2", "x", "!END REPEAT", "b"}),
              QStringList({"@RUN", "a", "x", "x", "b", "@DONE"}));
    EXPECT_EQ(engine.lines().at(3), QStringLiteral("!END REPEAT 000000"));
    EXPECT_EQ(engine.ip(), 4);
    EXPECT_EQ(engine.runState(), rsStop);
    EXPECT_FALSE(engine.isRunning());
    // Running: run off, pause and stop on; stopped: run and stop on, pause off.
    EXPECT_EQ(panel.runHalt, QList<QList<bool>>({{false, true, true}, {true, false, true}}));
    EXPECT_TRUE(engine.runEnabled() && !engine.pauseEnabled() && engine.stopEnabled());
    EXPECT_EQ(panel.pointers.first(), Pointer::ArrowHourglass);
    EXPECT_TRUE(panel.pointers.contains(Pointer::Hourglass));
    EXPECT_EQ(panel.pointers.last(), Pointer::DefaultPointer);
    EXPECT_EQ(panel.statuses.last(), QStringLiteral("Done."));
    EXPECT_TRUE(panel.statuses.contains(QStringLiteral("Processed 1 of 5. Estimated time to go 00:00:00")));
    EXPECT_GE(panel.rewrittenLinesShown, 2);
    EXPECT_GT(panel.currentLineShown, 0);
    EXPECT_GT(panel.eventTurns, 0);
}

TEST_F(LogInterpreterTest, StepsChosenOnThePanel) {
    panel.stepsToDo = 2;
    EXPECT_EQ(run({"a", "b", "c"}, 0, 0), QStringList({"@RUN", "a", "b", "@DONE"}));
    EXPECT_EQ(engine.ip(), 2);
}

TEST_F(LogInterpreterTest, TheLogIsLockedWhileTheHostHasALine) {
    QList<bool> locked;
    host.also = [&](QString &) { locked << engine.LockLog(); };
    run({"a", "!FOO", "b"});
    // "@RUN" and "@DONE" and the unknown directive are handed over unlocked.
    EXPECT_EQ(locked, QList<bool>({false, true, false, true, false}));
    EXPECT_FALSE(engine.LockLog());
}

TEST_F(LogInterpreterTest, ASecondRunFromTheHostIsRefused) {
    bool second = true;
    host.also = [&](QString &command) {
        if (command == QLatin1String("a"))
            second = engine.ExecuteLog(0, -1);
    };
    EXPECT_EQ(run({"a", "b"}), QStringList({"@RUN", "a", "b", "@DONE"}));
    EXPECT_FALSE(second);
    EXPECT_TRUE(panel.statuses.contains(QStringLiteral("A run is in progress: no second run is started.")));
}

TEST_F(LogInterpreterTest, StopAndCancelEndTheRunAfterTheStep) {
    host.also = [&](QString &command) {
        if (command == QLatin1String("b"))
            engine.StopInterpret(QString());
    };
    EXPECT_EQ(run({"a", "b", "c"}), QStringList({"@RUN", "a", "b", "@DONE"}));
    host.also = [&](QString &command) {
        if (command == QLatin1String("a")) {
            engine.setCancelRequest(true);
            engine.setStopReason(QStringLiteral("Execution cancel requested because of scroll"));
        }
    };
    EXPECT_EQ(run({"a", "b", "c"}), QStringList({"@RUN", "a", "@DONE"}));
    EXPECT_EQ(panel.statuses.last(), QStringLiteral("Execution cancel requested because of scroll"));
    EXPECT_FALSE(engine.cancelRequest());
}

TEST_F(LogInterpreterTest, JumpClampsAndShowsTheLine) {
    engine.model().setLines({"a", "b", "c"});
    for (auto [asked, got] : {std::pair{-5, 0}, std::pair{1, 1}, std::pair{1000, 2}}) {
        const int shown = panel.currentLineShown;
        qint32 index = asked;
        engine.Jump(index);
        EXPECT_EQ(index, got) << asked;
        EXPECT_EQ(engine.ip(), got) << asked;
        EXPECT_EQ(panel.currentLineShown, shown + 1) << asked;
    }
}
