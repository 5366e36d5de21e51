// Command and log files of both commanders: the writer and reader of each
// dialect as pure functions (round trips, line tables, LabVIEW import, the
// extension rule), and the I2C commander's File menu against real files.
#include "M801TestSupport.h"

#include "CommandFiles.h"
#include "QtPrinters.h"
#include "kxFullDisk.h"
#include "kxTestFiles.h"
#include "kxTextFile.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

using namespace kx::test;
using kx::sim::ScriptedPrompter;
using kxgui::CommanderDialect;
namespace cmdfile = kxgui::cmdfile;

namespace {

constexpr auto I2C = CommanderDialect::I2C;
constexpr auto LIN = CommanderDialect::LIN;

// Third line of the header that fileText writes in both dialects. The tests drop a header with
// mid(3), so its length of three lines is assumed throughout.
const QString kDashes = "'" + QString(41, '-');

// A log as a bench session leaves it: an older file's header, frames with and
// without answers, every kind of inserted line and lines the player passes over.
const QStringList kI2CSession = {
    "'kxLib I2C master log file 01.02.2024 10:11:12",
    "'(Can be reload to I2C via kxLib/I2C/Load)",
    kDashes,
    "T<:000000:C0 81:8 'GetFullStatus",
    "R>:      :81 60 95 C4 06 00 00 FF",
    "W=:000250:*** WAIT ***",
    "Repeat:000000:--- Repeat Forever ---",
    "Repeat:000003:--- Repeat  ---",
    "T<:000120:C0 8B FF FF 44 6E:0 'Set: position",
    "End Repeat:000004:--- End Repeat ---",
    "End Repeat:000000:--- End Repeat ---",
    "Break point",
    "Er!Slave didn't acknowledge byte C0 of the frame",
    "",
};

// Runs parallel to the I2C session but has no "Repeat Forever" line, so everything from the second
// frame on sits differently: the frame with the pause and the ':' in its description is entry 7
// here and entry 8 there. A test indexes both lists, so inserting a line before that frame means
// adjusting the index too.
const QStringList kLINSession = {
    "'kxLib LiN master log file 01.02.2024 10:11:12",
    "'(Can be reload to LiN via kxLib/LiN/Load)",
    kDashes,
    "T<:000000:3C 01 02'SetPosition",
    "R>:      :81 60",
    "W=:000250:*** WAIT ***",
    "Repeat:000003:--- Repeat  ---",
    "T<:000012:3C 05'Set: x",
    "End Repeat:000002:--- End Repeat ---",
    "L :===== Assigned Id List =====",
    "Lid:Id=1Fh; Adr=05h; Broad=0h; Cmd=00h; ROMptr=00h 'General purp. 2bytes",
    "M :note",
    "Break point",
    "'",
    "",
};

// Saves and reloads: the header of the save, then the lines as they came back.
QStringList saveAndReload(CommanderDialect d, const QStringList &log, const QString &date) {
    // The false asks for the whole log, not just the replayable lines. The result starts with the
    // three header lines of this save, so callers compare from mid(3) on.
    return cmdfile::readText(d, cmdfile::fileText(d, log, false, date));
}

// One row of the reader's table. Some file texts carry the surrounding double quotes that the
// writer adds and some do not; the reader has to accept both.
struct LineCase {
    CommanderDialect dialect;
    const char *file;  // one line of a file, after its header
    const char *log;   // the log line it becomes
};

// Parameterized so that each row of the table runs, and fails, as a test of its own.
class ReaderLineTable : public ::testing::TestWithParam<LineCase> {};

} // namespace

TEST_P(ReaderLineTable, FileLineBecomesLogLine) {
    // An empty log still gives the three header lines, so the line under test is the fourth. The
    // position matters because the first line of a file is treated differently: a frame there
    // loses its pause.
    const LineCase &c = GetParam();
    // Behind a header, so the line is not the file's first.
    const QString text = cmdfile::fileText(c.dialect, {}, false, "d") + QString::fromUtf8(c.file) + "\r\n";
    const QStringList read = cmdfile::readText(c.dialect, text);
    // Also holds for an empty file line, which must come back as an entry of its own, while the
    // closing line break must not add a fifth. The assertion stops the test before read[3] could
    // be out of range.
    ASSERT_EQ(read.size(), 4) << c.file;
    EXPECT_EQ(read[3], QString::fromUtf8(c.log)) << c.file;
}

