// Frames written as hex text, carried bit by bit to the simulated slave: the
// bytes on the bus, the answer text, the frame-log lines and the failures.
#include "I2CTestSupport.h"

using namespace kx::test;

namespace {

struct FrameTextCase {
    const char *text;
    // In the slave's notation S and P are the start and stop condition, A the address byte, W a
    // byte written and R a byte read; + or - tells whether it was acknowledged. An empty list
    // means the frame was refused before the start condition.
    QStringList busTrace;  // what the slave saw
    int boxes;             // message boxes shown
};

} // namespace

class FrameTextTable : public I2CMasterTest, public ::testing::WithParamInterface<FrameTextCase> {};

TEST_P(FrameTextTable, TextBecomesTheBytesOnTheBus) {
    const FrameTextCase &c = GetParam();
    // With nothing to receive the answer is empty for a sent frame and for a refused one alike, so
    // the trace and the box count are what tell the two apart.
    EXPECT_EQ(master->FrameTransferStr(QString::fromUtf8(c.text), 0, "t"), "");
    EXPECT_EQ(slave->trace(), c.busTrace) << c.text;
    EXPECT_EQ(prompter.count(kx::sim::ScriptedPrompter::Asked::MsgBox), c.boxes) << c.text;
    EXPECT_TRUE(slave->busIdle());
}

static const QStringList kC0_81{"S", "A:C0+", "W:81+", "P"};
// The empty field in "C0,81,,02" yields no byte: a run of commas and blanks separates like a
// single one.
static const QStringList kC0_81_02{"S", "A:C0+", "W:81+", "W:02+", "P"};

INSTANTIATE_TEST_SUITE_P(
    I2C, FrameTextTable,
    ::testing::Values(FrameTextCase{"c0 81", kC0_81, 0},
                      FrameTextCase{"C1 81", kC0_81, 0},  // bit 0 of the address byte is the master's
                      FrameTextCase{"C0,81,,02", kC0_81_02, 0},
                      FrameTextCase{"   C0  81 ,  02   ", kC0_81_02, 0},
                      FrameTextCase{"C0 12h", {"S", "A:C0+", "W:12+", "P"}, 0},
                      FrameTextCase{"c0 85H", {"S", "A:C0+", "W:85+", "P"}, 0},
                      FrameTextCase{"C0 0012", {"S", "A:C0+", "W:12+", "P"}, 0},
                      FrameTextCase{"C0 1F", {"S", "A:C0+", "W:1F+", "P"}, 0},
                      // A token that is only partly hex is no byte either: the
                      // frame is refused whole, not sent with the value of its
                      // leading digits (a radix prefix reads as 00, "0x C0 12"
                      // would reach the general-call address).
                      FrameTextCase{"C0 0x12", {}, 1},
                      FrameTextCase{"C0 20 0x55", {}, 1},
                      FrameTextCase{"C0 1G", {}, 1},
                      FrameTextCase{"0x C0 12", {}, 1},
                      FrameTextCase{"0xC2 85", {}, 1},
                      FrameTextCase{"C0 0x", {}, 1},
                      FrameTextCase{"C0 h", {}, 1},
                      FrameTextCase{"C0 12hh", {}, 1},
                      // A tab separates nothing: "01<tab>02" is one token, no byte.
                      FrameTextCase{"C0 01\t02", {}, 1},
                      // One box for the frame, however many tokens are bad.
                      FrameTextCase{"C0 ZZ YY 85", {}, 1},
                      // A token above FF refuses the whole frame after one box.
                      FrameTextCase{"C0 1FF", {}, 1},
                      FrameTextCase{"C0 81 100 02", {}, 1},
                      FrameTextCase{"1C0 81", {}, 1},
                      FrameTextCase{"C0 123456789ABC", {}, 1},
                      // So does a token that is no hex: never a 00 on the bus,
                      // nor the general-call address.
                      FrameTextCase{"C0 ZZ 85", {}, 1},
                      FrameTextCase{"ZZ 85", {}, 1},
                      FrameTextCase{"C0 85 ZZ", {}, 1},
                      FrameTextCase{"C0 -1", {}, 1}));

