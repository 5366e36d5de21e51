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
    {EBUSY, Meaning::Refused},     {EINTR, Meaning::Refused},  // interrupted at every try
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

// One answer of the driver counts for that call alone: an interrupted line
// call is made again and goes through; any other refusal fails that call, and
// the next one is made (a refused change leaves the line, and DTREnable, as
// they were).
TEST_F(SerialLineRefusalsTest, ALineChangeRefusedOnceCountsForThatChangeAlone) {
    const struct {
        const char *what;
        unsigned long request;
        int line;  // the line the change is of
        std::function<void(kxSerialControl &, bool)> set;
        std::function<bool(const kxSerialControl &)> get;
    } changes[] = {
        {"DTR", TIOCMBIS, TIOCM_DTR, [](kxSerialControl &c, bool on) { c.setDTREnable(on); },
         [](const kxSerialControl &c) { return c.DTREnable(); }},
        {"RTS", TIOCMBIS, TIOCM_RTS, [](kxSerialControl &c, bool on) { c.setRTSEnable(on); },
         [](const kxSerialControl &c) { return c.RTSEnable(); }},
        {"break", TIOCSBRK, 0, [](kxSerialControl &c, bool on) { c.setBreak(on); },
         [](const kxSerialControl &c) { return c.Break(); }},
    };
    for (const auto &change : changes) {
        for (int err : {EINTR, EAGAIN, EBUSY, EPERM}) {
            SCOPED_TRACE(std::string(change.what) + " refused once with " + strerror(err));
            sim::SerialDriverShim driver;
            kxSerialControl ctl;
            ctl.setCommPort(7);
            ctl.setPortOpen(true);
            ASSERT_TRUE(ctl.PortOpen());
            driver.refuseOnce(change.request, err);
            const long error = errorOf([&] { change.set(ctl, true); });
            EXPECT_TRUE(ctl.PortOpen());
            if (err == EINTR) {
                EXPECT_EQ(error, 0);
                EXPECT_TRUE(change.get(ctl));
            } else {
                EXPECT_EQ(error, comSetCommStateFailed);
                EXPECT_FALSE(change.get(ctl));
                if (change.line) {
                    EXPECT_EQ(driver.outputBits & change.line, 0);
                }
                EXPECT_EQ(errorOf([&] { change.set(ctl, true); }), 0);
                EXPECT_TRUE(change.get(ctl));
            }
            if (change.line) {
                EXPECT_EQ(driver.outputBits & change.line, change.line);
            }
        }
    }
}

// Opening reads the input lines and the error counters once. A device that
// did not tell them then (interrupted, busy, not now, not permitted) is polled
// for them all the same, for the rest of the session: its first CTS change
// and its first line error are raised. One that has no input lines at all
// (ENOTTY) is not polled for them.
TEST_F(SerialLineRefusalsTest, APollRefusedAtOpeningCountsForThatPollAlone) {
    for (unsigned long request : {TIOCMGET, TIOCGICOUNT}) {
        for (int err : {EINTR, EAGAIN, EBUSY, EPERM, ENOTTY}) {
            SCOPED_TRACE(std::string(sim::SerialDriverShim::name(request)) + " refused once with " + strerror(err));
            sim::SerialDriverShim driver;
            driver.refuseOnce(request, err);
            kxSerialControl ctl;
            ctl.setCommPort(7);
            QList<int> events;
            QObject::connect(&ctl, &kxSerialControl::OnComm, &ctl, [&] { events << ctl.CommEvent(); });
            ctl.setPortOpen(true);
            ASSERT_TRUE(ctl.PortOpen());
            EXPECT_FALSE(driver.refusalsPending());
            if (err == ENOTTY) {
                // Polled for the other kind only.
                const unsigned long other = request == TIOCMGET ? TIOCGICOUNT : TIOCMGET;
                EXPECT_TRUE(QTest::qWaitFor([&] { return driver.count(other) >= 4; }, 3000));
                EXPECT_EQ(driver.count(request), 1);
                continue;
            }
            if (request == TIOCMGET) {
                driver.inputBits = TIOCM_CTS;
                EXPECT_TRUE(QTest::qWaitFor([&] { return events.contains(comEvCTS); }, 3000));
                EXPECT_TRUE(ctl.CTSHolding());
            } else {
                // The counters only grow: the first ones read are where counting starts.
                EXPECT_TRUE(QTest::qWaitFor([&] { return driver.count(TIOCGICOUNT) >= 2; }, 3000));
                driver.counters.frame = 1;
                EXPECT_TRUE(QTest::qWaitFor([&] { return events.contains(comEventFrame); }, 3000));
            }
            EXPECT_TRUE(ctl.PortOpen());
        }
    }
}

