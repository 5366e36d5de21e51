// Command and log files: golden files of both masters, round trips through the
// model, the loader's rebuild rules, LabVIEW logs and files of any content.
#include "QtPrinters.h"
#include "kxFullDisk.h"
#include "kxTestFiles.h"
#include "kxTestFixture.h"

#include "buses/cmdlist/CommandListModel.h"
#include "kxTextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <functional>
#include <random>

using namespace kx;
using kx::test::fileBytes;
using kx::test::goldenPath;
using FrameLog::Dialect;

namespace {

// Checks how command and log lists travel to a file and back. Lists are written by
// FrameLog::fileText or by CommandListModel::saveFile and compared with golden bytes; loadFile and
// FrameLog::FileReader then rebuild lines that differ from the saved ones in fixed ways. The later
// tests cover refusals, failures and events that arrive during a load. Questions to the user go to
// the fixture's prompter, which is given its answers before the call that asks and keeps the text
// and title of what was asked.
const QString kDate = QStringLiteral("12/14/2026 10:30:00");

// The fields are tag, delay, bytes and a number before the description. The second transmit line
// is the hard one: seven digits of delay, a colon inside the description and a micro sign outside
// ASCII.
const QStringList kI2CList = {
    "==:======:                  ",
    "T<:000000:C0 81:2 'GetStatus",
    "R>:      :60 81 12 34",
    "W=:000100:*** WAIT ***",
    "Break point",
    QString::fromUtf8("T<:1234567:C0 A1 05:0 'Set: speed 5 \u00b5s"),
    "Er!Slave didn't acknowledge byte C0 of the frame",
};

// LIN lines have no number after the bytes: the apostrophe of the description follows them
// directly.
const QStringList kLINList = {
    "==:======:                  ",
    "T<:000000:3C 80 81 FD'Wake",
    "R>:      :12 34",
    "T<:000040:3C 80 81 80'Wake: up",
    "W=:000100:*** WAIT ***",
    "E!:      :Checksum error",
};

} // namespace

class CommandListFileTest : public test::KxTest {
protected:
    // Lines a file adds to an empty list, without the three header lines.
    QStringList loadBody(Dialect d, const QString &path) {
        CommandListModel m(d);
        EXPECT_TRUE(m.loadFile(path));
        QStringList l = m.lines();
        // Taking the middle of a list beyond its end gives an empty list, so a failed load ends in
        // a plain mismatch at the caller as well.
        return l.mid(3);
    }
};

TEST_F(CommandListFileTest, WriterMatchesGoldenFiles) {
    // Each list is written twice, once in full as a log and once with txOnly as a command file.
    const struct {
        Dialect d;
        const QStringList *list;
        bool txOnly;
        const char *golden;
    } cases[] = {{Dialect::I2C, &kI2CList, false, "i2c_log.log"},
                 {Dialect::I2C, &kI2CList, true, "i2c_cmd.I2C"},
                 {Dialect::LIN, &kLINList, false, "lin_log.log"},
                 {Dialect::LIN, &kLINList, true, "lin_cmd.lin"}};
    for (const auto &c : cases) {
        const QByteArray want = fileBytes(goldenPath(c.golden));
        // A golden file that is missing or empty stops the test here with its name, ahead of a
        // long byte mismatch.
        ASSERT_FALSE(want.isEmpty()) << c.golden;
        // The header carries the date it is given, so the fixed kDate is what makes a comparison
        // of whole files possible.
        EXPECT_EQ(toAnsi(FrameLog::fileText(c.d, *c.list, c.txOnly, kDate)), want) << c.golden;
    }
}

