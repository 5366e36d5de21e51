// Editing the log: the window's members, its buttons and the list's keys.
#include "LogTestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kx;
using namespace kx::test;

namespace {

// Each line's text names its own index, so an expected list in the tests shows at a glance which
// line moved, went or was pushed down.
const QStringList kFive = {"L0", "L1", "L2", "L3", "L4"};

} // namespace

// Fixture for edits without a run. The tests act through the window's members, its buttons or key
// presses on the list, then read back the lines, the instruction pointer (the current line) and
// the changed flag.
class LogEditTest : public LogTest {
protected:
    // Buttons that share a name, such as the two called cmdUpDown, are told apart by their "index"
    // property; -1 takes the first one found. Callers use the result unchecked, so the name and
    // index must exist in the window.
    QPushButton *button(const char *name, int index = -1) {
        for (QPushButton *b : w().findChildren<QPushButton *>(QLatin1String(name)))
            if (index < 0 || b->property("index").toInt() == index)
                return b;
        return nullptr;
    }
    QLineEdit *box(const char *name) { return w().findChild<QLineEdit *>(QLatin1String(name)); }
    QWidget *list() { return w().findChild<QWidget *>(QStringLiteral("lstLog")); }
};

// Every case starts again from kFive with the same box texts, so the rows don't depend on each
// other and can be reordered.
TEST_F(LogEditTest, EditingTable) {
    struct Case {
        const char *name;
        int ip;  // current line before the action
        std::function<void()> act;
        QStringList lines;
        int ipAfter;
        // Expected both of fileChanged() and of the label that shows it.
        bool changed;
    };
    // The inner lambda runs after this one has returned, so it must copy name and index; captured
    // by reference they would dangle. The button is looked up when the action runs.
    auto click = [this](const char *name, int index = -1) {
        return [=, this] { button(name, index)->click(); };
    };
    auto key = [this](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return [=, this] { QTest::keyClick(list(), k, m); };
    };
    const Case cases[] = {
        {"Add, input cancelled", 2, click("cmdAdd"), kFive + QStringList{""}, 5, true},
        {"Add, input given", 2, [this] { prompter.answerInput("new"); button("cmdAdd")->click(); },
         kFive + QStringList{"new"}, 5, true},
        {"Ins on line 3", 3, click("cmdInsert"), {"L0", "L1", "L2", "", "L3", "L4"}, 3, true},
        {"Delete on the last line", 4, click("cmdDelLine"), {"L0", "L1", "L2", "L3"}, 3, true},
        {"Delete key on line 1", 1, key(Qt::Key_Delete), {"L0", "L2", "L3", "L4"}, 1, true},
        {"Up on line 0", 0, click("cmdUpDown", 0), kFive, 0, true},
        {"Dn on the last line", 4, click("cmdUpDown", 1), kFive, 4, true},
        {"Up on line 2", 2, click("cmdUpDown", 0), {"L0", "L2", "L1", "L3", "L4"}, 1, true},
        {"Dn on line 2", 2, click("cmdUpDown", 1), {"L0", "L1", "L3", "L2", "L4"}, 3, true},
        {"U key", 2, key(Qt::Key_U), {"L0", "L2", "L1", "L3", "L4"}, 1, true},
        {"Ctrl+Down", 2, key(Qt::Key_Down, Qt::ControlModifier), {"L0", "L1", "L3", "L2", "L4"}, 3, true},
        {"Down", 2, key(Qt::Key_Down), kFive, 3, false},
        {"Break", 2, click("cmdBreakpoint"), {"L0", "L1", "!BREAKPOINT", "L2", "L3", "L4"}, 2, true},
        {"Break twice", 2, [this] { button("cmdBreakpoint")->click(); button("cmdBreakpoint")->click(); },
         kFive, 2, true},
        {"F9", 1, key(Qt::Key_F9), {"L0", "!BREAKPOINT", "L1", "L2", "L3", "L4"}, 1, true},
        {"Wait 1.5k", 0, [this] { box("txtWaitms")->setText("1.5k"); button("cmdWait")->click(); },
         QStringList{"!WAIT=001500 '[ms]"} + kFive, 0, true},
        {"Wait twice", 0, [this] { button("cmdWait")->click(); button("cmdWait")->click(); },
         kFive, 0, true},
        {"W key", 4, key(Qt::Key_W), {"L0", "L1", "L2", "L3", "!WAIT=000100 '[ms]", "L4"}, 4, true},
        {"Space presses Wait", 4, key(Qt::Key_Space), {"L0", "L1", "L2", "L3", "!WAIT=000100 '[ms]", "L4"}, 4, true},
        {"Repeat 0", 1, [this] { box("txtRepeat")->setText("0"); button("cmdRepeat", 0)->click(); },
         {"L0", "!REPEAT: 000000 '--- repeat forever ---", "L1", "L2", "L3", "L4"}, 1, true},
        {"Repeat 12", 1, [this] { box("txtRepeat")->setText("12"); button("cmdRepeat", 0)->click(); },
         {"L0", "!REPEAT: 000012", "L1", "L2", "L3", "L4"}, 1, true},
        {"EndRepeat", 3, click("cmdRepeat", 1), {"L0", "L1", "L2", "!END REPEAT", "L3", "L4"}, 3, true},
        {"C key", 2, [this] { QTest::keyClick(list(), Qt::Key_C); },
         {"L0", "L1", "'L2", "L3", "L4"}, 2, true},
        {"Insert key", 0, key(Qt::Key_Insert), QStringList{""} + kFive, 0, true},
        {"Keypad plus", 0, key(Qt::Key_Plus, Qt::KeypadModifier), kFive + QStringList{""}, 5, true},
        {"Clear", 2, click("cmdClear"), {""}, -1, false},
    };
    for (const Case &c : cases) {
        // The "Down" row expects an unchanged file right after rows that changed it, so setLines
        // must also reset the flag.
        setLines(kFive);
        box("txtWaitms")->setText("100");
        box("txtRepeat")->setText("10");
        w().Jump(c.ip);
        // Has to come before the action, since an action may queue its own input answer.
        prompter.clear();
        c.act();
        EXPECT_EQ(lines(), c.lines) << c.name;
        EXPECT_EQ(w().InstructionPointer(), c.ipAfter) << c.name;
        EXPECT_EQ(w().fileChanged(), c.changed) << c.name;
        // isVisibleTo asks whether the label would show if the window did, so the check holds even
        // when the window itself is not shown.
        EXPECT_EQ(w().findChild<QLabel *>(QStringLiteral("lblFileChanged"))->isVisibleTo(&w()), c.changed) << c.name;
    }
}