// The reader rebuilds a field line with a fixed number of separators, three colons for I2C and two
// for LIN: "Break point" becomes "Break point:      ::" in one and "Break point:      :" in the
// other. Tabs count as separators, a pause of 000000 turns into six blanks and double quotes are
// dropped. LIN also loses its closing apostrophe. Comments and Lid lines keep their colons and
// gain none.
INSTANTIATE_TEST_SUITE_P(
    Files, ReaderLineTable,
    ::testing::Values(
        LineCase{I2C, "\"T<:000012:C0 81:8 'GetFullStatus\"", "T<:000012:C0 81:8 'GetFullStatus"},
        LineCase{I2C, "T<:000000:C0 81:8 'GetFullStatus", "T<:      :C0 81:8 'GetFullStatus"},
        LineCase{I2C, "T<:000012:C0 8B:0 'Set: position", "T<:000012:C0 8B:0 'Set: position"},
        LineCase{I2C, "W=:000250:*** WAIT ***", "W=:000250:*** WAIT ***:"},
        LineCase{I2C, "W=\t000100\t*** WAIT ***\t", "W=:000100:*** WAIT ***:"},
        LineCase{I2C, "Break point", "Break point:      ::"},
        LineCase{I2C, "", ":      ::"},
        LineCase{I2C, "Repeat:000000:--- Repeat Forever ---", "Repeat:      :--- Repeat Forever ---:"},
        LineCase{I2C, "Repeat:000003:--- Repeat  ---", "Repeat:000003:--- Repeat  ---:"},
        LineCase{I2C, "R>:      :81 60", "R>:      :81 60:"},
        LineCase{I2C, "  'a comment: with: colons", "  'a comment: with: colons"},
        LineCase{I2C, "Lid:Id=1Fh; Adr=05h 'x", "Lid:Id=1Fh; Adr=05h 'x"},
        LineCase{I2C, "\"a \"quoted\" line\"", "a quoted line:      ::"},
        LineCase{LIN, "\"W=\t000250\t*** WAIT ***'\"", "W=:000250:*** WAIT ***"},
        LineCase{LIN, "T<\t000012\t3C 01 02'SetPosition'", "T<:000012:3C 01 02'SetPosition"},
        LineCase{LIN, "T<\t000000\t3C'x'", "T<:      :3C'x"},
        LineCase{LIN, "Break point\t\t'", "Break point:      :"},
        LineCase{LIN, "\t\t'", ":      :"},
        LineCase{LIN, "'kxLib LiN master log file 01.02.2024 10\t11\t12'",
                 "'kxLib LiN master log file 01.02.2024 10:11:12"},
        LineCase{LIN, "Lid\tId=1Fh; Adr=05h 'General purp. 2bytes\t'", "Lid:Id=1Fh; Adr=05h 'General purp. 2bytes"},
        LineCase{LIN, "Repeat\t000000\t--- Repeat Forever ---'", "Repeat:      :--- Repeat Forever ---"},
        // The window's notes, as it writes them and as earlier versions wrote them.
        LineCase{LIN, "\"M: No Id assigned for GetStatus command'\"", "M: No Id assigned for GetStatus command"},
        LineCase{LIN, "L :===== Assigned Id List ====='", "L :===== Assigned Id List ====="},
        LineCase{LIN, "M :No Id assigned for General Purpose 4 data bytes command:SetPosition Adr=5; Pos=446Eh'",
                 "M :No Id assigned for General Purpose 4 data bytes command:SetPosition Adr=5; Pos=446Eh"},
        LineCase{LIN, "M\tNo Id assigned for GetStatus command\t'", "M:No Id assigned for GetStatus command"},
        LineCase{LIN, "M\tNo Id assigned for command\tSetPosition Adr=5; Pos=446Eh'",
                 "M:No Id assigned for command:SetPosition Adr=5; Pos=446Eh"},
        LineCase{LIN, "L\t===== Assigned Id List =====\t'", "L:===== Assigned Id List ====="},
        // Tags that only begin like a note are fields as before.
        LineCase{LIN, "Mx\t000012\tnote'", "Mx:000012:note"}));

