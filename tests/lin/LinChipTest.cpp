// The simulated 5180x chip on the LIN bus, driven through the real master over
// the pseudo-terminal: what each master request sets, what the chip answers on
// the slave-response identifier, the identifiers AssignId gives its ROM
// pointers and the frames that come on them, and the frames it refuses.
#include "LinTestSupport.h"

#include "QtPrinters.h"
#include "Sim5180xChip.h"
#include "clsLIN.h"

#include <QLineEdit>
#include <functional>

using kx::sim::Sim5180xChip;

namespace {

// Upper-case and space-separated, to compare equal with the text sendFrame returns for a frame
// read from the bus.
QString hex(const QByteArray &b) { return QString::fromLatin1(b.toHex(' ').toUpper()); }

} // namespace

// Each test starts the master on the simulated slave, then attaches a chip to that slave with
// makeChip. Frames go out through sendFrame, and the outcome is read from the chip's records:
// commands() for what it took, refused() for what it turned down with a reason.
class LinChipTest : public LinSlaveTest {
protected:
    // Stays null until a test calls makeChip, since SetUp starts only the master and the slave.
    std::unique_ptr<Sim5180xChip> chip;

    void SetUp() override { startOnSlave(); }
    // The chip goes first because it is attached to the slave, which the base fixture's teardown
    // deals with afterwards.
    void TearDown() override {
        chip.reset();
        LinSlaveTest::TearDown();
    }
    // Can be called repeatedly in one test: each call replaces the chip with a new one, so
    // parameters, OTP cells, assigned identifiers and records start afresh. Needs the slave that
    // startOnSlave sets up.
    void makeChip(Sim5180xChip::Variant v, int address, bool n1a = false) {
        chip = std::make_unique<Sim5180xChip>(v, address, n1a);
        chip->attach(*slave);
    }
    // A last frame ends at the next break: a header nobody answers closes it.
    void closeLastFrame() { sendFrame(QStringLiteral("3D"), linSum_Omit); }
};

