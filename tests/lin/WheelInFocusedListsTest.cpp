// The wheel in the LIN master panel's lists that the user works with, as users
// have it: focused by a click, the recent files load the file turned to, the
// port list opens the port turned to, the bytes-to-send list shows the frame
// turned to. The turns are sent to the widget under the pointer.
#include "LinPanelListsRig.h"
#include "QtPrinters.h"
#include "kxFocusByClick.h"
#include "kxWheel.h"

#include "core/services/kxPanelSettings.h"

namespace {

using namespace kx::test;

class WheelInFocusedLinPanelLists : public LinPanelListsRig {};

} // namespace

TEST_F(WheelInFocusedLinPanelLists, TheRecentFilesLoadTheFileTurnedTo) {
    frmLIN &p = panel();
    ASSERT_NO_FATAL_FAILURE(listThreeFiles());
    ASSERT_NO_FATAL_FAILURE(focusByClick(p.cmbFileSpec));
    turnWheel(p.cmbFileSpec, 1);
    EXPECT_EQ(p.cmbFileSpec->currentIndex(), 2);
    EXPECT_TRUE(p.commandList().lines().join('\n').contains("'file 2"));
    turnWheel(p.cmbFileSpec, -1);
    EXPECT_EQ(p.cmbFileSpec->currentIndex(), 1);
    EXPECT_TRUE(p.commandList().lines().join('\n').contains("'file 1"));
}

TEST_F(WheelInFocusedLinPanelLists, ThePortListOpensThePortTurnedTo) {
    frmLIN &p = panel();
    ASSERT_EQ(p.cmbPort->currentText(), "COM1");
    ASSERT_NO_FATAL_FAILURE(focusByClick(p.cmbPort));
    turnWheel(p.cmbPort, -1);
    EXPECT_EQ(p.cmbPort->currentText(), "None");
    EXPECT_FALSE(portOpen());
    EXPECT_EQ(kx::keptChoice(p.cmbPort), "None");
    turnWheel(p.cmbPort, 1);
    EXPECT_EQ(p.cmbPort->currentText(), "COM1");
    EXPECT_TRUE(portOpen());
    EXPECT_EQ(kx::keptChoice(p.cmbPort), "COM1");
}

TEST_F(WheelInFocusedLinPanelLists, TheBytesToSendShowTheFrameTurnedTo) {
    QComboBox *frames = panel().cmbPatternToSend;
    listThreeFrames();
    ASSERT_NO_FATAL_FAILURE(focusByClick(frames));
    turnWheel(frames, 1);
    EXPECT_EQ(frames->currentText(), "3C 03 04");
    turnWheel(frames, -1);
    turnWheel(frames, -1);
    EXPECT_EQ(frames->currentIndex(), 0);
    EXPECT_TRUE(slave->received().isEmpty());
}