// fileLine converts a single line, without the double quotes and line break that fileText puts
// around it. I2C lines pass unchanged. LIN turns the field colons into tabs and appends an
// apostrophe, which the reader takes off again.
TEST(Files, WriterLinesOfEachDialect) {
    EXPECT_EQ(cmdfile::fileLine(I2C, "T<:000012:C0 81:8 'GetFullStatus"), "T<:000012:C0 81:8 'GetFullStatus");
    EXPECT_EQ(cmdfile::fileLine(LIN, "W=:000100:*** WAIT ***"), "W=\t000100\t*** WAIT ***'");
    // The colon behind the apostrophe belongs to the description and must stay a colon; as a tab
    // it would look like one more field.
    EXPECT_EQ(cmdfile::fileLine(LIN, "T<:000012:3C 01'Set: x"), "T<\t000012\t3C 01'Set: x'");
    EXPECT_EQ(cmdfile::fileLine(LIN, "'a : b"), "'a : b'");
    EXPECT_EQ(cmdfile::fileLine(LIN, "Lid:Id=1Fh; Adr=05h 'x"), "Lid:Id=1Fh; Adr=05h 'x'");
    // Notes contain a colon too, but they are text and not fields, so no tab may replace it.
    EXPECT_EQ(cmdfile::fileLine(LIN, "M: No Id assigned for GetStatus command"),
              "M: No Id assigned for GetStatus command'");
    EXPECT_EQ(cmdfile::fileLine(LIN, "L :===== Assigned Id List ====="), "L :===== Assigned Id List ====='");
    EXPECT_EQ(cmdfile::fileText(LIN, {"W=:000100:*** WAIT ***"}, false, "1.2.2024 10:11:12"),
              "\"'kxLib LiN master log file 1.2.2024 10:11:12\"\r\n"
              "\"'(Can be reload to LiN via kxLib/LiN/Load)\"\r\n"
              "\"" + kDashes + "\"\r\n"
              "\"W=\t000100\t*** WAIT ***'\"\r\n");
    EXPECT_TRUE(cmdfile::fileText(I2C, {}, false, "d").startsWith("\"'kxLib I2C master log file d\"\r\n"
                                                                  "\"'(Can be reload to I2C via kxLib/I2C/Load)\"\r\n"));
}

// The first reload may normalize lines, for example by adding separators, but a second round must
// find nothing left to change. Otherwise a log would drift a little with each save.
TEST(Files, SecondSaveAndReloadChangesNothingButTheDate) {
    for (auto [d, session] : {std::pair{I2C, kI2CSession}, std::pair{LIN, kLINSession}}) {
        const QStringList once = saveAndReload(d, session, "01.03.2024 08:00:00");
        const QStringList twice = saveAndReload(d, once, "02.03.2024 09:30:00");
        // Each save puts a new header of three lines in front and keeps the old one as ordinary
        // comment lines, so the log grows by exactly three.
        ASSERT_EQ(twice.size(), once.size() + 3);
        // The new header comes first; everything read back once stays as it was.
        EXPECT_EQ(twice.mid(3), once) << (d == I2C ? "I2C" : "LIN");
        // Cut just before the date, both titles must be equal, for example "'kxLib I2C master log
        // file ".
        EXPECT_EQ(twice[0].left(twice[0].indexOf("02.03")), once[0].left(once[0].indexOf("01.03")));
        // The comments and the frame lines came back unchanged the first time.
        for (int i : {0, 1, 2, 3})
            EXPECT_EQ(once[3 + i], i < 3 ? session[i] : session[3].left(3) + "      " + session[3].mid(9));
        // Entry 8 of the I2C session or entry 7 of the LIN one. The frame must return literally,
        // with its pause of 000120 or 000012 and the colon in "Set:".
        EXPECT_TRUE(once.contains(session[8 - (d == LIN)])) << "a frame with its pause and a description with ':'";
        if (d == LIN) {
            EXPECT_TRUE(once.contains("M :note"));
            EXPECT_TRUE(once.contains("L :===== Assigned Id List ====="));
        }
    }
}

