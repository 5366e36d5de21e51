// The engine on the virtual clock with a recording host.
#include "LogTestSupport.h"

#include "RunHaltCtrl.h"
#include "core/windows/frmWinQuillCC.h"
#include "kxLineListModel.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

using namespace kx;
using namespace kx::test;

namespace {

// Expected twice for each failing script: after "@DONE " in the host's last command and as the
// text of the message box.
const QString kNoCounterpart =
    QStringLiteral("ERROR: The end of cycle not found\r\n(REPEAT or END REPEAT without its counterpart)");

} // namespace

// Fixture for whole runs. A test may first prepare how the host reacts or schedule a key press on
// the virtual clock; run() then plays a script to its end, and the test reads what the host was
// handed, when, and what became of the log and its window.
class LogEngineTest : public LogTest {
protected:
    RecordingHost host{log};
    QWidget *list() { return w().findChild<QWidget *>(QStringLiteral("lstLog")); }
    // Loads the script, runs it and returns all that the host was handed, "@RUN" and "@DONE"
    // included. A steps value of -1 sets no limit. The host's answers, rewrites, throws and
    // callback are not reset here, so they still apply to a second run in the same test unless it
    // changes them.
    QStringList run(const QStringList &script, qint32 first = 0, qint32 steps = -1) {
        setLines(script);
        host.commands.clear();
        // Cleared together with the commands, so that an index means the same command in both
        // lists.
        host.times.clear();
        log.RunExecution(first, steps);
        return host.commands;
    }
};

// Comment lines go to the host like commands. After the last line the pointer stays on it, at 2,
// rather than moving past the end.
TEST_F(LogEngineTest, RunsCommandsBetweenRunAndDone) {
    EXPECT_EQ(run({"a", "'comment", "b"}), QStringList({"@RUN", "a", "'comment", "b", "@DONE"}));
    EXPECT_EQ(w().InstructionPointer(), 2);
    EXPECT_EQ(w().status(), QStringLiteral("Done."));
    EXPECT_EQ(w().runState(), rsStop);
    // A log of one empty line hands over one empty command.
    w().ClearLog();
    host.commands.clear();
    log.RunExecution();
    EXPECT_EQ(host.commands, QStringList({"@RUN", "", "@DONE"}));
}

TEST_F(LogEngineTest, StepCountsAndEmptyLines) {
    struct Case {
        const char *name;
        QStringList script;
        qint32 first, steps;
        QStringList executed;
        qint32 ipAfter;
    } cases[] = {
        {"empty lines are skipped", {"", "", "a", "", "b"}, 0, -1, {"a", "b"}, 4},
        {"a single step on empty lines", {"", "", "a", "", "b"}, 0, 1, {"a"}, 3},
        {"two steps", {"a", "b", "c", "d"}, 1, 2, {"b", "c"}, 3},
        {"a start beyond the log runs its last line", {"a", "b"}, 1000, -1, {"b"}, 1},
        {"the last line empty", {"a", ""}, 0, -1, {"a", ""}, 1},
    };
    for (const Case &c : cases) {
        run(c.script, c.first, c.steps);
        EXPECT_EQ(host.executed(), c.executed) << c.name;
        EXPECT_EQ(w().InstructionPointer(), c.ipAfter) << c.name;
        EXPECT_EQ(host.count("@DONE"), 1) << c.name;
    }
}

// A breakpoint on the line where a run starts is passed; one met later halts the run with the
// pointer on it, here at 2. The next run starts from that pointer, so it gets past and reaches
// "b". The host never sees the breakpoint lines.
TEST_F(LogEngineTest, BreakpointHaltsLaterAndIsPassedFirst) {
    run({"!BREAKPOINT", "a", "!BREAKPOINT", "b"});
    EXPECT_EQ(host.commands, QStringList({"@RUN", "a", "@DONE"}));
    EXPECT_EQ(w().InstructionPointer(), 2);
    host.commands.clear();
    log.RunExecution();
    EXPECT_EQ(host.commands, QStringList({"@RUN", "b", "@DONE"}));
}

