// Hex byte streams and bit helpers of UtiLib.
#include "QtPrinters.h"
#include "kxTestFixture.h"

#include "core/runtime/UtiLib.h"
#include "kxCtrlProps.h"
#include "kxControls.h"
#include "kxError.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QWidget>
#include <limits>

using namespace UtiLib;
using kx::test::errorOf;

// Messages that the functions under test would show go to prompter, which keeps them in the order
// asked. The tests read it both ways: as proof that a refusal was told and as proof that silence
// was kept.
class HexStreams : public kx::test::KxTest {};

TEST_F(HexStreams, ParseByteConsumesOrPeeks) {
    // left is the stream as the call leaves it in the caller's string, so consuming and peeking
    // are told apart by it and not by the value returned. want stays 0 for a refused token, which
    // is also what a real 00 and an empty stream give; refused is what separates them.
    struct Case { const char *in; bool peek; int want; const char *left; bool refused; };
    // In the third row the three blanks after 0a shrink to two in the single pass. The token takes
    // one of them with it, and the other stays in front of 0b. Leading and trailing blanks are
    // gone by then.
    const Case cases[] = {
        {"01,02 FF", false, 1, "02 FF", false},
        {"01,02 FF", true, 1, "01 02 FF", false},   // peek leaves the cleaned stream
        {"  0a   0b ", false, 10, " 0b", false},    // one pass over blank pairs
        // A token is a byte only when all of it is hex digits, with an
        // optional trailing "h"; anything else is refused, as one above FF,
        // never the value of its leading digits nor a quiet 00.
        {"ZZ 01", false, 0, "01", true},
        {"ZZ 01", true, 0, "ZZ 01", true},
        {"-1 01", false, 0, "01", true},
        {"x12", false, 0, "", true},
        {"1G", false, 0, "", true},
        {"0x12 01", false, 0, "01", true},
        {"0x", false, 0, "", true},
        {"12hh", false, 0, "", true},
        {"h", false, 0, "", true},
        {"01\t02 03", false, 0, "03", true},  // a tab separates nothing
        {"12h", false, 0x12, "", false},
        {"1fH", false, 0x1F, "", false},
        {"0012", false, 0x12, "", false},
        {"FF", false, 255, "", false},
        {"100 01", false, 0, "01", true},           // above FF: refused, still consumed
        {"100 01", true, 0, "100 01", true},
        {"FFFFFFFFFF 02", false, 0, "02", true},    // hex overflow
        {"", false, 0, "", false},
        {",", false, 0, "", false},
    };
    for (const Case &c : cases) {
        // Messages add up across calls, so without this the count checked at the end of the loop
        // would include those of earlier rows.
        prompter.clear();
        QString s = c.in;
        // Starts as the opposite of what is expected, so the check fails if the call leaves the
        // flag untouched, whether the token is taken or refused.
        bool refused = !c.refused;
        EXPECT_EQ(ParseByteFromHexStream(s, c.peek, &refused), c.want) << c.in;
        EXPECT_EQ(s, QString(c.left)) << c.in;
        EXPECT_EQ(refused, c.refused) << c.in;
        // A refusal costs one message even when peeking, where the bad token stays in the stream:
        // reading it again would tell it again.
        EXPECT_EQ(prompter.asked().size(), c.refused ? 1 : 0) << c.in;
    }
}

TEST_F(HexStreams, RefusedTokenShowsTheMessage) {
    QString s = "100 01";
    // Called without the flag, the refusal shows in the message alone. The text quoted there
    // begins at the bad token and includes what follows it, as the stream stood before the token
    // was consumed.
    ParseByteFromHexStream(s);
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_EQ(prompter.last()->prompt,
              "ParseByteFromHexStream: Incorrect data: 100 01\ntwo-digit hex stream is expected\n"
              "Example: \"01 02 FF\"");
    EXPECT_EQ(prompter.last()->style, kx::vbOKOnly);
}

TEST_F(HexStreams, TokenWithoutHexShowsTheMessage) {
    QString s = "ZZ 85";
    bool refused = false;
    ParseByteFromHexStream(s, false, &refused);
    EXPECT_TRUE(refused);
    EXPECT_EQ(prompter.msgBoxTexts(),
              QStringList{"ParseByteFromHexStream: Incorrect data: ZZ 85\ntwo-digit hex stream is expected\n"
                          "Example: \"01 02 FF\""});
    // HexToDec itself keeps reading no digit as 0.
    EXPECT_EQ(HexToDec("ZZ"), 0);
}

