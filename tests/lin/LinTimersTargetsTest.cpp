// The frame time-out and dummy-frame timers on the virtual clock, the break
// calibration, the choice of target with its fall-backs, and frames through
// the simulated interface box.
#include "LinTestSupport.h"

#include "SimRizIraBox.h"
#include "buses/cmdlist/CommandListModel.h"
#include "buses/lin/frmLIN.h"
#include "clsLIN.h"
#include "core/services/kxGlobals.h"
#include "clsRizIra.h"
#include "ports/rizira/RizIraShared.h"
#include "ports/rizira/frmSetRizIra.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class LinTimersTargetsTest : public LinMasterTest {
protected:
    void makeMaster(bool loadSettings = false) {
        startMaster(loadSettings);
        panel().commandList().clear();
    }
    void TearDown() override {
        LinMasterTest::TearDown();
        kx::internal::resetSharedRizIra();
    }
    QStringList listLines() { return panel().commandList().lines(); }
    static int transmitReports(const kx::sim::SimRizIraBox &box) {
        int n = 0;
        for (const QByteArray &r : box.written())
            if (r.size() > 2 && quint8(r.at(1)) == 0x5A && quint8(r.at(2)) == 0x10)
                ++n;
        return n;
    }
};

TEST_F(LinTimersTargetsTest, FrameTimeoutRestartsAndRetimesTheDummyTimer) {
    useVirtualClock();
    makeMaster();
    frmLIN &p = panel();
    p.chkSendDummyFrames->setChecked(false);
    const struct { const char *ft, *di; int ftInterval, dummyInterval; } cases[] = {
        {"50", "400", 50, 350},
        {"500", "400", 500, 10},   // time-out beyond the interval: the dummy follows after 10 ms
        {"5", "400", 10, 395},     // never below 10 ms
        {"abc", "400", 10, 400},   // no number reads as 0
        {"1k", "2k", 1000, 1000},  // engineering notation
    };
    for (const auto &c : cases) {
        p.txtFrameTimeout->setText(QLatin1String(c.ft));
        p.txtDummyInterval->setText(QLatin1String(c.di));
        p.chkSendDummyFrames->setChecked(true);
        int timeouts = 0;
        auto conn = QObject::connect(&p, &frmLIN::FrameTimeout, [&] { ++timeouts; });
        p.ResetFrameTimeout();
        EXPECT_EQ(p.tmrFrameTimeout().interval(), c.ftInterval) << c.ft;
        EXPECT_TRUE(p.tmrFrameTimeout().isActive());
        EXPECT_FALSE(p.tmrDummy().isActive());
        EXPECT_EQ(p.tmrDummy().interval(), c.dummyInterval) << c.ft;
        vclock->advanceMs(c.ftInterval - 1);
        EXPECT_EQ(timeouts, 0);
        vclock->advanceMs(1);
        EXPECT_EQ(timeouts, 1) << c.ft;
        EXPECT_FALSE(p.tmrFrameTimeout().isActive());
        EXPECT_TRUE(p.tmrDummy().isActive());  // wanted: the box was checked at the frame start
        QObject::disconnect(conn);
        p.chkSendDummyFrames->setChecked(false);
        EXPECT_FALSE(p.tmrDummy().isActive());
    }
}

