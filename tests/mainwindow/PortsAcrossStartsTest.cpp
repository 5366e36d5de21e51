// Whose a serial port is from one start of the program to the next. Each
// master's settings file keeps the port its user chose, and the program opens
// it at the next start. A port that the user closed, or gave to the other
// master, is no longer that master's; what the program does itself (a start on
// which a port did not open, Stop, a target change, the end) changes nothing.
// So a start opens each port for the master that held it at the last exit,
// and a port that does not open shows at most one box.
//
// Each test runs the program several times in-process on the same application
// folder, as a user would, with two pseudo-terminals as COM1 and COM2, and ends
// with a plain start that it checks.
#include "MainWindowTestSupport.h"
#include "PtyPeer.h"
#include "SimRizIraBox.h"
#include "clsCOMport.h"
#include "clsI2C.h"
#include "clsLIN.h"
#include "kxTestFiles.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QTest>

namespace kx::test {
namespace {

class PortsAcrossStartsTest : public MainWindowTest {
protected:
    sim::PtyPeer com1, com2;

    void SetUp() override {
        ASSERT_TRUE(com1.isOpen() && com2.isOpen());
        plugIn();
        savePlainOptions();
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        qunsetenv("KXLIB_COM1");
        qunsetenv("KXLIB_COM2");
    }
    void plugIn() {
        com1.mapToPort(1);
        com2.mapToPort(2);
    }
    void unplug() {
        qputenv("KXLIB_COM1", "/dev/kx-no-such-device-1");
        qputenv("KXLIB_COM2", "/dev/kx-no-such-device-2");
    }

    // One run of the program: it starts, the user does what the steps say, and
    // File/Exit ends it.
    void session(const std::function<void()> &steps) {
        prompter.clear();
        ASSERT_NO_FATAL_FAILURE(start());
        steps();
        choose("mnukxLib_Exit");
        ASSERT_TRUE(main->HasEnded());
        main.reset();
        flushDeletes();
    }
    // A plain start: which port each master holds, what its port box shows,
    // and the boxes the start showed.
    void expectAtStart(int i2c, int lin, const QStringList &boxes = {}) {
        prompter.clear();
        ASSERT_NO_FATAL_FAILURE(start());
        EXPECT_EQ(i2cPort(), i2c);
        EXPECT_EQ(linPort(), lin);
        EXPECT_EQ(i2cBox()->currentData().toInt(), i2c);
        EXPECT_EQ(linBox()->currentData().toInt(), lin);
        QStringList shown;
        for (const QString &text : prompter.msgBoxTexts())
            shown << text.section(QLatin1Char('\n'), 0, 0).trimmed();
        EXPECT_EQ(shown, boxes);
    }

    static QComboBox *portBox(QWidget *panel) { return panel->findChild<QComboBox *>(QStringLiteral("cmbPort")); }
    QComboBox *i2cBox() const { return portBox(main->I2C()->F()); }
    QComboBox *linBox() const { return portBox(main->Lin()->F()); }
    QComboBox *serialBox() const {
        return qobject_cast<QComboBox *>(main->COM()->GetCtrl(QStringLiteral("cmbPort")).value<QObject *>());
    }
    static int openPort(const QObject *control) {
        return control->property("PortOpen").toBool() ? control->property("CommPort").toInt() : 0;
    }
    int i2cPort() const { return openPort(main->COM()->MSComm().value<QObject *>()); }
    int linPort() const { return openPort(main->Lin()->F()->findChild<QObject *>(QStringLiteral("MSComm"))); }

