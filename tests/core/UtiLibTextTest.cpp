// Text fields, filling, hex and number readings of UtiLib, as tables of cases.
#include "QtPrinters.h"
#include "kxTestFixture.h"

#include "core/runtime/UtiLib.h"
#include "kxError.h"

#include <QDate>
#include <QLocale>
#include <cfloat>
#include <cmath>

using namespace UtiLib;

using kx::test::errorOf;

namespace {

// Number readings depend on the user's locale; these tables are written for
// "." as the decimal mark.
class UtiLibText : public kx::test::KxTest {
protected:
    void SetUp() override {
        // The default locale is copied before it is replaced; the other way round, TearDown would
        // put back the C locale instead of the user's.
        m_saved = QLocale();
        QLocale::setDefault(QLocale::c());
    }
    // Runs after a failed assertion too, and also undoes the German locale that one test below
    // sets for itself.
    void TearDown() override { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

} // namespace

// Fields count from 1; a number below 1 or past the last field gives empty text, as does an empty
// separator. Trimming applies to the field once cut out, not to the text before it is split: " a
// b" split at blanks keeps its leading blank as a separator, so field 1 is empty and field 2 is
// "a".
TEST_F(UtiLibText, TextParserFields) {
    struct Case { const char *text, *sep; int n; const char *want; };
    const Case cases[] = {
        {"a;b;c", ";", 1, "a"},
        {"a;b;c", ";", 2, "b"},
        {"a;b;c", ";", 3, "c"},         // the missing last separator is supplied
        {"a;b;c", ";", 4, ""},
        {"a;b;c;", ";", 3, "c"},
        {"a ; b", ";", 2, "b"},         // fields are trimmed
        {"a;;c", ";", 2, ""},
        {";a", ";", 1, ""},
        {";a", ";", 2, "a"},
        {"   ", ";", 1, ""},
        {"a;b", ";", 0, ""},
        {"a;b", ";", -3, ""},
        {"a;b", "", 1, ""},
        {"a<>b", "<>", 2, "b"},
        {"a<>b<>", "<>", 2, "b"},
        {" a b", " ", 1, ""},            // the leading blank is the first separator
        {" a b", " ", 2, "a"},
        {"T<:000012:C0 01:0: 'x", ":", 2, "000012"},
        {"T<:000012:C0 01:0: 'x", ":", 3, "C0 01"},
        {"Xaxb", "x", 1, ""},             // case-insensitive at the first position
        {"Xaxb", "x", 2, "a"},
        {"key = value", "=", 2, "value"},
        {"", ";", 1, ""},
    };
    // Every row fails at this one line, so the streamed inputs are what tells which row it was.
    for (const Case &c : cases)
        EXPECT_EQ(TextParser(c.text, c.sep, c.n), QString(c.want)) << c.text << " sep " << c.sep << " n " << c.n;
}

// At gives the position, counted from 1, of the n-th occurrence, and 0 where there is none: the
// second "bc" in "abcabc" starts at 5.
TEST_F(UtiLibText, AtAndOccurs) {
    struct Case { const char *in, *what; int n, want; };
    const Case cases[] = {
        {"a,b,c", ",", 2, 4},
        {"a,b,c", ",", 1, 2},
        {"a,b", ",", 3, 0},
        {"a,b", ",", 0, 0},
        {",a", ",", 1, 1},
        {"abcabc", "bc", 2, 5},
        {"", ",", 1, 0},
        {"abc", "", 1, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(At(c.in, c.what, c.n), c.want) << c.in << " " << c.what << " " << c.n;
    // The text sought comes first here, whereas At takes it second. In "aaaaa" the matches start
    // at 1 and 3 and one letter is left over; counting overlaps would give 4.
    EXPECT_EQ(Occurs("aa", "aaaaa"), 2);  // non-overlapping
    EXPECT_EQ(Occurs("", "abc"), 0);
}

TEST_F(UtiLibText, StuffStrTranRepl) {
    // The arguments are text, start counted from 1, number of characters removed, and text put in:
    // from position 2 the three characters "bcd" make way for "X".
    EXPECT_EQ(Stuff("abcdef", 2, 3, "X"), "aXef");
    // A start beyond the end appends, and in the same way a count beyond the end (100 below)
    // removes just what is there.
    EXPECT_EQ(Stuff("abc", 10, 2, "X"), "abcX");
    EXPECT_EQ(Stuff("abc", 1, 0, "X"), "Xabc");
    EXPECT_EQ(Stuff("abc", 2, 100, ""), "a");
    // Only the end is forgiving: a start below 1 raises error 5.
    EXPECT_EQ(errorOf([] { Stuff("abc", 0, 1, "X"); }), 5);

    struct Case { const char *s, *old, *neu, *want; };
    // The search ignores case, but the replacement goes in as written. An empty search text
    // matches nothing and leaves the text unchanged.
    const Case cases[] = {
        {"Meg", "MEG", "M", "M"},
        {"2meg", "MEG", "M", "2M"},
        {"aaa", "a", "aa", "aaaaaa"},   // inserted text is not searched again
        {"a   b", "  ", " ", "a  b"},   // one pass over three blanks leaves two
        {"abc", "", "x", "abc"},
        {"abc", "abc", "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StrTran(c.s, c.old, c.neu), QString(c.want)) << c.s;
    EXPECT_EQ(Repl("ab", 3), "ababab");
    EXPECT_EQ(Repl("ab", 0), "");
}

// PadL keeps the right end of a text that is too long ("12345" to "345"), PadR the left end
// ("abcdef" to "abc"). The fill text is put in once for each missing character, so "5" at width 3
// with "ab" becomes "abab5", longer than the width; an empty fill text adds nothing.
TEST_F(UtiLibText, PaddingKeepsTheRightEnd) {
    struct Case { bool left; const char *s; int width; const char *fill, *want; };
    const Case cases[] = {
        {true, "5", 3, "0", "005"},
        {true, "12345", 3, "0", "345"},
        {true, "5", 3, "ab", "abab5"},  // the fill text is repeated, not cut
        {true, "5", 0, "0", ""},
        {true, "5", -2, "0", ""},
        {true, "abc", 3, "0", "abc"},
        {true, "5", 3, "", "5"},
        {false, "ab", 4, ".", "ab.."},
        {false, "abcdef", 3, ".", "abc"},
        {false, "", 0, ".", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.left ? PadL(c.s, c.width, c.fill) : PadR(c.s, c.width, c.fill), QString(c.want))
            << c.s << " " << c.width;
    // The two differ on a negative width: PadL gives empty text in the table above, PadR raises
    // error 5.
    EXPECT_EQ(errorOf([] { PadR("ab", -1, "."); }), 5);
    EXPECT_EQ(NBSpaces("a b  c"), QString("a\u00a0b\u00a0\u00a0c"));
}

// The reading takes hex digits from the front and stops at the first other character: "1fh" gives
// 31, and "0x1F" gives 0 because it stops at the x. Blanks around the text are skipped, a tab is
// not.
TEST_F(UtiLibText, HexToDecTable) {
    struct Case { const char *in; qint32 want; };
    const Case cases[] = {
        {"", 0}, {"ff", 255}, {" 1F ", 31}, {"1fh", 31}, {"1G", 1}, {"G1", 0},
        {"0x1F", 0}, {"&H1F", 0}, {"7FFFFFFF", 2147483647}, {"00000000FF", 255}, {"\t1F", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HexToDec(c.in), c.want) << c.in;
    // One more than 7FFFFFFF, the largest qint32: it raises error 6 instead of turning negative.
    EXPECT_EQ(errorOf([] { HexToDec("80000000"); }), 6);
    EXPECT_EQ(errorOf([] { HexToDec(QString(1000, 'F')); }), 6);
}

// The length is the exact number of digits, filled with zeros or cut on the left, and the flag
// drops the closing "h". A qint16 of -1 has four digits of its own, so at length 8 it is filled to
// "0000FFFF", while an int of -1 gives "FFFFFFFF". Values that cannot be read, null, and numbers
// too large such as 1e12 give an empty result, not an error.
TEST_F(UtiLibText, HexXTable) {
    struct Case { QVariant v; int len; bool suppress; QVariant want; };
    const Case cases[] = {
        {10, 2, false, "0Ah"},
        {10, 4, true, "000A"},
        {255, 2, false, "FFh"},
        {256, 2, false, "00h"},          // cut to the rightmost digits
        {4096, 4, false, "1000h"},
        {-1, 8, false, "FFFFFFFFh"},
        {QVariant::fromValue<qint16>(-1), 4, false, "FFFFh"},
        {QVariant::fromValue<qint16>(-1), 8, true, "0000FFFF"},
        {2.5, 2, false, "02h"},          // halves round to even
        {3.5, 2, false, "04h"},
        {QVariant(), 2, false, "00h"},   // empty counts as 0
        {QString("200"), 2, false, "C8h"},
        {QString("&HFF"), 2, false, "FFh"},
        {QString("abc"), 2, false, QVariant()},
        {QVariant::fromValue(nullptr), 2, false, QVariant()},
        {1e12, 2, false, QVariant()},
        {QVariant::fromValue<quint8>(200), 2, false, "C8h"},
        {10, 0, false, "h"},
    };
    for (const Case &c : cases) {
        const QVariant got = HexX(c.v, qint16(c.len), c.suppress);
        // Validity needs its own check, since an invalid QVariant also turns into empty text.
        EXPECT_EQ(got.isValid(), c.want.isValid()) << c.v.toString().toStdString();
        EXPECT_EQ(got.toString(), c.want.toString()) << c.v.toString().toStdString();
    }
    EXPECT_EQ(HexPad(10, 4), "000A");
    // Here the width is a least width, unlike the length of HexX: 74565 is 12345 in hex and keeps
    // all five digits.
    EXPECT_EQ(HexPad(74565, 2), "12345");  // never cut
    EXPECT_EQ(HexPad(-1, 2), "FFFFFFFF");
}

TEST_F(UtiLibText, LocaleAndLeadingNumberReadings) {
    struct Case { const char *in; bool ok; double want; };
    // This reading wants the whole text to be a number and refuses the rest. Four hex digits are
    // read as a signed 16-bit value, so "&HFFFF" is 65535 - 65536 = -1, while "&HFF" stays 255.
    const Case locale[] = {
        {"1.5", true, 1.5},   {" -2 ", true, -2},   {"1.5E3", true, 1500}, {"&HFF", true, 255},
        {"&HFFFF", true, -1}, {"&O17", true, 15},  {"", false, 0},        {"abc", false, 0},
        {"12abc", false, 0},  {"&HZZ", false, 0},  {"nan", false, 0},     {"inf", false, 0},
    };
    for (const Case &c : locale) {
        double v = 0;
        EXPECT_EQ(LocaleNumberReading(c.in, &v), c.ok) << c.in;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.want) << c.in;
        }
    }
    // Nothing is refused here: text with no number at its front gives 0. Blanks, tabs and line
    // breaks are skipped even between digits, D serves as an exponent mark like E, and an exponent
    // without digits is left out, so "1E" gives 1.
    const Case leading[] = {
        {"12abc", true, 12},   {"", true, 0},          {"abc", true, 0},      {" 1 2 3", true, 123},
        {"1\t2\n3", true, 123}, {"-1.5x", true, -1.5}, {"1,5", true, 1},      {"1E3", true, 1000},
        {"1D2", true, 100},    {"1E", true, 1},         {"1e-3z", true, 0.001}, {"&HFF", true, 255},
        {"&H10G", true, 16},   {"&O777", true, 511},    {".5", true, 0.5},     {"+-1", true, 0},
        {"1..2", true, 1},     {"--", true, 0},
    };
    for (const Case &c : leading)
        EXPECT_DOUBLE_EQ(LeadingNumberReading(c.in), c.want) << c.in;
    EXPECT_TRUE(std::isinf(LeadingNumberReading("1e999")));

    // Whether the number was all of the text, blanks aside.
    struct Whole { const char *in; bool whole; };
    const Whole wholes[] = {
        {"", true},      {" 1 2 ", true}, {"-1.5", true},  {"5.", true},     {".5", true},   {"1E3", true},
        {"1e-3", true},  {"&HFF", true},  {"&O17", true},  {"&H123456789", true},
        {"x7", false},   {"1k", false},   {"12O", false},  {"1E", false},    {".", false},   {"+", false},
        {"&H", false},   {"&H10G", false}, {"&O8", false}, {"1..2", false},  {"1,5", false},
    };
    for (const Whole &c : wholes) {
        // Starts as the opposite of what is expected, so that a reading that never sets the flag
        // fails the row.
        bool whole = !c.whole;
        LeadingNumberReading(c.in, &whole);
        EXPECT_EQ(whole, c.whole) << c.in;
    }
}

TEST_F(UtiLibText, LocaleReadingFollowsTheUsersLocale) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    double v = 0;
    ASSERT_TRUE(LocaleNumberReading("1,5", &v));
    EXPECT_DOUBLE_EQ(v, 1.5);
    EXPECT_FLOAT_EQ(XVal("2,5"), 2.5f);
    // The leading-number reading knows "." only.
    EXPECT_DOUBLE_EQ(LeadingNumberReading("1,5"), 1);
}

TEST_F(UtiLibText, XValTable) {
    struct Case { const char *in; float want; };
    // Scale letters mean nothing to this reading: "10m" is 10 here but 0.01 in the engineering
    // notation below.
    const Case cases[] = {
        {"True", 1}, {"false", 0}, {"x12", 0}, {"10m", 10}, {"12abc", 12}, {"", 0},
        {" 3.25 ", 3.25f}, {"-1E2", -100}, {"&H10", 16},
    };
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(XVal(c.in), c.want) << c.in;
}

TEST_F(UtiLibText, EngineeringNotation) {
    struct Case { const char *in; double want; };
    // A scale letter can stand in place of the decimal mark: "4k7" is 4.7 times 1000. Case tells m
    // (0.001) from M (1e6), while MEG works in either case. Any other E asks for an exponent,
    // which is why "1E" and "1meter" come to 0. In "1.2.3" the digits after the second mark count
    // as another fraction: 1.2 + 0.3 = 1.5.
    const Case cases[] = {
        {"10m", 0.01},     {"4k7", 4700},     {"1.5k", 1500},  {"2MEG", 2e6},     {"2meg", 2e6},
        {"1u", 1e-6},      {"1,5", 1.5},      {"1,000", 1},    {"1E3", 1000},     {"1e-3", 0.001},
        {"1E", 0},         {"1meter", 0},     {"abc", 0},      {"", 0},           {"-5", -5},
        {"5-", -5},        {"3.3V", 3.3},     {"10 mV", 10},   {"1.2.3", 1.5},    {"1k.5", 1.5},
        {"2M", 2e6},       {"3p", 3e-12},     {"1G", 1e9},     {"1T", 1e12},      {"7a", 7e-18},
        {"E5", 0},         {"  12n  ", 12e-9}, {"+3", 3},      {"22f", 22e-15},
    };
    for (const Case &c : cases) {
        EXPECT_FLOAT_EQ(XValEng(c.in), float(c.want)) << c.in;
        // The tolerance is relative, so a wanted 0 must be met exactly. An invalid result also
        // reads as 0 here; the checks after the loop tell the two apart.
        EXPECT_NEAR(ParseEngValue(c.in).toDouble(), c.want, std::fabs(c.want) * 1e-6) << c.in;
    }
    EXPECT_FALSE(ParseEngValue("E5").isValid());   // a failing exponent reading is empty
    EXPECT_FALSE(ParseEngValue("1meter").isValid());
    EXPECT_TRUE(ParseEngValue("abc").isValid());    // no digits: 0, not empty
    // Beyond the single range: an infinity of its sign, no error.
    EXPECT_TRUE(std::isinf(XValEng("1000000000000000000000000000T")));
    EXPECT_LT(XValEng("-1000000000000000000000000000T"), 0);
    // 1e39 is above the largest single, about 3.4e38. Written with an exponent it gives 0, whereas
    // a number that a scale letter carries out of range gives an infinity.
    EXPECT_EQ(XValEng("1e39"), 0.0f);  // the exponent reading fails as a single
    // Any text at all, however long, is read without trouble.
    EXPECT_FLOAT_EQ(XValEng(QString(5000, '9')), 0.0f);
}

TEST_F(UtiLibText, XRoundModuleShowsBoxClassRaises) {
    EXPECT_EQ(XRound(0, 3).toInt(), 0);
    // The result carries one digit more than the second argument says: 3 keeps the four digits of
    // 1234, and 1 turns -987.6 into -990. The half in 1234.5 goes to the even neighbour.
    EXPECT_DOUBLE_EQ(XRound(1234.5, 3).toDouble(), 1234);
    EXPECT_DOUBLE_EQ(XRound(0.012345, 2).toDouble(), 0.0123);
    EXPECT_DOUBLE_EQ(XRound(-987.6, 1).toDouble(), -990);
    EXPECT_DOUBLE_EQ(XRound(QString("1234.5"), 3).toDouble(), 1234);
    // No reading so far has shown a box, so the single one counted below belongs to "abc".
    EXPECT_TRUE(prompter.asked().isEmpty());

    const QVariant r = XRound(QString("abc"), 2);
    EXPECT_FALSE(r.isValid());
    // Fatal on purpose: the lines below dereference the last prompt.
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_EQ(prompter.last()->title, "XRound(Number, NumberOfValidDigits)");
    EXPECT_TRUE(prompter.last()->prompt.startsWith("13:"));
    EXPECT_TRUE(prompter.last()->prompt.contains("Number=abc"));
    EXPECT_TRUE(prompter.last()->prompt.contains("NumberOfValidDigits=2"));
    EXPECT_FALSE(XRound(1.0, 400).isValid());  // the power of ten overflows

    // The same failures as above, but raised to the caller as error numbers, 13 for a type that
    // does not fit and 6 for an overflow, instead of a box and an empty result.
    EXPECT_EQ(errorOf([] { XRoundRaising(QString("abc"), 2); }), 13);
    EXPECT_EQ(errorOf([] { XRoundRaising(1.0, 400); }), 6);
    EXPECT_EQ(errorOf([] { XRoundRaising(double(INFINITY), 4); }), 6);
    EXPECT_EQ(errorOf([] { XRoundRaising(double(NAN), 4); }), 6);
}

TEST_F(UtiLibText, MaxMinXToCIsNumStr) {
    EXPECT_EQ(Max(1, 2).toInt(), 2);
    EXPECT_EQ(Min(1, 2).toInt(), 1);
    EXPECT_EQ(Max(QVariant(), -1).toInt(), 0);  // empty counts as 0
    EXPECT_EQ(Max(QString("b"), QString("A")).toString(), "b");  // texts case-insensitively
    EXPECT_EQ(Max(QString("a"), QString("A")).toString(), "A");  // ties give varN2
    EXPECT_EQ(Min(QString("a"), QString("A")).toString(), "A");
    const QVariant list = QVariantList{1};
    EXPECT_EQ(Max(list, 5).toList(), QVariantList{1});            // cannot compare: varN1
    EXPECT_EQ(Min(list, 5).toList(), QVariantList{1});

    EXPECT_EQ(XToC(QVariant::fromValue(nullptr)), "");
    EXPECT_EQ(XToC(true), "True");
    EXPECT_EQ(XToC(1.5), "1.5");
    EXPECT_EQ(XToC(1234567), "1234567");
    EXPECT_EQ(XToC(QString("x")), "x");
    // A list has no text form and raises error 13, while Max and Min above quietly hand back their
    // first argument.
    EXPECT_EQ(errorOf([] { XToC(QVariantList{1}); }), 13);

    struct Case { QVariant v; int want; };
    // The answers are -1 for yes and 0 for no. Empty text and null count as numeric; a sign
    // anywhere but in front, a second mark or a blank between digits does not.
    const Case cases[] = {
        {QString("-1.5"), -1}, {QString("1-5"), 0}, {QString("1.5,2"), 0}, {QString(""), -1},
        {QString("1 5"), 0},   {QVariant::fromValue(nullptr), -1}, {42, -1}, {QString("12a"), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsNumStr(c.v), c.want) << c.v.toString().toStdString();
}

TEST_F(UtiLibText, MonthDates) {
    EXPECT_EQ(FDOM(QDate(2024, 3, 15)).toDate(), QDate(2024, 3, 1));
    EXPECT_EQ(LDOPM(QDate(2024, 3, 15)).toDate(), QDate(2024, 2, 29));
    EXPECT_EQ(FDOM(QString("2024-03-15")).toDate(), QDate(2024, 3, 1));
    // Day 0 is 30 December 1899, so 45292 is 1 January 2024 and 74 days later is 15 March.
    EXPECT_EQ(FDOM(45366).toDate(), QDate(2024, 3, 1));  // day number of 15 March 2024
    EXPECT_FALSE(FDOM(QString("no date")).isValid());
    // A text that is no date gives -1 here but an empty result from FDOM, so callers must test the
    // two differently.
    EXPECT_EQ(LDOPM(QString("no date")).toInt(), -1);
    EXPECT_FALSE(FDOM(QVariant()).isValid());
}

TEST_F(UtiLibText, KeyedValue) {
    // The key matches whatever its case, blanks around key and value are dropped, and the last
    // argument decides whether the quotes go too.
    EXPECT_EQ(GetKeyedValue("Port = \"COM1\"", "port", "=", true).toString(), "COM1");
    EXPECT_EQ(GetKeyedValue("Port = \"COM1\"", "port", "=", false).toString(), "\"COM1\"");
    EXPECT_EQ(GetKeyedValue("Speed = 9600 = x", "Speed", "=", false).toString(), "9600");  // field 2 only
    EXPECT_EQ(GetKeyedValue("Speed = 9600", "Port", "=", false).toString(), "");
}
