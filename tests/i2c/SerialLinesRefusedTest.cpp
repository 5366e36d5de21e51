// The I2C master on the serial panel's lines (DTR and RTS drive SDA and SCL,
// DSR and CTS sense them) of a pseudo-terminal whose driver answers as an
// adapter's does, refusing a change or a read of a line once or always. A
// frame clicked in the master's panel whose pin did not reach its line fails
// with one line and one box that name the line, not the slave, and shows no
// byte it did not read; an interrupted call is made again and the frame goes
// through; a refusal counts for its frame alone, and the serial port stays
// open on "COM1".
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
#include <optional>

using namespace kx::test;
namespace hand = kx::test::hand;
using Shim = kx::sim::SerialDriverShim;

namespace {

const QString kAnswer = QStringLiteral("C3 5A");

class I2CSerialLinesRefusedTest : public I2CMasterTest {
protected:
    kx::sim::PtyPeer peer;
    std::unique_ptr<Shim> driver;
    std::unique_ptr<clsCOMport> com;

    void SetUp() override {
        I2CMasterTest::SetUp();
        ASSERT_TRUE(peer.isOpen());
        peer.mapToPort(1);
        slave->registers()[0x30] = char(0xC3);
        slave->registers()[0x31] = char(0x5A);
        com = std::make_unique<clsCOMport>();
        com->Init(comPort_COM1, nullptr);
        master->COMPort(com.get());
        QObject::disconnect(master.get(), &clsI2C::I2CEvent, nullptr, nullptr);
        master->setOutputViaCom(true);
        panel()->findChild<QAction *>(QStringLiteral("mnuGUI_Pro"))->trigger();
    }
    void TearDown() override {
        master.reset();
        com.reset();
        driver.reset();
        I2CMasterTest::TearDown();
    }
    // The adapter under the lines, wired to the slave (an active line pulls
    // its bus line low); refusals set before the port opens meet its opening.
    void newDriver(const std::function<void(Shim &)> &before = {}) {
        driver.reset();
        driver = std::make_unique<Shim>();
        kx::sim::SimI2CSlave *s = slave.get();
        driver->onOutputs = [s](int bits) {
            s->masterDrive(kx::sim::SimI2CSlave::SDA, bits & TIOCM_DTR ? 0 : 1);
            s->masterDrive(kx::sim::SimI2CSlave::SCL, bits & TIOCM_RTS ? 0 : 1);
        };
        driver->inputs = [s] {
            return (s->level(kx::sim::SimI2CSlave::SDA) == 0 ? TIOCM_DSR : 0) |
                   (s->level(kx::sim::SimI2CSlave::SCL) == 0 ? TIOCM_CTS : 0);
        };
        if (before)
            before(*driver);
    }
    // The user picks COM1 in the master's port box (None first if it is open).
    void pickCom1() {
        ASSERT_TRUE(hand::activate(portBox()));
        if (serialOpen())
            hand::pickByArrowsTo(portBox(), QStringLiteral("None"));
        hand::pickByArrowsTo(portBox(), QStringLiteral("COM1"));
        ASSERT_TRUE(serialOpen());
    }

