// Log-interpreter files: the reader and writer alone, and the window's file
// commands against the scripted prompter.
#include "LogTestSupport.h"
#include "kxFullDisk.h"

#include "w2tap/LogFileFormat.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace kx;
using namespace kx::test;

namespace {

// The fixture sets this text as the owner's identifier, and several tests write the same words
// literally into the files they load. Change it here and those literals, as well as the golden
// file, must follow, or the loads stop at the identifier question.
const QString kId = QStringLiteral("W2-TAP communication interface");

// Builds scripted answers for the reader's two questions and keeps a tally in one number: the
// header question adds 1, the identifier question adds 10. A tally of 11 thus means each was asked
// once, and 0 means the reader decided alone. The pointer is copied into both lambdas, so the
// counter must outlive the returned object; null turns counting off.
logfile::ReadQuestions answering(bool header, bool id, int *asked = nullptr) {
    logfile::ReadQuestions q;
    q.loadWithoutHeader = [=] {
        if (asked)
            ++*asked;
        return header;
    };
    q.loadDespiteIdMismatch = [=] {
        if (asked)
            *asked += 10;
        return id;
    };
    return q;
}

// The file's bytes with the date of line 2 replaced by "<DATE>".
QByteArray withoutDate(const QByteArray &bytes) {
    // Latin-1 maps each byte to one character and back, so bytes outside the date come through
    // unchanged, whatever encoding the file has.
    QString text = QString::fromLatin1(bytes);
    // The pattern stops before the carriage return, which keeps the line end in the comparison.
    text.replace(QRegularExpression(QStringLiteral("File written: [^\\r]*")), QStringLiteral("File written: <DATE>"));
    return text.toLatin1();
}

} // namespace

// ---- Reader and writer alone -----------------------------------------------------------

TEST(LogFileFormat, UnitsFollowOneLineEndPerFile) {
    // A closing line end does not open another unit, so "a\r\nb\r\n" and "a\r\nb" both give two.
    // An underscore right before a line end joins the next line and is dropped itself:
    // "ab__\r\n\r\ncd" loses one underscore, takes in the empty line and gives "ab_", then "cd".
    struct Case {
        const char *text;
        QStringList units;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\rb\r", {"a", "b"}},
        {"a\nb\n\n", {"a", "b", ""}},
        // CR LF wins: the bare LF stays inside its line.
        {"a\nb\r\nc", {"a\nb", "c"}},
        // CR wins over LF.
        {"a\rb\nc", {"a", "b\nc"}},
        {"ab_\r\ncd", {"abcd"}},
        {"ab__\r\n\r\ncd", {"ab_", "cd"}},
        {"_\r\n", {}},
    };
    // The text is streamed into the message because the cases have no names; a failure would
    // otherwise not tell which input it came from.
    for (const Case &c : cases)
        EXPECT_EQ(logfile::units(QString::fromLatin1(c.text)), c.units) << c.text;
}

TEST(LogFileFormat, WrittenLinesReadBackUnchanged) {
    // Lines that end in an underscore are the hard ones: written plainly, "ab_" would swallow the
    // line after it when read. The last entry checks the same at the end of the text, where no
    // line follows. The first entry is not empty because a read drops empty lines ahead of the
    // log.
    const QStringList body = {"RESET", "ab_", "_", "", "x__", "'a comment", "!WAIT=000100 '[ms]", "last_"};
    QString text = logfile::headerText(QStringLiteral("'"), kId, QStringLiteral("now"));
    for (const QString &l : body)
        logfile::appendLine(text, l);
    // Lower-casing the identifier shows that the comparison ignores case. Both answers refuse, so
    // a question raised by mistake would make the load fail instead of passing unnoticed.
    const logfile::ReadResult r = logfile::read(text, true, kId.toLower(), QStringLiteral("'"), answering(false, false));
    EXPECT_TRUE(r.loaded);
    EXPECT_EQ(r.lines, body);
}

