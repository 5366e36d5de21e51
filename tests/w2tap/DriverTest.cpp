// The bit protocol driver against the simulated target on the port's pins, and
// with lines operated by the host through its events.
#include "W2TapTestSupport.h"

#include <QSignalSpy>

using namespace kx;
using namespace kx::test;

namespace {

// Records the driver's events as short texts: "C" clock, "O1" data out, "I" data in,
// "R" reset, "S2:1" status update.
struct EventLog : QObject {
    explicit EventLog(clsW2TAPhw &hw) {
        QObject::connect(&hw, &clsW2TAPhw::TAPClock, this, [this] { list << "C"; });
        QObject::connect(&hw, &clsW2TAPhw::TAPDataOut, this, [this](qint32 b) { list << QStringLiteral("O%1").arg(b); });
        QObject::connect(&hw, &clsW2TAPhw::TAPDataIn, this, [this](qint32 &b) {
            list << "I";
            if (!answers.isEmpty())
                b = answers.takeFirst();
        });
        QObject::connect(&hw, &clsW2TAPhw::TAPReset, this, [this] { list << "R"; });
        QObject::connect(&hw, &clsW2TAPhw::StatusUpdate, this,
                [this](qint32 s, qint16 c) { status << QStringLiteral("%1:%2").arg(s).arg(c); });
    }
    int count(const QString &e) const { return int(list.count(e)); }
    QStringList list, status;
    QList<qint32> answers;
};

} // namespace

class DriverTest : public W2TapTest {
protected:
    void SetUp() override {
        W2TapTest::SetUp();
        hw.Init(&lpt);
        // Enabling the port's inversion masks gave the clock a pulse: the device starts afresh.
        target.resync();
        target.clearRecord();
        port.clearTrace();
    }
    clsW2TAPhw hw;
    clsW2TAPhw::LenBits bits(int code) { return {code & 1, (code >> 1) & 1}; }
};

TEST_F(DriverTest, InitPreparesThePortAndTheLines) {
    clsW2TAPhw fresh;
    EXPECT_EQ(fresh.DRtimeout(), 0);
    EXPECT_EQ(fresh.DWtimeout(), 0);
    EXPECT_FALSE(fresh.FastClockPulse());
    EXPECT_EQ(fresh.LPT2TARst(), -1);
    EXPECT_EQ(hw.DRtimeout(), 1000);
    EXPECT_EQ(hw.DWtimeout(), 1000);
    EXPECT_TRUE(hw.FastClockPulse());
    EXPECT_TRUE(lpt.SuppressLog());
    EXPECT_TRUE(lpt.InversionMaskEnabled());
    EXPECT_TRUE(lpt.SuppressStrobePulse());
    // Clock and data out idle high at the pins.
    EXPECT_EQ(target.dataIn(), 1);
    EXPECT_EQ(target.pulses(), 0);
    hw.setDRtimeout(-5);
    hw.setDWtimeout(-1);
    EXPECT_EQ(hw.DRtimeout(), 1000);
    EXPECT_EQ(hw.DWtimeout(), 1000);
}

TEST_F(DriverTest, FramesAtThePins) {
    target.setRegister(0x5A, bytes({0x0A, 0xFF}));
    target.setPollsBeforeAnswer(2);
    hw.AddrWrite(0x5A);
    EXPECT_EQ(target.pulses(), 12);
    // Start, instruction 1 1, the address least significant bit first, stop.
    EXPECT_EQ(target.sampledBits(), QList<int>({1, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1}));
    EXPECT_EQ(hw.AddrRead(), 0x5A);
    EXPECT_EQ(target.pulses(), 24);

    QByteArray out = bytes({0x01, 0xA0});
    EXPECT_EQ(hw.DataWrite(bits(1), 2, out), 2);
    QByteArray in(2, '\0');
    target.setRegister(0x5A, bytes({0x0A, 0xFF}));
    EXPECT_EQ(hw.DataRead(bits(1), 2, in), 2);
    EXPECT_EQ(in, bytes({0x0A, 0xFF}));
    EXPECT_EQ(target.frameTexts(), QStringList({"AW 5A", "AR 5A", "DW[1] 01 A0 p3", "DR[1] 0A FF p3"}));
    // 6 + 8 per byte + 3 polls each.
    EXPECT_EQ(target.frames().at(2).pulses, 6 + 16 + 3);
    EXPECT_EQ(target.frames().at(3).pulses, 6 + 3 + 16);
    EXPECT_EQ(target.registerAt(0x5A), bytes({0x0A, 0xFF}));
}

TEST_F(DriverTest, AcknowledgedAtTheFirstPoll) {
    QSignalSpy status(&hw, &clsW2TAPhw::StatusUpdate);
    QByteArray out = bytes({0x33});
    EXPECT_EQ(hw.DataWrite(bits(0), 1, out), 1);
    EXPECT_EQ(target.pulses(), 15);
    EXPECT_EQ(target.frameTexts(), QStringList({"DW[0] 33 p1"}));
    QStringList seen;
    for (const auto &args : status)
        seen << QStringLiteral("%1:%2").arg(args.at(0).toInt()).arg(args.at(1).toInt());
    EXPECT_EQ(seen, QStringList({"2:0", "2:1", "-1:0", "2:1"}));
}

