// The LIN commander's buttons against the simulated chip over the
// pseudo-terminal: what the chip receives and takes, the answers in their
// boxes, AssignId recording only what went out, the zap question, the step
// buttons and the field colours after a send.
#include "LinTestSupport.h"
#include "M801LinTestSupport.h"

#include "Sim5180xChip.h"
#include "clsLIN.h"

#include "CommandLogTools.h"
#include "RunHaltCtrl.h"
#include "kxTestFiles.h"

#include <QAction>
#include <QRegularExpression>
#include <QTimer>
#include <functional>
#include <QToolButton>

using kx::sim::Sim5180xChip;

namespace {

// The window's calls take the control in a variable of the caller's.
template <typename W>
void setGenerated(W &w, QObject *control, const QVariant &value) { w.SetGeneratedValue(control, value); }
template <typename W>
QVariant meterReadout(W &w, QObject *control) { return w.GenericMeterReadout(control); }

QString hex(const QByteArray &b) { return QString::fromLatin1(b.toHex(' ').toUpper()); }

} // namespace

class M801LinCommandsTest : public LinSlaveTest, public kx::test::LinWindowAccess {
protected:
    std::unique_ptr<kxgui::frmM801LiNCommands> window;
    std::unique_ptr<Sim5180xChip> chip;

    kxgui::frmM801LiNCommands &win() const override { return *window; }

    void SetUp() override {
        startOnSlave();
        lin->setFrameTimeout(kRoomyFrameTimeoutMs);
        window = std::make_unique<kxgui::frmM801LiNCommands>();
        window->Init(lin.get(), nullptr, nullptr, nullptr);
        window->show();
        QApplication::processEvents();
        useChip(Sim5180xChip::ZEPH51803);
    }
    void TearDown() override {
        window.reset();
        chip.reset();
        LinSlaveTest::TearDown();
    }
    void useChip(Sim5180xChip::Variant v) {
        chip = std::make_unique<Sim5180xChip>(v, 0x0A);
        chip->attach(*slave);
        const char *option = v == Sim5180xChip::ZEPH51801   ? "optZEPH51801"
                             : v == Sim5180xChip::ZEPH51803 ? "optZEPH51803"
                                                            : "optZEPH51807";
        click(radio(option));
        ctl<QComboBox>("cmbLiNAdr")->setCurrentIndex(0x0A);
    }
    void press(int index) {
        click(button(index));
        idle(30);
    }
    void style(int s) { click(radio("optCmdStyle", s)); }

    // ---- The player ----
    // Each frame the slave saw: protected identifier and what followed.
    QStringList busFrames() const {
        QStringList out;
        for (const auto &f : slave->frames())
            out << QStringLiteral("%1: %2").arg(f.pid, 2, 16, QLatin1Char('0')).arg(hex(f.data));
        return out;
    }
    void setLog(const QStringList &lines) {
        win().logModel().setLines(lines);
        win().logModel().selectLine(0);
        processEvents();
    }
    void run() {
        click(ctl<QToolButton>("cmdRun"));
        idle(30);
    }
    // A session: identifiers assigned, a read through 3Ch, a read on an
    // assigned identifier, a stop on the general-purpose frame.
    void session() {
        press(145);
        press(128);
        press(131);
        press(133);
    }
};

TEST_F(M801LinCommandsTest, ReadsFillTheirBoxesInOrder) {
    chip->status().tInfo = 3;
    press(129);
    EXPECT_EQ(chip->commands(), QStringList{"GetFullStatus"});
    EXPECT_EQ(txt(1129)->text(), "7D " + hex(chip->fullStatus1()));
    EXPECT_EQ(txt(2129)->text(), "7D " + hex(chip->fullStatus2()));
    ASSERT_EQ(slave->frames().size(), 3);
    EXPECT_EQ(slave->frames()[0].pid, 0x3C);
    EXPECT_TRUE(hex(slave->frames()[0].data).startsWith("80 81 8A FF FF FF FF FF "));
    EXPECT_TRUE(slave->frames()[0].checksumOk());
    EXPECT_TRUE(chip->refused().isEmpty()) << chip->refused().join('\n').toStdString();
}

TEST_F(M801LinCommandsTest, SilentSlaveLeavesTheBoxesEmptyAndTheRequestsStillGoOut) {
    chip.reset();
    txt(1129)->setText("old");
    txt(2129)->setText("old");
    press(129);
    EXPECT_EQ(txt(1129)->text(), "");
    EXPECT_EQ(txt(2129)->text(), "");
    EXPECT_EQ(slave->frames().size(), 3);
}