TEST_F(LinChipTest, MasterRequestsSetWhatTheirBytesSay) {
    using V = Sim5180xChip;
    // A row with both taken and refused null describes a frame the chip passes over silently, as
    // with one addressed to another chip. In the address byte, bit 7 marks a single chip: 8A is
    // for chip 0A alone, while 0A without that bit reaches every chip, even one at 05.
    const struct {
        const char *name;
        V::Variant variant;
        int address;
        bool n1a;
        const char *frame;
        const char *taken;   // nullptr: not taken
        const char *refused; // reason, nullptr: not refused
        std::function<void(const Sim5180xChip &)> check;
    } cases[] = {
        {"SetMotorParam 51803", V::ZEPH51803, 0x0A, false, "3C 80 89 8A 95 C4 B6 A3 AF", "SetMotorParam", nullptr,
         [](const Sim5180xChip &c) {
             // The bytes after the address split into fields: 95 is irun 9 and ihold 5, C4 is vmax
             // 12 and vmin 4. B6 is 101 1 0110 in binary: secPos bits 10..8, shaft, acc 6. With A3
             // as the low byte, secPos is 5A3. In AF, bits 3..2 give stepMode 3, bit 6 pwmFreq and
             // bit 0 pwmJEn. With n1a set, the next row keeps only A3 of secPos.
             const auto &m = c.motorParam();
             EXPECT_EQ(m.irun, 9);
             EXPECT_EQ(m.ihold, 5);
             EXPECT_EQ(m.vmax, 12);
             EXPECT_EQ(m.vmin, 4);
             EXPECT_EQ(m.secPos, 0x5A3);
             EXPECT_EQ(m.shaft, 1);
             EXPECT_EQ(m.acc, 6);
             EXPECT_EQ(m.stepMode, 3);
             EXPECT_EQ(m.pwmFreq, 0);
             EXPECT_EQ(m.pwmJEn, 1);
         }},
        {"SetMotorParam 51803 N1A", V::ZEPH51803, 0x0A, true, "3C 80 89 8A 95 C4 B6 A3 AF", "SetMotorParam", nullptr,
         [](const Sim5180xChip &c) { EXPECT_EQ(c.motorParam().secPos, 0xA3); }},
        {"SetMotorParam 51807 Tstab 2", V::ZEPH51807, 0x0A, false, "3C 80 89 8A 95 C4 B6 A3 80", "SetMotorParam",
         nullptr,
         [](const Sim5180xChip &c) {
             // On this variant the last byte is read differently: 80 has 10 in bits 7..6, hence
             // tstab 2, and bit 1, set in the 82 of the next row, turns the boost off.
             EXPECT_EQ(c.motorParam().tstab, 2);
             EXPECT_EQ(c.motorParam().iBoostOff, 0);
             EXPECT_EQ(c.motorParam().stepMode, 0);
         }},
        {"SetMotorParam 51807 boost off", V::ZEPH51807, 0x0A, false, "3C 80 89 8A 95 C4 B6 A3 82", "SetMotorParam",
         nullptr, [](const Sim5180xChip &c) { EXPECT_EQ(c.motorParam().iBoostOff, 1); }},
        {"SetMotorParam 51801 without its fixed 1s", V::ZEPH51801, 0x0A, false, "3C 80 89 8A 95 C4 B6 A3 00", nullptr,
         "M5 bits 7, 5 and 1 are not all 1", [](const Sim5180xChip &c) { EXPECT_EQ(c.motorParam().irun, 0); }},
        {"RunInit", V::ZEPH51803, 0x0A, false, "3C 80 88 8A 53 12 34 00 10", "RunInit", nullptr,
         [](const Sim5180xChip &c) {
             EXPECT_EQ(c.dualPositioning().vmax, 5);
             EXPECT_EQ(c.dualPositioning().vmin, 3);
             EXPECT_EQ(c.dualPositioning().pos1, 0x1234);
             EXPECT_EQ(c.dualPositioning().pos2, 0x0010);
         }},
        {"broadcast", V::ZEPH51803, 0x05, false, "3C 80 88 0A 53 12 34 00 10", "RunInit", nullptr,
         [](const Sim5180xChip &c) { EXPECT_EQ(c.dualPositioning().pos1, 0x1234); }},
        {"another chip's", V::ZEPH51803, 0x05, false, "3C 80 88 8A 53 12 34 00 10", nullptr, nullptr,
         [](const Sim5180xChip &c) { EXPECT_EQ(c.dualPositioning().pos1, 0); }},
        {"SetStallParam 51807", V::ZEPH51807, 0x0A, false, "3C 80 96 8A 95 C4 A6 73 F7", "SetStallParam", nullptr,
         [](const Sim5180xChip &c) {
             // A6 starts with 101, hence minSamples 5. The byte 73 splits into absThr 7 and a low
             // 3 that belongs to uv3thr here but to delThr on the 51803, so each variant's row
             // also checks that the other field stays 0. F7 is 111 1 01 1 1: fs2StallEn 7,
             // accShape, stepMode 1, enDC100, pwmJEn.
             const auto &s = c.stallParam();
             EXPECT_EQ(s.minSamples, 5);
             EXPECT_EQ(s.absThr, 7);
             EXPECT_EQ(s.uv3thr, 3);
             EXPECT_EQ(s.delThr, 0);
             EXPECT_EQ(s.fs2StallEn, 7);
             EXPECT_EQ(s.enDC100, 1);
             EXPECT_EQ(s.pwmJEn, 1);
             // accShape and stepMode arrive with SetStallParam but are kept among the motor
             // parameters, so this command changes both sets.
             EXPECT_EQ(c.motorParam().accShape, 1);
             EXPECT_EQ(c.motorParam().stepMode, 1);
         }},
        {"SetStallParam 51803", V::ZEPH51803, 0x0A, false, "3C 80 96 8A 95 C4 A6 73 F7", "SetStallParam", nullptr,
         [](const Sim5180xChip &c) {
             EXPECT_EQ(c.stallParam().delThr, 3);
             EXPECT_EQ(c.stallParam().uv3thr, 0);
         }},
        {"SetStallParam 51801", V::ZEPH51801, 0x0A, false, "3C 80 96 8A 95 C4 A6 73 F7", nullptr,
         "no master-request command of this chip", nullptr},
        {"EmulOTPParam", V::ZEPH51803, 0x0A, false, "3C 80 8A 8A FB 5A FF FF FF", "EmulOTPParam", nullptr,
         [](const Sim5180xChip &c) {
             // Emulation changes the working parameter only; the cell stays 0 and no zap is
             // counted. The cell number comes from the low bits of the first data byte: FB gives
             // 3. With bit 3 clear the number is 8 higher, so F1 means cell 9 and F0 cell 8, which
             // the 51803 lacks.
             EXPECT_EQ(c.otpParam(3), 0x5A);
             EXPECT_EQ(c.otpCell(3), 0);
             EXPECT_EQ(c.zapCount(), 0);
         }},
        {"zap", V::ZEPH51803, 0x0A, false, "3C 80 90 8A FB 5A FF FF FF", "SetOTPParam", nullptr,
         [](const Sim5180xChip &c) {
             // The same two data bytes as in the emulation row, but command 90 instead of 8A
             // writes the cell itself.
             EXPECT_EQ(c.otpCell(3), 0x5A);
             EXPECT_EQ(c.zapCount(), 1);
         }},
        {"zap of cell 9 on the 51807", V::ZEPH51807, 0x0A, false, "3C 80 90 8A F1 22 FF FF FF", "SetOTPParam",
         nullptr, [](const Sim5180xChip &c) { EXPECT_EQ(c.otpCell(9), 0x22); }},
        {"zap of cell 8 on the 51803", V::ZEPH51803, 0x0A, false, "3C 80 90 8A F0 22 FF FF FF", nullptr,
         "no OTP cell 8", [](const Sim5180xChip &c) { EXPECT_EQ(c.zapCount(), 0); }},
        {"two motors' SetPosition, the first", V::ZEPH51803, 0x05, false, "3C 80 8B 85 12 34 8A 43 21",
         "SetPosition", nullptr, [](const Sim5180xChip &c) { EXPECT_EQ(c.targetPosition(), 0x1234); }},
        {"two motors' SetPosition, the second", V::ZEPH51803, 0x0A, false, "3C 80 8B 85 12 34 8A 43 21",
         "SetPosition", nullptr, [](const Sim5180xChip &c) { EXPECT_EQ(c.targetPosition(), 0x4321); }},
        {"Sleep", V::ZEPH51801, 0x0A, false, "3C 00 FF FF FF FF FF FF FF", "Sleep", nullptr,
         [](const Sim5180xChip &c) { EXPECT_TRUE(c.asleep()); }},
        {"HardStop is no master request", V::ZEPH51803, 0x0A, false, "3C 80 85 8A FF FF FF FF FF", nullptr,
         "no master-request command", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        makeChip(c.variant, c.address, c.n1a);
        // Leaves the slave with just this row's frame, so that the count of 1 below holds for
        // every row.
        slave->clearRecords();
        sendFrame(QString::fromLatin1(c.frame));
        // A failed ASSERT leaves the whole test, not just this row, so the rows after it are not
        // run. It also guards the first() call that follows.
        ASSERT_EQ(slave->frames().size(), 1);
        EXPECT_TRUE(slave->frames().first().checksumOk());
        EXPECT_EQ(chip->commands(), c.taken ? QStringList{QString::fromLatin1(c.taken)} : QStringList());
        if (c.refused) {
            ASSERT_EQ(chip->refused().size(), 1);
            // Only the end is compared, because a refusal line carries other text, closed by a
            // colon, before its reason.
            EXPECT_TRUE(chip->refused().first().endsWith(QString::fromLatin1(c.refused)))
                << chip->refused().first().toStdString();
        } else {
            EXPECT_TRUE(chip->refused().isEmpty()) << chip->refused().join('|').toStdString();
        }
        // A row may leave check null; calling an empty std::function would throw.
        if (c.check)
            c.check(*chip);
    }
}

TEST_F(LinChipTest, ReadsAreAnsweredOnTheSlaveResponseIdentifierInTurn) {
    makeChip(Sim5180xChip::ZEPH51807, 0x0A);
    // Gives the chip state worth reading back: motor parameters, then a position in the first
    // motor's slot of SetPosition. The second slot is addressed to chip 05 and must not disturb
    // it.
    sendFrame(QStringLiteral("3C 80 89 8A 95 C4 B6 A3 80"));
    sendFrame(QStringLiteral("3C 80 8B 8A 12 34 85 00 00"));
    // Set directly instead of zapped over the bus. Cell 8 shows in the extended OTP answer and
    // cell 2 in the ordinary one.
    chip->setOtpCell(8, 0x81);
    chip->setOtpCell(2, 0x42);

    // The expected answers are taken from the chip here, before any request goes out, so they hold
    // only as long as the requests leave the chip's state unchanged.
    const struct {
        const char *request;
        QList<QByteArray> answers;
    } cases[] = {
        {"3C 80 81 8A FF FF FF FF FF", {chip->fullStatus1(), chip->fullStatus2()}},
        {"3C 80 80 8A FF FF FF FF FF", {chip->actualPositionAnswer()}},
        {"3C 80 82 8A FF FF FF FF FF", {chip->otpAnswer()}},
        {"3C 80 9F 8A FF FF FF FF FF", {chip->otpExAnswer()}},
    };
    // These four checks pin the answers to known values; without them the loop would only compare
    // the chip with itself.
    EXPECT_EQ(chip->actualPositionAnswer().left(2), QByteArray("\x12\x34", 2));
    EXPECT_EQ(quint8(chip->fullStatus1().at(0)), 0x0A);
    EXPECT_EQ(quint8(chip->otpAnswer().at(2)), 0x42);
    EXPECT_EQ(quint8(chip->otpExAnswer().at(0)), 0x81);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.request);
        sendFrame(QString::fromLatin1(c.request));
        // Each 7D header fetches one answer, so GetFullStatus needs two, in this order. 7D is
        // identifier 3D with its parity bits, and the checksum is omitted because a header carries
        // no data of the master's.
        for (const QByteArray &a : c.answers)
            EXPECT_EQ(sendFrame(QStringLiteral("7D"), linSum_Omit), QStringLiteral("7D ") + hex(a));
        // Nothing more to tell: the header passes unanswered.
        EXPECT_EQ(sendFrame(QStringLiteral("7D"), linSum_Omit), QStringLiteral("7D"));
    }
    EXPECT_TRUE(chip->refused().isEmpty()) << chip->refused().join('|').toStdString();

    // The 51803 has no GetOTPParamEx: refused, and nothing to answer.
    makeChip(Sim5180xChip::ZEPH51803, 0x0A);
    sendFrame(QStringLiteral("3C 80 9F 8A FF FF FF FF FF"));
    EXPECT_EQ(sendFrame(QStringLiteral("7D"), linSum_Omit), QStringLiteral("7D"));
    EXPECT_EQ(chip->refused().size(), 1);
}

