// The LIN master panel driven by clicks: the checksum boxes, the follow-up
// requests of "Data transfer", the list of frames and the received-sum colour.
#include "LinTestSupport.h"

#include "PtyPeer.h"
#include "SimLinSlave.h"
#include "buses/cmdlist/CommandListModel.h"
#include "buses/lin/frmLIN.h"
#include "clsLIN.h"
#include "core/services/kxGlobals.h"
#include "kxCtrlProps.h"
#include "kxTestFiles.h"
#include "kxTwips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using kx::test::bytes;

class LinPanelTest : public LinSlaveTest {
protected:
    void SetUp() override {
        startOnSlave();
        // Room for a loaded machine: the echo must arrive before the frame completes.
        panel().txtFrameTimeout->setText(QStringLiteral("250"));
        panel().txtDummyInterval->setText(QStringLiteral("1000"));
        panel().mnuMode_Pro->trigger();  // the manual frames are Pro controls
        panel().show();
    }
    void click(QAbstractButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
    void transfer() {
        slave->clearRecords();
        click(panel().cmdLIN);
        idle(20);
    }
};

TEST_F(LinPanelTest, ChecksumBoxesChooseWhatIsSent) {
    frmLIN &p = panel();
    p.cmbPatternToSend->setEditText(QStringLiteral("3C 01 02"));
    const struct { bool sum, forced; const char *value; QByteArray wire; } cases[] = {
        {false, false, "0", bytes({0x00, 0x55, 0x3C, 0x01, 0x02})},
        {true, false, "0", bytes({0x00, 0x55, 0x3C, 0x01, 0x02, 0xFC})},
        {true, true, "a5", bytes({0x00, 0x55, 0x3C, 0x01, 0x02, 0xA5})},
    };
    for (const auto &c : cases) {
        p.chkForsed->setChecked(false);
        p.chkSum->setChecked(c.sum);
        if (c.forced)
            click(p.chkForsed);
        p.txtSum->setText(QLatin1String(c.value));
        transfer();
        EXPECT_EQ(slave->received(), c.wire) << c.value;
    }
    // Checking "forced" always checks "Send Check Sum" and locks it; unchecking
    // "Send Check Sum" drops "forced".
    p.chkForsed->setChecked(false);
    p.chkSum->setChecked(false);
    click(p.chkForsed);
    EXPECT_TRUE(p.chkSum->isChecked());
    EXPECT_FALSE(p.chkSum->isEnabled());
    click(p.chkForsed);
    EXPECT_TRUE(p.chkSum->isEnabled());
    click(p.chkForsed);
    p.chkSum->setChecked(false);
    EXPECT_FALSE(p.chkForsed->isChecked());
}

// A forced checksum that is no hex number refuses the whole click with one
// message: no frame with a 00 checksum, no follow-up request, the frame text
// not added to the list.
TEST_F(LinPanelTest, AForcedChecksumThatIsNoHexRefusesTheClick) {
    frmLIN &p = panel();
    p.cmbPatternToSend->setEditText(QStringLiteral("3C 01 02"));
    p.chkForsed->setChecked(false);
    p.chkSum->setChecked(true);
    click(p.chkForsed);
    click(p.chk7DRequests);
    p.txtRequestsCount->setText(QStringLiteral("2"));
    const int listed = p.cmbPatternToSend->count();
    for (const char *forced : {"ZZ", "0x5A", "5G", "5 A", ""}) {
        SCOPED_TRACE(forced);
        p.txtSum->setText(QString::fromLatin1(forced));
        prompter.clear();
        transfer();
        idle(300);
        EXPECT_TRUE(slave->received().isEmpty()) << slave->received().toHex(' ').toStdString();
        EXPECT_EQ(prompter.msgBoxTexts(),
                  QStringList{QStringLiteral("Checksum forced to: Incorrect data: %1\ntwo-digit hex byte is expected\n"
                                             "Example: \"5A\"")
                                  .arg(QString::fromLatin1(forced))});
        EXPECT_EQ(p.cmbPatternToSend->count(), listed);
    }
    // Written whole, with its "h", it is the checksum; the requests follow.
    p.txtSum->setText(QStringLiteral("5Ah"));
    prompter.clear();
    transfer();
    idle(300);
    EXPECT_EQ(slave->received(), bytes({0x00, 0x55, 0x3C, 0x01, 0x02, 0x5A, 0x00, 0x55, 0x7D, 0x00, 0x55, 0x7D}));
    EXPECT_TRUE(prompter.asked().isEmpty());
}

TEST_F(LinPanelTest, FollowUpRequestsAfterTheFrame) {
    frmLIN &p = panel();
    p.chkSum->setChecked(false);
    p.cmbPatternToSend->setEditText(QStringLiteral("3C 80 81 80"));
    click(p.chk7DRequests);
    EXPECT_TRUE(p.txtRequestsCount->isEnabled());
    EXPECT_FALSE(p.txtRequestFrame->isEnabled());
    const struct { const char *count, *frame; int headers; } cases[] = {
        {"2", "7D", 2}, {"0", "7D", 0}, {"-1", "7D", 0}, {"2", "", 0}, {"2.5", "7D", 2}, {"3.5", "7D", 4},
    };
    for (const auto &c : cases) {
        p.txtRequestsCount->setText(QLatin1String(c.count));
        p.txtRequestFrame->setText(QLatin1String(c.frame));
        transfer();
        QByteArray expected = bytes({0x00, 0x55, 0x3C, 0x80, 0x81, 0x80});
        for (int i = 0; i < c.headers; ++i)
            expected += bytes({0x00, 0x55, 0x7D});
        EXPECT_EQ(slave->received(), expected) << c.count << " " << c.frame;
        // Every header started after the previous frame had completed.
        EXPECT_EQ(slave->breaks(), 1 + c.headers);
        EXPECT_EQ(p.cmbPatternToSend->currentText(), QStringLiteral("3C 80 81 80"));
    }
    // Each request is logged as a frame of its own.
    const QStringList lines = p.commandList().lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const QString &l) { return l.endsWith(":7D'"); }), 8);
}

