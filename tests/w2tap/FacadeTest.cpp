// The public class: the buffer, refused arguments, the host-operated lines and
// the window's life.
#include "W2TapTestSupport.h"

#include <QPointer>
#include <functional>

using namespace kx;
using namespace kx::test;

// Checks clsW2TAP from outside on the fixture's tap, whose window is loaded and whose port trace
// is empty when a test body starts. Accepted commands travel through the window's driver to port
// pins or, for lines without a signal, to TAPComm handlers that move the simulated target. Errors
// come back through errorOf, which gives the raised number, or 0 when the call succeeds. A second
// Init replaces the window, so a reference taken from w() must not be kept across it.
class W2TapFacade : public W2TapFacadeTest {};

TEST_F(W2TapFacade, Buffer) {
    // A C++ array has no lower bound of its own: the first element goes to index 0.
    tap.CopyData(bytes({0x01, 0x02, 0x03}));
    EXPECT_EQ(tap.Data().left(4), bytes({0x01, 0x02, 0x03, 0x00}));
    EXPECT_EQ(tap.Data().size(), 8192);
    // With a count of 2 the third source byte, 07, is not copied, so index 2 keeps the 03 of the
    // first copy.
    tap.CopyData(bytes({0x09, 0x08, 0x07}), 2);
    EXPECT_EQ(tap.Data().left(3), bytes({0x09, 0x08, 0x03}));
    tap.setDataByte(8191, 0xEE);
    EXPECT_EQ(tap.DataByte(8191), 0xEE);
    const QByteArray before = tap.Data();
    // Calls just outside the bounds: index 8192 after the last valid 8191, index -1, 8193 bytes
    // for 8192 places, a count of 3 from two bytes, and a negative count.
    for (auto fn : std::initializer_list<std::function<void()>>{
             [&] { tap.setDataByte(8192, 1); }, [&] { (void)tap.DataByte(-1); },
             [&] { tap.CopyData(QByteArray(8193, '\x11')); }, [&] { tap.CopyData(bytes({1, 2}), 3); },
             [&] { tap.CopyData(bytes({1, 2}), -1); }}) {
        EXPECT_EQ(errorOf(fn), 9);
        // Comparing the whole buffer shows that a refused copy leaves no partial data behind.
        EXPECT_EQ(tap.Data(), before);
    }
}

TEST_F(W2TapFacade, RefusedTransfersMoveNoLine) {
    EXPECT_EQ(errorOf([&] { tap.DataRead(0, 8193); }), kObjectErrorBase + 512 + 101);
    EXPECT_EQ(w().status(), QStringLiteral("Data stream overflow"));
    EXPECT_EQ(errorOf([&] { tap.DataWrite(0, -1); }), 5);
    EXPECT_EQ(errorOf([&] { tap.DataRead(4, 1); }), 5);
    EXPECT_TRUE(port.trace().isEmpty());
    // A refused count is not taken over either: the length is still 1, not 8193 or -1.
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
    // This handler runs beside the fixture's own, which still moves the target; it counts the
    // events and leaves the response alone.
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
    // The disconnect above dropped the fixture's handler as well, so the target gets no more
    // pulses and this answer alone decides the outcome.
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
    // The replaced window goes through a deferred delete; no event loop runs in the test body, so
    // the event has to be sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    // The false set above went with the old window: after Init the value is true again.
    EXPECT_TRUE(tap.FastClockPulse());

    clsW2TAP fresh;
    EXPECT_EQ(errorOf([&] { fresh.AddressWrite(1); }), 91);
    EXPECT_EQ(errorOf([&] { (void)fresh.Data(); }), 91);
    EXPECT_EQ(errorOf([&] { fresh.Show(); }), 91);
}

