// The simulated driver chip behind the real master: frames written by hand from
// the chip's bit layouts land in its registers, wrongly packed ones are refused,
// and the reads answer with the layouts the status decoder reads.
#include "Sim5180xChip.h"
#include "clsI2C.h"
#include "core/services/kxGlobals.h"
#include "kxTestFixture.h"

#include <functional>

using namespace kx::test;
using kx::sim::Sim5180xChip;

namespace {

// Drives the simulated chip through the real master: each test hands the master a frame as hex
// text, and the attached chip either stores the decoded fields or adds an entry to its list of
// refused frames. The fixture builds the master first and then attaches a chip, and makeChip can
// put another variant or address on the same master. The parameterised table takes one well-formed
// frame per row, while the plain tests cover refusals, OTP burning, addressing and reads.
// Registers keep their values from one frame to the next within a test, so the order of the sends
// matters.
class ChipTest : public KxTest {
protected:
    std::unique_ptr<clsI2C> master;
    std::unique_ptr<Sim5180xChip> chip;

    void SetUp() override {
        kxGlobals::SetAppPath(tempDir.path());
        useVirtualClock();
        master = std::make_unique<clsI2C>();
        master->Init();
        // 0xC0 is the address byte of a write frame. Shifted right by one it is 0x60, the 7-bit
        // address of a chip with motor address 0.
        master->setI2CAddressMask(0xC0);
        makeChip(Sim5180xChip::ZEPH51804, 0, false);
    }
    // The chip was attached to the master, so it goes while the master still exists.
    void TearDown() override {
        chip.reset();
        master.reset();
    }
    // The new chip is built before the old one is destroyed and is attached after that. Its
    // registers and records start afresh, so anything a test set on the earlier chip is gone.
    void makeChip(Sim5180xChip::Variant v, int adr, bool n1a) {
        chip = std::make_unique<Sim5180xChip>(v, adr, n1a);
        chip->attach(*master);
    }
    QString send(const QString &frame, int toReceive = 0) { return master->FrameTransferStr(frame, qint16(toReceive)); }
};

// One row of the table: the chip's N1A mode, the frame to send and a predicate run on the chip
// afterwards. The name goes into failure messages.
struct WriteCase {
    const char *name;
    bool n1a;
    const char *frame;
    std::function<bool(const Sim5180xChip &)> check;
};

class ChipWriteTable : public ChipTest, public ::testing::WithParamInterface<WriteCase> {};

} // namespace

TEST_P(ChipWriteTable, FrameLandsInTheChip) {
    const WriteCase &c = GetParam();
    // The mode must be set before the frame goes out, since it decides which layout the chip
    // expects for the same command byte.
    chip->setN1A(c.n1a);
    send(QString::fromLatin1(c.frame));
    EXPECT_TRUE(master->LastTransferOk()) << c.name;
    EXPECT_TRUE(chip->refused().isEmpty()) << c.name << ": " << chip->refused().join('|').toStdString();
    EXPECT_TRUE(c.check(*chip)) << c.name;
}