// The table pins the order of checks: first the header line, then, past comments and empty lines,
// the identifier. Its value starts after the first ':' or '='; quotes around it and case do not
// matter. Both the whole rest of the line and the part up to the next separator may match, so
// "Bench: rev 2" matches itself and "X: more" matches "X". A comment marker inside the identifier
// leads to the question even if the texts are equal.
TEST(LogFileFormat, HeaderAndIdentifierChecks) {
    const QString header = QStringLiteral("[kxLib Log File]\r\n'comment\r\n\r\n");
    struct Case {
        const char *name;
        QString text;
        // When false, neither question is asked. A line "APPLICATION ID: Z" is still taken out of
        // the log then, while the form with '=' stays in it as a body line.
        bool verify;
        QString expected;
        // Used only if the matching question comes up. Where no question is expected the answers
        // are mostly refusals, so that an unexpected one also shows in the load result.
        bool answerHeader, answerId;
        bool loaded;
        QStringList lines;
        int asked;  // 1 per header question, 10 per identifier question
    } cases[] = {
        {"same id", header + "APPLICATION ID: X\r\n\r\nL1\r\n", true, "X", false, false, true, {"L1"}, 0},
        {"equals sign, lower case", header + "application id = \"x\"\r\nL1\r\n", true, "X", false, false, true, {"L1"}, 0},
        {"other id, OK", header + "APPLICATION ID: Y\r\nL1\r\n", true, "X", false, true, true, {"L1"}, 10},
        {"other id, Cancel", header + "APPLICATION ID: Y\r\nL1\r\n", true, "X", false, false, false, {}, 10},
        // A line in the identifier's place that carries no identifier stays in the log.
        {"no id line, OK", header + "L1\r\nL2\r\n", true, "X", false, true, true, {"L1", "L2"}, 10},
        {"no id line, empty id", header + "L1\r\nL2\r\n", true, "", false, false, true, {"L1", "L2"}, 0},
        {"no header, Yes", "APPLICATION ID: X\r\nL1\r\n", true, "X", true, false, true, {"L1"}, 1},
        {"no header, No", "APPLICATION ID: X\r\nL1\r\n", true, "X", false, false, false, {}, 1},
        // Without header and identifier a file keeps its first lines.
        {"bare lines, Yes and OK", "L1\nL2\n", true, "X", true, true, true, {"L1", "L2"}, 11},
        {"bare lines, no check", "\n'c\nAPPLICATION ID: Z\nL1\nL2", false, "", false, false, true, {"L1", "L2"}, 0},
        {"'=' line without check is a body line", "APPLICATION ID = Z\nL1", false, "", false, false, true,
         {"APPLICATION ID = Z", "L1"}, 0},
        {"identifier with the comment marker", header + "APPLICATION ID: it's\r\nL1\r\n", true, "it's", false, true,
         true, {"L1"}, 10},
        // An identifier holding a separator is all that follows the first one.
        {"id holding ':'", header + "APPLICATION ID: Bench: rev 2\r\nL1\r\n", true, "Bench: rev 2", false, false, true,
         {"L1"}, 0},
        {"id holding ':' after '='", header + "APPLICATION ID= Bench: rev 2\r\nL1\r\n", true, "bench: REV 2", false,
         false, true, {"L1"}, 0},
        {"id holding '='", header + "APPLICATION ID = a=b\r\nL1\r\n", true, "a=b", false, false, true, {"L1"}, 0},
        {"another id holding ':', Cancel", header + "APPLICATION ID: Bench: rev 3\r\nL1\r\n", true, "Bench: rev 2",
         false, false, false, {}, 10},
        {"more after the id's field", header + "APPLICATION ID: X: more\r\nL1\r\n", true, "X", false, false, true,
         {"L1"}, 0},
        {"empty file", "", true, "X", true, true, true, {}, 11},
        {"header alone", "[kxLib Log File]", true, "", false, false, true, {}, 0},
        {"body comments and empty lines stay", header + "APPLICATION ID: X\r\n\r\n\r\nL1\r\n'c\r\n\r\nL2\r\n\r\n",
         true, "X", false, false, true, {"L1", "'c", "", "L2", ""}, 0},
    };
    for (const Case &c : cases) {
        // Starts at zero for each case, as the callbacks only add to it. "bare lines, Yes and OK"
        // goes 0, 1, 11: the missing header is accepted first, then the missing identifier.
        int asked = 0;
        const logfile::ReadResult r =
            logfile::read(c.text, c.verify, c.expected, QStringLiteral("'"), answering(c.answerHeader, c.answerId, &asked));
        EXPECT_EQ(r.loaded, c.loaded) << c.name;
        // A refused load promises nothing about the lines, so they are compared only after a
        // successful one.
        if (c.loaded) {
            EXPECT_EQ(r.lines, c.lines) << c.name;
        }
        EXPECT_EQ(asked, c.asked) << c.name;
    }
}