TEST_F(M801LinCommandsTest, AssignIdGivesTheChipItsIdentifiersAndTheCommandsUseThem) {
    press(145);  // the selectors' defaults: 1F, 01, 11, 21
    EXPECT_EQ(chip->commands(), QStringList{"AssignId"});
    EXPECT_EQ(chip->romId(Sim5180xChip::RomGeneralPurpose2), 0x1F);
    EXPECT_EQ(chip->romId(Sim5180xChip::RomGetStatus), 0x01);
    EXPECT_EQ(chip->romId(Sim5180xChip::RomSetPosShort1), 0x11);
    EXPECT_EQ(chip->romId(Sim5180xChip::RomSetPosShort2), 0x21);
    EXPECT_EQ(win().assignedIds().Count(), 4);
    EXPECT_TRUE(logLines().contains(
        "Lid:Id=1Fh; Adr=0Ah; Broad=0h; Cmd=00h; ROMptr=00h 'General purp. 2bytes"));
    EXPECT_TRUE(logLines().contains("L :===== End of Assigned Id List ====="));

    chip->clearRecords();
    press(133);
    press(131);
    EXPECT_EQ(chip->commands(), (QStringList{"HardStop", "GetStatus"}));
    EXPECT_TRUE(txt(131)->text().startsWith("C1 " + hex(chip->statusAnswer().left(1)))) << txt(131)->text().toStdString();
    // SetPosShort 1 motor: the chip takes the position.
    typeEnter(txt(2139), "1234");
    press(140);
    EXPECT_EQ(chip->targetPosition(), 0x1230);
    EXPECT_TRUE(chip->refused().isEmpty()) << chip->refused().join('\n').toStdString();
}

// After a restart the commands go to the address last committed, also when
// another one was typed into the box without Enter.
TEST_F(M801LinCommandsTest, AfterARestartTheCommandsGoToTheCommittedAddress) {
    kx::test::OptionsForm options;
    ASSERT_EQ(ctl<QLineEdit>("txtLiNAdr")->text(), "0A");
    ctl<QLineEdit>("txtLiNAdr")->selectAll();
    QTest::keyClicks(ctl<QLineEdit>("txtLiNAdr"), "5");
    window->Unload();
    window = std::make_unique<kxgui::frmM801LiNCommands>();
    window->Init(lin.get(), nullptr, nullptr, nullptr);
    window->show();
    QApplication::processEvents();

    EXPECT_EQ(ctl<QLineEdit>("txtLiNAdr")->text(), "5");
    EXPECT_TRUE(red(ctl<QLineEdit>("txtLiNAdr")));
    EXPECT_EQ(ctl<QComboBox>("cmbLiNAdr")->currentText(), "0A");
    press(145);
    press(133);
    EXPECT_EQ(chip->commands(), (QStringList{"AssignId", "HardStop"}));
    EXPECT_TRUE(chip->refused().isEmpty()) << chip->refused().join('\n').toStdString();
}

TEST_F(M801LinCommandsTest, AssignIdRefusedAsANestedTransferRecordsNothing) {
    // A click that arrives while another frame is on its way.
    QTimer::singleShot(20, window.get(), [this] { win().cmdM80x_Click(145); });
    lin->FrameTransferStr("3C 80 81 8A FF FF FF FF FF", kRoomyFrameTimeoutMs, true, -1, "outer");
    idle(30);
    EXPECT_EQ(win().assignedIds().Count(), 0);
    EXPECT_TRUE(logLines().contains("M :AssignId not sent, identifiers not recorded"));
    EXPECT_EQ(chip->romId(Sim5180xChip::RomGeneralPurpose2), -1);
}

TEST_F(M801LinCommandsTest, AnUncommittedSecondMotorBlocksOnlyWhatSendsIt) {
    press(145);
    chip->clearRecords();
    txt(3139)->selectAll();
    QTest::keyClicks(txt(3139), "12345");
    prompter.clear();
    press(133);
    EXPECT_EQ(chip->commands(), QStringList{"HardStop"});
    EXPECT_TRUE(prompter.asked().isEmpty());
    slave->clearRecords();
    press(139);  // style 2: the dual-motor request would carry 12345
    EXPECT_TRUE(slave->frames().isEmpty());
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_EQ(prompter.asked()[0].prompt, "6:Overflow");
}

TEST_F(M801LinCommandsTest, ZapAsksFirstAndBurnsExactlyTheCellNamed) {
    const auto otp = fields().otp(144);
    otp.address->setText("3");
    otp.data->setText("5A");
    press(144);  // Cancel is the default
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_TRUE(prompter.asked()[0].prompt.startsWith(
        "Are you sure you want to zap OTPs\r\n9V < VBAT < 10V, EL1 > 10uF is connected "));
    EXPECT_EQ(prompter.asked()[0].style, kx::vbOKCancel | kx::vbDefaultButton2);
    EXPECT_TRUE(slave->frames().isEmpty());
    EXPECT_TRUE(logLines().isEmpty());

    prompter.answerMsgBox(kx::vbOK);
    press(144);
    EXPECT_EQ(chip->commands(), QStringList{"SetOTPParam"});
    EXPECT_EQ(chip->otpCell(3), 0x5A);

    // A cell this chip does not have: the box, no question, nothing sent.
    prompter.clear();
    slave->clearRecords();
    otp.address->setText("8");
    press(144);
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_TRUE(prompter.asked()[0].prompt.startsWith("5:OTP address"));
    EXPECT_TRUE(slave->frames().isEmpty());
}

