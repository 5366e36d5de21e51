/*
 * Fills a text buffer through Add, ReadFromFile and StripOut and reads it back unit by unit from a
 * moving pointer. Eof turns true when a read finds nothing left, so a caller has to read first and
 * test Eof afterwards. Used and Capacity are checked apart, since the buffer grows in whole
 * clusters ahead of its data.
 */
#include "kxTestFiles.h"
#include "kxTestFixture.h"

#include "clsTString.h"
#include "kxError.h"

#include <QFile>

using namespace kx;

class TStringTest : public test::KxTest {};

TEST_F(TStringTest, UnitsAndEof) {
    struct Case {
        const char *data;
        QStringList units;
    };
    const Case cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"", {}},
    };
    for (const Case &c : cases) {
        clsTString t;
        t.Add(QString::fromLatin1(c.data));
        QStringList got;
        // Ten rounds bound the loop, so an Eof that never comes fails the comparison instead of
        // hanging the test.
        for (int guard = 0; guard < 10; ++guard) {
            const QString u = t.GetNextUnit();
            // For "a\r\n" the second read finds nothing and sets Eof; leaving before the append
            // keeps an empty last unit out of the list.
            if (t.Eof())
                break;
            got << u;
        }
        EXPECT_EQ(got, c.units) << c.data;
        EXPECT_TRUE(t.Eof());
    }
}

TEST_F(TStringTest, CursorGrowthAndLength) {
    clsTString t;
    EXPECT_EQ(t.Length(), 1);
    t.setPointer(5);
    EXPECT_EQ(t.Pointer(), 0);
    t.Add("a\r\nb");
    t.GetNextUnit();
    EXPECT_EQ(t.GetStr(), "b");
    EXPECT_EQ(t.GetStr(1), "a\r\nb");
    // GetStr with a position also moves the pointer there; without one it reads from where the
    // pointer stands.
    EXPECT_EQ(t.Pointer(), 1);

    clsTString g;
    g.Add(QString(10001, 'x'));
    // One character more than the 10000 of a fresh buffer adds one cluster of 1000.
    EXPECT_EQ(g.Capacity(), 11000);
    clsTString h;
    h.Add(QString(12000, 'x'));
    EXPECT_EQ(h.Capacity(), 12000);
    h.Add("");  // full buffer: one more cluster, nothing else
    EXPECT_EQ(h.Capacity(), 13000);
    EXPECT_EQ(h.Used(), 12000);
}

TEST_F(TStringTest, EofStaysAfterRefill) {
    clsTString t;
    t.GetNextUnit();
    ASSERT_TRUE(t.Eof());
    t.SetBuffer();
    t.Add("x");
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.GetNextUnit(), "x");
}

TEST_F(TStringTest, StripOutChangesOnlyTheData) {
    clsTString t;
    t.Add("A  B  C");
    // Two blanks also occur all over the free space; only the data may shrink.
    t.StripOut("  ", " ");
    EXPECT_EQ(t.Used(), 5);
    EXPECT_EQ(t.GetStr(1), "A B C");
    // The search ignores letter case: "b" finds the B, and 5 - 1 + 3 gives the 7 characters used.
    t.StripOut("b", "Bee");
    EXPECT_EQ(t.GetStr(1), "A Bee C");
    EXPECT_EQ(t.Used(), 7);
    EXPECT_EQ(t.Capacity(), 10000);
}

TEST_F(TStringTest, ReadFromFileAppendsAndPassesErrors) {
    const QString path = tempPath("script.txt");
    ASSERT_NO_FATAL_FAILURE(test::writeBytes(path, "one\r\ntwo"));
    clsTString t;
    t.Add("zero\r\n");
    t.ReadFromFile(path);
    EXPECT_EQ(t.GetNextUnit(), "zero");
    EXPECT_EQ(t.GetNextUnit(), "one");
    EXPECT_EQ(t.GetNextUnit(), "two");
    ASSERT_EQ(test::errorOf([&] { t.ReadFromFile(tempPath("missing.txt")); }), 52);
    // "zero\r\n" has 6 characters and the file 8; the failed read adds none.
    EXPECT_EQ(t.Used(), 14);
}

TEST_F(TStringTest, BadArgumentsAreErrorsNotCrashes) {
    clsTString t;
    t.Add("abc");
    t.setPointer(-3);
    EXPECT_THROW(t.GetNextUnit(), Error);
    EXPECT_EQ(t.GetStr(), "");
    t.setPointer(1);
    t.setDelimiter("");
    EXPECT_EQ(t.GetNextUnit(), "abc");
    EXPECT_EQ(t.GetNextUnit(), "");
    EXPECT_TRUE(t.Eof());
    EXPECT_THROW(t.SetBuffer(-1), Error);
}