TEST_F(LinPanelTest, FrameListAndReceivedSumColour) {
    frmLIN &p = panel();
    QComboBox *box = p.cmbPatternToSend;
    const int before = box->count();
    box->setEditText(QStringLiteral("3c 80"));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    box->setEditText(QStringLiteral("3C 80"));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(box->count(), before + 1);
    EXPECT_EQ(box->lineEdit()->palette().color(QPalette::Text), QColor(0, 0, 0));
    box->setEditText(QStringLiteral("3C 81"));
    EXPECT_EQ(box->lineEdit()->palette().color(QPalette::Text), QColor(255, 0, 0));
    // Backspace with no entry selected only edits the text.
    box->setCurrentIndex(-1);
    box->setEditText(QStringLiteral("3C 81"));
    QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(box->count(), before + 1);
    EXPECT_EQ(box->currentText(), QStringLiteral("3C 8"));

    const struct { const char *text; bool red; } sums[] = {{"FF", false}, {"ff", false}, {"FE", true}, {"", true}};
    for (const auto &s : sums) {
        p.txtSumReceived->setText(QStringLiteral("x"));
        p.txtSumReceived->setText(QLatin1String(s.text));
        EXPECT_EQ(p.txtSumReceived->palette().color(QPalette::Text), s.red ? QColor(255, 0, 0) : QColor(0, 0, 0))
            << s.text;
    }
    // A frame with a right checksum shows FF in black.
    p.chkSum->setChecked(true);
    box->setEditText(QStringLiteral("3C 01 02"));
    transfer();
    EXPECT_EQ(p.txtSumReceived->text(), QStringLiteral("FF"));
    EXPECT_EQ(p.txtSumReceived->palette().color(QPalette::Text), QColor(0, 0, 0));
}