    frmI2C *panel() { return static_cast<frmI2C *>(master->F()); }
    QComboBox *portBox() { return panel()->findChild<QComboBox *>(QStringLiteral("cmbPort")); }
    QComboBox *serialPortBox() { return qobject_cast<QComboBox *>(com->GetCtrl("cmbPort").value<QObject *>()); }
    bool serialOpen() { return com->MSComm().value<QObject *>()->property("PortOpen").toBool(); }
    QLineEdit *received() { return panel()->findChild<QLineEdit *>(QStringLiteral("txtPatternReceived")); }
    QPushButton *button(int index) {
        return qobject_cast<QPushButton *>(kx::ctrlArrayElement(panel(), "cmdI2C", index));
    }
    // "Data transfer" of "C0 30" with two bytes to read, as the user clicks it.
    void clickFrame() {
        panel()->findChild<QComboBox *>(QStringLiteral("cmbPatternToSend"))->setEditText("C0 30");
        panel()->findChild<QLineEdit *>(QStringLiteral("txtBytesToRead"))->setText("2");
        received()->setText(QStringLiteral("old"));
        hand::click(button(8));
    }
    void expectGoodFrame() {
        prompter.clear();
        log.clear();
        clickFrame();
        EXPECT_EQ(received()->text(), kAnswer);
        EXPECT_TRUE(master->LastTransferOk());
        EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    }
    // The frame failed on the line, and said so once, naming it.
    void expectFailedOn(const QString &why) {
        EXPECT_EQ(received()->text(), "");
        EXPECT_FALSE(master->LastTransferOk());
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList{QStringLiteral("8015:") + why});
        if (!prompter.asked().isEmpty()) {
            EXPECT_EQ(prompter.asked()[0].title, panel()->windowTitle());
        }
        EXPECT_EQ(log.filter(QStringLiteral("!!!'")), QStringList{QStringLiteral("!!!'") + why})
            << log.join('|').toStdString();
        for (const QString &line : log)
            for (const char *tag : {"Er!", " ! ", "Ini", "R>:"})
                EXPECT_FALSE(line.startsWith(QLatin1String(tag))) << line.toStdString();
        EXPECT_TRUE(log.filter(QStringLiteral("acknowledge")).isEmpty()) << log.join('|').toStdString();
        EXPECT_TRUE(serialOpen());
        EXPECT_EQ(serialPortBox()->currentText(), "COM1");
        EXPECT_EQ(portBox()->currentText(), "COM1");
    }
};

const int kErrnos[] = {EINTR, EAGAIN, EBUSY, EPERM};

TEST_F(I2CSerialLinesRefusedTest, AFrameWhosePinDidNotChangeFailsNamingTheLine) {
    const struct {
        const char *what;
        unsigned long request;
        int line;
        int after;  // changes of that line that go through first
        QString why;
    } changes[] = {
        {"SDA pulled low at the start", TIOCMBIS, TIOCM_DTR, 0,
         QStringLiteral("The serial port's DTR line (SDA) did not change")},
        {"SCL pulled low at the start", TIOCMBIS, TIOCM_RTS, 0,
         QStringLiteral("The serial port's RTS line (SCL) did not change")},
        {"SCL released in the read phase", TIOCMBIC, TIOCM_RTS, 24,
         QStringLiteral("The serial port's RTS line (SCL) did not change")},
    };
    newDriver();
    ASSERT_NO_FATAL_FAILURE(pickCom1());
    expectGoodFrame();
    for (const auto &c : changes) {
        for (bool always : {false, true}) {
            for (int err : kErrnos) {
                SCOPED_TRACE(std::string(c.what) + (always ? ", always " : ", once ") + strerror(err));
                prompter.clear();
                log.clear();
                if (always) {
                    driver->refuse[c.request] = err;
                    driver->refuseLines = c.line;
                } else {
                    driver->refuseOnce(c.request, err, c.after, c.line);
                }
                clickFrame();
                EXPECT_FALSE(driver->refusalsPending());
                if (err == EINTR && !always) {
                    // Made again: the frame went through.
                    EXPECT_EQ(received()->text(), kAnswer);
                    EXPECT_TRUE(master->LastTransferOk());
                    EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
                    continue;
                }
                expectFailedOn(c.why);
                if (always) {
                    // Every click meets it again, and says so.
                    prompter.clear();
                    log.clear();
                    clickFrame();
                    expectFailedOn(c.why);
                    driver->refuse.clear();
                    driver->refuseLines = 0;
                }
                // The refusal was that frame's: the next one goes through.
                expectGoodFrame();
            }
        }
    }
}

// An adapter that has no DTR and RTS at all (its driver answers ENOTTY, as a
// pseudo-terminal does): no frame reaches the bus, and each says which line.
TEST_F(I2CSerialLinesRefusedTest, AnAdapterWithoutTheLinesFailsEveryFrameNamingTheLine) {
    newDriver();
    ASSERT_NO_FATAL_FAILURE(pickCom1());
    expectGoodFrame();
    for (int err : {ENOTTY, EINVAL, EOPNOTSUPP}) {
        SCOPED_TRACE(strerror(err));
        driver->refuse[TIOCMBIS] = err;
        driver->refuse[TIOCMBIC] = err;
        for (int click = 0; click < 2; ++click) {
            prompter.clear();
            log.clear();
            clickFrame();
            expectFailedOn(QStringLiteral("The serial port's DTR line (SDA) did not change"));
        }
        driver->refuse.clear();
        expectGoodFrame();
    }
}