// Each string starts with the empty string. A plain prefix test with an empty marker would take
// "L1" for a comment and skip it in the search for the log's first line. The questions can stay
// unset here because without the check none is asked.
TEST(LogFileFormat, AnEmptyCommentMarkerMarksNoLineAsComment) {
    const logfile::ReadResult r = logfile::read(QStringLiteral("L1\r\nL2"), false, QString(), QString(), {});
    EXPECT_EQ(r.lines, QStringList({"L1", "L2"}));
}

// ---- The window's files -------------------------------------------------------------------

class LogFileTest : public LogTest {
protected:
    void SetUp() override {
        LogTest::SetUp();
        // Comes after the base class has set up the window and its log. Saves then write this
        // identifier and loads expect it, so a file saved by a test loads again without a
        // question.
        log.SetFileAccess(kId);
    }
    // Looks the button up by its object name, which must match the window's; findChild gives null
    // for a name it does not know.
    QPushButton *button(const char *name) { return w().findChild<QPushButton *>(QLatin1String(name)); }
    QComboBox *recent() { return w().findChild<QComboBox *>(QStringLiteral("cmbFileSpec")); }
    bool save(const QString &path) {
        // SaveLogFile reports its result through the reference, so the flag starts as a failure
        // and only the save itself can turn it into a success.
        bool ok = false;
        w().SaveLogFile(path, ok);
        return ok;
    }
};

TEST_F(LogFileTest, SavedLogReadsBackExactly) {
    // Nine lines, of which the two leading empty ones are lost, so seven come back, the number the
    // status text below must show. The empty line in the middle has to survive, as do the lines
    // with a closing underscore.
    const QStringList body = {"", "", "RESET", "ab_", "'comment", "", "ADWR: 05", "DTWR[01]: 0A FF", "end_"};
    setLines(body);
    // Marked as changed beforehand, so that the check after the save shows the save itself
    // clearing the mark.
    w().SetFileChanged(true);
    const QString path = tempPath("h.log");
    ASSERT_TRUE(save(path));
    EXPECT_FALSE(w().fileChanged());
    w().ClearLog();
    ASSERT_TRUE(w().LoadLogFile(path));
    // Leading empty lines do not survive a file.
    EXPECT_EQ(lines(), body.mid(2));
    EXPECT_EQ(w().InstructionPointer(), 0);
    EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 0);
    EXPECT_TRUE(w().status().startsWith(QStringLiteral("Done. 7 lines loaded in ")));
    EXPECT_TRUE(w().status().endsWith(QStringLiteral("[ms]")));
}

