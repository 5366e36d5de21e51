// Numbers as a text box or the user's locale holds them: a value written in
// one locale (a sweep reading, a range limit in its box) read back in another,
// and a value box's number as its Enter reads it.
#include "QtPrinters.h"
#include "kxLocales.h"

#include "core/runtime/UtiLib.h"

#include <QStringList>
#include <QVariant>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

using namespace UtiLib;
using kx::test::inEveryLocale;
using kx::test::UserLocale;

// A number the library writes in the user's locale (a sweep reading, a range
// limit in its box) reads back as the same value in any other locale.
TEST(NumberTextsAcrossLocales, WrittenInOneLocaleReadInAnother) {
    const float values[] = {1.234f, 0.5f, 12.125f, -0.0045f, 1.5e-7f, 3e20f, 0.0f, -1234567.0f, 25.0f};
    for (const QLocale &writer : kx::test::numberLocales()) {
        const std::string from = writer.name().toStdString();
        QStringList texts;
        {
            const UserLocale set(writer);
            for (float v : values)
                texts << XToC(v);
        }
        inEveryLocale([&](const std::string &at) {
            for (int i = 0; i < texts.size(); ++i) {
                const std::string text = texts[i].toStdString();
                double read = 0;
                EXPECT_TRUE(WrittenNumberReading(texts[i], &read)) << text << " from " << from << " in " << at;
                EXPECT_EQ(float(read), values[i]) << text << " from " << from << " in " << at;
                EXPECT_EQ(XValEng(texts[i]), values[i]) << text << " from " << from << " in " << at;
            }
        });
    }
}

TEST(NumberTextsAcrossLocales, WrittenNumberReadingTakesNoGrouping) {
    struct Case { const char *in; double want; bool ok; };
    const Case cases[] = {
        {"1,234", 1.234, true},   {"1.234", 1.234, true},   {" 0,5 ", 0.5, true},     {"-12,125", -12.125, true},
        {"1,5E-07", 1.5e-7, true}, {"3E+20", 3e20, true},   {"+7", 7, true},
        {"1.000,5", 0, false},    {"1,000.5", 0, false},    {"1 234", 0, false},      {"1,2,3", 0, false},
        {"abc", 0, false},        {"", 0, false},           {"1k", 0, false},         {"&H10", 0, false},
    };
    inEveryLocale([&](const std::string &at) {
        for (const Case &c : cases) {
            double v = -1;
            EXPECT_EQ(WrittenNumberReading(c.in, &v), c.ok) << c.in << " in " << at;
            if (c.ok) {
                EXPECT_DOUBLE_EQ(v, c.want) << c.in << " in " << at;
            }
        }
    });
}

// A value box's number as its Enter reads it, and whether the text is one.
TEST(NumberTextsAcrossLocales, BoxNumbersReadAlike) {
    struct Case { const char *in; double want; bool ok; };
    const Case cases[] = {
        {"1,234", 1.234, true}, {"1.234", 1.234, true}, {"10", 10, true},     {"0,1", 0.1, true},
        {"2m5", 0.0025, true},  {".5", 0.5, true},      {",5", 0.5, true},    {"-0,1", -0.1, true},
        {" 8.1E0 ", 8.1, true}, {"12xyz", 12, true},
        {"abc", 0, false},      {"", 0, false},         {"x1", 0, false},     {"1E", 0, false},
        {"-", 0, false},        {".", 0, false},
    };
    inEveryLocale([&](const std::string &at) {
        for (const Case &c : cases) {
            double v = -1;
            EXPECT_EQ(BoxNumberReading(c.in, &v), c.ok) << c.in << " in " << at;
            if (c.ok) {
                EXPECT_NEAR(v, c.want, std::fabs(c.want) * 1e-6) << c.in << " in " << at;
            }
        }
    });
}