TEST_F(LogEngineTest, WaitsOnlyInRunsOfMoreThanOneLine) {
    const QStringList script = {"a", "!WAIT=000100 '[ms]", "b", "!WAIT 5000", "c"};
    run(script);
    // The five entries are "@RUN", a, b, c and "@DONE", as wait lines are not handed to the host.
    // So index 1 is a, 2 is b and 3 is c.
    ASSERT_EQ(host.times.size(), 5);
    EXPECT_DOUBLE_EQ(host.times.at(2) - host.times.at(1), 100.0);  // a to b
    EXPECT_DOUBLE_EQ(host.times.at(3) - host.times.at(2), 0.0);    // no "=": no wait
    // A single step on the wait line, and a run that starts on it, do not wait.
    run(script, 1, 1);
    // The wait line uses up the first of the two steps, which leaves one for "b".
    run(script, 1, 2);
    EXPECT_EQ(host.executed(), QStringList({"b"}));
    EXPECT_DOUBLE_EQ(host.times.last() - host.times.first(), 0.0);
    // Engineering notation.
    run({"a", "!WAIT=1.5k", "b"});
    EXPECT_DOUBLE_EQ(host.times.at(2) - host.times.at(1), 1500.0);
}

// The passes left are kept in the text of the END REPEAT line, which is why a finished block ends
// in 000000. A start inside the block counts as its first pass: from z with a count of 3 come z, x
// z and x z, then y. In the nested case the inner block must get its full count again on the
// second outer pass, giving three b each time.
TEST_F(LogEngineTest, RepeatBlocks) {
    struct Case {
        const char *name;
        QStringList script;
        qint32 first;
        QStringList executed;
        QString endLine;  // the END REPEAT line afterwards
        int endIndex;
    } cases[] = {
        {"three times", {"!REPEAT: 000003", "x", "!END REPEAT", "y"}, 0, {"x", "x", "x", "y"}, "!END REPEAT 000000", 2},
        {"once", {"!REPEAT: 000001", "x", "!END REPEAT", "y"}, 0, {"x", "y"}, "!END REPEAT 000000", 2},
        {"count straight after the colon", {"!REPEAT:2", "x", "!END REPEAT"}, 0, {"x", "x"}, "!END REPEAT 000000", 2},
        {"count after blanks", {"!REPEAT   2", "x", "!END REPEAT"}, 0, {"x", "x"}, "!END REPEAT 000000", 2},
        {"started inside the block", {"!REPEAT: 3", "x", "z", "!END REPEAT", "y"}, 2, {"z", "x", "z", "x", "z", "y"},
         "!END REPEAT 000000", 3},
        {"nested", {"!REPEAT: 2", "a", "!REPEAT: 3", "b", "!END REPEAT", "!END REPEAT"}, 0,
         {"a", "b", "b", "b", "a", "b", "b", "b"}, "!END REPEAT 000000", 5},
    };
    for (const Case &c : cases) {
        run(c.script, c.first);
        EXPECT_EQ(host.executed(), c.executed) << c.name;
        EXPECT_EQ(lines().at(c.endIndex), c.endLine) << c.name;
        EXPECT_EQ(host.commands.last(), QStringLiteral("@DONE")) << c.name;
    }
    // The scripts are not edited otherwise; rewriting the count is itself a change to the file.
    EXPECT_TRUE(w().fileChanged());
}

// A count of 0 goes on below zero and so never arrives at an end by itself. The fourth x asks for
// the stop, and the line is left at -000004.
TEST_F(LogEngineTest, RepeatZeroRunsUntilStopped) {
    int xs = 0;
    host.also = [&](QString &command) {
        if (command == QLatin1String("x") && ++xs == 4)
            log.StopExecution();
    };
    run({"!REPEAT: 000000 '--- repeat forever ---", "x", "!END REPEAT", "y"});
    EXPECT_EQ(host.executed(), QStringList({"x", "x", "x", "x"}));
    EXPECT_EQ(lines().at(2), QStringLiteral("!END REPEAT -000004"));
    EXPECT_EQ(host.commands.last(), QStringLiteral("@DONE"));
}

TEST_F(LogEngineTest, ASingleStepOnAnEndRepeatFinishesTheBlock) {
    setLines({"!REPEAT: 3", "x", "!END REPEAT 000003", "y"});
    log.RunExecution(2, 1);
    EXPECT_EQ(host.executed(), QStringList({"x", "x"}));
    EXPECT_EQ(w().InstructionPointer(), 3);
}

