// What a line call that the tty driver refuses means, on the real lines of a
// pseudo-terminal whose driver answers as an adapter's does: only an error of
// a device that is gone (EIO, ENXIO, ENODEV, a hang-up) closes the port; a call
// the adapter does not have (ENOTTY, EINVAL, EOPNOTSUPP) or refuses otherwise
// fails alone and the port stays open, for every line call and at opening.
#include "kxTestFixture.h"

#include "PtyPeer.h"
#include "QtPrinters.h"
#include "SerialDriverShim.h"
#include "clsCOMport.h"
#include "kxCtrlProps.h"
#include "kxUserHand.h"
#include "ports/serial/kxSerialControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>
#include <QTest>
#include <cstring>
#include <functional>

using namespace kx;
using kx::test::errorOf;
namespace hand = kx::test::hand;

namespace {

enum class Meaning { Gone, Unsupported, Refused };

const struct {
    int err;
    Meaning meaning;
} kErrnos[] = {
    {EIO, Meaning::Gone},          {ENXIO, Meaning::Gone},           {ENODEV, Meaning::Gone},
    {ENOTTY, Meaning::Unsupported}, {EINVAL, Meaning::Unsupported},  {EOPNOTSUPP, Meaning::Unsupported},
    {EPIPE, Meaning::Refused},     {EAGAIN, Meaning::Refused},      {EPERM, Meaning::Refused},
};

TEST(SerialLineResults, OneRuleForEveryErrno) {
    EXPECT_EQ(SerialLines::resultOf(0), SerialLines::Result::Ok);
    for (const auto &e : kErrnos) {
        SCOPED_TRACE(strerror(e.err));
        const auto expected = e.meaning == Meaning::Gone          ? SerialLines::Result::Failed
                              : e.meaning == Meaning::Unsupported ? SerialLines::Result::Unsupported
                                                                  : SerialLines::Result::Refused;
        EXPECT_EQ(SerialLines::resultOf(e.err), expected);
    }
}

class SerialLineRefusalsTest : public test::KxTest {
protected:
    sim::PtyPeer peer;

