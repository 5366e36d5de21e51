// The I2C master on the serial panel's lines (as SerialPinsTest wires them)
// when the adapter under those lines goes: its line changes fail, or all of
// it. A frame met by that fails, with one line in the log and no bytes made
// up, and blames no slave; the serial panel tells the user once and shows
// "None", as both port boxes do; the log keeps its lines; the window keeps
// handling events; and the port opens again when the user picks it with the
// device back.
#include "I2CTestSupport.h"

#include "PtyPeer.h"
#include "QtPrinters.h"
#include "kxEventLoopWatch.h"
#include "kxUserHand.h"
#include "clsCOMport.h"
#include "kxControls.h"
#include "kxCtrlProps.h"
#include "buses/cmdlist/CommandListModel.h"
#include "buses/cmdlist/CommandListSequencer.h"
#include "buses/i2c/frmI2C.h"
#include "ports/serial/kxSerialControl.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace kx::test;
namespace hand = kx::test::hand;

namespace {

// DTR drives SDA, RTS drives SCL, DSR and CTS sense them (an active line pulls
// its bus line low). The adapter can refuse line changes after a number of
// them, or be gone whole (its inputs fail too).
class FailingWiredLines final : public kx::SerialLines {
public:
    explicit FailingWiredLines(kx::sim::SimI2CSlave &slave) : m_slave(slave) {}

    int changesLeft = -1;  // changes that still go through; -1: all
    bool gone = false;
    int changes = 0;  // changes that went through

    Result setBreak(bool) override { return change([] {}); }
    Result setDtr(bool on) override {
        return change([&] { m_slave.masterDrive(kx::sim::SimI2CSlave::SDA, on ? 0 : 1); });
    }
    Result setRts(bool on) override {
        return change([&] { m_slave.masterDrive(kx::sim::SimI2CSlave::SCL, on ? 0 : 1); });
    }
    Result inputs(Inputs &out) override {
        if (gone)
            return Result::Failed;
        out.dsr = m_slave.level(kx::sim::SimI2CSlave::SDA) == 0;
        out.cts = m_slave.level(kx::sim::SimI2CSlave::SCL) == 0;
        return Result::Ok;
    }
    Result counters(Counters &out) override {
        if (gone)
            return Result::Failed;
        out = {};
        return Result::Ok;
    }
    void plugBack() {
        gone = false;
        changesLeft = -1;
    }

private:
    template <typename Drive>
    Result change(Drive drive) {
        if (gone || changesLeft == 0)
            return Result::Failed;
        if (changesLeft > 0)
            --changesLeft;
        ++changes;
        drive();
        return Result::Ok;
    }
    kx::sim::SimI2CSlave &m_slave;
};

const QString kClosedPortLine = QStringLiteral("!!!'Operation valid only when the port is open");
const QString kClosedPortBox = QStringLiteral("8018:Operation valid only when the port is open");
const QString kUsersLine = QStringLiteral("T<:000120:C0 81:2 'GetStatus");

class I2CSerialLinesGoneTest : public I2CMasterTest {
public:
    kx::sim::PtyPeer peer;
    std::unique_ptr<clsCOMport> com;
    std::shared_ptr<FailingWiredLines> lines;

