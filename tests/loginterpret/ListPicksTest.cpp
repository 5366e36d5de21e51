// What users have of the log interpreter's lists: a click on an entry of the
// open drop-down, the arrow keys and Enter. The recent-files list reloads the
// file picked; the steps list gives the count picked or typed; Enter in the
// console runs its text.
#include "LogTestSupport.h"
#include "kxCtrlProps.h"
#include "kxUserHand.h"

#include <QComboBox>
#include <QLineEdit>
#include <functional>

using namespace kx;
using namespace kx::test;

namespace {

class LogListPicks : public LogTest {
protected:
    void SetUp() override {
        LogTest::SetUp();
        log.SetFileAccess(QStringLiteral("W2-TAP communication interface"));
        w().show();
    }
    QComboBox *list(const char *name) { return w().findChild<QComboBox *>(QLatin1String(name)); }
};

using hand::Way;

} // namespace

TEST_F(LogListPicks, ARecentFilePickedOrEnteredReloads) {
    ASSERT_TRUE(hand::activate(&w()));
    const QString paths[] = {tempPath("a.log"), tempPath("b.log")};
    const char *lineOf[] = {"A", "B"};
    bool found = false;
    for (int i = 0; i < 2; ++i) {
        ASSERT_NO_FATAL_FAILURE(
            writeBytes(paths[i], QByteArray("[kxLib Log File]\r\nAPPLICATION ID: W2-TAP communication interface\r\n") +
                                     lineOf[i] + "\r\n"));
        w().AddRecentFile(paths[i], found);
    }
    QComboBox *recent = list("cmbFileSpec");
    ASSERT_EQ(recent->count(), 2);
    const Way ways[] = {
        {"a click on the first entry", [&] { hand::pickWithMouse(recent, 0); }, 0},
        {"a click on the second entry", [&] { hand::pickWithMouse(recent, 1); }, 1},
        {"the up arrow from the second", [&] { hand::pickWithArrow(recent, Qt::Key_Up); }, 0},
        {"the down arrow from the first", [&] { hand::pickWithArrow(recent, Qt::Key_Down); }, 1},
        {"the first path and Enter", [&] { hand::typeEnter(recent, paths[0]); }, 0},
        {"the second path in capitals and Enter", [&] { hand::typeEnter(recent, paths[1].toUpper()); }, 1},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.what);
        setLines({"edited"});
        way.act();
        EXPECT_EQ(lines(), QStringList({QLatin1String(lineOf[way.value])}));
        EXPECT_EQ(w().fileSpec(), paths[way.value]);
        EXPECT_EQ(prompter.asked().size(), 0);
    }
}

TEST_F(LogListPicks, StepsPickedOrTyped) {
    ASSERT_TRUE(hand::activate(&w()));
    QComboBox *steps = list("cmbSteps");
    const Way ways[] = {
        {"a click on Run", [&] { hand::pickWithMouse(steps, 0); }, -1},
        {"the down arrow", [&] { hand::pickWithArrow(steps, Qt::Key_Down); }, 1},
        {"a click on 5", [&] { hand::pickWithMouse(steps, steps->findText("5")); }, 5},
        {"7 and Enter", [&] { hand::typeEnter(steps, "7"); }, 7},
        {"12 and Enter", [&] { hand::typeEnter(steps, "12"); }, 12},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.what);
        way.act();
        EXPECT_EQ(w().GetStepsToDo(), way.value);
    }
}

TEST_F(LogListPicks, EnterInTheConsoleRunsItsText) {
    RecordingHost host(log);
    ASSERT_TRUE(hand::activate(&w()));
    QComboBox *console = list("cmbConsole");
    hand::typeEnter(console, "RESET");
    hand::typeEnter(console, "ADWR: 05");
    EXPECT_EQ(host.commands, QStringList({"RESET", "ADWR: 05"}));
    EXPECT_EQ(console->count(), 2);
    // A history entry picked, then Enter, runs it again.
    hand::pickWithMouse(console, 1);
    EXPECT_EQ(console->currentText(), "RESET");
    hand::key(Qt::Key_Return);
    EXPECT_EQ(host.commands.last(), "RESET");
    EXPECT_EQ(console->count(), 2);
}

// The console runs what is typed, also the start of a command in its history:
// nothing fills in the rest. The command becomes the newest entry, selected.
TEST_F(LogListPicks, EnterInTheConsoleRunsWhatIsTypedNotTheHistorysCommandItBegins) {
    RecordingHost host(log);
    ASSERT_TRUE(hand::activate(&w()));
    QComboBox *console = list("cmbConsole");
    hand::typeEnter(console, "cmd18");
    hand::typeInto(console, "cmd1");
    EXPECT_EQ(console->currentText(), "cmd1");
    hand::key(Qt::Key_Return);
    EXPECT_EQ(host.commands, QStringList({"cmd18", "cmd1"}));
    EXPECT_EQ(console->currentText(), "cmd1");
    EXPECT_EQ(kx::getCtrlProperty(console, QStringLiteral("ListIndex")).toInt(), 0);
    EXPECT_EQ(console->count(), 2);
}