TEST_F(LinTimersTargetsTest, IntervalBoxesWarnOnLeaving) {
    makeMaster();
    frmLIN &p = panel();
    const struct { const char *ft, *di; QLineEdit *frmLIN::*box; QStringList titles; } cases[] = {
        {"50", "50", &frmLIN::txtDummyInterval, {QStringLiteral("Dummy interval to low?")}},
        {"500", "400", &frmLIN::txtDummyInterval,
         {QStringLiteral("Dummy frame interval lower than frame timeout interval?")}},
        {"500", "400", &frmLIN::txtFrameTimeout,
         {QStringLiteral("Frame timeout interval larger than dumme frame interval?")}},
        {"50", "400", &frmLIN::txtFrameTimeout, {}},
        {"50", "400", &frmLIN::txtDummyInterval, {}},
    };
    for (const auto &c : cases) {
        p.txtFrameTimeout->setText(QLatin1String(c.ft));
        p.txtDummyInterval->setText(QLatin1String(c.di));
        prompter.clear();
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(p.*c.box, &out);
        QStringList titles;
        for (const auto &a : prompter.asked())
            titles << a.title;
        EXPECT_EQ(titles, c.titles) << c.ft << " " << c.di;
        // The values stand whatever the warning.
        EXPECT_EQ(p.txtDummyInterval->text(), QLatin1String(c.di));
    }
}

TEST_F(LinTimersTargetsTest, BreakLengthFromTheCalibration) {
    EXPECT_EQ(frmLIN::BreakRounds(2000000, 40, 19200), 39062);
    EXPECT_EQ(frmLIN::BreakRounds(2000000, 40, 9600), 78125);
    makeMaster();
    frmLIN &p = panel();
    // The calibration is measured finer than milliseconds (a fast CPU runs it
    // in under 1 ms), and a measurement of nothing counts as 1 µs.
    p.Calibrate(1);
    EXPECT_GT(p.LoopsPerMs(), 0.0);
    EXPECT_LE(p.LoopsPerMs(), 1000.0);
    EXPECT_EQ(p.txtSyncCountDown->text().toInt(), frmLIN::BreakRounds(p.LoopsPerMs(), 1.0, 19200));
    p.Calibrate(200000);
    EXPECT_EQ(p.txtSyncCountDown->text().toInt(), frmLIN::BreakRounds(p.LoopsPerMs(), 1.0, 19200));
    // After Init the sync field shows 55 whatever was there.
    EXPECT_EQ(p.txtSyncField->text(), QStringLiteral("55"));
}

TEST_F(LinTimersTargetsTest, TargetChoiceAndFallBacks) {
    kx::sim::SimRizIraBox box;
    makeMaster();
    frmLIN &p = panel();
    EXPECT_EQ(lin->LinTargetCurrent(), lintarget_COM);

    lin->LinTarget(lintarget_USBhid);
    EXPECT_EQ(lin->LinTargetCurrent(), lintarget_USBhid);
    EXPECT_TRUE(p.mnuLinTargetUSB->isChecked());
    EXPECT_FALSE(p.mnuLinTargetCOM->isChecked());
    EXPECT_FALSE(p.frRizIra->isHidden());
    EXPECT_TRUE(p.frSettings->isHidden());
    EXPECT_FALSE(p.txtSyncField->isEnabled());
    EXPECT_TRUE(p.chkSum->isChecked());
    EXPECT_EQ(box.linRate(), 19200u);
    // A new USB rate goes to the box while the box is the target.
    p.cmbUSBLiNrate->setCurrentIndex(0);
    EXPECT_EQ(box.linRate(), 9600u);

    // Out-of-range targets mean the serial port, without touching the controls.
    for (int t : {0, 7}) {
        lin->LinTarget(t);
        EXPECT_EQ(lin->LinTargetCurrent(), lintarget_COM);
        EXPECT_FALSE(p.txtSyncField->isEnabled()) << t;
        EXPECT_TRUE(p.mnuLinTargetCOM->isChecked());
    }
    lin->LinTarget(lintarget_COM);
    EXPECT_TRUE(p.txtSyncField->isEnabled());

    // No box at all: the user is told, and the serial target is used.
    box.unplug();
    kx::internal::resetSharedRizIra();
    for (int t : {lintarget_USBhid, lintarget_USBrudedu}) {
        prompter.clear();
        lin->LinTarget(t);
        EXPECT_EQ(lin->LinTargetCurrent(), lintarget_COM) << t;
        EXPECT_TRUE(p.mnuLinTargetCOM->isChecked());
        EXPECT_FALSE(p.frSettings->isHidden());
        ASSERT_FALSE(prompter.asked().isEmpty()) << t;
        EXPECT_TRUE(prompter.asked().last().prompt.startsWith(QStringLiteral("Rizira doesn't respond!")));
        EXPECT_EQ(prompter.asked().last().title, QStringLiteral("LinMaster"));
    }
    // The same through the panel's target menu; afterwards the serial target is checked.
    prompter.clear();
    p.mnuLinTargetUSB->trigger();
    EXPECT_EQ(lin->LinTargetCurrent(), lintarget_COM);
    EXPECT_TRUE(p.mnuLinTargetCOM->isChecked());
    EXPECT_FALSE(p.mnuLinTargetUSB->isChecked());
    EXPECT_EQ(prompter.count(kx::sim::ScriptedPrompter::Asked::MsgBox), 1);
    // A rate chosen while the serial port is the target calls nothing.
    prompter.clear();
    p.cmbUSBLiNrate->setCurrentIndex(1);
    EXPECT_TRUE(prompter.asked().isEmpty());
    EXPECT_EQ(lin->LinTargetCurrent(), lintarget_COM);
}