// A pin read whose input lines the driver did not tell: the frame fails
// naming the line it read. A read refused once fails the frame that met it or
// none (the refusal may meet a poll of the port's own), and never shows a
// byte it did not read.
TEST_F(I2CSerialLinesRefusedTest, AFrameWhosePinReadFailedFailsNamingTheLine) {
    const QString why = QStringLiteral("The serial port's CTS line (SCL) could not be read");
    newDriver();
    ASSERT_NO_FATAL_FAILURE(pickCom1());
    expectGoodFrame();
    for (bool always : {false, true}) {
        for (int err : {EINTR, EAGAIN, EBUSY, EPERM, ENOTTY}) {
            if (!always && err == ENOTTY)
                continue;
            SCOPED_TRACE(std::string(always ? "always " : "once ") + strerror(err));
            prompter.clear();
            log.clear();
            if (always)
                driver->refuse[TIOCMGET] = err;
            else
                driver->refuseOnce(TIOCMGET, err);
            clickFrame();
            if (always) {
                expectFailedOn(why);
            } else if (received()->text() != kAnswer) {
                EXPECT_NE(err, EINTR);  // made again
                expectFailedOn(why);
            }
            driver->refuse.clear();
            expectGoodFrame();
        }
    }
}

// The input lines refused once while the port opens: they are polled and read
// all the same, and the frames read what the slave says, not "FF FF".
TEST_F(I2CSerialLinesRefusedTest, InputLinesRefusedOnceAtOpeningAreReadAllTheSame) {
    for (int err : kErrnos) {
        SCOPED_TRACE(strerror(err));
        newDriver([err](Shim &d) { d.refuseOnce(TIOCMGET, err); });
        ASSERT_NO_FATAL_FAILURE(pickCom1());
        EXPECT_FALSE(driver->refusalsPending());
        expectGoodFrame();
        expectGoodFrame();
    }
}

// The bus operation buttons meet a refused line as the frame does: one box
// naming it, no "Er!" line and no byte shown that was not read.
TEST_F(I2CSerialLinesRefusedTest, TheBusButtonsNameTheLine) {
    newDriver();
    ASSERT_NO_FATAL_FAILURE(pickCom1());
    expectGoodFrame();
    auto *byteRead = panel()->findChild<QLineEdit *>(QStringLiteral("txtReceivedByte"));
    const struct {
        const char *what;
        int button;
        unsigned long request;
        int line;
        QString why;
    } cases[] = {
        {"Start", 1, TIOCMBIS, TIOCM_DTR, QStringLiteral("The serial port's DTR line (SDA) did not change")},
        {"Send Byte", 6, TIOCMBIS, TIOCM_RTS, QStringLiteral("The serial port's RTS line (SCL) did not change")},
        {"Read Byte", 7, TIOCMGET, 0, QStringLiteral("The serial port's CTS line (SCL) could not be read")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        master->StopCond();
        if (c.button != 1)
            master->StartCond();
        prompter.clear();
        log.clear();
        byteRead->setText(QStringLiteral("old"));
        panel()->findChild<QLineEdit *>(QStringLiteral("txtByteToSend"))->setText("C0");
        driver->refuse[c.request] = EPERM;
        driver->refuseLines = c.line;
        hand::click(button(c.button));
        driver->refuse.clear();
        driver->refuseLines = 0;
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList{QStringLiteral("8015:") + c.why});
        for (const QString &line : log)
            EXPECT_FALSE(line.startsWith(QLatin1String("Er!"))) << line.toStdString();
        if (c.button == 7) {
            EXPECT_EQ(byteRead->text(), "");
        }
        EXPECT_TRUE(serialOpen());
    }
    master->StopCond();
    expectGoodFrame();
}

} // namespace
