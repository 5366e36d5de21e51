// The wheel where the user works with both commanders, as users have it: the
// recent-files list focused by a click loads the file of the entry it turns
// to; the command panel's lists hand a turn to the panel, which scrolls, and
// take it while focused; the log list scrolls. The turns are sent to the
// widget under the pointer.
#include "CommanderWheelRig.h"

using namespace kx::test;

namespace {

class WheelInFocusedCommanderLists : public CommanderWheelRig {};

void sentTurn(QWidget *w, int notches) { turnWheel(w, notches); }

} // namespace

TEST_F(WheelInFocusedCommanderLists, TheRecentFilesFocusedByAClickLoadTheFileTurnedTo) {
    for (const Commander c : kBoth) {
        SCOPED_TRACE(nameOf(c));
        ASSERT_NO_FATAL_FAILURE(startWithThreeRecentFiles(c));
        ASSERT_NO_FATAL_FAILURE(focusByClick(recentFiles()));
        expectTheRecentFilesLoadTheFileTurnedTo(sentTurn);
        TearDown();
    }
}

TEST_F(WheelInFocusedCommanderLists, ThePanelsListsScrollThePanelAndTakeTheTurnWhenFocused) {
    for (const PanelList &c : kPanelLists) {
        SCOPED_TRACE(caseName(c));
        start(c.commander);
        auto *list = ctl<QComboBox>(c.name, c.index);
        ASSERT_TRUE(list);
        expectWheelScrollsThePanel(list);
        TearDown();
    }
}

TEST_F(WheelInFocusedCommanderLists, TheLogListScrollsUnderTheWheel) {
    expectTheLogListScrolls(sentTurn);
}