TEST_F(CommandListFileTest, TheModelSavesTheWritersBytes) {
    // The model writes its lines to the file's bytes itself: plain ASCII in one
    // pass, anything else through the code page. Only the save time in the first
    // header line differs from the golden files.
    const auto body = [](const QByteArray &file) { return file.mid(file.indexOf("\r\n")); };
    // Builds the header as it stands in a file, each line quoted and ended by CR LF, so that the
    // handwritten case can go through the same body() cut as the golden files.
    const auto quotedHeader = [](Dialect d) {
        QByteArray header;
        for (const QString &l : FrameLog::headerLines(d, kDate))
            header += '"' + toAnsi(l) + "\"\r\n";
        return header;
    };
    const struct {
        Dialect d;
        QStringList list;
        bool txOnly;
        QByteArray want;
    } cases[] = {
        {Dialect::I2C, kI2CList, false, body(fileBytes(goldenPath("i2c_log.log")))},
        {Dialect::I2C, kI2CList, true, body(fileBytes(goldenPath("i2c_cmd.I2C")))},
        {Dialect::LIN, kLINList, false, body(fileBytes(goldenPath("lin_log.log")))},
        {Dialect::LIN, kLINList, true, body(fileBytes(goldenPath("lin_cmd.lin")))},
        // The euro sign has a byte of its own in the code page; a no-break space
        // at the end of the last field is trimmed like a blank.
        {Dialect::I2C,
         {QString::fromUtf8("T<:000001:C0:1 'price 5 \u20ac\u00a0"), QString::fromUtf8("R>:      :\u00e9t\u00e9"),
          "W=:000002:*** WAIT ***"},
         false,
         body(quotedHeader(Dialect::I2C) + "\"T<\t000001\tC0\t1 'price 5 \x80\"\r\n\"R>\t\t\xe9t\xe9\t\"\r\n"
             "\"W=\t000002\t*** WAIT ***\t\"\r\n")},
    };
    int n = 0;
    for (const auto &c : cases) {
        CommandListModel m(c.d);
        for (const QString &l : c.list)
            m.addToLog(l);
        // The counter moves on while the name is made: the first case is saved as saved0.log but
        // reported as 1 in the messages below.
        const QString path = tempPath(QStringLiteral("saved%1.log").arg(n++));
        ASSERT_TRUE(m.saveFile(path, c.txOnly)) << n;
        EXPECT_EQ(body(fileBytes(path)), c.want) << n;
    }
}