// "Bytes to send" is red only with a text typed and neither stored nor sent:
// the frame the master shows for another window (a commander, a sequencer) is
// black.
TEST_F(LinPanelTest, AFrameSentForAnotherWindowShowsBlackInBytesToSend) {
    QComboBox *box = panel().cmbPatternToSend;
    const auto red = [box] { return box->lineEdit()->palette().color(QPalette::Text) == QColor(255, 0, 0); };
    ASSERT_FALSE(red());
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "3C 80 86 80");
    ASSERT_TRUE(red());
    lin->FrameTransferStr("3C 80 85 85 FF FF FF FF FF", kRoomyFrameTimeoutMs, true, -1, "HardStop");
    idle(20);
    EXPECT_EQ(box->currentText(), "3C 80 85 85 FF FF FF FF FF");
    EXPECT_FALSE(red());
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "3C 80 86 80");
    EXPECT_TRUE(red());
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(red());
}

TEST_F(LinPanelTest, ModesAndCloseRequest) {
    frmLIN &p = panel();
    p.mnuMode_Easy->trigger();  // back to the mode a panel starts in
    EXPECT_EQ(p.windowTitle(), QStringLiteral("LIN master (Easy)"));
    // The laid-out heights at the default font; Easy mode hides what lies below the separator.
    p.show();
    processEvents();
    EXPECT_EQ(p.frTransfer->height(), kx::twipsToPixels(1445));
    EXPECT_FALSE(p.cmdLIN->isVisible());
    EXPECT_TRUE(p.txtDummyFrame->isVisible());
    EXPECT_TRUE(p.cmdLogWait->isHidden());
    p.mnuMode_Pro->trigger();
    EXPECT_EQ(p.windowTitle(), QStringLiteral("LIN master (Pro)"));
    processEvents();
    EXPECT_EQ(p.frTransfer->height(), kx::twipsToPixels(6405));
    EXPECT_TRUE(p.cmdLIN->isVisible());
    EXPECT_FALSE(p.cmdLogWait->isHidden());
    EXPECT_FALSE(p.cmdCtrlRun->isHidden());
    EXPECT_TRUE(p.mnuMode_Pro->isChecked());
    EXPECT_FALSE(p.mnuMode_Easy->isChecked());

    int unloadRequests = 0;
    QObject::connect(lin.get(), &clsLIN::UnloadRequest, [&] { ++unloadRequests; });
    p.close();
    EXPECT_EQ(unloadRequests, 1);
    EXPECT_TRUE(p.isHidden());
    EXPECT_NE(lin->F(), nullptr);
}

TEST_F(LinPanelTest, SequencerReplaysTheCommandListThroughTheMaster) {
    frmLIN &p = panel();
    p.mnuMode_Pro->trigger();
    p.chkSum->setChecked(true);
    p.commandList().clear();
    p.commandList().addToLog(QStringLiteral("T<:000000:3C 01 02'first"));
    p.commandList().addToLog(QStringLiteral("R>:      :3C 01 02"));
    p.commandList().addToLog(QStringLiteral("T<:000010:3C 80 81 FD'second"));
    p.commandList().setCurrentLine(0);
    slave->clearRecords();
    emit p.cmdCtrlRun->Run();
    kx::waitUntil([&] { return slave->breaks() >= 2; }, 5000);
    idle(300);
    // "Send Check Sum" ticked: every line gets its checksum, also one whose
    // last byte (FD) happens to equal the checksum of the bytes before it; the
    // slave sees that byte as data, not one byte short.
    EXPECT_EQ(slave->received(),
              bytes({0x00, 0x55, 0x3C, 0x01, 0x02, 0xFC, 0x00, 0x55, 0x3C, 0x80, 0x81, 0xFD, 0x00}));
    const QStringList lines = p.commandList().lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString &l) { return l.endsWith("'second"); }));
}