// The rows' own names hold spaces and commas, which GoogleTest does not accept in test names, so
// the generated names use the row's index: case0, case1 and so on.
INSTANTIATE_TEST_SUITE_P(
    Chip, ChipWriteTable,
    ::testing::Values(
        WriteCase{"SetPosition", false, "C0 8B FF FF 44 6E FF FF",
                  [](const Sim5180xChip &c) { return c.targetPosition() == 0x446E && c.actualPosition() == 0x446E; }},
        WriteCase{"SetMotorParam", false, "C0 89 FF FF 95 C4 6 0 AE",
                  [](const Sim5180xChip &c) {
                      // Each nibble or bit group is one field: 95 gives Irun 9 and Ihold 5, C4
                      // gives Vmax 12 and Vmin 4. AE is 1010 1110, whose bits 3 and 2 give step
                      // mode 3.
                      const auto &m = c.motorParam();
                      return m.irun == 9 && m.ihold == 5 && m.vmax == 12 && m.vmin == 4 && m.acc == 6 &&
                             m.stepMode == 3 && m.secPos == 0 && m.shaft == 0 && m.accShape == 0 && m.pwmFreq == 0 &&
                             m.pwmJEn == 0;
                  }},
        WriteCase{"SetMotorParam, SecPos 7FF, PWM bits", false, "C0 89 FF FF 95 C4 F6 FF E3",
                  [](const Sim5180xChip &c) {
                      // F6 is 111 1 0110: the top three bits of SecPos, then Shaft 1 and Acc 6.
                      // With FF as the low byte SecPos becomes 0x7FF.
                      const auto &m = c.motorParam();
                      return m.secPos == 0x7FF && m.shaft == 1 && m.acc == 6 && m.pwmFreq == 1 && m.pwmJEn == 1 &&
                             m.stepMode == 0;
                  }},
        WriteCase{"SetMotorParam N1A", true, "C0 89 FF FF 95 C4 F6 12",
                  [](const Sim5180xChip &c) {
                      // The same F6 splits differently here: 1 11 1 0110 is AccShape 1, step mode
                      // 3, Shaft 1 and Acc 6. SecPos is then the last byte alone.
                      const auto &m = c.motorParam();
                      return m.secEn == 1 && m.irun == 9 && m.accShape == 1 && m.stepMode == 3 && m.shaft == 1 &&
                             m.acc == 6 && m.secPos == 0x12;
                  }},
        WriteCase{"SetDualPositioning", false, "C0 88 FF FF 31 12 34 56 78",
                  [](const Sim5180xChip &c) {
                      const auto &d = c.dualPositioning();
                      return d.vmax == 3 && d.vmin == 1 && d.pos1 == 0x1234 && d.pos2 == 0x5678;
                  }},
        WriteCase{"SetDualPositioning N1A", true, "C0 88 56 78 31 12 34 FF",
                  [](const Sim5180xChip &c) {
                      // Pos2 travels directly after the command here, in the two bytes that hold
                      // FF FF in the other layout.
                      const auto &d = c.dualPositioning();
                      return d.vmax == 3 && d.vmin == 1 && d.pos1 == 0x1234 && d.pos2 == 0x5678;
                  }},
        WriteCase{"SetStallParam", false, "C0 96 FF FF 95 C4 F6 A5 7B",
                  [](const Sim5180xChip &c) {
                      // F6 now starts with MinSamples, 111 = 7, and A5 holds the two thresholds.
                      // 7B is 011 1 10 1 1: FS2StallEn 3, AccShape 1, step mode 2 and two set
                      // flags. AccShape, step mode and Shaft land in the motor parameters, so this
                      // command changes those as well.
                      const auto &s = c.stallParam();
                      return s.minSamples == 7 && s.absThr == 0xA && s.delThr == 5 && s.fs2StallEn == 3 &&
                             s.enDC100 == 1 && s.pwmJEn == 1 && c.motorParam().accShape == 1 &&
                             c.motorParam().stepMode == 2 && c.motorParam().shaft == 1;
                  }},
        WriteCase{"SetStallParam is the same with N1A", true, "C0 96 FF FF 95 C4 F6 A5 7B",
                  [](const Sim5180xChip &c) { return c.stallParam().absThr == 0xA; }},
        WriteCase{"SetOTPParam", false, "C0 8A FF FF FA 3C FF FF",
                  [](const Sim5180xChip &c) { return c.otpParam(2) == 0x3C && c.otpCell(2) == 0 && c.zapCount() == 0; }},
        WriteCase{"ResetPosition", false, "C0 86",
                  [](const Sim5180xChip &c) { return c.actualPosition() == 0 && c.commands() == QStringList{"ResetPosition"}; }}),
    [](const ::testing::TestParamInfo<WriteCase> &i) { return "case" + std::to_string(i.index); });