// The owner's identifier may hold what the identifier line separates with.
TEST_F(LogFileTest, AnIdentifierHoldingSeparatorsReadsBackWithoutAQuestion) {
    // The first identifier holds one separator, the second holds both kinds. Splitting at the last
    // separator, or at each of them, would compare only a piece and bring up the identifier
    // question.
    for (const QString &id : {QStringLiteral("Bench: rev 2"), QStringLiteral("a=b: c")}) {
        SCOPED_TRACE(id.toStdString());
        log.SetFileAccess(id);
        setLines({"RESET", "ADWR: 05"});
        const QString path = tempPath("id.log");
        ASSERT_TRUE(save(path));
        w().ClearLog();
        ASSERT_TRUE(w().LoadLogFile(path));
        EXPECT_EQ(lines(), QStringList({"RESET", "ADWR: 05"}));
        EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 0) << prompter.msgBoxTexts().join('|').toStdString();
    }
}

TEST_F(LogFileTest, LinesBeyondTheCodePageComeBack) {
    // Cyrillic, Greek and Chinese characters in one line go beyond a single-byte code page. The
    // folder name below puts the path itself to the same test.
    const QStringList body = {"RESET", QStringLiteral("'Проверка \u03a9 測定"), "ADWR: 05"};
    setLines(body);
    const QString folder = tempPath(QStringLiteral("Документы"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/probe1.log";
    ASSERT_TRUE(save(path));
    // Text that does not fit the code page makes the writer use UTF-8 with its three-byte mark in
    // front. The next test shows the other side: text that fits is written one byte per letter,
    // without a mark.
    EXPECT_TRUE(fileBytes(path).startsWith("\xEF\xBB\xBF[kxLib Log File]\r\n"));
    w().ClearLog();
    ASSERT_TRUE(w().LoadLogFile(path));
    EXPECT_EQ(lines(), body);
    EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 0);
}

// A file marked UTF-8 by an editor that kept a code-page letter as it was, or
// marked twice, loads whole with its letters.
TEST_F(LogFileTest, AMarkedFileWithAStrayByteOrASecondMarkLoads) {
    const QStringList body = {"RESET", QStringLiteral("'Pr\u00fcfung 5 \u00b5A"), "ADWR: 05"};
    setLines(body);
    const QString path = tempPath("probe.log");
    ASSERT_TRUE(save(path));
    const QByteArray plain = fileBytes(path);
    // The literal is split because a hex escape takes in all hex digits that follow: the "f" of
    // "fung" and the final "A" would otherwise become part of the escapes.
    ASSERT_TRUE(plain.contains("Pr\xfc" "fung 5 \xb5" "A"));
    const QByteArray mark("\xEF\xBB\xBF");
    // Behind the mark, the single bytes FC and B5 are not valid UTF-8. The reader must still give
    // back the two letters, and must not leave a second mark in front of the header line, which
    // would then not be recognized.
    for (const QByteArray &bytes : {mark + plain, mark + mark + plain}) {
        ASSERT_NO_FATAL_FAILURE(writeBytes(path, bytes));
        w().ClearLog();
        ASSERT_TRUE(w().LoadLogFile(path));
        EXPECT_EQ(lines(), body);
    }
    EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 0)
        << prompter.msgBoxTexts().join('|').toStdString();
}

TEST_F(LogFileTest, FileLayoutByteForByte) {
    // The line with the closing underscore is there so that the golden file also fixes how such a
    // line is written.
    setLines({"RESET", "ADRD: 3F", "ab_"});
    const QString path = tempPath("golden.log");
    ASSERT_TRUE(save(path));
    // Only the date is masked; header, comments, line ends and body must match the stored file
    // byte for byte. A deliberate change of the layout needs a new golden file.
    EXPECT_EQ(withoutDate(fileBytes(path)), fileBytes(goldenPath("history.log")));
    EXPECT_TRUE(fileBytes(path).contains("'File written: "));

    // An empty identifier: no empty line after "APPLICATION ID: "; the empty
    // log writes one empty line.
    log.SetFileAccess(QString());
    w().ClearLog();
    ASSERT_TRUE(save(path));
    EXPECT_TRUE(withoutDate(fileBytes(path)).endsWith("viewed/run\r\nAPPLICATION ID: \r\n\r\n"));
}

