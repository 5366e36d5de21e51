// The command list's line rules: the 32000-line cap with its automatic save,
// the click rule, the wait and breakpoint toggles, copy, clearing and the LIN
// line edit.
#include "kxTestFixture.h"

#include "buses/cmdlist/CommandListModel.h"
#include "kxTextFile.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <functional>

using namespace kx;
using FrameLog::Dialect;

// Drives a CommandListModel directly and through a CommandListView, and compares its lines,
// current line, selection and saved files with exact expected values. Current line and selection
// are separate states: a logged line moves both outside a run but just the selection during one,
// while a click moves both. Tests of the cap fill the list in bulk and then log single lines,
// since the check comes with a logged line. Files go to a temporary folder, and dialogs take their
// answers from the prompter, so an answer must be queued before the command that asks.
class CommandListModelTest : public test::KxTest {
protected:
    // Shows the view over the list, as a panel has it.
    static bool showOver(CommandListView &view, CommandListModel &m) {
        // Callers declare the model before the view, so the view is destroyed first and does not
        // outlive the list it shows.
        view.setCommandList(&m);
        view.resize(400, 300);
        view.show();
        // Row positions and mouse clicks need a window that is really on screen, so callers assert
        // on this result before they go on.
        return QTest::qWaitForWindowExposed(&view);
    }
    // A master's line: transmit lines at even numbers, answers at odd ones.
    static void logLine(CommandListModel &m, int i) {
        // With lines logged from 0, row and kind go together: row 1 is an answer and row 2 a
        // command, which the click test on the view relies on.
        m.logEntry(i % 2 ? "R>:" : "T<:", QStringLiteral("000000:C0 %1:1 'x").arg(i));
    }
    // Puts n numbered lines in with a single setLines call, so that a test can start right at the
    // cap without logging thousands of lines first.
    static void fill(CommandListModel &m, int n) {
        QStringList lines;
        lines.reserve(n);
        for (int i = 0; i < n; ++i)
            lines << QStringLiteral("T<:000001:C0 %1:0 'line").arg(i);
        m.setLines(lines);
    }
    // The pattern takes in names with a suffix before ".log" as well, such as "_2". It fits the
    // I2C names alone; the LIN test lists its folder itself.
    QStringList savedLogs() const {
        return QDir(tempDir.path()).entryList({"I2CMasterLog_D*_T*.log"}, QDir::Files);
    }
};

// Pins the boundary: 31999 lines plus one make exactly 32000, and that is still allowed. The save
// comes with the next line, before that line is stored.
TEST_F(CommandListModelTest, FullListIsSavedThenCleared) {
    CommandListModel m(Dialect::I2C);
    m.setAutoSaveFolder(tempDir.path());
    QSignalSpy used(&m, &CommandListModel::fileSpecUsed);
    fill(m, CommandListModel::kMaxLines - 1);
    m.addToLog("T<:000002:C0 AA:0 'just appended");
    EXPECT_EQ(m.count(), CommandListModel::kMaxLines);
    EXPECT_TRUE(savedLogs().isEmpty());

    // The list is at its cap now, so this line triggers the save. It must not be in the file: it
    // belongs to the fresh list.
    m.addToLog("newest");
    const QStringList files = savedLogs();
    ASSERT_EQ(files.size(), 1);
    const QString path = QDir(tempDir.path()).filePath(files[0]);
    const QStringList fileLines = splitLines(readAnsiFile(path));
    // Three header lines, the 32000 log lines and two notices the model appends before it saves:
    // 32005 in all.
    ASSERT_EQ(fileLines.size(), 3 + CommandListModel::kMaxLines + 2);
    // The notice holds no colon, so its whole text is the first field of the tab form and the
    // three empty fields after it leave three tabs.
    EXPECT_EQ(fileLines.last(), "\"This log will first be saved and cleared afterwards.\t\t\t\"");
    EXPECT_EQ(m.lines(), QStringList({"Log listbox was getting too big so was cleared.",
                                      "Previous log was saved to " + path, "newest"}));
    // The signal carries the path of the saved file and is sent once per save, not once per line
    // written.
    ASSERT_EQ(used.count(), 1);
    EXPECT_EQ(used.at(0).at(0).toString(), path);
}