// The lock keeps edits out but must not stop the engine from counting, or the block could not end.
// Afterwards the lock is as the host had set it.
TEST_F(LogEngineTest, RepeatCountsAreRewrittenWhileTheHostHoldsTheLock) {
    setLines({"!REPEAT: 2", "x", "!END REPEAT"});
    log.setLockLog(true);
    log.RunExecution(0);
    EXPECT_EQ(host.executed(), QStringList({"x", "x"}));
    EXPECT_EQ(lines().at(2), QStringLiteral("!END REPEAT 000000"));
    EXPECT_TRUE(log.LockLog());
}

// Covers a REPEAT without its end and an END REPEAT without its start. Either way the host gets a
// single "@DONE", with the error in it, and the user one critical message box.
TEST_F(LogEngineTest, MissingCounterpartEndsTheRunWithItsError) {
    for (const QStringList &script : {QStringList{"!REPEAT: 2", "a"}, QStringList{"a", "!END REPEAT"}}) {
        prompter.clear();
        run(script);
        EXPECT_EQ(host.commands.last(), QStringLiteral("@DONE ") + kNoCounterpart);
        EXPECT_EQ(host.count("@DONE"), 1);
        ASSERT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 1);
        EXPECT_EQ(prompter.last()->prompt, kNoCounterpart);
        EXPECT_EQ(prompter.last()->title, QStringLiteral("kxLib Log Interpreter Execution"));
        EXPECT_EQ(prompter.last()->style, vbCritical);
    }
}

TEST_F(LogEngineTest, OverflowingDirectivesEndTheRunAsErrors) {
    // Both numbers are well formed but too large: 9999999999, for one, exceeds 2147483647, the
    // largest signed 32-bit value.
    for (const QString &line : {QStringLiteral("!WAIT=1E20"), QStringLiteral("!REPEAT: 9999999999")}) {
        // The END REPEAT gives the REPEAT case its counterpart, so that the overflow is the error
        // reported; the wait case ends before reaching it.
        run({"a", line, "b", "!END REPEAT"});
        // The offending line follows the error text directly, with no separator.
        EXPECT_EQ(host.commands.last(), QStringLiteral("@DONE ERROR: 6\r\nOverflow") + line) << line.toStdString();
        EXPECT_EQ(host.executed(), QStringList({"a"}));
    }
}

// The line answered with a stop counts as done: the pointer has moved on to 2, so the next run
// would begin with "c".
TEST_F(LogEngineTest, HostAnswersStop) {
    host.answer[QStringLiteral("b")] = rsStop;
    run({"a", "b", "c"});
    EXPECT_EQ(host.commands, QStringList({"@RUN", "a", "b", "@DONE"}));
    EXPECT_EQ(w().InstructionPointer(), 2);
    // Stop to "@RUN": the first line is executed all the same.
    host.answer.clear();
    host.answer[QStringLiteral("@RUN")] = rsStop;
    run({"a", "b", "c"});
    EXPECT_EQ(host.commands, QStringList({"@RUN", "a", "@DONE"}));
}

// The host receives the command by reference, and what it leaves there replaces the line in the
// log, for a directive as well. The recorder keeps the text as it was handed over, hence the old
// texts in executed() and the new ones in lines().
TEST_F(LogEngineTest, HostChangesTheCommandAndDirective) {
    host.rewrite[QStringLiteral("a")] = QStringLiteral("A");
    host.rewrite[QStringLiteral("!FOO 12")] = QStringLiteral("!FOO 13");
    // Switched on just for this run, so that the warning about the unknown directive reaches the
    // console window.
    logConsole().setLogEnabled(true);
    run({"a", "!FOO 12", "b"});
    logConsole().setLogEnabled(false);
    EXPECT_EQ(host.executed(), QStringList({"a", "!FOO 12", "b"}));
    EXPECT_EQ(lines(), QStringList({"A", "!FOO 13", "b"}));
    ASSERT_NE(logConsole().window(), nullptr);
    const QStringList console = logConsole().window()->lines().lines();
    EXPECT_TRUE(console.contains(QStringLiteral("WARNING: LogInterpret:Unknown directive")));
    EXPECT_TRUE(console.contains(QStringLiteral("!FOO 12")));
}

