// The test port's session on its own: the simulated target on the register-file
// port, a simulated panel, and no W2TAP window.
#include "W2TapTestSupport.h"

#include "SimW2TAPPanel.h"
#include "kxControls.h"
#include "w2tap/W2TAPSession.h"

using namespace kx;
using namespace kx::test;

// Runs W2TAPSession without its window: commands go through the session to the simulated target,
// and a simulated panel takes the texts, colours and status that the session reports. The tests
// compare the panel, the target's frames and the history log, and two of them also check that no
// frmW2TAP appeared. Replay is tried both as a run of the log and by calling ReplayCommand
// directly. SetUp ends by clearing the records, so the frames a test reads come from its own
// commands.
class W2TapSessionTest : public W2TapTest {
protected:
    void SetUp() override {
        W2TapTest::SetUp();
        session.setPanel(&panel);
        session.Init(&lpt);
        // The reset line is on no port signal: the host pulses it.
        QObject::connect(session.TAPhw(), &clsW2TAPhw::TAPReset, &session, [this] { target.resetPulse(); });
        // Enabling the port's inversion masks gave the clock a pulse: the device starts afresh.
        target.resync();
        target.clearRecord();
        port.clearTrace();
        // Taken at the end of SetUp, so madeAWindow() reports windows that appear during the test
        // body.
        windowsBefore = w2tapWindows();
    }
    // The log has a form of its own, which does not count as a W2TAP window because w2tapWindows()
    // goes by the object name.
    QStringList history() const { return frmLogInterpret::of(*session.HistLog())->lines(); }
    static QList<QWidget *> w2tapWindows() {
        QList<QWidget *> out;
        for (QWidget *form : kx::libraryForms())
            if (form->objectName() == QLatin1String("frmW2TAP"))
                out << form;
        return out;
    }
    // Windows of earlier tests may still wait for their deletion.
    bool madeAWindow() const {
        for (QWidget *form : w2tapWindows())
            if (!windowsBefore.contains(form))
                return true;
        return false;
    }
    // Used for comparing addresses only; a window in this list may be deleted in the meantime and
    // must not be dereferenced.
    QList<QWidget *> windowsBefore;

    // Declared before session and therefore destroyed after it, so the panel pointer held by the
    // session stays valid for the session's whole life.
    sim::SimW2TAPPanel panel;
    W2TAPSession session;
};

TEST_F(W2TapSessionTest, CommandsReachTheTargetAndThePanel) {
    target.setAddressRegister(0x3F);
    target.setRegister(0x05, bytes({0x0A, 0xFF}));
    EXPECT_EQ(session.AddressRead(), 0x3F);
    EXPECT_EQ(panel.addressText, QStringLiteral("3F"));
    EXPECT_EQ(panel.addressColour, W2TAPPanel::ReadColour);
    EXPECT_EQ(panel.status(), QStringLiteral("Addres Read finished"));

    session.AddressWrite(0x05);
    EXPECT_EQ(panel.addressText, QStringLiteral("05"));
    EXPECT_EQ(panel.addressColour, W2TAPPanel::WrittenColour);

    target.setDataBytes(2);
    // The first argument is the code shown as DR[2] in the frame and as lenBits on the panel; the
    // second is the number of bytes. They are independent, though both are 2 here.
    session.DataRead(2, 2);
    EXPECT_EQ(session.Data().left(2), bytes({0x0A, 0xFF}));
    EXPECT_EQ(session.definedBytes(), 2);
    EXPECT_EQ(panel.dataText, QStringLiteral("0A FF"));
    EXPECT_EQ(panel.dataColour, W2TAPPanel::ReadColour);
    EXPECT_EQ(panel.lenBits, 2);
    EXPECT_EQ(panel.lengthText, QStringLiteral("2"));

    // Withdraws the two-byte setting made for the read, as the write that follows carries three
    // bytes.
    target.setDataBytes(std::nullopt);
    session.CopyData(bytes({0x01, 0xA0, 0x7F}), 3);
    session.DataWrite(2, 3);
    EXPECT_EQ(panel.dataText, QStringLiteral("01 A0 7F"));
    EXPECT_EQ(panel.dataColour, W2TAPPanel::WrittenColour);
    EXPECT_EQ(panel.status(), QStringLiteral("Data Write finished"));

    session.ResetDevice();
    EXPECT_EQ(panel.addressText, QString());
    EXPECT_EQ(panel.dataText, QString());
    // The write before had set the length to 3; the reset brings it back to 1 along with the empty
    // texts.
    EXPECT_EQ(session.transferLength(), 1);
    EXPECT_EQ(panel.status(), QStringLiteral("Device Reset command executed"));

    EXPECT_EQ(target.frameTexts(), QStringList({"AR 3F", "AW 05", "DR[2] 0A FF p1", "DW[2] 01 A0 7F p1", "RESET"}));
    EXPECT_FALSE(madeAWindow());
}