TEST_F(ChipTest, WronglyPackedFramesAreRefusedAndChangeNothing) {
    const char *frames[] = {
        "C0 8B FF FF 44 6E FF",          // one byte short
        "C0 8B FF FF 44 6E FF FF 00",    // one byte more
        "C0 8B FF 0 44 6E FF FF",        // fixed byte lost
        "C0 89 FF FF 95 C4 6 0 2E",      // B5 bit 7 clear
        "C0 89 FF 7F 95 C4 66 0",        // the N1A layout to a chip without it
        "C0 96 FF FF 95 C4 6 0",         // stall frame short
        "C0 8A FF FF 7A 3C FF FF",       // OTP address without its 1s
        "C0 90 FF FF F8 00 FF",          // zap short
        "C0 81 00",                      // a read with a data byte
        "C0 99",                         // no such command
    };
    for (const char *f : frames) {
        // Records are cleared for each frame, so the count of one refusal belongs to this frame
        // alone.
        chip->clearRecords();
        send(QString::fromLatin1(f));
        EXPECT_EQ(chip->refused().size(), 1) << f;
        EXPECT_TRUE(chip->commands().isEmpty()) << f;
    }
    // Several of the refused frames carry usable values, such as 95 for Irun 9 or 44 6E for the
    // position, so zeros here show that nothing was stored before the refusal.
    EXPECT_EQ(chip->motorParam().irun, 0);
    EXPECT_EQ(chip->targetPosition(), 0);
    EXPECT_EQ(chip->zapCount(), 0);
}

TEST_F(ChipTest, The51802HasNoStallCommand) {
    makeChip(Sim5180xChip::ZEPH51802, 0, false);
    send("C0 96 FF FF 95 C4 F6 A5 7B");
    ASSERT_EQ(chip->refused().size(), 1);
    EXPECT_TRUE(chip->refused()[0].endsWith("not a 51802 command"));
}

TEST_F(ChipTest, ZapOnlySetsBitsAndIsCounted) {
    // Burning ORs the data into the cell: 0F with F0 gives FF, and 03 then adds nothing new but
    // still counts as a zap. The low three bits of F9 select cell 1.
    chip->setOtpCell(1, 0x0F);
    send("C0 90 FF FF F9 F0 FF FF");
    send("C0 90 FF FF F9 03 FF FF");
    EXPECT_EQ(chip->otpCell(1), 0xFF);
    EXPECT_EQ(chip->zapCount(), 2);
    EXPECT_EQ(chip->otpParam(1), 0xFF);
    EXPECT_EQ(chip->commands(), (QStringList{"ZapOTP", "ZapOTP"}));
}

TEST_F(ChipTest, ChipAnswersAtItsMotorAddressOnly) {
    // The motor address adds to 0x60, so 31 gives 0x7F, and the address byte for a write is 0x7F
    // shifted left, FE.
    makeChip(Sim5180xChip::ZEPH51804, 31, false);
    EXPECT_EQ(chip->address7(), 0x7F);
    send("C0 86");
    EXPECT_FALSE(master->LastTransferOk());
    EXPECT_TRUE(chip->commands().isEmpty());
    send("FE 86");
    EXPECT_TRUE(master->LastTransferOk());
    EXPECT_EQ(chip->commands(), QStringList{"ResetPosition"});
}

TEST_F(ChipTest, ReadsAnswerWithEightBytesOrSevenWithN1A) {
    // The stall frame must come after the motor frame: it replaces step mode 0 from B3 with 2,
    // which the first read shows in D6.
    send("C0 89 FF FF 95 C4 F6 12 B3");
    send("C0 8B FF FF 12 34 FF FF");
    send("C0 96 FF FF 95 C4 F6 A5 7B");
    chip->status().tInfo = 6;
    chip->status().uv2 = 1;
    chip->status().motion = 5;
    chip->status().esw = 1;
    // Irun|Ihold, Vmax|Vmin, AccShape StepMode Shaft Acc (1 10 1 0110 after the
    // stall frame), status bytes, FF, AbsThr|DelThr.
    EXPECT_EQ(send("C0 81", 8), "60 95 C4 D6 16 B0 FF A5");
    // Actual and target position both read 12 34. SecPos is still 0x712 from the motor frame: its
    // low byte is the 12 after them, its top three bits are the low bits of 67.
    EXPECT_EQ(send("C0 FC", 8), "60 12 34 12 34 12 67 1F");
    chip->setN1A(true);
    EXPECT_EQ(send("C0 81", 7), "60 95 C4 D6 16 B0 FF");
    chip->setOtpCell(0, 0x5A);
    EXPECT_EQ(send("C0 82", 7), "5A 00 00 00 00 00 00");
    // Without a read command first the lines stay released.
    EXPECT_EQ(send("C0", 2), "FF FF");
}
