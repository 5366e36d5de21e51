// The command-list sequencer on the virtual clock with a fake master.
#include "kxTestFixture.h"

#include "RunHaltCtrl.h"
#include "buses/cmdlist/CommandListModel.h"
#include "buses/cmdlist/CommandListSequencer.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <functional>

using namespace kx;
using FrameLog::Dialect;

namespace {

// Records what the sequencer asks of a master; optionally logs like a real
// master (its lines appended to the same list, the newest selected).
class FakeMaster : public SequencerMaster {
public:
    FakeMaster(CommandListModel &list) : m_list(list) {}

    struct Sent {
        double atMs;
        ReplayFrame frame;
    };
    QList<Sent> sent;
    QStringList waits;
    QList<bool> holds;
    bool step = false;
    bool checksum = false;
    bool logsLikeMaster = false;
    std::function<void()> onSend;

    void replayFrame(const ReplayFrame &f) override {
        sent.append({currentClock().nowMs(), f});
        if (logsLikeMaster) {
            m_list.logEntry(FrameLog::kTagTransmit, FrameLog::i2cTransmitText(7, "C0", {"81"}, 1, f.description));
            m_list.logEntry(FrameLog::kTagReceive, FrameLog::receiveText("60 12"));
        }
        if (onSend)
            onSend();
    }
    void recordWait(const QString &tag, const QString &text) override {
        waits << tag + text;
        if (logsLikeMaster)
            m_list.logEntry(tag, text);
    }
    bool singleStep() const override { return step; }
    bool sendChecksum() const override { return checksum; }
    void holdDummyFrames(bool hold) override { holds << hold; }

    QStringList frames() const {
        QStringList out;
        for (const Sent &s : sent)
            out << s.frame.frame;
        return out;
    }

private:
    CommandListModel &m_list;
};

} // namespace

class SequencerTest : public test::KxTest {
protected:
    void SetUp() override { useVirtualClock(); }
    double now() const { return vclock->nowMs(); }
};

TEST_F(SequencerTest, ReplaysWithRecordedGapsAndTheFirstLineAtOnce) {
    CommandListModel list(Dialect::I2C);
    list.setLines({"T<:005000:C0 81:2 'first", "R>:      :60 12 34", "W=:000100:*** WAIT ***",
                   "T<:000250:C0 82:0 'second"});
    FakeMaster master(list);
    CommandListSequencer seq(&list, &master);
    seq.runCommandList();
    ASSERT_EQ(master.sent.size(), 2);
    EXPECT_EQ(master.sent[0].atMs, 0.0);
    EXPECT_EQ(master.sent[0].frame.frame, "C0 81");
    EXPECT_EQ(master.sent[0].frame.bytesToReceive, 2);
    EXPECT_EQ(master.sent[0].frame.description, "first");
    EXPECT_EQ(master.sent[1].atMs, 350.0);
    EXPECT_EQ(master.sent[1].frame.bytesToReceive, 0);
    EXPECT_EQ(master.waits, QStringList({"W=:000100:*** WAIT ***"}));
    // Past the end: the first transmit line is current for the next run.
    EXPECT_EQ(list.currentLine(), 0);
    EXPECT_EQ(list.selectedLine(), 0);
    EXPECT_EQ(seq.runState(), 1);
    EXPECT_FALSE(list.runActive());
}

TEST_F(SequencerTest, WaitLinesWaitAndAreRecorded) {
    const struct {
        const char *line;
        double waited;
        const char *record;
    } cases[] = {
        {"W=:000100:*** WAIT ***", 100, "W=:000100:*** WAIT ***"},
        {"W=:0:*** WAIT ***", 0, "W=:000000:*** WAIT ***"},
        {"Wait", 0, "W=:000000:*** WAIT ***"},
        {"W=:1.5k:*** WAIT ***", 1500, "W=:001500:*** WAIT ***"},
        // A long wait keeps all its digits in the record.
        {"W=:1234567:*** WAIT ***", 1234567, "W=:1234567:*** WAIT ***"},
    };
    for (const auto &c : cases) {
        CommandListModel list(Dialect::LIN);
        list.setLines({QString::fromLatin1(c.line)});
        FakeMaster master(list);
        CommandListSequencer seq(&list, &master);
        const double start = now();
        seq.runCommandList();
        EXPECT_EQ(now() - start, c.waited) << c.line;
        EXPECT_EQ(master.waits, QStringList({QString::fromLatin1(c.record)})) << c.line;
        // LIN: no dummy frames during a real wait.
        EXPECT_EQ(master.holds, c.waited > 0 ? QList<bool>({true, false}) : QList<bool>()) << c.line;
    }
}