TEST_F(LogFileTest, CrOnlyAndLfOnlyFilesLoad) {
    // The two inputs differ in more than the line end: the second uses '=', upper case, an empty
    // line after the identifier and no final line end. Both must still yield the same two lines.
    for (const QByteArray &bytes : {QByteArray("[kxLib Log File]\r'c\rAPPLICATION ID: W2-TAP communication interface\rA\rB\r"),
                                    QByteArray("[kxLib Log File]\nAPPLICATION ID= W2-TAP COMMUNICATION INTERFACE\n\nA\nB")}) {
        const QString path = tempPath("in.log");
        ASSERT_NO_FATAL_FAILURE(writeBytes(path, bytes));
        ASSERT_TRUE(w().LoadLogFile(path)) << bytes.constData();
        EXPECT_EQ(lines(), QStringList({"A", "B"}));
    }
    EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 0);
}

TEST_F(LogFileTest, LoadFailuresKeepTheLog) {
    setLines({"keep"});
    struct Case {
        const char *name;
        QByteArray bytes;  // nothing written when empty and missing is set
        bool missing;
        // Zero means that no answer is queued, since a missing file brings up a message and not a
        // choice.
        int answer;
        QString box;
    } cases[] = {
        {"missing", {}, true, 0, "ERROR: File not found."},
        {"no header, No", "L1\r\n", false, vbNo, "ERROR: File ID mismatch"},
        {"other id, Cancel", "[kxLib Log File]\r\nAPPLICATION ID: other\r\nL1", false, vbCancel, "ERROR: File ID mismatch"},
    };
    for (const Case &c : cases) {
        prompter.clear();
        const QString path = tempPath(QStringLiteral("f%1.log").arg(c.name));
        if (!c.missing) {
            ASSERT_NO_FATAL_FAILURE(writeBytes(path, c.bytes));
        }
        if (c.answer)
            prompter.answerMsgBox(c.answer);
        EXPECT_FALSE(w().LoadLogFile(path)) << c.name;
        EXPECT_EQ(lines(), QStringList({"keep"})) << c.name;
        // Exactly one box per case: the question itself carries the error text, and refusing it
        // brings no second message.
        ASSERT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 1) << c.name;
        EXPECT_TRUE(prompter.last()->prompt.startsWith(c.box)) << c.name;
        EXPECT_EQ(prompter.last()->title, QStringLiteral("kxLib Load Log File"));
    }
    EXPECT_TRUE(prompter.last()->prompt.contains(QStringLiteral("File was not created by Log Viewer & Interpreter")));
}

// A log that is there but cannot be reached is no missing file: the load says
// why and keeps the log.
TEST_F(LogFileTest, ALogThatCannotBeReachedIsNotMissing) {
    setLines({"keep"});
    for (const UnreachableFile &c : unreachableFiles(tempDir.path(), "log.log")) {
        SCOPED_TRACE(c.what);
        prompter.clear();
        EXPECT_FALSE(w().LoadLogFile(c.path));
        EXPECT_EQ(lines(), QStringList({"keep"}));
        ASSERT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 1);
        // Compared as a whole, so the system's reason must follow the error number; a "File not
        // found." message would fail here.
        EXPECT_EQ(prompter.last()->prompt, "ERROR (75) \r\n" + c.reason);
        EXPECT_EQ(prompter.last()->title, QStringLiteral("kxLib Load Log File"));
    }
}

