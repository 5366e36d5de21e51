// Command buttons of the I2C commander clicked offscreen: the frames on the
// simulated bus, what the chip took, the answer boxes, the colours after a send
// and the failures.
#include "M801TestSupport.h"

#include "SimRizIraBox.h"
#include "SimVoradIradiriServer.h"
#include "clsRizIra.h"

using namespace kx::test;
using kx::sim::Sim5180xChip;

namespace {

// Clicks command buttons of the I2C window against a simulated chip or interface box, then
// compares the bus frames, the chip's state, the answer boxes, the log and the message boxes. A
// button's index is also its command byte for the plain commands: 139 is 8B and 252 is FC. A frame
// starts with C0 plus twice the motor address, so motor 5 gives CA and motor 31 gives FE. Tests
// clear the trace or the log just before the click they measure, because set-up and earlier clicks
// write there too. Two tables cover frames and OTP input, and a derived fixture routes the reads
// through the box.
struct FrameCase {
    const char *name;
    bool n1a;
    std::function<void(M801Test &)> prepare;
    int button;
    const char *frame;
    std::function<bool(const Sim5180xChip &)> check;
};

class M801FrameTable : public M801Test, public ::testing::WithParamInterface<FrameCase> {};

// Vmax 3, Vmin 1, Pos1 1234, Pos2 5678.
void setDualPositioning(M801Test &t) {
    // Positions are entered as separate bytes: 0x12 and 0x34 make 1234, 0x56 and 0x78 make 5678.
    // Vmax 3 and Vmin 1 share one byte, the 31 in the expected frames.
    for (auto [i, v] : {std::pair{2136, 3}, {3136, 1}, {4136, 0x12}, {5136, 0x34}, {136, 0x56}, {1136, 0x78}})
        t.fields().setValue(i, v);
}

// The 51804 with MinSamples 7, AbsThr A, DelThr 5, FS2StallEn 3 and EnDC100.
void setStallParameters(M801Test &t) {
    t.ctl<QRadioButton>("optZEPH51804")->setChecked(true);
    // In the expected frame E6 A5, 7 fills the top three bits of the first byte (7 * 32 = E0, with
    // 6 below it), and A and 5 are the two halves of the second.
    for (auto [i, v] : {std::pair{1150, 7}, {2150, 0xA}, {3150, 5}, {4150, 3}})
        t.fields().setValue(i, v);
    t.chk(1150)->setChecked(true);
}

} // namespace

// One click must give exactly one frame, be accepted by the chip, leave the right values decoded
// in it and open no message box. Comparing both the bytes and the decoded values catches a frame
// that is well formed but carries a value in the wrong place.
TEST_P(M801FrameTable, ClickSendsTheFrameTheChipTakes) {
    const FrameCase &c = GetParam();
    // Chip and window get the same N1A setting, since the frame layout depends on it and the chip
    // has to read the layout the window builds. This comes before prepare, which may replace the
    // chip.
    chip->setN1A(c.n1a);
    n1a()->setChecked(c.n1a);
    if (c.prepare)
        c.prepare(*this);
    chip->slave().clearTrace();
    clickCommand(c.button);
    EXPECT_EQ(busFrames(), QStringList{c.frame}) << c.name;
    EXPECT_TRUE(chip->refused().isEmpty()) << c.name << ": " << chip->refused().join('|').toStdString();
    EXPECT_TRUE(c.check(*chip)) << c.name;
    EXPECT_TRUE(prompter.asked().isEmpty()) << c.name << ": " << prompter.msgBoxTexts().join('|').toStdString();
}