// Sent frames and waits count in either letter case, and the Repeat, End Repeat and Lid lines stay
// with them. Answers, the "==" line, break points and comments are dropped, as they send nothing
// and steer no replay.
TEST(Files, TxOnlyKeepsWhatCanBeReplayed) {
    const QStringList log = {"T<:000001:C0 81:8 'a", "t<:000001:C0 85:0 'b", "R>:      :81 60", "W=:000100:*** WAIT ***",
                             "w=:000100:x", "==:======:", "Break point", "'comment", "Repeat:000003:--- Repeat  ---",
                             "End Repeat:000000:--- End Repeat ---", "Lid:Id=1Fh"};
    const QStringList lines = kx::splitLines(cmdfile::fileText(I2C, log, true, "d"));
    EXPECT_EQ(lines.mid(3), (QStringList{"\"T<:000001:C0 81:8 'a\"", "\"t<:000001:C0 85:0 'b\"",
                                         "\"W=:000100:*** WAIT ***\"", "\"w=:000100:x\"",
                                         "\"Repeat:000003:--- Repeat  ---\"",
                                         "\"End Repeat:000000:--- End Repeat ---\"", "\"Lid:Id=1Fh\""}));
    // Three header lines plus the seven kept ones; splitLines gives no empty entry for the line
    // break at the end.
    EXPECT_EQ(lines.size(), 10);
}

// Without a header the first line can be a frame, and its pause is blanked: 000500 becomes six
// blanks while the same frame on the second line keeps its 000500. Repeat counts and waits in
// first place keep their number, since losing it would change what the line does.
TEST(Files, FirstLineOfAHeaderlessFileLosesOnlyAFramesPause) {
    EXPECT_EQ(cmdfile::readText(I2C, "Repeat:000003:--- Repeat  ---\r\nT<:000010:C0 85:0 'x\r\n"),
              (QStringList{"Repeat:000003:--- Repeat  ---:", "T<:000010:C0 85:0 'x"}));
    EXPECT_EQ(cmdfile::readText(I2C, "W=:000100:*** WAIT ***"), QStringList{"W=:000100:*** WAIT ***:"});
    // Plain line feeds separate lines as well as CR LF does.
    EXPECT_EQ(cmdfile::readText(I2C, "T<:000500:C0 81:8 'x\nT<:000500:C0 81:8 'x"),
              (QStringList{"T<:      :C0 81:8 'x", "T<:000500:C0 81:8 'x"}));
    EXPECT_EQ(cmdfile::readText(LIN, "T<\t000500\t3C'x'"), QStringList{"T<:      :3C'x"});
}

// Lines ahead of the first "Commands Sent" heading are read as usual. Within the section each line
// with bytes becomes a frame without a pause, with tabs turned into blanks, quotes removed and
// empty lines skipped. The headings match in any letter case.
TEST(Files, LabViewLogGivesItsSentFramesOnly) {
    const QString log = "LabVIEW log\r\n"
                        "T<:000010:C0 85:0 'x\r\n"
                        "commands sent\r\n"
                        "C0\t81\r\n"
                        "\r\n"
                        "\"C0 85\"\r\n"
                        "COMMANDS RECEIVED\r\n"
                        "81 60\r\n"
                        "Commands Sent\r\n"
                        "C0 86\r\n";
    for (CommanderDialect d : {I2C, LIN}) {
        const QStringList read = cmdfile::readText(d, log);
        // Two ordinary lines and two sent frames. The received bytes 81 60 are left out, and so is
        // C0 86: a second sent section after the received one is not taken.
        ASSERT_EQ(read.size(), 4);
        EXPECT_EQ(read[1], d == I2C ? "T<:000010:C0 85:0 'x" : "T<:000010:C0 85:0 'x");
        EXPECT_EQ(read[2], "T<:      :C0 81");
        EXPECT_EQ(read[3], "T<:      :C0 85");
    }
    // A section without its end runs to the end of the file.
    EXPECT_EQ(cmdfile::readText(I2C, "Commands Sent\nC0 81\nC0 85"),
              (QStringList{"T<:      :C0 81", "T<:      :C0 85"}));
}

