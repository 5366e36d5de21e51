#pragma once
// The LIN master's panel shown (Pro) with its lists to turn the wheel over: on
// COM1, the simulated slave's port, with three files in its recent list.
#include "LinTestSupport.h"

#include "buses/cmdlist/CommandListModel.h"

#include <QAction>
#include <QComboBox>

namespace kx::test {

class LinPanelListsRig : public LinSlaveTest {
protected:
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
};

} // namespace kx::test