TEST_F(CommandListFileTest, LinesBeyondTheCodePageSaveAsUtf8AndLoadBack) {
    // The folder name is Cyrillic, so the path has to survive characters outside the code page
    // just as the content does.
    const QString folder = tempPath(QStringLiteral("Документы"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct {
        Dialect d;
        // back is the line expected after loading: the I2C line returns unchanged, the LIN line
        // gains a closing apostrophe. Both delays are nonzero, because a zero delay would return
        // as blanks.
        QString line, back;
    } cases[] = {
        {Dialect::I2C, QStringLiteral("T<:000001:C0 20:0 '\u03a9\u03bc\u03ad\u03b3\u03b1 測定"),
         QStringLiteral("T<:000001:C0 20:0 '\u03a9\u03bc\u03ad\u03b3\u03b1 測定")},
        {Dialect::LIN, QStringLiteral("T<:000040:3C 80'Привет"), QStringLiteral("T<:000040:3C 80'Привет'")},
    };
    int n = 0;
    for (const auto &c : cases) {
        CommandListModel m(c.d);
        m.addToLog(c.line);
        const QString path = folder + QStringLiteral("/probe%1.log").arg(++n);
        ASSERT_TRUE(m.saveFile(path, false)) << n;
        // The UTF-8 byte order mark EF BB BF must be the very first bytes, ahead of the quote that
        // opens the header.
        EXPECT_TRUE(fileBytes(path).startsWith("\xEF\xBB\xBF\"'kxLib ")) << n;
        EXPECT_EQ(loadBody(c.d, path), QStringList{c.back}) << n;
    }
}

TEST_F(CommandListFileTest, GoldenFilesLoadBack) {
    // Zero delays read back as blanks, I2C wait lines get a trailing colon, LIN
    // lines keep the writer's apostrophe; descriptions with ":" stay whole.
    EXPECT_EQ(loadBody(Dialect::I2C, goldenPath("i2c_log.log")),
              QStringList({"==:      ::",
                           "T<:      :C0 81:2 'GetStatus",
                           "R>:      :60 81 12 34:",
                           "W=:000100:*** WAIT ***:",
                           "Break point:      ::",
                           QString::fromUtf8("T<:1234567:C0 A1 05:0 'Set: speed 5 \u00b5s"),
                           "Er!Slave didn't acknowledge byte C0 of the frame:      ::"}));
    // The command file holds transmit and wait lines only, so three of the seven I2C lines return.
    EXPECT_EQ(loadBody(Dialect::I2C, goldenPath("i2c_cmd.I2C")),
              QStringList({"T<:      :C0 81:2 'GetStatus", "W=:000100:*** WAIT ***:",
                           QString::fromUtf8("T<:1234567:C0 A1 05:0 'Set: speed 5 \u00b5s")}));
    EXPECT_EQ(loadBody(Dialect::LIN, goldenPath("lin_log.log")),
              QStringList({"==:      :'", "T<:      :3C 80 81 FD'Wake'", "R>:      :12 34'",
                           "T<:000040:3C 80 81 80'Wake: up'", "W=:000100:*** WAIT ***'",
                           "E!:      :Checksum error'"}));
    // Here three of the six LIN lines return, again with the zero delay of the first one blank.
    EXPECT_EQ(loadBody(Dialect::LIN, goldenPath("lin_cmd.lin")),
              QStringList({"T<:      :3C 80 81 FD'Wake'", "T<:000040:3C 80 81 80'Wake: up'",
                           "W=:000100:*** WAIT ***'"}));
}

TEST_F(CommandListFileTest, SaveAndLoadRoundTripThroughTheModel) {
    for (Dialect d : {Dialect::I2C, Dialect::LIN}) {
        CommandListModel saved(d);
        for (const QString &l : (d == Dialect::I2C ? kI2CList : kLINList))
            saved.addToLog(l);
        const QString path = tempPath(d == Dialect::I2C ? "round.log" : "roundlin.log");
        ASSERT_TRUE(saved.saveFile(path, false));
        const QStringList fileLines = splitLines(readAnsiFile(path));
        // The model counts just the lines added to it; the three more in the file are the header.
        ASSERT_EQ(fileLines.size(), saved.count() + 3);
        EXPECT_TRUE(fileLines[0].startsWith(d == Dialect::I2C ? "\"'kxLib I2C master log file " : "\"'kxLib LiN master log file "));
        EXPECT_TRUE(fileBytes(path).contains("\r\n"));

        CommandListModel loaded(d);
        // This line shows that loading appends. It stays at index 0, the header takes 1 to 3, and
        // saved line i is found at i + 4.
        loaded.addToLog("kept");
        ASSERT_TRUE(loaded.loadFile(path));
        EXPECT_EQ(loaded.line(0), "kept");  // loading appends
        EXPECT_EQ(loaded.currentLine(), 0);
        // Transmit, wait and breakpoint lines come back with the same fields.
        const QStringList back = loaded.lines().mid(4);
        for (int i = 0; i < saved.count(); ++i) {
            const QString orig = saved.line(i);
            // Separators, answers and error lines are left out, since the loader may change their
            // fields; the golden file test covers how they return.
            if (!FrameLog::isExecutable(orig))
                continue;
            // Fields are numbered from 1: tag, delay, bytes. The I2C lines are compared in all
            // three, the LIN lines in tag and delay only.
            const int nFields = d == Dialect::I2C ? 4 : 3;
            for (int f = 1; f < nFields; ++f) {
                QString want = FrameLog::field(orig, f);
                // The delay 000000 is blank after loading, so the field expected for it is empty,
                // while 000100 must return as it was.
                if (f == 2 && want == "000000")
                    want.clear();
                EXPECT_EQ(FrameLog::field(back[i], f), want) << back[i].toStdString();
            }
            EXPECT_EQ(FrameLog::description(back[i]), FrameLog::description(orig));
        }
    }
}

TEST_F(CommandListFileTest, LoaderRebuildsOrdinaryLines) {
    const struct {
        Dialect d;
        const char *fileLine;
        // The text the list shows for that file line. Delays of 000000 and 0.4 both turn blank,
        // while 1k stays as it is; tabs and colons both separate fields.
        const char *listed;
    } cases[] = {
        {Dialect::I2C, "W=\t000100\t*** WAIT ***\t", "W=:000100:*** WAIT ***:"},
        {Dialect::I2C, "T<\t000000\tC0 81\t2 'x", "T<:      :C0 81:2 'x"},
        {Dialect::LIN, "T<\t000040\t3C 80 81 80'Wake'", "T<:000040:3C 80 81 80'Wake'"},
        {Dialect::I2C, "", ":      ::"},
        {Dialect::LIN, "", ":      :"},
        {Dialect::I2C, "T<:0.4:C0:1 'x", "T<:      :C0:1 'x"},
        {Dialect::I2C, "T<:1k:C0:1 'x", "T<:1k:C0:1 'x"},
        {Dialect::LIN, "Lid:5:'first' 'second'", "Lid:5:first"},
        {Dialect::I2C, "L :7 'text", "L:7 'text:text"},
        {Dialect::I2C, "\"T<\t000010\tC0\t0 'quoted\"", "T<:000010:C0:0 'quoted"},
    };
    for (const auto &c : cases) {
        // Every case gets a new reader, because the reader treats its first line differently from
        // those that follow.
        FrameLog::FileReader r(c.d);
        r.take("first line");  // the first line always loses its delay
        const auto got = r.take(QString::fromLatin1(c.fileLine));
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, QString::fromLatin1(c.listed)) << c.fileLine;
    }
    // The delay 000500 would be kept on a later line; on the first line taken it becomes blank.
    FrameLog::FileReader first(Dialect::I2C);
    EXPECT_EQ(*first.take("T<\t000500\tC0\t0 'x"), "T<:      :C0:0 'x");
}

TEST_F(CommandListFileTest, LabviewLogImportsOnlyTheSentCommands) {
    const QString path = tempPath("labview.log");
    writeAnsiFileAtomic(path, joinLines({"Test run 5", "\"Commands Sent\"", "3C 80 81", "", "\t3D 01",
                                         "commands received", "3C FF", "Commands Sent", "3C 00"}));
    CommandListModel m(Dialect::LIN);
    ASSERT_TRUE(m.loadFile(path));
    // The text before the heading is listed as an ordinary line. The heading counts even in
    // quotes, the empty line below it is skipped, and the tab before 3D 01 is kept. "commands
    // received" ends the import in spite of its small c, and the second "Commands Sent" does not
    // start it again, so neither 3C FF nor 3C 00 is listed.
    EXPECT_EQ(m.lines(), QStringList({"Test run 5:      :", "T<:      :3C 80 81", "T<:      :\t3D 01"}));
    EXPECT_EQ(m.currentLine(), 0);
}

TEST_F(CommandListFileTest, CommandFileKeepsOnlyTransmitAndWaitLines) {
    CommandListModel m(Dialect::I2C);
    for (const char *l : {"T<:000000:C0 81:2 'a", "R>:      :60 12", "W=:000050:*** WAIT ***", "Break point",
                          "'comment", "t<:000010:C0:0 'b"})
        m.addToLog(QString::fromUtf8(l));
    // The name has no extension; saving as a command file adds .I2C to it, as the next checks
    // show.
    const QString path = tempPath("cmds");
    ASSERT_TRUE(m.saveFile(path, true));
    ASSERT_TRUE(QFileInfo::exists(path + ".I2C"));
    const QStringList lines = splitLines(readAnsiFile(path + ".I2C"));
    // Lower-case t< counts as a transmit line and keeps its case. The answer, the break point and
    // the comment are dropped. A wait line is still written with four fields, so it ends in a tab
    // and an empty last field.
    EXPECT_EQ(lines.mid(3), QStringList({"\"T<\t000000\tC0 81\t2 'a\"", "\"W=\t000050\t*** WAIT ***\t\"",
                                         "\"t<\t000010\tC0\t0 'b\""}));
}

TEST_F(CommandListFileTest, OverwriteIsAskedAndRefusalWritesNothing) {
    const QString path = tempPath("exists.log");
    writeAnsiFileAtomic(path, "old\r\n");
    CommandListModel m(Dialect::LIN);
    m.addToLog("T<:000000:3C'x");
    // The answer is set before the save, because saveFile asks and goes on within the one call.
    prompter.answerMsgBox(vbCancel);
    EXPECT_FALSE(m.saveFile(path, false));
    EXPECT_EQ(readAnsiFile(path), "old\r\n");
    ASSERT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 1);
    EXPECT_EQ(prompter.last()->prompt, path + "\nFile exists. Overwrite?");
    EXPECT_EQ(prompter.last()->title, "Save LiN log file");
    prompter.answerMsgBox(vbOK);
    EXPECT_TRUE(m.saveFile(path, false));
    // The LIN writer closes the description, so the line added as 3C'x stands in the file as
    // 3C'x'.
    EXPECT_TRUE(readAnsiFile(path).contains("3C'x'"));
}