// Fields a row does not prepare keep the window's starting values, so changing those defaults
// changes the expected frames. The N1A rows show the other layout: SetDualPositioning moves 56 78
// to the front and ends in FF, while SetStallParam stays the same.
INSTANTIATE_TEST_SUITE_P(
    M801, M801FrameTable,
    ::testing::Values(
        FrameCase{"SetPosition", false, nullptr, 139, "C0 8B FF FF 44 6E FF FF",
                  [](const Sim5180xChip &c) { return c.targetPosition() == 0x446E; }},
        FrameCase{"SetMotorParam", false,
                  [](M801Test &t) {
                      // The 51804 with both PWM boxes clear, so the frame is the plain one.
                      t.ctl<QRadioButton>("optZEPH51804")->setChecked(true);
                  },
                  137, "C0 89 FF FF 95 C4 06 00 AE",
                  [](const Sim5180xChip &c) {
                      const auto &m = c.motorParam();
                      // The values can be read off the frame: 95 is Irun 9 and Ihold 5, C4 is Vmax
                      // 12 and Vmin 4, and the low half of 06 is Acc 6.
                      return m.irun == 9 && m.ihold == 5 && m.vmax == 12 && m.vmin == 4 && m.stepMode == 3 &&
                             m.acc == 6 && m.secPos == 0 && m.pwmFreq == 0 && m.pwmJEn == 0;
                  }},
        FrameCase{"SetMotorParam N1A", true, [](M801Test &t) { t.ctl<QRadioButton>("optZEPH51804")->setChecked(true); },
                  137, "C0 89 FF 7F 95 C4 66 00",
                  [](const Sim5180xChip &c) { return c.motorParam().secEn == 0 && c.motorParam().stepMode == 3; }},
        FrameCase{"SetMotorParam on the 51802", false,
                  [](M801Test &t) { t.chk(5137)->setChecked(true); }, 137, "C0 89 FF FF 95 C4 06 00 FF",
                  [](const Sim5180xChip &c) {
                      // The same command on the 51802 ends in FF where the 51804 row ends in AE,
                      // and the chip now reads both PWM bits as 1.
                      return c.motorParam().pwmFreq == 1 && c.motorParam().pwmJEn == 1 && c.motorParam().accShape == 1;
                  }},
        FrameCase{"SetDualPositioning", false,
                  setDualPositioning,
                  136, "C0 88 FF FF 31 12 34 56 78",
                  [](const Sim5180xChip &c) {
                      return c.dualPositioning().pos1 == 0x1234 && c.dualPositioning().pos2 == 0x5678;
                  }},
        FrameCase{"SetDualPositioning N1A", true,
                  setDualPositioning,
                  136, "C0 88 56 78 31 12 34 FF",
                  [](const Sim5180xChip &c) {
                      return c.dualPositioning().pos1 == 0x1234 && c.dualPositioning().pos2 == 0x5678 &&
                             c.dualPositioning().vmax == 3;
                  }},
        FrameCase{"SetStallParam", false,
                  setStallParameters,
                  150, "C0 96 FF FF 95 C4 E6 A5 6E",
                  [](const Sim5180xChip &c) { return c.stallParam().minSamples == 7 && c.stallParam().enDC100 == 1; }},
        FrameCase{"SetStallParam unchanged by N1A", true,
                  setStallParameters,
                  150, "C0 96 FF FF 95 C4 E6 A5 6E",
                  [](const Sim5180xChip &c) { return c.stallParam().absThr == 0xA; }},
        FrameCase{"HardStop", false, nullptr, 133, "C0 85",
                  [](const Sim5180xChip &c) { return c.commands() == QStringList{"HardStop"}; }},
        FrameCase{"to motor 31", false,
                  [](M801Test &t) {
                      // The chip is replaced by one at address 31 before the list selects 31; a
                      // chip at another address would not answer FE, which is C0 + 2 * 31.
                      t.replaceChip(Sim5180xChip::ZEPH51804, 31, false);
                      t.ctl<QComboBox>("cmbI2CAdr")->setCurrentIndex(31);
                  },
                  134, "FE 86", [](const Sim5180xChip &c) { return c.commands() == QStringList{"ResetPosition"}; }}),
    [](const ::testing::TestParamInfo<FrameCase> &i) { return "case" + std::to_string(i.index); });

