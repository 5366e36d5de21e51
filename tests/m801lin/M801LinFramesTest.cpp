// The LIN commander's pure parts: the frame builders (text, then the bytes
// the real master puts on the bus for it), the ROM pointers, the style
// choice, the panel geometry and the resize rules.
#include "LinTestSupport.h"

#include "M801Layout.h"
#include "M801LinFrames.h"
#include "QtPrinters.h"
#include "clsLIN.h"

#include <QByteArray>

using namespace kxgui::m801lin;
using kx::test::bytes;

namespace {

struct BuilderCase {
    const char *name;
    QString text;           // what the builder wrote
    const char *expected;   // the text the chips' command set gives
    QByteArray wire;        // protected identifier, data and checksum on the bus
};

QList<BuilderCase> builderCases() {
    return {
        {"padded request", BuildMasterRequestPadded(0x05, 0, 0x84, false), "3C 80 84 85 FF FF FF FF FF",
         bytes({0x3C, 0x80, 0x84, 0x85, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x75})},
        {"padded request broadcast", BuildMasterRequestPadded(0x05, 1, 0x84, false), "3C 80 84 5 FF FF FF FF FF",
         bytes({0x3C, 0x80, 0x84, 0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF5})},
        {"padded request, fill suppressed", BuildMasterRequestPadded(0x05, 0, 0x91, true) + "53 10 64 E0 C1",
         "3C 80 91 85 53 10 64 E0 C1", bytes({0x3C, 0x80, 0x91, 0x85, 0x53, 0x10, 0x64, 0xE0, 0xC1, 0xFD})},
        {"identifier frame", BuildIdFrame(0x0A, 0, 0x86, 0x05, {}), "05 86 8A ", bytes({0x85, 0x86, 0x8A, 0xEE})},
        {"identifier frame with data", BuildIdFrame(0x0A, 0, 0x86, 0x05, {0x01, 0xA0}), "05 86 8A  1 A0",
         bytes({0x85, 0x86, 0x8A, 0x01, 0xA0, 0x4D})},
        {"short frame", BuildShortIdFrame(0x45, 0x12, 0x34), "5 12 34", bytes({0x85, 0x12, 0x34, 0xB9})},
        {"preparation frame", BuildPreparationFrame(0x0A, 0x25, 0x80), "5 80 8A", bytes({0x85, 0x80, 0x8A, 0xF4})},
        {"sleep", BytesToHexText({0x3C, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), "3C 00 FF FF FF FF FF FF FF",
         bytes({0x3C, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00})},
        {"request with data", BuildMasterRequest(0x0A, 0, 0x89, {0x95, 0xC4, 0xB6, 0xA3, 0xAF}),
         "3C 80 89 8A 95 C4 B6 A3 AF", bytes({0x3C, 0x80, 0x89, 0x8A, 0x95, 0xC4, 0xB6, 0xA3, 0xAF, 0x07})},
    };
}

} // namespace

TEST(M801LinFrames, BuildersWriteTheCommandSetsText) {
    for (const BuilderCase &c : builderCases())
        EXPECT_EQ(c.text, QString::fromLatin1(c.expected)) << c.name;
    // Two-digit data bytes of a master request; a command already Or'ed stays.
    EXPECT_EQ(BuildMasterRequest(0x0A, 1, 0x88, {0x05, 0x00}), QStringLiteral("3C 80 88 0A 05 00"));
    EXPECT_EQ(BytesToHexText({0x3C, 0x00, 0xFF}), QStringLiteral("3C 00 FF"));
    EXPECT_EQ(BytesToHexText({}), QString());
    // Two digits keep the last two of a longer number.
    EXPECT_EQ(hex2(0x1FF), QStringLiteral("FF"));
    EXPECT_EQ(hex2(0x5), QStringLiteral("05"));
}

TEST(M801LinFrames, AddressByteCarriesTheBroadBit) {
    const struct {
        int adr, broad, expected;
    } cases[] = {
        {0x05, 0, 0x85}, {0x05, 1, 0x05}, {0x85, 0, 0x85}, {0x85, 1, 0x05}, {0x7F, 0, 0xFF}, {0x05, 2, 0x85},
    };
    for (const auto &c : cases)
        EXPECT_EQ(addressByte(c.adr, c.broad), c.expected) << c.adr << " " << c.broad;
}

TEST(M801LinFrames, RomPointersStyleAndAssignIdText) {
    const QStringList &roms = romPointerCaptions();
    ASSERT_EQ(roms.size(), 10);
    EXPECT_EQ(roms.at(0), QStringLiteral("General purp. 2bytes"));
    EXPECT_EQ(roms.at(8), QStringLiteral("Preparation frame"));
    EXPECT_EQ(roms.at(9), QStringLiteral("SetPosParam!"));
    const std::optional<int> expected[] = {std::nullopt, std::nullopt, 0x80, 0x83, 0x8B, 0x8C, 0x8D, 0x8E,
                                           std::nullopt, 0x09};
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(RomPtrToCmd(r), expected[r]) << r;
    EXPECT_EQ(RomPtrToCmd(-1), std::nullopt);
    EXPECT_EQ(RomPtrToCmd(10), std::nullopt);

    EXPECT_EQ(commandStyle(true, true), 0);
    EXPECT_EQ(commandStyle(false, true), 1);
    EXPECT_EQ(commandStyle(false, false), 2);

    EXPECT_EQ(BuildAssignIdText({"1F", "01", "11", "21"},
                                {roms.at(0), roms.at(3), roms.at(5), roms.at(6)}),
              QStringLiteral("1F=General purp. 2bytes; 01=GetStatus; 11=SetPosShort 1 motor; 21=SetPosShort 2 motors;"));
    // A selector left empty or typed short is padded to two characters.
    EXPECT_EQ(BuildAssignIdText({"", "5"}, {roms.at(0), roms.at(1)}),
              QStringLiteral("00=General purp. 2bytes; 05=General purp. 4bytes;"));
}

TEST(M801LinLayout, PanelFitsTheFramesEachChipShows) {
    using namespace kxgui::m801;
    // frCmd(9) top 9300, height 795; frSetPosParam top 10890, height 2535;
    // frCmd(1) height 1785.
    const struct {
        const char *chip;
        FrameBox above;
        int otpTop, panelHeight;
    } cases[] = {
        {"51801", {9300, 795}, 10155, 12025},
        {"51803", {10890, 2535}, 13485, 15355},
        {"51807", {10890, 2535}, 13485, 15355},
    };
    for (const auto &c : cases) {
        const LinPanel p = linPanel(c.above, 1785);
        EXPECT_EQ(p.otpTop, c.otpTop) << c.chip;
        EXPECT_EQ(p.panelHeight, c.panelHeight) << c.chip;
    }
}

TEST(M801LinLayout, ResizeRules) {
    using namespace kxgui::m801;
    const LayoutRules lin = linLayoutRules();
    const struct {
        int W, H, panelHeight;
        int width, height, panelLeft, logWidth, logHeight, listHeight, scrollLeft, scrollHeight, scrollMax;
    } cases[] = {
        // Smaller than designed: the log half narrows.
        {10000, 5000, 15355, 10000, 5000, 2555, 2455, 4300, 2860, 9600, 4300, 11255},
        {15300, 9600, 12025, 15300, 9600, 7855, 7755, 8900, 7460, 14900, 8900, 3325},
        {18000, 12000, 15355, 18000, 12000, 10555, 10455, 11300, 9860, 17600, 11300, 4255},
        // Taller than the panel: the range stays at 0.
        {15300, 20000, 12025, 15300, 20000, 7855, 7755, 19300, 17860, 14900, 19300, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H);
        const WindowLayout l = windowLayout(c.W, c.H, 6945, c.panelHeight, 1440, 375, lin);
        EXPECT_EQ(l.width, c.width);
        EXPECT_EQ(l.height, c.height);
        EXPECT_EQ(l.panelLeft, c.panelLeft);
        EXPECT_EQ(l.logWidth, c.logWidth);
        EXPECT_EQ(l.logHeight, c.logHeight);
        EXPECT_EQ(l.listHeight, c.listHeight);
        EXPECT_EQ(l.scrollLeft, c.scrollLeft);
        EXPECT_EQ(l.scrollHeight, c.scrollHeight);
        EXPECT_EQ(l.scrollMaximum, c.scrollMax);
        EXPECT_TRUE(l.scrollVisible);
    }
}

// On a screen smaller than the window's least size (here 15300 x 9600) the
// window stays on it: the panel's view narrows beside the log half at its
// least width and the bar's range grows by what the window lost in height.
TEST(M801LinLayout, ResizeRulesOnASmallScreen) {
    using namespace kxgui::m801;
    LayoutRules lin = linLayoutRules();
    lin.logLeastWidth = 7755;
    lin.leastWidth = 15300;
    lin.leastHeight = 9600;
    lin.screenWidth = 14000;
    lin.screenHeight = 8000;
    for (const auto &[W, H] : {std::pair{14000, 8000}, std::pair{10000, 5000}}) {
        SCOPED_TRACE(testing::Message() << W << "x" << H);
        const WindowLayout l = windowLayout(W, H, 6945, 15355, 1440, 375, lin);
        EXPECT_EQ(l.width, 14000);
        EXPECT_EQ(l.height, 8000);
        EXPECT_EQ(l.panelLeft, 7855);
        EXPECT_EQ(l.panelViewWidth, 5645);
        EXPECT_TRUE(l.panelScrollsSideways);
        EXPECT_EQ(l.logWidth, 7755);
        EXPECT_EQ(l.logHeight, 7300);
        EXPECT_EQ(l.listHeight, 5860);
        EXPECT_EQ(l.scrollLeft, 13600);
        EXPECT_EQ(l.scrollHeight, 7300);
        EXPECT_EQ(l.scrollMaximum, 8255);
    }
}

// Each built frame through the real master over the pseudo-terminal: the
// slave sees exactly the bytes, with good parity and checksum.
class M801LinFramesOnTheBus : public LinSlaveTest {
protected:
    void SetUp() override { startOnSlave(); }
};

TEST_F(M801LinFramesOnTheBus, BuiltFramesGoOutAsWritten) {
    for (const BuilderCase &c : builderCases()) {
        SCOPED_TRACE(c.name);
        slave->clearRecords();
        sendFrame(c.text);
        EXPECT_EQ(slave->received(), bytes({0x00, 0x55}) + c.wire);
        ASSERT_EQ(slave->frames().size(), 1);
        EXPECT_TRUE(slave->frames().first().pidOk);
        EXPECT_TRUE(slave->frames().first().checksumOk());
    }
}

TEST(M801LinFrames, ReplayChecksumFollowsWhatTheLineIs) {
    const struct {
        const char *frame;
        bool recorded;
        int mode;
    } cases[] = {
        // The master's record: the bytes as they went out.
        {"3C 80 84 85 FF FF FF FF FF 75", true, linSum_Omit},
        {"3C 80 84 85 FF FF FF FF FF 74", true, linSum_Omit},
        {"3C,80,84,85,FF,FF,FF,FF,FF,75", true, linSum_Omit},
        {"7D", true, linSum_Omit},
        // Imported or typed: the data only, whatever the last byte is.
        {"3C 80 89 85 C1 C4 06 00 E3", false, linSum_Calculate},
        {"3C 80 84 85 FF FF FF FF FF 75", false, linSum_Calculate},
        {"3C 12", false, linSum_Calculate},
        {"3C 01 02 03 04 05 06 07 08 09", false, linSum_Calculate},
        // A lone identifier is a header the slave answers.
        {"85", false, linSum_Omit},
        {" 7D ", false, linSum_Omit},
        {"3C 1FF", false, linSum_Calculate},  // no byte: the master refuses it
    };
    for (const auto &c : cases)
        EXPECT_EQ(replayChecksumMode(QString::fromLatin1(c.frame), c.recorded), c.mode) << c.frame << c.recorded;
}
