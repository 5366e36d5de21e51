// What each LIN command sends, without a bus: the frames with their checksum
// modes, descriptions and answer boxes, the "M:" lines of the style fallback,
// and the values a command refuses before anything goes out.
#include "kxTestFixture.h"

#include "M801LinCommands.h"
#include "M801LinFrames.h"
#include "QtPrinters.h"
#include "colM801AssignedIds.h"
#include "kxError.h"

#include <functional>

using namespace kxgui::m801lin;
using kxgui::colM801AssignedIds;

namespace {

// Frames as "text|checksum|description|box", lines as "L:text".
QStringList render(const Plan &p) {
    // Only the steps are rendered. A plan's question and its assignments never show here, so tests
    // that care about them read those members directly.
    QStringList out;
    for (const PlanStep &s : p.steps)
        out << (s.isFrame ? QStringLiteral("%1|%2|%3|%4").arg(s.text).arg(s.checkSum).arg(s.description).arg(s.answerBox)
                          : QStringLiteral("L:") + s.text);
    return out;
}

// The window's values after loading, motor 1 at 0A with position 1234,
// motor 2 at 02 with position 1000.
ClickValues defaults() {
    ClickValues v;
    v.adr1 = 0x0A;
    // Motor 1's position is there twice: as the bytes 12h and 34h in two bars, and halved in 2139,
    // where 0x1234 / 2 = 0x91A. A bar or bit with no entry counts as 0, so the frame tests can
    // leave fields out and expect 00.
    v.bars = {{1139, 0x12}, {139, 0x34}, {2139, 0x1234 / 2}};
    for (int k = 2; k <= 4; ++k)
        v.adrText[k] = QStringLiteral("0%1").arg(k);
    v.positionText[2] = QStringLiteral("1000");
    v.positionText[3] = QStringLiteral("2008");
    v.positionText[4] = QStringLiteral("FFFF");
    v.vbatMin = QStringLiteral("9V");
    v.vbatMax = QStringLiteral("10V");
    return v;
}

// Identifiers at address 0A.
enum Assigned { None = 0, GP2 = 1, GP4 = 2, Prep = 4, ActualPos = 8, SetPos = 16, Status = 32 };

// Flags combine, so GP4 | Prep adds two entries. The fourth argument of Add is the command byte
// the identifier stands for, 0 for general purpose and preparation frames. The fifth is the number
// that romPointer carries in AssignId: 3 for GetStatus, 4 for SetPosition.
void assign(colM801AssignedIds &ids, int which) {
    if (which & GP2) ids.Add(0x1F, 0x0A, 0, 0, 0, "General purp. 2bytes");
    if (which & GP4) ids.Add(0x20, 0x0A, 0, 0, 1, "General purp. 4bytes");
    if (which & Prep) ids.Add(0x25, 0x0A, 0, 0, 8, "Preparation frame");
    if (which & ActualPos) ids.Add(0x26, 0x0A, 0, 0x80, 2, "GetActualPos");
    if (which & SetPos) ids.Add(0x10, 0x0A, 0, 0x8B, 4, "SetPosition");
    if (which & Status) ids.Add(0x05, 0x0A, 0, 0x83, 3, "GetStatus");
}

// Frames with data carry checksum mode -1, and a lone identifier that asks for an answer carries
// -2. The last field names the box for that answer, 0 where none is expected. The data here is 80,
// the command 80h, the address 0A with bit 7 set, and FF up to eight bytes.
const char *const kRequest80 = "3C 80 80 8A FF FF FF FF FF|-1|GetActualPosition Id=3C|0";
// 7D is identifier 3Dh, the LIN slave response, with its parity bits added. 3Ch looks unchanged
// because both its parity bits are 0.
const char *const kDataRequest128 = "7D|-2|DataRequest|128";
// The 3Ch form of SetPosition serves two motors at once: 8A 12 34 for motor 1, then 82 10 00 for
// motor 2. A command that ends up here needs a valid second position as well.
const char *const kDualSetPosition =
    "3C 80 8B 8A 12 34 82 10 00|-1|SetPosition Adr1=10; Pos=1234h; Adr2=2; Pos=1000h|0";

} // namespace

class M801LinPlanTest : public kx::test::KxTest {
protected:
    // GoogleTest builds a new fixture for each test, so this table starts empty every time. Tests
    // whose rows need different identifiers use a local table per row instead, so that no row sees
    // what another one added.
    colM801AssignedIds ids;
};