TEST_F(LinTimersTargetsTest, FramesThroughTheBox) {
    useVirtualClock();
    vclock->setMs(1000);  // a tick of 0 means "no frame yet"
    kx::sim::SimRizIraBox box;
    makeMaster();
    panel().chkSendDummyFrames->setChecked(false);
    lin->LinTarget(lintarget_USBhid);
    ASSERT_EQ(lin->LinTargetCurrent(), lintarget_USBhid);
    panel().commandList().clear();
    events.clear();

    // A master frame: sent as it stands, no answer.
    box.clearRecords();
    EXPECT_TRUE(lin->FrameTransferStr(QStringLiteral("3C 80 81 80"), 50, false, linSum_Omit).isEmpty());
    EXPECT_EQ(transmitReports(box), 1);
    ASSERT_EQ(listLines().size(), 1);
    EXPECT_TRUE(listLines()[0].endsWith(QStringLiteral(":3C 80 81 80'"))) << listLines()[0].toStdString();

    // A header: the box is asked for the answer, which is the result.
    box.queueFrameAnswer(QByteArray("\x11\x22\x33", 3));
    panel().commandList().clear();
    const QString answer = lin->FrameTransferStr(QStringLiteral("3D"), 50, true, linSum_Omit);
    EXPECT_FALSE(answer.trimmed().isEmpty());
    EXPECT_TRUE(answer.contains(QStringLiteral("11 22 33"))) << answer.toStdString();
    ASSERT_EQ(listLines().size(), 2);
    EXPECT_TRUE(listLines()[0].contains(QStringLiteral(":7D'"))) << listLines()[0].toStdString();
    EXPECT_EQ(listLines()[1], QStringLiteral("R>:      :") + answer.trimmed());

    // A box that fails is logged and counted, not reported as sent.
    panel().commandList().clear();
    box.failWrites(1);
    lin->FrameTransferStr(QStringLiteral("3C 01 02"), 50, false, linSum_Calculate);
    EXPECT_EQ(lin->ErrCount(), 1);
    const QStringList lines = listLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString &l) { return l.startsWith("!!!'"); }))
        << lines.join('|').toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("!  1 errors counted during data transfer"));

    // A forced checksum that is no byte sends nothing.
    box.clearRecords();
    prompter.clear();
    lin->FrameTransferStr(QStringLiteral("3C 01"), 50, false, 0x1A5);
    EXPECT_EQ(transmitReports(box), 0);
    EXPECT_EQ(lin->ErrCount(), 1);
    ASSERT_EQ(prompter.msgBoxTexts().size(), 2);
    EXPECT_EQ(prompter.msgBoxTexts()[0], QStringLiteral("Error: 6"));
    EXPECT_TRUE(prompter.msgBoxTexts()[1].endsWith(QStringLiteral("clsLIN.FrameTransferArrayUSB(CheckSum: 421)")));

    // A frame after more than 10 s of silence is preceded by a separator, and
    // its T line carries the milliseconds since the previous frame.
    panel().commandList().clear();
    vclock->advanceMs(10001);
    lin->FrameTransferStr(QStringLiteral("3C 01 02"), 50, false, linSum_Calculate);
    ASSERT_EQ(listLines().size(), 2);
    EXPECT_EQ(listLines()[0], QStringLiteral("==:======:                  "));
    EXPECT_EQ(listLines()[1], QStringLiteral("T<:010001:3C 01 02 FC'"));
}

