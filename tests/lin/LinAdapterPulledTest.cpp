// The LIN master's serial adapter pulled: while the panel is idle, right
// before a frame, in the middle of one, between dummy frames and during a run
// of the command list. The user is told once, in a box and with a line in the
// frame log; the port box shows "None"; the lines the log held stay; the
// window keeps handling events; and a new adapter opens when the user picks
// its port.
#include "LinTestSupport.h"
#include "QtPrinters.h"
#include "kxEventLoopWatch.h"
#include "kxUserHand.h"

#include "FakeSerialLines.h"
#include "SimLinSlave.h"
#include "buses/cmdlist/CommandListModel.h"
#include "buses/lin/frmLIN.h"
#include "RunHaltCtrl.h"
#include "clsLIN.h"
#include "ports/serial/kxSerialControl.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <functional>

using kx::sim::SimLinSlave;
namespace hand = kx::test::hand;

namespace {

const QString kClosedPortLine = QStringLiteral("!!!'Operation valid only when the port is open");
const QString kClosedPortBox = QStringLiteral("8018:Operation valid only when the port is open");
const QString kUsersLine = QStringLiteral("T<:000040:3C 80 81 80'Wake");

class LinAdapterPulledTest : public LinSlaveTest {
protected:
    // The serial lines of the port opened last: a pulled adapter has none.
    std::shared_ptr<kx::sim::FakeSerialLines> lines;
    QString devicePath;

    void SetUp() override {
        plugAdapter();
        startMaster();
        frmLIN &p = panel();
        p.chkSendDummyFrames->setChecked(false);
        p.mnuMode_Pro->trigger();
        p.txtFrameTimeout->setText(QString::number(kRoomyFrameTimeoutMs));
        p.chk7DRequests->setChecked(false);
        ASSERT_TRUE(hand::activate(p.cmbPort));
        pickPort(QStringLiteral("COM1"));
        ASSERT_TRUE(p.MSComm().PortOpen());
    }
    void TearDown() override {
        LinSlaveTest::TearDown();
        slave.reset();
        kx::kxSerialControl::setLinesFactory(nullptr);
    }