TEST_F(HexStreams, ReadHexNumberTakesWholeHexNumbersOnly) {
    // maximum is inclusive: with 255, FF is taken and 100, which is 256, is refused. The bound is
    // on the value and not on the number of digits, so 005A and a 1 behind eighteen zeros both
    // pass.
    struct Case { const char *in; qint64 maximum; bool ok; qint64 want; };
    const Case cases[] = {
        {"5A", 255, true, 0x5A},      {"5a", 255, true, 0x5A},     {" 5Ah ", 255, true, 0x5A},
        {"005A", 255, true, 0x5A},    {"0", 255, true, 0},         {"FF", 255, true, 255},
        {"100", 255, false, 0},       {"FFFF", 0xFFFF, true, 0xFFFF}, {"10000", 0xFFFF, false, 0},
        {"", 255, false, 0},          {"   ", 255, false, 0},      {"h", 255, false, 0},
        {"ZZ", 255, false, 0},        {"0x5A", 255, false, 0},     {"1G", 255, false, 0},
        {"5 A", 255, false, 0},       {"&H5A", 255, false, 0},     {"5A,", 255, false, 0},
        {"\t5A", 255, false, 0},      {"-1", 255, false, 0},       {"+1", 255, false, 0},
        {"7FFFFFFFFFFFFFFF", std::numeric_limits<qint64>::max(), true, std::numeric_limits<qint64>::max()},
        {"8000000000000000", std::numeric_limits<qint64>::max(), false, 0},
        {"0000000000000000001", std::numeric_limits<qint64>::max(), true, 1},
    };
    for (const Case &c : cases) {
        // A value that no row expects, so a refused text that still wrote 0 would be caught.
        qint64 v = -7;
        EXPECT_EQ(ReadHexNumber(QString::fromLatin1(c.in), c.maximum, &v), c.ok) << c.in;
        EXPECT_EQ(v, c.ok ? c.want : -7) << c.in;  // a refused text leaves the value alone
        quint8 b = 9;
        // ReadHexByte has a bound of its own, whatever maximum the row names: FFFF is accepted
        // above under a maximum of 0xFFFF and must still be refused here.
        EXPECT_EQ(ReadHexByte(QString::fromLatin1(c.in), &b), c.ok && c.want <= 255) << c.in;
    }
    // Both readers refuse by their return value alone, so telling the user is left to whoever
    // calls them.
    EXPECT_TRUE(prompter.asked().isEmpty());
}

