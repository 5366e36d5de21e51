// The command-log player on the virtual clock: the I2C commander replaying its
// log to the simulated chip through the real master, its run control clicked
// offscreen; the LIN player's hooks against a recording host.
#include "M801TestSupport.h"

#include "CommandFiles.h"
#include "CommandLogPlayer.h"
#include "clsStack.h"
#include "QtPrinters.h"
#include "kxTestFiles.h"
#include "kxTextFile.h"

#include <QCheckBox>
#include <QLineEdit>

using namespace kx::test;
using kx::sim::ScriptedPrompter;
using kxgui::CommanderDialect;
using kxgui::CommandLogModel;
using kxgui::CommandLogPlayer;

namespace {

const QString kHardStop = "T<:000500:C0 85:0 'HardStop";
const QString kHardStopNow = "T<:000000:C0 85:0 'HardStop";
const QString kReset120 = "T<:000120:C0 86:0 'ResetPosition";
const QString kEndRepeat = "End Repeat:000000:--- End Repeat ---";

QString repeat(int n) { return CommandLogModel::repeatLine(n); }
QString wait(int ms) { return CommandLogModel::waitLine(ms); }

class PlayerTest : public M801Test {
public:
    QList<double> sentAt;  // virtual time of each frame the master sent

    void SetUp() override {
        M801Test::SetUp();
        QObject::connect(master.get(), qOverload<const QVariant &>(&clsI2C::logentry), [this](const QVariant &l) {
            if (l.toString().startsWith("T<:"))
                sentAt << vclock->nowMs();
        });
    }
    void run() { click(runButton("cmdRun")); }
    void pause() { click(runButton("cmdPause")); }
    void stop() { click(runButton("cmdStop")); }
    CommandLogPlayer &player() const { return logTools().player(); }
    RunHaltCtrl *control() const { return ctl<RunHaltCtrl>("cmdCtrlRun"); }
    int sent(const char *command) const { return int(chip->commands().count(command)); }
    void expectEnded() const {
        EXPECT_FALSE(logModel().playing());
        EXPECT_FALSE(window->IsBusy());
        EXPECT_TRUE(control()->RunEnabled());
        EXPECT_TRUE(control()->PauseEnabled());
        EXPECT_FALSE(control()->StopEnabled());
    }
};

} // namespace

TEST_F(PlayerTest, FirstFrameGoesAtOnceTheNextAfterItsPause) {
    setLog({kHardStop, kReset120});
    const double start = vclock->nowMs();
    run();
    ASSERT_EQ(sentAt.size(), 2);
    EXPECT_LT(sentAt[0] - start, 120);
    EXPECT_GE(sentAt[1] - sentAt[0], 120);
    EXPECT_LT(sentAt[1] - sentAt[0], 240);
    EXPECT_EQ(chip->commands(), (QStringList{"HardStop", "ResetPosition"}));
    EXPECT_TRUE(chip->refused().isEmpty());
    // The replayed frames' lines are not added to the log.
    EXPECT_EQ(logLines(), (QStringList{kHardStop, kReset120}));
    EXPECT_EQ(logModel().cursor(), -1);
    EXPECT_EQ(player().runState(), 1);
    expectEnded();
}

TEST_F(PlayerTest, RepeatBlocksCountAndNest) {
    setLog({repeat(3), kHardStop, kEndRepeat});
    run();
    EXPECT_EQ(sent("HardStop"), 3);
    EXPECT_EQ(logModel().line(2), "End Repeat:000003:--- End Repeat ---");
    // A run after one that reached the end starts at the first line again.
    run();
    EXPECT_EQ(sent("HardStop"), 6);
    EXPECT_EQ(logModel().line(2), "End Repeat:000006:--- End Repeat ---");

    chip->clearRecords();
    setLog({repeat(2), kHardStop, repeat(3), kReset120, kEndRepeat, kEndRepeat});
    run();
    EXPECT_EQ(sent("HardStop"), 2);
    EXPECT_EQ(sent("ResetPosition"), 6);
    EXPECT_EQ(player().repeatStack().Count().toInt(), 0);
}