// Every member of a facade that was never initialised, or whose Init failed
// (no port: error 91 before the driver was kept), raises 91 from the facade;
// none reaches a driver it does not have.
TEST_F(W2TapFacade, EveryMemberRaises91WithoutAWorkingInit) {
    // Each entry takes the facade as an argument, so one table serves all three facades below; the
    // name labels a failure, with "let" marking a setter.
    const struct {
        const char *name;
        std::function<void(clsW2TAP &)> call;
    } members[] = {
        {"Data", [](clsW2TAP &t) { (void)t.Data(); }},
        {"CopyData", [](clsW2TAP &t) { t.CopyData(QByteArray(4, 1)); }},
        {"DataByte", [](clsW2TAP &t) { (void)t.DataByte(0); }},
        {"DataByte let", [](clsW2TAP &t) { t.setDataByte(0, 1); }},
        {"TextData", [](clsW2TAP &t) { (void)t.TextData(2); }},
        {"DataRead", [](clsW2TAP &t) { t.DataRead(0, 1); }},
        {"DataWrite", [](clsW2TAP &t) { t.DataWrite(0, 1); }},
        {"AddressRead", [](clsW2TAP &t) { (void)t.AddressRead(); }},
        {"AddressWrite", [](clsW2TAP &t) { t.AddressWrite(1); }},
        {"DeviceReset", [](clsW2TAP &t) { t.DeviceReset(); }},
        {"LPT2TAClk", [](clsW2TAP &t) { (void)t.LPT2TAClk(); }},
        {"LPT2TAClk let", [](clsW2TAP &t) { t.setLPT2TAClk(sig_2_D0); }},
        {"LPT2TADin", [](clsW2TAP &t) { (void)t.LPT2TADin(); }},
        {"LPT2TADin let", [](clsW2TAP &t) { t.setLPT2TADin(sig_2_D0); }},
        {"LPT2TADout", [](clsW2TAP &t) { (void)t.LPT2TADout(); }},
        {"LPT2TADout let", [](clsW2TAP &t) { t.setLPT2TADout(sig_2_D0); }},
        {"LPT2TARst", [](clsW2TAP &t) { (void)t.LPT2TARst(); }},
        {"LPT2TARst let", [](clsW2TAP &t) { t.setLPT2TARst(sig_2_D0); }},
        {"FastClockPulse", [](clsW2TAP &t) { (void)t.FastClockPulse(); }},
        {"FastClockPulse let", [](clsW2TAP &t) { t.setFastClockPulse(true); }},
        {"LoadForm", [](clsW2TAP &t) { t.LoadForm(); }},
        {"Show", [](clsW2TAP &t) { t.Show(); }},
        {"Hide", [](clsW2TAP &t) { t.Hide(); }},
    };
    clsW2TAP never;
    clsW2TAP failed;
    EXPECT_EQ(errorOf([&] { failed.Init(nullptr); }), 91);
    // A failing Init after a working one leaves no window either.
    QPointer<frmW2TAP> first = &w();
    // tap worked until here, so this shows that a refused Init gives up the old window too instead
    // of keeping it.
    EXPECT_EQ(errorOf([&] { tap.Init(nullptr); }), 91);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    for (auto [facade, which] : {std::pair{&never, "never initialised"}, std::pair{&failed, "Init failed"},
                                 std::pair{&tap, "second Init failed"}}) {
        for (const auto &m : members) {
            QString source;
            // The third argument receives the error's source: the number 91 alone would not tell
            // whether the facade or something deeper raised it.
            EXPECT_EQ(errorOf([&] { m.call(*facade); }, nullptr, &source), 91) << which << ": " << m.name;
            EXPECT_EQ(source, "clsW2TAP") << which << ": " << m.name;
        }
    }
    // A working Init afterwards brings every member back.
    tap.Init(&lpt);
    // Init leaves true, so reading back false proves that the setter reached a live driver again.
    tap.setFastClockPulse(false);
    EXPECT_FALSE(tap.FastClockPulse());
    EXPECT_EQ(tap.Data().size(), 8192);
}
