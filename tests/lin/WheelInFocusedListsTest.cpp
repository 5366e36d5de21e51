// The wheel in the LIN master panel's lists that the user works with, as users
// have it: focused by a click, the recent files load the file turned to, the
// port list opens the port turned to, the bytes-to-send list shows the frame
// turned to. The turns are sent to the widget under the pointer.
#include "LinPanelListsRig.h"
#include "QtPrinters.h"
#include "kxFocusByClick.h"
#include "kxWheel.h"

namespace {

using namespace kx::test;

class WheelInFocusedLinPanelLists : public LinPanelListsRig {};

void sentTurn(QWidget *w, int notches) { turnWheel(w, notches); }

} // namespace

TEST_F(WheelInFocusedLinPanelLists, TheRecentFilesLoadTheFileTurnedTo) {
    ASSERT_NO_FATAL_FAILURE(listThreeFiles());
    ASSERT_NO_FATAL_FAILURE(focusByClick(panel().cmbFileSpec));
    expectTheRecentFilesLoadTheFileTurnedTo(sentTurn);
}

TEST_F(WheelInFocusedLinPanelLists, ThePortListOpensThePortTurnedTo) {
    ASSERT_EQ(panel().cmbPort->currentText(), "COM1");
    ASSERT_NO_FATAL_FAILURE(focusByClick(panel().cmbPort));
    expectThePortListOpensThePortTurnedTo(sentTurn);
}

TEST_F(WheelInFocusedLinPanelLists, TheBytesToSendShowTheFrameTurnedTo) {
    listThreeFrames();
    ASSERT_NO_FATAL_FAILURE(focusByClick(panel().cmbPatternToSend));
    expectTheBytesToSendShowTheFrameTurnedTo(sentTurn);
}