// A field is red while its text names another value than the one its command
// sends, whether the chip took the frame or not: a send changes no colour.
TEST_F(M801Test, SendingLeavesEachFieldRedOnlyWhereItsTextIsNotTheValueSent) {
    txt(1137)->setText("9");  // the value held, written otherwise: black
    txt(139)->setText("6e");
    txt(3137)->setText("D");  // typed, not committed: the command sends 12
    ASSERT_FALSE(red(txt(1137)));
    ASSERT_FALSE(red(txt(139)));
    ASSERT_TRUE(red(txt(3137)));
    // The refused send comes first and the acknowledged one second, so the same three colours are
    // checked after a failure and after a success.
    for (bool acknowledge : {false, true}) {
        SCOPED_TRACE(acknowledge);
        chip->slave().setAcknowledge(acknowledge);
        clickCommand(137);
        clickCommand(139);
        EXPECT_FALSE(red(txt(1137)));
        EXPECT_FALSE(red(txt(139)));
        EXPECT_TRUE(red(txt(3137)));
    }
    // The chip took 12, the value held, although the box reads D (13): text that was not committed
    // does not reach the frame.
    EXPECT_EQ(chip->motorParam().vmax, 12);
    // The uncommitted 3 is put in a field of the motor command and another command is sent. The
    // field must stay red after that send as well.
    txt(2137)->setText("3");
    ctl<QRadioButton>("optZEPH51804")->setChecked(true);
    clickCommand(150);
    EXPECT_TRUE(red(txt(2137)));
}

TEST_F(M801Test, FullStatusToMotor31WithN1AReadsSevenBytes) {
    replaceChip(Sim5180xChip::ZEPH51804, 31, true);
    ctl<QComboBox>("cmbI2CAdr")->setCurrentIndex(31);
    n1a()->setChecked(true);
    chip->slave().clearTrace();
    clickCommand(129);
    EXPECT_EQ(busFrames(), QStringList{"FE 81"});
    // The trace holds one R: entry per byte read. With N1A set the window reads seven bytes, where
    // the plain read takes eight.
    EXPECT_EQ(chip->slave().trace().filter("R:").size(), 7);
    const QByteArray bytes = chip->fullStatus1();
    QStringList expected{"81"};
    // The cast makes the byte a number from 0 to 255 before it is formatted, so F5 prints as F5
    // and not as a character or a negative value. The width of 2 with a zero fill keeps 5 as 05.
    for (char b : bytes)
        expected << QStringLiteral("%1").arg(quint8(b), 2, 16, QLatin1Char('0')).toUpper();
    EXPECT_EQ(txt(129)->text(), expected.join(' '));
    EXPECT_EQ(logWithTag("T<:").last(), "T<:000000:FE 81:7 'GetFullStatus");

    clickCommand(252);
    EXPECT_TRUE(txt(252)->text().startsWith("FC 7F "));
    EXPECT_EQ(logWithTag("T<:").last().section('\'', 1), "GetStatus");
}

TEST_F(M801Test, ReadFromAChipThatDoesNotAcknowledgeLeavesTheAnswerEmpty) {
    // Old text is put in the box first, so that an empty box afterwards proves the failed read
    // cleared it.
    txt(129)->setText("81 01");
    chip->slave().setAcknowledge(false);
    clickCommand(129);
    EXPECT_EQ(txt(129)->text(), "");
    // The bit-banged master logs the missing acknowledge; the window adds no box of its own.
    EXPECT_FALSE(logWithTag("Er!").isEmpty());
    EXPECT_LE(prompter.count(kx::sim::ScriptedPrompter::Asked::MsgBox), 1);
}

TEST_F(M801Test, GetOtpParamAddsTheWindowsOwnAnswerLine) {
    // One cell is given a value that differs from the zeros around it, which fixes its place: the
    // answer is the command byte 82, then cell 0, then the other seven.
    chip->setOtpCell(0, 0x5A);
    ctl<QComboBox>("cmbI2CAdr")->setCurrentIndex(0);
    const int before = window->logModel().count();
    clickCommand(130);
    EXPECT_EQ(txt(130)->text(), "82 5A 00 00 00 00 00 00 00");
    EXPECT_EQ(log.last(), "R>:      :0 82 5A 00 00 00 00 00 00 00");
    // The window's log follows the master's lines, its own last.
    EXPECT_EQ(window->logModel().line(window->logModel().count() - 1), log.last());
    EXPECT_GT(window->logModel().count(), before);
}

