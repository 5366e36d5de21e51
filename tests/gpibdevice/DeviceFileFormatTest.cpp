// The items and lines of the device file, written and read as text.
#include "QtPrinters.h"
#include "kxTestFixture.h"

#include "core/runtime/UtiLib.h"
#include "gpib/rack/DeviceFileFormat.h"
#include "kxTextFile.h"

#include <QLocale>

using namespace kx;
namespace df = kx::devicefile;

namespace {

struct DeviceFileFormatTest : test::KxTest {};

} // namespace

TEST_F(DeviceFileFormatTest, ItemsAsWritten) {
    // Texts are quoted and their inner quotes doubled, while numbers, truth values and missing
    // values stand bare. An empty text is therefore written as two quotes and differs from a
    // missing value, which is nothing at all. A line break closes the quotes, puts its mark
    // between them and opens them again.
    struct Case {
        QVariant value;
        QString written;
    } cases[] = {
        {QStringLiteral("V1"), "\"V1\""},
        {QString(), "\"\""},
        {QStringLiteral(":SENS:FUNC \"VOLT\""), "\":SENS:FUNC \"\"VOLT\"\"\""},
        {true, "#TRUE#"},
        {false, "#FALSE#"},
        {22, "22"},
        {qint16(-3), "-3"},
        {0.5f, "0.5"},
        {30.25, "30.25"},
        {100.0f, "100"},
        {QVariant(), ""},
        // Line breaks stay on the item's line.
        {QStringLiteral("MEAS:VOLT?\n"), "\"MEAS:VOLT?\"#LF#\"\""},
        {QStringLiteral("a\r\nb"), "\"a\"#CR#\"\"#LF#\"b\""},
        {QStringLiteral("\r"), "\"\"#CR#\"\""},
        {QStringLiteral("say \"\n\""), "\"say \"\"\"#LF#\"\"\"\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.written.toStdString());
        EXPECT_EQ(df::item(c.value), c.written);
        // Read back as what it held, it is written again as it was.
        EXPECT_EQ(df::item(df::items(c.written).value(0)), c.written);
    }
    EXPECT_EQ(df::statement({}), "\r\n");
    EXPECT_EQ(df::statement({QStringLiteral("V1"), 22, true, QVariant(), 0.5f}), "\"V1\",22,#TRUE#,,0.5\r\n");
    // Unquoted numbers come back as doubles, whichever type was written, and an unquoted word that
    // is no number comes back as a text.
    EXPECT_EQ(df::items("\"V1\",22,#TRUE#,,0.5,\"\",as typed"),
              QVariantList({QStringLiteral("V1"), 22.0, true, QVariant(), 0.5, QString(""), QStringLiteral("as typed")}));
    // Whatever a line holds, its items written again read back as the same items.
    for (const char *line : {"nan,inf,-inf,+5,1e309,1.5E-05,#true#, x ,0.30000001,1E+20,5.", "\"a\"b,\"\"\"\",,"}) {
        SCOPED_TRACE(line);
        const QVariantList held = df::items(QLatin1String(line));
        QString again = df::statement(held);
        // Takes off the CR LF that statement() adds, because items() is given a line without its
        // end.
        again.chop(2);
        // The two passes are compared as written texts, since a NaN held as a number would not
        // equal itself.
        QStringList written, writtenAgain;
        for (const QVariant &v : held)
            written << df::item(v);
        for (const QVariant &v : df::items(again))
            writtenAgain << df::item(v);
        EXPECT_EQ(writtenAgain, written);
        // Both readers must split a line at the same commas, empty fields included.
        EXPECT_EQ(held.size(), df::fields(QLatin1String(line)).size());
    }
}

TEST_F(DeviceFileFormatTest, FieldsOfALine) {
    // A mark stands for a line break only between a closing and an opening quote and in capitals,
    // so "x"#LF# at the end of a field and #lf# stay plain text. In "a""#LF#""" the quotes around
    // the mark are doubled ones, so the text never closed there. Blanks are dropped outside quotes
    // and kept inside. A blank line has no fields, but a lone pair of quotes is one empty field.
    struct Case {
        QString line;
        QStringList fields;
    } cases[] = {
        {"\"V1\",\"Meter, left\",0,1,22", {"V1", "Meter, left", "0", "1", "22"}},
        {"\"MEAS:VOLT? 10,0.001\"", {"MEAS:VOLT? 10,0.001"}},
        {"\":SENS:FUNC \"\"VOLT\"\"\"", {":SENS:FUNC \"VOLT\""}},
        {"  \"a\" , b ,c  ", {"a", "b", "c"}},
        {"\"  as typed  \",x", {"  as typed  ", "x"}},
        {"a,,b", {"a", "", "b"}},
        {",", {"", ""}},
        {"\"\"", {""}},
        {"#TRUE#,#FALSE#", {"#TRUE#", "#FALSE#"}},
        // Written before quotes were doubled: the inner quotes are dropped, as ever.
        {"\"my \"big\" rack\"", {"my big rack"}},
        // The first line of a text that goes on in the next line.
        {"\"0:Init fetch,True", {"0:Init fetch,True"}},
        // Line breaks marked inside a text; outside one the marks are plain text.
        {"\"M1\",\"MEAS:VOLT?\"#LF#\"\",5", {"M1", "MEAS:VOLT?\n", "5"}},
        {"\"a\"#CR#\"\"#LF#\" b \"", {"a\r\n b "}},
        {"\"a\"\"#LF#\"\"\"", {"a\"#LF#\""}},
        {"#LF#,\"x\"#LF#", {"#LF#", "x#LF#"}},
        {"\"x\"#LF#,y", {"x#LF#", "y"}},
        {"\"x\"#lf#\"y\"", {"x#lf#y"}},
        {"", {}},
        {"    ", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(df::fields(c.line), c.fields);
        // For a line without fields value(0) gives an empty text, which is what firstField() has
        // to return as well.
        EXPECT_EQ(df::firstField(c.line), c.fields.value(0));
    }
}

TEST_F(DeviceFileFormatTest, TextsComeBackAsWritten) {
    const QString texts[] = {
        "plain", "with, comma", "with: colon", "MEAS:VOLT? 10,0.001", ":SENS:FUNC \"VOLT\"", "\"\"", "\"",
        " blanks ", "", "a,\"b\",c",
        "MEAS:VOLT?\n", "\r\nboth\r\n", "\n\r", "\r", "\"\n\"", "\"#LF#\"", "#CR#", "x\"#CR#\"\ny",
    };
    for (const QString &t : texts) {
        SCOPED_TRACE(t.toStdString());
        // The 5 behind the text shows that the text's commas, quotes and marks don't move the next
        // field.
        QString line = df::statement({t, 5});
        line.chop(2);
        EXPECT_EQ(df::fields(line), QStringList({t, "5"}));
    }
}

TEST_F(DeviceFileFormatTest, HeadLines) {
    // The key ends at the first colon, so the colons of a time or a description stay in the rest.
    // The quotes are taken off first, and commas don't split a head line. Without a colon the
    // whole line is the key.
    struct Case {
        QString line, key, rest;
    } cases[] = {
        {"\"[kxLib Device Configuration]:12.05.2024 10:11:12\"", "[kxLib Device Configuration]", "12.05.2024 10:11:12"},
        {"\"[DESCRIPTION]:Bench 3: motor A, B\"", "[DESCRIPTION]", "Bench 3: motor A, B"},
        {"\"[DESCRIPTION]:\"", "[DESCRIPTION]", ""},
        {"\"[DATA]:\"", "[DATA]", ""},
        {"\"DeviceID,Name,Type\"", "DeviceID,Name,Type", ""},
        {"\"'or can be imported\"", "'or can be imported", ""},
        {"[DATA]", "[DATA]", ""},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const df::HeadLine h = df::headLine(c.line);
        EXPECT_EQ(h.key, c.key);
        EXPECT_EQ(h.rest, c.rest);
    }
}

TEST_F(DeviceFileFormatTest, TextSpanningLines) {
    // An options text of three lines, and a ranges text whose closing quote
    // stands alone on its last line.
    df::ItemLines options;
    EXPECT_EQ(options.next("\"0:Init fetch,True"), "0:Init fetch,True");
    // The reader remembers that the text opened above is still open, so the lines must be handed
    // over in file order. Commas don't split a line here, and blanks at its ends are dropped.
    EXPECT_EQ(options.next("  2:Suppress log,True  "), "2:Suppress log,True");
    EXPECT_EQ(options.next("13:FeedBackMeter = M\"\"1,True,M\"\"1\""), "13:FeedBackMeter = M\"1,True,M\"1");
    // The closing quote of the line before ended the text, so this line is read as a new item.
    EXPECT_EQ(options.next("\"[END OPTIONS]\""), "[END OPTIONS]");

    df::ItemLines ranges;
    EXPECT_EQ(ranges.next("\"R1:Too high, 2, [0..5], False, "), "R1:Too high, 2, [0..5], False,");
    EXPECT_EQ(ranges.next("\""), "");
    EXPECT_EQ(ranges.next("\"[END RANGES]\""), "[END RANGES]");
}

// A list text is written over as many lines as it has CR LF; any other line
// break in it is marked, so each of its lines reads back as it was.
TEST_F(DeviceFileFormatTest, ListTextsSpanOneLinePerCrLf) {
    // A text that ends with CR LF leaves its closing quote alone on a last line, which reads back
    // as an empty line. A single LF or CR gets the mark used for items, so R1:line and break share
    // one line of the file.
    const struct {
        QString text;
        QString written;
    } cases[] = {
        {"0:Init fetch,True\r\n13:FeedBackMeter = M\"1,True,M\"1",
         "\"0:Init fetch,True\r\n13:FeedBackMeter = M\"\"1,True,M\"\"1\"\r\n"},
        {"R1:Too high, 2, [0..5], False, \r\n", "\"R1:Too high, 2, [0..5], False, \r\n\"\r\n"},
        {"R1:line\nbreak\r\nR2:cr\rhere\r\n",
         "\"R1:line\"#LF#\"break\r\nR2:cr\"#CR#\"here\r\n\"\r\n"},
        {"", "\"\"\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QString written = df::spanningStatement(c.text);
        EXPECT_EQ(written, c.written);
        df::ItemLines reader;
        QStringList lines;
        for (const QString &l : kx::splitLines(written))
            lines << reader.next(l);
        QStringList want;
        // Split at CR LF only, so a lone LF or CR stays within its expected line. The blanks are
        // trimmed because the reader trims them too.
        for (const QString &l : c.text.split(QStringLiteral("\r\n")))
            want << UtiLib::TrimBlanks(l);
        EXPECT_EQ(lines, want);
    }
}

TEST_F(DeviceFileFormatTest, ConversionsOfFields) {
    // Numbers are read with "." whatever the user's locale.
    const QLocale before;
    // A locale with a decimal comma, under which "2,5" must still be refused and "22.5" accepted.
    // The default before it was copied above and is put back at the end.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case {
        QString field;
        long error;  // 0 when it converts
        double value;
    };
    // Halves are rounded to the even neighbour: 22.5 gives 22 and 23.5 gives 24. 40000 is a number
    // but exceeds 32767, the largest qint16, so it overflows rather than being a type mismatch.
    const Case integers[] = {
        {"22", 0, 22}, {" 7 ", 0, 7}, {"22.5", 0, 22}, {"23.5", 0, 24}, {"1.5e1", 0, 15}, {"-32768", 0, -32768},
        {"40000", errOverflow, 0}, {"abc", errTypeMismatch, 0}, {"", errTypeMismatch, 0}, {"2,5", errTypeMismatch, 0},
    };
    for (const Case &c : integers) {
        SCOPED_TRACE(c.field.toStdString());
        qint16 v = 0;
        EXPECT_EQ(test::errorOf([&] { v = df::toInteger(c.field); }), c.error);
        // After an error v still holds its initial 0, so the value is checked only when the
        // conversion succeeded.
        if (!c.error) {
            EXPECT_EQ(v, c.value);
        }
    }
    EXPECT_EQ(df::toLong("100000"), 100000);
    // 3e10 is above 2147483647, the largest 32-bit value.
    EXPECT_EQ(test::errorOf([] { df::toLong("3e10"); }), errOverflow);

    // 1e39 is beyond the largest single, about 3.4e38, and is reported as an overflow instead of
    // becoming infinity.
    const Case singles[] = {
        {"30.5", 0, 30.5}, {"100", 0, 100}, {"-0.25", 0, -0.25}, {"1E+20", 0, 1e20f},
        {"1e39", errOverflow, 0}, {"x", errTypeMismatch, 0},
    };
    for (const Case &c : singles) {
        SCOPED_TRACE(c.field.toStdString());
        float v = 0;
        EXPECT_EQ(test::errorOf([&] { v = df::toSingle(c.field); }), c.error);
        if (!c.error) {
            EXPECT_EQ(v, float(c.value));
        }
    }
    EXPECT_EQ(df::item(30.5f), "30.5");

    // The marked and the plain words are accepted in upper and lower case, and so are numbers,
    // where anything but zero is true. An empty field is an error, not false.
    const Case booleans[] = {
        {"#TRUE#", 0, 1}, {"#false#", 0, 0}, {"True", 0, 1}, {"FALSE", 0, 0}, {"-1", 0, 1}, {"0", 0, 0},
        {"yes", errTypeMismatch, 0}, {"", errTypeMismatch, 0},
    };
    for (const Case &c : booleans) {
        SCOPED_TRACE(c.field.toStdString());
        bool v = false;
        EXPECT_EQ(test::errorOf([&] { v = df::toBoolean(c.field); }), c.error);
        if (!c.error) {
            EXPECT_EQ(v, c.value != 0);
        }
    }
    QLocale::setDefault(before);
}