// The folder does not exist, so the write fails. The model must then prefer a list above its cap
// to losing lines.
TEST_F(CommandListModelTest, ListIsKeptWhenTheAutomaticSaveFails) {
    CommandListModel m(Dialect::LIN);
    m.setAutoSaveFolder(tempPath("missing/folder"));
    fill(m, CommandListModel::kMaxLines);
    m.addToLog("newest");
    // Nothing reached the disk, so nothing is dropped: every old line is still there.
    EXPECT_EQ(m.count(), CommandListModel::kMaxLines + 4);
    EXPECT_EQ(m.line(0), "T<:000001:C0 0:0 'line");
    // Rows 32000 and 32001 hold the two notices written before the attempt, 32002 the report of
    // the failure and 32003 the new line, which gives the count of 32004.
    EXPECT_TRUE(m.line(CommandListModel::kMaxLines + 2).startsWith("Log listbox was not cleared"));
    EXPECT_EQ(m.line(m.count() - 1), "newest");
    EXPECT_EQ(prompter.last()->title, "frmLIN/SaveFile");
    // No new attempt (and no new message) for every following line.
    prompter.clear();
    // These lines find the list above its cap, yet must not try again: otherwise a master logging
    // at speed would raise a dialog with each line.
    for (int i = 0; i < 100; ++i)
        m.addToLog("more");
    EXPECT_EQ(prompter.asked().size(), 0);

    // Once the folder exists, the next attempt (1000 lines on) saves and clears.
    QDir().mkpath(tempPath("missing/folder"));
    // Together with the 100 above this makes 1000 lines. The last of them sets off the attempt, so
    // just the two notices and that line remain.
    for (int i = 0; i < 900; ++i)
        m.addToLog("more");
    EXPECT_EQ(m.count(), 3);
    EXPECT_EQ(QDir(tempPath("missing/folder")).entryList(QDir::Files).size(), 1);
}

// Automatic names have a resolution of one second, so a name may be taken already. The model has
// to find a free one by itself, as nobody may be there to answer a question.
TEST_F(CommandListModelTest, AnAutomaticSaveNeverReplacesAnotherFile) {
    CommandListModel m(Dialect::I2C);
    m.setAutoSaveFolder(tempDir.path());
    fill(m, CommandListModel::kMaxLines);
    // Files of the coming seconds exist already, so the automatic save meets one.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList olds;
    // Three seconds in a row are taken because the clock may move on between here and the save.
    // The list is filled beforehand, so that its time does not use up this margin.
    for (int sec = 0; sec < 3; ++sec) {
        olds << tempPath(FrameLog::autoLogFileName(Dialect::I2C, now.addSecs(sec)));
        writeAnsiFileAtomic(olds.last(), "older log\r\n");
    }
    m.addToLog("newest");
    EXPECT_TRUE(prompter.asked().isEmpty()) << "no question for a name of its own";
    for (const QString &p : olds)
        EXPECT_EQ(readAnsiFile(p), "older log\r\n");
    // The three older files and the new one.
    const QStringList files = savedLogs();
    ASSERT_EQ(files.size(), 4);
    // The second notice is the one place in the list that names the file, so the path is cut out
    // of it.
    const QString saved = m.line(1).mid(QStringLiteral("Previous log was saved to ").size());
    EXPECT_TRUE(saved.endsWith("_2.log")) << saved.toStdString();
    EXPECT_FALSE(olds.contains(saved));
    EXPECT_EQ(splitLines(readAnsiFile(saved)).size(), 3 + CommandListModel::kMaxLines + 2);
    EXPECT_EQ(m.count(), 3);
}