// While the host handles a line, its own Entry is refused and the log keeps its two lines. The
// lock is released once the run is over.
TEST_F(LogEngineTest, ALineIsHandedOverWithTheLogLocked) {
    bool lockedInHandler = false;
    host.also = [&](QString &command) {
        if (command == QLatin1String("a")) {
            lockedInHandler = log.LockLog();
            log.Entry(QStringLiteral("added"));
        }
    };
    run({"a", "b"});
    EXPECT_TRUE(lockedInHandler);
    EXPECT_EQ(lines(), QStringList({"a", "b"}));
    EXPECT_FALSE(log.LockLog());
}

// The user's message box has the error alone, while "@DONE" has the failing line's text appended.
// The run must also leave lock, state and running flag as after a normal end, or the window would
// stay blocked.
TEST_F(LogEngineTest, AThrowingHostEndsTheRunWithItsError) {
    host.throwAt = QStringLiteral("b");
    run({"a", "b", "c"});
    EXPECT_EQ(host.executed(), QStringList({"a", "b"}));
    EXPECT_EQ(host.commands.last(), QStringLiteral("@DONE ERROR: 1234\r\nhost failedb"));
    EXPECT_EQ(prompter.last()->prompt, QStringLiteral("ERROR: 1234\r\nhost failed"));
    EXPECT_FALSE(log.LockLog());
    EXPECT_EQ(w().runState(), rsStop);
    EXPECT_FALSE(w().isRunning());
    // A throw at "@RUN" and at "@DONE" is reported the same way, never passed on.
    host.throwAt = QStringLiteral("@RUN");
    run({"a"});
    EXPECT_EQ(host.commands.last(), QStringLiteral("@DONE ERROR: 1234\r\nhost faileda"));
    host.throwAt = QStringLiteral("@DONE");
    // No "@DONE" is left to carry this error, so the check is just that nothing escapes to the
    // caller.
    EXPECT_NO_THROW(run({"a"}));
}

// Error 9 from the host must be reported with its own number and text, whether a command or an
// unknown directive raised it. The pointer stays on the failing line, 1, unlike after a stop
// answer, which moves it on.
TEST_F(LogEngineTest, AHostErrorNineEndsTheRunLikeAnyOther) {
    const struct {
        const char *name;
        QStringList script;
        QString failing;
    } cases[] = {
        {"a command", {"a", "b", "c", "d"}, "b"},
        {"an unknown directive", {"a", "!FOO 1", "c", "d"}, "!FOO 1"},
    };
    for (const auto &c : cases) {
        // Set anew for each case, because the callback refers to the loop's current case.
        host.also = [&](QString &command) {
            if (command == c.failing)
                throw Error(errSubscriptOutOfRange, QStringLiteral("Subscript out of range"), QStringLiteral("host"));
        };
        prompter.clear();
        run(c.script);
        EXPECT_EQ(host.executed(), QStringList({"a", c.failing})) << c.name;
        EXPECT_EQ(host.commands.last(), QStringLiteral("@DONE ERROR: 9\r\nSubscript out of range") + c.failing)
            << c.name;
        EXPECT_EQ(host.count("@DONE"), 1) << c.name;
        // Asserted first because the next check reads through this pointer.
        ASSERT_NE(prompter.last(), nullptr) << c.name;
        EXPECT_EQ(prompter.last()->prompt, QStringLiteral("ERROR: 9\r\nSubscript out of range")) << c.name;
        EXPECT_EQ(w().InstructionPointer(), 1) << c.name;
    }
}

TEST_F(LogEngineTest, SpacePausesARunWithoutEditingItAndInsertsAWaitOtherwise) {
    // Scheduled before the run, since run() returns only when the run is over. At 250 ms the key
    // falls inside the 10000 ms wait, and "@DONE" at 250 shows that the rest was not waited out.
    vclock->at(250, [this] { QTest::keyClick(list(), Qt::Key_Space); });
    run({"a", "!WAIT=010000", "b"});
    EXPECT_EQ(host.executed(), QStringList({"a"}));
    EXPECT_EQ(host.commands.last(), QStringLiteral("@DONE"));
    EXPECT_DOUBLE_EQ(host.times.last(), 250.0);
    EXPECT_EQ(lines(), QStringList({"a", "!WAIT=010000", "b"}));
    EXPECT_FALSE(w().fileChanged());
    EXPECT_EQ(w().status(), QStringLiteral("Execution stopped."));
    // Without a run the key presses the Wait button.
    ASSERT_EQ(w().InstructionPointer(), 2);
    // The pointer is already past the interrupted wait, on "b", so the new directive goes in
    // between the two.
    QTest::keyClick(list(), Qt::Key_Space);
    EXPECT_EQ(lines(), QStringList({"a", "!WAIT=010000", "!WAIT=000100 '[ms]", "b"}));
    EXPECT_EQ(w().status(), QStringLiteral("Done."));
}

