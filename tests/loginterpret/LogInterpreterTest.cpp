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

// Nested blocks, each run once: depth REPEAT lines, a command, depth END lines.
QStringList nestedBlocks(int depth) {
    QStringList script;
    for (int i = 0; i < depth; ++i)
        script << QStringLiteral("!REPEAT: 000001");
    script << QStringLiteral("x");
    for (int i = 0; i < depth; ++i)
        script << QStringLiteral("!END REPEAT");
    return script;
}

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

TEST_F(LogInterpreterTest, NestedBlocksFindTheirEndsInLinearWork) {
    // Each block's end is looked up, not searched for: a run through nested
    // blocks reads about as many lines as the log has, not depth squared.
    for (int depth : {10, 100, 1000}) {
        const QStringList script = nestedBlocks(depth);
        const qint64 before = engine.repeatLinesScanned();
        run(script);
        EXPECT_EQ(host.executed(), QStringList({"x"})) << depth;
        EXPECT_EQ(engine.lines().at(depth + 1), QStringLiteral("!END REPEAT 000000")) << depth;
        EXPECT_LE(engine.repeatLinesScanned() - before, 2 * script.size()) << depth;
    }
}

TEST_F(LogInterpreterTest, BlockEndsFollowEditsBetweenAndDuringRuns) {
    run({"!REPEAT: 2", "a", "!END REPEAT", "b"});
    EXPECT_EQ(host.executed(), QStringList({"a", "a", "b"}));
    // A block wrapped around the first one: found without a new model.
    engine.model().insert(0, QStringLiteral("!REPEAT: 2"));
    engine.model().insert(5, QStringLiteral("!END REPEAT"));
    engine.model().setLine(1, QStringLiteral("!REPEAT: 2"));
    engine.setIP(0);
    host.commands.clear();
    engine.ExecuteLog(0, -1);
    EXPECT_EQ(host.executed(), QStringList({"a", "a", "b", "a", "a", "b"}));
    // A host that turns an END REPEAT into a command during the run moves the
    // block's end to the next END REPEAT.
    bool changed = false;
    host.also = [&](QString &command) {
        if (command == QLatin1String("c") && !changed) {
            changed = true;
            engine.model().setLine(2, QStringLiteral("e"));
        }
    };
    run({"!REPEAT: 2", "c", "!END REPEAT", "d", "!END REPEAT"});
    EXPECT_EQ(host.executed(), QStringList({"c", "e", "d", "c", "e", "d"}));
    EXPECT_EQ(engine.lines().at(4), QStringLiteral("!END REPEAT 000000"));
}

TEST_F(LogInterpreterTest, DirectivesThatLookLikeBlockLinesAreBlockLines) {
    // Every line the interpreter takes for a block line ("!REPEA..." and
    // "!END R...", in any letters) also bounds a block.
    const QString noCounterpart =
        "@DONE ERROR: The end of cycle not found\r\n(REPEAT or END REPEAT without its counterpart)";
    struct Case {
        const char *name;
        QStringList script;
        QStringList commands;
    } cases[] = {
        {"a repeat keyword cut short is a repeat without its end",
         {"!REPEAX 5", "a", "!REPEAT: 2", "b", "!END REPEAT", "c"},
         {"@RUN", noCounterpart}},
        {"an end keyword cut short closes the block, the next end has none",
         {"!REPEAT: 2", "a", "!END RX", "b", "!END REPEAT", "c"},
         {"@RUN", "a", "a", "b", noCounterpart}},
        {"an end of repeat in other letters", {"!repeat: 2", "a", "!end repeat", "b"},
         {"@RUN", "a", "a", "b", "@DONE"}},
        {"an end before its block", {"a", "!END REPEAT", "!REPEAT: 2", "b", "!END REPEAT"},
         {"@RUN", "a", noCounterpart}},
    };
    for (const Case &c : cases) {
        prompter.clear();
        EXPECT_EQ(run(c.script), c.commands) << c.name;
    }
}

TEST_F(LogInterpreterTest, BlockLinesInEverySpellingPairInOnePass) {
    // Two nested blocks as the editing commands write them, then in the other
    // spellings a run takes for block lines: the same replay, and the block
    // ends found in one pass over the log.
    const auto script = [](const QString &repeat, const QString &end) {
        return QStringList{repeat, "a", repeat, "b", end, end, "c"};
    };
    const QStringList commands = {"@RUN", "a", "b", "b", "a", "b", "b", "c", "@DONE"};
    const struct {
        const char *repeat, *end;
    } spellings[] = {
        {"!REPEAT: 000002", "!END REPEAT"},
        {"!REPEA 2", "!END R"},
        {"!repea: 000002", "!end r"},
        {"!RepeatIt 2", "!End Rx"},
        {"!REPEA=2", "!END REPEAT"},
        {"!REPEAT: 2", "!END R"},
    };
    for (const auto &s : spellings) {
        SCOPED_TRACE(std::string(s.repeat) + " / " + s.end);
        const QStringList lines = script(QLatin1String(s.repeat), QLatin1String(s.end));
        const qint64 before = engine.repeatLinesScanned();
        EXPECT_EQ(run(lines), commands);
        EXPECT_EQ(engine.lines().at(4), QStringLiteral("!END REPEAT 000000"));
        EXPECT_EQ(engine.lines().at(5), QStringLiteral("!END REPEAT 000000"));
        EXPECT_EQ(engine.repeatLinesScanned() - before, lines.size());
    }
}