TEST_F(M801LinCommandsTest, TheZapBurnsTheTypedCellAfterAResizeAndABadAddressSendsNothing) {
    const auto otp = fields().otp(144);
    typeEnter(otp.address, "6");
    otp.data->setText("A5");
    const int cell0 = chip->otpCell(0);
    window->resize(window->width() + 40, window->height() + 40);
    QApplication::processEvents();
    click(radio("optZEPH51803"));
    prompter.answerMsgBox(kx::vbOK);
    press(144);
    EXPECT_EQ(chip->commands(), QStringList{"SetOTPParam"});
    EXPECT_EQ(chip->otpCell(6), 0xA5);
    EXPECT_EQ(chip->otpCell(0), cell0);

    for (const char *bad : {"", "G0", "100"}) {
        prompter.clear();
        slave->clearRecords();
        otp.address->setText(QLatin1String(bad));
        press(144);
        ASSERT_EQ(prompter.asked().size(), 1) << bad;
        EXPECT_TRUE(prompter.asked()[0].prompt.startsWith("5:OTP address")) << bad;
        EXPECT_TRUE(slave->frames().isEmpty()) << bad;
    }
}

TEST_F(M801LinCommandsTest, SettingFramesReachTheChipAndLeaveTheColoursToTheTexts) {
    useChip(Sim5180xChip::ZEPH51807);
    typeEnter(txt(1137), "A");
    typeEnter(txt(11137), "2");
    typeEnter(txt(5150), "6");
    click(chk(10137));
    // A text that shows its bar's value is black; one typed without Enter is
    // red, and its command sends the bar's value.
    txt(2137)->setText("05");
    txt(3137)->setText("3");
    ASSERT_FALSE(red(txt(2137)));
    ASSERT_TRUE(red(txt(3137)));
    press(137);
    press(150);
    EXPECT_EQ(chip->commands(), (QStringList{"SetMotorParam", "SetStallParam"}));
    EXPECT_EQ(chip->motorParam().irun, 0xA);
    EXPECT_EQ(chip->motorParam().vmax, 0xC);
    EXPECT_EQ(chip->motorParam().tstab, 2);
    EXPECT_EQ(chip->motorParam().iBoostOff, 1);
    EXPECT_EQ(chip->stallParam().uv3thr, 6);
    EXPECT_FALSE(red(txt(2137)));
    EXPECT_TRUE(red(txt(3137)));
    EXPECT_TRUE(chip->refused().isEmpty()) << chip->refused().join('\n').toStdString();

    // A refused transfer changes no colour either.
    QTimer::singleShot(20, window.get(), [this] { win().cmdM80x_Click(137); });
    lin->FrameTransferStr("3C 80 81 8A FF FF FF FF FF", kRoomyFrameTimeoutMs, true, -1, "outer");
    idle(30);
    EXPECT_FALSE(red(txt(2137))) << chip->commands().join(',').toStdString() << logLines().join('\n').toStdString();
    EXPECT_TRUE(red(txt(3137)));
}

TEST_F(M801LinCommandsTest, StepButtonsSaturateAndSend) {
    const struct {
        const char *start;
        const char *increment;
        int button;
        const char *result;
    } cases[] = {
        {"FFF0", "32", 2139, "FFFF"}, {"0010", "32", 1139, "0000"}, {"0010", "-32", 2139, "0000"},
        {"FFF0", "-32", 1139, "FFFF"}, {"1000", "2.5", 2139, "1002"}, {"1000", "3.5", 1139, "0FFC"},
    };
    auto *increment = ctl<QLineEdit>("txtIncrement");
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.increment << " " << c.button);
        typeEnter(txt(2139), c.start);
        increment->setText(c.increment);
        press(c.button);
        EXPECT_EQ(txt(2139)->text(), c.result);
        EXPECT_FALSE(red(txt(2139)));
    }
    EXPECT_TRUE(slave->frames().isEmpty());
    typeEnter(txt(2139), "1000");
    increment->setText("16");
    press(4139);
    EXPECT_EQ(txt(2139)->text(), "1010");
    EXPECT_EQ(chip->commands(), QStringList{"SetPosition"});
    EXPECT_EQ(chip->targetPosition(), 0x1010);
}

TEST_F(M801LinCommandsTest, DevicesNamingAParameterSendItsCommandInTheCurrentStyle) {
    win().mvarDevices_NewValue("iRUN", 7.5);
    EXPECT_EQ(bar(1137)->value(), 8);
    EXPECT_EQ(chip->commands(), QStringList{"SetMotorParam"});
    EXPECT_EQ(chip->motorParam().irun, 8);

    chip->clearRecords();
    win().mvarDevices_NewValue("Irun", 16);
    win().mvarDevices_NewValue("IrunX", 3);
    EXPECT_TRUE(chip->commands().isEmpty());
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_TRUE(prompter.asked()[0].prompt.endsWith("\r\nmvarDevices_NewValue(Irun,16)"));
    EXPECT_EQ(bar(1137)->value(), 8);

    style(0);
    win().mvarDevices_NewValue("Position", 0x800);
    EXPECT_EQ(txt(2139)->text(), "1000");
    EXPECT_EQ(chip->commands(), QStringList{"SetPosition"});
    EXPECT_EQ(chip->targetPosition(), 0x1000);
    EXPECT_TRUE(logLines().contains("M :No id is assigned for command: SetPosition Adr=10; Pos=1000h"));
}

