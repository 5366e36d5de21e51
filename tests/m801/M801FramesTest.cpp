// The I2C commander's frames, OTP checks, position step and resize rules as
// pure functions: tables of field values against the bytes the chip expects.
#include "M801Frames.h"
#include "M801Layout.h"
#include "kxTestFixture.h"

#include <limits>

using namespace kxgui::m801;

namespace {
// The defaults of the motor panel: Irun 9, Ihold 5, Vmax 12, Vmin 4, StepMode 3, Acc 6.
MotorParam defaults() {
    MotorParam m;
    m.irun = 9;
    m.ihold = 5;
    m.vmax = 12;
    m.vmin = 4;
    m.stepMode = 3;
    m.acc = 6;
    return m;
}
} // namespace

TEST(M801Frames, HeadCarriesTheAddressByteAndTheCommand) {
    EXPECT_EQ(frameHead(0, 0x81), "C0 81");
    EXPECT_EQ(frameHead(5, 0x81), "CA 81");
    EXPECT_EQ(frameHead(31, 0xFC), "FE FC");
    EXPECT_EQ(addressByte(31), 0xFE);
}

TEST(M801Frames, ParameterFramesInBothLayouts) {
    struct Case {
        const char *name;
        QString frame;
        const char *expected;
    };
    MotorParam secPos = defaults();
    secPos.secPos = 2047;
    secPos.shaft = 1;
    MotorParam pwm = defaults();  // 51802: PWMFreq and PWMJEn held at 1
    pwm.pwmFreq = 1;
    pwm.pwmJEn = 1;
    pwm.accShape = 1;
    MotorParam n1a = defaults();
    n1a.secEn = 1;
    n1a.accShape = 1;
    n1a.secPos = 0xFF;
    DualPositioning d;
    d.vmax = 3;
    d.vmin = 1;
    d.pos1H = 0x12;
    d.pos1L = 0x34;
    d.pos2H = 0x56;
    d.pos2L = 0x78;
    StallParam s;
    s.minSamples = 7;
    s.absThr = 0xA;
    s.delThr = 5;
    s.fs2StallEn = 3;
    s.enDC100 = 1;
    s.pwmJEn = 1;
    const Case cases[] = {
        {"SetPosition", setPositionFrame("C0 8B", 0x44, 0x6E), "C0 8B FF FF 44 6E FF FF"},
        {"SetMotorParam", setMotorParamFrame("C0 89", defaults(), false), "C0 89 FF FF 95 C4 6 0 AE"},
        {"SetMotorParam N1A", setMotorParamFrame("C0 89", defaults(), true), "C0 89 FF 7F 95 C4 66 0"},
        {"SecPos 2047", setMotorParamFrame("C0 89", secPos, false), "C0 89 FF FF 95 C4 F6 FF AE"},
        {"51802 PWM bits", setMotorParamFrame("C0 89", pwm, false), "C0 89 FF FF 95 C4 6 0 FF"},
        {"N1A SecEn and AccShape", setMotorParamFrame("C0 89", n1a, true), "C0 89 FF FF 95 C4 E6 FF"},
        {"SetDualPositioning", setDualPositioningFrame("C0 88", d, false), "C0 88 FF FF 31 12 34 56 78"},
        {"SetDualPositioning N1A", setDualPositioningFrame("C0 88", d, true), "C0 88 56 78 31 12 34 FF"},
        {"SetStallParam", setStallParamFrame("C0 96", defaults(), s), "C0 96 FF FF 95 C4 E6 A5 6F"},
        {"OTP", otpFrame("C0 8A", 2, 0x3C), "C0 8A FF FF FA 3C FF FF"},
        {"Zap", otpFrame("C0 90", 0, 0), "C0 90 FF FF F8 0 FF FF"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.frame, c.expected) << c.name;
}

TEST(M801Frames, OnlyOtpAddressesZeroToSevenAndOneDataByte) {
    struct Case {
        const char *text;
        int value;  // -1: refused
    };
    const Case addresses[] = {{"0", 0}, {"7", 7}, {" 3 ", 3}, {"8", -1}, {"10", -1}, {"A", -1},
                              {"", -1}, {"-1", -1}, {"+1", -1}, {"1.5", -1}, {"99999999999", -1}};
    for (const Case &c : addresses) {
        int got = -1;
        const long err = kx::test::errorOf([&] { got = otpAddress(QString::fromLatin1(c.text)); });
        if (c.value < 0)
            EXPECT_EQ(err, kx::errInvalidArgument) << c.text;
        else
            EXPECT_EQ(got, c.value) << c.text;
    }
    const Case data[] = {{"00", 0}, {"5", 5}, {"3c", 0x3C}, {"FF", 0xFF}, {"", -1},
                         {"3C 01", -1}, {"G1", -1}, {"100", -1}, {"0x1", -1}, {" ", -1}};
    for (const Case &c : data) {
        int got = -1;
        const long err = kx::test::errorOf([&] { got = otpData(QString::fromLatin1(c.text)); });
        if (c.value < 0)
            EXPECT_EQ(err, kx::errInvalidArgument) << c.text;
        else
            EXPECT_EQ(got, c.value) << c.text;
    }
}

TEST(M801Frames, PositionStepSaturatesWhateverTheSign) {
    struct Case {
        qint64 position;
        double increment;
        bool up;
        const char *expected;
    };
    const Case cases[] = {
        {0x0003, 5, false, "0000"},  {0xFFFD, 5, true, "FFFF"},    {0x0010, 2.5, true, "0012"},
        {0x0010, 3.5, true, "0014"}, {0x0010, 2.5, false, "000E"}, {0xFFFF, -5, false, "FFFF"},
        {0x0003, -5, true, "0000"},  {0x0100, -1, false, "0101"},  {0x0000, 1e30, true, "FFFF"},
        {0x12345, 1, false, "FFFF"},  // an uncommitted text beyond four digits
    };
    for (const Case &c : cases)
        EXPECT_EQ(stepPosition(c.position, c.increment, c.up), c.expected) << c.position << " " << c.increment;
}

// Below the log half's least width the log half keeps it and the panel's view
// gets narrower, the scroll bar staying at the window's right and reaching the
// panel's bottom; the window is never smaller than its least size, nor than
// its screen when the screen is smaller than that.
TEST(M801Layout, ResizeRulesBelowTheLeastSize) {
    struct Case {
        int W, H, logLeast, leastW, leastH, screenW, screenH;
        int width, height, panelLeft, viewWidth, logWidth, logHeight, listHeight, scrollLeft, scrollHeight, scrollMax;
        bool sideways;
    };
    const int any = std::numeric_limits<int>::max();
    const Case cases[] = {
        // A screen smaller than a least size of 15000 x 9500.
        {14000, 8000, 7995, 15000, 9500, 14000, 8000, 14000, 8000, 8095, 5405, 7995, 7300, 5860, 13600, 7300, 2555, true},
        // Smaller than the screen allows: back to what it allows.
        {12000, 6000, 7995, 15000, 9500, 14000, 8000, 14000, 8000, 8095, 5405, 7995, 7300, 5860, 13600, 7300, 2555, true},
        // Only lower than the least size: the width rules as on a large screen.
        {15000, 8000, 7995, 15000, 9500, 16000, 8000, 15000, 8000, 8095, 6405, 7995, 7300, 5860, 14600, 7300, 2555, false},
        // A screen larger than the least size changes nothing.
        {12000, 8000, 7995, 15000, 9500, 20000, 12000, 15000, 9500, 8095, 6405, 7995, 8800, 7360, 14600, 8800, 1055, false},
        // A log half that needs 3000: the window narrows to 4400 x 3500.
        {12000, 8000, 3000, 4400, 3500, any, any, 12000, 8000, 5095, 6405, 4995, 7300, 5860, 11600, 7300, 2555, false},
        {8000, 5000, 3000, 4400, 3500, any, any, 8000, 5000, 3100, 4400, 3000, 4300, 2860, 7600, 4300, 5555, true},
        {2000, 1000, 3000, 4400, 3500, any, any, 4400, 3500, 3100, 800, 3000, 2800, 1360, 4000, 2800, 7055, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " log at least " << c.logLeast << " on " << c.screenW
                                        << "x" << c.screenH);
        LayoutRules rules;
        rules.logLeastWidth = c.logLeast;
        rules.leastWidth = c.leastW;
        rules.leastHeight = c.leastH;
        rules.screenWidth = c.screenW;
        rules.screenHeight = c.screenH;
        const WindowLayout l = windowLayout(c.W, c.H, 6405, 9855, 1440, 375, rules);
        EXPECT_EQ(l.width, c.width);
        EXPECT_EQ(l.height, c.height);
        EXPECT_EQ(l.panelLeft, c.panelLeft);
        EXPECT_EQ(l.panelViewWidth, c.viewWidth);
        EXPECT_EQ(l.panelScrollsSideways, c.sideways);
        EXPECT_EQ(l.logWidth, c.logWidth);
        EXPECT_EQ(l.logHeight, c.logHeight);
        EXPECT_EQ(l.listHeight, c.listHeight);
        EXPECT_EQ(l.scrollLeft, c.scrollLeft);
        EXPECT_EQ(l.scrollHeight, c.scrollHeight);
        EXPECT_EQ(l.scrollMaximum, c.scrollMax);
        EXPECT_TRUE(l.scrollVisible);
        // The view ends where it ends on a large screen: 100 twips before the bar.
        EXPECT_EQ(l.panelLeft + l.panelViewWidth, l.scrollLeft - 100);
    }
}

TEST(M801Layout, ResizeRulesTable) {
    struct Case {
        int W, H;
        int panelLeft, logWidth, logHeight, listWidth, listHeight, scrollLeft, scrollHeight, scrollMax;
        bool scrollVisible;
    };
    const Case cases[] = {
        {15000, 9600, 8095, 7995, 8900, 7745, 7460, 14600, 8900, 955, true},
        {12000, 8000, 5095, 4995, 7300, 4745, 5860, 11600, 7300, 2555, true},  // narrower: so is the log half
        {18000, 9600, 11095, 10995, 8900, 10745, 7460, 17600, 8900, 955, true},
        {15000, 11000, 8095, 7995, 10300, 7745, 8860, 14600, 10300, 0, false},  // panel shorter than the bar
    };
    for (const Case &c : cases) {
        const WindowLayout l = windowLayout(c.W, c.H, 6405, 9855);
        EXPECT_EQ(l.panelLeft, c.panelLeft) << c.W << "x" << c.H;
        EXPECT_EQ(l.logWidth, c.logWidth);
        EXPECT_EQ(l.logHeight, c.logHeight);
        EXPECT_EQ(l.listWidth, c.listWidth);
        EXPECT_EQ(l.listHeight, c.listHeight);
        EXPECT_EQ(l.scrollLeft, c.scrollLeft);
        EXPECT_EQ(l.scrollHeight, c.scrollHeight);
        EXPECT_EQ(l.scrollMaximum, c.scrollMax);
        EXPECT_EQ(l.scrollVisible, c.scrollVisible);
    }
    const WindowLayout l = windowLayout(15000, 9600, 6405, 9855);
    EXPECT_EQ(l.panelViewWidth, 6405);
    EXPECT_FALSE(l.panelScrollsSideways);
    EXPECT_EQ(l.binLeft, 7995 - 375 - 150);
    EXPECT_EQ(l.upDownLeft[1], 7470);
    EXPECT_EQ(l.upDownLeft[0], 7090);
    EXPECT_EQ(l.fileSpecWidth, l.listWidth);
}