TEST_F(LogFileTest, LockedLogRefusesToLoad) {
    setLines({"a", "b"});
    // Moves the pointer off the first line; a refused load that still reset it would otherwise go
    // unseen.
    w().Jump(1);
    const QString path = tempPath("x.log");
    // Header and identifier are both right, which leaves the lock as the only ground for refusal.
    ASSERT_NO_FATAL_FAILURE(writeBytes(path, "[kxLib Log File]\r\nAPPLICATION ID: W2-TAP communication interface\r\nL"));
    log.setLockLog(true);
    EXPECT_FALSE(w().LoadLogFile(path));
    EXPECT_EQ(lines(), QStringList({"a", "b"}));
    EXPECT_EQ(w().InstructionPointer(), 1);
    EXPECT_TRUE(prompter.last()->prompt.startsWith(QStringLiteral("ERROR: Cannot load file, the log is locked")));
}

TEST_F(LogFileTest, LoadCommandYesReplacesNoAppendsCancelKeeps) {
    const QString path = tempPath("cmd.log");
    ASSERT_NO_FATAL_FAILURE(writeBytes(path, "[kxLib Log File]\r\nAPPLICATION ID: W2-TAP communication interface\r\n\r\nF1\r\nF2\r\n"));

    setLines({"old"});
    w().SetFileChanged(true);
    // Yes, then a cancelled dialog: the log is as it was.
    prompter.answerMsgBox(vbYes);
    // Answers are queued before the click, because the command runs to its end inside it. No file
    // is queued here, and the prompter then treats the dialog as cancelled.
    button("cmdLoadFile")->click();
    EXPECT_EQ(lines(), QStringList({"old"}));
    EXPECT_TRUE(w().fileChanged());
    // Takes the first entry and not the last, since the file dialog was asked after this question.
    const auto *question = &prompter.asked().at(0);
    EXPECT_EQ(question->prompt, QStringLiteral("WARNING: 'Yes' will discard any changes you made\r\nOverwrite current content?"));
    // The second button, No, is the default, so a bare Enter leads to appending and not to
    // discarding the changes.
    EXPECT_EQ(question->style, vbYesNoCancel | vbDefaultButton2 | vbExclamation);

    // No: the file's lines follow the log's, which is marked as changed.
    prompter.answerMsgBox(vbNo);
    prompter.answerFile(path);
    button("cmdLoadFile")->click();
    EXPECT_EQ(lines(), QStringList({"old", "F1", "F2"}));
    EXPECT_TRUE(w().fileChanged());

    // Yes: the file's lines alone, not marked as changed, listed as recent.
    prompter.answerMsgBox(vbYes);
    prompter.answerFile(path);
    button("cmdLoadFile")->click();
    EXPECT_EQ(lines(), QStringList({"F1", "F2"}));
    EXPECT_FALSE(w().fileChanged());
    EXPECT_EQ(recent()->currentText(), path);
    // The same path has been loaded twice by now, once appended and once replacing, yet it is
    // listed once.
    EXPECT_EQ(recent()->count(), 1);

    // Cancel ends the command before the dialog.
    prompter.clear();
    prompter.answerMsgBox(vbCancel);
    button("cmdLoadFile")->click();
    EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::FileDialog), 0);
}