TEST_F(DriverTest, TimeOutsAndEmptyFrames) {
    // No poll at all: the frame ends with its stop pulse and times out.
    hw.setDWtimeout(0);
    QByteArray out = bytes({0x33});
    port.clearTrace();
    EXPECT_EQ(hw.DataWrite(bits(0), 1, out), -1);
    EXPECT_EQ(target.pulses(), 14);
    for (const auto &a : port.trace())
        EXPECT_TRUE(a.write) << "data in was read";

    // A device that never answers: DRtimeout polls, then -1.
    target.resync();
    target.clearRecord();
    target.setPollsBeforeAnswer(-1);
    hw.setDRtimeout(7);
    QByteArray in(1, '\x55');
    EXPECT_EQ(hw.DataRead(bits(0), 1, in), -1);
    EXPECT_EQ(target.pulses(), 6 + 7);
    EXPECT_EQ(in, bytes({0x55}));

    // Length 0: no data bits.
    target.resync();
    target.clearRecord();
    target.setPollsBeforeAnswer(0);
    target.setDataBytes(0);
    hw.setDWtimeout(1000);
    EXPECT_EQ(hw.DataWrite(bits(0), 0, out), 0);
    EXPECT_EQ(hw.DataRead(bits(0), 0, in), 0);
    EXPECT_EQ(target.frameTexts(), QStringList({"DW[0] p1", "DR[0] p1"}));
}

TEST_F(DriverTest, LengthBitsOtherThanZeroOrOneKeepDataOut) {
    QByteArray none;
    target.setDataBytes(0);
    hw.DataWrite({2, 0}, 0, none);
    // Start 1, instruction 1 0, length bits: unchanged (0 from the instruction), 0.
    EXPECT_EQ(target.sampledBits().mid(0, 5), QList<int>({1, 1, 0, 0, 0}));
    EXPECT_EQ(target.pulses(), 7);
}

TEST_F(DriverTest, RefusedArgumentsMoveNoLine) {
    QByteArray small(2, '\0');
    EXPECT_EQ(errorOf([&] { hw.DataWrite(bits(0), -1, small); }), 5);
    EXPECT_EQ(errorOf([&] { hw.DataRead(bits(0), 3, small); }), 9);
    EXPECT_TRUE(port.trace().isEmpty());
}

TEST_F(DriverTest, FastPulseIsTwoWritesOfTheClock) {
    hw.AddrWrite(0x00);
    const int fast = int(ctrlWrites().size());
    target.clearRecord();
    port.clearTrace();
    hw.setFastClockPulse(false);
    hw.AddrWrite(0x00);
    const int slow = int(ctrlWrites().size());
    EXPECT_EQ(target.frameTexts(), QStringList({"AW 00"}));
    // Per pulse: 0 and its automatic turn back, then 1; or 0, then 1.
    EXPECT_EQ(fast - slow, 12);
}

TEST_F(DriverTest, LinesOperatedByTheHost) {
    hw.setLPT2TAClk(-1);
    hw.setLPT2TADin(-1);
    hw.setLPT2TADout(-1);
    hw.setLPT2TARst(-1);
    EventLog events(hw);
    hw.AddrWrite(0x05);
    QStringList expected = {"C", "O1", "C", "C"};
    for (int k = 0; k < 8; ++k)
        expected << QStringLiteral("O%1").arg((0x05 >> k) & 1) << "C";
    expected << "O1" << "C";
    EXPECT_EQ(events.list, expected);
    EXPECT_EQ(events.count("C"), 12);
    EXPECT_TRUE(port.trace().isEmpty());

    // No answer to a read: the last data-in state (1 after creation).
    events.list.clear();
    EXPECT_EQ(hw.AddrRead(), 0xFF);
    // -1 and 2 are not 1.
    events.answers = {-1, 2, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(hw.AddrRead(), 0xFC);
    events.answers = {2, -1, 1};
    QByteArray out = bytes({0x01});
    EXPECT_EQ(hw.DataWrite(bits(0), 1, out), 1);
    hw.Reset(5);
    EXPECT_EQ(events.list.last(), QStringLiteral("R"));
}

TEST_F(DriverTest, ResetPulsesTheResetLine) {
    hw.setLPT2TARst(sig_2_D0);
    target.setSignals(23, 17, 22, sig_2_D0);
    const double before = vclock->nowMs();
    hw.Reset(5);
    EXPECT_DOUBLE_EQ(vclock->nowMs() - before, 5.0);
    EXPECT_EQ(target.frameTexts(), QStringList({"RESET"}));
    EXPECT_EQ(port.writesTo(0x378), QList<quint8>({0x00, 0x01}));
    EXPECT_EQ(target.pulses(), 0);
}

TEST_F(DriverTest, DirectBits) {
    EXPECT_EQ(hw.SendOneReadBit(), 1);
    EXPECT_EQ(hw.SendZeroReadBit(), 1);
    EXPECT_EQ(target.sampledBits(), QList<int>({1, 0}));
    EXPECT_EQ(hw.dataOutState(), 1);
    EXPECT_EQ(hw.ReadDin(true), 1);
    EXPECT_EQ(target.pulses(), 2);
}

TEST_F(DriverTest, APortThatRefusesTheLineRaisesItsError) {
    hw.setLPT2TADout(sig_11_Status_Busy);
    EXPECT_EQ(errorOf([&] { hw.AddrWrite(1); }), 1001);
    hw.setLPT2TADout(sig_Ctrl_16_Initiate);
    hw.setLPT2TAClk(sig_10_Status_Ack);
    EXPECT_EQ(errorOf([&] { hw.AddrWrite(1); }), 1001);
    // The refused clock write left no pulse armed for the port's next writer.
    EXPECT_FALSE(lpt.Pulse());
}
