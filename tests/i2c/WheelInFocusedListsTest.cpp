// The wheel in the I2C master panel's lists that the user works with, as users
// have it: focused by a click, the recent files load the file turned to, the
// port list opens and keeps the port turned to, the baud-rate list sets the
// rate; the command list scrolls. The turns are sent to the widget under the
// pointer.
#include "I2CPanelListsRig.h"
#include "kxFocusByClick.h"
#include "kxWheel.h"

using namespace kx::test;

namespace {

class WheelInFocusedI2CPanelLists : public I2CPanelListsRig {};

void sentTurn(QWidget *w, int notches) { turnWheel(w, notches); }

} // namespace

TEST_F(WheelInFocusedI2CPanelLists, TheRecentFilesLoadTheFileTurnedTo) {
    ASSERT_NO_FATAL_FAILURE(listThreeFiles());
    ASSERT_NO_FATAL_FAILURE(focusByClick(list("cmbFileSpec")));
    expectTheRecentFilesLoadTheFileTurnedTo(sentTurn);
}

TEST_F(WheelInFocusedI2CPanelLists, ThePortListOpensAndKeepsThePortTurnedTo) {
    ASSERT_EQ(list("cmbPort")->currentText(), "None");
    ASSERT_NO_FATAL_FAILURE(focusByClick(list("cmbPort")));
    expectThePortListOpensThePortTurnedTo(sentTurn);
}

TEST_F(WheelInFocusedI2CPanelLists, TheBaudRateListSetsTheRateTurnedTo) {
    ASSERT_EQ(list("cmbBaudrate")->currentText(), "19200");
    ASSERT_NO_FATAL_FAILURE(focusByClick(list("cmbBaudrate")));
    expectTheBaudRateListSetsTheRateTurnedTo(sentTurn);
}

TEST_F(WheelInFocusedI2CPanelLists, TheCommandListScrollsUnderTheWheel) { expectTheCommandListScrolls(sentTurn); }