// The box quotes the rest of the frame from the first bad token on, so the good 85 at the end is
// listed too, and the comma comes out as a blank.
TEST_F(I2CMasterTest, AFrameWithSeveralBadTokensShowsOneMessageFromTheFirst) {
    EXPECT_EQ(master->FrameTransferStr("C0 ZZ, YY 85", 2, "HardStop"), "");
    EXPECT_TRUE(slave->trace().isEmpty());
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList{"ParseByteFromHexStream: Incorrect data: ZZ YY 85\n"
                                                  "two-digit hex stream is expected\nExample: \"01 02 FF\""});
    // This flag is how a caller recognises the refusal, since the empty answer alone looks like
    // that of a plain write.
    EXPECT_FALSE(master->LastTransferOk());
}

// The bad token stands last, so an empty trace shows that the whole text is checked before the
// first byte goes out. The log lacks even the separator line that a first frame otherwise gets.
TEST_F(I2CMasterTest, RefusedFrameSendsNothingAndLogsNothing) {
    EXPECT_EQ(master->FrameTransferStr("C0 81 2FF", 4, "bad"), "");
    EXPECT_TRUE(slave->trace().isEmpty());
    EXPECT_TRUE(log.isEmpty());
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_TRUE(prompter.asked()[0].prompt.startsWith("ParseByteFromHexStream: Incorrect data: "));
}

TEST_F(I2CMasterTest, WriteThenReadReturnsTheSlavesRegistersAndLogsTheFrame) {
    slave->registers()[0x10] = char(0x12);
    slave->registers()[0x11] = char(0x0A);
    slave->registers()[0x12] = char(0xFF);
    EXPECT_EQ(master->FrameTransferStr("C0 10", 3, "GetStatus"), "12 0A FF");
    // The write of 10 sets the slave's register pointer; after a stop, a second start with C1
    // reads from there upwards. The master leaves the last byte, FF, unacknowledged, which ends
    // the read, so the minus is no error and ErrCount stays 0.
    EXPECT_EQ(slave->trace(), (QStringList{"S", "A:C0+", "W:10+", "P", "S", "A:C1+", "R:12+", "R:0A+", "R:FF-", "P"}));
    EXPECT_EQ(log, (QStringList{"==:======:                  ", "T<:000000:C0 10:3 'GetStatus", "R>:      :C1 12 0A FF"}));
    EXPECT_EQ(master->ErrCount(), 0);
    EXPECT_TRUE(slave->busIdle());

    // A write lands in the register file; nothing to read gives an empty text.
    log.clear();
    // The first data byte, 20, is again the register number, so AA lands in 0x20 and BB in 0x21.
    // The log gets no separator, because no long gap precedes this frame, and no R>: line, because
    // nothing is read.
    EXPECT_EQ(master->FrameTransferStr("C0 20 AA BB", 0, "Set"), "");
    EXPECT_EQ(quint8(slave->registers()[0x20]), 0xAA);
    EXPECT_EQ(quint8(slave->registers()[0x21]), 0xBB);
    EXPECT_EQ(log, QStringList{"T<:000000:C0 20 AA BB:0 'Set"});
}

// No register number is sent here, so the read begins at register 0 of the fresh slave.
TEST_F(I2CMasterTest, FrameWithoutDataBytesKeepsTheBlankBeforeTheColon) {
    slave->registers()[0] = char(0x5A);
    slave->registers()[1] = char(0xA5);
    EXPECT_EQ(master->FrameTransferStr("C0", 2, "text"), "5A A5");
    EXPECT_EQ(logWithTag("T<:"), QStringList{"T<:000000:C0 :2 'text"});
}

TEST_F(I2CMasterTest, AddressMaskIsOredIntoTheAddressByte) {
    // 192 is 0xC0, and 0xC0 | 0x02 gives the address byte C2. That is slave address 0x61 shifted
    // left by one, hence the new slave below. The single digit "7" is a whole token and goes out
    // as 07.
    master->setI2CAddressMask(192);
    slave.reset(new kx::sim::SimI2CSlave(0x61));
    wireSlave();
    EXPECT_EQ(master->FrameTransferStr("02 7", 0), "");
    EXPECT_EQ(slave->trace(), (QStringList{"S", "A:C2+", "W:07+", "P"}));
    // An address that does not fit a byte is reported, and the bus is left idle.
    QByteArray data(1, '\0');
    master->FrameTransferArray(200, 1, data, "");
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_TRUE(prompter.asked()[0].prompt.startsWith("6:"));
    // The escaped question marks keep the compiler from reading two of them and the bracket as a
    // trigraph, which would turn them into a square bracket.
    EXPECT_TRUE(prompter.asked()[0].prompt.endsWith("clsI2C.FrameTransferArray(200,1,?\?\?)"));
    EXPECT_TRUE(slave->busIdle());
}

