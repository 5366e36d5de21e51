// The history log: the lines the window writes and their replay against the
// simulated target.
#include "W2TapTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace kx;
using namespace kx::test;

namespace {

// Second line of the boxes for a line that cannot be parsed or is unknown. Overflow, time-out and
// port errors come without it, so the expected texts below add it case by case.
const QString kDoNotModify = QStringLiteral("(Do not manually modify the history log unless you know how to do it)");

} // namespace

// Feeds history lines to the window and compares what reached the target with what the line asked
// for. Most tests emit the log's request signal through replay(); ARunOfTheHistoryLog lets the log
// itself run its lines. The outcome is read in three places: the target's recorded frames, the
// history, and the scripted prompter, which answers the boxes and keeps their texts. The answer to
// a box decides the run status: vbYes gives rsRun, vbNo gives rsStop.
class ReplayTest : public W2TapFacadeTest {
protected:
    clsLogInterpret &log() { return *w().HistLog(); }
    frmLogInterpret &logWindow() { return *frmLogInterpret::of(log()); }
    // Replays one line as the log interpreter hands it over; returns Continue.
    enumRunStatus replay(QString line, enumRunStatus cont = rsRun) {
        // The handler changes both arguments in place, so they are read after the emit: cont then
        // holds its decision and line the upper-case text. This needs a direct connection, where
        // the slot has finished when emit returns.
        emit log().RunCommandRequest(line, cont);
        lastLine = line;
        return cont;
    }
    QString lastLine;
};

TEST_F(ReplayTest, OperationsWriteTheHistory) {
    target.setAddressRegister(0x3F);
    target.setRegister(0x05, bytes({0x0A, 0xFF}));
    tap.DeviceReset();
    EXPECT_EQ(tap.AddressRead(), 0x3F);
    tap.AddressWrite(0x05);
    target.setDataBytes(2);
    tap.DataRead(2, 2);
    // The brackets hold the code given to DataRead as two binary digits: 2 is written as 10. The
    // values are two hex digits per byte.
    EXPECT_EQ(history(), QStringList({"RESET", "ADRD: 3F", "ADWR: 05", "DTRD[10]: 0A FF"}));
    // Logging off: nothing more.
    ctl<QCheckBox>("chkLogEnable")->click();
    EXPECT_EQ(w().status(), QStringLiteral("Logging off"));
    tap.AddressWrite(0x06);
    tap.DeviceReset();
    EXPECT_EQ(history().size(), 4);
    // A failed operation adds no line.
    ctl<QCheckBox>("chkLogEnable")->click();
    target.setPollsBeforeAnswer(-1);
    hw().setDRtimeout(2);
    EXPECT_EQ(errorOf([&] { tap.DataRead(0, 1); }), kObjectErrorBase + 512 + 100);
    // Logging is on again here, so the count stays at 4 because of the time-out and not because of
    // the check box.
    EXPECT_EQ(history().size(), 4);
}

TEST_F(ReplayTest, EveryLineKindAgainstTheTarget) {
    target.setRegister(0x05, bytes({0x0A, 0xFF}));
    target.setAddressRegister(0x3F);
    for (bool check : {true, false}) {
        // A click toggles the box, so it is clicked only when its state differs from the wanted
        // one.
        if (ctl<QCheckBox>("chkReadValCheck")->isChecked() != check)
            ctl<QCheckBox>("chkReadValCheck")->click();
        target.clearRecord();
        prompter.clear();
        // The ADWR line of the previous round left 05 in the register; without this the second
        // round would read 05 instead of 3F.
        target.setAddressRegister(0x3F);
        EXPECT_EQ(replay("ADRD: 3F"), rsRun);
        EXPECT_EQ(replay("ADWR:05"), rsRun);
        EXPECT_EQ(replay("DTWR[01]: 0A FF"), rsRun);
        EXPECT_EQ(replay("DTRD[01]: 0A FF"), rsRun);
        EXPECT_EQ(replay("reset"), rsRun);
        EXPECT_EQ(lastLine, QStringLiteral("RESET"));
        EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 0) << check;
        EXPECT_EQ(target.frameTexts(), QStringList({"AR 3F", "AW 05", "DW[1] 0A FF p1", "DR[1] 0A FF p1", "RESET"}));
    }
    // Replayed lines add nothing to the history, and logging is on again.
    EXPECT_TRUE(history() == QStringList({""}) || history().isEmpty());
    EXPECT_TRUE(w().loggingOn());
}

