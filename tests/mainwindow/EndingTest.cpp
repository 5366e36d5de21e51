// The save-loggings question, the shut-down sequence and a close that arrives
// while a commander waits inside a transfer.
#include "MainWindowTestSupport.h"
#include "PtyPeer.h"
#include "SimGpibInstruments.h"
#include "SimRizIraBox.h"
#include "clsCOMport.h"
#include "clsGPIBCore.h"
#include "colGPIBDevices.h"
#include "clsI2C.h"
#include "clsLIN.h"

#include <QDir>
#include <QFileInfo>

namespace kx::test {
namespace {

// The program itself is not started here, because each test picks its options first and the main
// window reads them only when it starts. The inherited TearDown destroys main before the members
// of this class go, so the serial peer and the box outlive the program that talks to them.
class EndingTest : public MainWindowTest {
protected:
    sim::PtyPeer peer;
    sim::SimRizIraBox box;

    // Port 1 is mapped to the peer before any test starts the program, so that the later
    // SetComPortAgain(1) finds something to open.
    void SetUp() override {
        ASSERT_TRUE(peer.isOpen());
        peer.mapToPort(1);
    }

    // The options are written to the temporary folder through a dialog of their own, which must
    // happen before start() builds the main window. A failed ASSERT leaves only this helper, so
    // callers wrap it in ASSERT_NO_FATAL_FAILURE; otherwise they would go on with a null main.
    void startWith(bool warn, bool easy = false) {
        saveOptions([warn, easy](kxgui::frmOptions &o) {
            o.chkWarnLoggings[0]->setChecked(warn);
            o.optToolbar[easy ? 0 : 1]->setChecked(true);
            o.chkStartUpTip->setChecked(false);
        });
        ASSERT_NO_FATAL_FAILURE(start());
    }

    // Usable only while main->COM() exists: after the shut-down it is null, so tests ask
    // HasEnded() or COM() then, not comOpen().
    QObject *comPort() const { return main->COM()->MSComm().value<QObject *>(); }
    bool comOpen() const { return comPort()->property("PortOpen").toBool(); }

    // Records the shut-down's steps as the objects see them.
    void journalTheShutDown() {
        // Evaluated at the moment a commander unloads, not when the hooks are set, so each entry
        // shows the state at that step. A master that is already gone reads as 0 or "closed"
        // instead of being dereferenced.
        auto masters = [this] {
            return QStringLiteral(" (I2C target %1, port %2, LIN target %3)")
                .arg(main->I2C() ? main->I2C()->CurrentTarget() : 0)
                .arg(main->COM() && comOpen() ? "open" : "closed")
                .arg(main->Lin() ? main->Lin()->LinTargetCurrent() : 0);
        };
        cmdI2C()->onUnload = [this, masters] { journal << "I2C commander unloads" + masters(); };
        cmdLIN()->onUnload = [this, masters] { journal << "LIN commander unloads" + masters(); };
        // QObject emits destroyed from its destructor, so this entry and the four below mark the
        // real deletion, not a request for it.
        QObject::connect(main->COM(), &QObject::destroyed, [this] { journal << "serial port released"; });
        QObject::connect(main->GPIBCore(), &QObject::destroyed, [this] { journal << "GPIB core released"; });
        QObject::connect(main->GPIBDevices(), &QObject::destroyed, [this] { journal << "GPIB devices released"; });
        QObject::connect(main->I2C(), &QObject::destroyed, [this] { journal << "I2C master released"; });
        QObject::connect(main->Lin(), &QObject::destroyed, [this] { journal << "LIN master released"; });
        QObject::connect(main->Options(), &kxgui::frmOptions::UnloadRequest, [this] { journal << "options saved"; });
    }
    // For "frmOptions" this gives ".frmOptions_default.kxC" in the temporary application folder.
    QString file(const QString &form) const { return QDir(tempDir.path()).filePath("." + form + "_default.kxC"); }
};

// The answer field has two uses: it scripts the reply and selects the expected outcome. vbOK must
// leave the program running, while vbCancel and 0 must both end it.
struct QuestionCase {
    const char *name;
    bool warn;
    bool easy;
    std::vector<const char *> clicks;  // toolbar keys before the end
    bool viaExit;                      // File/Exit, else the close box
    int answer;                        // 0: no question expected
};

class QuestionTest : public EndingTest, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(QuestionTest, AskedOnlyWhenWarnedAndStartedAndInAMode) {
    const QuestionCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startWith(c.warn, c.easy));
    for (const char *key : c.clicks) {
        if (QByteArray(key).startsWith("tbStop"))
            prompter.answerMsgBox(vbCancel);  // the stop's own question, when asked
        ASSERT_NO_FATAL_FAILURE(click(key));
    }
    // The port is opened in every case, even with no bus chosen, so an open port alone is shown
    // not to raise the question.
    main->COM()->SetComPortAgain(1);
    ASSERT_TRUE(comOpen());
    // Taken before the close, since the OK branch compares against it to prove that nothing was
    // stopped or hidden.
    const bool i2cShown = main->I2C()->F()->isVisible();
    const bool mode = main->blnI2CMode || main->blnLINMode;
    // Drops the record of a question that Stop may have raised, so that the checks below count
    // only what the close asks.
    prompter.clear();
    if (c.answer)
        prompter.answerMsgBox(c.answer);