// A poll refused later (one tick, or many) passes over its ticks; the next
// answer is polled as ever.
TEST_F(SerialLineRefusalsTest, APollRefusedLaterPassesOverItsTickOnly) {
    for (bool always : {false, true}) {
        for (int err : {EINTR, EAGAIN, EBUSY, EPERM, ENOTTY, EOPNOTSUPP}) {
            SCOPED_TRACE(std::string(always ? "always " : "once ") + strerror(err));
            sim::SerialDriverShim driver;
            kxSerialControl ctl;
            ctl.setCommPort(7);
            QList<int> events;
            QObject::connect(&ctl, &kxSerialControl::OnComm, &ctl, [&] { events << ctl.CommEvent(); });
            ctl.setPortOpen(true);
            ASSERT_TRUE(ctl.PortOpen());
            if (always)
                driver.refuse[TIOCMGET] = err;
            else
                driver.refuseOnce(TIOCMGET, err);
            const int before = driver.count(TIOCMGET);
            EXPECT_TRUE(QTest::qWaitFor([&] { return driver.count(TIOCMGET) >= before + 3; }, 3000));
            EXPECT_TRUE(ctl.PortOpen());
            driver.refuse.clear();
            driver.inputBits = TIOCM_DSR;
            EXPECT_TRUE(QTest::qWaitFor([&] { return events.contains(comEvDSR); }, 3000));
            EXPECT_TRUE(ctl.DSRHolding());
        }
    }
}

// The serial panel opened while the device did not tell its input lines
// once: its CTS box follows the device's CTS as ever.
TEST_F(SerialLineRefusalsTest, TheSerialPanelsInputBoxesFollowAfterAPollRefusedAtOpening) {
    peer.mapToPort(1);
    for (int err : {EINTR, EAGAIN, EBUSY, EPERM}) {
        SCOPED_TRACE(strerror(err));
        sim::SerialDriverShim driver;
        driver.refuseOnce(TIOCMGET, err);
        auto com = std::make_unique<clsCOMport>();
        com->Init(comPort_COM1, nullptr);
        auto *portBox = qobject_cast<QComboBox *>(com->GetCtrl("cmbPort").value<QObject *>());
        auto *cts = qobject_cast<QCheckBox *>(com->GetCtrl("chkD", enumCommSignals(7)).value<QObject *>());
        ASSERT_TRUE(hand::activate(portBox));
        hand::pickByArrowsTo(portBox, QStringLiteral("COM1"));
        ASSERT_TRUE(com->MSComm().value<QObject *>()->property("PortOpen").toBool());
        for (bool holding : {true, false, true}) {
            driver.inputBits = holding ? TIOCM_CTS : 0;
            EXPECT_TRUE(QTest::qWaitFor([&] { return getCtrlProperty(cts, "Value").toInt() == (holding ? 0 : 1); },
                                        3000));
        }
        EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    }
}

// The user's click on the DTR box that the driver refuses once: the box
// shows the line as it is, nothing is said, and the next click switches it.
TEST_F(SerialLineRefusalsTest, TheSerialPanelsDtrBoxRefusedOnce) {
    peer.mapToPort(1);
    for (int err : {EINTR, EAGAIN, EBUSY, EPERM}) {
        SCOPED_TRACE(strerror(err));
        sim::SerialDriverShim driver;
        auto com = std::make_unique<clsCOMport>();
        com->Init(comPort_COM1, nullptr);
        auto *portBox = qobject_cast<QComboBox *>(com->GetCtrl("cmbPort").value<QObject *>());
        auto *dtr = qobject_cast<QCheckBox *>(com->GetCtrl("chkD", enumCommSignals(3)).value<QObject *>());
        ASSERT_TRUE(hand::activate(portBox));
        hand::pickByArrowsTo(portBox, QStringLiteral("COM1"));
        ASSERT_TRUE(com->MSComm().value<QObject *>()->property("PortOpen").toBool());
        setCtrlProperty(dtr, "Value", 1);  // DTR off, as the port opened
        driver.refuseOnce(TIOCMBIS, err);
        hand::click(dtr);
        const bool on = err == EINTR;
        EXPECT_EQ(getCtrlProperty(dtr, "Value").toInt(), on ? 0 : 1);
        EXPECT_EQ(driver.outputBits & TIOCM_DTR, on ? TIOCM_DTR : 0);
        hand::click(dtr);
        EXPECT_EQ(getCtrlProperty(dtr, "Value").toInt(), on ? 1 : 0);
        EXPECT_EQ(driver.outputBits & TIOCM_DTR, on ? 0 : TIOCM_DTR);
        EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
        EXPECT_TRUE(com->MSComm().value<QObject *>()->property("PortOpen").toBool());
    }
}

} // namespace