// Loading passes the cap several times within one call. The test numbers the lines and looks for
// each number in the saved files and the remaining list together.
TEST_F(CommandListModelTest, ALongFileLoadedKeepsEveryLineInTheAutomaticSaves) {
    const int total = 100000;
    QStringList lines;
    lines.reserve(total);
    for (int i = 0; i < total; ++i)
        lines << QStringLiteral("T<:000001:C0 81:0 'n%1").arg(i);
    const QString file = tempPath("long.log");
    ASSERT_TRUE(writeAnsiFileAtomic(file, FrameLog::fileText(Dialect::I2C, lines, false, "d")).ok);
    const QString folder = tempPath("auto");
    QDir().mkpath(folder);
    CommandListModel m(Dialect::I2C);
    m.setAutoSaveFolder(folder);
    ASSERT_TRUE(m.loadFile(file));
    EXPECT_TRUE(prompter.asked().isEmpty());

    // Every loaded line is kept once: in one of the automatic saves or in the list.
    const QStringList saves = QDir(folder).entryList(QDir::Files);
    // Integer division: 100000 / 32000 = 3. The two notices left after a save also count towards
    // the next one, but the rest is still far from a fourth. The saves may fall within one second,
    // so this count also needs their names to differ.
    EXPECT_EQ(saves.size(), total / CommandListModel::kMaxLines);
    QStringList all;
    for (const QString &name : saves)
        all << splitLines(readAnsiFile(QDir(folder).filePath(name)));
    all << m.lines();
    // Matches the numbered lines alone, so file headers and the notices of the saves drop out of
    // the count.
    static const QRegularExpression number(QStringLiteral("'n(\\d+)"));
    QList<int> seen;
    for (const QString &l : all)
        if (const auto match = number.match(l); match.hasMatch())
            seen << match.captured(1).toInt();
    // Once sorted, 100000 numbers without two equal neighbours, from 0 to 99999, can only be the
    // full range. Sorting also makes the order of the files irrelevant.
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(seen.size(), total);
    EXPECT_TRUE(std::adjacent_find(seen.begin(), seen.end()) == seen.end()) << "a line twice";
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), total - 1);
}

// Commands sit at rows 2 and 4. A click takes the first command at or after the clicked row; with
// none left below, the clicked row itself becomes current.
TEST_F(CommandListModelTest, ClickRuleMovesToTheNextExecutableLine) {
    CommandListModel m(Dialect::I2C);
    m.setLines({"'comment", "R>:      :12", "T<:000000:C0:0 'a", "R>:      :34", "W=:000010:*** WAIT ***",
                "R>:      :56"});
    // The order matters for the last case: row 5 is current before it, so ending at 2 shows that
    // -1 searches from the top and does not just leave things as they were.
    const struct {
        int clicked, current;
    } cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 4}, {5, 5}, {-1, 2}};
    for (const auto &c : cases) {
        m.clickLine(c.clicked);
        EXPECT_EQ(m.currentLine(), c.current) << c.clicked;
        EXPECT_EQ(m.selectedLine(), c.current) << c.clicked;
        EXPECT_EQ(m.selectedLines(), QList<int>({c.current})) << c.clicked;
    }
}

