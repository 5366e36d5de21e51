#pragma once
// The I2C master's panel shown with its lists to turn the wheel over: COM1 is
// a pseudo-terminal that a pick of it opens, the serial panel holds the rate.
#include "I2CTestSupport.h"
#include "kxFocusByClick.h"

#include "PtyPeer.h"
#include "buses/cmdlist/CommandListModel.h"
#include "buses/i2c/frmI2C.h"
#include "clsCOMport.h"
#include "core/services/kxPanelSettings.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <functional>

namespace kx::test {

class I2CPanelListsRig : public I2CMasterTest {
protected:
    // A turn of the wheel over a widget: notches down (> 0) or up.
    using Turn = std::function<void(QWidget *, int)>;

    kx::sim::PtyPeer peer;  // COM1: a pick of it opens it
    std::unique_ptr<clsCOMport> com;

    void SetUp() override {
        I2CMasterTest::SetUp();
        ASSERT_TRUE(peer.isOpen());
        peer.mapToPort(1);
        com = std::make_unique<clsCOMport>();
        com->Init(comPort_COM1, nullptr);
        master->COMPort(com.get());
        panel()->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        master.reset();
        com.reset();
        I2CMasterTest::TearDown();
    }

    frmI2C *panel() const { return static_cast<frmI2C *>(master->F()); }
    template <typename T>
    T *ctl(const char *name) const {
        return panel()->findChild<T *>(QLatin1String(name));
    }
    QComboBox *list(const char *name) const { return ctl<QComboBox>(name); }
    // The control the user works in: the command list.
    QWidget *commandList() const { return ctl<QWidget>("lstCmd"); }
    QStringList commands() const { return panel()->commandList()->lines(); }
    bool portOpen() const { return com->MSComm().value<QObject *>()->property("PortOpen").toBool(); }
    // The serial panel's baud rate list, which the master's rate is set in.
    QComboBox *serialBaudList() const { return com->GetCtrl(QStringLiteral("cmbBaud")).value<QComboBox *>(); }

    // Three saved command files in the recent list, the middle one its entry:
    // a turn either way would load a file.
    void listThreeFiles() {
        for (int i = 0; i < 3; ++i) {
            panel()->commandList()->addToLog(QStringLiteral("T<:000001:C0 20 %1:0 'file %1").arg(i));
            prompter.answerFile(tempPath(QStringLiteral("recent%1.log").arg(i)));
            ctl<QAction>("mnuI2C_Save")->trigger();
        }
        ASSERT_EQ(list("cmbFileSpec")->count(), 3);
        list("cmbFileSpec")->setCurrentIndex(1);
        panel()->commandList()->clearList();
        prompter.clear();
    }
    // The turns in a list the user works with (focused), as set up above:
    // the recent files load the file turned to.
    void expectTheRecentFilesLoadTheFileTurnedTo(const Turn &turn) {
        QComboBox *recent = list("cmbFileSpec");
        turn(recent, 1);
        EXPECT_EQ(recent->currentIndex(), 2);
        EXPECT_TRUE(commands().join('\n').contains("'file 2")) << commands().join('|').toStdString();
        turn(recent, -1);
        EXPECT_EQ(recent->currentIndex(), 1);
        EXPECT_TRUE(commands().join('\n').contains("'file 1")) << commands().join('|').toStdString();
    }
    // From "None": a turn down opens COM1, a turn up closes it again; the
    // panel keeps each for the next start.
    void expectThePortListOpensThePortTurnedTo(const Turn &turn) {
        QComboBox *port = list("cmbPort");
        turn(port, 1);
        EXPECT_EQ(port->currentText(), "COM1");
        EXPECT_TRUE(portOpen());
        EXPECT_EQ(kx::keptChoice(port), "COM1");
        turn(port, -1);
        EXPECT_EQ(port->currentText(), "None");
        EXPECT_FALSE(portOpen());
        EXPECT_EQ(kx::keptChoice(port), "None");
    }
    // From 19200: the serial panel takes each rate turned to.
    void expectTheBaudRateListSetsTheRateTurnedTo(const Turn &turn) {
        QComboBox *baud = list("cmbBaudrate");
        QComboBox *serial = serialBaudList();
        ASSERT_TRUE(serial);
        for (const auto &[notches, rate] : {std::pair{1, "28800"}, {-1, "19200"}, {-1, "14400"}}) {
            turn(baud, notches);
            EXPECT_EQ(baud->currentText(), rate);
            EXPECT_EQ(serial->currentIndex(), baud->currentIndex()) << rate;
        }
    }

    // The command list, with more lines than it shows, scrolls under a turn
    // of the wheel while the user works in the frame box.
    void expectTheCommandListScrolls(const Turn &turn) {
        for (int i = 0; i < 300; ++i)
            panel()->commandList()->addToLog(QStringLiteral("T<:000001:C0 20 55:0 'line %1").arg(i));
        auto *view = qobject_cast<QAbstractItemView *>(commandList());
        ASSERT_TRUE(view);
        // The lines reach the view in batches.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount() == 300; }));
        ASSERT_NO_FATAL_FAILURE(workIn(list("cmbPatternToSend")->lineEdit()));
        view->verticalScrollBar()->setValue(0);
        turn(view->viewport(), 2);
        EXPECT_GT(view->verticalScrollBar()->value(), 0);
    }
};

} // namespace kx::test