TEST_F(CommandListFileTest, FailuresAreReportedWithTheirTitles) {
    CommandListModel lin(Dialect::LIN);
    EXPECT_FALSE(lin.loadFile(tempPath("missing.lin")));
    ASSERT_NE(prompter.last(), nullptr);
    // A report starts with its number: 53 for a file that is missing, 75 further down for a save
    // into a folder that does not exist.
    EXPECT_TRUE(prompter.last()->prompt.startsWith("53: "));
    EXPECT_EQ(prompter.last()->title, "frmLIN/LoadFile");
    EXPECT_EQ(lin.count(), 0);

    CommandListModel i2c(Dialect::I2C);
    i2c.addToLog("T<:000000:C0:0 'x");
    EXPECT_FALSE(i2c.saveFile(tempPath("no/such/folder/x.log"), false));
    EXPECT_TRUE(prompter.last()->prompt.startsWith("75: "));
    // lin is still empty after its failed load; a save without any lines tries to write all the
    // same and reports its failure.
    EXPECT_FALSE(lin.saveFile(tempPath("no/such/folder/x.log"), false));
    EXPECT_EQ(prompter.last()->title, "frmLIN/SaveFile");
}

// A list that is there but cannot be reached is no missing file: the load
// says why.
TEST_F(CommandListFileTest, AListThatCannotBeReachedIsNotMissing) {
    for (const test::UnreachableFile &p : test::unreachableFiles(tempDir.path(), "list.lin")) {
        SCOPED_TRACE(p.what);
        CommandListModel lin(Dialect::LIN);
        EXPECT_FALSE(lin.loadFile(p.path));
        ASSERT_NE(prompter.last(), nullptr);
        // The number is 75 and the reason follows it, in contrast to the 53 that a missing file
        // gets.
        EXPECT_EQ(prompter.last()->prompt, "75: " + p.reason);
        EXPECT_EQ(prompter.last()->title, "frmLIN/LoadFile");
    }
}