// Outside a run the current line follows the log, so that the wait and breakpoint commands act on
// the newest line. During a run it has to stay where the run is.
TEST_F(CommandListModelTest, MasterLogLinesBecomeCurrentExceptDuringARun) {
    CommandListModel m(Dialect::I2C);
    m.logEntry("T<:", "000000:C0 81:2 'x");
    m.logEntry("R>:", "      :60 12 34");
    EXPECT_EQ(m.line(1), "R>:      :60 12 34");
    EXPECT_EQ(m.currentLine(), 1);
    EXPECT_EQ(m.selectedLine(), 1);
    // The wait command then inserts before that answer line.
    m.waitCommand("1.5k");
    EXPECT_EQ(m.lines(), QStringList({"T<:000000:C0 81:2 'x", "W=:001500:*** WAIT ***", "R>:      :60 12 34"}));
    EXPECT_EQ(m.currentLine(), 1);

    m.setRunActive(true);
    m.logEntry("T<:", "000010:C0:0 'y");
    // The new line at row 3 is selected, while the current line keeps its place at 1.
    EXPECT_EQ(m.selectedLine(), 3);
    EXPECT_EQ(m.currentLine(), 1);
    m.clickLine(0);  // the user's click moves it even during a run
    EXPECT_EQ(m.currentLine(), 0);
}

// Both commands insert at the current line and leave that row current, so the inserted line is
// what the next press finds and removes.
TEST_F(CommandListModelTest, WaitAndBreakpointToggles) {
    CommandListModel m(Dialect::LIN);
    m.setLines({"T<:000000:3C'a", "T<:000010:3C'b"});
    m.setCurrentLine(1);
    m.waitCommand("100");
    m.waitCommand("100");  // the second press removes what the first inserted
    EXPECT_EQ(m.lines(), QStringList({"T<:000000:3C'a", "T<:000010:3C'b"}));

    // Text that is no number counts as 0 and still inserts a line; a number that is too large,
    // further down, inserts none.
    m.waitCommand("no number");
    EXPECT_EQ(m.line(1), "W=:000000:*** WAIT ***");
    m.setCurrentLine(2);
    m.toggleBreakpoint();
    EXPECT_EQ(m.lines(), QStringList({"T<:000000:3C'a", "W=:000000:*** WAIT ***", "Break point", "T<:000010:3C'b"}));
    m.setLine(2, "break here");  // any line starting with b is a breakpoint
    m.toggleBreakpoint();
    EXPECT_EQ(m.count(), 3);
    m.waitCommand("3e12");  // beyond 32 bits: nothing
    EXPECT_EQ(m.count(), 3);

    // Without a current line inside the list the line goes to the end.
    m.setCurrentLine(-1);
    // With -1 as current line the wait is appended at row 3 and becomes current.
    m.waitCommand("5");
    EXPECT_EQ(m.line(3), "W=:000005:*** WAIT ***");
    EXPECT_EQ(m.currentLine(), 3);
    m.clearList();
    EXPECT_EQ(m.count(), 0);
    EXPECT_EQ(m.currentLine(), 3);  // clearing leaves the current line
    // The current line is still 3 in an empty list, which counts as outside it, so the breakpoint
    // goes to the end, here row 0.
    m.toggleBreakpoint();
    EXPECT_EQ(m.lines(), QStringList({"Break point"}));
}

TEST_F(CommandListModelTest, CopyAndPrintTakeSelectedLinesInListOrder) {
    CommandListModel m(Dialect::I2C);
    m.setLines({"T<:1:C0:0 'a", "R>:      :1", "T<:2:C0:0 'b", "R>:      :2", "T<:3:C0:0 'c"});
    // Row 4 is a command, so the click stays there, and the given rows become the selection.
    m.clickLine(4, {0, 2, 4});
    // Lines are joined with CR LF and the last one gets none. The same text is returned and put on
    // the clipboard.
    EXPECT_EQ(m.copySelection(), "T<:1:C0:0 'a\r\nT<:2:C0:0 'b\r\nT<:3:C0:0 'c");
    EXPECT_EQ(QApplication::clipboard()->text(), "T<:1:C0:0 'a\r\nT<:2:C0:0 'b\r\nT<:3:C0:0 'c");
    EXPECT_EQ(m.printableLines(true), QStringList({"T<:1:C0:0 'a", "T<:2:C0:0 'b", "T<:3:C0:0 'c"}));
    EXPECT_EQ(m.printableLines(false).size(), 5);
    m.print();  // cancelled in the dialog: nothing more
    EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::PrintDialog), 1);
    for (int r : m.selectedLines())
        m.removeFromSelection(r);
    EXPECT_EQ(m.copySelection(), "");
}