TEST_F(ReplayTest, ReadCheck) {
    target.setAddressRegister(0x3F);
    prompter.answerMsgBox(vbNo);
    EXPECT_EQ(replay("ADRD: 40"), rsStop);
    EXPECT_EQ(prompter.last()->prompt,
              QStringLiteral("ERROR: Values do not match\r\n(The values in the Log do not match those I've just read "
                             "from the bus)\r\nContinue execution?"));
    // Nothing after the keyword reads as 0.
    target.setAddressRegister(0x00);
    prompter.clear();
    // Only a read line may end at the colon: the missing value counts as 0 and matches the
    // register. ADWR: without a value is a type mismatch, as ErrorBoxesSetContinue shows.
    EXPECT_EQ(replay("ADRD:"), rsRun);
    EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 0);
    // With the check off only the number of bytes counts.
    target.setRegister(0x00, bytes({0x01, 0x02}));
    prompter.answerMsgBox(vbYes);
    EXPECT_EQ(replay("DTRD[01]: 11 22", rsStop), rsRun);
    ctl<QCheckBox>("chkReadValCheck")->click();
    EXPECT_EQ(w().status(), QStringLiteral("Read values checking off"));
    prompter.clear();
    EXPECT_EQ(replay("DTRD[01]: 11 22"), rsRun);
    EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 0);
    // The line's 11 22 gave only the count of two; the buffer holds what the target sent.
    EXPECT_EQ(tap.TextData(), QStringLiteral("01 02"));
}

TEST_F(ReplayTest, ErrorBoxesSetContinue) {
    target.setPollsBeforeAnswer(0);
    struct Case {
        const char *line;
        QString text;
    } cases[] = {
        {"ADWR: 1FF", "ERROR (6): Overflow"},
        {"ADWR: ZZ", "ERROR (13): Type mismatch\r\n" + kDoNotModify},
        {"ADWR:", "ERROR (13): Type mismatch\r\n" + kDoNotModify},
        {"DTWR[x1]: 01", "ERROR (13): Type mismatch\r\n" + kDoNotModify},
        {"DTWR[21]: 01", "ERROR: Syntax error\r\n" + kDoNotModify},
        {"DTWR[01]- 01", "ERROR: Syntax error\r\n" + kDoNotModify},
        {"DTWR[01]: 0102", "ERROR: Syntax error\r\n" + kDoNotModify},
        {"DTWR[", "ERROR: Syntax error\r\n" + kDoNotModify},
        {"RESET ", "ERROR: Unknown command 'RESET '\r\n" + kDoNotModify},
        {"", "ERROR: Unknown command ''\r\n" + kDoNotModify},
        {"junk", "ERROR: Unknown command 'JUNK'\r\n" + kDoNotModify},
    };
    // Neighbouring cases differ in small ways. 1FF is valid hex but 511 does not fit a byte, so it
    // overflows, while ZZ is no number at all. In the brackets x1 is a type mismatch, but 21 is a
    // syntax error because 2 is no binary digit. RESET with a trailing blank is unknown because
    // the line is not trimmed, and junk is quoted in upper case.
    for (const Case &c : cases) {
        for (int answer : {vbYes, vbNo}) {
            prompter.clear();
            prompter.answerMsgBox(answer);
            // The status starts as the opposite of the expected one, so a handler that left it
            // alone would fail with either answer.
            EXPECT_EQ(replay(QLatin1String(c.line), answer == vbYes ? rsStop : rsRun), answer == vbYes ? rsRun : rsStop)
                << c.line;
            ASSERT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 1) << c.line;
            EXPECT_EQ(prompter.last()->prompt, c.text + QStringLiteral("\r\nContinue execution?")) << c.line;
            EXPECT_EQ(prompter.last()->title, QStringLiteral("Log Commands Processing"));
            EXPECT_EQ(prompter.last()->style, vbYesNo | vbExclamation);
            EXPECT_TRUE(w().loggingOn());
        }
    }
    // Markers of the log interpreter touch nothing.
    prompter.clear();
    EXPECT_EQ(replay("@RUN", rsStop), rsStop);
    EXPECT_EQ(replay("!WAIT=5", rsRun), rsRun);
    EXPECT_TRUE(prompter.asked().isEmpty());
}