TEST_F(I2CMasterTest, SlaveThatNeverAcknowledgesCountsEachByteOnce) {
    slave->setAcknowledge(false);
    EXPECT_EQ(master->FrameTransferStr("C0 81 02", 0, "x"), "");
    // A missing acknowledge does not end the frame: all three bytes are still sent, each with its
    // own Er! line and a "!" behind it in the T<: line. The Er! line writes the byte without a
    // leading zero, so 02 appears as 2 there.
    EXPECT_EQ(log, (QStringList{"==:======:                  ", "Er!Slave didn't acknowledge byte C0 of the frame",
                                "Er!Slave didn't acknowledge byte 81 of the frame",
                                "Er!Slave didn't acknowledge byte 2 of the frame", "T<:000000:C0! 81! 02!:0 'x",
                                "!3 errors counted during data transfer"}));
    EXPECT_EQ(master->ErrCount(), 3);
    EXPECT_TRUE(slave->busIdle());
    EXPECT_EQ(prompter.asked().size(), 0);
}

TEST_F(I2CMasterTest, ClockStretchedWithinTimeoutIsWaitedFor) {
    // 6 ms stays below the 10 ms Timeout, so the wait must leave neither an error count nor a
    // time-out line.
    slave->setStretchMs(6);
    slave->registers()[0] = char(0x77);
    EXPECT_EQ(master->FrameTransferStr("C0 00", 1), "77");
    EXPECT_EQ(master->ErrCount(), 0);
    EXPECT_TRUE(logWithTag(" ! ").isEmpty());
}

TEST_F(I2CMasterTest, ClockStretchedBeyondTimeoutEndsWithItsLineAndAnIdleBus) {
    slave->stretchOnce(40);  // Timeout is 10 ms
    master->FrameTransferStr("C0 81 02", 0, "s");
    const QStringList low = logWithTag(" ! ");
    ASSERT_FALSE(low.isEmpty());
    EXPECT_EQ(low.first(), " ! I2C slave holds SCL down for longer than 10[ms]");
    // The number of time-outs is left open; what has to hold is that each one logged is also
    // counted once.
    EXPECT_EQ(master->ErrCount(), low.size());
    // The slave holds the clock after the first byte, C0, so the failure shows at the byte that
    // follows, 81.
    EXPECT_TRUE(logWithTag("T<:").first().contains("81!"));
    // The time-out lines start with a blank, so the tag "!" passes them over and finds the closing
    // total.
    EXPECT_EQ(logWithTag("!").last(), QStringLiteral("!%1 errors counted during data transfer").arg(master->ErrCount()));
    EXPECT_TRUE(slave->busIdle());
    // The next frame starts clean: its start condition resynchronises the slave.
    slave->clearTrace();
    log.clear();
    EXPECT_EQ(master->FrameTransferStr("C0 05", 0, "next"), "");
    EXPECT_EQ(slave->trace(), (QStringList{"S", "A:C0+", "W:05+", "P"}));
    // The count begins anew with each frame; the errors of the stretched one are not carried over.
    EXPECT_EQ(master->ErrCount(), 0);
}

// The limit itself is still no long gap: 15000 - 5000 = 10000 ms adds no separator, 25001 - 15000
// = 10001 ms does. The first frame has no predecessor, so it gets a separator and the gap 000000.
TEST_F(I2CMasterTest, SeparatorLineFollowsAGapOfMoreThanTenSeconds) {
    vclock->setMs(5000);
    master->FrameTransferStr("C0 01", 0, "a");
    vclock->setMs(15000);  // exactly 10000 ms later
    master->FrameTransferStr("C0 02", 0, "b");
    vclock->setMs(25001);  // 10001 ms later
    master->FrameTransferStr("C0 03", 0, "c");
    EXPECT_EQ(log, (QStringList{"==:======:                  ", "T<:000000:C0 01:0 'a", "T<:010000:C0 02:0 'b",
                                "==:======:                  ", "T<:010001:C0 03:0 'c"}));
}