TEST_F(LogEngineTest, ASecondStartDuringARunIsRefused) {
    host.also = [&](QString &command) {
        // The callback is also called for "@RUN" and "@DONE"; the second start is to be tried
        // once, in the middle of a line.
        if (command != QLatin1String("a"))
            return;
        EXPECT_FALSE(w().ExecuteLog(-1, -1));
        EXPECT_EQ(w().status(), QStringLiteral("A run is in progress: no second run is started."));
        // F8 on the list must be refused like the direct call; the single "@RUN" and "@DONE" below
        // cover both attempts.
        QTest::keyClick(list(), Qt::Key_F8);
    };
    run({"a", "b"});
    EXPECT_EQ(host.count("@RUN"), 1);
    EXPECT_EQ(host.count("@DONE"), 1);
}

// Cuts the wait short at 250 ms as Space does, but leaves a status of its own.
TEST_F(LogEngineTest, EscapeEndsAWaitAtOnce) {
    vclock->at(250, [this] { QTest::keyClick(list(), Qt::Key_Escape); });
    run({"a", "!WAIT=010000", "b"});
    EXPECT_EQ(host.executed(), QStringList({"a"}));
    EXPECT_DOUBLE_EQ(host.times.last(), 250.0);
    EXPECT_EQ(w().status(), QStringLiteral("Canceled by pressing Escape"));
}

// Both signs of the user taking over let the line in progress finish: "b" and then "a" still run,
// and the line after them does not. The status tells which of the two it was.
TEST_F(LogEngineTest, ScrollingOrTypingCancelsAfterTheStep) {
    host.also = [&](QString &command) {
        // Emits the signal that a user's drag of the slider gives, without needing a visible
        // scroll bar.
        if (command == QLatin1String("b"))
            emit w().findChild<QScrollBar *>(QStringLiteral("scrlLog"))->sliderMoved(0);
    };
    run({"a", "b", "c", "d"});
    EXPECT_EQ(host.executed(), QStringList({"a", "b"}));
    EXPECT_EQ(w().status(), QStringLiteral("Execution cancel requested because of scroll"));
    host.also = [&](QString &command) {
        if (command == QLatin1String("a"))
            QTest::keyClick(w().findChild<QLineEdit *>(QStringLiteral("txtIP")), '3');
    };
    run({"a", "b", "c", "d"});
    EXPECT_EQ(host.executed(), QStringList({"a"}));
    EXPECT_EQ(w().status(), QStringLiteral("Execution cancel requested because of jump"));
}

// Stop is enabled with and without a run; Run and Pause swap places.
TEST_F(LogEngineTest, RunControlAndProgress) {
    auto *ctrl = w().findChild<RunHaltCtrl *>(QStringLiteral("cmdCtrlRun"));
    QStringList statuses;
    host.also = [&](QString &) {
        EXPECT_FALSE(ctrl->RunEnabled());
        EXPECT_TRUE(ctrl->PauseEnabled());
        EXPECT_TRUE(ctrl->StopEnabled());
        statuses << w().status();
        // Each call costs one virtual second, which makes the estimate exact. The second spent in
        // "@RUN" doesn't count towards it; with 2 s for the first line the estimate would be 6 s.
        vclock->advanceMs(1000);
    };
    run({"a", "b", "c", "d"});
    EXPECT_TRUE(ctrl->RunEnabled());
    EXPECT_FALSE(ctrl->PauseEnabled());
    EXPECT_TRUE(ctrl->StopEnabled());
    // After a, 1 s for 1 of 4 lines: 3 s to go.
    EXPECT_EQ(statuses.at(2), QStringLiteral("Processed 1 of 4. Estimated time to go 00:00:03"));
}