TEST_F(ReplayTest, ALineRefusedForItsSyntaxLeavesTheBuffer) {
    tap.CopyData(bytes({0x77, 0x88}));
    prompter.answerMsgBox(vbNo);
    // The bytes 01 02 are well formed; had they been stored before the bad code 21 was noticed,
    // they would have replaced 77 88.
    replay("DTWR[21]: 01 02");
    EXPECT_EQ(tap.DataByte(0), 0x77);
    EXPECT_EQ(tap.DataByte(1), 0x88);
}

TEST_F(ReplayTest, TimeOutAndFailingResetAsk) {
    target.setPollsBeforeAnswer(-1);
    hw().setDWtimeout(3);
    prompter.answerMsgBox(vbNo);
    EXPECT_EQ(replay("DTWR[00]: 01"), rsStop);
    // The number is kObjectErrorBase + 512 + 100, with a base of -2147221504.
    EXPECT_EQ(prompter.last()->prompt,
              QStringLiteral("ERROR (-2147220892): W2-TAP read/write error (bus time-out)\r\nContinue execution?"));
    // A reset that the port refuses reaches the replay, and a caller.
    tap.setLPT2TARst(sig_11_Status_Busy);
    prompter.clear();
    prompter.answerMsgBox(vbNo);
    EXPECT_EQ(replay("RESET"), rsStop);
    ASSERT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 1);
    EXPECT_TRUE(prompter.last()->prompt.startsWith(QStringLiteral("ERROR (1001): Access denied to port ")));
    EXPECT_EQ(errorOf([&] { tap.DeviceReset(); }), 1001);
    // Only the button shows it in the window's own box.
    prompter.clear();
    ctl<QPushButton>("cmdReset")->click();
    EXPECT_EQ(prompter.last()->title, QStringLiteral("W2-TAP Interface Error"));
}

TEST_F(ReplayTest, ARunOfTheHistoryLog) {
    target.setAddressRegister(0x3F);
    tap.AddressRead();
    tap.AddressWrite(0x05);
    target.clearRecord();
    // AddressWrite left 05 in the register. The logged read expects 3F, and with the read check on
    // a difference would open a box.
    target.setAddressRegister(0x3F);
    logWindow().Jump(0);
    log().RunExecution();
    EXPECT_EQ(target.frameTexts(), QStringList({"AR 3F", "AW 05"}));
    EXPECT_EQ(history(), QStringList({"ADRD: 3F", "ADWR: 05"}));
    // A lower-case line is stored upper-case once replayed.
    log().ReplaceLine(1, QStringLiteral("adwr: 07"));
    // Lines count from 0, so the range 1 to 1 replays just the replaced line; the handler's
    // upper-case text then goes back into the log.
    log().RunExecution(1, 1);
    EXPECT_EQ(history().at(1), QStringLiteral("ADWR: 07"));
}

TEST_F(ReplayTest, HistoryMenuAndHideRequest) {
    auto *menu = ctl<QAction>("mnuHistLog");
    EXPECT_FALSE(menu->isChecked());
    EXPECT_FALSE(logWindow().isVisible());
    menu->trigger();
    EXPECT_TRUE(menu->isChecked());
    EXPECT_TRUE(logWindow().isVisible());
    logWindow().close();  // the log asks to be hidden
    EXPECT_FALSE(menu->isChecked());
    EXPECT_FALSE(logWindow().isVisible());
    menu->trigger();
    tap.Hide();
    EXPECT_FALSE(logWindow().isVisible());
    // The log window was open when the main window was hidden, so it returns with it.
    tap.Show();
    EXPECT_TRUE(logWindow().isVisible());
}