TEST_F(PlayerTest, ForeverRunsUntilPauseAndResumesWithItsCounts) {
    setLog({repeat(0), kHardStopNow, wait(1000), kEndRepeat});
    const double start = vclock->nowMs();
    vclock->at(start + 2500, [this] {
        // Running: run off, pause and stop on; the window is busy.
        EXPECT_FALSE(control()->RunEnabled());
        EXPECT_TRUE(control()->PauseEnabled());
        EXPECT_TRUE(control()->StopEnabled());
        EXPECT_TRUE(window->IsBusy());
        pause();
    });
    run();
    // The pause cut the third wait short.
    EXPECT_LT(vclock->nowMs() - start, 2700);
    EXPECT_EQ(sent("HardStop"), 3);
    EXPECT_EQ(player().runState(), 0);
    EXPECT_EQ(player().repeatStack().Count().toInt(), 1);
    expectEnded();

    // Resume keeps the block going; stop ends it and empties the stack.
    vclock->at(vclock->nowMs() + 1500, [this] { stop(); });
    pause();
    EXPECT_EQ(sent("HardStop"), 5);
    EXPECT_EQ(player().runState(), 0);
    EXPECT_EQ(player().repeatStack().Count().toInt(), 0);
    expectEnded();
}

TEST_F(PlayerTest, AStopDuringARepeatEndEndsTheRunQuietly) {
    const char *counts[] = {"000000", "-1", "1e12", "000003"};
    for (const char *count : counts) {
        SCOPED_TRACE(count);
        chip->clearRecords();
        prompter.clear();
        setLog({QStringLiteral("Repeat:%1:--- Repeat ---").arg(QLatin1String(count)), kHardStopNow, kEndRepeat});
        // The Stop is clicked while the End Repeat line lets events run.
        const QMetaObject::Connection c =
            QObject::connect(&logModel(), &QAbstractItemModel::dataChanged, control(), [this](const QModelIndex &i) {
                if (i.row() == 2)
                    QMetaObject::invokeMethod(control(), [this] { stop(); }, Qt::QueuedConnection);
            });
        run();
        QObject::disconnect(c);
        EXPECT_EQ(prompter.count(ScriptedPrompter::Asked::MsgBox), 0) << prompter.msgBoxTexts().join('|').toStdString();
        EXPECT_EQ(sent("HardStop"), 1);
        EXPECT_EQ(logModel().line(2), "End Repeat:000001:--- End Repeat ---");
        EXPECT_EQ(player().runState(), 0);
        EXPECT_EQ(player().repeatStack().Count().toInt(), 0);
        expectEnded();
    }
}

TEST_F(PlayerTest, AnEndRepeatWithoutItsRepeatLineEndsTheRunNamingIt) {
    setLog({repeat(2), kHardStopNow, wait(100), kReset120, kEndRepeat});
    // Paused in the block's wait; the user then deletes the Repeat line and resumes.
    vclock->at(vclock->nowMs() + 50, [this] { pause(); });
    run();
    ASSERT_EQ(player().repeatStack().Count().toInt(), 1);
    logModel().DeleteLogLine(0);
    logModel().selectLine(2);
    pause();
    EXPECT_EQ(sent("HardStop"), 1);
    EXPECT_EQ(sent("ResetPosition"), 1);
    ASSERT_EQ(prompter.count(ScriptedPrompter::Asked::MsgBox), 1);
    EXPECT_EQ(prompter.last()->prompt, "5:No Repeat line opens the block that the End Repeat line @3 closes");
    EXPECT_EQ(prompter.last()->title, "frmI2C/RunLog");
    EXPECT_EQ(logModel().cursor(), 3);
    expectEnded();
}

TEST_F(PlayerTest, BreakpointEndsTheRunAndIsNotPlayedAgain) {
    setLog({kHardStop, "Break point", "R>:      :81 60", kReset120});
    run();
    EXPECT_EQ(chip->commands(), QStringList{"HardStop"});
    EXPECT_EQ(logModel().cursor(), 3);
    EXPECT_EQ(window->logView()->currentRow(), 3);
    run();
    EXPECT_EQ(chip->commands(), (QStringList{"HardStop", "ResetPosition"}));
    // The first frame of a run goes without its recorded pause.
    EXPECT_LT(sentAt[1] - sentAt[0], 120);
}

TEST_F(PlayerTest, SingleStepPlaysOneLineSkippingWaitsAndPauses) {
    ctl<QCheckBox>("chkSingleStep")->setChecked(true);
    setLog({kHardStop, "R>:      :00", wait(1000), kReset120});
    run();
    EXPECT_EQ(chip->commands(), QStringList{"HardStop"});
    EXPECT_EQ(logModel().cursor(), 2);
    const double before = vclock->nowMs();
    run();
    EXPECT_LT(vclock->nowMs() - before, 100);
    EXPECT_EQ(logModel().cursor(), 3);
    run();
    EXPECT_EQ(chip->commands(), (QStringList{"HardStop", "ResetPosition"}));
    EXPECT_LT(vclock->nowMs() - before, 100);
}