TEST_F(LinTimersTargetsTest, DummyFramesOnTheBoxLeaveNoTrace) {
    useVirtualClock();
    kx::sim::SimRizIraBox box;
    makeMaster();
    frmLIN &p = panel();
    p.chkSendDummyFrames->setChecked(false);
    lin->LinTarget(lintarget_USBhid);
    ASSERT_EQ(lin->LinTargetCurrent(), lintarget_USBhid);
    p.commandList().clear();
    events.clear();
    box.clearRecords();

    lin->setSendDummyFrames(true);
    EXPECT_TRUE(p.tmrDummy().isActive());
    idle(2010);
    // Every 400 ms of silence: at 400, 800, 1200, 1600 and 2000 ms.
    EXPECT_EQ(transmitReports(box), 5);
    EXPECT_EQ(listLines(), QStringList({QStringLiteral("chksenddummyframes_click")}));
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(p.txtPatternReceived->text().isEmpty());

    // The frame's last byte goes out once, as the forced checksum.
    const QByteArray last = box.written().last();
    EXPECT_EQ(quint8(last.at(3)), 1) << last.toHex().constData();  // one data byte before the checksum slot

    // Switching them off through the master stops the timer at once.
    lin->setSendDummyFrames(false);
    EXPECT_FALSE(p.tmrDummy().isActive());
    box.clearRecords();
    idle(1000);
    EXPECT_EQ(transmitReports(box), 0);

    // Too short a dummy frame: two "!!!" lines every interval, nothing sent.
    p.txtDummyFrame->setText(QStringLiteral("3C 80"));
    p.commandList().clear();
    lin->setSendDummyFrames(true);
    idle(810);
    EXPECT_EQ(transmitReports(box), 0);
    EXPECT_EQ(listLines().count(QStringLiteral("!!!'Dummy frame must contain at least 4 bytes!")), 2);
    EXPECT_EQ(listLines().count(QStringLiteral("!!!'No dummy frame will be send!")), 2);
    // The next real frame's lines are not lost.
    lin->setSendDummyFrames(false);
    lin->FrameTransferStr(QStringLiteral("3C 01 02"), 50, false, linSum_Calculate);
    EXPECT_TRUE(listLines().last().endsWith(QStringLiteral("3C 01 02 FC'"))) << listLines().last().toStdString();
}