// A cleared log still has one empty line, but its pointer is -1. The first entry fills that line
// instead of following it; the second is appended as usual.
TEST_F(LogEditTest, EntryOnTheEmptyLogReusesItsLine) {
    w().ClearLog();
    EXPECT_EQ(w().InstructionPointer(), -1);
    log.Entry(QStringLiteral("first"));
    EXPECT_EQ(lines(), QStringList({"first"}));
    EXPECT_EQ(w().InstructionPointer(), 0);
    log.Entry(QStringLiteral("second"));
    EXPECT_EQ(lines(), QStringList({"first", "second"}));
    EXPECT_EQ(w().InstructionPointer(), 1);
}

// With the pointer at -1 there is no line to put a directive on, so the buttons leave the log and
// the changed flag alone.
TEST_F(LogEditTest, TogglesNeedACurrentLine) {
    w().ClearLog();
    button("cmdBreakpoint")->click();
    button("cmdWait")->click();
    button("cmdRepeat", 1)->click();
    EXPECT_EQ(lines(), QStringList({""}));
    EXPECT_FALSE(w().fileChanged());
}

// The blank exists just in the prompt: cancelling must leave the tab in the stored line, while an
// answer replaces the whole line.
TEST_F(LogEditTest, EditLineShowsTabsAsBlanks) {
    setLines({"a\tb", "c"});
    prompter.cancelInput();
    w().EditLine(0);
    EXPECT_EQ(prompter.last()->prompt, QStringLiteral("a b"));
    EXPECT_EQ(prompter.last()->title, QStringLiteral("Input log entry"));
    EXPECT_EQ(lines().at(0), QStringLiteral("a\tb"));
    prompter.answerInput(QStringLiteral("a b x"));
    w().EditLine(0);
    EXPECT_EQ(lines().at(0), QStringLiteral("a b x"));
    // Enter on the list edits the current line too.
    prompter.answerInput(QStringLiteral("edited"));
    w().Jump(1);
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_EQ(lines(), QStringList({"a b x", "edited"}));
}

