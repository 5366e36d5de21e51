#pragma once
// The LIN master's panel shown (Pro) on COM1, the simulated slave's port, with
// its lists to turn the wheel over.
#include "LinTestSupport.h"

#include "buses/cmdlist/CommandListModel.h"
#include "core/services/kxPanelSettings.h"

#include <QAction>
#include <QComboBox>
#include <QWidget>
#include <functional>

namespace kx::test {

class LinPanelListsRig : public LinSlaveTest {
protected:
    // A turn of the wheel over a widget: notches down (> 0) or up.
    using Turn = std::function<void(QWidget *, int)>;

    void SetUp() override {
        startOnSlave();
        panel().mnuMode_Pro->trigger();
        panel().show();
        processEvents();
        slave->clearRecords();
    }
    // The control the user works in: the command list.
    QWidget *commandView() { return panel().findChild<QWidget *>(QStringLiteral("lstLiNCmd")); }
    bool portOpen() { return panel().findChild<QObject *>(QStringLiteral("MSComm"))->property("PortOpen").toBool(); }

    // Three saved command files in the recent list, the middle one its entry:
    // a turn either way would load a file.
    void listThreeFiles() {
        frmLIN &p = panel();
        for (int i = 0; i < 3; ++i) {
            p.commandList().addToLog(QStringLiteral("T<:000010:3C 01 0%1'file %1").arg(i));
            prompter.answerFile(tempPath(QStringLiteral("recent%1.log").arg(i)));
            p.findChild<QAction *>(QStringLiteral("mnuLiN_Save"))->trigger();
        }
        ASSERT_EQ(p.cmbFileSpec->count(), 3);
        p.cmbFileSpec->setCurrentIndex(1);
        p.commandList().clearList();
        prompter.clear();
    }
    // Two more frames in the bytes-to-send list, the middle one its entry.
    void listThreeFrames() {
        panel().cmbPatternToSend->addItems({"3C 01 02", "3C 03 04"});
        panel().cmbPatternToSend->setCurrentIndex(1);
    }

    // The turns in a list the user works with (focused), set up as above:
    // the recent files load the file turned to.
    void expectTheRecentFilesLoadTheFileTurnedTo(const Turn &turn) {
        frmLIN &p = panel();
        turn(p.cmbFileSpec, 1);
        EXPECT_EQ(p.cmbFileSpec->currentIndex(), 2);
        EXPECT_TRUE(p.commandList().lines().join('\n').contains("'file 2"));
        turn(p.cmbFileSpec, -1);
        EXPECT_EQ(p.cmbFileSpec->currentIndex(), 1);
        EXPECT_TRUE(p.commandList().lines().join('\n').contains("'file 1"));
    }
    // From COM1, open: a turn up closes the port, a turn down opens COM1
    // again; the panel keeps each for the next start.
    void expectThePortListOpensThePortTurnedTo(const Turn &turn) {
        frmLIN &p = panel();
        turn(p.cmbPort, -1);
        EXPECT_EQ(p.cmbPort->currentText(), "None");
        EXPECT_FALSE(portOpen());
        EXPECT_EQ(kx::keptChoice(p.cmbPort), "None");
        turn(p.cmbPort, 1);
        EXPECT_EQ(p.cmbPort->currentText(), "COM1");
        EXPECT_TRUE(portOpen());
        EXPECT_EQ(kx::keptChoice(p.cmbPort), "COM1");
    }
    // The bytes to send show the frame turned to and send nothing.
    void expectTheBytesToSendShowTheFrameTurnedTo(const Turn &turn) {
        QComboBox *frames = panel().cmbPatternToSend;
        turn(frames, 1);
        EXPECT_EQ(frames->currentText(), "3C 03 04");
        turn(frames, -1);
        turn(frames, -1);
        EXPECT_EQ(frames->currentText(), "3C 80 81 80 FF FF FF FF FF");
        EXPECT_TRUE(slave->received().isEmpty());
    }
};

} // namespace kx::test
