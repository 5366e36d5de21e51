// The bit-banged path over the serial port's lines, as on the bench: the
// serial panel's DTR and RTS boxes drive SDA and SCL, its DSR and CTS boxes
// sense them, through the real serial control on a pseudo-terminal whose modem
// lines are wired to the simulated slave (an active line pulls its bus line low).
#include "I2CTestSupport.h"

#include "PtyPeer.h"
#include "QtPrinters.h"
#include "kxTestFiles.h"
#include "clsCOMport.h"
#include "clsLIN.h"
#include "kxControls.h"
#include "kxCtrlProps.h"
#include "buses/cmdlist/CommandListModel.h"
#include "buses/cmdlist/CommandListSequencer.h"
#include "buses/i2c/frmI2C.h"
#include "ports/serial/kxSerialControl.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <functional>

using namespace kx::test;

namespace {

class SlaveWiredLines final : public kx::SerialLines {
public:
    explicit SlaveWiredLines(kx::sim::SimI2CSlave &slave) : m_slave(slave) {}
    Result setBreak(bool) override { return Result::Ok; }
    Result setDtr(bool on) override {
        m_slave.masterDrive(kx::sim::SimI2CSlave::SDA, on ? 0 : 1);
        return Result::Ok;
    }
    Result setRts(bool on) override {
        m_slave.masterDrive(kx::sim::SimI2CSlave::SCL, on ? 0 : 1);
        return Result::Ok;
    }
    Result inputs(Inputs &out) override {
        out.dsr = m_slave.level(kx::sim::SimI2CSlave::SDA) == 0;
        out.cts = m_slave.level(kx::sim::SimI2CSlave::SCL) == 0;
        return Result::Ok;
    }
    Result counters(Counters &out) override {
        out = {};
        return Result::Ok;
    }

private:
    kx::sim::SimI2CSlave &m_slave;
};

} // namespace

class I2CSerialPinsTest : public I2CMasterTest {
protected:
    kx::sim::PtyPeer peer;
    std::unique_ptr<clsCOMport> com;

    void SetUp() override {
        I2CMasterTest::SetUp();
        ASSERT_TRUE(peer.isOpen());
        peer.mapToPort(1);
        auto lines = std::make_shared<SlaveWiredLines>(*slave);
        kx::kxSerialControl::setLinesFactory([lines](kx::kxSerialControl &) { return lines; });
        com = std::make_unique<clsCOMport>();
        com->Init(comPort_COM1, nullptr);
        master->COMPort(com.get());
        master->SetComPort(1);  // through the serial panel's port selector
        // Only the serial panel's boxes carry the pins: no I2CEvent host.
        QObject::disconnect(master.get(), &clsI2C::I2CEvent, nullptr, nullptr);
        master->setOutputViaCom(true);
        // The serial panel shows an input line only after its first change;
        // both bus lines are released (high) now.
        for (int pin : {5, 7})
            kx::setCtrlProperty(com->GetCtrl("chkD", enumCommSignals(pin)).value<QObject *>(), "Value", 1);
    }
    void TearDown() override {
        master.reset();
        com.reset();
        kx::kxSerialControl::setLinesFactory(nullptr);
        I2CMasterTest::TearDown();
    }
};

TEST_F(I2CSerialPinsTest, WriteThenReadOverTheSerialLines) {
    ASSERT_EQ(master->GetTargetControlI2C(i2c_SDA), com->GetCtrl("chkD", enumCommSignals(3)).value<QObject *>());
    slave->registers()[0x30] = char(0xC3);
    slave->registers()[0x31] = char(0x5A);
    EXPECT_EQ(master->FrameTransferStr("C0 30", 2, "serial"), "C3 5A");
    EXPECT_EQ(slave->trace(), (QStringList{"S", "A:C0+", "W:30+", "P", "S", "A:C1+", "R:C3+", "R:5A-", "P"}));
    EXPECT_EQ(master->ErrCount(), 0) << log.join('|').toStdString();
    EXPECT_TRUE(slave->busIdle());
    EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
}