TEST_F(SequencerTest, PauseEndsAWaitAndTheNextRunGoesOnThere) {
    CommandListModel list(Dialect::I2C);
    list.setLines({"T<:000000:C0 01:0 'a", "T<:010000:C0 02:0 'b", "T<:000500:C0 03:0 'c"});
    FakeMaster master(list);
    CommandListSequencer seq(&list, &master);
    vclock->at(3000, [&] { seq.pauseResumeEvent(); });
    seq.runCommandList();
    EXPECT_EQ(master.frames(), QStringList({"C0 01"}));
    EXPECT_EQ(now(), 3000.0);
    EXPECT_EQ(seq.runState(), 0);
    EXPECT_EQ(list.currentLine(), 1);
    // Resume: the line whose delay was cut short goes at once.
    seq.pauseResumeEvent();
    EXPECT_EQ(master.frames(), QStringList({"C0 01", "C0 02", "C0 03"}));
    EXPECT_EQ(master.sent[1].atMs, 3000.0);
    EXPECT_EQ(master.sent[2].atMs, 3500.0);
    // After a completed run the flag stays 1: pause/resume only clears it.
    seq.pauseResumeEvent();
    EXPECT_EQ(master.sent.size(), 3);
    EXPECT_EQ(seq.runState(), 0);
}

TEST_F(SequencerTest, StopEndsTheRunAtTheFirstCommandLine) {
    CommandListModel list(Dialect::I2C);
    list.setLines({"'comment", "T<:000000:C0 01:0 'a", "W=:005000:*** WAIT ***", "T<:000000:C0 02:0 'b"});
    list.setCurrentLine(1);
    FakeMaster master(list);
    CommandListSequencer seq(&list, &master);
    vclock->at(1000, [&] { seq.stopEvent(); });
    seq.runCommandList();
    EXPECT_EQ(master.frames(), QStringList({"C0 01"}));
    EXPECT_EQ(now(), 1000.0);
    EXPECT_EQ(seq.runState(), 0);
    EXPECT_EQ(list.currentLine(), 1);
    EXPECT_EQ(list.selectedLine(), 1);
}

TEST_F(SequencerTest, BreakpointsStopAndTheNextRunGoesOnBehindThem) {
    CommandListModel list(Dialect::I2C);
    list.setLines({"T<:000000:C0 01:0 'a", "Break point", "T<:000100:C0 02:0 'b"});
    FakeMaster master(list);
    CommandListSequencer seq(&list, &master);
    seq.runCommandList();
    EXPECT_EQ(master.frames(), QStringList({"C0 01"}));
    EXPECT_EQ(list.currentLine(), 2);
    seq.runCommandList();
    EXPECT_EQ(master.frames(), QStringList({"C0 01", "C0 02"}));
    EXPECT_EQ(master.sent[1].atMs, master.sent[0].atMs);  // first line of its run
    EXPECT_EQ(list.currentLine(), 0);
    // A run started on the breakpoint executes nothing.
    list.setCurrentLine(1);
    seq.runCommandList();
    EXPECT_EQ(master.sent.size(), 2);
    EXPECT_EQ(list.currentLine(), 2);
}

TEST_F(SequencerTest, SingleStepExecutesOneLinePerRun) {
    CommandListModel list(Dialect::I2C);
    list.setLines({"T<:000000:C0 01:0 'a", "R>:      :60 12", "W=:000100:*** WAIT ***", "T<:000300:C0 02:0 'b"});
    FakeMaster master(list);
    master.step = true;
    CommandListSequencer seq(&list, &master);
    const struct {
        int sent, waits, currentAfter;
    } steps[] = {{1, 0, 2}, {1, 1, 3}, {2, 1, 0}, {3, 1, 2}};
    for (const auto &s : steps) {
        seq.runCommandList();
        EXPECT_EQ(master.sent.size(), s.sent);
        EXPECT_EQ(master.waits.size(), s.waits);
        EXPECT_EQ(list.currentLine(), s.currentAfter);
    }
    // No waiting in step mode, and every step's line goes at once.
    EXPECT_EQ(now(), 0.0);
    EXPECT_EQ(master.waits, QStringList({"W=:000100:*** WAIT ***"}));
}