// Style 0 tries the command's own identifier where it has one, style 1 the general purpose or
// preparation frame, and style 2 goes straight to 3Ch. A missing identifier adds a line and moves
// on to the next way, so SetPosition with nothing assigned gives two lines and then the 3Ch frame.
// HardStop and GetStatus have no 3Ch form and use their identifier whatever the style.
TEST_F(M801LinPlanTest, StylesAndTheirFallbacks) {
    const struct {
        const char *name;
        int index, style, assigned;
        QStringList expected;
    } cases[] = {
        {"GetActualPosition 3Ch", 128, 2, ActualPos | Prep, {kRequest80, kDataRequest128}},
        {"GetActualPosition assigned", 128, 0, ActualPos, {"26|-2|GetActualPosition Id=26h|128"}},
        {"GetActualPosition none assigned", 128, 0, Prep,
         {"L:M: No id is assigned for GetActualPosition command", kRequest80, kDataRequest128}},
        {"GetActualPosition preparation", 128, 1, Prep,
         {"5 80 8A|-1|GetActualPosition Id=37|0", "7D|-2|GetActualPosition Id=37|128"}},
        {"GetActualPosition no preparation", 128, 1, ActualPos,
         {"L:M: No Id assigned for Preparation frame", kRequest80, kDataRequest128}},
        {"GetFullStatus ignores style 0", 129, 0, Prep,
         {"3C 80 81 8A FF FF FF FF FF|-1|GetFullStatus|0", "7D|-2|DataRequest|1129", "7D|-2|DataRequest|2129"}},
        {"GetFullStatus preparation", 129, 1, Prep,
         {"5 81 8A|-1|GetFullStatus|0", "7D|-2|DataRequest|1129", "7D|-2|DataRequest|2129"}},
        {"GetOTPParam no preparation", 130, 1, None,
         {"L:M :No Id assigned for Preparation frame", "3C 80 82 8A FF FF FF FF FF|-1|GetOTPParam|0",
          "7D|-2|DataRequest|130"}},
        {"GetOTPParamEx sends 9F", 255, 2, None,
         {"3C 80 9F 8A FF FF FF FF FF|-1|GetOTPParamEx|0", "7D|-2|DataRequest|255"}},
        {"GetStatus", 131, 2, Status, {"5|-2|GetStatus|131"}},
        {"GetStatus without identifier", 131, 1, None, {"L:M: No Id assigned for GetStatus command"}},
        {"HardStop", 133, 2, GP2, {"1F 85 8A |-1|HardStop LiNAdr=10; Broad=0; Id=31|0"}},
        {"SoftStop", 143, 0, GP2, {"1F 8F 8A |-1|SoftStop|0"}},
        {"Sleep", 0, 0, None, {"3C 00 FF FF FF FF FF FF FF|-1|Sleep|0"}},
        {"SetPosition assigned", 139, 0, SetPos | GP4, {"10 12 34|-1|SetPosition Adr=10; Pos=1234h|0"}},
        {"SetPosition falls to 4 bytes", 139, 0, GP4,
         {"L:M :No id is assigned for command: SetPosition Adr=10; Pos=1234h",
          "20 8B 8A  12 34|-1|SetPosition Adr=10; Pos=1234h|0"}},
        {"SetPosition style 1 skips the command's identifier", 139, 1, SetPos | GP4,
         {"20 8B 8A  12 34|-1|SetPosition Adr=10; Pos=1234h|0"}},
        {"SetPosition style 0, nothing assigned", 139, 0, None,
         {"L:M :No id is assigned for command: SetPosition Adr=10; Pos=1234h",
          "L:M :No Id assigned for General Purpose 4 data bytes command:SetPosition Adr=10; Pos=1234h",
          kDualSetPosition}},
        {"SetPosition 3Ch", 139, 2, SetPos | GP4, {kDualSetPosition}},
        {"SetPWMParam has no command", 254, 0, None, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        colM801AssignedIds table;
        assign(table, c.assigned);
        ClickValues v = defaults();
        v.style = c.style;
        // The whole list is compared, so a step too many or in the wrong order fails like a
        // missing one. Index 254 has no command and must give an empty plan, not an error.
        EXPECT_EQ(render(planCommand(c.index, v, table)), c.expected);
    }
}

// These commands have no 3Ch fallback: without their identifier the plan is one line and no frame,
// in all three styles.
TEST_F(M801LinPlanTest, CommandsOnOneIdentifierKindSendNothingWithoutIt) {
    const struct {
        int index;
        const char *line;
    } cases[] = {
        {9, "M: No Id assigned for SetPosParam command"},
        {131, "M: No Id assigned for GetStatus command"},
        {132, "M :No Id assigned for General purpose 2 data bytes command"},
        {133, "M :No Id assigned for General purpose 2 data bytes command"},
        {135, "M :No Id assigned for General purpose 2 data bytes command"},
        {159, "M :No Id assigned for General purpose 2 data bytes command"},
        {140, "M: No Id assigned for SetPosShort1 command"},
        {141, "M: No Id assigned for SetPosShort2 command"},
        {142, "M: No Id assigned for SetPosShort4 command"},
    };
    // Identifiers of other kinds, and one for another address, change nothing.
    assign(ids, GP4 | Prep | ActualPos);
    // 1F is the right kind of identifier for commands such as HardStop but belongs to address 0B,
    // while the commands go to 0A. A lookup by kind alone would find it and send a frame.
    ids.Add(0x1F, 0x0B, 0, 0, 0, "General purp. 2bytes");
    for (const auto &c : cases)
        for (int style = 0; style <= 2; ++style) {
            ClickValues v = defaults();
            v.style = style;
            EXPECT_EQ(render(planCommand(c.index, v, ids)), QStringList{QStringLiteral("L:") + c.line})
                << c.index << " style " << style;
        }
}

TEST_F(M801LinPlanTest, FrameBytes) {
    const struct {
        const char *name;
        int index;
        // A row changes the default values and can also add the identifier its command needs,
        // since SetPosShort and SetPosParam would give only a line without one.
        std::function<void(ClickValues &, colM801AssignedIds &)> set;
        const char *frame;
        const char *description;  // nullptr: not checked
    } cases[] = {
        {"broadcast clears bit 7", 129, [](ClickValues &v, colM801AssignedIds &) { v.broad = 1; },
         "3C 80 81 A FF FF FF FF FF", nullptr},
        {"SetPosition keeps bit 7 of both addresses with Broad", 139,
         [](ClickValues &v, colM801AssignedIds &) { v.broad = 1; }, "3C 80 8B 8A 12 34 82 10 00", nullptr},
        {"SetPosShort 1 motor", 140,
         [](ClickValues &v, colM801AssignedIds &t) {
             // SetPosShort carries the position divided by 8: 0x1234 / 8 = 0x246. The top three
             // bits, 010, go to bits 7 to 5 of the first byte, next to bit 4 for a single motor
             // and the address 5, which makes 55. The low byte 46 follows.
             v.adr1 = 5;
             t.Add(0x11, 5, 0, 0x8C, 5, "SetPosShort 1 motor");
         },
         "11 55 46", "SetPosShort 1 motor Adr=5; Pos=1234h"},
        {"SetPosShort 1 motor broadcast", 140,
         [](ClickValues &v, colM801AssignedIds &t) {
             v.adr1 = 5;
             // Broadcast clears bit 4 here and not bit 7, which belongs to the position in this
             // frame: 55 becomes 45.
             v.broad = 1;
             t.Add(0x11, 5, 0, 0x8C, 5, "SetPosShort 1 motor");
         },
         "11 45 46", nullptr},
        {"SetPosShort 2 motors", 141,
         [](ClickValues &, colM801AssignedIds &t) { t.Add(0x13, 0x0A, 0, 0x8D, 6, "SetPosShort 2 motors"); },
         "23 5A 46 52 00", "SetPosShort 2 motors Adr1=0Ah; Pos=1234h; Adr2=02h; Pos=1000h"},
        {"SetPosShort 4 motors", 142,
         [](ClickValues &, colM801AssignedIds &t) { t.Add(0x33, 0x0A, 1, 0x8E, 7, "SetPosShort 4 motors"); },
         "33 5A 46 52 00 93 01 F4 7F",
         "SetPosShort 4 motors Adr1=10; Pos=1234h; Adr2=2; Pos=1000h; Adr3=3; Pos=2008h; Adr4=4; Pos=FFFFh"},
        {"SetPosParam", 9,
         [](ClickValues &v, colM801AssignedIds &t) {
             t.Add(0x30, 0x0A, 0, 0x09, 9, "SetPosParam!");
             // The four settings are packed two to a byte, the first in the high half: Vmax 5 and
             // Vmin 6 give 56, AbsThr 7 and acceleration 8 give 78.
             v.bars.insert({{1125, 0x12}, {2125, 0x34}, {3125, 5}, {4125, 6}, {5125, 7}, {6125, 8}});
         },
         "30 12 34 56 78", "SetPosParam Pos=1234h; Vmax=05h; Vmin=06h; AbsThr=07h; Acceleration=08h;"},
        {"RunInit", 136,
         [](ClickValues &v, colM801AssignedIds &) {
             v.bars.insert({{2136, 5}, {3136, 3}, {4136, 0x12}, {5136, 0x34}, {136, 0}, {1136, 0x10}});
         },
         "3C 80 88 8A 53 12 34 00 10", "RunInit Vmax=05h; Vmin=03h; Pos1=1234h; Pos2=0010h"},
        {"SetMotorParam 51801, boxes clear", 137,
         [](ClickValues &v, colM801AssignedIds &) {
             // SecPos 5A3h is split over two bytes. Its top three bits, 101, share a byte with the
             // shaft bit and the acceleration: A0 + 10 + 06 = B6. Its low byte A3 follows. With
             // the boxes clear and StepMode 0 the last byte is A2.
             v.bars.insert({{1137, 9}, {2137, 5}, {3137, 12}, {4137, 4}, {9137, 0x5A3}, {8137, 6}});
             v.bits.insert(7137, 1);
         },
         "3C 80 89 8A 95 C4 B6 A3 A2",
         "SetMotorParam Irun=09h; Ihold=05h; Vmax=0Ch; Vmin=04h; SecPos=05A3h; Shaft=01h; Acceleration=06h; "
         "AccShape=00h; StepMode=00h; PWMfreq=00h; PWMJitter=00h"},
        {"SetMotorParam 51803, boxes and StepMode", 137,
         [](ClickValues &v, colM801AssignedIds &) {
             // StepMode 3 and the three boxes fill exactly the bits that A2 leaves at 0, 5Dh in
             // all, so the last byte becomes FF.
             v.bars.insert(6137, 3);
             v.bits.insert({{5137, 1}, {8137, 1}, {9137, 1}});
         },
         "3C 80 89 8A 00 00 00 00 FF", nullptr},
        {"SetMotorParam 51807 Tstab 2", 137,
         [](ClickValues &v, colM801AssignedIds &) {
             v.zeph51807 = true;
             // On the 51807 the bits that are fixed in A2 depend on settings: Tstab 2 sets bit 7,
             // and bit 1 stays 0 while I-boost is enabled.
             v.bars.insert(11137, 2);
         },
         "3C 80 89 8A 00 00 00 00 80",
         "SetMotorParam Irun=00h; Ihold=00h; Vmax=00h; Vmin=00h; SecPos=0000h; Shaft=00h; Acceleration=00h; "
         "AccShape=00h; StepMode=00h; PWMfreq=00h; PWMJitter=00h; I-boostENB=enabled; Tstab=02h"},
        {"SetMotorParam 51807 I-boost off", 137,
         [](ClickValues &v, colM801AssignedIds &) {
             v.zeph51807 = true;
             v.bars.insert(11137, 2);
             // Setting this box turns I-boost off and so sets bit 1: 80 becomes 82.
             v.bits.insert(10137, 1);
         },
         "3C 80 89 8A 00 00 00 00 82", nullptr},
        {"SetStallParam 51807 UV3thr", 150,
         [](ClickValues &v, colM801AssignedIds &) {
             v.zeph51807 = true;
             // Irun and Ihold come from the SetMotorParam bars 1137 and 2137. MinSamples 7 fills
             // the top three bits of E0, and AbsThr Ah with UV3thr 6 makes A6. In the last byte
             // 4150 at 5 gives A0 and bit 1150 adds 2. The 3 in bar 3150 must not appear.
             v.bars.insert({{1137, 9}, {2137, 5}, {1150, 7}, {2150, 0xA}, {3150, 3}, {4150, 5}, {5150, 6}});
             v.bits.insert({{1150, 1}, {2150, 0}});
         },
         "3C 80 96 8A 95 00 E0 A6 A2",
         "SetStallParam Irun=09h; Ihold=05h; Vmax=00h; Vmin=00h; MinSamples=07h; Shaft=00h; Acceleration=00h; "
         "AbsThr=0Ah; UV3thr=06h; AccShape=00h; StepMode=00h; DC100StallEn=01h; PWMJitterEn=00h"},
        {"SetStallParam 51803 DelThr", 150,
         [](ClickValues &v, colM801AssignedIds &) {
             // The reverse of the row above: on the 51803 bar 3150 supplies the low half of A3,
             // and the 6 in 5150 is left out.
             v.bars.insert({{2150, 0xA}, {3150, 3}, {5150, 6}});
             v.bits.insert(2150, 1);
         },
         "3C 80 96 8A 00 00 00 A3 01", nullptr},
        {"EmulOTPParam", 138,
         [](ClickValues &v, colM801AssignedIds &) {
             v.otpAddress.insert(138, "3");
             v.otpData.insert(138, "5A");
         },
         "3C 80 8A 8A FB 5A FF FF FF", "EmulOTPParam "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        colM801AssignedIds table;
        ClickValues v = defaults();
        c.set(v, table);
        const Plan p = planCommand(c.index, v, table);
        ASSERT_FALSE(p.steps.isEmpty());
        EXPECT_EQ(p.steps[0].text, c.frame);
        EXPECT_EQ(p.steps[0].checkSum, -1);
        if (c.description) {
            EXPECT_EQ(p.steps[0].description, c.description);
        }
    }
}

TEST_F(M801LinPlanTest, UnsendableValuesBlockOnlyTheCommandsThatSendThem) {
    assign(ids, GP2 | SetPos);
    // With their identifiers assigned, commands 141 and 140 get as far as building a frame, where
    // the positions matter.
    ids.Add(0x13, 0x0A, 0, 0x8D, 6, "SetPosShort 2 motors");
    ids.Add(0x11, 0x0A, 0, 0x8C, 5, "SetPosShort 1 motor");
    ClickValues v = defaults();
    // Five hex digits are more than a 16-bit position holds: 0x12345 is 74565, above 65535.
    v.positionText[2] = QStringLiteral("12345");
    v.style = 2;
    // HardStop, Sleep, GetFullStatus and the one-motor SetPosShort do not send motor 2's position,
    // so they must still plan their steps.
    for (int index : {133, 0, 129, 140})
        EXPECT_FALSE(planCommand(index, v, ids).steps.isEmpty()) << index;
    v.style = 0;
    EXPECT_EQ(planCommand(139, v, ids).steps.size(), 1);  // on its own identifier: motor 2 is not sent
    // No four-byte identifier is assigned, so style 1 falls back to the 3Ch frame that style 2
    // uses at once, and that frame includes motor 2.
    for (int style : {1, 2}) {
        v.style = style;
        try {
            planCommand(139, v, ids);
            ADD_FAILURE() << "SetPosition with motor 2 at 12345";
        } catch (const kx::Error &e) {
            EXPECT_EQ(e.number(), kx::errOverflow);
        }
    }
    EXPECT_THROW(planCommand(141, v, ids), kx::Error);
    v.positionText[2] = QStringLiteral("zz");
    EXPECT_THROW(planCommand(141, v, ids), kx::Error);
}

// Addresses are decimal and end at 7, or at 9 on the 51807. Data is one byte of one or two hex
// digits. The address byte is F0 plus the address with bit 3 inverted: 3 gives FB and 8 gives F0.
TEST_F(M801LinPlanTest, OtpAddressesAndDataPerVariant) {
    const struct {
        bool zeph51807;
        const char *address, *data;
        const char *bytes;  // nullptr: refused
    } cases[] = {
        {false, "0", "5A", "F8 5A"}, {false, "7", "5A", "FF 5A"}, {false, "8", "5A", nullptr},
        {false, "10", "5A", nullptr}, {false, "A", "5A", nullptr}, {false, "", "5A", nullptr},
        {false, "-1", "5A", nullptr}, {true, "8", "5A", "F0 5A"},  {true, "9", "05", "F1 05"},
        {true, "10", "5A", nullptr}, {false, "3", "G5", nullptr}, {false, "3", "1FF", nullptr},
        {false, "3", "", nullptr},  {false, "3", "f", "FB 0F"},
    };
    for (int index : {138, 144})
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << index << " " << c.zeph51807 << " " << c.address << "/" << c.data);
            ClickValues v = defaults();
            v.zeph51807 = c.zeph51807;
            v.otpAddress.insert(index, c.address);
            v.otpData.insert(index, c.data);
            if (!c.bytes) {
                EXPECT_THROW(planCommand(index, v, ids), kx::Error);
                continue;
            }
            const Plan p = planCommand(index, v, ids);
            ASSERT_EQ(p.steps.size(), 1);
            EXPECT_EQ(p.steps[0].text,
                      QStringLiteral("3C 80 %1 8A %2 FF FF FF").arg(index == 138 ? "8A" : "90", c.bytes));
            EXPECT_EQ(p.question.isEmpty(), index == 138);
        }
}