TEST_F(LogFileTest, ReloadFromTheRecentFiles) {
    const QString a = tempPath("a.log"), b = tempPath("b.log");
    ASSERT_NO_FATAL_FAILURE(writeBytes(a, "[kxLib Log File]\r\nAPPLICATION ID: W2-TAP communication interface\r\nA\r\n"));
    ASSERT_NO_FATAL_FAILURE(writeBytes(b, "[kxLib Log File]\r\nAPPLICATION ID: W2-TAP communication interface\r\nB\r\n"));
    // Starts as true, so the false below must come from the call.
    bool found = true;
    w().AddRecentFile(a, found);
    EXPECT_FALSE(found);
    w().AddRecentFile(b, found);
    // The upper-case spelling counts as the file already listed, and the list stays at two
    // entries.
    w().AddRecentFile(a.toUpper(), found);
    EXPECT_TRUE(found);
    ASSERT_EQ(recent()->count(), 2);

    setLines({"edited"});
    w().SetFileChanged(true);
    prompter.answerMsgBox(vbNo);
    // A key press goes through the combo box as a user's choice does; the calls further down emit
    // its signal directly with the item's index, 0 for the first file and 1 for the second.
    QTest::keyClick(recent(), Qt::Key_Down);  // chooses the next item
    EXPECT_EQ(prompter.last()->prompt, QStringLiteral("Log modified, changes will be discarded!\r\nContinue?"));
    EXPECT_EQ(lines(), QStringList({"edited"}));

    recent()->activated(0);
    EXPECT_EQ(lines(), QStringList({"A"}));
    EXPECT_FALSE(w().fileChanged());
    EXPECT_EQ(w().fileSpec(), a);

    // A reload that fails keeps the log and its mark.
    QFile::remove(b);
    // The mark is set again and the question answered with Yes, so the load gets as far as the
    // deleted file and fails there, not at the question.
    w().SetFileChanged(true);
    prompter.answerMsgBox(vbYes);
    recent()->activated(1);
    EXPECT_EQ(lines(), QStringList({"A"}));
    EXPECT_TRUE(w().fileChanged());
}

TEST_F(LogFileTest, SaveAsksForANameOnlyForAnotherFile) {
    setLines({"L"});
    const QString path = tempPath("s.log");
    // No file yet: Save asks for a name.
    prompter.answerFile(path);
    button("cmdSaveFile")->click();
    EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::FileDialog), 1);
    EXPECT_EQ(prompter.last()->title, QStringLiteral("Save Log History/Command File"));
    EXPECT_EQ(recent()->currentText(), path);
    EXPECT_TRUE(QFile::exists(path));

    // The same name in any case: saved without a question.
    prompter.clear();
    // Only the typed text changes, not the chosen entry. The bytes are then read under the
    // original spelling: on a case-sensitive file system, a save under the typed name would leave
    // the old "L" there.
    recent()->setEditText(path.toUpper());
    w().ReplaceLine(0, QStringLiteral("L2"));
    button("cmdSaveFile")->click();
    EXPECT_TRUE(prompter.asked().isEmpty());
    EXPECT_TRUE(fileBytes(path).endsWith("L2\r\n"));

    // Save As onto an existing file asks first; Cancel writes nothing.
    w().ReplaceLine(0, QStringLiteral("L3"));
    prompter.answerFile(path);
    // Save As asks for the name first and about overwriting second, the reverse of the load
    // command, so the last prompt is the question. The file still ends in "L2" and "L3" stays an
    // unsaved change.
    prompter.answerMsgBox(vbCancel);
    button("cmdSaveAs")->click();
    EXPECT_EQ(prompter.last()->prompt, QStringLiteral("File exists. Overwrite?\r\n") + path);
    EXPECT_TRUE(fileBytes(path).endsWith("L2\r\n"));
    EXPECT_TRUE(w().fileChanged());

    // A cancelled dialog ends the command without a message.
    prompter.clear();
    button("cmdSaveAs")->click();
    EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 0);
}

TEST_F(LogFileTest, AFailedSaveKeepsTheMarkAndSaysSo) {
    setLines({"L"});
    w().SetFileChanged(true);
    // A save does not create missing folders; it fails with error 75 and leaves the log marked as
    // changed.
    EXPECT_FALSE(save(tempPath("no/such/folder/x.log")));
    EXPECT_TRUE(w().fileChanged());
    ASSERT_NE(prompter.last(), nullptr);
    EXPECT_TRUE(prompter.last()->prompt.startsWith(QStringLiteral("Save File Error (75) \r\n")));
    EXPECT_EQ(prompter.last()->title, QStringLiteral("kxLib Save Log File"));
}