TEST_F(LinChipTest, AssignedIdentifiersCarryTheirFrames) {
    makeChip(Sim5180xChip::ZEPH51803, 0x0A);
    // 05 GetStatus, 10 SetPosition, 20 SetPosShort 2 motors, 30 SetPosShort 4 motors.
    sendFrame(QStringLiteral("3C 80 91 8A 53 10 64 E0 C1"));
    // AssignId packs four pairs of a 4-bit ROM pointer and a 6-bit identifier into five bytes. In
    // 53, the 5 is the low part of identifier 05 and the 3 its pointer; 10 holds the upper bits of
    // 05, pointer 4 and the low two bits of identifier 10, whose rest is the 4 of 64.
    EXPECT_EQ(chip->romId(Sim5180xChip::RomGetStatus), 0x05);
    EXPECT_EQ(chip->romId(Sim5180xChip::RomSetPosition), 0x10);
    EXPECT_EQ(chip->romId(Sim5180xChip::RomSetPosShort2), 0x20);
    EXPECT_EQ(chip->romId(Sim5180xChip::RomSetPosShort4), 0x30);
    // A pointer that no AssignId has filled reads -1.
    EXPECT_EQ(chip->romId(Sim5180xChip::RomGeneralPurpose2), -1);

    // GetStatus: a lone header; identifiers below 20 carry two bytes.
    EXPECT_EQ(sendFrame(QStringLiteral("5"), linSum_Omit), QStringLiteral("85 ") + hex(chip->statusAnswer().left(2)));
    sendFrame(QStringLiteral("10 43 21"));
    EXPECT_EQ(chip->targetPosition(), 0x4321);
    // Two motors: 05 first, this chip (0A) second, position 1234 without bits 2..0.
    sendFrame(QStringLiteral("20 15 00 5A 46"));
    // The pair 5A 46 holds the chip's address in the low digit of 5A. 46 shifted left by three is
    // 0230, and the 010 at the top of 5A adds 1000, giving 1230: the lowest three bits of 1234 are
    // lost.
    EXPECT_EQ(chip->targetPosition(), 0x1230);
    // Moves the target away from 1230, so the four-motor frame below, which carries the same pair,
    // has to set it again for its check to pass.
    sendFrame(QStringLiteral("10 00 00"));
    // Four motors: this chip third; its B byte holds position bits 9..8.
    sendFrame(QStringLiteral("30 11 00 12 00 5A 46 14 00"));
    EXPECT_EQ(chip->targetPosition(), 0x1230);
    EXPECT_EQ(chip->commands(), QStringList({"AssignId", "GetStatus", "SetPosition", "SetPosShort2", "SetPosition",
                                             "SetPosShort4"}));

    // 26 preparation frame (sent on 06), 1F two bytes, 21 four bytes, 02 GetActualPos;
    // an identifier given again leaves its old ROM pointer.
    sendFrame(QStringLiteral("3C 80 91 8A 68 C2 17 A1 8"));
    EXPECT_EQ(chip->romId(Sim5180xChip::RomPreparation), 0x26);
    EXPECT_EQ(chip->romId(Sim5180xChip::RomGeneralPurpose2), 0x1F);
    EXPECT_EQ(chip->romId(Sim5180xChip::RomGeneralPurpose4), 0x21);
    EXPECT_EQ(chip->romId(Sim5180xChip::RomGetActualPos), 0x02);
    // Drops only the records, so that the list below starts after the second AssignId; the
    // identifiers just given stay in force.
    chip->clearRecords();
    sendFrame(QStringLiteral("6 81 8A"));
    EXPECT_EQ(sendFrame(QStringLiteral("7D"), linSum_Omit), QStringLiteral("7D ") + hex(chip->fullStatus1()));
    EXPECT_EQ(sendFrame(QStringLiteral("7D"), linSum_Omit), QStringLiteral("7D ") + hex(chip->fullStatus2()));
    sendFrame(QStringLiteral("1F 85 8A"));
    // 0A lacks bit 7 and is a broadcast, so this chip stops a second time; with the 85 frame
    // ignored, exactly two HardStops are expected.
    sendFrame(QStringLiteral("1F 85 0A"));
    sendFrame(QStringLiteral("1F 85 85"));  // another chip's
    sendFrame(QStringLiteral("21 8B 8A 12 34"));
    // The answer is read as 42 because 02 gets its parity bits on the bus. The actual position
    // already equals the target set one frame earlier.
    EXPECT_EQ(sendFrame(QStringLiteral("2"), linSum_Omit), QStringLiteral("42 12 34"));
    EXPECT_EQ(chip->commands(),
              QStringList({"GetFullStatus", "HardStop", "HardStop", "SetPosition", "GetActualPosition"}));
    EXPECT_TRUE(chip->refused().isEmpty()) << chip->refused().join('|').toStdString();

    // An identifier nobody gave.
    sendFrame(QStringLiteral("11 01 02"));
    closeLastFrame();
    // One refusal also shows that the closing header adds none of its own.
    ASSERT_EQ(chip->refused().size(), 1);
    EXPECT_TRUE(chip->refused().first().endsWith("identifier not assigned"));
}