    void SetUp() override {
        I2CMasterTest::SetUp();
        ASSERT_TRUE(peer.isOpen());
        peer.mapToPort(1);
        lines = std::make_shared<FailingWiredLines>(*slave);
        auto shared = lines;
        kx::kxSerialControl::setLinesFactory([shared](kx::kxSerialControl &) { return shared; });
        com = std::make_unique<clsCOMport>();
        com->Init(comPort_COM1, nullptr);
        master->COMPort(com.get());
        QObject::disconnect(master.get(), &clsI2C::I2CEvent, nullptr, nullptr);
        master->setOutputViaCom(true);
        panel()->findChild<QAction *>(QStringLiteral("mnuGUI_Pro"))->trigger();
        ASSERT_TRUE(hand::activate(portBox()));
        pickPort(QStringLiteral("COM1"));
        ASSERT_TRUE(serialOpen());
        for (int pin : {5, 7})
            kx::setCtrlProperty(com->GetCtrl("chkD", enumCommSignals(pin)).value<QObject *>(), "Value", 1);
        slave->registers()[0x30] = char(0xC3);
        slave->registers()[0x31] = char(0x5A);
    }
    void TearDown() override {
        master.reset();
        com.reset();
        kx::kxSerialControl::setLinesFactory(nullptr);
        I2CMasterTest::TearDown();
    }

public:
    frmI2C *panel() { return static_cast<frmI2C *>(master->F()); }
    QComboBox *portBox() { return panel()->findChild<QComboBox *>(QStringLiteral("cmbPort")); }
    QComboBox *serialPortBox() { return qobject_cast<QComboBox *>(com->GetCtrl("cmbPort").value<QObject *>()); }
    bool serialOpen() { return com->MSComm().value<QObject *>()->property("PortOpen").toBool(); }
    QPushButton *button(int index) {
        return qobject_cast<QPushButton *>(kx::ctrlArrayElement(panel(), "cmdI2C", index));
    }
    // The user picks a port in the master's port box with the arrow keys.
    void pickPort(const QString &port) { hand::pickByArrowsTo(portBox(), port); }
    QStringList listLines() { return panel()->commandList()->lines(); }
    QString lossText() const {
        return QStringLiteral("The serial device %1 is no longer available").arg(peer.slavePath());
    }
};

enum class When { BeforeAFrame, MidFrame, IdleThenClick, SendByte, ListRun };

TEST_F(I2CSerialLinesGoneTest, AFrameMetByLinesThatFailFailsAndTheUserIsToldOnce) {
    // The line changes of one good frame, to fail a frame in its read phase.
    lines->changes = 0;
    ASSERT_EQ(master->FrameTransferStr("C0 30", 2, "count"), "C3 5A");
    const int frameChanges = lines->changes;
    ASSERT_GT(frameChanges, 40);

    const struct {
        const char *what;
        When when;
        bool gone;        // inputs fail too, not only the changes
        int changesLeft;  // line changes that still go through
    } cases[] = {
        {"line changes fail before the frame", When::BeforeAFrame, false, 0},
        {"the adapter gone before the frame", When::BeforeAFrame, true, 0},
        {"line changes fail after 12", When::MidFrame, false, 12},
        {"line changes fail in the read phase", When::MidFrame, false, frameChanges - 8},
        {"the adapter gone while idle, then Data transfer clicked", When::IdleThenClick, true, 0},
        {"line changes fail under Send Byte", When::SendByte, false, 5},
        {"line changes fail during a list run", When::ListRun, false, frameChanges + 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        panel()->commandList()->clearList();
        panel()->commandList()->addToLog(kUsersLine);
        prompter.clear();
        log.clear();
        slave->clearTrace();
        QString answer = QStringLiteral("not sent");
        bool frame = false;
        QStringList script;

        const EventLoopWatch watch;
        switch (c.when) {
        case When::BeforeAFrame:
        case When::MidFrame:
            lines->gone = c.gone;
            lines->changesLeft = c.changesLeft;
            answer = master->FrameTransferStr("C0 30", 2, "gone");
            frame = true;
            break;
        case When::IdleThenClick:
            lines->gone = true;
            ASSERT_TRUE(QTest::qWaitFor([&] { return !serialOpen(); }, 2000));
            ASSERT_EQ(prompter.asked().size(), 1);
            panel()->findChild<QComboBox *>(QStringLiteral("cmbPatternToSend"))->setEditText("C0 30");
            panel()->findChild<QLineEdit *>(QStringLiteral("txtBytesToRead"))->setText("2");
            hand::click(button(8));
            frame = true;
            break;
        case When::SendByte:
            master->StartCond();
            lines->changesLeft = c.changesLeft;
            panel()->findChild<QLineEdit *>(QStringLiteral("txtByteToSend"))->setText("C0");
            hand::click(button(6));
            break;
        case When::ListRun:
            script << QStringLiteral("T<:000000:C0 30:2 'first") << QStringLiteral("T<:000010:C0 30:2 'second")
                   << QStringLiteral("T<:000010:C0 30:2 'third");
            panel()->commandList()->clearList();
            for (const QString &line : script)
                panel()->commandList()->addToLog(line);
            panel()->commandList()->setCurrentLine(0);
            lines->changesLeft = c.changesLeft;  // in the second frame
            panel()->sequencer()->runCommandList();
            break;
        }
        QTest::qWait(30);
        EXPECT_LT(watch.longestGapMs(), EventLoopWatch::kFrozenMs);

        // The serial panel tells the user once; the frame's line says the same.
        const auto asked = prompter.asked();
        ASSERT_FALSE(asked.isEmpty());
        EXPECT_TRUE(asked[0].prompt.startsWith(lossText())) << asked[0].prompt.toStdString();
        EXPECT_EQ(asked[0].title, "COM port control");
        if (c.when == When::IdleThenClick) {
            // The click after it meets a closed port: said once, with a title.
            ASSERT_EQ(asked.size(), 2) << prompter.msgBoxTexts().join('|').toStdString();
            EXPECT_EQ(asked[1].prompt, kClosedPortBox);
            EXPECT_EQ(asked[1].title, panel()->windowTitle());
            EXPECT_EQ(log.filter(kClosedPortLine).size(), 1) << log.join('|').toStdString();
        } else {
            EXPECT_EQ(asked.size(), 1) << prompter.msgBoxTexts().join('|').toStdString();
        }
        const QStringList lossLines = log.filter(QStringLiteral("!!!'") + lossText());
        EXPECT_EQ(lossLines.size(), 1) << log.join('|').toStdString();
        EXPECT_EQ(listLines().filter(QStringLiteral("!!!'")).size(), log.filter(QStringLiteral("!!!'")).size());
        // No slave blamed, no bytes read from lines that are gone.
        const int lossAt = lossLines.isEmpty() ? -1 : int(log.indexOf(lossLines.first()));
        for (int i = 0; i < log.size(); ++i) {
            const QString &line = log[i];
            for (const char *tag : {"Er!", " ! ", "Ini"})
                EXPECT_FALSE(line.startsWith(QLatin1String(tag))) << line.toStdString();
            if (i > lossAt && c.when != When::ListRun) {
                EXPECT_FALSE(line.startsWith(QLatin1String("R>:"))) << line.toStdString();
            }
        }
        if (frame) {
            EXPECT_FALSE(master->LastTransferOk());
            if (c.when == When::IdleThenClick) {
                EXPECT_EQ(panel()->findChild<QLineEdit *>(QStringLiteral("txtPatternReceived"))->text(), "");
            } else {
                EXPECT_EQ(answer, "");
            }
        }
        if (c.when == When::ListRun) {
            // The first frame went through; the others found the port closed.
            EXPECT_EQ(listLines().mid(0, script.size()), script);
            EXPECT_EQ(log.filter(QStringLiteral("R>:")).size(), 1) << log.join('|').toStdString();
        } else {
            EXPECT_EQ(listLines().value(0), kUsersLine);
        }
        // Both port boxes show the port as not open.
        EXPECT_FALSE(serialOpen());
        EXPECT_EQ(serialPortBox()->currentText(), "None");
        EXPECT_EQ(portBox()->currentText(), "None");

        // The device back, picked by the user in the master's port box.
        lines->plugBack();
        prompter.clear();
        pickPort(QStringLiteral("COM1"));
        ASSERT_TRUE(serialOpen());
        EXPECT_EQ(serialPortBox()->currentText(), "COM1");
        for (int pin : {5, 7})
            kx::setCtrlProperty(com->GetCtrl("chkD", enumCommSignals(pin)).value<QObject *>(), "Value", 1);
        master->StopCond();
        EXPECT_EQ(master->FrameTransferStr("C0 30", 2, "back"), "C3 5A");
        EXPECT_TRUE(master->LastTransferOk());
        EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    }
}

// The serial panel's box of the loss lets events run while the frame that met
// it is on the stack: the user clicks "Data transfer" again, closes either
// panel, picks the port again (the device still refusing) or stops the run.
// The frame still fails without a byte made up, the log has the loss once,
// and nothing more is told but what the new pick meets.
TEST_F(I2CSerialLinesGoneTest, WhatHappensWhileTheLossIsShown) {
    const struct {
        const char *what;
        bool run;  // the frame is a line of a run, else a click of "Data transfer"
        std::function<void(I2CSerialLinesGoneTest &)> inTheBox;
        QStringList moreBoxes;
        int closedPortLines;  // frames after it that meet the closed port
    } cases[] = {
        {"Data transfer clicked again", false, [](I2CSerialLinesGoneTest &t) { hand::click(t.button(8)); }, {}, 0},
        {"the master's panel closed", false, [](I2CSerialLinesGoneTest &t) { t.panel()->close(); }, {}, 0},
        {"the serial panel closed", false,
         [](I2CSerialLinesGoneTest &t) { t.serialPortBox()->window()->close(); }, {}, 0},
        {"the port picked again", false,
         [](I2CSerialLinesGoneTest &t) {
             EXPECT_TRUE(hand::activate(t.serialPortBox()));
             hand::pickWithArrow(t.serialPortBox(), Qt::Key_Down);
         },
         {QStringLiteral("Could not set comm state")}, 0},
        {"the run stopped", true, [](I2CSerialLinesGoneTest &t) { t.panel()->sequencer()->stopEvent(); }, {}, 0},
        {"the master's panel closed during a run", true,
         [](I2CSerialLinesGoneTest &t) { t.panel()->close(); }, {}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        panel()->show();
        ASSERT_TRUE(hand::activate(portBox()));
        panel()->commandList()->clearList();
        panel()->commandList()->addToLog(kUsersLine);
        const QStringList script{QStringLiteral("T<:000000:C0 30:2 'one"), QStringLiteral("T<:000010:C0 30:2 'two"),
                                 QStringLiteral("T<:000010:C0 30:2 'three")};
        if (c.run) {
            for (const QString &line : script)
                panel()->commandList()->addToLog(line);
            panel()->commandList()->setCurrentLine(1);
        }
        prompter.clear();
        log.clear();
        lines->changesLeft = 0;
        prompter.whileNextBoxIsOpen([&] { c.inTheBox(*this); });
        const EventLoopWatch watch;
        if (c.run) {
            panel()->sequencer()->runCommandList();
        } else {
            panel()->findChild<QComboBox *>(QStringLiteral("cmbPatternToSend"))->setEditText("C0 30");
            panel()->findChild<QLineEdit *>(QStringLiteral("txtBytesToRead"))->setText("2");
            hand::click(button(8));
        }
        QTest::qWait(30);
        EXPECT_LT(watch.longestGapMs(), EventLoopWatch::kFrozenMs);

        ASSERT_FALSE(prompter.asked().isEmpty());
        EXPECT_TRUE(prompter.asked()[0].prompt.startsWith(lossText())) << prompter.msgBoxTexts()[0].toStdString();
        EXPECT_EQ(prompter.msgBoxTexts().mid(1), c.moreBoxes);
        EXPECT_EQ(log.filter(QStringLiteral("!!!'") + lossText()).size(), 1) << log.join('|').toStdString();
        EXPECT_EQ(log.filter(kClosedPortLine).size(), c.closedPortLines) << log.join('|').toStdString();
        for (const QString &line : log)
            for (const char *tag : {"Er!", " ! ", "Ini", "R>:"})
                EXPECT_FALSE(line.startsWith(QLatin1String(tag))) << line.toStdString();
        EXPECT_FALSE(master->LastTransferOk());
        EXPECT_EQ(panel()->commandList()->lines().value(0), kUsersLine);
        EXPECT_FALSE(serialOpen());
        EXPECT_EQ(serialPortBox()->currentText(), "None");
        EXPECT_EQ(portBox()->currentText(), "None");

        lines->plugBack();
        prompter.clear();
        panel()->show();
        ASSERT_TRUE(hand::activate(portBox()));
        pickPort(QStringLiteral("COM1"));
        ASSERT_TRUE(serialOpen());
        for (int pin : {5, 7})
            kx::setCtrlProperty(com->GetCtrl("chkD", enumCommSignals(pin)).value<QObject *>(), "Value", 1);
        master->StopCond();
        EXPECT_EQ(master->FrameTransferStr("C0 30", 2, "back"), "C3 5A");
        EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    }
}

} // namespace