TEST_F(M801Test, ErrorRaisedInTheHandlerShowsOneBoxAndSendsNothing) {
    kxgui::frmM801Commands bare;  // no master: used before Init
    // The handler is called directly on a window that was never given a master. The error must be
    // caught inside the handler and shown as a box, not escape to the caller.
    bare.cmdM801_Click(129);
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_EQ(prompter.asked()[0].prompt, "91:Object variable or With block variable not set");
    EXPECT_EQ(prompter.asked()[0].title, "ZEPH-5180x Evaluation Kit GUI");
    // An index outside the table does nothing.
    prompter.clear();
    chip->slave().clearTrace();
    window->cmdM801_Click(999);
    EXPECT_TRUE(chip->slave().trace().isEmpty());
    EXPECT_TRUE(prompter.asked().isEmpty());
}

// ---- OTP ------------------------------------------------------------------------------------

namespace {
// One row of OTP input and whether the zap command accepts it. With intoList set, the address goes
// straight into the list's edit field and bypasses the address box.
struct OtpCase {
    const char *address;  // typed into txtOTPAdr(144), or into its list's own box
    const char *data;     // typed into txtCmdData(144)
    bool valid;
    bool intoList = false;
};
class M801OtpTable : public M801Test, public ::testing::WithParamInterface<OtpCase> {};
} // namespace

TEST_P(M801OtpTable, OnlyValidAddressAndDataReachTheQuestion) {
    const OtpCase &c = GetParam();
    const auto boxes = fields().otp(144);
    if (c.intoList)
        boxes.list->setEditText(QString::fromLatin1(c.address));
    else
        typeEnter(boxes.address, QString::fromLatin1(c.address));
    typeEnter(boxes.data, QString::fromLatin1(c.data));
    chip->slave().clearTrace();
    log.clear();
    // OK is queued for every row, so an invalid row that did reach the question would burn a cell
    // and fail the zap count. Both outcomes show one box, told apart by its text: the question, or
    // an error starting with 5.
    prompter.answerMsgBox(kx::vbOK);
    clickCommand(144);
    ASSERT_EQ(prompter.asked().size(), 1) << c.address << "/" << c.data;
    const auto &asked = prompter.asked()[0];
    if (c.valid) {
        EXPECT_EQ(asked.style, kx::vbOKCancel | kx::vbDefaultButton2);
        EXPECT_TRUE(asked.prompt.startsWith("Are you sure you want to zap OTPs\r\n9V < VBAT < 10V, EL1 > 10uF is "
                                            "connected \r\n"));
        EXPECT_EQ(chip->zapCount(), 1);
    } else {
        EXPECT_TRUE(asked.prompt.startsWith("5:")) << asked.prompt.toStdString();
        EXPECT_TRUE(chip->slave().trace().isEmpty());
        EXPECT_TRUE(log.isEmpty());
        EXPECT_EQ(chip->zapCount(), 0);
    }
}

// Addresses 0 to 7 pass and 8 and A do not. Data may be one digit, but not empty, not two bytes
// and not a non-hex digit. The nine-digit address needs more than 32 bits and must be refused, not
// cut to its last digits.
INSTANTIATE_TEST_SUITE_P(M801, M801OtpTable,
                         ::testing::Values(OtpCase{"0", "00", true}, OtpCase{"7", "5", true},
                                           OtpCase{"8", "00", false}, OtpCase{"A", "00", false},
                                           OtpCase{"", "00", false, true}, OtpCase{"7", "00", true, true},
                                           OtpCase{"1.0", "00", false, true}, OtpCase{"3", "3C 01", false},
                                           OtpCase{"3", "G1", false}, OtpCase{"3", "", false},
                                           OtpCase{"123456789", "00", false}));