// A line whose frame holds a token that is no hex reaches no chip: stepping
// onto "ZZ 85" shows one message and sends nothing, not even to the
// general-call address, where every chip would take 85 as HardStop.
TEST_F(PlayerTest, AFrameWithATokenThatIsNoHexReachesNoChip) {
    ctl<QCheckBox>("chkSingleStep")->setChecked(true);
    // Nor does one whose token is only partly hex: "0xC2" once read as 00, the
    // general call, and every chip took 85 as HardStop.
    const QStringList bad = {"T<:000000:ZZ 85:0",   "T<:000000:C0 ZZ 85:0", "T<:000000:0xC2 85:0",
                             "T<:000000:C0 1G:0",   "T<:000000:0x C0 85:0", "T<:000000:C0 ZZ YY 85:0",
                             "T<:000000:C0 0x:0"};
    setLog(bad + QStringList{kReset120});
    for (int step = 0; step < int(bad.size()); ++step) {
        SCOPED_TRACE(step);
        prompter.clear();
        run();
        EXPECT_TRUE(chip->commands().isEmpty()) << chip->commands().join(' ').toStdString();
        EXPECT_TRUE(chip->slave().trace().isEmpty()) << chip->slave().trace().join(' ').toStdString();
        ASSERT_EQ(prompter.msgBoxTexts().size(), 1);
        EXPECT_TRUE(prompter.msgBoxTexts().first().startsWith("ParseByteFromHexStream: Incorrect data: "));
    }
    run();
    EXPECT_EQ(chip->commands(), QStringList{"ResetPosition"});
}

TEST_F(PlayerTest, EmptyLogEndsAtOnceWithTheCursorBeforeTheStart) {
    run();
    EXPECT_EQ(logModel().cursor(), -1);
    EXPECT_TRUE(chip->commands().isEmpty());
    expectEnded();
}

TEST_F(PlayerTest, StateTableOfTheRunControl) {
    setLog({kHardStop});
    run();  // Ended: state 1
    ASSERT_EQ(player().runState(), 1);
    pause();  // Ended, pause: Idle without a run
    EXPECT_EQ(player().runState(), 0);
    EXPECT_EQ(sent("HardStop"), 1);
    pause();  // Idle, pause: a run with the stack kept
    EXPECT_EQ(sent("HardStop"), 2);
    EXPECT_EQ(player().runState(), 1);
    player().stopEvent();  // Ended, stop: Idle
    EXPECT_EQ(player().runState(), 0);

    // A run event while a run is active is refused; the main window's stop ends it.
    setLog({repeat(0), kHardStopNow, wait(100), kEndRepeat});
    vclock->at(vclock->nowMs() + 250, [this] {
        player().runEvent();
        window->StopPlayer();
    });
    const int before = sent("HardStop");
    run();
    EXPECT_EQ(sent("HardStop") - before, 3);
    EXPECT_EQ(player().runState(), 0);
    expectEnded();
}