TEST_F(CommandListFileTest, ASaveOnAFullDiskKeepsTheOldFileAndSaysWhy) {
    test::FullDisk disk(tempPath("disk"));
    // The two dialects report a failed save differently: the I2C box has an empty title, the LIN
    // box names its method.
    const struct {
        Dialect dialect;
        const char *title;
    } cases[] = {{Dialect::I2C, ""}, {Dialect::LIN, "frmLIN/SaveFile"}};
    for (const auto &c : cases) {
        // The dialect's number goes into the name, so each case starts with an old file of its
        // own.
        const QString path = disk.path(QStringLiteral("exists%1.log").arg(int(c.dialect)));
        ASSERT_TRUE(writeAnsiFileAtomic(path, "old\r\n").ok);
        CommandListModel m(c.dialect);
        m.addToLog("T<:000000:3C'x");
        // Boxes recorded for the previous dialect would otherwise add to the count checked below.
        prompter.clear();
        prompter.answerMsgBox(vbOK);
        // Starting from true makes the check below fail if the save inside whileFull never runs.
        bool saved = true;
        disk.whileFull([&] { saved = m.saveFile(path, false); });
        EXPECT_FALSE(saved) << c.title;
        EXPECT_EQ(fileBytes(path), QByteArray("old\r\n")) << c.title;
        // The first box is the question about overwriting, answered with OK above; the second is
        // the report of the failure.
        ASSERT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 2) << c.title;
        EXPECT_EQ(prompter.last()->prompt, "75: " + disk.reason()) << c.title;
        EXPECT_EQ(prompter.last()->title, QLatin1String(c.title));
        // Qt returns null when no override cursor is set, so a busy cursor left behind by the
        // failed save would show here.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << c.title;
    }
}