TEST_F(SequencerTest, SteppingALineThatCannotBeReadIsTheStep) {
    CommandListModel list(Dialect::I2C);
    list.setLines({"T<:000000:C0 01:xyz 'a", "T<:000000:C0 02:0 'b"});
    FakeMaster master(list);
    master.step = true;
    CommandListSequencer seq(&list, &master);
    seq.runCommandList();
    EXPECT_TRUE(master.sent.isEmpty());
    EXPECT_EQ(prompter.msgBoxTexts().size(), 1);
    EXPECT_EQ(list.currentLine(), 1);
    seq.runCommandList();
    EXPECT_EQ(master.frames(), QStringList{"C0 02"});
}

TEST_F(SequencerTest, ARunCoversOnlyTheLinesPresentWhenItStarted) {
    CommandListModel list(Dialect::I2C);
    list.setLines({"T<:000000:C0 01:1 'a", "W=:000010:*** WAIT ***", "T<:000020:C0 02:1 'b"});
    FakeMaster master(list);
    master.logsLikeMaster = true;
    CommandListSequencer seq(&list, &master);
    seq.runCommandList();
    // The run's own record (frames, answers, wait record) is not replayed.
    EXPECT_EQ(master.frames(), QStringList({"C0 01", "C0 02"}));
    EXPECT_EQ(list.count(), 3 + 5);
    EXPECT_EQ(list.currentLine(), 0);

}

TEST_F(SequencerTest, StepsAndPausesStayInsideTheRunsLines) {
    const QStringList script = {"T<:000000:C0 01:1 'a", "W=:000010:*** WAIT ***", "T<:000020:C0 02:1 'b"};
    CommandListModel list(Dialect::I2C);
    list.setLines(script);
    FakeMaster master(list);
    master.logsLikeMaster = true;
    CommandListSequencer seq(&list, &master);
    master.step = true;
    for (int i = 0; i < 4; ++i)
        seq.runCommandList();
    // After the last step of the script the next run starts again at the top.
    EXPECT_EQ(master.frames(), QStringList({"C0 01", "C0 02", "C0 01"}));

    list.setLines(script);
    list.setCurrentLine(0);
    master.sent.clear();
    master.step = false;
    vclock->at(now() + 5, [&] { seq.pauseResumeEvent(); });
    seq.runCommandList();
    EXPECT_EQ(master.frames(), QStringList({"C0 01"}));
    EXPECT_EQ(list.currentLine(), 2);
    seq.pauseResumeEvent();
    EXPECT_EQ(master.frames(), QStringList({"C0 01", "C0 02"}));
    EXPECT_EQ(list.currentLine(), 0);
}

TEST_F(SequencerTest, AClickDuringARunMovesIt) {
    CommandListModel list(Dialect::I2C);
    list.setLines({"T<:000000:C0 01:0 'a", "T<:001000:C0 02:0 'b", "T<:000000:C0 03:0 'c", "R>:      :99"});
    FakeMaster master(list);
    CommandListSequencer seq(&list, &master);
    // During the second line's gap the user clicks the last line: the run goes
    // on from there once the second line is sent, so the third is passed over.
    vclock->at(10, [&] { list.clickLine(3); });
    seq.runCommandList();
    EXPECT_EQ(master.frames(), QStringList({"C0 01", "C0 02"}));
    EXPECT_EQ(list.currentLine(), 0);
}

TEST_F(SequencerTest, LinesThatCannotBeReadAreReported) {
    CommandListModel list(Dialect::I2C);
    list.setLines({"T<:000000:C0 01:0 'a", "T<:      :3C 80 81", "T<:000000:C0 02:2 'b", "T<:000000:C0 03:99999 'c",
                   "T<:000000:C0 04:0 'd"});
    FakeMaster master(list);
    CommandListSequencer seq(&list, &master);
    RunHaltCtrl ctrl;
    seq.attachControl(&ctrl);
    seq.runCommandList();
    // A line without its byte count is skipped with a message; the run goes on.
    // A byte count beyond 16 bits ends the run with the error.
    EXPECT_EQ(master.frames(), QStringList({"C0 01", "C0 02"}));
    const QStringList boxes = prompter.msgBoxTexts();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0], "Syntax error in Log @1\nFile was probably saved with older version of \n");
    EXPECT_EQ(boxes[1], "6: Overflow");
    EXPECT_EQ(prompter.last()->title, "");
    EXPECT_EQ(list.currentLine(), 3);
    // The control is back to idle after the error.
    EXPECT_TRUE(ctrl.RunEnabled());
    EXPECT_FALSE(ctrl.PauseEnabled());
    EXPECT_FALSE(ctrl.StopEnabled());
    EXPECT_FALSE(seq.isRunning());

    CommandListModel lin(Dialect::LIN);
    lin.setLines({"W=:9e12:*** WAIT ***"});
    FakeMaster linMaster(lin);
    CommandListSequencer linSeq(&lin, &linMaster);
    linSeq.runCommandList();
    EXPECT_EQ(prompter.last()->prompt, "6: Overflow");
    EXPECT_EQ(prompter.last()->title, "frmLIN/RunLog");
}