// With the port selector on "None" a frame on the serial target reaches no
// line, whether its pins are the serial panel's boxes or are left to a host
// that nobody is: it fails once with the serial port's own reason, the same
// the LIN master gives, in a message box and in the log, and nothing in the
// log blames a slave. A host that drives the pins itself needs no port.
TEST_F(I2CSerialPinsTest, ClosedPortFailsTheFrameOnceWithTheSerialReason) {
    struct Case {
        const char *name;
        bool serialPins;
        bool host;
        bool fails;
    };
    const Case cases[] = {
        {"serial boxes", true, false, true},
        {"serial boxes and a host", true, true, true},
        {"no pins, no host", false, false, true},
        {"no pins, a host", false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QObject::disconnect(master.get(), &clsI2C::I2CEvent, nullptr, nullptr);
        if (c.host)
            wireSlave();
        master->setOutputViaCom(c.serialPins);
        master->I2Ctarget(i2ctarget_com);
        master->SetComPort(0);
        ASSERT_FALSE(com->MSComm().value<QObject *>()->property("PortOpen").toBool());
        log.clear();
        prompter.clear();
        slave->clearTrace();
        const QString answer = master->FrameTransferStr("C0 81", 8, "GetFullStatus");
        const QStringList failures = log.filter("Operation valid only when the port is open");
        if (c.fails) {
            EXPECT_EQ(answer, "");
            EXPECT_FALSE(master->LastTransferOk());
            EXPECT_EQ(failures, QStringList{"!!!'Operation valid only when the port is open"});
            for (const QString &line : log)
                for (const char *tag : {"T<:", "R>:", "Er!", " ! "})
                    EXPECT_FALSE(line.startsWith(QLatin1String(tag))) << line.toStdString();
            EXPECT_TRUE(slave->trace().isEmpty()) << slave->trace().join(' ').toStdString();
            EXPECT_EQ(prompter.msgBoxTexts(), QStringList{"8018:Operation valid only when the port is open"});
        } else {
            EXPECT_TRUE(failures.isEmpty());
            EXPECT_EQ(logWithTag("T<:").size(), 1);
            EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
        }
    }

    // The port back on a line: frames go out again over the serial boxes.
    QObject::disconnect(master.get(), &clsI2C::I2CEvent, nullptr, nullptr);
    master->setOutputViaCom(true);
    master->SetComPort(1);
    for (int pin : {5, 7})
        kx::setCtrlProperty(com->GetCtrl("chkD", enumCommSignals(pin)).value<QObject *>(), "Value", 1);
    slave->registers()[0x30] = char(0xC3);
    EXPECT_EQ(master->FrameTransferStr("C0 30", 1, "serial"), "C3");
}

// The panel's bus operations with "None" chosen in its port selector: each says
// once, in the serial port's words, that the port is not open, before any pin
// moves; none blames a slave, and Read Byte shows no byte. A frame also says it
// in the log, as above.
TEST_F(I2CSerialPinsTest, PanelOperationsWithoutAPortSayOnceThatThePortIsNotOpen) {
    QWidget *panel = master->F();
    panel->findChild<QAction *>(QStringLiteral("mnuGUI_Pro"))->trigger();
    panel->show();
    auto *port = panel->findChild<QComboBox *>(QStringLiteral("cmbPort"));
    ASSERT_EQ(port->currentText(), "COM1");  // open since set-up
    QTest::keyClick(port, Qt::Key_Home);
    ASSERT_EQ(port->currentText(), "None");
    ASSERT_FALSE(com->MSComm().value<QObject *>()->property("PortOpen").toBool());
    auto *received = panel->findChild<QLineEdit *>(QStringLiteral("txtReceivedByte"));
    panel->findChild<QLineEdit *>(QStringLiteral("txtByteToSend"))->setText("A5");
    const QString box = "8018:Operation valid only when the port is open";

    struct Case {
        const char *name;
        int button;
        bool frame;
    };
    const Case cases[] = {{"Send Byte", 6, false}, {"Read Byte", 7, false},     {"Init", 0, false},
                          {"Start", 1, false},     {"Stop", 2, false},          {"Send 1", 3, false},
                          {"Send 0", 4, false},    {"Receive bit", 5, false},   {"Data transfer", 8, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        received->setText("A7");
        prompter.clear();
        log.clear();
        slave->clearTrace();
        QTest::mouseClick(qobject_cast<QPushButton *>(kx::ctrlArrayElement(panel, "cmdI2C", c.button)),
                          Qt::LeftButton);
        const QStringList saidInLog = log.filter("Operation valid only when the port is open");
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList{box});
        EXPECT_EQ(saidInLog.size(), c.frame ? 1 : 0) << log.join('|').toStdString();
        for (const QString &line : log)
            for (const char *tag : {" ! ", "Er!", "Ini", "T<:", "R>:"})
                EXPECT_FALSE(line.startsWith(QLatin1String(tag))) << line.toStdString();
        EXPECT_TRUE(slave->trace().isEmpty()) << slave->trace().join(' ').toStdString();
        if (c.button == 7) {
            EXPECT_EQ(received->text(), "");
        }
    }

    // Pins a host drives need no port: the same button sends its byte.
    master->setOutputViaCom(false);
    wireSlave();
    prompter.clear();
    master->StartCond();
    panel->findChild<QLineEdit *>(QStringLiteral("txtByteToSend"))->setText("C0");
    QTest::mouseClick(qobject_cast<QPushButton *>(kx::ctrlArrayElement(panel, "cmdI2C", 6)), Qt::LeftButton);
    EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    EXPECT_EQ(slave->trace(), (QStringList{"S", "A:C0+"}));
}

// The panel's port box shows the port that is open: after a choice of a port
// that will not open it reads "None" as the serial panel does, and a master
// started again from its settings file opens the port the user chose.
TEST_F(I2CSerialPinsTest, PortBoxShowsThePortThatIsOpen) {
    qputenv("KXLIB_COM2", "/dev/kx-no-such-device");
    QWidget *panel = master->F();
    panel->show();
    auto *port = panel->findChild<QComboBox *>(QStringLiteral("cmbPort"));
    auto *serialBox = qobject_cast<QComboBox *>(com->GetCtrl("cmbPort").value<QObject *>());
    QObject *serial = com->MSComm().value<QObject *>();
    EXPECT_EQ(port->currentText(), "COM1");  // chosen at set-up
    QTest::keyClick(port, Qt::Key_Down);
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_TRUE(prompter.asked()[0].prompt.startsWith("Invalid port number"));
    EXPECT_EQ(serialBox->currentText(), "None");
    EXPECT_EQ(port->currentText(), "None");
    EXPECT_FALSE(serial->property("PortOpen").toBool());
    QTest::keyClick(port, Qt::Key_Down);
    EXPECT_EQ(port->currentText(), "COM1");
    EXPECT_TRUE(serial->property("PortOpen").toBool());

    master.reset();  // saves the panel with "COM1"
    kx::setCtrlProperty(serialBox, "ListIndex", 0);
    ASSERT_FALSE(serial->property("PortOpen").toBool());
    clsI2C again;
    again.COMPort(com.get());
    again.Init(0, 0, 0, nullptr, true);
    EXPECT_EQ(again.F()->findChild<QComboBox *>(QStringLiteral("cmbPort"))->currentText(), "COM1");
    EXPECT_TRUE(serial->property("PortOpen").toBool());
    // Closed by the program (its Stop), the panel shown again says so.
    kx::setCtrlProperty(serialBox, "ListIndex", 0);
    again.Show();
    EXPECT_EQ(again.F()->findChild<QComboBox *>(QStringLiteral("cmbPort"))->currentText(), "None");
    qunsetenv("KXLIB_COM2");
}

// A start without the adapter, or with its port held by another client,
// shows "None", says nothing and leaves the user's port in the settings file,
// so the next start with the adapter opens it again. A port the box does not list (a file of another PC) stays in the
// file the same way, with "None" shown.
TEST_F(I2CSerialPinsTest, TheUsersPortOpensAgainAfterAStartWithoutIt) {
    const QString file = tempPath(QStringLiteral(".frmI2C_default.kxC"));
    QObject *serial = com->MSComm().value<QObject *>();
    auto *serialBox = qobject_cast<QComboBox *>(com->GetCtrl("cmbPort").value<QObject *>());
    auto portBox = [](clsI2C &m) { return m.F()->findChild<QComboBox *>(QStringLiteral("cmbPort")); };
    auto portInFile = [&] {
        return settingsBlock(file, QStringLiteral("cmbPort")).filter(QRegularExpression(QStringLiteral("^(Text|ListIndex)=")));
    };
    // A session of the program: the master started from its settings file,
    // the serial port closed at its end.
    auto session = [&](const std::function<void(clsI2C &)> &during) {
        {
            clsI2C m;
            m.COMPort(com.get());
            m.Init(0, 0, 0, nullptr, true);
            m.Show();
            during(m);
        }
        kx::setCtrlProperty(serialBox, "ListIndex", 0);
    };
    master->F()->show();
    QTest::keyClick(portBox(*master), Qt::Key_Home);
    QTest::keyClick(portBox(*master), Qt::Key_Down);  // the user picks COM1
    ASSERT_TRUE(serial->property("PortOpen").toBool());
    master.reset();
    kx::setCtrlProperty(serialBox, "ListIndex", 0);
    const QStringList com1{QStringLiteral("Text=\"COM1\""), QStringLiteral("ListIndex=1")};
    ASSERT_EQ(portInFile(), com1);

    qputenv("KXLIB_COM1", "/dev/kx-no-such-device");
    prompter.clear();
    session([&](clsI2C &m) {
        EXPECT_EQ(portBox(m)->currentText(), "None");
        EXPECT_FALSE(serial->property("PortOpen").toBool());
        m.Hide();  // saves, as the program's Stop does
    });
    EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    EXPECT_EQ(portInFile(), com1);

    // Held by another client (the LIN master's own serial control): the same.
    peer.mapToPort(1);
    {
        clsLIN lin;
        lin.Init(nullptr, false);
        lin.F()->findChild<QCheckBox *>(QStringLiteral("chkSendDummyFrames"))->setChecked(false);
        lin.F()->findChild<QComboBox *>(QStringLiteral("cmbPort"))->setCurrentIndex(1);
        ASSERT_TRUE(lin.F()->findChild<QObject *>(QStringLiteral("MSComm"))->property("PortOpen").toBool());
        session([&](clsI2C &m) {
            EXPECT_EQ(portBox(m)->currentText(), "None");
            EXPECT_FALSE(serial->property("PortOpen").toBool());
        });
    }
    EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    EXPECT_EQ(portInFile(), com1);

    session([&](clsI2C &m) {
        EXPECT_EQ(portBox(m)->currentText(), "COM1");
        EXPECT_TRUE(serial->property("PortOpen").toBool());
    });

    const QStringList com7{QStringLiteral("Text=\"COM7\""), QStringLiteral("ListIndex=-1")};
    setSettingsLines(file, QStringLiteral("cmbPort"), com7);
    session([&](clsI2C &m) {
        EXPECT_EQ(portBox(m)->currentText(), "None");
        EXPECT_FALSE(serial->property("PortOpen").toBool());
    });
    EXPECT_EQ(portInFile(), com7);
}

// One click says once that the port is not open, however many frames it
// sends: a run of the panel's command list is one click, and each new click
// says it again. Every frame still leaves its line in the log.
TEST_F(I2CSerialPinsTest, ARunWithoutAPortSaysOnceThatThePortIsNotOpen) {
    auto *form = static_cast<frmI2C *>(master->F());
    master->SetComPort(0);
    ASSERT_FALSE(com->MSComm().value<QObject *>()->property("PortOpen").toBool());
    auto *list = form->commandList();
    list->addToLog("T<:000000:C0 81:8 'GetFullStatus");
    list->addToLog("T<:000010:C0 85:0 'HardStop");
    list->addToLog("T<:000010:C0 86:0 'ResetPosition");
    const QString box = "8018:Operation valid only when the port is open";
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        list->setCurrentLine(0);
        prompter.clear();
        log.clear();
        form->sequencer()->runCommandList();
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList{box});
        EXPECT_EQ(log.filter("Operation valid only when the port is open").size(), 3) << log.join('|').toStdString();
        EXPECT_TRUE(slave->trace().isEmpty()) << slave->trace().join(' ').toStdString();
    }
}