TEST_F(M801Test, ZapAsksWithCancelFirstAndBurnsExactlyWhatItNamed) {
    // Cancel (the default answer) sends and logs nothing.
    log.clear();
    clickCommand(144);
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_TRUE(prompter.asked()[0].prompt.endsWith("OTP address 0, data 00"));
    EXPECT_EQ(prompter.asked()[0].title, "ZEPH-5180x Evaluation Kit GUI");
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(chip->zapCount(), 0);

    // OK: C0 90 FF FF F8 00 FF FF, and cell 0 takes the bits.
    prompter.answerMsgBox(kx::vbOK);
    // The data is set without Enter, and the zap still uses it. The address goes out as F8 plus
    // the cell number, so cell 0 gives F8 here and cell 2 gives FA in the next test.
    fields().otp(144).data->setText("A5");
    chip->slave().clearTrace();
    clickCommand(144);
    EXPECT_EQ(busFrames(), QStringList{"C0 90 FF FF F8 A5 FF FF"});
    EXPECT_EQ(chip->otpCell(0), 0xA5);
    EXPECT_EQ(chip->zapCount(), 1);
}

namespace {
// Answers the zap question after changing the boxes and clicking zap again, as
// the instrument link or a typing user could while the question is open.
class MeddlingPrompter final : public kx::Prompter {
public:
    // Work to run once while the first question is open. It is run from inside msgBox, so it may
    // itself lead to another msgBox call.
    std::function<void()> meanwhile;
    int questions = 0;
    int msgBox(const QString &, int, const QString &) override {
        ++questions;
        if (meanwhile) {
            // The function is moved out and the member cleared before the call. A nested question
            // would otherwise run it again and recurse, and a moved-from std::function is not sure
            // to be empty until it is set to nullptr.
            auto f = std::move(meanwhile);
            meanwhile = nullptr;
            f();
        }
        return kx::vbOK;
    }
    QString inputBox(const QString &, const QString &, const QString &, bool *cancelled) override {
        // The pointer may be null, so it is checked before cancellation is reported through it.
        if (cancelled)
            *cancelled = true;
        return QString();
    }
    QString fileDialog(const kx::FileDialogRequest &) override { return QString(); }
    bool printDialog(QPrinter &, const QString &) override { return false; }
};
} // namespace

TEST_F(M801Test, ZapSendsWhatWasConfirmedAndRefusesASecondZapMeanwhile) {
    MeddlingPrompter meddler;
    kx::setPrompter(&meddler);
    fields().otp(144).list->setCurrentIndex(2);
    fields().otp(144).data->setText("0F");
    // Runs while the question about cell 2 and data 0F is open. If the command read the boxes
    // after the answer it would send FD FF, and if the inner click were accepted it would ask a
    // second question and be told OK.
    meddler.meanwhile = [this] {
        fields().otp(144).list->setCurrentIndex(5);
        fields().otp(144).data->setText("FF");
        window->cmdM801_Click(144);
    };
    chip->slave().clearTrace();
    clickCommand(144);
    // The shared prompter goes back before the local one leaves scope, or the program would keep a
    // pointer to a destroyed object.
    kx::setPrompter(&prompter);
    EXPECT_EQ(meddler.questions, 1);
    EXPECT_EQ(busFrames(), QStringList{"C0 90 FF FF FA 0F FF FF"});
    EXPECT_EQ(chip->otpCell(2), 0x0F);
    EXPECT_EQ(chip->otpCell(5), 0x00);
}

TEST_F(M801Test, SetOtpParamWritesTheWorkingCopy) {
    fields().otp(138).list->setCurrentIndex(2);
    typeEnter(fields().otp(138).data, "3C");
    chip->slave().clearTrace();
    clickCommand(138);
    EXPECT_EQ(busFrames(), QStringList{"C0 8A FF FF FA 3C FF FF"});
    // This reads otpParam, the chip's working copy, and not otpCell, which the zap tests read. The
    // command asks no question, as the next check confirms.
    EXPECT_EQ(chip->otpParam(2), 0x3C);
    EXPECT_TRUE(prompter.asked().isEmpty());
}

// ---- Position steps --------------------------------------------------------------------------

