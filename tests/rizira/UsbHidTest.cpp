// The HID transport against the simulated box: report bytes, stale bytes, speed
// clamps, status decoding, time-outs, discovery and handle keeping.
#include "RizIraFixture.h"

#include "kxError.h"

using namespace kx::test;
using kx::sim::ScriptedPrompter;

namespace {

// Drives the static UsbHid functions against the simulated box and compares the raw reports with
// what the functions return, remember, log and list as traffic. A command is copied into an output
// buffer that outlives the call, goes out behind a zero report id, and a status reply is decoded
// into six texts whose values are remembered for later calls. That state is static and shared, so
// tests call resetForTests() for a fresh start and must then find the device again before sending.
// The last tests need no simulated box: they check the report descriptor parser and the real HID
// back end.
class UsbHidTest : public RizIraTest {
protected:
    void SetUp() override {
        RizIraTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without an
        // open box.
        ASSERT_TRUE(UsbHid::FindRizIraDevice());
        box->clearRecords();
    }
};

TEST_F(UsbHidTest, CommandsWriteTheBoxReportsExactly) {
    struct Case {
        const char *what;
        std::function<void()> call;
        QByteArray command;   // the command part, padded to what the report carries
    };
    // SetSpeed takes the speed by reference because it may write back a clamped value, hence a
    // local variable in each call. 65536 is 0x010000 and its bytes 00 00 01 show that bits 23 to
    // 16 come last.
    const QList<Case> cases = {
        {"select LIN", [] { UsbHid::HidSelectChannel(QStringLiteral("LIN Selected")); }, bytes({0x5A, 0x21, 0x00})},
        {"select I2C", [] { UsbHid::HidSelectChannel(QStringLiteral("I2C")); }, bytes({0x5A, 0x21, 0x01})},
        {"LIN 19200", [] { qint32 s = 19200; UsbHid::SetSpeed(QStringLiteral("LIN Selected"), s); },
         bytes({0x5A, 0x23, 0x4B, 0x00, 0x00})},
        {"I2C 65536", [] { qint32 s = 65536; UsbHid::SetSpeed(QStringLiteral("I2C"), s); },
         bytes({0x5A, 0x24, 0x00, 0x00, 0x01})},
        {"I2C 100000", [] { qint32 s = 100000; UsbHid::SetSpeed(QStringLiteral("I2C"), s); },
         bytes({0x5A, 0x24, 0x86, 0xA0, 0x01})},
        {"status", [] { UsbHid::HidGetStatus(); }, bytes({0x5A, 0x20})},
    };
    for (const Case &c : cases) {
        box->clearRecords();
        UsbHid::resetForTests();   // fresh output data, so no stale bytes
        // The reset clears the connected flag, and without it the call would show a message box
        // and write nothing.
        ASSERT_TRUE(UsbHid::FindRizIraDevice());
        box->clearRecords();
        c.call();
        ASSERT_EQ(box->written().size(), 1) << c.what;
        const QByteArray report = box->written().first();
        // One report id byte and 17 data bytes.
        EXPECT_EQ(report.size(), 18) << c.what;
        EXPECT_EQ(quint8(report.at(0)), 0) << c.what;
        EXPECT_EQ(report.mid(1), c.command + QByteArray(17 - c.command.size(), '\0')) << c.what;
    }
    // The box keeps its channel across the resets, so this holds only while "select I2C" is the
    // last selection before the status case.
    EXPECT_EQ(UsbHid::ChannelText(), QStringLiteral("I2C Selected"));  // from the status reply
}

TEST_F(UsbHidTest, ShortCommandKeepsTheBytesOfEarlierCommands) {
    // 17 bytes first, then a 16-byte LIN transmit, then get status.
    UsbHid::WriteHidReport(QByteArray(17, char(0x77)));
    QByteArray lin(16, '\0');
    for (int i = 0; i < 16; ++i)
        lin[i] = char(0x10 + i);
    // Overwrites the first 16 data bytes and leaves the 0x77 in the 17th.
    UsbHid::WriteHidReport(lin);
    UsbHid::WriteHidReport(bytes({0x5A, 0x20}));
    const QByteArray last = box->written().last().mid(1);
    // Two command bytes, then 0x12 to 0x1F from the LIN transmit, then the 0x77 of the first
    // write: 2 + 14 + 1 = 17.
    QByteArray expected = bytes({0x5A, 0x20}) + lin.mid(2) + QByteArray(1, char(0x77));
    EXPECT_EQ(last, expected);
    // With the report id, 17 bytes fill the report; one more is refused with an exception instead
    // of being cut off.
    EXPECT_THROW(UsbHid::WriteHidReport(QByteArray(18, 'x')), kx::Error);
}

TEST_F(UsbHidTest, TrafficListShowsEveryReport) {
    UsbHid::HidGetStatus();
    const QStringList t = UsbHid::TrafficLines();
    ASSERT_GE(t.size(), 3);
    EXPECT_EQ(t.at(0), QStringLiteral("= SEND ======================"));
    EXPECT_TRUE(t.at(1).startsWith(QStringLiteral(" 00 5A 20 00")));
    // The reply repeats the command byte and follows it with the firmware, 0x12 for version 1.2.
    EXPECT_TRUE(t.at(2).startsWith(QStringLiteral(" 00 5A 20 12")));
    box->timeoutReads();
    UsbHid::HidGetStatus();
    const QStringList t2 = UsbHid::TrafficLines();
    EXPECT_EQ(t2.at(t2.size() - 2), QStringLiteral("Readfile timeout"));
    // A read that times out is still listed, as a whole report of zeros below its notice.
    EXPECT_EQ(t2.last(), QString(QStringLiteral(" 00")).repeated(18));
    // Collecting the lines must not bring the traffic window up.
    EXPECT_TRUE(UsbHid::TrafficForm()->isHidden());
}

TEST_F(UsbHidTest, I2CSpeedClampsWithTheirBoxes) {
    struct Case {
        quint8 firmware;
        qint32 asked;
        qint32 set;
        const char *title;
        const char *text;
    };
    // The limits depend on the firmware: 3900 to 375000 from version 1.2 on, 1300 to 25000 for 1.0
    // and 1.1. A null title marks a speed within the limits, which shows no message box.
    const Case cases[] = {
        {0x12, 400000, 375000, "3.9kbps <= I2C Speed <= 375kbps",
         "I2C speed can not be set higher than 375000bps.\r\nSpeed will be set to maximum (= 375000bps)."},
        {0x12, 2000, 3900, "3.9kbps <= I2C Speed <= 375kbps",
         "I2C speed can not be set lower than 3900bps.\r\nSpeed will be set to minimum (= 3900bps)."},
        {0x11, 30000, 25000, "1.3kbps <= I2C Speed <= 25kbps",
         "RizIra version has to be 1.2 or higher to be able to set the I2C speed above 25000bps.\r\n"
         "Contact Norbeck Devices for more information."},
        {0x10, 1000, 1300, "1.3kbps <= I2C Speed <= 25kbps",
         "I2C speed can not be set lower than 1300bps.\r\nSpeed will be set to minimum (= 1300bps)."},
        {0x11, 20000, 20000, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        box->setFirmware(c.firmware);
        UsbHid::HidGetStatus();   // learns the firmware
        // Drops the status request, so that the one report counted below is the speed command.
        box->clearRecords();
        prompter.clear();
        qint32 speed = c.asked;
        UsbHid::SetSpeed(QStringLiteral("I2C"), speed);
        // The caller's variable takes the clamped value, and the same value is remembered for a
        // reconnect.
        EXPECT_EQ(speed, c.set) << c.asked;
        EXPECT_EQ(UsbHid::RememberedI2CSpeed(), c.set);
        ASSERT_EQ(box->written().size(), 1) << c.asked;
        const QByteArray cmd = box->lastCommand();
        // Puts the speed together again from its byte order on the wire: 25000 is 0x0061A8,
        // arrives as 61 A8 00 and gives 0x6100 | 0xA8 | 0.
        const qint32 sent = (quint8(cmd.at(2)) << 8) | quint8(cmd.at(3)) | (quint8(cmd.at(4)) << 16);
        EXPECT_EQ(sent, c.set);
        if (c.title) {
            ASSERT_EQ(prompter.count(ScriptedPrompter::Asked::MsgBox), 1) << c.asked;
            EXPECT_EQ(prompter.last()->title, QString::fromUtf8(c.title));
            EXPECT_EQ(prompter.last()->prompt, QString::fromUtf8(c.text));
        } else {
            EXPECT_EQ(prompter.count(ScriptedPrompter::Asked::MsgBox), 0);
        }
    }
    // 375000 itself: bits 23 to 16 go in the last byte.
    qint32 s = 375000;
    // The last case left firmware 1.1 behind, under which 375000 would be cut to 25000.
    box->setFirmware(0x12);
    UsbHid::HidGetStatus();
    UsbHid::SetSpeed(QStringLiteral("I2C"), s);
    EXPECT_EQ(box->lastCommand().left(5), bytes({0x5A, 0x24, 0xB8, 0xD8, 0x05}));
}

TEST_F(UsbHidTest, LinRateOutOfRangeIsOnlyLogged) {
    qint32 r = 19200;
    // Gives the remembered rate a valid value first, so that the loop can show that bad rates
    // leave it alone.
    UsbHid::SetSpeed(QStringLiteral("LiN"), r);
    box->clearRecords();
    // The values just outside 2000 to 35000, and 0, which is what a reconnect passes when no rate
    // is remembered.
    for (qint32 bad : {1999, 35001, 0}) {
        qint32 v = bad;
        UsbHid::SetSpeed(QStringLiteral("LiN"), v);
        // Unlike an I2C speed, a LIN rate out of range is neither clamped nor written back.
        EXPECT_EQ(v, bad);
    }
    EXPECT_TRUE(box->written().isEmpty());
    EXPECT_EQ(UsbHid::RememberedLinRate(), 19200);
    EXPECT_TRUE(prompter.asked().isEmpty());
    EXPECT_TRUE(logged(QStringLiteral("UsbHID.SetSpeed (LiN): 2000 <= LIN Baudrate <= 35000")));
    // A channel text naming neither channel sends nothing.
    qint32 x = 9600;
    UsbHid::SetSpeed(QStringLiteral("SPI"), x);
    EXPECT_TRUE(box->written().isEmpty());
}

TEST_F(UsbHidTest, StatusRepliesDecode) {
    struct Case {
        quint8 firmware;
        quint8 flags;
        quint32 lin;
        quint32 i2c;
        QStringList texts;
    };
    // Bit 0 of the flags is the channel and bit 2 gives "LIN INH low"; 0x0A, with bits 1 and 3,
    // reads as a slave. In the old firmware case 0x1ABCD loses its top byte and 0xABCD is 43981.
    const Case cases[] = {
        {0x12, 0x05, 19200, 10000, {"1.2", "LIN INH low", "LIN Master", "I2C Selected", "19200", "10000"}},
        {0x12, 0x0A, 9600, 100000, {"1.2", "LIN INH High", "LIN Slave", "LIN Selected", "9600", "100000"}},
        // Old firmware: byte 9 is not part of the I2C speed.
        {0x11, 0x00, 19200, 0x1ABCD, {"1.1", "LIN INH High", "LIN Master", "LIN Selected", "19200", "43981"}},
    };
    for (const Case &c : cases) {
        box->setFirmware(c.firmware);
        // Bit 0 is masked out because the channel is set by a select command below, as it would be
        // in use.
        box->setFlags(c.flags & ~1);
        box->setSpeeds(c.lin, c.i2c);
        // Sent for LIN as well, since the box would otherwise stay on the I2C channel of the first
        // case.
        UsbHid::HidSelectChannel((c.flags & 1) ? QStringLiteral("I2C") : QStringLiteral("LiN"));
        EXPECT_EQ(UsbHid::HidGetStatus(), c.texts);
        EXPECT_EQ(UsbHid::FirmwareText(), c.texts.at(0));
        EXPECT_EQ(UsbHid::ChannelText(), c.texts.at(3));
    }
}

TEST_F(UsbHidTest, TimedOutStatusRemembersNothing) {
    UsbHid::HidGetStatus();
    box->timeoutReads();
    const QStringList t = UsbHid::HidGetStatus();
    // The texts are those of a reply of zeros, so a caller cannot tell a time-out from them and
    // has to look at LastTransferCode().
    EXPECT_EQ(t, QStringList({"0.0", "LIN INH High", "LIN Master", "LIN Selected", "0", "0"}));
    // The good status at the start stays remembered; storing the zeros would make a later
    // reconnect resend speeds of 0.
    EXPECT_EQ(UsbHid::FirmwareText(), QStringLiteral("1.2"));
    EXPECT_EQ(UsbHid::RememberedLinRate(), 19200);
    EXPECT_EQ(UsbHid::RememberedI2CSpeed(), 100000);
    EXPECT_EQ(UsbHid::LastTransferCode(), UsbHid::Transfer_ReceiveTimeout);
}

TEST_F(UsbHidTest, ReadsOfAnyLengthAndContentAreBounded) {
    // Short, empty, oversized and noisy replies: no crash, never more than the
    // input report length, the bytes not sent read as zero.
    const QList<QByteArray> reports = {QByteArray(), bytes({0}), bytes({0, 0x5A, 0x20, 0x12}),
                                       QByteArray(64, char(0xFF)), QByteArray(18, char(0x80))};
    for (const QByteArray &r : reports) {
        box->queueRawReport(r);
        int got = -1;
        int code = -1;
        const QByteArray buf = UsbHid::ReadHidReport(&got, &code);
        EXPECT_EQ(buf.size(), 18);
        // The count is what arrived, cut to the report length: the 64-byte reply gives 18, the
        // 4-byte one gives 4 and leaves 14 zeros behind it.
        EXPECT_EQ(got, qMin<int>(r.size(), 18));
        EXPECT_EQ(buf.mid(got), QByteArray(18 - got, '\0'));
        // Queued a second time because the read above has used up the first copy.
        box->queueRawReport(r);
        const QStringList t = UsbHid::HidGetStatus();
        EXPECT_EQ(t.size(), 6);
    }
}

TEST_F(UsbHidTest, NotConnectedShowsItsBoxAndSendsNothing) {
    UsbHid::resetForTests();   // connected flag false, nothing open
    box->clearRecords();
    qint32 s = 100000;
    UsbHid::SetSpeed(QStringLiteral("I2C"), s);
    UsbHid::HidSelectChannel(QStringLiteral("I2C"));
    // Still six entries, but empty ones, so callers can index the list without a box.
    EXPECT_EQ(UsbHid::HidGetStatus(), QStringList(6, QString()));
    EXPECT_TRUE(box->written().isEmpty());
    // One for each of the three calls; none of them stays silent.
    ASSERT_EQ(prompter.count(ScriptedPrompter::Asked::MsgBox), 3);
    for (const auto &a : prompter.asked())
        EXPECT_EQ(a.title, QStringLiteral("RizIra not connected!"));
    EXPECT_EQ(UsbHid::LastTransferCode(), UsbHid::Transfer_NoBox);
}

TEST_F(UsbHidTest, DiscoveryKeepsOneOpenDevice) {
    UsbHid::resetForTests();
    box->addOtherDevice(0x046D, 0xC077);
    box->addOtherDevice(0x10C4, 0x0001);
    // A difference is checked because SetUp has already opened the box once.
    const int opens = box->openCount();
    EXPECT_TRUE(UsbHid::FindRizIraDevice());
    // A single open means that the two other devices were passed over by their ids and not tried.
    EXPECT_EQ(box->openCount(), opens + 1);
    // Rediscovering while the box is open and present reopens nothing.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(UsbHid::FindRizIraDevice());
    EXPECT_EQ(box->openCount(), opens + 1);
    EXPECT_EQ(box->liveHandles(), 1);
    // Replugged: the dead device goes before the new one is held.
    box->unplug();
    // No events are pumped after the unplug, so the search alone notices the loss and closes the
    // dead handle.
    EXPECT_FALSE(UsbHid::FindRizIraDevice());
    EXPECT_EQ(box->liveHandles(), 0);
    EXPECT_TRUE(UsbHid::IsRizIraConnected());   // only a device change clears it
    EXPECT_TRUE(logged(QStringLiteral(" Device not found.")));
    box->plug();
    EXPECT_TRUE(UsbHid::FindRizIraDevice());
    EXPECT_EQ(box->liveHandles(), 1);
    UsbHid::CloseHidHandles();
    EXPECT_EQ(box->liveHandles(), 0);
}

TEST_F(UsbHidTest, WriteFailureAndVanishedDeviceAreReported) {
    box->failWrites();
    // Clears what earlier transfers left, so that the code read next belongs to this write.
    UsbHid::ClearTransferCode();
    EXPECT_FALSE(UsbHid::WriteHidReport(bytes({0x5A, 0x20})));
    EXPECT_EQ(UsbHid::LastTransferCode(), UsbHid::Transfer_WriteError);
    // The heading is last but one, with the report's bytes after it: a failed write is listed like
    // a good one.
    EXPECT_EQ(UsbHid::TrafficLines().at(UsbHid::TrafficLines().size() - 2),
              QStringLiteral("= SEND ======================"));
    box->unplug();
    int code = 0;
    int got = -1;
    UsbHid::ReadHidReport(&got, &code);
    EXPECT_EQ(code, UsbHid::Transfer_NoBox);
    // Starting from -1 shows that the count is set to 0 even when there is no box to read.
    EXPECT_EQ(got, 0);
}

TEST(HidReportDescriptor, LengthsIncludeTheReportId) {
    // Usage page, collection, 17 input bytes, 17 output bytes, end collection.
    const QByteArray d = bytes({0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x11, 0x09, 0x01,
                                0x81, 0x02, 0x95, 0x11, 0x09, 0x01, 0x91, 0x02, 0xC0});
    // Size 8 times count 0x11 is 17 bytes, and the report id makes 18. A kind the descriptor does
    // not declare stays 0 and gets no id byte.
    const auto len = kx::hid::parseReportLengths(d);
    EXPECT_EQ(len.input, 18);
    EXPECT_EQ(len.output, 18);
    EXPECT_EQ(len.feature, 0);
    // Truncated or garbage descriptors do not read past their end.
    for (int n = 0; n < d.size(); ++n)
        (void)kx::hid::parseReportLengths(d.left(n));
    (void)kx::hid::parseReportLengths(QByteArray(7, char(0xFE)));
}

// One short item with a four-byte value (HID item prefixes are tag | 3).
QByteArray item4(quint8 tag, quint32 value) {
    // The low two bits of a short item's prefix give its data size, and the code 3 stands for four
    // bytes.
    QByteArray b(1, char(tag | 3));
    // Item values are little-endian: 0x0FFFFFFF becomes FF FF FF 0F.
    for (int k = 0; k < 4; ++k)
        b.append(char((value >> (8 * k)) & 0xFF));
    return b;
}

// Report Size, Report Count and one main item (0x80 input, 0x90 output, 0xB0 feature).
QByteArray reportField(quint32 size, quint32 count, quint8 main) {
    // Size and count stay in force after the main item, so repeating just the main item adds
    // another field of the same size.
    return item4(0x74, size) + item4(0x94, count) + bytes({main | 1, 0x02});
}

TEST(HidReportDescriptor, LengthsBeyondTheBoundCountAsUntold) {
    struct Case {
        const char *what;
        QByteArray descriptor;
        int input, output, feature;
    };
    // The bound is 4096 bytes with the id: 4095 + 1 passes, 4096 + 1 gives 0. It applies to each
    // kind by itself, so an oversized input leaves the output at 18. Multiplied in 32 bits,
    // 0xFFFFFFFF times 0xFFFFFFFF would wrap to 1 and look like a tiny report. Fields under one
    // report id add up, while different ids compete: 17 and 100 bytes give 101. One id beyond the
    // bound turns the whole kind to 0.
    const QList<Case> cases = {
        {"longest accepted report", reportField(8, 4095, 0x80), 4096, 0, 0},
        {"one byte longer", reportField(8, 4096, 0x80), 0, 0, 0},
        {"268 MB input report", reportField(8, 0x0FFFFFFF, 0x80) + reportField(8, 17, 0x90), 0, 18, 0},
        {"size times count wraps in 32 bits", reportField(0xFFFFFFFF, 0xFFFFFFFF, 0x80), 0, 0, 0},
        {"sum of fields beyond 32 bits",
         reportField(0x8000, 0x8000, 0x90) + bytes({0x91, 0x02}) + reportField(8, 17, 0x80), 18, 0, 0},
        {"sum of many fields wraps in 64 bits",
         reportField(0xFFFFFFFF, 0xFFFFFFFF, 0xB0) + bytes({0xB1, 0x02}).repeated(3), 0, 0, 0},
        {"report ids: the longest counts",
         item4(0x84, 1) + reportField(8, 17, 0x80) + item4(0x84, 2) + reportField(8, 100, 0x80), 101, 0, 0},
        {"report ids: one beyond the bound", item4(0x84, 1) + reportField(8, 17, 0x80) + item4(0x84, 0xFFFFFFFF) +
         reportField(16, 0x7FFFFFFF, 0x80), 0, 0, 0},
    };
    for (const Case &c : cases) {
        const auto len = kx::hid::parseReportLengths(c.descriptor);
        EXPECT_EQ(len.input, c.input) << c.what;
        EXPECT_EQ(len.output, c.output) << c.what;
        EXPECT_EQ(len.feature, c.feature) << c.what;
    }
}

TEST_F(UsbHidTest, ReportLengthsBeyondTheBoundFallBackToTheBoxLength) {
    struct Case {
        int declaredIn, declaredOut;
        int in, out;
    };
    // A length beyond 4096 is replaced by the box's own 18, each direction by itself. 4096 is
    // still accepted, and so is 17, though it is shorter than 18.
    const QList<Case> cases = {
        {18, 18, 18, 18},
        {1 << 20, 18, 18, 18},   // a megabyte per read, logged byte by byte
        {4097, 1 << 30, 18, 18},
        {4096, 17, 4096, 17},
    };
    for (const Case &c : cases) {
        const QString what = QStringLiteral("%1/%2").arg(c.declaredIn).arg(c.declaredOut);
        box->setReportLengths(c.declaredIn, c.declaredOut);
        // Forgets the open device, so that the next search opens it again and reads the new
        // lengths.
        UsbHid::resetForTests();
        // Emptied for each case, because a length line from an earlier case would satisfy the log
        // check below.
        if (auto *w = kx::logConsole().window(false))
            w->lines().clear();
        ASSERT_TRUE(UsbHid::FindRizIraDevice()) << qPrintable(what);
        EXPECT_EQ(UsbHid::InputReportByteLength(), c.in) << qPrintable(what);
        EXPECT_EQ(UsbHid::OutputReportByteLength(), c.out) << qPrintable(what);
        EXPECT_TRUE(logged(QStringLiteral("  Input Report Byte Length: %1").arg(c.in))) << qPrintable(what);
        box->clearRecords();
        EXPECT_EQ(UsbHid::HidGetStatus().value(0), QStringLiteral("1.2")) << qPrintable(what);
        ASSERT_EQ(box->read().size(), 1) << qPrintable(what);
        // The accepted length governs the transfers themselves, not just the two getters.
        EXPECT_EQ(box->read().first().size(), c.in) << qPrintable(what);
        EXPECT_EQ(box->written().first().size(), c.out) << qPrintable(what);
    }
}

TEST(HidApiBackend, EnumeratesOpensAndWatchesSafely) {
    // Whatever HID devices this machine has; no box is needed.
    auto b = kx::hid::createHidApiBackend();
    // With no HID device attached the loop does not run and the test still passes.
    for (const auto &d : b->enumerate())
        EXPECT_FALSE(d.path.isEmpty());
    // A path that cannot be opened gives null and an error text, not an exception.
    EXPECT_EQ(b->open(QStringLiteral("/dev/no-such-hidraw")), nullptr);
    EXPECT_FALSE(b->lastError().isEmpty());
    b->startWatching([] {});
    b->stopWatching();
    // Checked only after the stop, as whether watching can start may depend on the machine.
    EXPECT_FALSE(b->watching());
}

} // namespace