// A dummy frame goes out every interval from the same text: one that is no
// frame is told once and the dummy frames stop, rather than a frame with a 00
// (its checksum or a data byte) or a message every interval.
TEST_F(LinTimersTargetsTest, ADummyFrameThatIsNoFrameStopsTheDummyFramesWithOneMessage) {
    useVirtualClock();
    kx::sim::SimRizIraBox box;
    makeMaster();
    frmLIN &p = panel();
    p.chkSendDummyFrames->setChecked(false);
    lin->LinTarget(lintarget_USBhid);
    ASSERT_EQ(lin->LinTargetCurrent(), lintarget_USBhid);
    const struct {
        const char *frame;
        const char *message;
    } cases[] = {
        {"3C 80 81 ZZ", "Dummy frame: Incorrect data: ZZ\ntwo-digit hex stream is expected"},
        {"3C 80 81 0x80", "Dummy frame: Incorrect data: 0x80\ntwo-digit hex stream is expected"},
        {"3C 1G 81 80", "Dummy frame: Incorrect data: 1G 81 80\ntwo-digit hex stream is expected"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.frame);
        p.txtDummyFrame->setText(QLatin1String(c.frame));
        p.commandList().clear();
        events.clear();
        box.clearRecords();
        prompter.clear();
        lin->setSendDummyFrames(true);
        idle(2010);
        EXPECT_EQ(transmitReports(box), 0);
        EXPECT_EQ(prompter.msgBoxTexts(),
                  QStringList{QLatin1String(c.message) + QStringLiteral("\nDummy frames are switched off.")});
        EXPECT_FALSE(p.chkSendDummyFrames->isChecked());
        EXPECT_FALSE(lin->SendDummyFrames());
        EXPECT_FALSE(p.tmrDummy().isActive());
        EXPECT_EQ(listLines(), QStringList({QStringLiteral("chksenddummyframes_click")}));
        EXPECT_TRUE(events.isEmpty());
    }
    // Mended and switched on again, it goes out every interval, "h" and all.
    p.txtDummyFrame->setText(QStringLiteral("3C 80 81 80h"));
    box.clearRecords();
    prompter.clear();
    lin->setSendDummyFrames(true);
    idle(2010);
    EXPECT_EQ(transmitReports(box), 5);
    EXPECT_TRUE(prompter.asked().isEmpty());
    EXPECT_EQ(quint8(box.written().last().at(3)), 1) << box.written().last().toHex().constData();
}

// The box reads a dummy frame as the serial path does, with the one frame
// reader: commas and runs of separators part its bytes, and the last byte is
// its checksum however the text ends.
TEST_F(LinTimersTargetsTest, ADummyFrameGoesOutOnTheBoxWhateverItsSeparators) {
    useVirtualClock();
    kx::sim::SimRizIraBox box;
    makeMaster();
    frmLIN &p = panel();
    p.chkSendDummyFrames->setChecked(false);
    lin->LinTarget(lintarget_USBhid);
    ASSERT_EQ(lin->LinTargetCurrent(), lintarget_USBhid);
    auto sentEvery400ms = [&](const QString &frame) {
        p.txtDummyFrame->setText(frame);
        p.commandList().clear();
        box.clearRecords();
        prompter.clear();
        lin->setSendDummyFrames(true);
        idle(810);
        lin->setSendDummyFrames(false);
        QList<QByteArray> reports;
        for (const QByteArray &r : box.written())
            if (r.size() > 2 && quint8(r.at(1)) == 0x5A && quint8(r.at(2)) == 0x10)
                reports << r;
        return reports;
    };
    const QList<QByteArray> plain = sentEvery400ms(QStringLiteral("3C 80 81 80"));
    ASSERT_EQ(plain.size(), 2);
    for (const char *frame : {"3C 80 81 80,", "3C,80,81,80", " 3C , 80,,81  80 ,", "3C 80 81 80 "}) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(sentEvery400ms(QLatin1String(frame)), plain);
        EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
        // The box's clicks on and off, and no line of the dummy frames.
        EXPECT_EQ(listLines(), QStringList(2, QStringLiteral("chksenddummyframes_click")));
    }
    // Three bytes are too few, whatever parts them.
    EXPECT_TRUE(sentEvery400ms(QStringLiteral("3C,80,81,")).isEmpty());
    EXPECT_EQ(listLines().count(QStringLiteral("!!!'Dummy frame must contain at least 4 bytes!")), 2);
}