TEST_F(M801LinCommandsTest, GeneratedValuesInTheFieldsFormatThenTheirCommand) {
    // 9 modulo 8 goes into the bar, which shows it.
    setGenerated(win(), txt(1150), 9);
    EXPECT_EQ(bar(1150)->value(), 1);
    EXPECT_EQ(txt(1150)->text(), "01");
    EXPECT_EQ(chip->commands(), QStringList{"SetStallParam"});
    EXPECT_EQ(chip->stallParam().minSamples, 1);

    chip->clearRecords();
    setGenerated(win(), txt(2139), 70000);
    EXPECT_EQ(txt(2139)->text(), "1170");
    EXPECT_EQ(bar(1139)->value(), 0x11);
    EXPECT_EQ(bar(139)->value(), 0x70);
    EXPECT_EQ(chip->targetPosition(), 0x1170);

    // Addresses send nothing: the second motor's box calls code 3, which has no command.
    slave->clearRecords();
    auto *sec = ctl<QLineEdit>("txtLiNAdrSec", 3);
    sec->setText("7E");
    setGenerated(win(), sec, 9);
    EXPECT_EQ(sec->text(), "7E");
    setGenerated(win(), ctl<QLineEdit>("txtLiNAdr"), 0x8B);
    EXPECT_EQ(ctl<QLineEdit>("txtLiNAdr")->text(), "0B");
    EXPECT_EQ(ctl<QComboBox>("cmbLiNAdr")->currentText(), "0B");
    EXPECT_TRUE(slave->frames().isEmpty());
    EXPECT_TRUE(prompter.asked().isEmpty());
    EXPECT_THROW(setGenerated(win(), txt(1137), "high"), kx::Error);
}

TEST_F(M801LinCommandsTest, MeterReadoutFillsTheFieldAndDropsInvertBits) {
    // GetFullStatus's first answer box asks for the command 129.
    meterReadout(win(), txt(1129));
    EXPECT_EQ(txt(1129)->text(), "7D " + hex(chip->fullStatus1()));
    meterReadout(win(), ctl<QComboBox>("cmbLiNAdr"));
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_EQ(prompter.asked()[0].prompt,
              "Invalid source control for generic meter readout:\r\nfrmM801LiNCommands/cmbLiNAdr");

    chk(137)->setChecked(true);
    win().chkCmd_DragDrop(137);
    EXPECT_FALSE(chk(137)->isChecked());
    EXPECT_FALSE(txt(9137)->isEnabled());
    EXPECT_FALSE(bar(9137)->isEnabled());
    EXPECT_EQ(bar(9137)->value(), 1024);
    win().chkCmd_DragDrop(137);
    EXPECT_TRUE(chk(137)->isChecked());
    EXPECT_TRUE(txt(9137)->isEnabled());
    EXPECT_TRUE(bar(9137)->isEnabled());
}

TEST_F(M801LinCommandsTest, ReplayedFramesAreTheRecordedOnes) {
    session();
    const QStringList recorded = busFrames();
    const QStringList commands = chip->commands();
    ASSERT_EQ(commands, (QStringList{"AssignId", "GetActualPosition", "GetStatus", "HardStop"}));
    const QStringList log = logLines();
    win().cmdQryAssignId_Click(1);
    ASSERT_EQ(win().assignedIds().Count(), 0);

    setLog(log);
    slave->clearRecords();
    chip->clearRecords();
    run();
    EXPECT_EQ(busFrames(), recorded);
    EXPECT_EQ(chip->commands(), commands);
    EXPECT_TRUE(chip->refused().isEmpty()) << chip->refused().join('\n').toStdString();
    // The "Lid:" lines entered the identifiers again.
    EXPECT_EQ(win().assignedIds().Count(), 4);
    EXPECT_EQ(win().assignedIds().GetIdOfROMptr(0, 0x0A), 0x1F);

    // Saved and loaded again, the log replays the same.
    QString path = tempPath("session.lin");
    ASSERT_TRUE(win().logTools().SaveLogFile(path, false));
    win().logTools().resetLog();
    win().cmdQryAssignId_Click(1);
    win().logTools().LoadLogFile(path);
    ASSERT_GE(logLines().size(), log.size());
    win().logModel().selectLine(0);
    slave->clearRecords();
    run();
    EXPECT_EQ(busFrames(), recorded);
    EXPECT_EQ(win().assignedIds().Count(), 4);
}