// The box lets events run while the run's frame is on the stack: a Stop in it
// ends the run, a list emptied in it leaves nothing more to play, and the
// panel closed in it (which only hides it) plays on.
TEST_F(I2CSerialPinsTest, WhatHappensWhileTheNoPortBoxIsShown) {
    auto *form = static_cast<frmI2C *>(master->F());
    master->SetComPort(0);
    auto *list = form->commandList();
    const struct {
        const char *what;
        std::function<void()> inTheBox;
        int frames;
    } cases[] = {
        {"Stop clicked", [form] { form->sequencer()->stopEvent(); }, 1},
        {"list emptied", [list] { list->clearList(); }, 1},
        {"panel closed", [form] { form->close(); }, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        list->clearList();
        list->addToLog("T<:000000:C0 81:8 'GetFullStatus");
        list->addToLog("T<:000010:C0 85:0 'HardStop");
        list->addToLog("T<:000010:C0 86:0 'ResetPosition");
        list->setCurrentLine(0);
        prompter.clear();
        log.clear();
        prompter.whileNextBoxIsOpen(c.inTheBox);
        form->sequencer()->runCommandList();
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList{"8018:Operation valid only when the port is open"});
        EXPECT_EQ(log.filter("Operation valid only when the port is open").size(), c.frames);
        EXPECT_TRUE(slave->trace().isEmpty());
    }
}