TEST_F(LinTimersTargetsTest, BoxUnplugAndReplugEvents) {
    kx::sim::SimRizIraBox box;
    makeMaster();
    frmLIN &p = panel();
    lin->LinTarget(lintarget_USBhid);
    ASSERT_EQ(lin->LinTargetCurrent(), lintarget_USBhid);
    clsRizIra *shared = kx::internal::sharedRizIraIfAny();
    ASSERT_NE(shared, nullptr);
    p.commandList().clear();

    // Four disconnections in a row switch to the serial target only for the first three.
    int switches = 0;
    for (int i = 0; i < 4; ++i) {
        lin->LinTarget(lintarget_USBhid);
        p.chkSendDummyFrames->setChecked(true);
        shared->RizIraEvent(RizIraEvent_Disconnected);
        switches += lin->LinTargetCurrent() == lintarget_COM;
        EXPECT_FALSE(p.chkSendDummyFrames->isChecked());
    }
    EXPECT_EQ(switches, 3);
    EXPECT_EQ(p.commandList().lines().count(QStringLiteral("RizIraDisconnectedCount")), 4);

    // A reconnection goes back to the box.
    lin->LinTarget(lintarget_COM);
    shared->RizIraEvent(RizIraEvent_Reconnected);
    EXPECT_EQ(lin->LinTargetCurrent(), lintarget_USBhid);
    EXPECT_EQ(p.commandList().lines().last(), QStringLiteral("RizIraEvent_Reconnected"));
}

TEST_F(LinTimersTargetsTest, SettingsComeBackAfterARestart) {
    makeMaster();
    frmLIN &p = panel();
    p.txtDummyFrame->setText(QStringLiteral("3C 11 22 33"));
    p.txtSyncField->setText(QStringLiteral("77"));
    p.mnuMode_Pro->trigger();
    p.commandList().addToLog(QStringLiteral("T<:000000:3C 01'x"));
    const QString file = p.objSaveLoad()->DefaultFileSpec();
    lin->Hide();
    ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    QFile::remove(file);
    lin->Hide();
    EXPECT_TRUE(QFileInfo::exists(file));  // every Hide writes the file again
    lin.reset();
    processEvents();

    makeMaster(true);
    frmLIN &q = panel();
    EXPECT_EQ(q.txtDummyFrame->text(), QStringLiteral("3C 11 22 33"));
    EXPECT_EQ(q.txtSyncField->text(), QStringLiteral("55"));  // the master's own sync byte wins
    EXPECT_TRUE(q.mnuMode_Pro->isChecked());
    EXPECT_EQ(q.windowTitle(), QStringLiteral("LIN master (Pro)"));
    EXPECT_FALSE(q.cmdLogWait->isHidden());
    EXPECT_FALSE(q.cmdCtrlRun->isHidden());  // the whole Pro layout
    EXPECT_TRUE(q.commandList().lines().isEmpty());
}