// The window's own notes come back from its log file as it wrote them.
TEST_F(M801LinCommandsTest, NotesOfTheLogComeBackFromItsFileAsWritten) {
    style(1);
    press(131);  // GetStatus without an identifier
    press(139);  // SetPosition without an identifier: a note, then the master request
    win().cmdQryAssignId_Click(0);
    const QStringList log = logLines();
    const QStringList notes = log.filter(QRegularExpression("^[ML] *:"));
    ASSERT_EQ(notes.size(), 4) << log.join('\n').toStdString();
    EXPECT_EQ(notes[0], "M: No Id assigned for GetStatus command");
    EXPECT_TRUE(notes[1].startsWith("M :No Id assigned for General Purpose 4 data bytes command:SetPosition Adr="))
        << notes[1].toStdString();
    EXPECT_EQ(notes[2], "L :===== Assigned Id List =====");

    prompter.answerFile(tempPath("notes.log"));
    window->findChild<QAction *>("mnuM801LiN_Save")->trigger();
    click(ctl<QAbstractButton>("cmdBin"));
    ASSERT_TRUE(logLines().isEmpty());
    prompter.answerFile(tempPath("notes.log"));
    window->findChild<QAction *>("mnuM801LiN_Load")->trigger();
    EXPECT_TRUE(prompter.msgBoxTexts().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    const QStringList back = logLines();
    ASSERT_EQ(back.size(), 3 + log.size());
    EXPECT_EQ(back.mid(3).filter(QRegularExpression("^[ML] *:")), notes);
}

TEST_F(M801LinCommandsTest, ReplayedFramesCarryExactlyOneChecksum) {
    chip.reset();
    // A LabVIEW log holds the data only, whatever its last byte happens to be:
    // E3 is the checksum of the bytes before it.
    const QString path = tempPath("labview.log");
    ASSERT_NO_FATAL_FAILURE(kx::test::writeBytes(path, "Commands Sent\r\n"
                                             "3C 80 89 85 C1 C4 06 00 E3\r\n"
                                             "7D\r\n"
                                             "3C 12\r\n"
                                             "3C 01 02 03 04 05 06 07 08 09\r\n"
                                             "Commands Received\r\n"));
    win().logTools().LoadLogFile(path);
    // Lines the master wrote hold the bytes that went out, checksum included.
    win().logModel().AddLogLine("T<:000000:3C 80 89 85 C1 C4 06 00 E3'Move");
    win().logModel().AddLogLine("T<:      :3C 12 ED'");
    win().logModel().AddLogLine("T<:000040:7D'DataRequest");
    // A line typed without the description mark holds the data only.
    win().logModel().AddLogLine("T<:000000:3C 12 'typed");
    ASSERT_EQ(logLines().size(), 8);
    win().logModel().selectLine(0);
    processEvents();
    slave->clearRecords();
    run();
    EXPECT_EQ(busFrames(), QStringList({"3c: 80 89 85 C1 C4 06 00 E3 00", "7d: ", "3c: 12 ED",
                                        "3c: 01 02 03 04 05 06 07 08 09 D2", "3c: 80 89 85 C1 C4 06 00 E3",
                                        "3c: 12 ED", "7d: ", "3c: 12 ED"}));
}

// A read is a master request and the "7D" requests that fetch its answer. When
// the master refuses the request frame, the command ends there with the
// master's one box: no request follows, the answer boxes hold nothing. A run
// of the log goes on past a refused line, with one box for the run.
TEST_F(M801LinCommandsTest, ARefusedFrameEndsItsCommandWithOneBox) {
    frmLIN &p = panel();
    struct Case {
        const char *name;
        QLineEdit *box;
        const char *text;
        QString message;
        int errorLines;  // the master counts a refusal with an error in the log
    };
    const Case cases[] = {
        {"Sync Field that is no byte", p.txtSyncField, "ZZ",
         QStringLiteral("Sync Field: Incorrect data: ZZ\ntwo-digit hex byte is expected\nExample: \"5A\""), 0},
        {"break beyond 32 bits", p.txtSyncCountDown, "1e10",
         QStringLiteral("6:Overflow\nclsLIN.FrameTransferArrayCOM(Syncbreak duration: 1e10)"), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString kept = c.box->text();
        c.box->setText(QLatin1String(c.text));
        txt(1129)->setText("old");
        txt(2129)->setText("old");
        win().logModel().setLines({});
        slave->clearRecords();
        prompter.clear();
        press(129);
        EXPECT_TRUE(slave->received().isEmpty());
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList{c.message});
        EXPECT_EQ(logLines().filter("errors counted").size(), c.errorLines) << logLines().join('|').toStdString();
        EXPECT_EQ(txt(1129)->text(), "");
        EXPECT_EQ(txt(2129)->text(), "");
        // A run of the log is one action as well: every line is refused, one box.
        setLog({"T<:000000:3C 80 81 8A FF FF FF FF FF'GetFullStatus", "T<:000000:7D'DataRequest",
                "T<:000000:7D'DataRequest"});
        prompter.clear();
        run();
        EXPECT_TRUE(slave->received().isEmpty());
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList{c.message});
        c.box->setText(kept);
    }
    // Mended, the command goes whole.
    press(129);
    EXPECT_EQ(chip->commands(), QStringList{"GetFullStatus"});
    EXPECT_EQ(txt(2129)->text(), "7D " + hex(chip->fullStatus2()));
}

