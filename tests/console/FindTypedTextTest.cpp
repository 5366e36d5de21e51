// The viewer's find dialog worked as a user works it: the dialog active, a
// text typed into its list that names an earlier search in other letter case,
// then a click on "Start" or Enter. The search takes the text as typed, and
// the box keeps it, with Match Case ticked or not.
#include "QtPrinters.h"
#include "kxTestFixture.h"
#include "kxUserHand.h"

#include "core/windows/frmDisplay.h"
#include "core/windows/frmFind.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <functional>

using namespace kx;
namespace hand = kx::test::hand;

namespace {

class FindTypedText : public test::KxTest {
protected:
    void SetUp() override {
        viewer = new frmDisplay;
        viewer->setContent("An Error here, an error there.");
        viewer->show();
    }
    void TearDown() override { delete viewer.data(); }
    frmFind *dialog() const { return viewer->findDialog(); }
    QComboBox *what() const { return dialog()->cboFindWhat(); }
    QPushButton *start() const { return dialog()->findChild<QPushButton *>("cmdFind"); }
    // Opens the dialog as Find... does and makes it the active window.
    ::testing::AssertionResult open() {
        viewer->mnuFindClick();
        return hand::activate(dialog());
    }
    QString selected() const { return viewer->txtMessage()->textCursor().selectedText(); }
    QPointer<frmDisplay> viewer;
};

} // namespace

TEST_F(FindTypedText, TheSearchTakesTheTextAsTyped) {
    // "Error" searched once: it is in the list's history.
    ASSERT_TRUE(open());
    hand::typeInto(what(), "Error");
    hand::click(start());
    ASSERT_EQ(what()->count(), 1);
    ASSERT_EQ(selected(), "Error");

    for (bool matchCase : {true, false}) {
        for (bool enter : {false, true}) {
            SCOPED_TRACE(std::string(matchCase ? "Match Case" : "any case") + (enter ? ", Enter" : ", Start clicked"));
            viewer->setContent("An Error here, an error there.");
            ASSERT_TRUE(open());
            if (dialog()->chkMatchCase()->isChecked() != matchCase)
                hand::click(dialog()->chkMatchCase());
            ASSERT_EQ(dialog()->chkMatchCase()->isChecked(), matchCase);
            QSignalSpy found(dialog(), &frmFind::StartFind);
            hand::typeInto(what(), "error");
            if (enter)
                hand::key(Qt::Key_Return);
            else
                hand::click(start());
            ASSERT_EQ(found.size(), 1);
            EXPECT_EQ(found.at(0).at(0).toString(), "error");
            EXPECT_EQ(found.at(0).at(2).toBool(), matchCase);
            EXPECT_EQ(what()->currentText(), "error");
            EXPECT_FALSE(dialog()->isVisible());
            // Match Case finds the word as typed; without it the first one in any case.
            EXPECT_EQ(viewer->selStart(), matchCase ? 18 : 3);
        }
    }
    // The typed text joined the history beside the earlier one.
    EXPECT_EQ(what()->count(), 2);
}

// An earlier search picked from the list's history, with the mouse or the
// arrow keys, is the one "Start" searches.
TEST_F(FindTypedText, AnEarlierSearchPickedIsSearched) {
    for (const char *text : {"Error", "there"}) {
        ASSERT_TRUE(open());
        hand::typeEnter(what(), QLatin1String(text));
    }
    ASSERT_EQ(what()->count(), 2);
    const struct {
        const char *what;
        std::function<void()> act;
        const char *searched;
    } ways[] = {
        {"a click on the first", [&] { hand::pickWithMouse(what(), 0); }, "Error"},
        {"the down arrow", [&] { hand::pickWithArrow(what(), Qt::Key_Down); }, "there"},
        {"a click on the second", [&] { hand::pickWithMouse(what(), 1); }, "there"},
        {"the up arrow", [&] { hand::pickWithArrow(what(), Qt::Key_Up); }, "Error"},
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.what);
        ASSERT_TRUE(open());
        QSignalSpy found(dialog(), &frmFind::StartFind);
        w.act();
        EXPECT_EQ(what()->currentText(), QLatin1String(w.searched));
        EXPECT_TRUE(dialog()->isVisible());
        hand::click(start());
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found.at(0).at(0).toString(), QLatin1String(w.searched));
    }
}
