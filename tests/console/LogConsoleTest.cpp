/*
 * Follows a logged text from GlobalLogEntry or logentry to the list in the console window: dropped
 * while the switch is off, otherwise split into lines and added to the window's line model. All
 * tests share one console, whose window can survive from one test to the next, so SetUp and
 * TearDown reset the switch and SetUp empties the list. Most tests begin with enableByMenu, which
 * gives the console its core and makes sure that a window exists. Menu actions and buttons are
 * triggered directly, and message boxes are answered by the fixture's prompter.
 */
#include "kxTestFixture.h"

#include "core/services/GlobalLogEntry.h"
#include "core/windows/frmWinQuillCC.h"
#include "kxGPIBResetter.h"
#include "kxLineListModel.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>

using namespace kx;

namespace {
// Takes the place of the GPIB core and counts the bus resets asked of it.
struct FakeCore : GPIBResetter {
    int resets = 0;
    void GPIBReset() override { ++resets; }
};
} // namespace

class LogConsoleTest : public test::KxTest {
protected:
    void SetUp() override {
        console().setLogEnabled(false);
        // No window exists until something has needed one, so the pointer may be null here.
        if (frmWinQuillCC *w = console().window())
            w->lines().clear();
    }
    void TearDown() override {
        console().setLogEnabled(false);
        // The core is a member of the fixture and dies with it, so the shared console must let go
        // of it first.
        console().Init(nullptr);
    }
    static LogConsole &console() { return logConsole(); }
    // Shows the console as the GPIB core does and ticks Options > Log Enabled.
    frmWinQuillCC *enableByMenu() {
        console().Init(&core);
        frmWinQuillCC *w = console().window();
        QAction *logOn = w->action("mnuLogEnabled");
        // The check mark and the switch can disagree, since setLogEnabled does not touch the mark.
        // Unticking a mark left by an earlier test makes the next trigger a real switch to on.
        if (logOn->isChecked())
            logOn->trigger();
        logOn->trigger();
        return w;
    }
    // Needs an existing window, so enableByMenu or a logged line has to come first.
    QStringList lines() { return console().window()->lines().lines(); }
    FakeCore core;
};

TEST_F(LogConsoleTest, OffStateDropsEverythingAndShowsNothing) {
    // An earlier test may have left the shared window on screen, which would hide a wrong show
    // from the check below.
    if (frmWinQuillCC *w = console().window())
        w->hide();
    GlobalLogEntry("dropped");
    console().logentry("dropped too");
    if (frmWinQuillCC *w = console().window()) {
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->lines().count(), 0);
    }
}

TEST_F(LogConsoleTest, MenuSwitchesLoggingAndGlobalEntryReachesTheList) {
    frmWinQuillCC *w = enableByMenu();
    EXPECT_TRUE(console().LogEnabled());
    EXPECT_TRUE(w->action("mnuLogEnabled")->isChecked());
    GlobalLogEntry("via the entry point");
    EXPECT_EQ(lines(), QStringList{"via the entry point"});
    w->action("mnuLogEnabled")->trigger();
    EXPECT_FALSE(console().LogEnabled());
    GlobalLogEntry("lost");
    EXPECT_EQ(lines().size(), 1);
    // Writing the switch leaves the check mark alone.
    console().setLogEnabled(true);
    EXPECT_FALSE(w->action("mnuLogEnabled")->isChecked());
}

TEST_F(LogConsoleTest, TextsSplitAtCrLfUpToTheFirstEmptyField) {
    enableByMenu();
    // Fields are cut at CR LF pairs only, so a lone CR or LF stays inside its line. Splitting
    // stops at the first empty field: "A\r\n\r\nB" gives "A", an empty field and "B", and only "A"
    // is added. Spaces around a text are trimmed.
    struct Case { QString text; QStringList added; } cases[] = {
        {"A\r\nB", {"A", "B"}},
        {"A\r\n\r\nB", {"A"}},
        {"\r\nX", {}},
        {"   padded   ", {"padded"}},
        {"A\rB\nC", {"A\rB\nC"}},
        {"", {}},
        {"last\r\n", {"last"}},
    };
    for (const Case &c : cases) {
        console().window()->lines().clear();
        console().logentry(c.text);
        EXPECT_EQ(lines(), c.added) << c.text.toStdString();
    }
    console().window()->lines().clear();
    console().logentry("A\r\nB");
    console().window()->lines().flush();
    EXPECT_EQ(console().window()->ccConsole()->currentRow(), 1) << "the newest line ends selected";
}

TEST_F(LogConsoleTest, KeepsFiveThousandLinesPlusOneText) {
    frmWinQuillCC *w = enableByMenu();
    // Trimming comes before adding, and one text drops at most one line, only when the list is
    // already over 5000. Text number 5001 finds 5000 lines, drops none and makes 5001.
    for (int i = 0; i < 5001; ++i)
        console().logentry(QString::number(i));
    ASSERT_EQ(w->lines().count(), 5001);
    console().logentry("one");
    EXPECT_EQ(w->lines().count(), 5001);
    EXPECT_EQ(w->lines().line(0), "1");
    // 5001 lines lose one and gain three, which makes 5003. The empty text after it loses one and
    // gains none, hence 5002.
    console().logentry("x\r\ny\r\nz");
    EXPECT_EQ(w->lines().count(), 5003);
    EXPECT_EQ(w->lines().line(5002), "z");
    console().logentry("");
    EXPECT_EQ(w->lines().count(), 5002) << "an empty text still drops the oldest line";
}