// The cases work on one line in turn, so each starts from the text the one before it stored. The
// delay is padded to six digits, and a fourth field is dropped.
TEST_F(CommandListModelTest, LinLineEdit) {
    CommandListModel m(Dialect::LIN);
    m.setLines({"T<:000000:3C 80'a"});
    const struct {
        const char *answer;
        bool cancel;
        const char *stored;
    } cases[] = {
        {"T<:40:3C 81'b", false, "T<:000040:3C 81'b"},
        {"T<:12:3C 82:extra", false, "T<:000012:3C 82"},
        // A long delay keeps every digit.
        {"T<:1234567:3C 83", false, "T<:1234567:3C 83"},
        {"", false, "T<:1234567:3C 83"},
        {"ignored", true, "T<:1234567:3C 83"},
    };
    // An empty answer and a cancelled dialog both keep the old line, which is why the last two
    // rows repeat the stored text of the third.
    for (const auto &c : cases) {
        if (c.cancel)
            prompter.cancelInput();
        else
            prompter.answerInput(QString::fromLatin1(c.answer));
        m.editLine(0);
        EXPECT_EQ(m.line(0), QString::fromLatin1(c.stored)) << c.answer;
    }
    // The dialog shows the line as it stands, so the user edits from the current text.
    EXPECT_EQ(prompter.last()->prompt, "T<:1234567:3C 83");
}

TEST_F(CommandListModelTest, MenuCommandsUseTheirDialogs) {
    CommandListModel m(Dialect::LIN);
    m.setAutoSaveFolder(tempDir.path());
    QSignalSpy used(&m, &CommandListModel::fileSpecUsed);
    m.setLines({"T<:000000:3C 80'a", "R>:      :12"});
    // No file answer is queued, which the prompter treats as a cancelled dialog.
    m.saveTxCommand();  // cancelled: nothing
    EXPECT_EQ(used.count(), 0);
    prompter.answerFile(tempPath("cmds"));
    m.saveTxCommand();
    EXPECT_EQ(prompter.last()->prompt, "Save LIN commands to file (Tx commands only)");
    ASSERT_EQ(used.count(), 1);
    EXPECT_EQ(used.last().at(0).toString(), tempPath("cmds.lin"));
    prompter.answerFile(tempPath("all.log"));
    m.saveCommand();
    // Saving the full list sets both remembered paths, the one for logs and the one for commands.
    EXPECT_EQ(m.logFileSpec(), tempPath("all.log"));
    EXPECT_EQ(m.cmdFileSpec(), tempPath("all.log"));

    prompter.answerFile(tempPath("cmds.lin"));
    m.loadCommand();
    EXPECT_EQ(prompter.last()->prompt, "Load log to LiN");
    // Loading appends: the two old lines stay, followed by three header lines and the one transmit
    // line that was saved.
    EXPECT_EQ(m.count(), 2 + 3 + 1);
    // The zero delay comes back as six blanks, and the apostrophe at the end is the one the LIN
    // file form closes a line with.
    EXPECT_EQ(m.line(5), "T<:      :3C 80'a'");
    EXPECT_EQ(m.currentLine(), 0);
}

TEST_F(CommandListModelTest, ViewShowsTheModelSelectionAndReportsClicks) {
    CommandListModel m(Dialect::I2C);
    CommandListView view;
    ASSERT_TRUE(showOver(view, m));
    for (int i = 0; i < 50; ++i)
        logLine(m, i);
    // The view follows the model with a delay, so its row is waited for; the model's own state can
    // be checked at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.currentRow() == 49; }, 2000));
    // A user click on an answer line moves to the next transmit line.
    view.scrollTo(m.index(1));
    // The view has followed the log to row 49, so row 1 had to be scrolled back into sight: its
    // rectangle would otherwise lie outside the viewport and the click would miss.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(m.index(1)).center());
    EXPECT_EQ(m.currentLine(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.currentRow() == 2; }, 2000));
}