TEST_F(HexStreams, ParseHexFrameGivesAllBytesOrNoneWithOneMessage) {
    // shown is the rest of the text from the first refused token on, and null where the frame is
    // accepted. For "C0 ZZ YY 85" that is "ZZ YY 85": reading stops at ZZ, so YY gets no message
    // of its own.
    struct Case { const char *in; QByteArray want; bool ok; const char *shown; };
    const Case cases[] = {
        {"C0 81,02", QByteArray("\xC0\x81\x02", 3), true, nullptr},
        {"  c0  12h ,, 1fH ", QByteArray("\xC0\x12\x1F", 3), true, nullptr},
        {"", QByteArray(), true, nullptr},
        {"C0 ZZ YY 85", QByteArray(), false, "ZZ YY 85"},
        {"C0 20 0x55", QByteArray(), false, "0x55"},
        {"0x C0 12", QByteArray(), false, "0x C0 12"},
        {"C0 01\t02", QByteArray(), false, "01\t02"},
        {"C0 1FF 02", QByteArray(), false, "1FF 02"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        prompter.clear();
        // Old content must go in both outcomes: an accepted frame replaces it, while a refused
        // one, or an empty text, leaves the array empty. Bytes read before the bad token, such as
        // C0, are not handed out.
        QByteArray bytes("old");
        EXPECT_EQ(ParseHexFrame(QString::fromLatin1(c.in), bytes), c.ok);
        EXPECT_EQ(bytes, c.want);
        if (c.ok) {
            EXPECT_TRUE(prompter.asked().isEmpty());
            continue;
        }
        EXPECT_EQ(prompter.msgBoxTexts(),
                  QStringList{QStringLiteral("ParseByteFromHexStream: Incorrect data: ") + QString::fromLatin1(c.shown) +
                              QStringLiteral("\ntwo-digit hex stream is expected\nExample: \"01 02 FF\"")});
        // Asked to, it leaves the telling to its caller.
        prompter.clear();
        QString at;
        // With a third argument the same refusal shows no message and puts the bare remainder into
        // at, without the wording around it, so the caller can build its own notice.
        EXPECT_FALSE(ParseHexFrame(QString::fromLatin1(c.in), bytes, &at));
        EXPECT_EQ(at, QString::fromLatin1(c.shown));
        EXPECT_TRUE(prompter.asked().isEmpty());
    }
}

// The tokens every counter of a frame takes, as the frame reader reads them.
TEST_F(HexStreams, HexFrameTokensSeparateAtBlanksAndCommas) {
    // Splitting judges nothing: "C2!" and "01\t02" come back as tokens although a frame with them
    // is refused. Runs of separators give no empty tokens, so " ,, " yields an empty list.
    const struct {
        const char *in;
        QStringList tokens;
    } cases[] = {
        {"3C 80 81 80,", {"3C", "80", "81", "80"}},
        {"3C,80,81,80", {"3C", "80", "81", "80"}},
        {"  c0  12h ,, 1fH ", {"c0", "12h", "1fH"}},
        {"C0 01\t02", {"C0", "01\t02"}},
        {"C2! ZZ", {"C2!", "ZZ"}},
        {"", {}},
        {" ,, ", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        const QString text = QString::fromLatin1(c.in);
        EXPECT_EQ(HexFrameTokens(text), c.tokens);
        // The frame is the same read from its tokens alone.
        QByteArray bytes, again;
        QString at, atAgain;
        // Joining the tokens with single blanks must change neither the verdict, the bytes nor the
        // place of the refusal. Otherwise code that counts tokens and code that reads the frame
        // could disagree about the same text. Both calls pass a place for the remainder, which is
        // why no message is expected afterwards.
        EXPECT_EQ(ParseHexFrame(c.tokens.join(' '), again, &atAgain), ParseHexFrame(text, bytes, &at));
        EXPECT_EQ(again, bytes);
        EXPECT_EQ(atAgain, at);
    }
    EXPECT_TRUE(prompter.asked().isEmpty());
}

TEST_F(HexStreams, CountBytes) {
    // Preset to true to show that a clean stream resets the flag.
    bool refused = true;
    EXPECT_EQ(CountBytesInHexStream("01 02  03", &refused), 3);
    EXPECT_FALSE(refused);
    EXPECT_EQ(CountBytesInHexStream(""), 0);
    EXPECT_EQ(CountBytesInHexStream(","), 1);  // a lone separator counts
    // A refused token still counts as one, so this gives 3 although 100 is no byte. The count
    // alone therefore doesn't prove the stream usable; the flag does.
    EXPECT_EQ(CountBytesInHexStream("01 100 02", &refused), 3);
    EXPECT_TRUE(refused);
    EXPECT_EQ(prompter.asked().size(), 1);
    EXPECT_EQ(CountBytesInHexStream("01 ZZ 02", &refused), 3);
    EXPECT_TRUE(refused);
    // The second message adds to the first, since prompter isn't cleared between the two calls.
    EXPECT_EQ(prompter.asked().size(), 2);
}

TEST_F(HexStreams, BytesToHexStream) {
    // The length is given explicitly so that the array doesn't depend on a terminating zero.
    const QByteArray b("\x01\x02\xff", 3);
    EXPECT_EQ(BytesToHexStream(b), "01 02 FF");
    EXPECT_EQ(BytesToHexStream(b, 2), "01 02");
    EXPECT_EQ(BytesToHexStream(b, 0), "");
    EXPECT_EQ(BytesToHexStream(QByteArray()), "");
    // A count beyond the three bytes present raises an error instead of being cut down to the
    // size, while 0 is a valid count giving an empty text.
    EXPECT_EQ(errorOf([&] { BytesToHexStream(b, 4); }), 9);
}

TEST_F(HexStreams, HexStreamToBytes) {
    // Here refused means that the array was too small, not that the text was bad: characters that
    // aren't hex digits merely separate.
    struct Case { const char *in; int capacity; QByteArray want; bool refused; };
    // In the first row x is passed over, 1 ends at the comma and becomes 01, 22 is a full pair,
    // and 333 splits into 33 and a lone 3, read as 03. A single digit is thus the low half of its
    // byte, as ABC gives AB and 0C.
    const Case cases[] = {
        {"x1,22;333", 8, QByteArray("\x01\x22\x33\x03", 4), false},
        {"ABC", 8, QByteArray("\xab\x0c", 2), false},
        {"01 02 ff", 8, QByteArray("\x01\x02\xff", 3), false},
        {"", 8, QByteArray(), false},
        {"xyz ;-+", 8, QByteArray(), false},
        {"01 02 03", 2, QByteArray("\x01\x02", 2), true},   // the array is too small
        {"01", 0, QByteArray(), true},
    };
    for (const Case &c : cases) {
        QString text = c.in;
        // The caller sizes the array beforehand and the call fills it from the front. The result
        // says how many bytes count, so only that many are compared.
        QByteArray bytes(c.capacity, '\0');
        bool refused = !c.refused;
        const qint16 n = HexStreamToBytes(text, bytes, &refused);
        EXPECT_EQ(n, c.want.size()) << c.in;
        EXPECT_EQ(bytes.left(n), c.want) << c.in;
        EXPECT_EQ(refused, c.refused) << c.in;
        // The caller's own string is turned to upper case, even when the array is too small. Pass
        // a copy where the original spelling matters.
        EXPECT_EQ(text, QString(c.in).toUpper());
    }
}

TEST_F(HexStreams, HexTextToBytesIsStrict) {
    struct Case { const char *in; int capacity; int want; };
    // Unlike the lenient reader above, -1 answers a lone digit, a foreign character, pairs without
    // a separator between them, and an array that is too small. An empty text is no failure and
    // gives 0.
    const Case cases[] = {
        {"01 02 FF", 8, 3}, {"01:02:ff", 8, 3}, {"01 02 F", 8, -1}, {"01 0G", 8, -1},
        {"", 8, 0},         {"01 02 03", 2, -1}, {"0", 8, -1},      {"0102", 8, -1},
    };
    for (const Case &c : cases) {
        QByteArray bytes(c.capacity, '\0');
        EXPECT_EQ(HexTextToBytes(c.in, bytes), c.want) << c.in;
    }
    QByteArray bytes(3, '\0');
    HexTextToBytes("0a-Bc-FF", bytes);
    EXPECT_EQ(bytes, QByteArray("\x0a\xbc\xff", 3));
}

class Bits : public kx::test::KxTest {};

TEST_F(Bits, GetBitFields) {
    // An empty lsb asks for the single bit msb; otherwise the field from msb down to lsb is
    // returned, shifted so that lsb becomes bit 0.
    struct Case { float data; int msb; QVariant lsb; int want; };
    // 0xA5 is 1010 0101, so bits 7 to 4 give 1010, which is 10. With lsb -1 the bits 2, 1, 0 and
    // -1 read 1, 0, 1, 0 and give 10 again. A field whose msb lies below its lsb gives 0.
    const Case cases[] = {
        {0xA5, 7, 4, 10}, {0xA5, 0, QVariant(), 1}, {0xA5, 1, QVariant(), 0}, {2.5f, 1, QVariant(), 1},
        {5, 0, 3, 0},     {0x40000000, 30, QVariant(), 1}, {-1, 3, 0, 15},     {0xA5, 2, -1, 10},  // a negative bit reads 0
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetBit(c.data, quint8(c.msb), c.lsb), c.want) << c.data << " " << c.msb;
    // Bit 30 is still readable in the table above; 31 overflows. So does data such as 1e10, which
    // doesn't fit a signed 32-bit number.
    EXPECT_EQ(errorOf([] { GetBit(1, 31); }), 6);
    EXPECT_EQ(errorOf([] { GetBit(1e10f, 0); }), 6);
}

TEST_F(Bits, MasksAndSetReset) {
    EXPECT_EQ(SetResetBit(0x0F, msk_7, bit_Set).toInt(), 0x8F);
    EXPECT_EQ(SetResetBit(0x0F, msk_0).toInt(), 0x0E);      // an omitted value clears
    EXPECT_EQ(SetResetBit(0x0F, msk_All, enumBitValue(5)).toInt(), 0xFF);  // any non-zero sets
    // A bit number past 7 leaves the data as it was and raises no error.
    EXPECT_EQ(SetBit(0, 9).toInt(), 0);
    EXPECT_EQ(SetBit(0, 3).toInt(), 8);
    EXPECT_EQ(ResetBit(0xFF, 7).toInt(), 0x7F);
    EXPECT_EQ(GetBitMask(7), msk_7);
    EXPECT_EQ(GetBitMask(-1), msk_No);
    // Bits 0, 2 and 7 add up as 1 + 4 + 128 = 133, which is 0x85. A number outside the byte adds
    // nothing.
    EXPECT_EQ(GetBitsMask(0, 2, 7), 0x85);
    EXPECT_EQ(GetBitsMask(8), 0);
    EXPECT_EQ(GetBitsMask(0, 1, 2, 3, 4, 5, 6, 7), 0xFF);
}

TEST_F(Bits, BinaryTexts) {
    struct Case { qint16 d; const char *text; };
    // Negative numbers don't survive the trip to text: -1 and -2 give just their lowest bit, 1 and
    // 0.
    const Case cases[] = {{5, "101"}, {0, "0"}, {6, "110"}, {-1, "1"}, {-2, "0"}, {32767, "111111111111111"}};
    for (const Case &c : cases)
        EXPECT_EQ(BinToChar(c.d), QString(c.text)) << c.d;
    EXPECT_EQ(CharToBin("101"), 5);
    EXPECT_EQ(CharToBin(""), 0);
    // A character that is no digit holds its place as 0, so this reads as 101. Digits aren't
    // limited to 0 and 1 either, as the next check shows.
    EXPECT_EQ(CharToBin("1x1"), 5);
    EXPECT_EQ(CharToBin("2"), 2);
    EXPECT_EQ(CharToBin(QString(15, '1')), 32767);
    // Fifteen ones are 32767, the largest signed 16-bit value; a sixteenth would make 65535 and
    // overflows.
    EXPECT_EQ(errorOf([] { CharToBin(QString(16, '1')); }), 6);
}

namespace {
// Two groups of check boxes on one form, as a register panel has them.
struct BitForm {
    // The form is the parent of the boxes and deletes them with itself. The lists merely point at
    // them, so they are valid as long as the BitForm lives.
    QWidget form;
    QList<QObject *> src, dst;
    BitForm() {
        kx::markForm(&form, "frmBits");
        for (int i = 0; i < 4; ++i) {
            auto *a = new QCheckBox(&form);
            // The four boxes of a group share one name and differ by their index alone, which is
            // what mapping by index pairs them with.
            a->setObjectName("chkSrc");
            kx::setCtrlIndex(a, i);
            src << a;
            auto *b = new QCheckBox(&form);
            b->setObjectName("chkDst");
            kx::setCtrlIndex(b, i);
            dst << b;
        }
    }
    int value(QObject *o) { return kx::getCtrlProperty(o, "Value").toInt(); }
};
} // namespace

TEST_F(Bits, MapByIndexCopiesValues) {
    BitForm f;
    kx::setCtrlProperty(f.src[1], "Value", 1);
    kx::setCtrlProperty(f.src[3], "Value", 1);
    // Set beforehand to show that a source value of 0 is copied too, and not just the ones.
    kx::setCtrlProperty(f.dst[0], "Value", 1);
    // A target group without index 3 skips that element.
    QList<QObject *> shortTarget = f.dst.mid(0, 3);
    MapBitArray(f.src, shortTarget, maplink_Index);
    EXPECT_EQ(f.value(f.dst[0]), 0);
    EXPECT_EQ(f.value(f.dst[1]), 1);
    EXPECT_EQ(f.value(f.dst[3]), 0);
    EXPECT_TRUE(prompter.asked().isEmpty());
}

TEST_F(Bits, MapByTagMarksSourcesGreenThenRed) {
    BitForm f;
    // Tags pair up without regard to case. The third source and the first target both have an
    // empty tag, yet they must not pair: that source is 1 and the target stays 0.
    const char *tags[] = {"A", "b", "", "zz"};
    const char *dtags[] = {"", "a", "B", "c"};
    for (int i = 0; i < 4; ++i) {
        kx::setCtrlProperty(f.src[i], "Tag", tags[i]);
        kx::setCtrlProperty(f.dst[i], "Tag", dtags[i]);
        kx::setCtrlProperty(f.src[i], "Value", 1);
    }
    MapBitArray(f.src, f.dst, maplink_Tag);
    EXPECT_EQ(f.value(f.dst[1]), 1);  // "A" found "a"
    EXPECT_EQ(f.value(f.dst[2]), 1);  // "b" found "B"
    EXPECT_EQ(f.value(f.dst[0]), 0);
    EXPECT_EQ(f.value(f.dst[3]), 0);
    auto color = [&](int i) { return kx::getCtrlProperty(f.src[i], "BackColor").toInt(); };
    EXPECT_EQ(color(0), 0xC000);
    EXPECT_EQ(color(1), 0xC000);
    EXPECT_EQ(color(3), kx::vbButtonFace);  // no partner: left alone
    // The same mapping run again over sources already green turns them red, so the mark depends on
    // the colour left by the run before. A source without a partner keeps its colour both times.
    MapBitArray(f.src, f.dst, maplink_Tag);
    EXPECT_EQ(color(0), 0xFF);
    EXPECT_EQ(color(1), 0xFF);
    EXPECT_EQ(color(3), kx::vbButtonFace);
}

TEST_F(Bits, MapByCaptionOrToolTipIsNotImplemented) {
    BitForm f;
    kx::setCtrlProperty(f.src[0], "Value", 1);
    MapBitArray(f.src, f.dst, maplink_Caption);
    MapBitArray(f.src, f.dst, maplink_ToolTiptext);
    ASSERT_EQ(prompter.asked().size(), 2);
    EXPECT_EQ(prompter.asked()[0].prompt, "Not yet implemented");
    EXPECT_EQ(prompter.asked()[0].title, "kxlib3.MapBitArraByCaption(SourceBitArray, TargetBitArray)");
    EXPECT_EQ(f.value(f.dst[0]), 0);
}

TEST_F(Bits, BackColorPaintsTheControl) {
    QCheckBox box;
    EXPECT_EQ(kx::getCtrlProperty(&box, "BackColor").toInt(), kx::vbButtonFace);
    kx::setCtrlProperty(&box, "BackColor", 0xFF);  // red in the platform's BGR order
    EXPECT_EQ(kx::getCtrlProperty(&box, "BackColor").toInt(), 0xFF);
    EXPECT_EQ(box.palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_TRUE(box.autoFillBackground());
    // Going back to the default colour also switches the background filling off, so the box no
    // longer paints a background of its own.
    kx::setCtrlProperty(&box, "BackColor", kx::vbButtonFace);
    EXPECT_FALSE(box.autoFillBackground());
}

TEST_F(Bits, ForeColorTakesThePlatformsNumbers) {
    QLineEdit box;
    EXPECT_EQ(kx::getCtrlProperty(&box, "ForeColor").toInt(), kx::vbWindowText);
    // Red fills just the lowest byte, while magenta fills the lowest and the third, so the pair
    // would expose red and blue being swapped.
    for (qint32 c : {kx::vbRed, kx::vbMagenta}) {
        kx::setCtrlProperty(&box, "ForeColor", c);
        EXPECT_EQ(kx::getCtrlProperty(&box, "ForeColor").toInt(), c);
        EXPECT_EQ(box.palette().color(QPalette::Text), QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    }
    // Ending the unconfirmed state restores the default text colour, not the one set before: the
    // box was magenta here.
    kx::showUnconfirmed(&box, false);
    EXPECT_EQ(kx::getCtrlProperty(&box, "ForeColor").toInt(), kx::vbWindowText);
    EXPECT_EQ(box.palette().color(QPalette::Text), QApplication::palette().color(QPalette::Text));
    kx::showUnconfirmed(&box, true);
    EXPECT_EQ(kx::getCtrlProperty(&box, "ForeColor").toInt(), kx::vbRed);
}
