// The wheel over the lists of both commanders, turned as the window system
// turns it, the window active: over a list the user is not working with it
// picks nothing (the recent files load nothing into the log) and the lists of
// the command panel hand it to the panel, which scrolls; a list focused by a
// click takes it as its pick. The log list scrolls under it.
#include "CommanderWheelRig.h"
#include "kxWheelOverLists.h"

using namespace kx::test;

namespace {

class WheelOverCommanderLists : public CommanderWheelRig {};

void windowSystemTurn(QWidget *w, int notches) { turnWheelOver(w, notches); }

} // namespace

TEST_F(WheelOverCommanderLists, TheRecentFilesLoadNothingUnlessTheUserWorksWithThem) {
    for (const Commander c : kBoth) {
        SCOPED_TRACE(nameOf(c));
        ASSERT_NO_FATAL_FAILURE(startWithThreeRecentFiles(c));
        const QStringList log = logLines();
        ASSERT_NO_FATAL_FAILURE(workIn(repeatBox()));
        expectTurnsPassOver(recentFiles(), repeatBox(), [&] {
            EXPECT_EQ(logLines(), log);
            EXPECT_EQ(prompter.asked().size(), 0u);
        });

        ASSERT_NO_FATAL_FAILURE(focusByClick(recentFiles()));
        expectTheRecentFilesLoadTheFileTurnedTo(windowSystemTurn);
        TearDown();
    }
}

// The address, OTP, assigned-id and ROM-pointer lists of the command panel:
// the turn scrolls the panel, as over its background, and leaves the list.
TEST_F(WheelOverCommanderLists, ThePanelsListsHandTheTurnToThePanel) {
    for (const PanelList &c : kPanelLists) {
        SCOPED_TRACE(caseName(c));
        start(c.commander);
        win().resize(win().width(), win().height() / 2);
        QApplication::processEvents();
        auto *list = ctl<QComboBox>(c.name, c.index);
        ASSERT_TRUE(list);
        ASSERT_NO_FATAL_FAILURE(workIn(repeatBox()));
        ASSERT_NO_FATAL_FAILURE(scrollToShow(list));
        QScrollBar *s = win().scrollBar();
        const int at = s->value();
        expectUnderThePointer(list);
        const int entry = list->currentIndex();
        const QString text = list->currentText();
        turnWheelOver(list, 1);
        EXPECT_GT(s->value(), at);
        EXPECT_EQ(win().commandPanel()->y(), -kx::twipsToPixels(s->value()));
        turnWheelOver(list, -1);
        EXPECT_EQ(s->value(), at);
        EXPECT_EQ(list->currentIndex(), entry);
        EXPECT_EQ(list->currentText(), text);
        EXPECT_TRUE(repeatBox()->hasFocus());

        // Focused by a click: the list takes the turn, the panel stays.
        ASSERT_NO_FATAL_FAILURE(focusByClick(list));
        turnWheelOver(list, entry + 1 < list->count() ? 1 : -1);
        EXPECT_NE(list->currentIndex(), entry);
        EXPECT_EQ(s->value(), at);
        TearDown();
    }
}

TEST_F(WheelOverCommanderLists, TheLogListScrollsUnderTheWheel) {
    expectTheLogListScrolls(windowSystemTurn);
}