// A port that will not open leaves the port box on "None", the port that is
// open: chosen by the user, and restored from the settings file at a restart.
// A port that opens shows in the box.
TEST_F(LinPanelTest, PortBoxShowsThePortThatIsOpen) {
    qputenv("KXLIB_COM2", "/dev/kx-no-such-device");
    frmLIN &p = panel();
    auto *serial = p.findChild<QObject *>(QStringLiteral("MSComm"));
    ASSERT_EQ(p.cmbPort->currentText(), QStringLiteral("COM1"));
    ASSERT_TRUE(serial->property("PortOpen").toBool());
    QTest::keyClick(p.cmbPort, Qt::Key_Down);
    EXPECT_EQ(p.cmbPort->currentText(), QStringLiteral("None"));
    EXPECT_FALSE(serial->property("PortOpen").toBool());
    p.cmbPort->setCurrentIndex(1);
    EXPECT_EQ(p.cmbPort->currentText(), QStringLiteral("COM1"));
    EXPECT_TRUE(serial->property("PortOpen").toBool());

    // Left on COM2 while that port opened, and started again without it.
    slave.reset();
    auto peer = std::make_unique<kx::sim::SimLinSlave>();
    peer->installOnPort(2);
    p.cmbPort->setCurrentIndex(2);
    ASSERT_TRUE(serial->property("PortOpen").toBool());
    lin.reset();
    processEvents();
    peer.reset();
    qputenv("KXLIB_COM2", "/dev/kx-no-such-device");
    startMaster(true);
    EXPECT_EQ(panel().cmbPort->currentText(), QStringLiteral("None"));
    EXPECT_FALSE(panel().findChild<QObject *>(QStringLiteral("MSComm"))->property("PortOpen").toBool());
    qunsetenv("KXLIB_COM2");
}

// A recorded line whose frame holds a token that is no hex sends nothing, with
// one message; the run goes on with the next line.
TEST_F(LinPanelTest, SequencerSendsNoFrameWithATokenThatIsNoHex) {
    frmLIN &p = panel();
    p.chkSum->setChecked(true);
    p.commandList().clear();
    p.commandList().addToLog(QStringLiteral("T<:000000:3C ZZ 02'bad"));
    p.commandList().addToLog(QStringLiteral("T<:000010:ZZ 01 02'bad too"));
    p.commandList().addToLog(QStringLiteral("T<:000010:3C 01 02'good"));
    p.commandList().setCurrentLine(0);
    slave->clearRecords();
    prompter.clear();
    emit p.cmdCtrlRun->Run();
    kx::waitUntil([&] { return slave->breaks() >= 1; }, 5000);
    idle(300);
    EXPECT_EQ(slave->received(), bytes({0x00, 0x55, 0x3C, 0x01, 0x02, 0xFC}));
    EXPECT_EQ(slave->breaks(), 1);
    ASSERT_EQ(prompter.msgBoxTexts().size(), 2) << prompter.msgBoxTexts().join('|').toStdString();
    for (const QString &text : prompter.msgBoxTexts())
        EXPECT_TRUE(text.startsWith(QStringLiteral("ParseByteFromHexStream: Incorrect data: "))) << text.toStdString();
}

// The port box between sessions: it shows the port that is open, while the
// settings file keeps the port the user chose, for the next start.
class LinPortChoiceTest : public LinMasterTest {
protected:
    kx::sim::PtyPeer adapter;  // COM2, while it is plugged in

    void SetUp() override { ASSERT_TRUE(adapter.isOpen()); }
    void TearDown() override {
        LinMasterTest::TearDown();
        qunsetenv("KXLIB_COM2");
    }
    void plugIn(bool in) {
        if (in)
            adapter.mapToPort(2);
        else
            qputenv("KXLIB_COM2", "/dev/kx-no-such-device");
    }
    // A session of the program: the master started from its settings file.
    void startSession() {
        startMaster(true);
        panel().show();
        processEvents();
    }
    // Its end: the master's release saves the panel.
    void endSession() {
        lin.reset();
        processEvents();
    }
    bool portOpen() { return panel().findChild<QObject *>(QStringLiteral("MSComm"))->property("PortOpen").toBool(); }
    QString settingsFile() const { return tempPath(QStringLiteral(".frmLIN_default.kxC")); }
    // The port box's Text and ListIndex lines in the settings file.
    QStringList portInFile() const {
        return kx::test::settingsBlock(settingsFile(), QStringLiteral("cmbPort"))
            .filter(QRegularExpression(QStringLiteral("^(Text|ListIndex)=")));
    }
};

