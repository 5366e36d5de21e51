// The I2C commander's command log: the too-much-data guard, the editing tools
// clicked offscreen (wait, repeat, end repeat, break, up, down, delete, bin,
// edit), the cursor following the selection, copy, print and the horizontal
// extent of the list.
#include "M801TestSupport.h"

#include "CommandFiles.h"
#include "QtPrinters.h"
#include "kxFullDisk.h"
#include "kxTestFiles.h"
#include "kxTextFile.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <functional>

using namespace kx::test;
using kx::sim::ScriptedPrompter;
using kxgui::CommandLogModel;

namespace {

// A sent line reads tag, pause in ms, bytes, count to read back, then a description after the
// apostrophe: here pause 0, bytes C0 81 and 8 answer bytes. L1 is the matching answer line, whose
// pause field is blank. The tools treat the two kinds differently, so most cases mix them.
const QString L0 = "T<:000000:C0 81:8 'GetFullStatus";
const QString L1 = "R>:      :81 60 95 C4 06 00 00 FF";
const QString L2 = "T<:000120:C0 8B FF FF 44 6E:0 'SetPosition";
const QString L3 = "T<:000050:C0 85:0 'HardStop";
const QString kWait250 = "W=:000250:*** WAIT ***";
const QString kForever = "Repeat:000000:--- Repeat Forever ---";
// The two blanks before the dashes are part of the expected text; the endless form in kForever has
// the word Forever in that place and a count of 000000.
const QString kRepeat3 = "Repeat:000003:--- Repeat  ---";
const QString kEndRepeat = "End Repeat:000000:--- End Repeat ---";

// Selecting the old text first makes the typed keys replace it; without that the new digits would
// be mixed into whatever the box already holds.
void typeInto(M801Test &t, const char *box, const QString &text) {
    QLineEdit *e = t.ctl<QLineEdit>(box);
    e->selectAll();
    QTest::keyClicks(e, text);
}

// The row is scrolled into view before its rectangle is read, because visualRect gives viewport
// coordinates and a click outside the visible part would miss the row. The event goes to the
// viewport, the widget that those coordinates belong to.
void clickRow(M801Test &t, int row, Qt::KeyboardModifiers mods = {}) {
    kxgui::CommandLogView *v = t.window->logView();
    v->scrollTo(v->model()->index(row, 0));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, mods, v->visualRect(v->model()->index(row, 0)).center());
}

// Unlike clickRow this does not scroll, so the row has to be visible already. The point is taken
// once and used for both the click and the double click.
void doubleClickRow(M801Test &t, int row) {
    kxgui::CommandLogView *v = t.window->logView();
    const QPoint at = v->visualRect(v->model()->index(row, 0)).center();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, at);
}

// One row of the edit table: the log and cursor to start from, the clicks to make, and the log and
// cursor that must result. Rows count from 0.
struct EditCase {
    const char *name;
    QStringList log;
    int cursor;
    // The fixture is passed in because the lambdas are built outside any test and have no fixture
    // of their own to reach the window through.
    std::function<void(M801Test &)> act;
    QStringList expected;
    int cursorAfter;
};

class CommandLogEditTable : public M801Test, public ::testing::WithParamInterface<EditCase> {};

} // namespace

// Runs one table row. The model is checked first, then the view, so a failure shows whether the
// edit itself went wrong or just the selection that should follow the cursor.
TEST_P(CommandLogEditTable, ToolChangesLogAndCursor) {
    const EditCase &c = GetParam();
    setLog(c.log, c.cursor);
    c.act(*this);
    processEvents();
    EXPECT_EQ(logLines(), c.expected) << c.name;
    EXPECT_EQ(logModel().cursor(), c.cursorAfter) << c.name;
    // A cursor outside the list has no row in the view to compare with, so the selection is
    // checked just for cursors that name an existing line.
    if (c.cursorAfter >= 0 && c.cursorAfter < logModel().count()) {
        EXPECT_EQ(window->logView()->currentRow(), c.cursorAfter) << c.name;
    }
    // The editing tools must do their work without a message or input box; an entry here means
    // that a click asked the user something.
    EXPECT_TRUE(prompter.asked().isEmpty()) << c.name;
}

