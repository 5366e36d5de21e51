// The line grammar: what the masters write and how lines are read back.
#include "kxTestFixture.h"

#include "FrameLog.h"

#include <limits>

using namespace FrameLog;

// Compares the text builders of the log with complete expected lines. A line is a tag of three
// characters followed by its text, and the text divides into fields at colons; the tests further
// down read those fields back and turn a line into its tab form for files. The reading tests use
// literal lines, so they do not depend on the builders tested here.
TEST(FrameLogLines, WriterTextsFollowTheLayouts) {
    struct Case {
        QString got, want;
    };
    // Short tags are filled up to three characters: "AB" gives "AB " and an empty tag three
    // blanks. Delays have at least six digits with the sign in front, so -5 becomes "-000005". The
    // smallest qint64 is a case of its own because its magnitude does not fit in a qint64. Two
    // empty data bytes still give two blanks, one before each.
    const Case cases[] = {
        {listLine(kTagTransmit, i2cTransmitText(120, "C0", {"81"}, 2, "GetStatus")), "T<:000120:C0 81:2 'GetStatus"},
        // No data bytes: the blank after the address stays before the colon.
        {listLine(kTagTransmit, i2cTransmitText(0, "C0", {}, 2, "text")), "T<:000000:C0 :2 'text"},
        {listLine(kTagTransmit, i2cTransmitText(5, "C0!", {"81!"}, 0, "")), "T<:000005:C0! 81!:0 '"},
        {listLine(kTagTransmit, linTransmitText(140, "3C 01 02 FC", "Set position")),
         "T<:000140:3C 01 02 FC'Set position"},
        {listLine(kTagReceive, receiveText("C1 12 34")), "R>:      :C1 12 34"},
        {listLine(kTagSeparator, separatorText()), "==:======:                  "},
        {listLine(kTagWait, waitText(100)), "W=:000100:*** WAIT ***"},
        // A long pause keeps every digit.
        {listLine(kTagWait, waitText(1234567)), "W=:1234567:*** WAIT ***"},
        {listLine(kTagChecksum, checksumErrorText()), "E!:      :Checksum error"},
        {listLine(kTagSummary, errorSummaryText(4)), "!  4 errors counted during data transfer"},
        {listLine(kTagNack, nackText(0x0A)), "Er!Slave didn't acknowledge byte A of the frame"},
        {listLine(kTagClockLow, clockLowText("20")), " ! I2C slave holds SCL down for longer than 20[ms]"},
        {listLine(kTagInitCond, "Pin failed"), "IniPin failed"},
        {listLine(kTagFailure, failureText("Port is not open")), "!!!'Port is not open"},
        {hexBytes(QByteArray::fromHex("000aff")), "00 0A FF"},
        {msField(-5), "-000005"},
        // Texts are written straight into their final size: every length counts.
        {listLine(kTagTransmit, i2cTransmitText(7, "C0", {"01", "02", "03"}, 12, "x")), "T<:000007:C0 01 02 03:12 'x"},
        {listLine(kTagTransmit, i2cTransmitText(-3, "C0", {"81"}, -1, "")), "T<:-000003:C0 81:-1 '"},
        {listLine(kTagTransmit, i2cTransmitText(123456, "", {"", ""}, 0, "d")), "T<:123456:  :0 'd"},
        {listLine(kTagTransmit, linTransmitText(9999999, "3C", "")), "T<:9999999:3C'"},
        {listLine(kTagTransmit, linTransmitText(-1, "", "a")), "T<:-000001:'a"},
        {listLine(kTagWait, waitText(0)), "W=:000000:*** WAIT ***"},
        {listLine(kTagReceive, receiveText("")), "R>:      :"},
        {listLine("", "x"), "   x"},
        {listLine("AB", ""), "AB "},
        {msField(0), "000000"},
        {msField(std::numeric_limits<qint64>::max()), "9223372036854775807"},
        {msField(std::numeric_limits<qint64>::min()), "-9223372036854775808"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want);
}

// Reads lines back. Fields count from 1, and one past the end is empty.
TEST(FrameLogLines, FieldsDescriptionsAndKinds) {
    const QString t = "T<:000120:C0 81:2 'Set: speed 'rest";
    EXPECT_EQ(field(t, 1), "T<");
    EXPECT_EQ(field(t, 2), "000120");
    // field() stops at the next colon even inside a description. lastField() runs on to the end of
    // the line when an apostrophe comes before that colon, so "2 'Set" becomes "2 'Set: speed
    // 'rest".
    EXPECT_EQ(field(t, 4), "2 'Set");
    EXPECT_EQ(field(t, 9), "");
    EXPECT_EQ(lastField(t, 4), "2 'Set: speed 'rest");
    EXPECT_EQ(lastField("W=:000100:*** WAIT ***", 4), "");
    EXPECT_EQ(lastField("a:b:c:d:e", 4), "d");
    // The description lies between the first two apostrophes, or runs to the end if there is just
    // one. The blank at its end is dropped.
    EXPECT_EQ(description(t), "Set: speed");
    EXPECT_EQ(description("T<:1:3C'Wake"), "Wake");
    EXPECT_EQ(beforeDescription(t), "T<:000120:C0 81:2");

    // The first character alone decides, in either case. The letters outside ASCII are chosen for
    // their low bytes: U+0154 and U+FF54 end in 54, the code of "T", and U+0174 in 74, the code of
    // "t". U+00E2 would become "b" if its top bit were lost.
    const struct {
        const char *line;
        LineKind kind;
    } kinds[] = {{"T<:000000:C0:0 'x", LineKind::Transmit}, {"t<:x", LineKind::Transmit},
                 {"W=:000100:*** WAIT ***", LineKind::Wait},  {"wait", LineKind::Wait},
                 {"Break point", LineKind::Breakpoint},         {"b", LineKind::Breakpoint},
                 {"R>:      :12", LineKind::Other},            {"", LineKind::Other},
                 {" T<:leading blank", LineKind::Other},       {"==:======:", LineKind::Other},
                 // Letters outside ASCII are no commands, whatever their low byte.
                 {"\u0154<:x", LineKind::Other},                {"\u0174=:1", LineKind::Other},
                 {"\uff54<:x", LineKind::Other},                {"\u00e2", LineKind::Other}};
    for (const auto &k : kinds)
        EXPECT_EQ(kindOf(QString::fromUtf8(k.line)), k.kind) << k.line;
    EXPECT_TRUE(isCommandLine("w=:1"));
    // A breakpoint has a kind of its own but does not count as a command.
    EXPECT_FALSE(isCommandLine("Break point"));
}

// The "!" the I2C master writes after a byte that was not acknowledged is its
// own mark: a replay drops it. Any other "!" stays, for the frame reader to refuse.
TEST(FrameLogLines, AReplayDropsTheMastersMarkOnly) {
    // A mark is a single "!" directly after a byte and directly before a blank, a comma or the
    // end. So "85!!", "!85", "85!h" and a "!" standing alone stay. The byte itself is not checked,
    // as "ZZ!" shows, and doubled commas are kept.
    const struct {
        const char *field, *frame;
    } cases[] = {
        {"C2! 10!", "C2 10"},     {"C0 85!", "C0 85"},    {"C0,85!,,10", "C0,85,,10"}, {"C0 81", "C0 81"},
        {"C0 85!!", "C0 85!!"},   {"C0 85 !", "C0 85 !"}, {"C0 !85", "C0 !85"},       {"C0 85!h", "C0 85!h"},
        {"ZZ!", "ZZ"},            {"", ""},               {"!", "!"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(frameToReplay(QString::fromLatin1(c.field)), QString::fromLatin1(c.frame)) << c.field;
}

// An extension counts only in the last part of the path: the dot in "a.b/run" or ".local" does not
// keep the default one away. An existing extension stays, even one of neither dialect.
TEST(FrameLogLines, FileNamesAndTabForm) {
    EXPECT_EQ(withDefaultExtension(Dialect::I2C, "/tmp/run"), "/tmp/run.I2C");
    EXPECT_EQ(withDefaultExtension(Dialect::LIN, "/tmp/run"), "/tmp/run.lin");
    EXPECT_EQ(withDefaultExtension(Dialect::LIN, "/tmp/run.txt"), "/tmp/run.txt");
    EXPECT_EQ(withDefaultExtension(Dialect::I2C, "/tmp/a.b/run"), "/tmp/a.b/run.I2C");
    EXPECT_EQ(withDefaultExtension(Dialect::LIN, "/home/u/.local/share/kx/run"), "/home/u/.local/share/kx/run.lin");
    EXPECT_EQ(withDefaultExtension(Dialect::LIN, "/home/u/.local/run.v2.lin"), "/home/u/.local/run.v2.lin");
    EXPECT_EQ(withDefaultExtension(Dialect::I2C, "run"), "run.I2C");
    const QDateTime when(QDate(2026, 3, 7), QTime(9, 5, 2));
    // Month, day and year, then the time: 7 March 2026 gives 03072026. With nothing finer than
    // seconds, two logs of the same second get the same name here.
    EXPECT_EQ(autoLogFileName(Dialect::I2C, when), "I2CMasterLog_D03072026_T090502.log");
    EXPECT_EQ(autoLogFileName(Dialect::LIN, when), "LinMasterLog_D03072026_T090502.log");

    // I2C lines become four fields and LIN lines three, with a closing apostrophe. Missing fields
    // still get their tab, and surplus ones such as "e:f" are dropped.
    EXPECT_EQ(fileLine(Dialect::I2C, "T<:000120:C0 81:2 'GetStatus"), "T<\t000120\tC0 81\t2 'GetStatus");
    EXPECT_EQ(fileLine(Dialect::I2C, "W=:000100:*** WAIT ***"), "W=\t000100\t*** WAIT ***\t");
    EXPECT_EQ(fileLine(Dialect::I2C, "R>:      :C1 12 34"), "R>\t\tC1 12 34\t");
    EXPECT_EQ(fileLine(Dialect::I2C, "a:b:c:d:e:f"), "a\tb\tc\td");
    EXPECT_EQ(fileLine(Dialect::LIN, "T<:000040:3C 80 81 80'Wake"), "T<\t000040\t3C 80 81 80'Wake'");
}

// An apostrophe in an earlier field counts too: in "0'1" it makes the last field "2:x", while the
// one in "2:x 'late" comes after the colon and leaves "2". Tabs survive in the first three fields
// but not at the ends of the last, so "\tz\t" becomes "z".
TEST(FrameLogLines, TabFormFieldRules) {
    // Fields 1 to 3 lose their blanks only; the last field runs on to the end
    // of the line once an apostrophe comes before its closing colon, and loses
    // all white space at its ends.
    struct Case {
        Dialect d;
        // In the LIN rows the third field is the last, so the same rule cuts "3C 80:81" to "3C
        // 80". The closing apostrophe is written even when the line has no description.
        const char *line, *file;
    } cases[] = {
        {Dialect::I2C, "T<:000120:C0 81:2 'Get: status", "T<\t000120\tC0 81\t2 'Get: status"},
        {Dialect::I2C, "T<:0'1:C0:2:x", "T<\t0'1\tC0\t2:x"},
        {Dialect::I2C, "T<:1:C0:2:x 'late", "T<\t1\tC0\t2"},
        {Dialect::I2C, "T<:1:C0:2 :x", "T<\t1\tC0\t2"},
        {Dialect::I2C, "R>", "R>\t\t\t"},
        {Dialect::I2C, "", "\t\t\t"},
        {Dialect::I2C, " :  : ", "\t\t\t"},
        {Dialect::I2C, "\tT:x\t:y:\tz\t", "\tT\tx\t\ty\tz"},
        {Dialect::LIN, "T<:000040:3C 80'Wake: up", "T<\t000040\t3C 80'Wake: up'"},
        {Dialect::LIN, "T<:000040:3C 80:81", "T<\t000040\t3C 80'"},
        {Dialect::LIN, "R>", "R>\t\t'"},
        {Dialect::LIN, "a:b", "a\tb\t'"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fileLine(c.d, QString::fromLatin1(c.line)), QString::fromLatin1(c.file)) << c.line;
}