TEST_F(CommandListModelTest, ViewCatchesUpWithEverySelectionChange) {
    CommandListModel m(Dialect::I2C);
    CommandListView view;
    ASSERT_TRUE(showOver(view, m));
    // Runs on over all steps and is not reset by the clearing, so the last line logged is number
    // 13 but sits at row 0.
    int logged = 0;
    const auto logLines = [&](int n) {
        for (int k = 0; k < n; ++k, ++logged)
            logLine(m, logged);
    };
    // Qt gives the selected indexes in no fixed order, hence the sort before the comparison.
    const auto viewRows = [&] {
        QList<int> rows;
        for (const QModelIndex &i : view.selectionModel()->selectedIndexes())
            rows << i.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    // The steps build on each other and must run in this order: six lines end at row 5, one more
    // at 6, another at 7, three at 10 and two at 12. The run started in the third step stays
    // active to the end.
    const struct {
        const char *what;
        std::function<void()> step;
        QList<int> selected;
        int current;
    } steps[] = {
        {"a master's lines", [&] { logLines(6); }, {5}, 5},
        {"a run's mark beside the newest line", [&] { m.addToSelection(1, false); }, {1, 5}, 5},
        {"a line logged during the run", [&] { m.setRunActive(true); logLines(1); }, {6}, 6},
        {"the user's extended selection", [&] { m.clickLine(2, {0, 2}); }, {0, 2}, 2},
        {"a line after it", [&] { logLines(1); }, {7}, 7},
        {"lines logged while the view is hidden", [&] { view.hide(); logLines(3); view.show(); }, {10}, 10},
        // The wait line goes in while the new lines have not reached the view.
        {"a wait line under lines still pending", [&] { logLines(2); m.waitCommand("5"); }, {12}, 12},
        {"the list cleared", [&] { m.clearList(); }, {}, -1},
        {"a line into the empty list", [&] { logLines(1); }, {0}, 0},
    };
    for (const auto &s : steps) {
        s.step();
        EXPECT_TRUE(QTest::qWaitFor([&] { return viewRows() == s.selected && view.currentRow() == s.current; }, 2000))
            << s.what << ": rows " << viewRows().size() << ", current " << view.currentRow();
        // Checks the model apart from the view, so a failure shows whether the selection is wrong
        // or has just not reached the view.
        EXPECT_EQ(m.selectedLines(), s.selected) << s.what;
    }
}

TEST_F(CommandListModelTest, ViewShowsTheSelectionWithTheRowsThatBringIt) {
    CommandListModel m(Dialect::I2C);
    CommandListView view;
    ASSERT_TRUE(showOver(view, m));
    for (int i = 0; i < 40; ++i)
        logLine(m, i);
    // The rows reach the view; by the next pass it shows the newest line with
    // them, without another wait.
    m.flush();
    EXPECT_EQ(view.model()->rowCount(), 40);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(view.currentRow(), 39);
    ASSERT_EQ(view.selectionModel()->selectedIndexes().size(), 1);
    EXPECT_EQ(view.selectionModel()->selectedIndexes().first().row(), 39);
    // Gone before its turn: nothing is left to run.
    m.logEntry("T<:", "000000:C0 80:1 'x");
    // Brings in row 40 but leaves its selection update waiting in the event queue, so the second
    // view is attached while the first still has work pending.
    m.flush();
    auto *second = new CommandListView;
    second->setCommandList(&m);
    m.logEntry("T<:", "000000:C0 81:1 'x");
    m.flush();
    // Deleted with its own update still queued. The events sent next must pass it over and still
    // bring the first view to the newest row, 41.
    delete second;
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(view.currentRow(), 41);
}