// The window closed or deleted while the player waits: closing only hides it
// and the run goes on; deleting it ends the run, and nothing of the window or
// its player is used afterwards (the sanitizer build checks that).
TEST_F(PlayerTest, TheWindowClosedOrDeletedInsideAWait) {
    const QString kReset500 = "T<:000500:C0 86:0 'ResetPosition";
    const struct {
        const char *name;
        QStringList log;
        bool deleted;
        QStringList sent;
    } cases[] = {
        {"deleted in a wait line", {kHardStopNow, wait(500), kReset120}, true, {"HardStop"}},
        {"deleted in a frame's pause", {kHardStopNow, kReset500}, true, {"HardStop"}},
        {"closed in a wait line", {kHardStopNow, wait(500), kReset120}, false, {"HardStop", "ResetPosition"}},
        {"closed in a frame's pause", {kHardStopNow, kReset500}, false, {"HardStop", "ResetPosition"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        makeWindow();
        chip->clearRecords();
        setLog(c.log);
        bool acted = false;
        vclock->at(vclock->nowMs() + 200, [&] {
            acted = true;
            if (c.deleted)
                window.reset();
            else
                window->close();
        });
        run();
        EXPECT_TRUE(acted);
        EXPECT_EQ(chip->commands(), c.sent);
        if (c.deleted)
            continue;
        EXPECT_FALSE(window->isVisible());
        expectEnded();
    }
}

// The message about a token that is no hex lets events run in the middle of
// a line: a Stop in it ends the run, a window closed in it (which only hides
// it) plays on, and one deleted in it ends the run with nothing more sent.
TEST_F(PlayerTest, WhatHappensWhileTheMessageOfATokenThatIsNoHexIsShown) {
    const struct {
        const char *name;
        std::function<void()> inTheBox;
        bool deleted;
        QStringList sent;
    } cases[] = {
        {"Stop clicked", [this] { stop(); }, false, {}},
        {"window closed", [this] { window->close(); }, false, {"ResetPosition"}},
        {"window deleted", [this] { window.reset(); }, true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        makeWindow();
        chip->clearRecords();
        setLog({"T<:000000:C0 ZZ 85:0", kReset120});
        prompter.clear();
        prompter.whileNextBoxIsOpen(c.inTheBox);
        run();
        ASSERT_EQ(prompter.msgBoxTexts().size(), 1);
        EXPECT_TRUE(prompter.msgBoxTexts().first().startsWith("ParseByteFromHexStream: Incorrect data: "));
        EXPECT_EQ(chip->commands(), c.sent);
        if (c.deleted)
            continue;
        expectEnded();
    }
}

TEST_F(PlayerTest, ARunEndedByAnErrorCanBeRunAgain) {
    setLog({kHardStop, "T<:000010:C0 86:40000 'too many bytes", kReset120});
    run();
    ASSERT_EQ(prompter.count(ScriptedPrompter::Asked::MsgBox), 1);
    EXPECT_EQ(prompter.last()->prompt, "6:Overflow");
    EXPECT_EQ(prompter.last()->title, "frmI2C/RunLog");
    EXPECT_EQ(chip->commands(), QStringList{"HardStop"});
    EXPECT_EQ(logModel().cursor(), 1);
    EXPECT_EQ(window->logView()->currentRow(), 1);
    expectEnded();
    logModel().setLine(1, "T<:000010:C0 86:0 'ResetPosition");
    run();
    EXPECT_EQ(chip->commands(), (QStringList{"HardStop", "ResetPosition", "ResetPosition"}));
}

TEST_F(PlayerTest, MalformedLinesEndTheRun) {
    setLog({"End Repeat", "Repeat:xyz", "W=:-5:x", "T<:abc", "TT", "B", kHardStop});
    run();
    EXPECT_TRUE(chip->commands().isEmpty());
    EXPECT_EQ(logModel().cursor(), 6);
    expectEnded();
}

TEST_F(PlayerTest, LabViewFramesSeparatedByTabsReplayWhole) {
    const QString path = tempPath("labview.log");
    ASSERT_NO_FATAL_FAILURE(writeBytes(path, "Commands Sent\r\nC0\t85\r\nC0\t86\r\nCommands Received\r\n"));
    logTools().LoadLogFile(path);
    logModel().setCursor(0);
    run();
    EXPECT_EQ(chip->commands(), (QStringList{"HardStop", "ResetPosition"}));
    EXPECT_TRUE(chip->refused().isEmpty());
}

TEST_F(PlayerTest, ReadCommandsReplayWithTheirByteCount) {
    setLog({"T<:000000:C0 81:8 'GetFullStatus"});
    run();
    EXPECT_EQ(chip->commands(), QStringList{"GetFullStatus1"});
    // The master read the chip's eight answer bytes after the read address.
    ASSERT_FALSE(logWithTag("R>:").isEmpty());
    const QString answer = logWithTag("R>:").last();
    EXPECT_EQ(answer.mid(answer.lastIndexOf(':') + 1).split(' ', Qt::SkipEmptyParts).size(), 9) << answer.toStdString();
}

TEST(PlayerParse, LineTakenApart) {
    const auto p = CommandLogPlayer::parse(CommanderDialect::I2C, "\"T<:000120:C0\t81:8 'GetFullStatus' more\"", false);
    EXPECT_EQ(p.pause, 120);
    EXPECT_EQ(p.text, "T<:000120:C0:81:8");
    EXPECT_EQ(p.description, "GetFullStatus");
    EXPECT_EQ(CommandLogPlayer::parse(CommanderDialect::I2C, "T<:000120:C0 81:8 'x", false).bytesToReceive, 8);
    EXPECT_EQ(CommandLogPlayer::parse(CommanderDialect::I2C, "T<:000120:C0 81:8 'x", true).pause, 0);
    EXPECT_EQ(CommandLogPlayer::parse(CommanderDialect::I2C, "T<:12.5:C0 81:8 'x", false).pause, 12);
    const auto id = CommandLogPlayer::parseLid("Lid:Id=1Fh; Adr=05h; Broad=1h; Cmd=22h; ROMptr=3Ah", "General");
    EXPECT_EQ(id.id, 0x1F);
    EXPECT_EQ(id.adr, 5);
    EXPECT_EQ(id.broad, 1);
    EXPECT_EQ(id.cmd, 0x22);
    EXPECT_EQ(id.romPtr, 0x3A);
    EXPECT_EQ(id.description, "General");
}

TEST(PlayerParse, ARecordedLinLineIsKnownByItsForm) {
    const struct {
        const char *line;
        bool recorded;
    } cases[] = {
        {"T<:000140:3C 01 02 FC'Set position", true},  // as the master writes it
        {"T<:      :3C 01 02 FC'", true},              // saved and loaded again
        {"\"T<\t000140\t3C 01 02 FC'Set: position\"", true},
        {"T<:000040:7D'DataRequest", true},
        {"T<:      :3C 80 89 85 C1 C4 06 00 E3", false},  // a LabVIEW import
        {"T<:000000:3C 80 84 'typed", false},
        {"T<:000000:3C 80 84:'x", false},
        {"T<:000000'x:3C 80 84", false},
        {"T<:000000", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CommandLogPlayer::parse(CommanderDialect::LIN, QString::fromLatin1(c.line), false).recorded,
                  c.recorded)
            << c.line;
}

// ---- The LIN player's hooks ----------------------------------------------------------------

namespace {

class RecordingHost : public CommandLogPlayer::Host {
public:
    struct Frame {
        QString frame;
        int bytes;
        QString description;
        double at;
    };
    kx::sim::VirtualClock *clock = nullptr;
    QList<Frame> frames;
    QList<kxgui::AssignedIdLine> ids;
    bool dummies = true;
    void sendLoggedFrame(const QString &f, int b, const QString &d, bool) override {
        frames.append({f, b, d, clock->nowMs()});
    }
    bool dummyFrames() const override { return dummies; }
    void setDummyFrames(bool on) override { dummies = on; }
    void addAssignedId(const kxgui::AssignedIdLine &id) override { ids << id; }
};

class LinPlayerTest : public KxTest {
protected:
    RecordingHost host;
    std::unique_ptr<CommandLogModel> log;
    std::unique_ptr<CommandLogPlayer> player;

    void make(CommanderDialect d) {
        useVirtualClock();
        host.clock = vclock.get();
        log = std::make_unique<CommandLogModel>(d);
        player = std::make_unique<CommandLogPlayer>(*log, host);
    }
};

} // namespace

TEST_F(LinPlayerTest, WaitSwitchesDummyFramesOffAndLidEntersTheIdentifier) {
    make(CommanderDialect::LIN);
    log->setLines({"W=:000100:*** WAIT ***",
                   "Lid:Id=1Fh; Adr=05h; Broad=0h; Cmd=00h; ROMptr=00h 'General purp. 2bytes",
                   "T<:000012:3C 01 02'SetPosition"});
    bool dummiesDuringWait = true;
    vclock->at(50, [&] { dummiesDuringWait = host.dummies; });
    player->runEvent();
    EXPECT_FALSE(dummiesDuringWait);
    EXPECT_TRUE(host.dummies);
    ASSERT_EQ(host.ids.size(), 1);
    EXPECT_EQ(host.ids[0].id, 0x1F);
    EXPECT_EQ(host.ids[0].adr, 5);
    EXPECT_EQ(host.ids[0].description, "General purp. 2bytes");
    ASSERT_EQ(host.frames.size(), 1);
    EXPECT_EQ(host.frames[0].frame, "3C 01 02");
    EXPECT_EQ(host.frames[0].description, "SetPosition");
    EXPECT_EQ(host.frames[0].bytes, 0);
    EXPECT_GE(host.frames[0].at, 112);
}

TEST_F(LinPlayerTest, I2CPlayerPassesLidLinesOver) {
    make(CommanderDialect::I2C);
    log->setLines({"Lid:Id=1Fh; Adr=05h; Broad=0h; Cmd=00h; ROMptr=00h 'x", "T<:000000:C0 85:0 'HardStop"});
    player->runEvent();
    EXPECT_TRUE(host.ids.isEmpty());
    ASSERT_EQ(host.frames.size(), 1);
    EXPECT_EQ(host.frames[0].frame, "C0 85");
}

TEST_F(LinPlayerTest, FindMatchingRepeatSkipsInnerBlocks) {
    make(CommanderDialect::LIN);
    log->setLines({"Repeat:000002", "T<:0:1", "Repeat:000003", "T<:0:2", "End Repeat", "End Repeat", "End Repeat"});
    EXPECT_EQ(player->FindMatchingRepeat(4), 2);
    EXPECT_EQ(player->FindMatchingRepeat(5), 0);
    EXPECT_EQ(player->FindMatchingRepeat(6), -1);
    EXPECT_EQ(player->FindMatchingRepeat(0), -1);
}