    void SetUp() override {
        ASSERT_TRUE(peer.isOpen()) << peer.errorText().toStdString();
        peer.mapToPort(7);
    }
};

// Every line call of an open port met by every errno: the port closes (once,
// DeviceLost, 8018 for a change) only when the device is gone; otherwise the
// break fails with 8015, a refused DTR or RTS with 8015, one the adapter does
// not have is kept without a word (a pseudo-terminal has none), and a poll
// passes over its tick. A port left open still carries bytes.
TEST_F(SerialLineRefusalsTest, EveryLineCallByEveryErrno) {
    const struct {
        const char *what;
        unsigned long request;
        bool isBreak, isLine;  // a break change, a DTR or RTS change (else a poll)
        std::function<void(kxSerialControl &)> before, call;
    } calls[] = {
        {"break set", TIOCSBRK, true, false, {}, [](kxSerialControl &c) { c.setBreak(true); }},
        {"break cleared", TIOCCBRK, true, false, [](kxSerialControl &c) { c.setBreak(true); },
         [](kxSerialControl &c) { c.setBreak(false); }},
        {"DTR on", TIOCMBIS, false, true, {}, [](kxSerialControl &c) { c.setDTREnable(true); }},
        {"DTR off", TIOCMBIC, false, true, [](kxSerialControl &c) { c.setDTREnable(true); },
         [](kxSerialControl &c) { c.setDTREnable(false); }},
        {"RTS on", TIOCMBIS, false, true, {}, [](kxSerialControl &c) { c.setRTSEnable(true); }},
        {"RTS off", TIOCMBIC, false, true, [](kxSerialControl &c) { c.setRTSEnable(true); },
         [](kxSerialControl &c) { c.setRTSEnable(false); }},
        {"input lines polled", TIOCMGET, false, false, {}, [](kxSerialControl &c) { c.pollLines(); }},
        {"error counters polled", TIOCGICOUNT, false, false, {}, [](kxSerialControl &c) { c.pollLines(); }},
    };
    for (const auto &call : calls) {
        for (const auto &e : kErrnos) {
            SCOPED_TRACE(std::string(call.what) + " refused with " + strerror(e.err));
            sim::SerialDriverShim driver;
            kxSerialControl ctl;
            ctl.setCommPort(7);
            ctl.setPortOpen(true);
            ASSERT_TRUE(ctl.PortOpen());
            if (call.before)
                call.before(ctl);
            QSignalSpy lost(&ctl, &kxSerialControl::DeviceLost);
            driver.refuse[call.request] = e.err;
            driver.calls.clear();
            long expected = 0;
            if (e.meaning == Meaning::Gone)
                expected = call.isBreak || call.isLine ? long(comPortNotOpen) : 0L;
            else if (call.isBreak || (call.isLine && e.meaning == Meaning::Refused))
                expected = comSetCommStateFailed;
            EXPECT_EQ(errorOf([&] { call.call(ctl); }), expected);
            // (A port closed as gone clears a break it held once more.)
            EXPECT_GE(driver.count(call.request), 1);
            EXPECT_EQ(ctl.PortOpen(), e.meaning != Meaning::Gone);
            EXPECT_EQ(lost.count(), e.meaning == Meaning::Gone ? 1 : 0);
            if (e.meaning == Meaning::Gone)
                continue;
            if (call.isBreak) {
                EXPECT_EQ(ctl.Break(), call.request == TIOCCBRK);  // the state the refused call left
            }
            driver.refuse.clear();
            ctl.Output(QByteArray("\x55\x3c", 2));
            EXPECT_EQ(peer.read(2, 1000), QByteArray("\x55\x3c", 2));
            QTest::qWait(kxSerialControl::kPollMs + 5);
            EXPECT_TRUE(ctl.PortOpen());
            EXPECT_EQ(lost.count(), 0);
        }
    }
}

// Opening reads the lines and sets DTR and RTS: only a device that is gone
// keeps the port closed (8015); a counter poll the adapter does not have, or
// any other refusal, opens it all the same.
TEST_F(SerialLineRefusalsTest, OpeningIsRefusedOnlyByADeviceThatIsGone) {
    for (unsigned long request : {TIOCMBIC, TIOCMGET, TIOCGICOUNT}) {
        for (const auto &e : kErrnos) {
            SCOPED_TRACE(std::string(sim::SerialDriverShim::name(request)) + " refused with " + strerror(e.err));
            sim::SerialDriverShim driver;
            driver.refuse[request] = e.err;
            kxSerialControl ctl;
            ctl.setCommPort(7);
            EXPECT_EQ(errorOf([&] { ctl.setPortOpen(true); }), e.meaning == Meaning::Gone ? long(comSetCommStateFailed) : 0L);
            EXPECT_EQ(ctl.PortOpen(), e.meaning != Meaning::Gone);
            EXPECT_GE(driver.count(request), 1);
        }
    }
}

// The kernel's own answer, without the shim's errno: a pseudo-terminal whose
// far end closed is hung up, and its break call says so with EIO.
TEST_F(SerialLineRefusalsTest, AHungUpTtyIsGoneAtItsBreak) {
    sim::SerialDriverShim driver;
    driver.modemLines = false;  // the pseudo-terminal answers every call itself
    kxSerialControl ctl;
    ctl.setCommPort(7);
    ctl.setPortOpen(true);
    ASSERT_TRUE(ctl.PortOpen());
    QSignalSpy lost(&ctl, &kxSerialControl::DeviceLost);
    EXPECT_EQ(errorOf([&] { ctl.setBreak(true); }), 0);
    EXPECT_EQ(errorOf([&] { ctl.setBreak(false); }), 0);
    // Without modem lines the port is not polled, so the hang-up waits for the break.
    EXPECT_EQ(errorOf([&] { ctl.setDTREnable(true); }), 0);
    peer.closeMaster();
    EXPECT_EQ(errorOf([&] { ctl.setBreak(true); }), comPortNotOpen);
    EXPECT_FALSE(ctl.PortOpen());
    EXPECT_EQ(lost.count(), 1);
}

// The serial panel's TxD box on an adapter that cannot make a break, clicked
// by the user (also by a client's SetSignal, as the I2C master's strobe does):
// no box, the port stays open on "COM1", bytes still go out, and the DTR box
// still switches its line; clicked again and again, nothing closes the port.
// The box shows the line as it is (no break), so each click asks again.
TEST_F(SerialLineRefusalsTest, TheSerialPanelsTxDBoxOnAnAdapterWithoutBreak) {
    peer.mapToPort(1);
    for (int err : {ENOTTY, EOPNOTSUPP}) {
        SCOPED_TRACE(strerror(err));
        sim::SerialDriverShim driver;
        driver.refuse[TIOCSBRK] = err;
        driver.refuse[TIOCCBRK] = err;
        auto com = std::make_unique<clsCOMport>();
        com->Init(comPort_COM1, nullptr);
        auto *portBox = qobject_cast<QComboBox *>(com->GetCtrl("cmbPort").value<QObject *>());
        // The boxes' indexes are pin numbers minus one.
        auto *txd = qobject_cast<QCheckBox *>(com->GetCtrl("chkD", enumCommSignals(2)).value<QObject *>());
        auto *dtr = qobject_cast<QCheckBox *>(com->GetCtrl("chkD", enumCommSignals(3)).value<QObject *>());
        auto *comm = com->MSComm().value<QObject *>();
        ASSERT_TRUE(hand::activate(portBox));
        hand::pickByArrowsTo(portBox, QStringLiteral("COM1"));
        ASSERT_TRUE(comm->property("PortOpen").toBool());
        prompter.clear();
        driver.calls.clear();
        for (int click = 0; click < 4; ++click) {
            hand::click(txd);
            EXPECT_EQ(getCtrlProperty(txd, "Value").toInt(), 1);
        }
        // Only the break asked for is a change of the box.
        for (enumBitValue v : {bit_Set, bit_Reset, bit_Set})
            com->SetSignal(comSignalOut_TxD, v);
        EXPECT_EQ(getCtrlProperty(txd, "Value").toInt(), 1);
        QTest::qWait(2 * kxSerialControl::kPollMs);
        EXPECT_EQ(driver.count(TIOCSBRK) + driver.count(TIOCCBRK), 5);
        EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
        EXPECT_TRUE(comm->property("PortOpen").toBool());
        EXPECT_EQ(portBox->currentText(), "COM1");
        com->Send(QStringLiteral("AB"));
        EXPECT_EQ(peer.read(2, 1000), QByteArray("AB"));
        hand::click(dtr);
        EXPECT_EQ(driver.outputBits & TIOCM_DTR, getCtrlProperty(dtr, "Value").toInt() != 1 ? TIOCM_DTR : 0);
        EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    }
}

} // namespace