// The lock covers the log object's methods, the window's members and the buttons alike.
TEST_F(LogEditTest, LockedLogRefusesEveryEditButThePointerMoves) {
    setLines(kFive);
    w().Jump(2);
    log.setLockLog(true);
    // An answer is waiting, so an edit that got past the lock would bring "x" into the log; the
    // InputBox count of 0 below shows that nobody was even asked.
    prompter.answerInput(QStringLiteral("x"));
    log.Entry(QStringLiteral("e"));
    log.Insert(QStringLiteral("i"));
    log.Delete();
    log.ReplaceLine(1, QStringLiteral("r"));
    log.EditLine(1);
    log.ClearLog();
    w().SwapLines(1, 2);
    for (const char *name : {"cmdAdd", "cmdInsert", "cmdDelLine", "cmdClear", "cmdBreakpoint", "cmdWait"})
        button(name)->click();
    button("cmdRepeat", 0)->click();
    button("cmdRepeat", 1)->click();
    EXPECT_EQ(lines(), kFive);
    EXPECT_FALSE(w().fileChanged());
    EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::InputBox), 0);
    // Under the lock Up and Dn move the pointer, 2 to 1 and back, without swapping the lines.
    button("cmdUpDown", 0)->click();
    EXPECT_EQ(w().InstructionPointer(), 1);
    button("cmdUpDown", 1)->click();
    EXPECT_EQ(w().InstructionPointer(), 2);
    EXPECT_EQ(lines(), kFive);
}

TEST_F(LogEditTest, MembersWithIndexesOutsideTheLog) {
    // Covers just outside both ends, far outside, and the limits of the integer type, where index
    // arithmetic would overflow.
    for (int index : {-5, -1, 5, 1000, std::numeric_limits<qint32>::max(), std::numeric_limits<qint32>::min()}) {
        setLines(kFive);
        w().ReplaceLine(index, QStringLiteral("x"));
        w().SwapLines(index, 0);
        w().EditLine(index);
        log.Jump(index);
        EXPECT_EQ(lines(), kFive) << index;
        EXPECT_EQ(w().InstructionPointer(), index < 0 ? 0 : 4) << index;
        // Unlike replacing, swapping and editing, inserting accepts an index outside the log, so
        // the five lines become six.
        w().Insert(index, QStringLiteral("y"));
        EXPECT_EQ(lines().size(), 6) << index;
        w().Delete(index);
        EXPECT_GE(w().InstructionPointer(), 0);
    }
    // The log never shrinks below one line.
    setLines({"only"});
    log.Delete();
    EXPECT_EQ(lines(), QStringList({"only"}));
}

TEST_F(LogEditTest, ReplaceAndInsertActAtTheCurrentLineWhereverTheListIsScrolled) {
    QStringList many;
    for (int i = 0; i < 200; ++i)
        many << QString::number(i);
    setLines(many);
    w().Jump(7);
    // ReplaceLine goes by the index given, 3, and not by the pointer at 7.
    log.ReplaceLine(3, QStringLiteral("three"));
    EXPECT_EQ(lines().at(3), QStringLiteral("three"));
    w().Refresh(150);
    log.Insert(QStringLiteral("ins"));
    EXPECT_EQ(lines().at(7), QStringLiteral("ins"));
    EXPECT_EQ(lines().at(8), QStringLiteral("7"));
    log.Delete();
    EXPECT_EQ(lines().at(7), QStringLiteral("7"));
}