    if (c.viaExit)
        choose("mnukxLib_Exit");
    else
        main->close();

    if (c.answer) {
        // Must be an ASSERT, as last() is dereferenced right after it.
        ASSERT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 1);
        EXPECT_EQ(prompter.last()->title, "Save loggings on Exit.");
        EXPECT_EQ(prompter.last()->style, vbOKCancel);
        EXPECT_EQ(prompter.last()->prompt,
                  "You have set the Option to warn you on Exit to save your loggings. If you want to save your "
                  "loggings, Press OK. Open the desired window and save the log. If you don't want to save your "
                  "loggins, click Cancel.");
    } else {
        EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    }
    if (c.answer == vbOK) {
        EXPECT_FALSE(main->HasEnded());
        EXPECT_TRUE(main->isVisible());
        EXPECT_EQ(main->I2C()->F()->isVisible(), i2cShown);
        EXPECT_EQ(main->blnI2CMode || main->blnLINMode, mode);
        EXPECT_TRUE(comOpen());
        EXPECT_TRUE(main->Options());
    } else {
        EXPECT_TRUE(main->HasEnded());
        EXPECT_FALSE(main->isVisible());
        EXPECT_FALSE(main->COM());
        EXPECT_FALSE(main->Options());
    }
}

// Warning, mode and start are varied separately. With the easy toolbar, "tbI2CComm" only sets the
// bus up without starting it, so warnOnI2CSetUp expects no question although the warning is on.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuestionTest,
    ::testing::Values(QuestionCase{"warnOffI2CRunning", false, false, {"tbI2C"}, false, 0},
                      QuestionCase{"warnOnNoBus", true, false, {}, true, 0},
                      QuestionCase{"warnOnI2CSetUp", true, true, {"tbI2CComm"}, false, 0},
                      QuestionCase{"warnOnI2CRunningOK", true, false, {"tbI2C"}, false, vbOK},
                      QuestionCase{"warnOnI2CRunningOKViaExit", true, false, {"tbI2C"}, true, vbOK},
                      QuestionCase{"warnOnI2CRunningCancel", true, false, {"tbI2C"}, false, vbCancel},
                      QuestionCase{"warnOnLINRunningCancelViaExit", true, false, {"tbLIN"}, true, vbCancel},
                      QuestionCase{"warnOnAfterStop", true, false, {"tbI2C", "tbStopI2C"}, false, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EndingTest, ShutDownRunsInOrderAndSavesTheOptionsLast) {
    ASSERT_NO_FATAL_FAILURE(startWith(false));
    click("tbI2C");
    // The port is opened and both masters are moved to their USB HID targets, so that the
    // shut-down has a state to undo before the first commander unloads.
    main->COM()->SetComPortAgain(1);
    main->I2C()->I2Ctarget(i2ctarget_USBHID);
    main->Lin()->LinTarget(lintarget_USBhid);
    ASSERT_TRUE(comOpen());
    journalTheShutDown();
    // startWith has already written this file; only with it removed does the existence check below
    // prove that the close saved it again.
    QFile::remove(file("frmOptions"));

    main->close();
    EXPECT_TRUE(main->HasEnded());
    const QString serial = QStringLiteral(" (I2C target 1, port closed, LIN target 1)");
    // The inner parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(journal, (QStringList{"LIN commander unloads" + serial, "frmStubLIN saved",
                                    "I2C commander unloads" + serial, "frmStubI2C saved", "serial port released",
                                    "GPIB core released", "GPIB devices released", "I2C master released", "LIN master released", "options saved"}));
    for (const char *form : {"frmStubLIN", "frmStubI2C", "frmOptions", "frmI2C", "frmLIN"})
        EXPECT_TRUE(QFileInfo::exists(file(QLatin1String(form)))) << form;
    EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
}

// A close clicked while a commander waits inside a transfer: the commander's
// player is stopped, and the question and the shut-down run once the wait has
// returned, never under the waiting window.
TEST_F(EndingTest, CloseDuringATransferEndsAfterTheWait) {
    ASSERT_NO_FATAL_FAILURE(startWith(true));
    click("tbI2C");
    click("tbChipCommander");
    // A QPointer becomes null when the commander is deleted, which the last check relies on.
    QPointer<StubCommander> cmd = cmdI2C();
    cmd->onUnload = [this] { journal << "I2C commander unloads"; };
    prompter.answerMsgBox(vbCancel);

    // The zero timer fires only once events are processed, which first happens inside runTransfer.
    // A direct close() would come before the wait instead of during it.
    QTimer::singleShot(0, main.get(), [this] { main->close(); });
    cmd->runTransfer(10000);
    EXPECT_FALSE(main->HasEnded());
    EXPECT_TRUE(prompter.asked().isEmpty()) << "asked inside the wait";
    EXPECT_EQ(journal, QStringList{"frmStubI2C transfer ended"});

    // The end is still pending when the transfer returns, so events have to run before HasEnded()
    // turns true.
    EXPECT_TRUE(kx::waitUntil([this] { return main->HasEnded(); }, 5000));
    EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 1);
    EXPECT_EQ(journal, (QStringList{"frmStubI2C transfer ended", "frmStubLIN saved", "I2C commander unloads",
                                    "frmStubI2C saved"}));
    // Delivers pending deleteLater requests, so that the pointer check does not depend on a later
    // event loop pass.
    flushDeletes();
    EXPECT_FALSE(cmd);
}

