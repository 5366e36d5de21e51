// A serial device that goes while its port is open, whatever meets it first:
// a line changed (DTR, RTS, the break), a poll of its input lines or of its
// error counters, bytes written. The control closes the port and says so
// once; the serial panel tells the user once, shows "None" and opens the port
// again when the user picks it with the device back.
#include "kxTestFixture.h"

#include "PtyPeer.h"
#include "QtPrinters.h"
#include "clsCOMport.h"
#include "kxCtrlProps.h"
#include "kxEventLoopWatch.h"
#include "kxUserHand.h"
#include "ports/serial/kxSerialControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>
#include <QTest>
#include <functional>

using namespace kx;
using kx::test::errorOf;
namespace hand = kx::test::hand;

namespace {

// Modem lines of a device that can refuse each kind of call.
class RefusingLines final : public SerialLines {
public:
    bool refuseChanges = false, refuseInputs = false, refuseCounters = false;
    bool inputsUnsupported = false;
    bool dtr = false, rts = false, brk = false;

    Result setBreak(bool on) override { return set(brk, on); }
    Result setDtr(bool on) override { return set(dtr, on); }
    Result setRts(bool on) override { return set(rts, on); }
    Result inputs(Inputs &out) override {
        if (inputsUnsupported)
            return Result::Unsupported;
        if (refuseInputs)
            return Result::Failed;
        out = {};
        return Result::Ok;
    }
    Result counters(Counters &out) override {
        if (refuseCounters)
            return Result::Failed;
        out = {};
        return Result::Ok;
    }
    void answerAgain() { refuseChanges = refuseInputs = refuseCounters = false; }

private:
    Result set(bool &line, bool on) {
        if (refuseChanges)
            return Result::Failed;
        line = on;
        return Result::Ok;
    }
};

class SerialDeviceGoneTest : public test::KxTest {
protected:
    sim::PtyPeer peer;
    std::shared_ptr<RefusingLines> lines = std::make_shared<RefusingLines>();

    void SetUp() override { ASSERT_TRUE(peer.isOpen()) << peer.errorText().toStdString(); }
    QString lossText() const {
        return QStringLiteral("The serial device %1 is no longer available").arg(peer.slavePath());
    }
};

// Whichever call meets the vanished device closes the port and raises
// DeviceLost once; a call that was to change the line raises 8018 (the port
// is closed when it returns), a poll raises nothing; later calls find the
// port closed and raise no second DeviceLost.
TEST_F(SerialDeviceGoneTest, EveryCallThatMeetsItClosesThePortOnce) {
    const struct {
        const char *what;
        bool noInputLines;  // the device has none to poll, only error counters
        std::function<void(RefusingLines &)> breakDevice;
        std::function<void(kxSerialControl &)> call;
        long raises;
    } cases[] = {
        {"DTR changed", false, [](RefusingLines &l) { l.refuseChanges = true; },
         [](kxSerialControl &c) { c.setDTREnable(true); }, comPortNotOpen},
        {"RTS changed", false, [](RefusingLines &l) { l.refuseChanges = true; },
         [](kxSerialControl &c) { c.setRTSEnable(true); }, comPortNotOpen},
        {"break set", false, [](RefusingLines &l) { l.refuseChanges = true; },
         [](kxSerialControl &c) { c.setBreak(true); }, comPortNotOpen},
        {"input lines polled", false, [](RefusingLines &l) { l.refuseInputs = true; },
         [](kxSerialControl &c) { c.pollLines(); }, 0},
        {"error counters polled", true, [](RefusingLines &l) { l.refuseCounters = true; },
         [](kxSerialControl &c) { c.pollLines(); }, 0},
    };
    peer.mapToPort(7);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        *lines = RefusingLines();
        lines->inputsUnsupported = c.noInputLines;
        kxSerialControl ctl;
        ctl.setCommPort(7);
        ctl.setLines(lines);
        ctl.setPortOpen(true);
        ASSERT_TRUE(ctl.PortOpen());
        QSignalSpy lost(&ctl, &kxSerialControl::DeviceLost);
        c.breakDevice(*lines);
        EXPECT_EQ(errorOf([&] { c.call(ctl); }), c.raises);
        EXPECT_FALSE(ctl.PortOpen());
        ASSERT_EQ(lost.count(), 1);
        EXPECT_TRUE(lost[0][0].toString().startsWith(lossText())) << lost[0][0].toString().toStdString();
        QTest::qWait(50);
        EXPECT_EQ(errorOf([&] { ctl.setBreak(false); }), comPortNotOpen);
        EXPECT_EQ(errorOf([&] { ctl.Output(QByteArray("x")); }), comPortNotOpen);
        EXPECT_EQ(lost.count(), 1);
        // The device back: the port opens again.
        lines->answerAgain();
        EXPECT_EQ(errorOf([&] { ctl.setPortOpen(true); }), 0);
    }
}

