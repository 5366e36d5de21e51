// The program's masters on serial adapters whose driver refuses a call once,
// as the user meets them: the I2C master on the serial panel's lines, opened
// from its own port box while the input lines are not told once, then a frame
// whose SDA change is refused once; the LIN master's dummy frames with one
// break refused. Each refusal counts for its call alone.
#include "MainWindowTestSupport.h"
#include "PtyPeer.h"
#include "QtPrinters.h"
#include "SerialDriverShim.h"
#include "SimI2CSlave.h"
#include "SimLinSlave.h"
#include "clsCOMport.h"
#include "clsI2C.h"
#include "clsLIN.h"
#include "kxControls.h"
#include "kxUserHand.h"
#include "ports/serial/kxSerialControl.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <cstring>

namespace kx::test {
namespace {

using Shim = sim::SerialDriverShim;

class SerialLinesInTheProgramTest : public MainWindowTest {
protected:
    void SetUp() override {
        savePlainOptions();
        ASSERT_NO_FATAL_FAILURE(start());
    }
};

TEST_F(SerialLinesInTheProgramTest, TheI2CMasterOnTheSerialLines) {
    sim::PtyPeer peer;
    ASSERT_TRUE(peer.isOpen());
    peer.mapToPort(1);
    sim::SimI2CSlave slave(0x60);
    slave.registers()[0x30] = char(0xC3);
    slave.registers()[0x31] = char(0x5A);
    Shim driver;
    driver.onOutputs = [&slave](int bits) {
        slave.masterDrive(sim::SimI2CSlave::SDA, bits & TIOCM_DTR ? 0 : 1);
        slave.masterDrive(sim::SimI2CSlave::SCL, bits & TIOCM_RTS ? 0 : 1);
    };
    driver.inputs = [&slave] {
        return (slave.level(sim::SimI2CSlave::SDA) == 0 ? TIOCM_DSR : 0) |
               (slave.level(sim::SimI2CSlave::SCL) == 0 ? TIOCM_CTS : 0);
    };

    click("tbI2C");
    QWidget *panel = main->I2C()->F();
    // The user's target menu: "External Callback", then "COM" puts the pins
    // on the serial panel's line boxes.
    for (int entry : {0, 1})
        qobject_cast<QAction *>(kx::ctrlArrayElement(panel, "mnu_Options", entry))->trigger();
    ASSERT_EQ(main->I2C()->GetTargetControlI2C(i2c_SDA),
              main->COM()->GetCtrl(QStringLiteral("chkD"), enumCommSignals(3)).value<QObject *>());
    auto *portBox = panel->findChild<QComboBox *>(QStringLiteral("cmbPort"));
    auto *received = panel->findChild<QLineEdit *>(QStringLiteral("txtPatternReceived"));
    auto *transfer = qobject_cast<QPushButton *>(kx::ctrlArrayElement(panel, "cmdI2C", 8));
    auto frame = [&] {
        panel->findChild<QComboBox *>(QStringLiteral("cmbPatternToSend"))->setEditText("C0 30");
        panel->findChild<QLineEdit *>(QStringLiteral("txtBytesToRead"))->setText("2");
        received->setText(QStringLiteral("old"));
        hand::click(transfer);
    };

    // Opened while the input lines are not told once: the frames read the slave.
    driver.refuseOnce(TIOCMGET, EAGAIN);
    ASSERT_TRUE(hand::activate(portBox));
    hand::pickByArrowsTo(portBox, QStringLiteral("COM1"));
    QObject *comm = main->COM()->MSComm().value<QObject *>();
    ASSERT_TRUE(comm->property("PortOpen").toBool());
    EXPECT_FALSE(driver.refusalsPending());
    for (int i = 0; i < 2; ++i) {
        frame();
        EXPECT_EQ(received->text(), "C3 5A");
    }

    // One SDA change refused: that frame fails naming the line, the next goes.
    for (int err : {EINTR, EPERM}) {
        SCOPED_TRACE(strerror(err));
        prompter.clear();
        driver.refuseOnce(TIOCMBIS, err, 0, TIOCM_DTR);
        frame();
        if (err == EINTR) {
            EXPECT_EQ(received->text(), "C3 5A");
            EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
        } else {
            EXPECT_EQ(received->text(), "");
            EXPECT_EQ(prompter.msgBoxTexts(),
                      QStringList{QStringLiteral("8015:The serial port's DTR line (SDA) did not change")});
        }
        prompter.clear();
        frame();
        EXPECT_EQ(received->text(), "C3 5A");
        EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
        EXPECT_TRUE(comm->property("PortOpen").toBool());
        EXPECT_EQ(portBox->currentText(), "COM1");
    }
    click("tbStopI2C");
}

TEST_F(SerialLinesInTheProgramTest, TheLinMastersDummyFramesGoOnAfterABreakRefusedOnce) {
    sim::SimLinSlave slave;
    slave.installOnPort(2);
    // The tty's own lines, under a driver that passes the break on to the slave.
    kxSerialControl::setLinesFactory(nullptr);
    Shim driver;
    driver.onBreak = [&slave](bool on) { slave.lineBreak(on); };

    click("tbLIN");
    QWidget *panel = main->Lin()->F();
    auto *portBox = panel->findChild<QComboBox *>(QStringLiteral("cmbPort"));
    auto *dummies = panel->findChild<QCheckBox *>(QStringLiteral("chkSendDummyFrames"));
    panel->findChild<QLineEdit *>(QStringLiteral("txtDummyInterval"))->setText(QStringLiteral("100"));
    ASSERT_TRUE(hand::activate(portBox));
    hand::pickByArrowsTo(portBox, QStringLiteral("COM2"));
    ASSERT_TRUE(dummies->isChecked());
    ASSERT_TRUE(kx::waitUntil([&] { return slave.breaks() >= 1; }, 5000));
    prompter.clear();
    driver.refuseOnce(TIOCSBRK, EAGAIN);
    const int breaks = slave.breaks();
    EXPECT_TRUE(kx::waitUntil([&] { return !driver.refusalsPending() && slave.breaks() >= breaks + 2; }, 5000));
    EXPECT_TRUE(dummies->isChecked());
    EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    click("tbStopLIN");
}

} // namespace
} // namespace kx::test