// Wait, Repeat and Break go in before the cursor line, but End Repeat goes after it and past the
// command's answer: with the cursor on L0 at row 0 and its answer at row 1, it lands at row 2.
// Moving an answer down from row 1 leaves the cursor on row 3, not row 2, because it goes on to
// the next command. GoogleTest allows no blanks in a test name, so the tests are named by index
// and the readable name appears in the failure text.
INSTANTIATE_TEST_SUITE_P(
    M801, CommandLogEditTable,
    ::testing::Values(
        EditCase{"Wait goes before the frame line at the cursor", {L0, L1, L2, L3}, 2,
                 [](M801Test &t) {
                     // The typed 250 is padded to six digits, giving 000250. The new line takes
                     // row 2 and L2 moves to row 3, so the cursor, still 2, is now on the wait
                     // line.
                     typeInto(t, "txtWaitms", "250");
                     M801Test::click(t.logButton("cmdLogWait"));
                 },
                 {L0, L1, kWait250, L2, L3}, 2},
        EditCase{"Wait on a wait line removes it", {L0, L1, kWait250, L2, L3}, 2,
                 [](M801Test &t) { M801Test::click(t.logButton("cmdLogWait")); }, {L0, L1, L2, L3}, 2},
        EditCase{"Wait rounds the field's number", {L0}, 0,
                 [](M801Test &t) {
                     // 12.5 must give 000012; rounding halves upwards would give 000013.
                     typeInto(t, "txtWaitms", "12.5");
                     M801Test::click(t.logButton("cmdLogWait"));
                 },
                 {"W=:000012:*** WAIT ***", L0}, 0},
        EditCase{"Repeat 0 repeats for ever", {L0, L1}, 0,
                 [](M801Test &t) {
                     // A count of 0 is not a block played zero times: it selects the endless form
                     // of the line. Index 0 of cmdRepeat is the Repeat button, index 1 the End
                     // Repeat button.
                     typeInto(t, "txtRepeat", "0");
                     M801Test::click(t.logButton("cmdRepeat", 0));
                 },
                 {kForever, L0, L1}, 0},
        EditCase{"Repeat 3 has two blanks before the dashes", {L0, L1}, 0,
                 [](M801Test &t) {
                     typeInto(t, "txtRepeat", "3");
                     M801Test::click(t.logButton("cmdRepeat", 0));
                 },
                 {kRepeat3, L0, L1}, 0},
        EditCase{"EndRepeat goes after the command's answer", {L0, L1, L2, L3}, 0,
                 [](M801Test &t) { M801Test::click(t.logButton("cmdRepeat", 1)); }, {L0, L1, kEndRepeat, L2, L3}, 2},
        EditCase{"EndRepeat after an answer that is the last line", {L2, L0, L1}, 1,
                 [](M801Test &t) { M801Test::click(t.logButton("cmdRepeat", 1)); }, {L2, L0, L1, kEndRepeat}, 3},
        EditCase{"EndRepeat on the last line appends", {L0, L1, L2, L3}, 3,
                 [](M801Test &t) { M801Test::click(t.logButton("cmdRepeat", 1)); }, {L0, L1, L2, L3, kEndRepeat}, 4},
        EditCase{"EndRepeat on an End Repeat line removes it", {L0, kEndRepeat, L3}, 1,
                 [](M801Test &t) { M801Test::click(t.logButton("cmdRepeat", 1)); }, {L0, L3}, 1},
        EditCase{"Break goes in and comes out again", {L0, L1, L2}, 2,
                 [](M801Test &t) {
                     // The first click leaves the cursor at 2, which is now the break line, so the
                     // second click finds a break there and takes it out again.
                     M801Test::click(t.logButton("cmdBreakPoint"));
                     // The table compares just the final state, which equals the starting one
                     // here. Without this check in between, a button that did nothing would pass.
                     EXPECT_EQ(t.logLines(), (QStringList{L0, L1, "Break point", L2}));
                     M801Test::click(t.logButton("cmdBreakPoint"));
                 },
                 {L0, L1, L2}, 2},
        EditCase{"Up on the first line changes nothing", {L0, L1, L2}, 0,
                 [](M801Test &t) { M801Test::click(t.logButton("cmdUpDown", 0)); }, {L0, L1, L2}, 0},
        EditCase{"Dn on the last line changes nothing", {L0, L1, L2}, 2,
                 [](M801Test &t) { M801Test::click(t.logButton("cmdUpDown", 1)); }, {L0, L1, L2}, 2},
        EditCase{"Up moves the line and the cursor follows it", {L0, L1, L2, L3}, 2,
                 [](M801Test &t) { M801Test::click(t.logButton("cmdUpDown", 0)); }, {L0, L2, L1, L3}, 1},
        EditCase{"Dn moves an answer line; the cursor goes on to the next command", {L0, L1, L2, L3}, 1,
                 [](M801Test &t) { M801Test::click(t.logButton("cmdUpDown", 1)); }, {L0, L2, L1, L3}, 3},
        EditCase{"Delete removes the clicked line", {L0, L1, L2, L3}, 0,
                 [](M801Test &t) {
                     // The click moves the cursor from row 0 to row 1, so the Delete key removes
                     // L1. The cursor stays at 1, where L2 has moved up.
                     clickRow(t, 1);
                     QTest::keyClick(t.window->logView(), Qt::Key_Delete);
                 },
                 {L0, L2, L3}, 1},
        EditCase{"Bin keeps the cursor; the next insertion appends and takes it", {L0, L1, L2}, 2,
                 [](M801Test &t) {
                     M801Test::click(t.logButton("cmdBin"));
                     EXPECT_EQ(t.logModel().count(), 0);
                     // The cursor now points past the end of an empty list, so code that uses it
                     // as a row must check the count first.
                     EXPECT_EQ(t.logModel().cursor(), 2);
                     // Row 2 does not exist, so the line is appended at row 0 and the cursor is
                     // set to 0. Nothing was typed into the wait box, so the line carries the 100
                     // that the box already held.
                     M801Test::click(t.logButton("cmdLogWait"));
                 },
                 {"W=:000100:*** WAIT ***"}, 0}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

TEST_F(M801Test, ClickingALineMovesTheCursorAndShowsItAsToolTip) {
    setLog({L0, L1, L2}, 0);
    clickRow(*this, 2);
    EXPECT_EQ(logModel().cursor(), 2);
    EXPECT_EQ(window->logView()->toolTip(), L2);
    // The master's lines are added and the newest is selected.
    window->M801LogEntry(L3);
    // The model's cursor moves as soon as the line is added, but the view's row is compared only
    // after flush().
    EXPECT_EQ(logModel().cursor(), 3);
    logModel().flush();
    EXPECT_EQ(window->logView()->currentRow(), 3);
}

// The count field is six digits wide, so 1000005 loses its leading 1 and is written as 000005.
// With true as second argument the line at the cursor is overwritten, and the log still has two
// lines.
TEST_F(M801Test, InsertRepeatEndWithReplaceRewritesTheCursorLine) {
    setLog({L0, kEndRepeat}, 1);
    window->InsertRepeatEnd(1000005, true);
    EXPECT_EQ(logLines(), (QStringList{L0, "End Repeat:000005:--- End Repeat ---"}));
}

TEST_F(M801Test, EditingAFrameLineKeepsItsByteCountAndDescription) {
    // The pause is deliberately short: accepting the text unchanged must still pad 12 to 000012,
    // while the 8 and the description stay as they were.
    setLog({"T<:12:C0 81:8 'GetFullStatus", kWait250}, 0);
    // Accepted unchanged, then cancelled, then a wait beyond six digits.
    prompter.answerInput("T<:12:C0 81:8 'GetFullStatus");
    // Answers are queued and used up in order, one for each double click below, so their order has
    // to match the order of the clicks.
    prompter.cancelInput();
    prompter.answerInput("W=:1000000:*** WAIT ***");
    doubleClickRow(*this, 0);
    EXPECT_EQ(logModel().line(0), "T<:000012:C0 81:8 'GetFullStatus");
    ASSERT_EQ(prompter.count(ScriptedPrompter::Asked::InputBox), 1);
    // The box offers the line as it stands in the log, before any padding.
    EXPECT_EQ(prompter.asked()[0].prompt, "T<:12:C0 81:8 'GetFullStatus");
    doubleClickRow(*this, 1);
    EXPECT_EQ(logModel().line(1), kWait250);
    doubleClickRow(*this, 1);
    // Seven digits survive an edit, whereas InsertRepeatEnd cuts its count to six.
    EXPECT_EQ(logModel().line(1), "W=:1000000:*** WAIT ***");
    // A line without colons gets a zero pause and an empty last field.
    EXPECT_EQ(CommandLogModel::editedLine("Break point"), "Break point:000000:");
}

TEST_F(M801Test, CopyTakesTheSelectedLinesInListOrder) {
    setLog({"a", "b", "c", "d", "e", "f"}, 0);
    // Row 5 is picked before row 2, so text in clicking order would be f, c. The expected c, f
    // shows that list order decides; the lines are joined by CR LF with none after the last.
    clickRow(*this, 5);
    clickRow(*this, 2, Qt::ControlModifier);
    window->findChild<QAction *>("mnuEdit_Copy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "c\r\nf");
    // Copying with nothing selected empties the clipboard instead of leaving the earlier text in
    // it.
    window->logView()->clearSelection();
    window->findChild<QAction *>("mnuEdit_Copy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "");
}

TEST_F(M801Test, PrintLogPrintsTheSelectionOrEverything) {
    setLog({L0, L1, L2}, 0);
    clickRow(*this, 1);
    // True asks for the selected lines, false for the whole log whatever is selected.
    EXPECT_EQ(logTools().linesToPrint(true), QStringList{L1});
    EXPECT_EQ(logTools().linesToPrint(false), (QStringList{L0, L1, L2}));
    const QString pdf = tempPath("log.pdf");
    // One answer is queued for two print commands, so the second one below runs without an
    // accepted printer dialog.
    prompter.answerPrint(true, pdf);
    window->findChild<QAction *>("mnuM801I2C_PrintLog")->trigger();
    // QFileInfo reports size 0 for a file that does not exist, so this covers both a missing and
    // an empty PDF.
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    // Cancel prints nothing and shows nothing more.
    window->findChild<QAction *>("mnuM801I2C_PrintLog")->trigger();
    EXPECT_EQ(prompter.count(ScriptedPrompter::Asked::MsgBox), 0);
}

// L1 arrives while playing is on and is missing after it is switched off, so such lines are
// discarded, not held back for later.
TEST_F(M801Test, LinesArrivingWhileThePlayerRunsAreDropped) {
    setLog({L0}, 0);
    logModel().setPlaying(true);
    window->M801LogEntry(L1);
    logModel().setPlaying(false);
    window->M801LogEntry(L2);
    EXPECT_EQ(logLines(), (QStringList{L0, L2}));
}

TEST_F(M801Test, HorizontalExtentFollowsTheWidestLine) {
    kxgui::CommandLogView *v = window->logView();
    // The pending lines have to reach the view before its scroll range can change. The second
    // round of events handles what the first one posted.
    auto settle = [this] {
        logModel().flush();
        QApplication::processEvents();
        QApplication::processEvents();
    };
    window->M801LogEntry("short");
    settle();
    EXPECT_EQ(v->horizontalScrollBar()->maximum(), 0);
    const QString wide = L2 + QString(300, 'x');
    window->M801LogEntry(wide);
    // A short line after the wide one must not shrink the extent again, since the wide line is
    // still in the list.
    window->M801LogEntry("short again");
    settle();
    EXPECT_GE(v->widestLine(), v->fontMetrics().horizontalAdvance(wide));
    EXPECT_GT(v->horizontalScrollBar()->maximum(), 0);
    // Emptying the log must also forget the widest line; otherwise the scroll bar would keep its
    // range with just a short line left.
    click(logButton("cmdBin"));
    window->M801LogEntry("short");
    settle();
    EXPECT_EQ(v->horizontalScrollBar()->maximum(), 0);
}

// ---- The too-much-data guard --------------------------------------------------------------

TEST_F(M801Test, GuardWarnsOnceAndKeepsTheLinesItClearsInAFile) {
    // The loop makes 31999 lines, numbered 0 to 31998, one below the warning limit of 32000.
    QStringList lines;
    for (int i = 0; i < CommandLogModel::kWarnLines - 1; ++i)
        lines << QStringLiteral("T<:000001:C0 81:8 'line %1").arg(i);
    setLog(lines);
    // This fills the log to exactly 32000 without a box. The guard looks at the count before
    // adding, so the box comes with the following line, which is still added.
    logModel().AddLogLine("line 31999");
    EXPECT_EQ(logModel().count(), 32000);
    EXPECT_EQ(prompter.count(ScriptedPrompter::Asked::MsgBox), 0);
    logModel().AddLogLine("line 32000");
    EXPECT_EQ(logModel().count(), 32001);
    ASSERT_EQ(prompter.count(ScriptedPrompter::Asked::MsgBox), 1);
    EXPECT_EQ(prompter.asked()[0].title, "Log listbox contains too much data!");
    EXPECT_EQ(prompter.asked()[0].prompt,
              "The log list contains too much data! Please save your log or put it in the bin.\r\n"
              "If you keep on working, the log will be cleared automaticly and can not be restored.");
    EXPECT_EQ(prompter.asked()[0].style, kx::vbCritical | kx::vbOKOnly);
    // Adds 99 more lines, 32001 to 32099, which brings the log to the clearing limit of 32100
    // without a second warning.
    for (int i = 32001; i < CommandLogModel::kClearLines; ++i)
        logModel().AddLogLine(QStringLiteral("line %1").arg(i));
    EXPECT_EQ(logModel().count(), 32100);
    EXPECT_EQ(prompter.count(ScriptedPrompter::Asked::MsgBox), 1);
    const QStringList before = logLines();

    // The log is at its limit, so it is saved and emptied before this line goes in. The line
    // therefore follows the three notes and is not in the file.
    logModel().AddLogLine("the next line");
    const QString kept = logModel().guardFile();
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(QFileInfo(kept).absolutePath(), QFileInfo(tempDir.path()).absoluteFilePath());
    EXPECT_EQ(logLines(), (QStringList{"Log listbox was cleared because it contained to much data!",
                                      "Previous logged data can not be recovered!",
                                      "Previous logged data was saved to " + kept, "the next line"}));
    const QStringList file = kx::splitLines(kx::readAnsiFile(kept));
    ASSERT_EQ(file.size(), 3 + before.size());
    EXPECT_TRUE(file[0].startsWith("\"'kxLib I2C master log file "));
    EXPECT_EQ(file[3], '"' + before[0] + '"');
    EXPECT_EQ(file.last(), '"' + before.last() + '"');
    // A second clearing never replaces the first file.
    QStringList more(CommandLogModel::kClearLines, "x");
    // Starting with a log that is already full makes the very next line trigger the clearing.
    setLog(more);
    logModel().AddLogLine("y");
    EXPECT_NE(logModel().guardFile(), kept);
    EXPECT_TRUE(QFileInfo::exists(kept));
}

TEST_F(M801Test, GuardOnAFullDiskKeepsTheLinesAndSaysWhy) {
    kx::test::FullDisk disk(tempPath("disk"));
    kxGlobals::SetAppPath(disk.folder());
    // Each line takes at least four bytes in the file, two quotes, the x and a line end, so 32100
    // lines need over 128000 bytes and cannot fit in the 8192 allowed below.
    const QStringList full(CommandLogModel::kClearLines, "x");
    setLog(full);
    // Cut after 8 KiB, where the reason used to be lost.
    disk.whileFull([&] { logModel().AddLogLine("the next line"); }, 8192);
    const QStringList lines = logLines();
    // Two more than before: the note that the log was not cleared, and the line whose arrival
    // triggered the guard.
    ASSERT_EQ(lines.size(), CommandLogModel::kClearLines + 2);
    EXPECT_EQ(lines.mid(0, CommandLogModel::kClearLines), full);
    EXPECT_TRUE(lines[CommandLogModel::kClearLines].startsWith(
        "Log listbox was not cleared: the log could not be saved to " + disk.folder()));
    EXPECT_TRUE(lines[CommandLogModel::kClearLines].endsWith(": " + disk.reason()))
        << lines[CommandLogModel::kClearLines].toStdString();
    EXPECT_EQ(lines.last(), "the next line");
    // A failed save must leave neither a file name in the model nor a partly written file in the
    // folder.
    EXPECT_TRUE(logModel().guardFile().isEmpty());
    EXPECT_TRUE(QDir(disk.folder()).entryList(QDir::Files).isEmpty()) << "no empty file is left";
}

// The program's folder cannot take the file (a file stands where the folder
// should be): nothing is dropped, and the guard tries again some lines later.
TEST_F(M801Test, GuardKeepsTheLinesWhileTheyCannotBeSavedAndSavesThemLater) {
    const QString folder = tempPath("program");
    // A fatal failure inside a helper returns from the helper alone; this macro makes it end the
    // test too.
    ASSERT_NO_FATAL_FAILURE(kx::test::writeBytes(folder, "not a folder"));
    kxGlobals::SetAppPath(folder);
    QStringList full;
    for (int i = 0; i < CommandLogModel::kClearLines; ++i)
        full << QStringLiteral("T<:000001:C0 81:8 'line %1").arg(i);
    setLog(full);
    logModel().AddLogLine("the next line");
    EXPECT_EQ(logModel().count(), CommandLogModel::kClearLines + 2);
    EXPECT_EQ(logModel().line(0), full[0]);
    const QString said = logModel().line(CommandLogModel::kClearLines);
    EXPECT_TRUE(said.startsWith("Log listbox was not cleared: the log could not be saved to " + folder + "/"))
        << said.toStdString();
    // The reason follows the last colon, so a text ending in a colon and a blank would mean that
    // it was empty.
    EXPECT_FALSE(said.endsWith(": ")) << "the reason is given";
    EXPECT_TRUE(logModel().guardFile().isEmpty());
    // The log says it; no box stops the lines coming in.
    EXPECT_EQ(prompter.count(ScriptedPrompter::Asked::MsgBox), 0);

    // No new attempt with every following line.
    for (int i = 0; i < CommandLogModel::kRetryLines - 2; ++i)
        logModel().AddLogLine("more");
    // The failed attempt left two lines above the limit, and the loop added kRetryLines - 2 more.
    // The log now stands exactly kRetryLines above the limit, still with one note, so the next
    // line is the one that tries again.
    EXPECT_EQ(logModel().count(), CommandLogModel::kClearLines + CommandLogModel::kRetryLines);
    EXPECT_EQ(logLines().filter("Log listbox was not cleared").size(), 1);

    // Once the folder is one, the next attempt keeps every line in a file and empties the log.
    const QStringList before = logLines();
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().mkpath(folder));
    logModel().AddLogLine("the last line");
    const QString kept = logModel().guardFile();
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(logLines(), (QStringList{CommandLogModel::kClearedNote, CommandLogModel::kUnrecoverableNote,
                                      "Previous logged data was saved to " + kept, "the last line"}));
    const QStringList file = kx::splitLines(kx::readAnsiFile(kept));
    // The lines kept since the failed attempt are saved as well, including the note about it.
    ASSERT_EQ(file.size(), 3 + before.size());
    EXPECT_EQ(file[3], '"' + full[0] + '"');
    EXPECT_EQ(file.last(), "\"more\"");
}

// ---- Layout and settings --------------------------------------------------------------------

TEST_F(M801Test, LogToolsFitAtEveryFont) {
    // The font belongs to the whole application, so it is remembered here and put back at the end
    // for the tests that follow.
    const QFont original = QApplication::font();
    // 0 stands for the font as it was, without a change of size.
    for (int points : {0, 5, 12, 28}) {
        QFont f = original;
        if (points > 0)
            f.setPointSize(points);
        QApplication::setFont(f);
        // The window is built anew after the font is set, so its layout starts from that font.
        makeWindow();
        QApplication::processEvents();
        QGroupBox *frame = window->logFrame();
        for (QWidget *w : frame->findChildren<QWidget *>()) {
            // isVisibleTo asks whether a widget would show if the window did, so hidden tools are
            // left out even when the window itself is not on screen. Widgets without a name and
            // the parts inside the run control are skipped too.
            if (!w->isVisibleTo(window.get()) || w->objectName().isEmpty() || w->parentWidget()->objectName() == "cmdCtrlRun")
                continue;
            const std::string name = w->objectName().toStdString() + "(" + std::to_string(kx::ctrlIndex(w)) + ") at " +
                                     std::to_string(points);
            // Scroll areas can show their content in less space than they hint at, so they are
            // held to the containment check below but not to the minimum size.
            if (!qobject_cast<QAbstractScrollArea *>(w)) {
                EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name;
                EXPECT_GE(w->height(), w->minimumSizeHint().height()) << name;
            }
            // geometry() is in the parent's coordinates, so it can be compared directly with the
            // parent's contents; a widget reaching outside would be clipped.
            EXPECT_TRUE(w->parentWidget()->contentsRect().contains(w->geometry()))
                << name << " " << w->geometry().x() << "," << w->geometry().y() << " " << w->width() << "x" << w->height()
                << " in " << w->parentWidget()->width() << "x" << w->parentWidget()->height();
        }
        // No two tools overlap.
        const QList<QWidget *> tools = {logButton("cmdBin"), logButton("cmdUpDown", 0), logButton("cmdUpDown", 1),
                                        ctl<QWidget>("cmbFileSpec"), window->logView(), ctl<QWidget>("cmdBreakPoint"),
                                        ctl<QWidget>("cmdRepeat", 1)};
        for (QWidget *a : tools)
            for (QWidget *b : tools)
                if (a != b) {
                    // The tools need not share a parent, so both rectangles are mapped to the
                    // frame before they are compared.
                    EXPECT_FALSE(QRect(a->mapTo(frame, QPoint()), a->size())
                                     .intersects(QRect(b->mapTo(frame, QPoint()), b->size())))
                        << a->objectName().toStdString() << " / " << b->objectName().toStdString() << " at " << points;
                }
    }
    // The checks above are EXPECTs, which do not leave the test, so a failed one still gets here.
    QApplication::setFont(original);
}

TEST_F(M801Test, RecentFilesComeBackWithTheSettingsButNotTheLog) {
    logTools().AddRecentFile(tempPath("a.I2C"));
    logTools().AddRecentFile(tempPath("b.log"));
    window->M801LogEntry(L0);
    // Unloading stores the file list and empties the log, so the new window can get the names from
    // the settings alone.
    window->Unload();
    EXPECT_EQ(logModel().count(), 0);
    makeWindow();
    window->LoadSettings();
    QComboBox *list = logTools().recentFiles();
    ASSERT_EQ(list->count(), 2) << list->itemText(0).toStdString();
    // The names come back in the order in which they were added.
    EXPECT_EQ(list->itemText(0), tempPath("a.I2C"));
    EXPECT_EQ(list->itemText(1), tempPath("b.log"));
    EXPECT_EQ(logModel().count(), 0);
}