    // An adapter with its LIN slave on COM1.
    void plugAdapter() {
        slave = std::make_unique<SimLinSlave>();
        slave->installOnPort(1);
        devicePath = slave->slavePath();
        SimLinSlave *s = slave.get();
        kx::kxSerialControl::setLinesFactory([this, s](kx::kxSerialControl &) -> std::shared_ptr<kx::SerialLines> {
            lines = std::dynamic_pointer_cast<kx::sim::FakeSerialLines>(s->makeLines());
            return lines;
        });
    }
    // The adapter goes: its device file hangs up, and its modem lines too when
    // asked (a pseudo-terminal alone keeps the lines of the test).
    void pullAdapter(bool linesToo) {
        if (linesToo && lines)
            lines->gone = true;
        slave.reset();
    }
    // The user picks a port in the port box with the arrow keys.
    void pickPort(const QString &port) { hand::pickByArrowsTo(panel().cmbPort, port); }
    // The user opens the port box's drop-down with the keyboard, moves to
    // entry `index` and takes it with Enter (also the entry it showed).
    void pickShown(int index) {
        QComboBox *box = panel().cmbPort;
        box->setFocus(Qt::TabFocusReason);
        hand::key(Qt::Key_F4);
        while (box->view()->currentIndex().row() < index)
            hand::key(Qt::Key_Down);
        while (box->view()->currentIndex().row() > index)
            hand::key(Qt::Key_Up);
        hand::key(Qt::Key_Return);
        QApplication::processEvents();
        if (QApplication::activeWindow() != box->window()) {
            EXPECT_TRUE(hand::activate(box));
        }
    }
    QStringList listLines() { return panel().commandList().lines(); }
    QStringList lossLines() {
        return listLines().filter(QStringLiteral("!!!'The serial device %1 is no longer available").arg(devicePath));
    }
    bool isLossBox(const kx::sim::ScriptedPrompter::Asked &a) {
        return a.prompt.startsWith(QStringLiteral("The serial device %1 is no longer available").arg(devicePath)) &&
               a.title == panel().windowTitle();
    }
};

enum class When { IdleThenClick, RightBeforeAFrame, MidFrame, BetweenDummyFrames, DuringADummyFrame, ListRun, BaudPicked };

// What each moment of the pull leaves: the user told once (plus, for a click
// after the loss was told, the closed port once, in a box with a title), one
// line in the log, the user's lines kept, "None" shown, no frame reported as
// good; then a new adapter on COM1, picked by the user, carries frames again.
TEST_F(LinAdapterPulledTest, PulledAdapterIsToldOnceAndANewOneOpensWhenPicked) {
    const struct {
        const char *what;
        When when;
        bool linesToo;
    } cases[] = {
        {"pulled while idle, then a frame clicked", When::IdleThenClick, false},
        {"pulled right before a frame", When::RightBeforeAFrame, true},
        {"pulled right before a frame, its device file only", When::RightBeforeAFrame, false},
        {"pulled mid-frame, its device file only", When::MidFrame, false},
        {"pulled mid-frame", When::MidFrame, true},
        {"pulled between dummy frames", When::BetweenDummyFrames, true},
        {"pulled during a dummy frame, its device file only", When::DuringADummyFrame, false},
        {"pulled during a list run", When::ListRun, false},
        {"pulled, then another baud rate picked", When::BaudPicked, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        frmLIN &p = panel();
        p.commandList().clear();
        p.commandList().addToLog(kUsersLine);
        prompter.clear();
        events.clear();
        bool frameSent = false;
        QString answer = QStringLiteral("not sent");
        QStringList script;

        const kx::test::EventLoopWatch watch;
        switch (c.when) {
        case When::IdleThenClick:
            pullAdapter(c.linesToo);
            kx::waitUntil([&] { return !p.MSComm().PortOpen(); }, 3000);
            idle(100);
            ASSERT_EQ(prompter.asked().size(), 1) << prompter.msgBoxTexts().join('|').toStdString();
            p.cmbPatternToSend->setEditText(QStringLiteral("3C 01 02"));
            hand::click(p.cmdLIN);
            frameSent = true;
            break;
        case When::RightBeforeAFrame:
            pullAdapter(c.linesToo);
            answer = lin->FrameTransferStr(QStringLiteral("3C 01 02"), kRoomyFrameTimeoutMs, false, linSum_Calculate,
                                           QStringLiteral("after"));
            frameSent = true;
            break;
        case When::MidFrame:
            QTimer::singleShot(60, &p, [&] { pullAdapter(c.linesToo); });
            answer = lin->FrameTransferStr(QStringLiteral("3D 01 02 03 04 05 06 07"), 1500, false, linSum_Calculate,
                                           QStringLiteral("mid"));
            frameSent = true;
            break;
        case When::BetweenDummyFrames:
        case When::DuringADummyFrame: {
            p.txtDummyInterval->setText(QStringLiteral("300"));
            hand::click(p.chkSendDummyFrames);
            ASSERT_TRUE(p.chkSendDummyFrames->isChecked());
            ASSERT_TRUE(kx::waitUntil([&] { return slave->breaks() >= 2; }, 5000));
            if (c.when == When::BetweenDummyFrames) {
                pullAdapter(c.linesToo);
            } else {
                // The adapter goes while a dummy frame waits for its time-out.
                bool pulled = false;
                const auto once = QObject::connect(lin.get(), &clsLIN::CharReceived, &p, [&] {
                    if (!pulled) {
                        pulled = true;
                        QTimer::singleShot(0, &p, [&] { pullAdapter(c.linesToo); });
                    }
                });
                kx::waitUntil([&] { return pulled && !slave; }, 3000);
                QObject::disconnect(once);
                ASSERT_FALSE(slave);
            }
            idle(1200);  // several intervals: the dummy frames wait for a port
            break;
        }
        case When::ListRun: {
            for (int i = 1; i <= 4; ++i)
                script << QStringLiteral("T<:000020:3C 0%1 02'line %1").arg(i);
            p.commandList().clear();
            for (const QString &line : script)
                p.commandList().addToLog(line);
            p.commandList().setCurrentLine(0);
            // The adapter goes once the first line has been answered.
            bool pulled = false;
            const auto once = QObject::connect(lin.get(), &clsLIN::LiNLogEntry, &p, [&](const QVariant &v) {
                if (!pulled && v.toString().startsWith(QStringLiteral("R>:"))) {
                    pulled = true;
                    QTimer::singleShot(0, &p, [&] { pullAdapter(c.linesToo); });
                }
            });
            hand::click(p.cmdCtrlRun->findChild<QToolButton *>(QStringLiteral("cmdRun")));
            kx::waitUntil([&] { return p.cmdCtrlRun->RunEnabled(); }, 10000);
            QObject::disconnect(once);
            ASSERT_TRUE(pulled);
            break;
        }
        case When::BaudPicked:
            // Setting the line up again meets the adapter gone.
            pullAdapter(c.linesToo);
            hand::pickWithArrow(p.cmbBaud, Qt::Key_Up);
            ASSERT_EQ(p.cmbBaud->currentText(), QStringLiteral("9600"));
            break;
        }
        idle(50);
        EXPECT_LT(watch.longestGapMs(), kx::test::EventLoopWatch::kFrozenMs);

        // Told once, in a box titled with the panel and with one line.
        const auto asked = prompter.asked();
        ASSERT_FALSE(asked.isEmpty());
        EXPECT_TRUE(isLossBox(asked[0])) << asked[0].prompt.toStdString() << " / " << asked[0].title.toStdString();
        if (c.when == When::IdleThenClick) {
            // The click after it meets the closed port: said once, with a title.
            ASSERT_EQ(asked.size(), 2) << prompter.msgBoxTexts().join('|').toStdString();
            EXPECT_EQ(asked[1].prompt, kClosedPortBox);
            EXPECT_EQ(asked[1].title, p.windowTitle());
            EXPECT_EQ(listLines().count(kClosedPortLine), 1) << listLines().join('|').toStdString();
        } else {
            EXPECT_EQ(asked.size(), 1) << prompter.msgBoxTexts().join('|').toStdString();
        }
        EXPECT_EQ(lossLines().size(), 1) << listLines().join('|').toStdString();
        // The host (a commander's log) hears of it as well.
        EXPECT_EQ(events.filter(QStringLiteral("The serial device")).size(), 1) << events.join('|').toStdString();
        // What the log held stays.
        if (c.when == When::ListRun) {
            EXPECT_EQ(listLines().mid(0, script.size()), script);
        } else {
            EXPECT_EQ(listLines().value(0), kUsersLine);
        }
        // No frame reported as sent and received after the loss, nor a checksum blamed.
        const QStringList after = listLines().mid(int(listLines().indexOf(lossLines().value(0))) + 1);
        for (const QString &line : after)
            for (const char *tag : {"T<:", "R>:", "E!:"})
                EXPECT_FALSE(line.startsWith(QLatin1String(tag))) << line.toStdString();
        if (frameSent) {
            EXPECT_FALSE(lin->LastTransferOk());
            if (c.when != When::IdleThenClick) {
                EXPECT_EQ(answer, QString());
            }
        }
        // The port shows as not open.
        EXPECT_FALSE(p.MSComm().PortOpen());
        EXPECT_EQ(p.cmbPort->currentText(), QStringLiteral("None"));

        // A new adapter on COM1, picked by the user.
        plugAdapter();
        prompter.clear();
        pickPort(QStringLiteral("COM1"));
        ASSERT_TRUE(p.MSComm().PortOpen());
        if (c.when == When::BaudPicked) {
            hand::pickWithArrow(p.cmbBaud, Qt::Key_Down);
            EXPECT_EQ(p.MSComm().Settings(), QStringLiteral("19200,N,8,1"));
        }
        if (c.when == When::BetweenDummyFrames || c.when == When::DuringADummyFrame) {
            // The dummy frames go on on the new adapter.
            EXPECT_TRUE(kx::waitUntil([&] { return slave->breaks() >= 1; }, 3000));
            hand::click(p.chkSendDummyFrames);
            ASSERT_FALSE(p.chkSendDummyFrames->isChecked());
            idle(kRoomyFrameTimeoutMs + 50);
        }
        EXPECT_EQ(sendFrame(QStringLiteral("3C 01 02"), linSum_Calculate, false), QStringLiteral("3C 01 02"));
        EXPECT_TRUE(lin->LastTransferOk());
        EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    }
}

// The port box shows a port that the program closed behind it (its Stop
// closes the port through the serial control): the user's pick of that very
// entry opens it, though the box's entry does not change. A pick whose port
// will not open is tried once: one box, "None" shown.
TEST_F(LinAdapterPulledTest, APickOfTheShownPortOpensItWhenItIsClosed) {
    frmLIN &p = panel();
    const QString inUse = QStringLiteral("Port already open\nCheck if other COM clients has released required port");
    const struct {
        const char *what;
        bool heldElsewhere;  // another client of the program holds the port
        int startAt;         // the entry shown before the pick
    } cases[] = {
        {"closed behind the box, picked again", false, 1},
        {"held elsewhere, picked again", true, 1},
        {"held elsewhere, picked from None", true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        p.MSComm().setPortOpen(false);
        p.cmbPort->setCurrentIndex(c.startAt);
        p.MSComm().setPortOpen(false);
        ASSERT_EQ(p.cmbPort->currentIndex(), c.startAt);
        kx::kxSerialControl other;
        if (c.heldElsewhere) {
            other.setCommPort(1);
            other.setPortOpen(true);
        }
        idle(10);
        prompter.clear();
        pickShown(1);
        if (c.heldElsewhere) {
            EXPECT_FALSE(p.MSComm().PortOpen());
            EXPECT_EQ(p.cmbPort->currentText(), QStringLiteral("None"));
            EXPECT_EQ(prompter.msgBoxTexts(), QStringList{inUse});
        } else {
            EXPECT_TRUE(p.MSComm().PortOpen());
            EXPECT_EQ(p.cmbPort->currentText(), QStringLiteral("COM1"));
            EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
            EXPECT_EQ(sendFrame(QStringLiteral("3C 01 02"), linSum_Calculate, false), QStringLiteral("3C 01 02"));
        }
    }
}

// The box of the loss lets events run while the frame that met it is on the
// stack: the user clicks "Data transfer" again, closes the panel, switches
// dummy frames on or stops the run. Nothing more goes out or is told, the log
// has the loss once, "None" shows, and a new adapter opens when picked.
TEST_F(LinAdapterPulledTest, WhatHappensWhileTheLossIsShown) {
    const struct {
        const char *what;
        bool run;  // the frame is a line of a run, else a click of "Data transfer"
        std::function<void(frmLIN &)> inTheBox;
        int closedPortLines;  // frames after it that meet the closed port
    } cases[] = {
        {"Data transfer clicked again", false, [](frmLIN &p) { hand::click(p.cmdLIN); }, 0},
        {"the panel closed", false, [](frmLIN &p) { p.close(); }, 0},
        {"dummy frames switched on", false, [](frmLIN &p) { hand::click(p.chkSendDummyFrames); }, 0},
        {"the run stopped", true,
         [](frmLIN &p) { hand::click(p.cmdCtrlRun->findChild<QToolButton *>(QStringLiteral("cmdStop"))); }, 0},
        {"the panel closed during a run", true, [](frmLIN &p) { p.close(); }, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        frmLIN &p = panel();
        p.show();
        ASSERT_TRUE(hand::activate(p.cmbPort));
        p.commandList().clear();
        p.commandList().addToLog(kUsersLine);
        const QStringList script{QStringLiteral("T<:000020:3C 01 02'one"), QStringLiteral("T<:000020:3C 02 02'two"),
                                 QStringLiteral("T<:000020:3C 03 02'three")};
        if (c.run) {
            for (const QString &line : script)
                p.commandList().addToLog(line);
            p.commandList().setCurrentLine(1);
        }
        prompter.clear();
        pullAdapter(true);
        prompter.whileNextBoxIsOpen([&] { c.inTheBox(p); });
        const kx::test::EventLoopWatch watch;
        if (c.run) {
            hand::click(p.cmdCtrlRun->findChild<QToolButton *>(QStringLiteral("cmdRun")));
            kx::waitUntil([&] { return p.cmdCtrlRun->RunEnabled(); }, 10000);
        } else {
            p.cmbPatternToSend->setEditText(QStringLiteral("3C 01 02"));
            hand::click(p.cmdLIN);
        }
        idle(kRoomyFrameTimeoutMs + 50);
        EXPECT_LT(watch.longestGapMs(), kx::test::EventLoopWatch::kFrozenMs);

        ASSERT_EQ(prompter.asked().size(), 1) << prompter.msgBoxTexts().join('|').toStdString();
        EXPECT_TRUE(isLossBox(prompter.asked()[0])) << prompter.msgBoxTexts()[0].toStdString();
        EXPECT_EQ(lossLines().size(), 1) << listLines().join('|').toStdString();
        EXPECT_EQ(listLines().count(kClosedPortLine), c.closedPortLines) << listLines().join('|').toStdString();
        EXPECT_EQ(listLines().value(0), kUsersLine);
        for (const QString &line : listLines())
            for (const char *tag : {"T<:0", "R>:", "E!:"})
                EXPECT_FALSE(line.startsWith(QLatin1String(tag)) && !script.contains(line) && line != kUsersLine)
                    << line.toStdString();
        EXPECT_FALSE(lin->LastTransferOk());
        EXPECT_EQ(p.cmbPort->currentText(), QStringLiteral("None"));

        if (p.chkSendDummyFrames->isChecked())
            hand::click(p.chkSendDummyFrames);
        plugAdapter();
        p.show();
        ASSERT_TRUE(hand::activate(p.cmbPort));
        pickPort(QStringLiteral("COM1"));
        ASSERT_TRUE(p.MSComm().PortOpen());
        EXPECT_EQ(sendFrame(QStringLiteral("3C 01 02"), linSum_Calculate, false), QStringLiteral("3C 01 02"));
    }
}

} // namespace