TEST_F(M801Test, StepButtonsTable) {
    struct Case {
        const char *position;
        const char *increment;
        int button;
        const char *expected;
    };
    // Button 1139 steps down and 2139 up, and a negative increment reverses them. The result stops
    // at 0000 and FFFF: 3 - 5 gives 0. Halves go to the even number, so 16 + 2.5 gives 18 (0012)
    // and 16 + 3.5 gives 20 (0014).
    const Case cases[] = {
        {"0003", "5", 1139, "0000"},  {"FFFD", "5", 2139, "FFFF"},  {"0010", "2.5", 2139, "0012"},
        {"0010", "3.5", 2139, "0014"}, {"FFFF", "-5", 1139, "FFFF"}, {"0003", "-5", 2139, "0000"},
    };
    for (const Case &c : cases) {
        typeEnter(txt(2139), c.position);
        ctl<QLineEdit>("txtIncrement")->setText(c.increment);
        chip->slave().clearTrace();
        clickCommand(c.button);
        EXPECT_EQ(txt(2139)->text(), c.expected) << c.position << " " << c.increment;
        const int p = QString::fromLatin1(c.expected).toInt(nullptr, 16);
        // The position bar holds half the position, and the other two hold its high and low byte.
        // For 0014, which is 20, they read 10, 0 and 20; for FFFF they read 32767, 255 and 255.
        EXPECT_EQ(bar(2139)->value(), p / 2);
        EXPECT_EQ(bar(1139)->value(), p / 256);
        EXPECT_EQ(bar(139)->value(), p % 256);
        EXPECT_TRUE(chip->slave().trace().isEmpty());  // a step sends nothing
    }
}

TEST_F(M801Test, StepAndSendButtonsSendTheSteppedPosition) {
    typeEnter(txt(2139), "1000");
    // The increment is decimal while the position is hex: 16 takes 1000 to 1010. Button 4139 steps
    // up and sends, and 3139 steps down and sends, so two clicks give 1010 - 20 = 0FF0 in hex.
    ctl<QLineEdit>("txtIncrement")->setText("16");
    chip->slave().clearTrace();
    clickCommand(4139);
    EXPECT_EQ(busFrames(), QStringList{"C0 8B FF FF 10 10 FF FF"});
    EXPECT_EQ(chip->targetPosition(), 0x1010);
    clickCommand(3139);
    clickCommand(3139);
    EXPECT_EQ(chip->targetPosition(), 0x0FF0);
    EXPECT_EQ(txt(2139)->text(), "0FF0");
}

// ---- Interface box -------------------------------------------------------------------------

class M801BoxTest : public M801Test {
protected:
    std::unique_ptr<kx::sim::SimRizIraBox> box;

    void SetUp() override {
        // The simulated box and server are set up before the base class, and TearDown removes them
        // after it, so they are present for the whole life of the base fixture.
        box = std::make_unique<kx::sim::SimRizIraBox>();
        kx::sim::SimVoradIradiriServer::install();
        M801Test::SetUp();
        // Once the box is open the master reads OutputViaUSB false again; it
        // stays true only when the server's set-up stopped midway, here at its
        // I2C speed call.
        master->I2Ctarget(i2ctarget_USBrudedu);
        ASSERT_NE(kx::sim::SimVoradIradiriServer::last(), nullptr);
        // The failure has to be armed before USB output is turned on in the next step, since that
        // is when the server's set-up runs into it.
        kx::sim::SimVoradIradiriServer::last()->throwFrom("Rizira_Set_I2C_Speed", 5);
        master->setOutputViaUSB(true);
        ASSERT_TRUE(master->OutputViaUSB());
        ASSERT_EQ(master->CurrentTarget(), i2ctarget_USBrudedu);
        // Set-up leaves its own log lines and perhaps boxes behind. They are dropped here because
        // the tests count both exactly.
        log.clear();
        prompter.clear();
    }
    void TearDown() override {
        M801Test::TearDown();
        kx::sim::SimVoradIradiriServer::uninstall();
        box.reset();
    }
};