// A start without the adapter shows "None" and leaves the user's port in the
// settings file, so the next start with the adapter opens it again. The user's
// own "None" is kept too; the program closing the port (its Stop and its end
// select "None") is no choice of the user's.
TEST_F(LinPortChoiceTest, TheUsersPortOpensAgainAfterAStartWithoutIt) {
    const QStringList com2{QStringLiteral("Text=\"COM2\""), QStringLiteral("ListIndex=2")};
    plugIn(true);
    startSession();
    panel().chkSendDummyFrames->setChecked(false);
    QTest::keyClick(panel().cmbPort, Qt::Key_End);
    ASSERT_EQ(panel().cmbPort->currentText(), QStringLiteral("COM2"));
    ASSERT_TRUE(portOpen());
    endSession();

    plugIn(false);
    startSession();
    EXPECT_EQ(panel().cmbPort->currentText(), QStringLiteral("None"));
    EXPECT_FALSE(portOpen());
    lin->Hide();  // saves, as the program's Stop does
    endSession();
    EXPECT_EQ(portInFile(), com2);

    plugIn(true);
    startSession();
    EXPECT_EQ(panel().cmbPort->currentText(), QStringLiteral("COM2"));
    EXPECT_TRUE(portOpen());
    kx::setCtrlProperty(panel().cmbPort, QStringLiteral("ListIndex"), 0);
    EXPECT_FALSE(portOpen());
    endSession();
    EXPECT_EQ(portInFile(), com2);

    // A pick of a port that does not open is the user's choice as well.
    plugIn(false);
    startSession();
    QTest::keyClick(panel().cmbPort, Qt::Key_End);
    EXPECT_EQ(panel().cmbPort->currentText(), QStringLiteral("None"));
    endSession();
    EXPECT_EQ(portInFile(), com2);

    plugIn(true);
    startSession();
    EXPECT_TRUE(portOpen());
    QTest::keyClick(panel().cmbPort, Qt::Key_Home);
    EXPECT_FALSE(portOpen());
    endSession();
    startSession();
    EXPECT_EQ(panel().cmbPort->currentText(), QStringLiteral("None"));
    EXPECT_FALSE(portOpen());
    EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
}

// A settings file may name a port the box does not list (another PC's) or
// one that is gone: the box shows "None", the port that is open, and the file
// goes on naming that port.
TEST_F(LinPortChoiceTest, APortTheBoxCannotShowLeavesNoneAndStaysInTheFile) {
    plugIn(false);
    startMaster(false);
    endSession();  // the settings file of a first session
    const struct {
        const char *text;
        int listIndex, savedListIndex;
    } cases[] = {{"COM7", -1, -1}, {"COM2", 2, 2}, {"COM2", -1, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.listIndex);
        const QString text = QStringLiteral("Text=\"%1\"").arg(QLatin1String(c.text));
        kx::test::setSettingsLines(settingsFile(), QStringLiteral("cmbPort"),
                                   {text, QStringLiteral("ListIndex=%1").arg(c.listIndex)});
        startSession();
        EXPECT_EQ(panel().cmbPort->currentIndex(), 0);
        EXPECT_EQ(panel().cmbPort->currentText(), QStringLiteral("None"));
        EXPECT_FALSE(portOpen());
        endSession();
        EXPECT_EQ(portInFile(), (QStringList{text, QStringLiteral("ListIndex=%1").arg(c.savedListIndex)}));
    }
}