// "Bytes to send" comes back as it was left, red only with a text typed and
// neither stored with Enter nor sent: the one the panel is built with is black.
TEST_F(LinTimersTargetsTest, TheFrameBoxComesBackRedOnlyWithATextNotStored) {
    const struct {
        const char *typed;
        bool enter;
        const char *shown;
        bool red;
    } cases[] = {
        {nullptr, false, "3C 80 81 80 FF FF FF FF FF", false},
        {"3C 80 85 80", false, "3C 80 85 80", true},
        {"3C 80 86 80", true, "3C 80 86 80", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        makeMaster(true);
        QLineEdit *edit = panel().cmbPatternToSend->lineEdit();
        const auto red = [this] {
            return panel().cmbPatternToSend->lineEdit()->palette().color(QPalette::Text) == QColor(255, 0, 0);
        };
        if (c.typed) {
            edit->clear();
            QTest::keyClicks(edit, c.typed);
            if (c.enter)
                QTest::keyClick(edit, Qt::Key_Return);
        }
        ASSERT_EQ(panel().cmbPatternToSend->currentText(), c.shown);
        ASSERT_EQ(red(), c.red);
        for (int restart = 1; restart <= 2; ++restart) {
            lin->Hide();
            lin.reset();
            processEvents();
            makeMaster(true);
            EXPECT_EQ(panel().cmbPatternToSend->currentText(), c.shown) << "restart " << restart;
            EXPECT_EQ(red(), c.red) << "restart " << restart;
        }
        lin->Hide();
        QFile::remove(panel().objSaveLoad()->DefaultFileSpec());
        lin.reset();
        processEvents();
    }
}

// Any frame text, checksum value and identifier ends in an answer or a message,
// never in a crash or a hang, on either path.
TEST_F(LinTimersTargetsTest, AnyInputIsHandled) {
    useVirtualClock();
    kx::sim::SimRizIraBox box;
    makeMaster();
    panel().chkSendDummyFrames->setChecked(false);
    QString longFrame;
    for (int i = 0; i < 40; ++i)
        longFrame += QStringLiteral("A5 ");
    const QStringList frames = {QString(), QStringLiteral("   "), QStringLiteral("zz"), QStringLiteral("1FF 01"),
                                QStringLiteral("3C,,01, 02"), QStringLiteral("FFFFFFFFF"), longFrame,
                                QStringLiteral("3D"), QStringLiteral("00"), QStringLiteral("FF 00 FF")};
    const QList<QVariant> sums = {QVariant(-1), QVariant(-2), QVariant(0), QVariant(255), QVariant(256),
                                  QVariant(-32768), QVariant(70000), QVariant(QStringLiteral("abc")), QVariant()};
    for (int target : {lintarget_COM, lintarget_USBhid}) {
        lin->LinTarget(target);
        for (const QString &frame : frames)
            for (const QVariant &sum : sums)
                for (bool parity : {false, true}) {
                    const QString r = lin->FrameTransferStr(frame, 20, parity, sum);
                    EXPECT_LE(r.size(), 200);
                }
    }
    // Nothing is left busy: a plain frame still goes out afterwards.
    lin->LinTarget(lintarget_USBhid);
    box.clearRecords();
    lin->FrameTransferStr(QStringLiteral("3C 01 02"), 20, false, -1);
    EXPECT_EQ(transmitReports(box), 1);
}

TEST_F(LinTimersTargetsTest, EveryDataByteReachesTheBoxAndOverlongTokensSendNothing) {
    useVirtualClock();
    vclock->setMs(1000);
    kx::sim::SimRizIraBox box;
    makeMaster();
    panel().chkSendDummyFrames->setChecked(false);
    lin->LinTarget(lintarget_USBhid);
    struct Case {
        const char *frame;
        int checkSum;
        QByteArray command;  // transmit report as sent, before its zero padding
    } cases[] = {
        {"3C 80 81 80", linSum_Omit, QByteArray("\x5A\x10\x02\x3C\x80\x81\x80\x00", 8)},
        {"3C 80 81", linSum_Calculate, QByteArray("\x5A\x10\x01\x3C\x80\x81\xFD", 7)},
        {"3D 01 02", linSum_Calculate, QByteArray("\x5A\x10\x01\x3D\x01\x02\x00", 7)},
        {"3C 80 81", 0x7D, QByteArray("\x5A\x10\x01\x3C\x80\x81\x7D", 7)},
    };
    for (const Case &c : cases) {
        box.clearRecords();
        lin->FrameTransferStr(QString::fromLatin1(c.frame), 50, false, c.checkSum);
        ASSERT_EQ(transmitReports(box), 1) << c.frame;
        const QByteArray cmd = box.lastCommand();
        EXPECT_EQ(cmd.left(c.command.size()), c.command) << c.frame << " " << cmd.toHex(' ').toStdString();
        EXPECT_EQ(cmd.mid(c.command.size()), QByteArray(cmd.size() - c.command.size(), '\0')) << c.frame;
    }

    box.clearRecords();
    panel().commandList().clear();
    prompter.clear();
    EXPECT_TRUE(lin->FrameTransferStr(QStringLiteral("3C 1FF 02"), 50, false, linSum_Calculate).isEmpty());
    EXPECT_EQ(transmitReports(box), 0);
    EXPECT_TRUE(listLines().isEmpty());
    EXPECT_EQ(prompter.count(kx::sim::ScriptedPrompter::Asked::MsgBox), 1);
}