TEST_F(SequencerTest, ByteCountsAreCheckedBeforeTheyAreSent) {
    const QString syntax = "Syntax error in Log @0\nFile was probably saved with older version of \n";
    const QString overflow = "6: Overflow";
    // box: the message shown for the line (none when it is sent); sent: the
    // frames that go out, the line's own first when it is sent.
    const struct {
        const char *count;
        QString box;
        QStringList sent;
        int bytes;
    } cases[] = {
        {"NaN", syntax, {"C0 82"}, 0},
        {"nan", syntax, {"C0 82"}, 0},
        {"-nan", syntax, {"C0 82"}, 0},
        {"xyz", syntax, {"C0 82"}, 0},
        {"inf", overflow, {}, 0},
        {"-inf", overflow, {}, 0},
        {"32768", overflow, {}, 0},
        {"-32769", overflow, {}, 0},
        {"1e400", syntax, {"C0 82"}, 0},
        {"32767", {}, {"C0 81", "C0 82"}, 32767},
        {"2.5", {}, {"C0 81", "C0 82"}, 2},
        {"3.5", {}, {"C0 81", "C0 82"}, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        prompter.clear();
        CommandListModel list(Dialect::I2C);
        list.setLines({QStringLiteral("T<:000001:C0 81:%1 'read").arg(QLatin1String(c.count)),
                       "T<:000000:C0 82:0 'next"});
        FakeMaster master(list);
        CommandListSequencer seq(&list, &master);
        seq.runCommandList();
        EXPECT_EQ(master.frames(), c.sent);
        EXPECT_EQ(prompter.msgBoxTexts(), c.box.isEmpty() ? QStringList() : QStringList{c.box});
        if (!master.sent.isEmpty() && master.sent[0].frame.frame == "C0 81") {
            EXPECT_EQ(master.sent[0].frame.bytesToReceive, c.bytes);
        }
    }
}

// "Send Check Sum" alone decides: ticked, every line gets a checksum computed
// and appended, also one whose last byte happens to equal the checksum of the
// bytes before it; unticked, every line goes as it stands.
TEST_F(SequencerTest, TheSendChecksumBoxAloneDecidesTheChecksum) {
    const QStringList frames = {
        "3C 80 81 FD",     // last byte equals the classic checksum of 80 81
        "3C FF 01 FE",     // the same, with a carry
        "3C,80 , 81,FD",
        "3C 80 81",
        "7D",
    };
    for (bool box : {true, false}) {
        SCOPED_TRACE(box ? "ticked" : "unticked");
        CommandListModel list(Dialect::LIN);
        QStringList lines;
        for (const QString &f : frames)
            lines << QStringLiteral("T<:000040:%1'typed'").arg(f);
        list.setLines(lines);
        FakeMaster master(list);
        master.checksum = box;
        CommandListSequencer seq(&list, &master);
        seq.runCommandList();
        ASSERT_EQ(master.sent.size(), frames.size());
        for (int i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(master.sent[i].frame.frame, frames[i]);
            EXPECT_EQ(master.sent[i].frame.checkSum, box ? -1 : -2) << frames[i].toStdString();
            EXPECT_EQ(master.sent[i].frame.description, "typed");
        }
        EXPECT_EQ(master.sent[1].atMs - master.sent[0].atMs, 40.0);
    }
}

// The box is read when the frame goes: switched during a line's delay, the
// frame after the delay goes as the box stands then, both ways.
TEST_F(SequencerTest, TheSendChecksumBoxCountsAsItStandsWhenTheFrameGoes) {
    for (bool before : {true, false}) {
        SCOPED_TRACE(before ? "unticked during the delay" : "ticked during the delay");
        CommandListModel list(Dialect::LIN);
        list.setLines({"T<:000000:3C 01'first'", "T<:001000:3C 02'second'", "T<:000100:3C 03'third'"});
        FakeMaster master(list);
        master.checksum = before;
        CommandListSequencer seq(&list, &master);
        const double start = now();
        vclock->at(start + 500, [&] { master.checksum = !before; });
        seq.runCommandList();
        ASSERT_EQ(master.sent.size(), 3);
        EXPECT_EQ(master.sent[0].frame.checkSum, before ? -1 : -2);
        EXPECT_EQ(master.sent[1].atMs - start, 1000.0);
        EXPECT_EQ(master.sent[1].frame.checkSum, before ? -2 : -1);
        EXPECT_EQ(master.sent[2].frame.checkSum, before ? -2 : -1);
    }
}

TEST_F(SequencerTest, ControlButtonsFollowTheRun) {
    CommandListModel list(Dialect::I2C);
    list.setLines({"T<:000000:C0 01:0 'a", "T<:002000:C0 02:0 'b"});
    FakeMaster master(list);
    CommandListSequencer seq(&list, &master);
    RunHaltCtrl ctrl;
    seq.attachControl(&ctrl);
    ctrl.show();
    QList<QList<bool>> statesDuring;
    master.onSend = [&] { statesDuring.append({ctrl.RunEnabled(), ctrl.PauseEnabled(), ctrl.StopEnabled()}); };
    auto *pause = ctrl.findChild<QToolButton *>("cmdPause");
    auto *run = ctrl.findChild<QToolButton *>("cmdRun");
    ASSERT_TRUE(pause && run);
    // The user pauses from the control during the second line's gap.
    vclock->at(500, [&] { QTest::mouseClick(pause, Qt::LeftButton); });
    QTest::mouseClick(run, Qt::LeftButton);
    EXPECT_EQ(statesDuring, QList<QList<bool>>({{false, true, true}}));
    EXPECT_EQ(master.sent.size(), 1);
    EXPECT_TRUE(ctrl.RunEnabled());
    EXPECT_FALSE(ctrl.PauseEnabled());
    EXPECT_FALSE(ctrl.StopEnabled());
    QTest::mouseClick(run, Qt::LeftButton);
    EXPECT_EQ(master.sent.size(), 2);
}

TEST_F(SequencerTest, EmptyListRunsAndStops) {
    CommandListModel list(Dialect::I2C);
    FakeMaster master(list);
    CommandListSequencer seq(&list, &master);
    RunHaltCtrl ctrl;
    seq.attachControl(&ctrl);
    QSignalSpy started(&seq, &CommandListSequencer::runStarted);
    QSignalSpy finished(&seq, &CommandListSequencer::runFinished);
    seq.runEvent();
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(master.sent.isEmpty());
    EXPECT_TRUE(ctrl.RunEnabled());
    seq.stopEvent();
    EXPECT_EQ(seq.runState(), 0);
    EXPECT_EQ(list.currentLine(), 0);
    EXPECT_EQ(list.selectedLine(), -1);
}

// Whatever runs inside a wait line's wait: the run survives it or ends, and
// nothing it held is used after it went (the sanitizer build checks that).
TEST_F(SequencerTest, ClicksStopsAndRemovalsInsideAWait) {
    struct Case {
        const char *name;
        std::function<void(CommandListModel *&, CommandListSequencer *&)> inside;
        QStringList frames;   // sent over the whole run
    };
    const QList<Case> cases = {
        {"stop", [](CommandListModel *&, CommandListSequencer *&s) { s->stopEvent(); }, {"C0 81"}},
        {"second run", [](CommandListModel *&, CommandListSequencer *&s) { s->runEvent(); }, {"C0 81", "C0 82"}},
        {"list deleted",
         [](CommandListModel *&l, CommandListSequencer *&) {
             delete l;
             l = nullptr;
         },
         {"C0 81"}},
        {"sequencer deleted",
         [](CommandListModel *&, CommandListSequencer *&s) {
             delete s;
             s = nullptr;
         },
         {"C0 81"}},
    };
    for (const Case &c : cases) {
        auto *list = new CommandListModel(Dialect::I2C);
        list->setLines({"T<:000000:C0 81:0 'first", "W=:000500:*** WAIT ***", "T<:000000:C0 82:0 'second"});
        FakeMaster master(*list);
        auto *seq = new CommandListSequencer(list, &master);
        vclock->at(now() + 100, [&] { c.inside(list, seq); });
        CommandListSequencer *running = seq;
        running->runCommandList();
        EXPECT_EQ(master.frames(), c.frames) << c.name;
        // Dummy frames held for the wait are given back, whatever went meanwhile.
        EXPECT_EQ(master.holds, QList<bool>({true, false})) << c.name;
        delete seq;
        delete list;
    }
}
