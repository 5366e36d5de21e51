// The wheel where the user works with both commanders, as users have it: the
// recent-files list focused by a click loads the file of the entry it turns
// to; the command panel's lists hand a turn to the panel, which scrolls, and
// take it while focused; the log list scrolls. The turns are sent to the
// widget under the pointer.
#include "CommanderListsRig.h"

using namespace kx::test;

namespace {

class WheelInFocusedCommanderLists : public CommanderListsRig {};

} // namespace

TEST_F(WheelInFocusedCommanderLists, TheRecentFilesFocusedByAClickLoadTheFileTurnedTo) {
    for (const Commander c : kBoth) {
        SCOPED_TRACE(nameOf(c));
        start(c);
        listThreeFiles();
        win().logModel().setLines({"M :the user's own line"});
        ASSERT_NO_FATAL_FAILURE(focusByClick(recentFiles()));
        for (const int notches : {1, -1}) {
            const int lines = logLines().size();
            turnWheel(recentFiles(), notches);
            EXPECT_EQ(recentFiles()->currentIndex(), notches > 0 ? 2 : 1);
            EXPECT_GT(logLines().size(), lines);
            EXPECT_TRUE(logLines().constLast().endsWith("'x")) << logLines().join('|').toStdString();
        }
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
    expectTheLogListScrolls([](QWidget *w, int notches) { turnWheel(w, notches); });
}