// Six digits are the minimum width of the gap, not a limit: 1234567 ms takes seven, and the fields
// behind it move one place to the right.
TEST_F(I2CMasterTest, LongGapKeepsAllItsDigits) {
    master->FrameTransferStr("C0 01", 0);
    vclock->advanceMs(1234567);
    master->FrameTransferStr("C0 01", 0, "late");
    EXPECT_EQ(logWithTag("T<:").last(), "T<:1234567:C0 01:0 'late");
}

TEST_F(I2CMasterTest, TransferStartedFromAnEventDuringAFrameIsRefused) {
    // A refused call returns an empty text, so this start value is what proves that the nested
    // call was made at all. It also keeps the handler from trying again at the outer frame's later
    // bytes.
    QString nested = "unset";
    QObject::connect(master.get(), &clsI2C::I2CBegin, [&] {
        if (nested == "unset")
            nested = master->FrameTransferStr("C0 99", 1, "nested");
    });
    slave->registers()[0x10] = char(0x31);
    EXPECT_EQ(master->FrameTransferStr("C0 10", 1, "outer"), "31");
    EXPECT_EQ(nested, "");
    EXPECT_FALSE(slave->trace().contains("W:99+"));
    EXPECT_EQ(logWithTag("T<:").size(), 1);
}

// Unlike a bad token, an empty text is reported as a numbered error, and the bus is not touched.
TEST_F(I2CMasterTest, EmptyFrameIsReportedAsOutOfRange) {
    EXPECT_EQ(master->FrameTransferStr("", 0), "");
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_TRUE(prompter.asked()[0].prompt.startsWith("9:"));
    EXPECT_TRUE(slave->trace().isEmpty());
}

TEST_F(I2CMasterTest, WithoutATargetNothingIsSentAndTheLogSaysWhy) {
    clsI2C fresh;  // no Init, no target chosen
    QStringList freshLog;
    QObject::connect(&fresh, qOverload<const QVariant &>(&clsI2C::logentry),
                     [&](const QVariant &line) { freshLog << line.toString(); });
    int pinEvents = 0;
    QObject::connect(&fresh, &clsI2C::I2CEvent, [&](int, int &, int &) { ++pinEvents; });
    EXPECT_EQ(fresh.FrameTransferStr("C0 81", 2, "x"), "");
    // The handler is connected, so a count of 0 means that no pin was driven or read, not that
    // nobody listened. The single log line stands in place of both the separator and the T<: line.
    EXPECT_EQ(pinEvents, 0);
    EXPECT_EQ(freshLog, QStringList{"!!!'No I2C target chosen: frame not sent"});
}

TEST_F(I2CMasterTest, FrameTransferWithAVariantArrayFillsTheReceiveSlots) {
    slave->registers()[0x40] = char(0x0B);
    // The list serves both ways: 0x40 goes out as the register number, and the slot behind it is
    // overwritten with the 0x0B read from there. The return value stays invalid because the answer
    // is in the list.
    QVariantList data{0x40, 0};
    EXPECT_FALSE(master->FrameTransfer(0x60, 1, "v", data).isValid());
    EXPECT_EQ(data, (QVariantList{0x40, 0x0B}));
}

TEST_F(I2CMasterTest, AnyFrameTextIsParsedWithoutHarmToTheBus) {
    // Random texts over the characters frames are made of, and some others.
    const QString alphabet = QStringLiteral("0123456789abcdefABCDEFxhXH ,,  \t;:-+\u00e9\u02db");
    // The fixed seed gives the same 200 texts in every run, so a failure can be repeated. The
    // unsigned arithmetic wraps round by definition, and the result is taken from the upper bits,
    // which vary more than the lowest ones.
    quint32 seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int n = 0; n < 200; ++n) {
        QString text;
        // Lengths run from 0 to 39, so the empty frame is among the possible texts.
        const int length = int(next() % 40);
        for (int i = 0; i < length; ++i)
            text += alphabet[int(next() % alphabet.size())];
        const QString answer = master->FrameTransferStr(text, qint16(next() % 3), "fuzz");
        // An answer of n bytes has two digits for each and a blank between them, 3n - 1
        // characters: 2 for one byte, 5 for two. Both leave 2 when divided by 3.
        EXPECT_TRUE(answer.isEmpty() || answer.size() % 3 == 2) << text.toStdString();
        EXPECT_TRUE(slave->busIdle()) << text.toStdString();
    }
}