// Bytes written to a device file that hung up (the adapter pulled): the write
// closes the port at once and raises 8018, not only a later pass of the event
// loop; the user's next call is refused as for any closed port.
TEST_F(SerialDeviceGoneTest, BytesToAHungUpDeviceCloseThePortAtOnce) {
    peer.mapToPort(7);
    kxSerialControl ctl;
    ctl.setCommPort(7);
    ctl.setLines(lines);
    ctl.setPortOpen(true);
    QSignalSpy lost(&ctl, &kxSerialControl::DeviceLost);
    peer.closeMaster();
    EXPECT_EQ(errorOf([&] { ctl.Output(QByteArray("\x55\x3c", 2)); }), comPortNotOpen);
    EXPECT_FALSE(ctl.PortOpen());
    EXPECT_EQ(lost.count(), 1);
    QTest::qWait(50);
    EXPECT_EQ(lost.count(), 1);
}

class SerialPanelDeviceGoneTest : public SerialDeviceGoneTest {
public:
    std::unique_ptr<clsCOMport> com;

protected:
    void SetUp() override {
        SerialDeviceGoneTest::SetUp();
        peer.mapToPort(1);
        kxSerialControl::setLinesFactory([this](kxSerialControl &) { return lines; });
        com = std::make_unique<clsCOMport>();
        com->Init(comPort_COM1, nullptr);
        ASSERT_TRUE(hand::activate(portBox()));
    }
    void TearDown() override {
        com.reset();
        kxSerialControl::setLinesFactory(nullptr);
        processEvents();
    }

public:
    template <typename T = QObject>
    T *ctrl(const QString &name, int index = -1) {
        return qobject_cast<T *>(com->GetCtrl(name, enumCommSignals(index)).value<QObject *>());
    }
    QComboBox *portBox() { return ctrl<QComboBox>("cmbPort"); }
    bool open() { return com->MSComm().value<QObject *>()->property("PortOpen").toBool(); }
};

// A line change that the device refuses is the device gone, as a failed poll
// is: one box titled with the panel, the selector on "None", nothing else said
// (no line settings refused), the window responsive. A pick while the device
// still refuses says so and leaves "None"; once it answers, the user's pick
// opens the port again, and its lines work.
TEST_F(SerialPanelDeviceGoneTest, ALineChangeTheDeviceRefusesIsToldOnce) {
    const struct {
        const char *what;
        bool changes;  // line changes refused (else its inputs)
        std::function<void(SerialPanelDeviceGoneTest &)> act;
    } cases[] = {
        {"DTR box clicked", true, [](SerialPanelDeviceGoneTest &t) { hand::click(t.ctrl<QCheckBox>("chkD", 3)); }},
        {"RTS box clicked", true, [](SerialPanelDeviceGoneTest &t) { hand::click(t.ctrl<QCheckBox>("chkD", 6)); }},
        {"TxD box clicked", true, [](SerialPanelDeviceGoneTest &t) { hand::click(t.ctrl<QCheckBox>("chkD", 2)); }},
        {"another baud rate picked", true,
         [](SerialPanelDeviceGoneTest &t) { hand::pickWithArrow(t.ctrl<QComboBox>("cmbBaud"), Qt::Key_Up); }},
        {"input lines polled", false,
         [](SerialPanelDeviceGoneTest &t) { (void)QTest::qWaitFor([&] { return !t.open(); }, 2000); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        hand::pickWithArrow(portBox(), Qt::Key_Down);
        ASSERT_EQ(portBox()->currentText(), "COM1");
        ASSERT_TRUE(open());
        prompter.clear();
        const test::EventLoopWatch watch;
        (c.changes ? lines->refuseChanges : lines->refuseInputs) = true;
        c.act(*this);
        QTest::qWait(50);
        EXPECT_LT(watch.longestGapMs(), test::EventLoopWatch::kFrozenMs);
        EXPECT_FALSE(open());
        EXPECT_EQ(portBox()->currentText(), "None");
        ASSERT_EQ(prompter.asked().size(), 1) << prompter.msgBoxTexts().join('|').toStdString();
        EXPECT_TRUE(prompter.asked()[0].prompt.startsWith(lossText())) << prompter.msgBoxTexts()[0].toStdString();
        EXPECT_EQ(prompter.asked()[0].title, "COM port control");

        // Picked while the device still refuses: told once, "None" again.
        prompter.clear();
        hand::pickWithArrow(portBox(), Qt::Key_Down);
        EXPECT_FALSE(open());
        EXPECT_EQ(portBox()->currentText(), "None");
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList{"Could not set comm state"});

        // The device back, picked by the user: open, and its lines answer.
        lines->answerAgain();
        prompter.clear();
        hand::pickWithArrow(portBox(), Qt::Key_Down);
        ASSERT_TRUE(open());
        auto *dtrBox = ctrl<QCheckBox>("chkD", 3);
        for (int click = 0; click < 2; ++click) {
            hand::click(dtrBox);
            EXPECT_EQ(lines->dtr, getCtrlProperty(dtrBox, "Value").toInt() != 1);
        }
        EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
        hand::pickWithArrow(portBox(), Qt::Key_Up);  // "None" for the next case
        ASSERT_FALSE(open());
    }
}

} // namespace
