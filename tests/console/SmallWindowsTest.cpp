/*
 * Works the text viewer with its find dialog, the about box, the selector and the options dialog,
 * each through a fixture of its own. The windows are driven by direct calls and simulated clicks
 * and keys, and their message boxes end up in the fixture's prompter, where the tests read them
 * back. Several windows delete themselves on closing, so they are held in QPointers and the tests
 * deliver the deferred deletion by hand before checking that they are gone. The about box is
 * shared between tests and is therefore hidden after each one.
 */
#include "kxTestFixture.h"

#include "core/windows/frmAbout.h"
#include "core/windows/frmDisplay.h"
#include "core/windows/frmFind.h"
#include "core/windows/frmOptions.h"
#include "core/windows/frmSelector.h"
#include "kxTwips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabBar>
#include <QTest>

using namespace kx;

// ---- Text viewer and find dialog ---------------------------------------------------------

class ViewerTest : public test::KxTest {
protected:
    void SetUp() override { viewer = new frmDisplay; }
    // The pointer is null if the viewer has already gone, and deleting null does nothing.
    void TearDown() override { delete viewer.data(); }
    QString selected() const { return viewer->txtMessage()->textCursor().selectedText(); }
    // Types the search in the find dialog and presses "Start".
    void findWithDialog(const QString &text, bool down, bool matchCase = false, bool whole = false) {
        viewer->mnuFindClick();
        frmFind *f = viewer->findDialog();
        f->cboFindWhat()->setEditText(text);
        // Option 0 searches down, option 1 up.
        f->optDirection(down ? 0 : 1)->setChecked(true);
        f->chkMatchCase()->setChecked(matchCase);
        f->chkWholeWordsOnly()->setChecked(whole);
        QTest::mouseClick(f->findChild<QPushButton *>("cmdFind"), Qt::LeftButton);
    }
    QPointer<frmDisplay> viewer;
};

TEST_F(ViewerTest, FindDownThenNextThenNotFound) {
    viewer->setContent("foo bar foo");
    findWithDialog("foo", true);
    EXPECT_EQ(viewer->selStart(), 0);
    EXPECT_EQ(viewer->selLength(), 3);
    EXPECT_FALSE(viewer->findDialog()->isVisible()) << "Start hides the dialog";
    // The matches lie at 0 and 8. Find Next goes on behind the selected match, so this call
    // reaches 8 and the following one runs out of text.
    viewer->mnuFindNextClick();
    EXPECT_EQ(viewer->selStart(), 8);
    EXPECT_TRUE(prompter.msgBoxTexts().isEmpty());
    viewer->mnuFindNextClick();
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList{"Search string not found"});
    EXPECT_EQ(prompter.last()->title, "kxLib Find Text");
    EXPECT_EQ(prompter.last()->style, vbExclamation);
    EXPECT_EQ(viewer->selLength(), 0);
    EXPECT_EQ(viewer->selStart(), 11) << "the caret ends at the end of the text";
}

TEST_F(ViewerTest, FindUpFromTheEnd) {
    viewer->setContent("foo bar foo");
    // textCursor() returns a copy, so moving it has no effect on the viewer until it is set back.
    QTextCursor c = viewer->txtMessage()->textCursor();
    c.movePosition(QTextCursor::End);
    viewer->txtMessage()->setTextCursor(c);
    findWithDialog("foo", false);
    EXPECT_EQ(viewer->selStart(), 8);
    viewer->mnuFindNextClick();
    EXPECT_EQ(viewer->selStart(), 0);
    // Nothing lies above the match at 0. A failed upward search leaves the caret at the start,
    // where a failed downward one leaves it at the end.
    viewer->mnuFindNextClick();
    EXPECT_EQ(prompter.msgBoxTexts().size(), 1);
    EXPECT_EQ(viewer->selStart(), 0);
}

TEST_F(ViewerTest, SearchCasesFromTheStart) {
    struct Case {
        const char *text, *search;
        bool down, matchCase, whole;
        int start;  // 0-based start of the selected match, -1 for none
    } cases[] = {
        {"foobar foo", "foo", true, false, true, 7},
        {"x\nfoo", "foo", true, false, true, -1},  // a line feed does not delimit a word
        {"a FOO", "foo", true, false, false, 2},
        {"a FOO", "foo", true, true, false, -1},
        {"(foo)", "foo", true, false, true, 1},
        {"foo foobar", "foo", false, false, true, 0},
        {"abc", "", true, false, false, -1},
    };
    for (const Case &c : cases) {
        viewer->setContent(c.text);
        viewer->SearchOptions(c.down, c.matchCase, c.whole);
        const bool found = viewer->StartSearch(c.search, 0);
        EXPECT_EQ(found, c.start >= 0) << c.text << " / " << c.search;
        // Without a match there is no selection whose start could be compared.
        if (found) {
            EXPECT_EQ(viewer->selStart(), c.start) << c.text;
        }
    }
}