// An extension is added if the last part of the path has no dot. The dot in the folder ".local"
// therefore does not count, while "run." with its bare dot is left alone. Whole logs get .log in
// both dialects; command files get .I2C or .lin.
TEST(Files, ExtensionIsAddedByTheFileNameAlone) {
    struct Case {
        const char *spec;
        CommanderDialect d;
        bool tx;
        const char *expected;
    };
    const Case cases[] = {
        {"/work/logs/run", I2C, false, "/work/logs/run.log"},
        {"/work/logs/run", I2C, true, "/work/logs/run.I2C"},
        {"/work/logs/run", LIN, true, "/work/logs/run.lin"},
        {"/work/logs/run", LIN, false, "/work/logs/run.log"},
        {"/home/u/.local/share/kx/run", I2C, true, "/home/u/.local/share/kx/run.I2C"},
        {"/work/logs/run.txt", I2C, true, "/work/logs/run.txt"},
        {"/work/logs/run.", I2C, false, "/work/logs/run."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cmdfile::withExtension(c.spec, c.d, c.tx), c.expected) << c.spec;
}

TEST(Files, AnyBytesReadWithoutHarm) {
    QByteArray bin;
    // Every byte value once, including zero, control characters and those above 127.
    for (int i = 0; i < 256; ++i)
        bin.append(char(i));
    // The other inputs are made of pieces that mean something to the reader: unpaired quotes, a
    // lone CR, a LabVIEW section without bytes, too many separators, bare tags, and no content at
    // all.
    for (const QByteArray &bytes : {bin, QByteArray("\"\"\"\r\r\n\t\t\t'\n"), QByteArray("Commands Sent\r\n\t\r\n\""),
                                    QByteArray(":::::::::::\n''''\nLid\nEnd Repeat"), QByteArray()}) {
        for (CommanderDialect d : {I2C, LIN}) {
            const QStringList once = cmdfile::readText(d, kx::fromAnsi(bytes));
            // Whatever came in, a line saved and reloaded once stays as it is.
            const QStringList twice = saveAndReload(d, once, "d").mid(3);
            EXPECT_EQ(saveAndReload(d, twice, "d").mid(3), twice);
            EXPECT_EQ(twice.size(), once.size());
        }
    }
}

// ---- The File menu of the I2C commander ----------------------------------------------------

namespace {

// Finds the action by its object name, which must exist in the window, because findChild gives
// null for an unknown one. The command runs before trigger returns, so the prompter's answers have
// to be queued before this call.
void trigger(M801Test &t, const char *action) { t.window->findChild<QAction *>(action)->trigger(); }

} // namespace

TEST_F(M801Test, SaveLogAddsTheExtensionAndListsThePath) {
    setLog({"T<:000012:C0 81:8 'GetFullStatus", "R>:      :81 60"});
    prompter.answerFile(tempPath("first"));
    trigger(*this, "mnuM801I2C_Save");
    const kx::FileDialogRequest &r = prompter.lastFileRequest();
    EXPECT_TRUE(r.save);
    EXPECT_EQ(r.title, "Save I2C log to file");
    // The dialog itself does not ask about an existing file; the commander does so with its own
    // message box after the dialog.
    EXPECT_FALSE(r.overwritePrompt);
    // Nothing used yet: no folder of the program's own (the dialog service picks one).
    EXPECT_EQ(r.initialDir, "");
    EXPECT_EQ(r.fileName, "*.log");
    EXPECT_EQ(r.filter, "I2C log files (*.log)|*.log|Text Files & (*.txt)|*.txt|All Files (*.*)|*.*|");
    EXPECT_EQ(r.filterIndex, 1);
    const QString saved = tempPath("first.log");
    const QStringList lines = kx::splitLines(kx::readAnsiFile(saved));
    // Three header lines and the two lines of the log, the answer included.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[4], "\"R>:      :81 60\"");
    EXPECT_TRUE(fileBytes(saved).endsWith("\"\r\n"));
    EXPECT_EQ(logTools().logFileSpec(), saved);
    EXPECT_EQ(logTools().recentFiles()->itemText(0), saved);
    EXPECT_EQ(logTools().recentFiles()->currentText(), saved);

    // Save Commands remembers its own path and keeps the replayable lines.
    prompter.answerFile(tempPath("cmds"));
    trigger(*this, "mnuM801I2C_SaveTx");
    EXPECT_EQ(prompter.lastFileRequest().title, "Save I2C commands to file (Tx commands only)");
    EXPECT_EQ(prompter.lastFileRequest().fileName, "*.I2C");
    // Three header lines and the sent frame; the answer line is not written to a command file.
    EXPECT_EQ(kx::splitLines(kx::readAnsiFile(tempPath("cmds.I2C"))).size(), 4);
    EXPECT_EQ(logTools().cmdFileSpec(), tempPath("cmds.I2C"));
    EXPECT_EQ(logTools().recentFiles()->count(), 2);
}

// Greek and Japanese characters in one line have no common ANSI code page, and the folder name is
// Cyrillic. Both the contents and the path in the recent list have to survive.
TEST_F(M801Test, ALogBeyondTheCodePageReloadsFromTheRecentFiles) {
    const QString folder = tempPath(QStringLiteral("Документы"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString line = QStringLiteral("T<:000012:C0 81:8 '\u03a9\u03bc\u03ad\u03b3\u03b1 測定");
    setLog({line});
    prompter.answerFile(folder + "/probe1");
    trigger(*this, "mnuM801I2C_Save");
    const QString saved = folder + "/probe1.log";
    // Such a log is written as UTF-8 with a byte order mark, by which the reader can tell it from
    // an ANSI file.
    EXPECT_TRUE(fileBytes(saved).startsWith("\xEF\xBB\xBF\"'kxLib I2C master log file "));
    ASSERT_EQ(logTools().recentFiles()->itemText(0), saved);

    // Emptied first, so that the line found at the end can only have come from the file.
    setLog({});
    QComboBox *list = logTools().recentFiles();
    list->setCurrentIndex(0);
    // A change of index made by code does not emit activated, so the test sends the signal that a
    // user's choice would cause.
    emit list->activated(0);
    EXPECT_EQ(prompter.count(ScriptedPrompter::Asked::MsgBox), 0) << prompter.msgBoxTexts().join('|').toStdString();
    EXPECT_TRUE(logModel().lines().contains(line)) << logModel().lines().join('|').toStdString();
}

// The dialogs open where this window's files were last used: the examples
// for Load where they are installed, else the folder of the last file, also
// one of the recent list restored from the settings file.
TEST_F(M801Test, FileDialogsOpenWhereTheLastFileWas) {
    const QString old = tempPath("old");
    ASSERT_TRUE(QDir().mkpath(old));
    logTools().AddRecentFile(old + "/session.I2C");
    // Clears just the edit field. The entry stays in the list, and its folder must still be found.
    logTools().recentFiles()->setEditText(QString());
    // An empty file name stands for a cancelled dialog: the request is recorded and can be
    // examined, but nothing is saved.
    prompter.answerFile(QString());
    trigger(*this, "mnuM801I2C_Save");
    EXPECT_EQ(prompter.lastFileRequest().initialDir, old + "/");
    prompter.answerFile(QString());
    trigger(*this, "mnuM801I2C_Load");
    EXPECT_EQ(prompter.lastFileRequest().initialDir, old + "/");

    // A save elsewhere moves both with it.
    const QString other = tempPath("other");
    ASSERT_TRUE(QDir().mkpath(other));
    setLog({"T<:000012:C0 81:8 'x"});
    prompter.answerFile(other + "/cmds");
    trigger(*this, "mnuM801I2C_SaveTx");
    prompter.answerFile(QString());
    trigger(*this, "mnuM801I2C_Load");
    EXPECT_EQ(prompter.lastFileRequest().initialDir, other + "/");

    // Installed examples come first for Load.
    const QString examples = tempDir.path() + "/Examples/I2C examples/";
    // Created only now, so the two loads above had to fall back to the last used folder. The
    // window looks for the examples at each load and does not remember that they were absent.
    ASSERT_TRUE(QDir().mkpath(examples));
    prompter.answerFile(QString());
    trigger(*this, "mnuM801I2C_Load");
    EXPECT_EQ(prompter.lastFileRequest().initialDir, examples);
    EXPECT_EQ(prompter.lastFileRequest().fileName, "*.I*");
}

TEST_F(M801Test, OverwriteCancelLeavesTheFileAndTheList) {
    const QString path = tempPath("old.log");
    ASSERT_NO_FATAL_FAILURE(writeBytes(path, "old"));
    setLog({"T<:000012:C0 81:8 'x"});
    prompter.answerFile(path);
    // Answers the overwrite question that follows the file dialog, so both answers are queued
    // before the action runs.
    prompter.answerMsgBox(kx::vbCancel);
    trigger(*this, "mnuM801I2C_Save");
    ASSERT_EQ(prompter.count(ScriptedPrompter::Asked::MsgBox), 1);
    EXPECT_EQ(prompter.last()->prompt, "File exists. Overwrite?\r\n" + path);
    EXPECT_EQ(prompter.last()->title, "Save I2C log file");
    EXPECT_EQ(prompter.last()->style, kx::vbOKCancel);
    EXPECT_EQ(fileBytes(path), "old");
    EXPECT_EQ(logTools().recentFiles()->count(), 0);

    prompter.answerFile(path);
    prompter.answerMsgBox(kx::vbOK);
    trigger(*this, "mnuM801I2C_Save");
    EXPECT_TRUE(fileBytes(path).endsWith("\"T<:000012:C0 81:8 'x\"\r\n"));
    EXPECT_EQ(logTools().recentFiles()->count(), 1);
}

TEST_F(M801Test, FailedSaveKeepsTheOldFileAndListsNothing) {
    // Its temporary file's name would be too long for the file system.
    const QString path = tempPath(QString(248, 'a') + ".log");
    ASSERT_NO_FATAL_FAILURE(writeBytes(path, "old"));
    setLog({"T<:000012:C0 81:8 'x"});
    prompter.answerFile(path);
    prompter.answerMsgBox(kx::vbOK);
    trigger(*this, "mnuM801I2C_Save");
    // First the overwrite question, then the error message.
    ASSERT_EQ(prompter.count(ScriptedPrompter::Asked::MsgBox), 2);
    EXPECT_EQ(prompter.last()->title, "frmI2C/SaveFile");
    EXPECT_TRUE(prompter.last()->prompt.startsWith("75:Path/File access error"));
    EXPECT_EQ(fileBytes(path), "old");
    EXPECT_EQ(logTools().recentFiles()->count(), 0);
}

TEST_F(M801Test, ASaveOnAFullDiskKeepsTheOldFileAndSaysWhy) {
    kx::test::FullDisk disk(tempPath("disk"));
    const QString path = disk.path("old.log");
    // Written while there is still room; the disk is full just during the save inside whileFull.
    ASSERT_NO_FATAL_FAILURE(writeBytes(path, "old"));
    setLog({"T<:000012:C0 81:8 'x"});
    prompter.answerFile(path);
    prompter.answerMsgBox(kx::vbOK);
    disk.whileFull([&] { trigger(*this, "mnuM801I2C_Save"); });
    ASSERT_EQ(prompter.count(ScriptedPrompter::Asked::MsgBox), 2);
    EXPECT_EQ(prompter.last()->title, "frmI2C/SaveFile");
    EXPECT_EQ(prompter.last()->prompt, "75:Path/File access error (" + disk.reason() + ")");
    EXPECT_EQ(fileBytes(path), "old");
    EXPECT_EQ(logTools().recentFiles()->count(), 0);
    // The wait cursor must be gone after a failed save too, or the program would go on looking
    // busy.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(M801Test, LoadAppendsAndTheRecentListReloads) {
    const QString path = tempPath("session.I2C");
    kx::writeAnsiFileAtomic(path, cmdfile::fileText(I2C, {"T<:000012:C0 81:8 'x", "R>:      :81 60"}, false, "d"));
    setLog({"old line"});
    prompter.answerFile(path);
    trigger(*this, "mnuM801I2C_Load");
    const kx::FileDialogRequest &r = prompter.lastFileRequest();
    EXPECT_FALSE(r.save);
    EXPECT_EQ(r.title, "Load log to I2C");
    EXPECT_FALSE(r.fileMustExist);
    // No examples here and no file used before.
    EXPECT_EQ(r.initialDir, "");
    EXPECT_EQ(r.fileName, "*.I*");
    EXPECT_EQ(r.filterIndex, 5);
    // The old line, three header lines and the two lines of the file. That puts the frame at index
    // 4, where the cursor lands after passing over the old line and the header comments.
    EXPECT_EQ(logModel().count(), 6);
    EXPECT_EQ(logModel().line(0), "old line");
    EXPECT_EQ(logModel().line(4), "T<:000012:C0 81:8 'x");
    // The cursor moves on to the next executable line.
    EXPECT_EQ(logModel().cursor(), 4);
    EXPECT_EQ(logTools().cmdFileSpec(), path);

    // The same path in other letters is the same entry; choosing it loads again.
    logTools().AddRecentFile(path.toUpper());
    ASSERT_EQ(logTools().recentFiles()->count(), 1);
    EXPECT_EQ(logTools().recentFiles()->itemText(0), path);
    QComboBox *list = logTools().recentFiles();
    list->setCurrentIndex(0);
    emit list->activated(0);
    // The second load appends the same five lines again. The one request asked so far is the file
    // dialog of the first load, so choosing from the list asks nothing.
    EXPECT_EQ(logModel().count(), 11);
    EXPECT_TRUE(prompter.asked().size() == 1);
}

// The load dialog does not insist on an existing file, so the missing one is noticed when the
// commander opens it.
TEST_F(M801Test, LoadingAMissingFileSaysSoAndKeepsThePathListed) {
    const QString path = tempPath("nothing.I2C");
    prompter.answerFile(path);
    trigger(*this, "mnuM801I2C_Load");
    ASSERT_EQ(prompter.count(ScriptedPrompter::Asked::MsgBox), 1);
    EXPECT_EQ(prompter.last()->prompt, "53:File not found");
    EXPECT_EQ(prompter.last()->title, "frmI2C/LoadFile");
    EXPECT_EQ(logTools().recentFiles()->itemText(0), path);
    EXPECT_EQ(logModel().count(), 0);
    // Cancel in the dialog ends the command silently.
    prompter.clear();
    // No answer is queued after clear, which the prompter treats as Cancel.
    trigger(*this, "mnuM801I2C_Load");
    EXPECT_EQ(prompter.count(ScriptedPrompter::Asked::MsgBox), 0);
}

// A log that is there but cannot be reached is no missing file: the load says why.
TEST_F(M801Test, LoadingALogThatCannotBeReachedSaysWhy) {
    for (const kx::test::UnreachableFile &p : kx::test::unreachableFiles(tempDir.path(), "log.I2C")) {
        SCOPED_TRACE(p.what);
        // Forgets the messages of the previous file, so that the count of one applies to each file
        // separately.
        prompter.clear();
        logTools().LoadLogFile(p.path);
        ASSERT_EQ(prompter.count(ScriptedPrompter::Asked::MsgBox), 1);
        EXPECT_EQ(prompter.last()->prompt, "75:Path/File access error (" + p.reason + ")");
        EXPECT_EQ(prompter.last()->title, "frmI2C/LoadFile");
        EXPECT_EQ(logModel().count(), 0);
    }
}

TEST_F(M801Test, SavedLogReloadsIntoTheWindowAsItWas) {
    setLog(kI2CSession);
    QString path = tempPath("round");
    ASSERT_TRUE(logTools().SaveLogFile(path, false));
    // Loading appends, so the window has to be emptied before the reload; otherwise the comparison
    // would include the session itself.
    click(logButton("cmdBin"));
    logTools().LoadLogFile(path);
    const QStringList once = logLines();
    // The window must show what the pure functions give for the same session. The first three
    // lines are left out because their header carries the time of the save.
    EXPECT_EQ(once.mid(3), cmdfile::readText(I2C, cmdfile::fileText(I2C, kI2CSession, false, "d")).mid(3));
    QString second = tempPath("round2");
    ASSERT_TRUE(logTools().SaveLogFile(second, false));
    click(logButton("cmdBin"));
    logTools().LoadLogFile(second);
    // The whole first reload, its header included, follows the three lines of the new header
    // unchanged.
    EXPECT_EQ(logLines().mid(3), once);
}
