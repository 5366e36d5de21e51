// The public class: the buffer, refused arguments, the host-operated lines and
// the window's life.
#include "W2TapTestSupport.h"

#include <QPointer>

using namespace kx;
using namespace kx::test;

class W2TapFacade : public W2TapFacadeTest {};

TEST_F(W2TapFacade, Buffer) {
    // A C++ array has no lower bound of its own: the first element goes to index 0.
    tap.CopyData(bytes({0x01, 0x02, 0x03}));
    EXPECT_EQ(tap.Data().left(4), bytes({0x01, 0x02, 0x03, 0x00}));
    EXPECT_EQ(tap.Data().size(), 8192);
    tap.CopyData(bytes({0x09, 0x08, 0x07}), 2);
    EXPECT_EQ(tap.Data().left(3), bytes({0x09, 0x08, 0x03}));
    tap.setDataByte(8191, 0xEE);
    EXPECT_EQ(tap.DataByte(8191), 0xEE);
    const QByteArray before = tap.Data();
    for (auto fn : std::initializer_list<std::function<void()>>{
             [&] { tap.setDataByte(8192, 1); }, [&] { (void)tap.DataByte(-1); },
             [&] { tap.CopyData(QByteArray(8193, '\x11')); }, [&] { tap.CopyData(bytes({1, 2}), 3); },
             [&] { tap.CopyData(bytes({1, 2}), -1); }}) {
        EXPECT_EQ(errorOf(fn), 9);
        EXPECT_EQ(tap.Data(), before);
    }
}

TEST_F(W2TapFacade, RefusedTransfersMoveNoLine) {
    EXPECT_EQ(errorOf([&] { tap.DataRead(0, 8193); }), kObjectErrorBase + 512 + 101);
    EXPECT_EQ(w().status(), QStringLiteral("Data stream overflow"));
    EXPECT_EQ(errorOf([&] { tap.DataWrite(0, -1); }), 5);
    EXPECT_EQ(errorOf([&] { tap.DataRead(4, 1); }), 5);
    EXPECT_TRUE(port.trace().isEmpty());
    EXPECT_EQ(w().transferLength(), 1);
    // 8192 bytes are accepted.
    target.setDataBytes(8192);
    EXPECT_EQ(errorOf([&] { tap.DataRead(0, 8192); }), 0);
    EXPECT_EQ(w().definedBytes(), 8192);
}

TEST_F(W2TapFacade, HostOperatedLines) {
    tap.setLPT2TAClk(sig_NoSignal);
    tap.setLPT2TADin(sig_NoSignal);
    tap.setLPT2TADout(sig_NoSignal);
    QMap<int, int> counts;
    QObject::connect(&tap, &clsW2TAP::TAPComm, &tap, [&](eCommEvents e, const QVariant &, QVariant &) { ++counts[e]; });
    port.clearTrace();
    tap.AddressWrite(0x5A);
    EXPECT_EQ(counts.value(eTAPClock), 12);
    EXPECT_EQ(counts.value(eTAPDout), 10);
    EXPECT_TRUE(port.trace().isEmpty());
    EXPECT_EQ(target.frameTexts(), QStringList({"AW 5A"}));
    target.setAddressRegister(0xC3);
    EXPECT_EQ(tap.AddressRead(), 0xC3);
    // A host that answers 0 to every read: the write times out.
    QObject::disconnect(&tap, &clsW2TAP::TAPComm, nullptr, nullptr);
    QObject::connect(&tap, &clsW2TAP::TAPComm, &tap, [](eCommEvents e, const QVariant &, QVariant &r) {
        if (e == eTAPDin)
            r = 0;
    });
    hw().setDWtimeout(4);
    EXPECT_EQ(errorOf([&] { tap.DataWrite(0, 0); }), kObjectErrorBase + 512 + 100);
    // A text that is no number is an error of the host's answer.
    QObject::disconnect(&tap, &clsW2TAP::TAPComm, nullptr, nullptr);
    QObject::connect(&tap, &clsW2TAP::TAPComm, &tap, [](eCommEvents e, const QVariant &, QVariant &r) {
        if (e == eTAPDin)
            r = QStringLiteral("high");
    });
    EXPECT_EQ(errorOf([&] { tap.AddressRead(); }), 13);
}

TEST_F(W2TapFacade, Life) {
    EXPECT_EQ(tap.TextData(2), w().dataText());
    tap.setFastClockPulse(false);
    EXPECT_FALSE(tap.FastClockPulse());
    QPointer<frmW2TAP> first = &w();
    tap.Init(&lpt);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(tap.FastClockPulse());

    clsW2TAP fresh;
    EXPECT_EQ(errorOf([&] { fresh.AddressWrite(1); }), 91);
    EXPECT_EQ(errorOf([&] { (void)fresh.Data(); }), 91);
    EXPECT_EQ(errorOf([&] { fresh.Show(); }), 91);
}