// A close clicked while a device of the rack waits for a slow instrument: the
// core and the rack go only once the reading has returned, then the question
// and the shut-down run as for any close.
TEST_F(EndingTest, CloseDuringAGpibReadingEndsAfterIt) {
    // The bus is declared before the meter that refers to it and is therefore destroyed after it.
    sim::SimGpibBus bus;
    sim::SimDmm dmm{bus, 5};
    dmm.setReadings({"1.5\n"});
    // The slow reply keeps ReadValue waiting long enough for the zero timer below to close the
    // window in the middle of a reading.
    dmm.setResponseMs(300);
    ASSERT_NO_FATAL_FAILURE(startWith(true));
    click("tbI2C");
    click("tbChipCommander");
    main->GPIBCore()->GPIBInit(false, true);
    QPointer<clsDevice> meter = main->GPIBDevices()->Add(main->GPIBCore(), mod_Voltmeter, QStringLiteral("M"), 5);
    ASSERT_TRUE(meter);
    meter->ReadValue();
    journalTheShutDown();
    prompter.answerMsgBox(vbCancel);

    QTimer::singleShot(0, main.get(), [this] { main->close(); });
    // The reading must still deliver its value, "1.5\n" as 1.5f, although the close arrived while
    // it was waiting.
    EXPECT_EQ(meter->ReadValue(), QVariant(1.5f));
    EXPECT_FALSE(main->HasEnded());
    EXPECT_TRUE(prompter.asked().isEmpty()) << "asked inside the wait";
    EXPECT_TRUE(journal.isEmpty()) << journal.join('|').toStdString();

    EXPECT_TRUE(kx::waitUntil([this] { return main->HasEnded(); }, 5000));
    EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 1);
    // Only presence is checked here; the full order is covered by
    // ShutDownRunsInOrderAndSavesTheOptionsLast.
    EXPECT_TRUE(journal.contains("GPIB core released"));
    EXPECT_TRUE(journal.contains("GPIB devices released"));
    flushDeletes();
    EXPECT_FALSE(meter);
}

TEST_F(EndingTest, StopEndsTheCommandersPlayerFirst) {
    ASSERT_NO_FATAL_FAILURE(startWith(false));
    click("tbI2C");
    click("tbChipCommander");
    QPointer<StubCommander> cmd = cmdI2C();
    QTimer::singleShot(0, main.get(), [this] { choose("mnuI2CComm_Stop"); });
    const double start = kx::currentClock().nowMs();
    cmd->runTransfer(10000);
    // The transfer could last 10000, so returning in under 5000 shows that Stop cut it short.
    // Unlike a close, the stop has already taken effect when the wait returns: I2CStarted() is
    // checked without running further events.
    EXPECT_LT(kx::currentClock().nowMs() - start, 5000);
    EXPECT_FALSE(main->I2CStarted());
}

TEST_F(EndingTest, StopQuestionOnlyAfterTheMasterWasShownAndOKKeepsEverything) {
    // The easy toolbar is needed because only there does "tbI2CComm" offer a state that is set up
    // but not started.
    ASSERT_NO_FATAL_FAILURE(startWith(true, true));
    click("tbI2CComm");
    click("tbStopI2C");  // set up only: nothing to save
    EXPECT_TRUE(prompter.asked().isEmpty());

    click("tbI2CComm");
    click("tbI2C");
    main->COM()->SetComPortAgain(1);
    // OK means the user wants to save first, so the stop is abandoned: mode, panel, Stop button
    // and open port must all remain.
    prompter.answerMsgBox(vbOK);
    click("tbStopI2C");
    ASSERT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 1);
    EXPECT_EQ(prompter.last()->title, "Save loggings on Exit?");
    EXPECT_TRUE(main->blnI2CMode && main->I2CStarted());
    EXPECT_TRUE(main->I2C()->F()->isVisible());
    EXPECT_TRUE(main->Button("tbStopI2C")->isVisible() && main->Button("tbStopI2C")->isEnabled());
    EXPECT_TRUE(comOpen());

    // The same click answered with Cancel goes through, ending the mode and closing the port.
    prompter.answerMsgBox(vbCancel);
    click("tbStopI2C");
    EXPECT_FALSE(main->blnI2CMode || main->I2CStarted());
    EXPECT_FALSE(comOpen());
}

} // namespace
} // namespace kx::test