TEST_F(ViewerTest, NewSearchIncludesTheSelectionAndNextMovesPast) {
    viewer->setContent("foo bar foo");
    viewer->Locate("bar");
    EXPECT_EQ(selected(), "bar");
    // A new search begins at the start of the selection, so "bar" at 4 is found again. Find Next
    // begins behind it, and with no second "bar" it reports a failure.
    findWithDialog("bar", true);
    EXPECT_EQ(viewer->selStart(), 4) << "the same match again";
    viewer->mnuFindNextClick();
    EXPECT_EQ(prompter.msgBoxTexts().size(), 1);
}

TEST_F(ViewerTest, FindNextBeforeAnySearchAndEmptyStart) {
    viewer->setContent("text");
    // Without an earlier search Find Next reports that nothing was found; it does not open the
    // dialog.
    viewer->mnuFindNextClick();
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList{"Search string not found"});
    viewer->mnuFindClick();
    frmFind *f = viewer->findDialog();
    f->cboFindWhat()->setEditText("");
    QTest::mouseClick(f->findChild<QPushButton *>("cmdFind"), Qt::LeftButton);
    EXPECT_TRUE(f->isVisible()) << "an empty search neither searches nor closes";
    findWithDialog("text", true);
    // Searching the same text again adds no second entry to the history, and the empty text tried
    // before left none either.
    findWithDialog("text", true);
    EXPECT_EQ(f->cboFindWhat()->count(), 1);
}

TEST_F(ViewerTest, ContentResetsSearchAndClosingKeepsTheText) {
    viewer->setContent("one\r\ntwo");
    // The edit box keeps its own line breaks, so Content() has to turn them back into CR LF.
    EXPECT_EQ(viewer->Content(), "one\r\ntwo");
    viewer->Locate("two");
    EXPECT_EQ(selected(), "two");
    viewer->txtMessage()->setPlainText("edited");
    viewer->close();
    // The text is read from a static function, so it can be had after the viewer has closed.
    EXPECT_EQ(frmDisplay::lastClosedText(), "edited");
}

// ---- About box ---------------------------------------------------------------------------

class AboutTest : public test::KxTest {
protected:
    void TearDown() override {
        // Settings outlast the test run, so the made-up tool path must not stay behind.
        QSettings("ZEPH", "kxlib3").remove(frmAbout::kSysInfoKey);
        if (frmAbout *b = sharedAboutBox())
            b->hide();
    }
};

TEST_F(AboutTest, OpensOnTheTopicAndSelectsItsTab) {
    UtiLib::ShowAboutBox(about_LIN);
    frmAbout *box = sharedAboutBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    // The topic passed to ShowAboutBox decides the tab, and the description follows the tab. The
    // click below changes the text through the tab alone.
    EXPECT_EQ(box->tbsAbout()->currentIndex(), 6);
    EXPECT_TRUE(box->txtDescription()->toPlainText().contains("L I N"));
    EXPECT_EQ(box->windowTitle(), "About kxLib");
    QTest::mouseClick(box->tbsAbout(), Qt::LeftButton, {}, box->tbsAbout()->tabRect(1).center());
    EXPECT_TRUE(box->txtDescription()->toPlainText().contains("kxLib LPT support"));
}

TEST_F(AboutTest, DescriptionsWithAndWithoutDetails) {
    const QString version = "kxLib " KXLIB3_VERSION_TEXT;
    EXPECT_EQ(frmAbout::GetDescription(about_I2C, false), version);
    // A topic without a description of its own gives just the version line, even when details are
    // asked for.
    EXPECT_EQ(frmAbout::GetDescription(9, true), version);
    const QString i2c = frmAbout::GetDescription(about_I2C, true);
    EXPECT_TRUE(i2c.startsWith(version + "\r\n" + QString(68, '*') + "\r\n"));
    EXPECT_TRUE(i2c.contains("Provides I2C level 2 communication protocol support\r\n" + QString(68, '-') + "\r\n"));
    EXPECT_TRUE(frmAbout::GetDescription(about_kxLib, true).contains("History:(Recent changes first)"));
}

TEST_F(AboutTest, SystemInformationWithoutATool) {
    UtiLib::ShowAboutBox(about_kxLib);
    QPushButton *sys = sharedAboutBox()->findChild<QPushButton *>("cmdSysInfo");
    // This click finds no tool path in the settings, the second one finds a path to a file that
    // does not exist. Both end in the same message, hence two of them.
    sys->click();
    QSettings("ZEPH", "kxlib3").setValue(frmAbout::kSysInfoKey, tempPath("no-such-tool"));
    sys->click();
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList(2, "System Information Is Unavailable At This Time"));
}

TEST_F(AboutTest, CloseBoxHidesOkDestroys) {
    UtiLib::ShowAboutBox(about_GPIB);
    QPointer<frmAbout> box = sharedAboutBox();
    // An unusual place shows later that the same box came back, since a new one would not open
    // exactly there.
    box->move(40, 50);
    box->close();
    EXPECT_FALSE(box->isVisible());
    UtiLib::ShowAboutBox(about_kxLib);
    EXPECT_EQ(sharedAboutBox(), box.data());
    EXPECT_EQ(box->pos(), QPoint(40, 50));
    // OK destroys the box, where closing only hid it. The deletion is deferred, so the shared
    // pointer is checked after the event below, and the next ShowAboutBox makes a new box.
    box->findChild<QPushButton *>("cmdOK")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
    UtiLib::ShowAboutBox(about_kxLib);
    EXPECT_NE(sharedAboutBox(), nullptr);
}