TEST_F(M801LinPlanTest, ZapQuestionNamesTheLimitsTheCellAndTheByte) {
    ClickValues v = defaults();
    v.zeph51807 = true;
    v.vbatMin = QStringLiteral("13V");
    v.vbatMax = QStringLiteral("18V");
    v.otpAddress.insert(144, "9");
    // The question shows this byte in upper case, A5, while the step's description keeps it as
    // typed, a5.
    v.otpData.insert(144, "a5");
    const Plan p = planCommand(144, v, ids);
    EXPECT_EQ(p.question, "Are you sure you want to zap OTPs\r\n13V < VBAT < 18V, EL1 > 10uF is connected \r\n"
                          "OTP address 9, data A5");
    EXPECT_EQ(p.steps[0].description, "SetOTPParam (Zap) OTPAdr=9; Data=a5");
}

TEST_F(M801LinPlanTest, AssignIdPacksFourPairsAndRecordsThemAfterwards) {
    ClickValues v = defaults();
    const struct {
        const char *id;
        int rom;
    } pairs[] = {{"05", 3}, {"10", 4}, {"20", 6}, {"30", 7}};
    for (int k = 1; k <= 4; ++k) {
        v.assignIdText[k] = pairs[k - 1].id;
        v.romPointer[k] = pairs[k - 1].rom;
        v.romCaption[k] = romPointerCaptions().at(pairs[k - 1].rom);
    }
    v.assignIdDescription = QStringLiteral("05=GetStatus; ...");
    const Plan p = planCommand(145, v, ids);
    // Each pair takes ten bits, the ROM pointer in the low four and the identifier in the six
    // above, packed from the low end of five bytes. Pair 1 is 3 + 05h * 16 = 53h and fills the
    // first byte. Pair 2 starts at bit 2 of the next, where pointer 4 gives 10h.
    EXPECT_EQ(render(p), QStringList{"3C 80 91 8A 53 10 64 E0 C1 |-1|AssignId 05=GetStatus; ...|0"});
    ASSERT_EQ(p.assignments.size(), 4);
    const int cmds[] = {0x83, 0x8B, 0x8D, 0x8E};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(p.assignments[k].cmd, cmds[k]);
        EXPECT_EQ(p.assignments[k].adr, 0x0A);
        EXPECT_EQ(p.assignments[k].description, romPointerCaptions().at(pairs[k].rom));
    }
    // Nothing is recorded by planning.
    EXPECT_EQ(ids.Count(), 0);

    // Pointer 0 is the general purpose frame, which stands for no single command, so its
    // assignment carries command 0.
    v.romPointer[1] = 0;
    EXPECT_EQ(planCommand(145, v, ids).assignments[0].cmd, 0);
    // LIN reserves 3C and 3D for diagnostic frames, 40 and 1FF do not fit in six bits, and the
    // last two are not hex numbers.
    for (const char *typed : {"3c", "3D", "40", "1FF", "", "g"}) {
        v.assignIdText[2] = typed;
        EXPECT_THROW(planCommand(145, v, ids), kx::Error) << typed;
    }
    v.assignIdText[2] = "3e";
    EXPECT_NO_THROW(planCommand(145, v, ids));
    // The identifiers are all valid again by now, so only the missing pointer can cause this
    // error.
    v.romPointer[3] = -1;
    EXPECT_THROW(planCommand(145, v, ids), kx::Error);
}