TEST_F(W2TapSessionTest, FormattedDataAndRefusedTransfers) {
    struct Case {
        const char *name;
        QByteArray defined;
        qint16 length;
        QString text;
    } cases[] = {
        {"two of four", bytes({0x0A, 0x1B}), 4, QStringLiteral("0A 1B xx xx")},
        {"none of three", QByteArray(), 3, QStringLiteral("xx xx xx")},
        {"more than the length", bytes({1, 2, 3}), 2, QStringLiteral("01 02")},
        {"length 0", bytes({1}), 0, QString()},
    };
    // The text has one group for each byte of the transfer length, and bytes that are not defined
    // show as xx. Two defined bytes at length 4 give 0A 1B xx xx, three at length 2 are cut to 01
    // 02, and length 0 gives an empty text.
    for (const Case &c : cases) {
        session.CopyData(c.defined, c.defined.size());
        session.setDefinedBytes(qint16(c.defined.size()));
        session.setTransferLength(c.length);
        EXPECT_EQ(panel.dataText, c.text) << c.name;
        // Neither the read nor the written colour: these bytes were set by the caller and have not
        // been on the bus.
        EXPECT_EQ(panel.dataColour, W2TAPPanel::WindowText) << c.name;
    }
    // Too many bytes or a code beyond 3: refused before a line moves.
    EXPECT_EQ(errorOf([&] { session.DataWrite(0, 8193); }), kObjectErrorBase + 512 + 101);
    EXPECT_EQ(panel.status(), QStringLiteral("Data stream overflow"));
    EXPECT_EQ(errorOf([&] { session.DataRead(4, 1); }), errInvalidArgument);
    // A device that never answers: the time-out, and nothing recorded.
    target.setPollsBeforeAnswer(-1);
    // A low limit lets the wait for the silent target end after few polls.
    session.hw().setDWtimeout(2);
    EXPECT_EQ(errorOf([&] { session.DataWrite(0, 1); }), kObjectErrorBase + 512 + 100);
    EXPECT_EQ(panel.status(), QStringLiteral("Data Write time-out"));
}

TEST_F(W2TapSessionTest, HistoryLinesAndTheirReplay) {
    // Both switches are expected on after Start; the history and the compared reads below depend
    // on them.
    session.Start(nullptr);
    EXPECT_TRUE(session.loggingOn());
    EXPECT_TRUE(session.readCheckOn());
    target.setAddressRegister(0x3F);
    target.setRegister(0x05, bytes({0x0A, 0xFF}));
    session.ResetDevice();
    session.AddressRead();
    session.AddressWrite(0x05);
    target.setDataBytes(2);
    session.DataRead(2, 2);
    EXPECT_EQ(history(), QStringList({"RESET", "ADRD: 3F", "ADWR: 05", "DTRD[10]: 0A FF"}));

    // The history log replays the lines through the session: the same frames
    // again, no new history lines, and no question asked.
    target.clearRecord();
    // The first pass ended with 05 in the register. The replayed ADRD: 3F must read 3F again, or
    // the read check would ask a question.
    target.setAddressRegister(0x3F);
    // From the first line to the last: an end of -1 stands for the end of the log, as the four
    // frames show.
    session.HistLog()->RunExecution(0, -1);
    EXPECT_EQ(target.frameTexts(), QStringList({"RESET", "AR 3F", "AW 05", "DR[2] 0A FF p1"}));
    EXPECT_EQ(history().size(), 4);
    EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 0);
    EXPECT_TRUE(session.loggingOn());
    EXPECT_FALSE(madeAWindow());
}

TEST_F(W2TapSessionTest, AReplayedLineThatFailsAsksWhetherToGoOn) {
    struct Case {
        const char *line;
        int answer;
        QString prompt;
        enumRunStatus cont;
    } cases[] = {
        {"ADWR: ZZ", vbNo,
         QStringLiteral("ERROR (13): Type mismatch\r\n(Do not manually modify the history log unless you know how to "
                        "do it)\r\nContinue execution?"),
         rsStop},
        {"DTWR[21]: 00", vbYes,
         QStringLiteral("ERROR: Syntax error\r\n(Do not manually modify the history log unless you know how to do "
                        "it)\r\nContinue execution?"),
         rsRun},
        {"ADRD: 00", vbNo,
         QStringLiteral("ERROR: Values do not match\r\n(The values in the Log do not match those I've just read from "
                        "the bus)\r\nContinue execution?"),
         rsStop},
    };
    target.setAddressRegister(0x3F);
    // This test does not call Start, so the check that the ADRD: 00 case relies on is switched on
    // here.
    session.setReadCheck(true);
    for (const Case &c : cases) {
        prompter.clear();
        prompter.answerMsgBox(c.answer);
        QString line = QLatin1String(c.line);
        // Starts from the opposite of the expected status, so the result must have been written by
        // ReplayCommand and cannot be a leftover.
        enumRunStatus cont = c.cont == rsRun ? rsStop : rsRun;
        // Both arguments are variables because the call may change them: cont brings back the
        // decision on going on.
        session.ReplayCommand(line, cont);
        EXPECT_EQ(cont, c.cont) << c.line;
        ASSERT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 1) << c.line;
        EXPECT_EQ(prompter.last()->prompt, c.prompt) << c.line;
        EXPECT_EQ(prompter.last()->title, QStringLiteral("Log Commands Processing")) << c.line;
    }
}
