// The I2C master on the serial panel's lines of an adapter whose driver
// cannot make a break, on the real lines of its pseudo-terminal (DTR and RTS
// drive SDA and SCL, DSR and CTS sense them): the master's TxD strobe before
// each read is refused by the driver, and that is all. The frame goes through,
// no box is shown, and the serial port stays open on "COM1".
#include "I2CTestSupport.h"

#include "PtyPeer.h"
#include "QtPrinters.h"
#include "SerialDriverShim.h"
#include "clsCOMport.h"
#include "kxControls.h"
#include "kxCtrlProps.h"
#include "kxUserHand.h"
#include "buses/i2c/frmI2C.h"
#include "ports/serial/kxSerialControl.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <cstring>

using namespace kx::test;
namespace hand = kx::test::hand;

namespace {

// Takes an I2C frame through the serial port code instead of the direct link between master and
// slave. The shim's two callbacks join the port's modem lines to the simulated slave: output bits
// become levels on the bus, and bus levels become input bits. SetUp opens the port through the
// panel, and the test then sends a frame by clicking while the driver refuses the break requests.
class I2CSerialBreakRefusedTest : public I2CMasterTest {
protected:
    kx::sim::PtyPeer peer;
    std::unique_ptr<kx::sim::SerialDriverShim> driver;
    std::unique_ptr<clsCOMport> com;

    void SetUp() override {
        I2CMasterTest::SetUp();
        ASSERT_TRUE(peer.isOpen());
        peer.mapToPort(1);
        driver = std::make_unique<kx::sim::SerialDriverShim>();
        kx::sim::SimI2CSlave *s = slave.get();
        // A set modem bit means a low bus line: with DTR set and RTS clear, SDA is driven to 0 and
        // SCL to 1.
        driver->onOutputs = [s](int bits) {
            s->masterDrive(kx::sim::SimI2CSlave::SDA, bits & TIOCM_DTR ? 0 : 1);
            s->masterDrive(kx::sim::SimI2CSlave::SCL, bits & TIOCM_RTS ? 0 : 1);
        };
        // The same inversion on the way back: with SDA low and SCL high, only TIOCM_DSR is
        // reported.
        driver->inputs = [s] {
            return (s->level(kx::sim::SimI2CSlave::SDA) == 0 ? TIOCM_DSR : 0) |
                   (s->level(kx::sim::SimI2CSlave::SCL) == 0 ? TIOCM_CTS : 0);
        };
        com = std::make_unique<clsCOMport>();
        com->Init(comPort_COM1, nullptr);
        master->COMPort(com.get());
        // Removes every receiver of the event, so the base fixture's direct link cannot serve the
        // frame and the bytes must travel over the port's lines.
        QObject::disconnect(master.get(), &clsI2C::I2CEvent, nullptr, nullptr);
        master->setOutputViaCom(true);
        panel()->findChild<QAction *>(QStringLiteral("mnuGUI_Pro"))->trigger();
        ASSERT_TRUE(hand::activate(portBox()));
        hand::pickByArrowsTo(portBox(), QStringLiteral("COM1"));
        // A failed assertion here skips the test body, but TearDown still runs; its resets do
        // nothing on pointers that are still empty.
        ASSERT_TRUE(serialOpen());
        for (int pin : {5, 7})
            kx::setCtrlProperty(com->GetCtrl("chkD", enumCommSignals(pin)).value<QObject *>(), "Value", 1);
        slave->registers()[0x30] = char(0xC3);
        slave->registers()[0x31] = char(0x5A);
    }
    void TearDown() override {
        // Users go before what they use: the master holds the port, the port works through the
        // driver, and the driver's callbacks point to the slave, which the base fixture releases
        // last.
        master.reset();
        com.reset();
        driver.reset();
        I2CMasterTest::TearDown();
    }

    frmI2C *panel() { return static_cast<frmI2C *>(master->F()); }
    QComboBox *portBox() { return panel()->findChild<QComboBox *>(QStringLiteral("cmbPort")); }
    // This is the port object's own box, separate from the panel's; the test checks that both
    // still show COM1.
    QComboBox *serialPortBox() { return qobject_cast<QComboBox *>(com->GetCtrl("cmbPort").value<QObject *>()); }
    bool serialOpen() { return com->MSComm().value<QObject *>()->property("PortOpen").toBool(); }
};

TEST_F(I2CSerialBreakRefusedTest, TheTxDStrobeRefusedLeavesTheFrameAndThePort) {
    for (int err : {ENOTTY, EOPNOTSUPP}) {
        SCOPED_TRACE(strerror(err));
        driver->refuse[TIOCSBRK] = err;
        driver->refuse[TIOCCBRK] = err;
        // Cleared on each pass, so the counts and prompts checked below belong to this error code
        // alone.
        driver->calls.clear();
        prompter.clear();
        panel()->findChild<QComboBox *>(QStringLiteral("cmbPatternToSend"))->setEditText("C0 30");
        panel()->findChild<QLineEdit *>(QStringLiteral("txtBytesToRead"))->setText("2");
        hand::click(qobject_cast<QPushButton *>(kx::ctrlArrayElement(panel(), "cmdI2C", 8)));
        // Proves that the strobe was really tried; without it, the checks below would also pass if
        // no break had ever been requested.
        EXPECT_GE(driver->count(TIOCSBRK) + driver->count(TIOCCBRK), 2);
        EXPECT_EQ(panel()->findChild<QLineEdit *>(QStringLiteral("txtPatternReceived"))->text(), "C3 5A");
        EXPECT_TRUE(master->LastTransferOk());
        EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
        EXPECT_TRUE(serialOpen());
        EXPECT_EQ(serialPortBox()->currentText(), "COM1");
        EXPECT_EQ(portBox()->currentText(), "COM1");
        // The log is not cleared between passes, so the second pass checks the lines of both.
        EXPECT_TRUE(log.filter(QStringLiteral("no longer available")).isEmpty()) << log.join('|').toStdString();
    }
}

} // namespace