    // The user picks entry 0 ("None"), 1 ("COM1") or 2 ("COM2") of a port box
    // with one key, so no other entry is picked on the way.
    static void pick(QComboBox *box, int entry) {
        const int from = box->currentIndex();
        ASSERT_NE(from, entry) << "the box shows that entry already";
        const Qt::Key key = entry == 0 ? Qt::Key_Home : entry == 2 ? Qt::Key_End : from == 2 ? Qt::Key_Up : Qt::Key_Down;
        QTest::keyClick(box, key);
    }
    void showSerialPanel() {
        main->COM()->Show();
        QCoreApplication::processEvents();
    }
    QString linSettingsFile() const { return tempPath(QStringLiteral(".frmLIN_default.kxC")); }
    // The user's usual pair: COM1 picked in the I2C master, which is stopped,
    // and COM2 in the LIN master.
    void i2cOnCom1LinOnCom2() {
        click("tbI2C");
        pick(i2cBox(), 1);
        click("tbStopI2C");
        click("tbLIN");
        pick(linBox(), 2);
    }
};

const QString kAlreadyOpen = QStringLiteral("Port already open");

// What users had: each master gets its port back at the next start.
TEST_F(PortsAcrossStartsTest, TheI2CMastersPortOpensAgain) {
    session([&] {
        click("tbI2C");
        pick(i2cBox(), 1);
        ASSERT_EQ(i2cPort(), 1);
    });
    expectAtStart(1, 0);
}

TEST_F(PortsAcrossStartsTest, TheLinMastersPortOpensAgain) {
    session([&] {
        click("tbLIN");
        pick(linBox(), 1);
        ASSERT_EQ(linPort(), 1);
    });
    expectAtStart(0, 1);
}

TEST_F(PortsAcrossStartsTest, BothMastersOnTheirOwnPortsBothComeBack) {
    session([&] { i2cOnCom1LinOnCom2(); });
    expectAtStart(1, 2);
}

// A start on which the ports did not open (the adapter unplugged) changes
// nothing: the next start with the adapter opens them again.
TEST_F(PortsAcrossStartsTest, PortsThatDidNotOpenAtAStartAreTriedAgainAtTheNext) {
    session([&] { i2cOnCom1LinOnCom2(); });
    unplug();
    session([&] {
        EXPECT_EQ(i2cPort(), 0);
        EXPECT_EQ(linPort(), 0);
        EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    });
    plugIn();
    expectAtStart(1, 2);
}

// A target change leaves the port open and the user's.
TEST_F(PortsAcrossStartsTest, ATargetChangeKeepsThePort) {
    sim::SimRizIraBox box;
    session([&] {
        click("tbI2C");
        pick(i2cBox(), 1);
        main->I2C()->I2Ctarget(i2ctarget_USBHID);
        ASSERT_EQ(main->I2C()->CurrentTarget(), i2ctarget_USBHID);
        click("tbStopI2C");
        click("tbLIN");
        pick(linBox(), 2);
        main->Lin()->LinTarget(lintarget_USBhid);
        ASSERT_EQ(main->Lin()->LinTargetCurrent(), lintarget_USBhid);
    });
    expectAtStart(1, 2);
}

// "None" in the master's own box gives the port up.
TEST_F(PortsAcrossStartsTest, NoneInAMastersBoxGivesItsPortUp) {
    session([&] { i2cOnCom1LinOnCom2(); });
    session([&] {
        click("tbI2C");
        pick(i2cBox(), 0);
        click("tbStopI2C");
        click("tbLIN");
        pick(linBox(), 0);
    });
    expectAtStart(0, 0);
}

// The user's steps: COM1 picked in the I2C master; at the next run freed from
// the serial panel and picked in the LIN master. The LIN master has it at the
// start after.
TEST_F(PortsAcrossStartsTest, APortFreedOnTheSerialPanelAndPickedInTheLinMasterIsTheLinMasters) {
    session([&] {
        click("tbI2C");
        pick(i2cBox(), 1);
    });
    session([&] {
        ASSERT_EQ(i2cPort(), 1);
        showSerialPanel();
        pick(serialBox(), 0);
        ASSERT_EQ(i2cPort(), 0);
        click("tbLIN");
        pick(linBox(), 1);
        ASSERT_EQ(linPort(), 1);
        EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    });
    expectAtStart(0, 1);
}

// A port freed on the serial panel and left so opens for nobody.
TEST_F(PortsAcrossStartsTest, APortFreedOnTheSerialPanelIsNoLongerTheI2CMasters) {
    session([&] {
        click("tbI2C");
        pick(i2cBox(), 1);
    });
    session([&] {
        showSerialPanel();
        pick(serialBox(), 0);
    });
    expectAtStart(0, 0);
}

// The serial panel is the I2C master's port: the port the user picks there is
// the master's.
TEST_F(PortsAcrossStartsTest, APortPickedOnTheSerialPanelIsTheI2CMasters) {
    session([&] {
        click("tbI2C");
        pick(i2cBox(), 1);
        showSerialPanel();
        pick(serialBox(), 2);
        ASSERT_EQ(i2cPort(), 2);
        EXPECT_EQ(i2cBox()->currentText(), QStringLiteral("COM2"));
    });
    expectAtStart(2, 0);
}

// There as in the master's own box, a pick of a port that does not open (its
// adapter unplugged) is the user's choice, tried again at the next start.
TEST_F(PortsAcrossStartsTest, APortPickedOnTheSerialPanelThatDidNotOpenIsTriedAgain) {
    qputenv("KXLIB_COM2", "/dev/kx-no-such-device-2");
    session([&] {
        showSerialPanel();
        pick(serialBox(), 2);
        EXPECT_EQ(i2cPort(), 0);
        EXPECT_EQ(serialBox()->currentText(), QStringLiteral("None"));
        EXPECT_EQ(prompter.msgBoxTexts().size(), 1);
    });
    plugIn();
    expectAtStart(2, 0);
}

// After the program's Stop closed the I2C master's port, the user gives it to
// the LIN master; and the other way round.
TEST_F(PortsAcrossStartsTest, APortGivenToTheLinMasterAfterAStopIsTheLinMasters) {
    session([&] {
        click("tbI2C");
        pick(i2cBox(), 1);
        click("tbStopI2C");
        click("tbLIN");
        pick(linBox(), 1);
        ASSERT_EQ(linPort(), 1);
    });
    expectAtStart(0, 1);
}

TEST_F(PortsAcrossStartsTest, APortGivenToTheI2CMasterAfterAStopIsTheI2CMasters) {
    session([&] {
        click("tbLIN");
        pick(linBox(), 1);
        click("tbStopLIN");
        click("tbI2C");
        pick(i2cBox(), 1);
        ASSERT_EQ(i2cPort(), 1);
    });
    expectAtStart(1, 0);
}

// A pick of the port the other master holds does not open; the port stays
// the other master's, at this start and at the next.
TEST_F(PortsAcrossStartsTest, APickOfThePortTheI2CMasterHoldsLeavesItTheI2CMasters) {
    session([&] {
        click("tbI2C");
        pick(i2cBox(), 1);
    });
    session([&] {
        ASSERT_EQ(i2cPort(), 1);
        click("tbLIN");
        pick(linBox(), 1);
        EXPECT_EQ(linPort(), 0);
        EXPECT_EQ(linBox()->currentText(), QStringLiteral("None"));
        EXPECT_EQ(prompter.msgBoxTexts().size(), 1);
    });
    expectAtStart(1, 0);
}

TEST_F(PortsAcrossStartsTest, APickOfThePortTheLinMasterHoldsLeavesItTheLinMasters) {
    session([&] {
        click("tbLIN");
        pick(linBox(), 1);
    });
    session([&] {
        ASSERT_EQ(linPort(), 1);
        click("tbI2C");
        pick(i2cBox(), 1);
        EXPECT_EQ(i2cPort(), 0);
        EXPECT_EQ(i2cBox()->currentText(), QStringLiteral("None"));
        EXPECT_EQ(prompter.msgBoxTexts().size(), 1);
    });
    expectAtStart(0, 1);
}

// Files that both name COM1 (written before a port given away was given up):
// the I2C master, made first, opens it, and the LIN master says once that it
// could not; its file goes on naming the port, as for any start on which it
// did not open.
TEST_F(PortsAcrossStartsTest, APortBothFilesNameOpensForOneMasterWithOneBox) {
    session([&] { i2cOnCom1LinOnCom2(); });
    setSettingsLines(linSettingsFile(), QStringLiteral("cmbPort"),
                     {QStringLiteral("Text=\"COM1\""), QStringLiteral("ListIndex=1")});
    expectAtStart(1, 0, {kAlreadyOpen});
    choose("mnukxLib_Exit");
    main.reset();
    flushDeletes();
    EXPECT_EQ(settingsBlock(linSettingsFile(), QStringLiteral("cmbPort"))
                  .filter(QRegularExpression(QStringLiteral("^(Text|ListIndex)="))),
              (QStringList{QStringLiteral("Text=\"COM1\""), QStringLiteral("ListIndex=1")}));
}

} // namespace
} // namespace kx::test