TEST_F(AboutTest, ResizeRuleTable) {
    // Outer sizes and places in twips.
    frmAbout::Layout l;
    // The text is 300 twips narrower and 1900 lower than the window: 5730 - 300 = 5430 and 5460 -
    // 1900 = 3560. It ends at 900 + 3560 = 4460, and the buttons follow 100 twips below.
    ASSERT_TRUE(frmAbout::layoutFor(QSize(5730, 5460), &l));
    EXPECT_EQ(l.text, QRect(30, 900, 5430, 3560));
    EXPECT_EQ(l.ok, QRect(3915, 4560, 1260, 345));
    EXPECT_EQ(l.sysInfo, QRect(2455, 4560, 1245, 345));
    // A window too small for the controls gets no layout, and the caller must then leave them
    // where they are.
    EXPECT_FALSE(frmAbout::layoutFor(QSize(150, 150), &l));
}

// ---- Selector and options template -------------------------------------------------------

class SelectorTest : public test::KxTest {
protected:
    void SetUp() override {
        sel = new frmSelector;
        sel->setHeader("Pick one");
        sel->AddItem("first");
        sel->AddItem("second");
        // Connected after the items are added, so picks holds only what the test itself causes.
        // The lambda writes into the fixture, so the selector has to be deleted before the members
        // go, which TearDown does.
        QObject::connect(sel.data(), &frmSelector::SelectionDone, [this](qint16 s) { picks << s; });
        sel->show();
    }
    void TearDown() override { delete sel.data(); }
    // Delivers the deferred deletion first; without that the selector would still exist right
    // after closing.
    bool closed() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return sel.isNull();
    }
    QPointer<frmSelector> sel;
    QList<qint16> picks;
};

TEST_F(SelectorTest, StartsWithoutSelectionAndEscWithoutPickSaysNothing) {
    EXPECT_EQ(sel->Header(), "Pick one");
    // Selections count from 1 and 0 means none, so the list index 1 is reported as 2.
    EXPECT_EQ(sel->GetSelection(), 0);
    QTest::keyClick(sel->cmbSelector(), Qt::Key_Escape);
    EXPECT_TRUE(picks.isEmpty());
    EXPECT_TRUE(closed());
}

TEST_F(SelectorTest, EscAfterAPickReportsThePickThenZero) {
    sel->cmbSelector()->setCurrentIndex(1);
    EXPECT_EQ(sel->GetSelection(), 2);
    // Choosing the entry has already reported 2. Esc takes the pick back with a 0, which it leaves
    // out when nothing was picked.
    QTest::keyClick(sel->cmbSelector(), Qt::Key_Escape);
    EXPECT_EQ(picks, QList<qint16>({2, 0}));
    EXPECT_TRUE(closed());
}

TEST_F(SelectorTest, EnterReportsOnceMore) {
    QTest::keyClick(sel->cmbSelector(), Qt::Key_Return);
    EXPECT_EQ(picks, QList<qint16>{0});
    EXPECT_TRUE(closed());
}

class OptionsTest : public test::KxTest {};

TEST_F(OptionsTest, TabsShowTheirPanelAndCtrlTabWraps) {
    // The dialog deletes itself on OK, and the QPointer lets the test see that.
    QPointer<frmOptions> dlg = new frmOptions;
    dlg->show();
    EXPECT_TRUE(dlg->picOptions(0)->isEnabled());
    EXPECT_FALSE(dlg->picOptions(1)->isEnabled());
    // A panel whose tab is not current is disabled, hidden and also parked far to the left of the
    // dialog. Selecting its tab reverses all three.
    EXPECT_LT(dlg->picOptions(1)->x(), -1000);
    EXPECT_FALSE(dlg->picOptions(1)->isVisible());
    dlg->tbsOptions()->setCurrentIndex(3);
    EXPECT_TRUE(dlg->picOptions(3)->isEnabled());
    EXPECT_EQ(dlg->picOptions(3)->x(), twipsToPixels(210));
    EXPECT_TRUE(dlg->picOptions(3)->isVisible());
    EXPECT_FALSE(dlg->picOptions(0)->isEnabled());
    // Tab 3 is the last one, so Ctrl+Tab goes round to tab 0.
    QTest::keyClick(dlg.data(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(dlg->tbsOptions()->currentIndex(), 0);
    dlg->findChild<QPushButton *>("cmdApply")->click();
    EXPECT_FALSE(dlg.isNull());
    dlg->findChild<QPushButton *>("cmdOK")->click();
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList({"Place code here to set options w/o closing dialog!",
                                                   "Place code here to set options and close dialog!"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg.isNull());
}
