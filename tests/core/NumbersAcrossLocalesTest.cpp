// The number readings in every locale: instrument replies, engineering
// notation and the leading number. Each table runs under the C locale and two
// comma locales, as the user's locale and as the C library's.
#include "QtPrinters.h"
#include "kxLocales.h"

#include "core/runtime/UtiLib.h"

#include <QVariant>
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

using namespace UtiLib;

using kx::test::inEveryLocale;

// Instruments answer with "." whatever the user's locale: "+1.234000E+00" from
// a voltmeter, "+4.0E+02" in a Keithley record, a set point "2.5E1".
TEST(NumbersAcrossLocales, ExponentFormReadsAlike) {
    struct Case { const char *in; double want; bool valid; };
    const Case cases[] = {
        {"+1.234000E+00", 1.234, true}, {"-4.5E-03", -0.0045, true},   {"1.5E3", 1500, true},
        {"+4.0E+02", 400, true},        {"2.5E1", 25, true},           {"9.9E37", 9.9e37, true},
        {"1,5E3", 1500, true},          {"1,000E3", 1000, true},       // "," is a decimal mark, never a grouping
        {"1E3", 1000, true},            {"1e-3", 0.001, true},         {"-1E2", -100, true},
        {"1E", 0, false},               {"1meter", 0, false},          {"E5", 0, false},
        {"1.000,5E3", 0, false},        {"1,000.5E3", 0, false},       {"1.5E3V", 0, false},
        {"1e39", 0, false},             // beyond a single
    };
    inEveryLocale([&](const std::string &at) {
        for (const Case &c : cases) {
            const QVariant v = ParseEngValue(c.in);
            EXPECT_EQ(v.isValid(), c.valid) << c.in << " in " << at;
            EXPECT_NEAR(v.toDouble(), c.want, std::fabs(c.want) * 1e-6) << c.in << " in " << at;
            EXPECT_FLOAT_EQ(XValEng(c.in), float(c.want)) << c.in << " in " << at;
        }
    });
}

TEST(NumbersAcrossLocales, EngineeringNotationReadsAlike) {
    struct Case { const char *in; double want; };
    const Case cases[] = {
        {"1,5", 1.5},   {"1.5", 1.5},    {"1,000", 1},    {"1.000", 1},    {"1.234", 1.234},
        {"4k7", 4700},  {"2m5", 0.0025}, {"1,5k", 1500},  {"-0,1", -0.1},  {"2MEG", 2e6},
        {"12", 12},     {"abc", 0},      {"", 0},
    };
    inEveryLocale([&](const std::string &at) {
        for (const Case &c : cases)
            EXPECT_FLOAT_EQ(XValEng(c.in), float(c.want)) << c.in << " in " << at;
    });
}

// A number beyond a single's range comes back as an infinity of its sign in
// every locale: written with a decimal comma it was read back as 4.
TEST(NumbersAcrossLocales, BeyondTheSingleRangeAnInfinity) {
    const QString big = QStringLiteral("45") + QString(40, QLatin1Char('0'));
    inEveryLocale([&](const std::string &at) {
        EXPECT_TRUE(std::isinf(XValEng(big)) && XValEng(big) > 0) << at;
        EXPECT_TRUE(std::isinf(XValEng(QLatin1Char('-') + big)) && XValEng(QLatin1Char('-') + big) < 0) << at;
    });
}

// "." is the leading number's only decimal mark, whatever the C library's
// locale says.
TEST(NumbersAcrossLocales, LeadingNumberKnowsThePointOnly) {
    struct Case { const char *in; double want; bool whole; };
    const Case cases[] = {
        {"1.5", 1.5, true},       {"1,5", 1, false},       {"-2.25E1", -22.5, true}, {"2.5", 2.5, true},
        {"1.000", 1, true},       {"12abc", 12, false},    {" 3 . 25 ", 3.25, true}, {"1D3", 1000, true},
        {"&H10", 16, true},       {".5", 0.5, true},       {"", 0, true},
    };
    inEveryLocale([&](const std::string &at) {
        for (const Case &c : cases) {
            bool whole = !c.whole;
            EXPECT_DOUBLE_EQ(LeadingNumberReading(c.in, &whole), c.want) << c.in << " in " << at;
            EXPECT_EQ(whole, c.whole) << c.in << " in " << at;
        }
    });
}

// The run of the tests in a comma locale (LANG=de_DE.UTF-8) has it for the C
// library too, so the tables above meet a real strtod with a decimal comma.
TEST(NumbersAcrossLocales, CommaLocaleRunReachesTheCLibrary) {
    const QByteArray asked = qgetenv("LC_ALL");
    if (!asked.startsWith("de_DE"))
        GTEST_SKIP() << "not the comma locale run";
    EXPECT_EQ(std::string(std::localeconv()->decimal_point), ",");
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
}