TEST_F(LogConsoleTest, AFullListMarksTheLossInsteadOfHanging) {
    frmWinQuillCC *w = enableByMenu();
    QStringList many;
    // A single text drops just one old line however many it brings, so the limit of one text over
    // 5000 cannot hold this back. The hard cap kMaxLines does, and the marker in the first row
    // counts towards it.
    for (int i = 0; i < 40000; ++i)
        many << QStringLiteral("l%1").arg(i);
    console().logentry(many.join("\r\n"));
    EXPECT_EQ(w->lines().count(), frmWinQuillCC::kMaxLines);
    EXPECT_EQ(w->lines().line(0), frmWinQuillCC::kPurgedMarker);
}

TEST_F(LogConsoleTest, UserCloseHidesAndTheNextLineShowsAgain) {
    frmWinQuillCC *w = enableByMenu();
    console().logentry("kept");
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(console().window(), w) << "a close by the user only hides";
    // An empty text adds no line but still brings the hidden window back.
    console().logentry("");
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(lines(), QStringList{"kept"});

    w->findChild<QPushButton *>("Command1")->click();
    EXPECT_TRUE(w->isMinimized());
    // A minimised window counts as shown, so a new line does not pop it up in front of the user.
    console().logentry("while minimised");
    EXPECT_TRUE(w->isMinimized());
    w->showNormal();

    w->findChild<QPushButton *>("ccClear")->click();
    EXPECT_EQ(w->lines().count(), 0);
}

TEST_F(LogConsoleTest, UnloadDestroysTheWindowWithItsLines) {
    frmWinQuillCC *w = enableByMenu();
    console().logentry("gone with the window");
    QPointer<frmWinQuillCC> guard(w);
    w->unload();
    // unload() only schedules the deletion. No event loop runs in the test, so the deferred delete
    // has to be delivered by hand before the guard can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(console().LogEnabled()) << "the switch belongs to the console, not its window";
    // With the switch still on, the next line creates a fresh window without another Init, and the
    // old lines do not come back.
    console().logentry("new window");
    ASSERT_NE(console().window(), nullptr);
    EXPECT_EQ(lines(), QStringList{"new window"});
}

TEST_F(LogConsoleTest, ResetBusAsksFirst) {
    frmWinQuillCC *w = enableByMenu();
    // The answer has to be waiting before the trigger, because the question is asked and answered
    // inside it.
    prompter.answerMsgBox(vbCancel);
    w->action("cckillbus")->trigger();
    EXPECT_EQ(core.resets, 0);
    ASSERT_EQ(prompter.msgBoxTexts().size(), 1);
    EXPECT_EQ(prompter.last()->prompt, "WARNING : This command will close all instruments ");
    EXPECT_EQ(prompter.last()->title, "WARNING !");
    // The second button of an OK/Cancel box is Cancel, so a hasty Enter leaves the bus alone.
    EXPECT_EQ(prompter.last()->style, vbOKCancel | vbExclamation | vbDefaultButton2);
    prompter.answerMsgBox(vbOK);
    w->action("cckillbus")->trigger();
    EXPECT_EQ(core.resets, 1);
}

TEST_F(LogConsoleTest, MakeEditableTwiceRestoresHeightAndCaption) {
    frmWinQuillCC *w = enableByMenu();
    const int h = w->height();
    QAction *a = w->action("ccmakeeditable");
    a->trigger();
    EXPECT_EQ(a->text(), "Editable");
    EXPECT_TRUE(a->isChecked());
    EXPECT_EQ(w->Commandline()->text(), "");
    // The window grows by exactly the height of the command line, so that switching off can take
    // the same amount away again.
    EXPECT_EQ(w->height(), h + w->Commandline()->height());
    w->Commandline()->setText("typed");
    a->trigger();
    EXPECT_EQ(a->text(), "Make Editable");
    EXPECT_FALSE(a->isChecked());
    EXPECT_EQ(w->height(), h);
    EXPECT_EQ(w->Commandline()->text(), "typed") << "emptied only when switching on";
}

TEST_F(LogConsoleTest, HelpContentsLogsOnlyWhileOn) {
    frmWinQuillCC *w = enableByMenu();
    w->action("cccontents")->trigger();
    EXPECT_EQ(lines(), QStringList{"Sorry, help not availabe."});
    console().setLogEnabled(false);
    w->action("cccontents")->trigger();
    EXPECT_EQ(lines().size(), 1);
}

TEST_F(LogConsoleTest, ResizeRuleIsATable) {
    // Twips.
    struct Case { QSize outer, list; } cases[] = {{{7965, 4860}, {7915, 4760}}, {{1500, 1500}, {1450, 1400}}};
    for (const Case &c : cases)
        EXPECT_EQ(frmWinQuillCC::listSizeFor(c.outer), c.list);
}

TEST_F(LogConsoleTest, ALineFromAnotherThreadReachesTheConsole) {
    enableByMenu();
    std::unique_ptr<QThread> t(QThread::create([] { GlobalLogEntry("from a worker"); }));
    t->start();
    // Waiting blocks the UI thread without running its events, so the line is certain to be still
    // queued at the next check. processEvents then delivers it.
    t->wait();
    EXPECT_TRUE(lines().isEmpty()) << "the line waits for the UI thread";
    QCoreApplication::processEvents();
    EXPECT_EQ(lines(), QStringList{"from a worker"});
}