TEST_F(LinChipTest, FramesWithABadSyncParityChecksumOrLengthAreRefused) {
    makeChip(Sim5180xChip::ZEPH51803, 0x0A);
    const QString runInit = QStringLiteral("3C 80 88 8A 53 12 34 00 10");
    // The right checksum here is C2: the data bytes add up to 3D with carries folded in, and the
    // sum is inverted. So the forced 00 is certain to be wrong.
    lin->FrameTransferStr(runInit, kRoomyFrameTimeoutMs, true, 0x00, QString());  // forced wrong checksum
    idle(20);
    // 7C is 3C with one parity bit flipped, while the data is that of a good RunInit.
    lin->FrameTransferStr(QStringLiteral("7C 80 88 8A 53 12 34 00 10"), kRoomyFrameTimeoutMs, false, -1, QString());
    idle(20);
    sendFrame(QStringLiteral("3C 80 88 8A"));
    // A LIN sync byte is 55. The field must be put back before closeLastFrame, or the closing
    // header would go out with the bad sync as well.
    panel().txtSyncField->setText(QStringLiteral("54"));
    sendFrame(runInit);
    panel().txtSyncField->setText(QStringLiteral("55"));
    closeLastFrame();
    EXPECT_TRUE(chip->commands().isEmpty());
    const QStringList reasons = [&] {
        QStringList r;
        // Keeps the text after the last colon and space, so a reason must not contain that pair
        // itself.
        for (const QString &line : chip->refused())
            r << line.section(QStringLiteral(": "), -1);
        return r;
    }();
    EXPECT_EQ(reasons, QStringList({"checksum wrong", "parity bits of the identifier are wrong",
                                    "3 data bytes, 8 expected", "no sync byte"}));
    // Three of the four frames carry RunInit with pos1 1234, so a 0 shows that a refused frame
    // leaves no trace in the parameters.
    EXPECT_EQ(chip->dualPositioning().pos1, 0);
    // The closing header is still open.
    EXPECT_EQ(chip->linFrames().size(), 4);
}