// With the port selector on "None" a click says once that no port is open,
// however many frames it sends: GetFullStatus sends three, a run of the log
// as many as it holds. Each click says it again; nothing reaches the slave.
TEST_F(M801LinCommandsTest, WithoutAPortEachClickSaysOnceThatNoPortIsOpen) {
    panel().cmbPort->setCurrentIndex(0);
    setLog({"T<:000000:3C 80 81 8A FF FF FF FF FF'GetFullStatus", "T<:000000:7D'DataRequest",
            "T<:000000:7D'DataRequest"});
    const QStringList box{"8018:Operation valid only when the port is open"};
    struct Case {
        const char *name;
        std::function<void()> click;
    };
    const Case cases[] = {
        {"GetFullStatus", [this] { press(129); }},
        {"GetFullStatus again", [this] { press(129); }},
        {"a run of the log",
         [this] {
             win().logModel().selectLine(0);
             processEvents();
             run();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        slave->clearRecords();
        c.click();
        EXPECT_EQ(prompter.msgBoxTexts(), box);
        EXPECT_TRUE(slave->received().isEmpty());
    }
}

// The box that says no port is open lets events run while the master's
// transfer is still on the stack: a command or a run started in it finds the
// master busy and sends nothing, no second box either; a window closed and let
// go in it goes once the command has returned.
TEST_F(M801LinCommandsTest, WhatHappensWhileTheNoPortBoxIsShown) {
    panel().cmbPort->setCurrentIndex(0);
    setLog({"T<:000000:3C 80 81 8A FF FF FF FF FF'GetFullStatus", "T<:000000:7D'DataRequest"});
    const QString box = "8018:Operation valid only when the port is open";
    QPointer<kxgui::frmM801LiNCommands> letGo;
    const struct {
        const char *what;
        std::function<void()> inTheBox;
    } cases[] = {
        {"the command clicked again", [this] { press(129); }},
        {"a run of the log started",
         [this] {
             win().logModel().selectLine(0);
             run();
         }},
        {"window closed and let go",
         [&] {
             window->close();
             letGo = window.release();
             letGo->deleteLater();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        prompter.clear();
        slave->clearRecords();
        prompter.whileNextBoxIsOpen(c.inTheBox);
        click(button(129));
        idle(30);
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList{box});
        EXPECT_TRUE(slave->received().isEmpty());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(letGo.isNull());
}

TEST_F(M801LinCommandsTest, LidLinesEnterTheirEntryAndAMalformedOneNothing) {
    setLog({"Lid:Id=05h; Adr=0Ah; Broad=1h; Cmd=8Bh; ROMptr=04h 'SetPosition",
            "Lid:Id=zz; Adr=0Ah; Broad=0h; Cmd=00h; ROMptr=00h 'General purp. 2bytes", "Lid:Id=07h"});
    run();
    ASSERT_EQ(win().assignedIds().Count(), 1);
    EXPECT_EQ(win().assignedIds().Item(1)->List(), "Id=05h; Adr=0Ah; Broad=1h; Cmd=8Bh; ROMptr=04h 'SetPosition");
    const QStringList boxes = prompter.msgBoxTexts();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].startsWith("Syntax error in Log @1")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[1].startsWith("Syntax error in Log @2")) << boxes[1].toStdString();
    // The replayed entry is what the commands use.
    style(0);
    slave->clearRecords();
    press(139);
    ASSERT_EQ(slave->frames().size(), 1);
    EXPECT_EQ(slave->frames()[0].pid & 0x3F, 0x05);
}

// A value of a "Lid:" line is a hex byte written whole: "0x1F" once entered
// identifier 00 at address 00 without a word; now such a line is the
// player's syntax message and enters nothing, whichever field holds it.
TEST_F(M801LinCommandsTest, LidLinesWhoseValuesAreNoHexBytesEnterNothing) {
    const QStringList bad = {
        "Lid:Id=0x1F; Adr=0x0A; Broad=0h; Cmd=00h; ROMptr=00h 'General purp. 2bytes",
        "Lid:Id=1Fh; Adr=0Ah; Broad=0h; Cmd=00h; ROMptr=0x00 'General purp. 2bytes",
        "Lid:Id=1G; Adr=0Ah; Broad=0h; Cmd=00h; ROMptr=00h 'General purp. 2bytes",
        "Lid:Id=1Fh; Adr=0A h; Broad=0h; Cmd=00h; ROMptr=00h 'General purp. 2bytes",
        "Lid:Id=1Fh; Adr=; Broad=0h; Cmd=00h; ROMptr=00h 'General purp. 2bytes",
        "Lid:Id=1Fh; Adr=0Ah; Broad=0h; Cmd=100h; ROMptr=00h 'General purp. 2bytes",
    };
    setLog(bad + QStringList{"Lid:Id=05h; Adr=0Ah; Broad=1h; Cmd=8Bh; ROMptr=04 'SetPosition"});
    run();
    ASSERT_EQ(win().assignedIds().Count(), 1);
    EXPECT_EQ(win().assignedIds().Item(1)->List(), "Id=05h; Adr=0Ah; Broad=1h; Cmd=8Bh; ROMptr=04h 'SetPosition");
    const QStringList boxes = prompter.msgBoxTexts();
    ASSERT_EQ(boxes.size(), bad.size()) << boxes.join('|').toStdString();
    for (int i = 0; i < int(bad.size()); ++i)
        EXPECT_TRUE(boxes[i].startsWith(QStringLiteral("Syntax error in Log @%1").arg(i))) << boxes[i].toStdString();
}

TEST_F(M801LinCommandsTest, SteppingAMalformedLineIsTheStep) {
    const QStringList log = {"Lid:Id=zz; Adr=0Ah; Broad=0h; Cmd=00h; ROMptr=00h 'General purp. 2bytes",
                             "T<:000000:3C 80 89 85 C1 C4 06 00 E3'Move"};
    const QStringList moveFrame = {"3c: 80 89 85 C1 C4 06 00 E3"};
    // Stepping: the run reports the line and ends on it; the next run sends the frame.
    ctl<QCheckBox>("chkSingleStep")->setChecked(true);
    setLog(log);
    slave->clearRecords();
    run();
    ASSERT_EQ(prompter.msgBoxTexts().size(), 1);
    EXPECT_TRUE(prompter.msgBoxTexts()[0].startsWith("Syntax error in Log @0")) << prompter.msgBoxTexts()[0].toStdString();
    EXPECT_TRUE(busFrames().isEmpty());
    EXPECT_EQ(win().logModel().cursor(), 1);
    run();
    EXPECT_EQ(busFrames(), moveFrame);
    EXPECT_EQ(prompter.msgBoxTexts().size(), 1);

    // Not stepping: one run reports the line and goes on to the frame.
    ctl<QCheckBox>("chkSingleStep")->setChecked(false);
    prompter.clear();
    setLog(log);
    slave->clearRecords();
    run();
    EXPECT_EQ(prompter.msgBoxTexts().size(), 1);
    EXPECT_EQ(busFrames(), moveFrame);
}

// The syntax-error box lets events run. A Stop or an emptied log in it leaves
// the run nothing more to play; a window closed (its close box only hides it)
// and let go in it plays on and goes once the run has returned.
TEST_F(M801LinCommandsTest, WhatHappensWhileTheSyntaxErrorIsShown) {
    const QStringList log = {"Lid:Id=zz; Adr=0Ah; Broad=0h; Cmd=00h; ROMptr=00h 'General purp. 2bytes",
                             "T<:000000:3C 80 89 85 C1 C4 06 00 E3'Move"};
    const QStringList moveFrame = {"3c: 80 89 85 C1 C4 06 00 E3"};
    QPointer<kxgui::frmM801LiNCommands> letGo;
    const struct {
        const char *what;
        std::function<void()> inTheBox;
        QStringList frames;
    } cases[] = {
        {"Stop clicked", [this] { click(ctl<RunHaltCtrl>("cmdCtrlRun")->findChild<QToolButton *>("cmdStop")); }, {}},
        {"log emptied", [this] { win().logModel().setLines({}); }, {}},
        {"window closed and let go",
         [&] {
             window->close();
             letGo = window.release();
             letGo->deleteLater();
         },
         moveFrame},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ctl<QCheckBox>("chkSingleStep")->setChecked(false);
        setLog(log);
        slave->clearRecords();
        prompter.clear();
        prompter.whileNextBoxIsOpen(c.inTheBox);
        click(ctl<QToolButton>("cmdRun"));
        idle(30);
        EXPECT_EQ(prompter.msgBoxTexts().size(), 1);
        EXPECT_EQ(busFrames(), c.frames);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(letGo.isNull());
}

TEST_F(M801LinCommandsTest, NoDummyFramesDuringAWaitLine) {
    panel().chkSendDummyFrames->setChecked(true);
    ASSERT_TRUE(lin->SendDummyFrames());
    bool during = true;
    QTimer::singleShot(100, window.get(), [&] { during = lin->SendDummyFrames(); });
    setLog({"W=:000300:*** WAIT ***"});
    run();
    EXPECT_FALSE(during);
    EXPECT_TRUE(lin->SendDummyFrames());
}

TEST_F(M801LinCommandsTest, GeneralPurposePreparationAndShortFramesReachTheChip) {
    const struct {
        const char *id;
        int rom;
    } pairs[] = {{"25", 8}, {"20", 1}, {"13", 6}, {"33", 7}};
    for (int k = 1; k <= 4; ++k) {
        auto *ids = ctl<QComboBox>("cmbAssignId", k);
        ids->setCurrentIndex(ids->findText(pairs[k - 1].id));
        ctl<QComboBox>("cmbROMPointer", k)->setCurrentIndex(pairs[k - 1].rom);
    }
    press(145);
    EXPECT_EQ(chip->romId(Sim5180xChip::RomPreparation), 0x25);
    typeEnter(txt(2139), "1234");
    typeEnter(txt(3139), "2000");
    style(1);
    chip->clearRecords();
    press(129);
    EXPECT_EQ(txt(1129)->text(), "7D " + hex(chip->fullStatus1()));
    EXPECT_EQ(txt(2129)->text(), "7D " + hex(chip->fullStatus2()));
    press(139);  // on the general-purpose 4-byte frame
    EXPECT_EQ(chip->targetPosition(), 0x1234);
    press(141);
    press(142);
    EXPECT_EQ(chip->commands(), (QStringList{"GetFullStatus", "SetPosition", "SetPosShort2", "SetPosShort4"}));
    // Position bits 13 to 3 (bit 10 not in the four-motor frame).
    EXPECT_EQ(chip->targetPosition(), 0x1230);
    press(0);
    EXPECT_TRUE(chip->asleep());
    EXPECT_TRUE(chip->refused().isEmpty()) << chip->refused().join('\n').toStdString();

    useChip(Sim5180xChip::ZEPH51807);
    style(2);
    press(255);
    EXPECT_EQ(chip->commands(), QStringList{"GetOTPParamEx"});
    EXPECT_EQ(txt(255)->text(), "7D " + hex(chip->otpExAnswer()));
}

// With the port selector on "None", the values that instruments hand the
// window say so once, not once each: by name, as generator target, as meter
// source. Every frame tried still leaves its lines in the log; a read whose
// request frame never left tries none of its "7D" requests. A port opened and
// closed again: said once more. A click on a command button says it as ever.
TEST_F(M801LinCommandsTest, WithoutAPortTheInstrumentsSayItOnceUntilAPortOpens) {
    const QString box = QStringLiteral("8018:Operation valid only when the port is open");
    const QString failed = QStringLiteral("!!!'Operation valid only when the port is open");
    const QString counted = QStringLiteral("!1 errors counted during data transfer");
    auto frameLines = [](const QStringList &lines) {
        QStringList out;
        for (const QString &l : lines)
            if (!l.startsWith(QLatin1String("==:")))
                out << l;
        return out;
    };
    auto instruments = [this] {
        win().mvarDevices_NewValue("Irun", 5);
        setGenerated(win(), txt(1137), 7);
        meterReadout(win(), txt(1129));
        meterReadout(win(), txt(1129));
    };
    // SetMotorParam twice, GetFullStatus twice: one frame each.
    QStringList fourFrames;
    for (int i = 0; i < 4; ++i)
        fourFrames << failed << counted;
    for (const char *round : {"first", "after a port was opened and closed"}) {
        SCOPED_TRACE(round);
        panel().cmbPort->setCurrentIndex(1);
        panel().cmbPort->setCurrentIndex(0);
        ASSERT_FALSE(panel().MSComm().PortOpen());
        events.clear();
        win().logModel().setLines({});
        prompter.clear();
        instruments();
        instruments();
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList{box});
        EXPECT_EQ(frameLines(events), fourFrames + fourFrames);
        EXPECT_EQ(frameLines(logLines()), fourFrames + fourFrames);
        EXPECT_TRUE(slave->received().isEmpty());
    }
    prompter.clear();
    press(129);
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList{box});
}

// A setting the master refuses, met reading after reading by an instrument
// that hands its values on, is said once; once a frame went out again (the
// user mended it), the same setting broken again the same way is said again.
TEST_F(M801LinCommandsTest, ARefusalTheInstrumentsMeetIsSaidAgainOnceAFrameWentOut) {
    frmLIN &p = panel();
    const QString kept = p.txtSyncField->text();
    const QStringList box{
        QStringLiteral("Sync Field: Incorrect data: ZZ\ntwo-digit hex byte is expected\nExample: \"5A\"")};
    auto readings = [this] {
        for (int i = 0; i < 3; ++i)
            meterReadout(win(), txt(1129));
    };
    for (const char *round : {"first", "broken again after a reading went out"}) {
        SCOPED_TRACE(round);
        p.txtSyncField->setText("ZZ");
        slave->clearRecords();
        prompter.clear();
        readings();
        EXPECT_EQ(prompter.msgBoxTexts(), box);
        EXPECT_TRUE(slave->received().isEmpty());
        p.txtSyncField->setText(kept);
        prompter.clear();
        readings();
        EXPECT_TRUE(prompter.msgBoxTexts().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
        EXPECT_EQ(chip->commands().count("GetFullStatus"), 3);
        chip->clearRecords();
    }
}