TEST_F(CommandListFileTest, FilesOfAnyContentLoad) {
    // The seed is fixed and the standard defines what mt19937 yields, so the file holds the same
    // bytes on every run.
    std::mt19937 rng(5);
    QByteArray binary(20000, '\0');
    for (char &c : binary)
        c = char(rng() & 0xFF);
    // 5000 characters in the bytes field, then a description of 3000 colons, each of which could
    // be taken for a field separator.
    const QString longLine = "T<:000001:" + QString(5000, 'A') + ":1 '" + QString(3000, ':');
    const struct {
        const char *name;
        QByteArray bytes;
    } files[] = {
        {"binary.log", binary},
        {"noheader.log", "T<:5:C0:zz\r\n\"\"\"\r\nUnknownTag:1:2:3:4:5:6\r\n'\r\n::::::::\r\n"},
        {"long.log", toAnsi(longLine + "\r\n" + QString(10000, '\t') + "\r\n")},
        {"empty.log", QByteArray()},
        {"crOnly.log", "T<:1:C0:1 'a\rW=:2:*** WAIT ***\rB\r"},
    };
    for (Dialect d : {Dialect::I2C, Dialect::LIN}) {
        for (const auto &f : files) {
            const QString path = tempPath(f.name);
            writeFileAtomic(path, f.bytes);
            CommandListModel m(d);
            // Loading must succeed for any content in both dialects, even for the empty file, and
            // leave the current line at 0. What the lines become is not checked in this loop.
            EXPECT_TRUE(m.loadFile(path)) << f.name;
            EXPECT_EQ(m.currentLine(), 0);
        }
    }
    CommandListModel m(Dialect::I2C);
    writeFileAtomic(tempPath("long2.log"), toAnsi(longLine + "\r\n"));
    ASSERT_TRUE(m.loadFile(tempPath("long2.log")));
    ASSERT_EQ(m.count(), 1);
    // The bytes field returns whole: nothing is cut at a length limit, and the colons of the
    // description do not shift the fields.
    EXPECT_EQ(FrameLog::field(m.line(0), 3).size(), 5000);
}

// A long file loads with the panel usable: a click, a timer or a removal may
// run between any two of its lines.
TEST_F(CommandListFileTest, ActionsWhileAFileLoads) {
    const QString path = tempPath("long.log");
    constexpr int kBody = 20;
    {
        CommandListModel source(Dialect::I2C);
        QStringList lines;
        for (int i = 0; i < kBody; ++i)
            lines << QStringLiteral("T<:000001:C0 %1:0 'line").arg(i);
        source.setLines(lines);
        ASSERT_TRUE(source.saveFile(path, false));
    }
    // An undisturbed load comes first; its last line is the reference for the disturbed loads
    // below.
    const QStringList body = loadBody(Dialect::I2C, path);
    ASSERT_EQ(body.size(), kBody);
    // The 20 body lines and three header lines make 23, so the case with a logged line expects 24
    // and the double load 46.
    const int loaded = int(body.size()) + 3;
    const struct {
        const char *what;
        // The pointer is passed by reference, so the case that deletes the model can also set the
        // test's own pointer to null.
        std::function<void(CommandListModel *&)> action;
        bool completes;
        // The exact number of lines expected, or -1 where the number depends on when the action
        // ran and need only be below a full load.
        int lines;
    } cases[] = {
        {"the list deleted", [](CommandListModel *&m) { delete m; m = nullptr; }, false, 0},
        {"the list cleared", [](CommandListModel *&m) { m->clearList(); }, true, -1},
        {"a line logged", [](CommandListModel *&m) { m->logEntry("T<:", "000000:C0 99:1 'x"); }, true, loaded + 1},
        {"the same file loaded again", [&](CommandListModel *&m) { EXPECT_TRUE(m->loadFile(path)); }, true, 2 * loaded},
    };
    for (const auto &c : cases) {
        // The model is on the heap because one of the actions deletes it in the middle of its own
        // loadFile.
        auto *m = new CommandListModel(Dialect::I2C);
        QObject guard;
        // A zero timer fires as soon as events are handled, which here happens inside loadFile.
        // The guard is the timer's context: if the timer has not fired by the end of the pass, it
        // goes with the guard and cannot touch a model that no longer exists.
        QTimer::singleShot(0, &guard, [&] { c.action(m); });
        // When the model is deleted during the load, the call still has to return, and with false.
        EXPECT_EQ(m ? m->loadFile(path) : false, c.completes) << c.what;
        if (!m)
            continue;
        if (c.lines >= 0)
            EXPECT_EQ(m->count(), c.lines) << c.what;
        else
            EXPECT_LT(m->count(), loaded) << c.what;
        // Whatever happened in between, the load went on to the end of the file, so the file's
        // last line is also the last in the list. A logged line therefore lands before it.
        EXPECT_EQ(m->line(m->count() - 1), body.last()) << c.what;
        delete m;
    }
}

