// What users have of both commanders' lists: a click on an entry of the open
// drop-down, the arrow keys and Enter pick an entry and act. The recent-files
// list loads the file picked, in any letter case typed; the OTP lists write
// their box and the commands send the address picked; the LIN commander's Id
// selectors show and send the identifier picked.
#include "CommanderListsRig.h"

#include <functional>

using namespace kx::test;

namespace {

// These tests drive the combo boxes of the two commander windows by mouse, arrow keys and typed
// text, and check what the program then does. Each test starts a window, activates it and runs a
// table of ways to pick an entry, every one followed by the same checks. For the OTP and Id lists
// the ways run in order on one window, so an arrow key moves from the entry the way before it left
// selected. The tests that cover both commanders start and tear down a window per commander inside
// the test body.
class CommanderListPicks : public CommanderListsTest {};

} // namespace

TEST_F(CommanderListPicks, ARecentFilePickedOrEnteredLoads) {
    for (Commander c : {Commander::I2C, Commander::LIN}) {
        start(c);
        SCOPED_TRACE(isLin() ? "LIN commander" : "I2C commander");
        ASSERT_TRUE(hand::activate(window.get()));
        const QStringList paths = saveTwoFiles();
        const struct {
            const char *what;
            std::function<void()> act;
            const char *loaded;
        } ways[] = {
            {"a click on the first entry", [&] { hand::pickWithMouse(recent(), 0); }, "first"},
            {"a click on the second entry", [&] { hand::pickWithMouse(recent(), 1); }, "second"},
            {"the down arrow from the first", [&] {
                 // The start entry is set first, so that one press of Down must land on the second
                 // path whatever the way before it left selected.
                 recent()->setCurrentIndex(0);
                 hand::pickWithArrow(recent(), Qt::Key_Down);
             }, "second"},
            {"the up arrow from the second", [&] {
                 recent()->setCurrentIndex(1);
                 hand::pickWithArrow(recent(), Qt::Key_Up);
             }, "first"},
            // Enter takes the entry the text names, when it is not the selected one.
            {"the first path and Enter", [&] {
                 recent()->setCurrentIndex(1);
                 hand::typeEnter(recent(), paths[0]);
             }, "first"},
            {"the first path in capitals and Enter", [&] {
                 // The second entry is selected first, so the upper-case text has to be matched to
                 // the first path. The last check of the loop then wants the path back in its
                 // saved spelling.
                 recent()->setCurrentIndex(1);
                 hand::typeEnter(recent(), paths[0].toUpper());
             }, "first"},
        };
        for (const auto &w : ways) {
            SCOPED_TRACE(w.what);
            // The log is reset to one known line before each way. A file line found afterwards
            // comes from this pick, and the known line still being first shows that loading keeps
            // what the log held.
            win().logModel().setLines({"the user's line"});
            w.act();
            EXPECT_TRUE(logHas(QStringLiteral("line of the %1 file").arg(QLatin1String(w.loaded))))
                << logLines().join('\n').toStdString();
            EXPECT_EQ(logLines().first(), "the user's line");
            EXPECT_EQ(recent()->currentText(), paths[QByteArray(w.loaded) == "first" ? 0 : 1]);
        }
        // Ends this commander's window before the loop starts the next one. GoogleTest calls
        // TearDown again after the body, so it must stand a second run with nothing started in
        // between.
        TearDown();
    }
}

TEST_F(CommanderListPicks, AnOtpAddressPickedOrEnteredIsWrittenAndSent) {
    for (Commander c : {Commander::I2C, Commander::LIN}) {
        start(c);
        SCOPED_TRACE(isLin() ? "LIN commander" : "I2C commander");
        ASSERT_TRUE(hand::activate(window.get()));
        for (int command : {138, 144}) {
            SCOPED_TRACE(command);
            // The frames of each address, committed in the box with Enter.
            QMap<int, QStringList> sent;
            // The four addresses are the ones the ways below end on. Their frames are recorded
            // through the box first, as the reference for what a pick in the list has to send.
            for (int a : {2, 4, 5, 6}) {
                typeEnter(otpBox(command), QStringLiteral("0%1").arg(a));
                sent.insert(a, press(command));
                ASSERT_FALSE(sent[a].isEmpty());
            }
            const hand::Way ways[] = {
                {"a click on entry 5", [&] { hand::pickWithMouse(otpList(command), 5); }, 5},
                {"the down arrow", [&] { hand::pickWithArrow(otpList(command), Qt::Key_Down); }, 6},
                {"the up arrow twice", [&] {
                     hand::pickWithArrow(otpList(command), Qt::Key_Up);
                     hand::key(Qt::Key_Up);
                 }, 4},
                {"2 and Enter", [&] { hand::typeEnter(otpList(command), "2"); }, 2},
            };
            // The order matters: the click leaves 5, Down goes to 6, two Ups go to 4, and then 2
            // is typed. Reordering the table changes where the arrows land.
            for (const auto &w : ways) {
                SCOPED_TRACE(w.what);
                w.act();
                EXPECT_EQ(otpBox(command)->text(), QStringLiteral("0%1").arg(w.value));
                EXPECT_FALSE(red(otpBox(command)));
                EXPECT_EQ(press(command), sent[w.value]);
            }
        }
        TearDown();
    }
}

TEST_F(CommanderListPicks, AnIdPickedOrEnteredIsShownAndAssigned) {
    start(Commander::LIN);
    ASSERT_TRUE(hand::activate(window.get()));
    QComboBox *id = ctl<QComboBox>("cmbAssignId", 1);
    // The position of 05 is looked up by its text, as it need not equal the number. The ways then
    // run 05, 06 by Down, and 07 by typing.
    const int at = id->findText("05");
    ASSERT_GE(at, 0);
    const struct {
        const char *what;
        std::function<void()> act;
        const char *shown;
    } ways[] = {
        {"a click on 05", [&] { hand::pickWithMouse(id, at); }, "05"},
        {"the down arrow", [&] { hand::pickWithArrow(id, Qt::Key_Down); }, "06"},
        {"07 and Enter", [&] { hand::typeEnter(id, "07"); }, "07"},
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.what);
        w.act();
        EXPECT_EQ(id->currentText(), QLatin1String(w.shown));
        // Typed text alone would satisfy the check on currentText, so the index is compared too:
        // the entry itself has to be selected.
        EXPECT_EQ(id->currentIndex(), id->findText(QLatin1String(w.shown)));
        const QStringList frames = press(145);
        ASSERT_EQ(frames.size(), 1);
        EXPECT_TRUE(linWindow().assignedIds().Count() > 0);
    }
}