TEST_F(M801BoxTest, FullStatusGoesThroughTheBoxAndTheWindowWritesBothLines) {
    auto *server = kx::sim::SimVoradIradiriServer::last();
    ASSERT_NE(server, nullptr);
    ctl<QComboBox>("cmbI2CAdr")->setCurrentIndex(5);
    clickCommand(252);
    EXPECT_EQ(log.size(), 2) << log.join('|').toStdString();
    EXPECT_EQ(log.value(0), "T<:000000:CA FC:8 'GetFullStatus");
    EXPECT_TRUE(log.value(1).startsWith("R>:      :"));
    // The prefix R>:, six spaces and a colon is 10 characters long, so mid(10) is the answer
    // alone. It must equal the text shown in the box.
    EXPECT_EQ(log.value(1).mid(10), txt(252)->text());
    EXPECT_FALSE(txt(252)->text().isEmpty());
    EXPECT_TRUE(server->calls.join('|').contains("GetFullStatus2"));

    log.clear();
    // With N1A set the log line of the status read gives 7 bytes in place of 8, also when the read
    // goes through the box.
    n1a()->setChecked(true);
    clickCommand(129);
    EXPECT_EQ(log.value(0), "T<:000000:CA 81:7 'GetFullStatus");
}

// A full status the box refused leaves its error line only: no sent line a
// replay of the log would send, no received line with an empty answer.
TEST_F(M801BoxTest, AFullStatusTheBoxRefusedLeavesItsErrorLineOnly) {
    auto *server = kx::sim::SimVoradIradiriServer::last();
    ASSERT_NE(server, nullptr);
    ctl<QComboBox>("cmbI2CAdr")->setCurrentIndex(5);
    // The two names differ on purpose: method is what the simulated server is told to fail, call
    // is what the error line prints. For button 129 the printed name lacks the final 1.
    const struct {
        int button;
        const char *method, *call;
    } cases[] = {{252, "GetFullStatus2", "RizIra.M80x_GetFullStatus2"},
                 {129, "GetFullStatus1", "RizIra.M80x_GetFullStatus"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        server->setErrorCode(QLatin1String(c.method), 5);
        log.clear();
        clickCommand(c.button);
        ASSERT_EQ(log.size(), 1) << log.join('|').toStdString();
        EXPECT_TRUE(log[0].startsWith(QStringLiteral("Er!1001:%1:").arg(QLatin1String(c.call)))) << log[0].toStdString();
        EXPECT_TRUE(txt(c.button)->text().isEmpty()) << txt(c.button)->text().toStdString();
        // The error code is cleared again, so the next case fails through its own method and the
        // read after the loop is answered.
        server->setErrorCode(QLatin1String(c.method), 0);
    }
    // Answered, the window writes both lines again.
    log.clear();
    clickCommand(252);
    ASSERT_EQ(log.size(), 2) << log.join('|').toStdString();
    EXPECT_EQ(log.value(0), "T<:000000:CA FC:8 'GetFullStatus");
}

TEST_F(M801BoxTest, GetOtpParamThroughTheBoxOnlyExplains) {
    // This read has no route through the box, so the click ends in one explanation and leaves the
    // log empty.
    clickCommand(130);
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_EQ(prompter.asked()[0].prompt, "Not implemented because of RUDEDU RizIra doesn't support GetOTPParam command");
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(M801Test, OnTheHidBoxTheStatusReadTakesTheDirectPath) {
    kx::sim::SimRizIraBox box;
    // With the HID target OutputViaUSB stays false, so the window takes the same path as on the
    // plain bus. The eight queued bytes come back as a raw frame answer, and the box shows them
    // after the command byte 81.
    master->I2Ctarget(i2ctarget_USBHID);
    ASSERT_FALSE(master->OutputViaUSB());
    box.queueFrameAnswer(bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
    log.clear();
    clickCommand(129);
    EXPECT_EQ(txt(129)->text(), "81 11 22 33 44 55 66 77 88");
    EXPECT_EQ(logWithTag("T<:").value(0), "T<:000000:C0 81:8 'GetFullStatus");
}