TEST_F(LogFileTest, ASaveThatCannotBeWrittenLeavesWhatIsThere) {
    // A file where the folder should be, and a folder where the file should be.
    ASSERT_NO_FATAL_FAILURE(writeBytes(tempPath("notafolder"), "a file"));
    // The inner folder makes "afolder.log" a folder with content, and the check at the end shows
    // that the failed save has not removed it to make room for the file.
    QDir(tempDir.path()).mkpath(QStringLiteral("afolder.log/inside"));
    for (const char *name : {"notafolder/x.log", "afolder.log"}) {
        setLines({"L"});
        w().SetFileChanged(true);
        // Clears the record on each pass, so the count of one box belongs to the current name
        // alone.
        prompter.clear();
        EXPECT_FALSE(save(tempPath(QLatin1String(name)))) << name;
        EXPECT_TRUE(w().fileChanged()) << name;
        EXPECT_EQ(w().status(), QStringLiteral("Save File Error (75)")) << name;
        ASSERT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 1) << name;
    }
    EXPECT_EQ(fileBytes(tempPath("notafolder")), QByteArray("a file"));
    EXPECT_TRUE(QFileInfo(tempPath("afolder.log/inside")).isDir());
}

TEST_F(LogFileTest, ASaveOnAFullDiskKeepsTheOldFileAndSaysWhy) {
    FullDisk disk(tempPath(QStringLiteral("disk")));
    const QString path = disk.path(QStringLiteral("x.log"));
    // Written while there is still room; only the save further down runs on the full disk.
    ASSERT_NO_FATAL_FAILURE(writeBytes(path, "old"));
    setLines({"L"});
    w().SetFileChanged(true);
    // Starts as true, so the save has to report the failure itself.
    bool ok = true;
    disk.whileFull([&] { ok = save(path); });
    EXPECT_FALSE(ok);
    // Opening the target for writing directly would have emptied it before the disk ran out. The
    // old bytes must therefore stay in place until the new content is complete.
    EXPECT_EQ(fileBytes(path), QByteArray("old"));
    EXPECT_TRUE(w().fileChanged());
    EXPECT_EQ(w().status(), QStringLiteral("Save File Error (75)"));
    ASSERT_NE(prompter.last(), nullptr);
    EXPECT_EQ(prompter.last()->prompt,
              QStringLiteral("Save File Error (75) \r\n") + disk.reason() + QStringLiteral("\r\n") + w().objectName());
    EXPECT_EQ(prompter.last()->title, QStringLiteral("kxLib Save Log File"));
}

TEST_F(LogFileTest, ACancelledSaveKeepsTheOldFileAndTheMark) {
    QStringList many;
    // The key press has to arrive while the save is still at work, which a log of a few lines
    // might not allow.
    for (int i = 0; i < 3000; ++i)
        many << QStringLiteral("line %1").arg(i);
    setLines(many);
    w().SetFileChanged(true);
    const QString path = tempPath("c.log");
    ASSERT_NO_FATAL_FAILURE(writeBytes(path, "old"));
    RecordingHost host(log);
    bool ok = true;
    // A save started during a run; typing into the line-number box meanwhile
    // asks the run and the save to stop.
    host.also = [&](QString &command) {
        // The host is also handed the run's own markers, such as "@RUN"; the save must start once,
        // from the first log line.
        if (command != QLatin1String("line 0"))
            return;
        // Due at the current time but only queued: it fires when events are next handled, which is
        // during the save. It has to be queued before the call below, as that call returns only
        // after the save has ended.
        vclock->at(vclock->nowMs(), [&] { QTest::keyClick(w().findChild<QLineEdit *>(QStringLiteral("txtIP")), '7'); });
        w().SaveLogFile(path, ok);
    };
    log.RunExecution(0, 1);
    // The flag, captured by reference, was true before the run, so false means that the save gave
    // up and said so. The target still holds its old bytes, not the part written so far.
    EXPECT_FALSE(ok);
    EXPECT_EQ(fileBytes(path), QByteArray("old"));
    EXPECT_TRUE(w().fileChanged());
}