TEST_F(CommandListFileTest, LoadRefusesWhatIsNoFileAtOnceAndSaysWhy) {
    std::vector<test::NotAFile> refused = test::notRegularFiles(tempDir.path());
    // Opening a FIFO for reading normally waits until some process opens it for writing, so a
    // loader that just opened the path could hang.
    const test::FifoUnblocker unblocker(refused);
    // Reading /dev/null ends at once and reading /dev/zero never does: one would pass for an empty
    // file, the other would keep the loader busy for good.
    refused.push_back({"the null device", "/dev/null"});
    refused.push_back({"the zero device", "/dev/zero"});
    for (const Dialect dialect : {Dialect::I2C, Dialect::LIN}) {
        const QString panel = dialect == Dialect::I2C ? "frmI2C" : "frmLIN";
        for (const test::NotAFile &c : refused) {
            SCOPED_TRACE(panel.toStdString() + ": " + c.what);
            CommandListModel m(dialect);
            // Each case must bring exactly one box, so those of the case before are cleared first.
            prompter.clear();
            EXPECT_FALSE(m.loadFile(c.path));
            EXPECT_EQ(m.count(), 0);
            ASSERT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 1);
            EXPECT_EQ(prompter.last()->prompt, "75: Not a regular file");
            EXPECT_EQ(prompter.last()->title, panel + "/LoadFile");
        }
    }
    // The refused load has left the pipe in place as a pipe.
    EXPECT_EQ(test::kindAt(tempPath("pipe")), "fifo");
}

TEST_F(CommandListFileTest, PrintIntoWhatIsNoFileIsRefusedAtOnceAndSaysWhy) {
    const std::vector<test::NotAFile> refused = test::notRegularFiles(tempDir.path());
    const test::FifoUnblocker unblocker(refused);
    for (const Dialect dialect : {Dialect::I2C, Dialect::LIN}) {
        const QString panel = dialect == Dialect::I2C ? "frmI2C" : "frmLIN";
        for (const test::NotAFile &c : refused) {
            SCOPED_TRACE(panel.toStdString() + ": " + c.what);
            CommandListModel m(dialect);
            m.addToLog("T<:000000:C0 81:2 'GetStatus");
            prompter.clear();
            // The path goes in as the answer to the print dialog, so print() meets the unsuitable
            // target only after the user's choice.
            prompter.answerPrint(false, c.path);
            m.print();
            ASSERT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 1);
            EXPECT_EQ(prompter.last()->prompt, "75: Not a regular file");
            EXPECT_EQ(prompter.last()->title, panel + "/Print");
        }
    }
    // After both dialects the targets are what they were: the pipe and the device have not been
    // replaced by a file, and nothing was created in the folder.
    EXPECT_EQ(test::kindAt(tempPath("pipe")), "fifo");
    EXPECT_EQ(test::kindAt(tempPath("null")), "device");
    EXPECT_TRUE(QDir(tempPath("folder")).isEmpty());

    // Into a file, or a link to one yet to be made, the print still goes, without a word.
    ASSERT_TRUE(QFile::link(tempPath("list.pdf"), tempPath("to-list.pdf")));
    CommandListModel m(Dialect::I2C);
    m.addToLog("T<:000000:C0 81:2 'GetStatus");
    prompter.clear();
    prompter.answerPrint(false, tempPath("to-list.pdf"));
    m.print();
    EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 0);
    // The link's target did not exist before, so its size shows that the print went through the
    // link and made the file.
    EXPECT_GT(QFileInfo(tempPath("list.pdf")).size(), 0);
    // The link must remain a link. Output moved over the chosen name would have replaced it with a
    // plain file.
    EXPECT_EQ(test::kindAt(tempPath("to-list.pdf")), "link");
}
