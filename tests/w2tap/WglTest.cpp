// WGL recordings: the file byte for byte, the window's command, a recording
// that ends with its window, and one whose writes fail.
#include "QtPrinters.h"
#include "W2TapTestSupport.h"
#include "core/windows/frmWinQuillCC.h"
#include "kxFullDisk.h"
#include "kxLineListModel.h"

#include <QAction>
#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <sys/stat.h>

using namespace kx;
using namespace kx::test;

namespace {

// Drives the W2-TAP driver and its window while their frames are recorded to WGL files, then reads
// back the bytes left on disk. A recording runs from opening a path, through frames that add lines
// as they are sent, to a close that writes the closing lines. The first tests call the driver
// directly, and the window tests reach it through the menu command, with the file dialogs' answers
// queued beforehand. Full-disk tests break the writes midway and check three things together: the
// old file, the partial file beside it, and the message.
QByteArray withoutDate(const QByteArray &bytes) {
    QString text = QString::fromLatin1(bytes);
    text.replace(QRegularExpression(QStringLiteral("# Created: [^\\r]*")), QStringLiteral("# Created: <DATE>"));
    return text.toLatin1();
}

// Splitting at CRLF leaves an empty last element when the text ends in a line break. A finished
// recording therefore ends in the four elements "end", "", "end", "", which several tests compare
// with mid(size - 4).
QStringList fileLines(const QString &path) { return QString::fromLatin1(fileBytes(path)).split(QStringLiteral("\r\n")); }

// The permission bits in octal, as ls shows them.
QString modeOf(const QString &path) {
    // stat follows links, so for a link this gives the mode of its target.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("<missing>");
    // The mask drops the file type bits and keeps the permission bits with set-uid, set-gid and
    // sticky. A regular file of mode 0644 gives "644", the form octal() builds for the expected
    // value.
    return QString::number(st.st_mode & 07777, 8);
}

QString octal(mode_t mode) { return QString::number(mode, 8); }

} // namespace

class WglTest : public W2TapTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, because Init binds the driver to the port that this
        // fixture inherits.
        W2TapTest::SetUp();
        hw.Init(&lpt);
        target.resync();
    }
    // As a member of the derived fixture, the driver is destroyed before the inherited port and
    // temporary folder, so a recording still open at that point can end while both exist.
    clsW2TAPhw hw;
};

TEST_F(WglTest, AddressWriteAndResetByteForByte) {
    const QString path = tempPath("adwr.wgl");
    // The tick wraps during the recording: the elapsed time does not mind.
    vclock->setMs(4294967290.0);
    hw.OpenWGLFile(path, QStringLiteral("template 1\r\ntemplate 2"));
    EXPECT_TRUE(hw.recording());
    // The clock was set 6 ms short of 2^32, so these 10 ms carry it at least 4 ms past the wrap
    // while the recording is open.
    vclock->advanceMs(10);
    hw.AddrWrite(0x5A);
    hw.Reset(5);
    hw.CloseWGLFile();
    EXPECT_FALSE(hw.recording());
    // The golden file holds the placeholder in its "# Created:" line, so just the recorded side
    // needs its date replaced. The pattern stops before the carriage return, which keeps the line
    // endings part of the comparison.
    EXPECT_EQ(withoutDate(fileBytes(path)), fileBytes(goldenPath("adwr5a.wgl")));
    EXPECT_TRUE(QDir(tempDir.path()).entryList(QDir::Files).size() == 1) << "no temporary file is left";
}

TEST_F(WglTest, DataFramesAndAFreshCounterPerFile) {
    const QString path = tempPath("data.wgl");
    const QString first = tempPath("first.wgl");
    hw.OpenWGLFile(first, QString());
    QByteArray out = bytes({0x01, 0xA0});
    // The first of the two address bits is the low one and is printed last: {1, 0} appears as
    // "[01]" and, in the read below, {0, 1} as "[10]".
    hw.DataWrite({1, 0}, 2, out);
    QByteArray in(2, '\0');
    hw.DataRead({0, 1}, 2, in);
    hw.OpenWGLFile(path, QString());  // closes the first recording
    hw.AddrRead();
    hw.CloseWGLFile();
    const QStringList data = fileLines(first);
    EXPECT_TRUE(data.contains(QStringLiteral("# DTWR[01]: 01 A0 ")));
    EXPECT_TRUE(data.contains(QStringLiteral("# DTRD[10]")));
    // Nothing closed the first file explicitly. Its closing lines show that opening the second
    // recording finished it properly.
    EXPECT_EQ(data.mid(data.size() - 4), QStringList({"end", "", "end", ""}));
    const QStringList lines = fileLines(path);
    EXPECT_EQ(lines.at(2), QString());  // an empty template is one empty line
    EXPECT_EQ(lines.at(4), QStringLiteral("# ADRD"));
    // The vector counter starts again at 0, although the driver has already written vectors to the
    // first file.
    EXPECT_TRUE(lines.at(5).startsWith(QStringLiteral("vector(0, \"W2TAP\") := [0 1 ")));
}

TEST_F(WglTest, ReleasingTheDriverEndsTheRecording) {
    const QString path = tempPath("released.wgl");
    {
        // The inner block destroys this driver without a CloseWGLFile call. The file can be
        // checked only after the block, when the destructor has written the closing lines.
        clsW2TAPhw other;
        other.Init(&lpt);
        other.OpenWGLFile(path, QStringLiteral("t"));
        other.AddrWrite(1);
    }
    EXPECT_EQ(fileLines(path).mid(fileLines(path).size() - 4), QStringList({"end", "", "end", ""}));
}

TEST_F(WglTest, ARecordingHasTheModeOfAnOrdinarySave) {
    // A new file: what the umask leaves of 0666.
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
        // The mask goes into the name as a decimal number (022 gives new18.wgl), so the three
        // passes use three names and the file is new in each.
        const QString path = tempPath(QStringLiteral("new%1.wgl").arg(mask));
        // The umask belongs to the whole process. It is put back before the check so that a
        // failure cannot carry a changed mask into later tests.
        const mode_t before = ::umask(mask);
        hw.OpenWGLFile(path, QString());
        hw.CloseWGLFile();
        ::umask(before);
        // 0666 without the mask's bits: 022 leaves 644, 077 leaves 600 and 002 leaves 664.
        EXPECT_EQ(modeOf(path), octal(0666 & ~mask)) << "umask " << octal(mask).toStdString();
    }
    // A file that is replaced keeps its own mode.
    const QString kept = tempPath("kept.wgl");
    ASSERT_NO_FATAL_FAILURE(writeBytes(kept, "old"));
    // Under a umask of 022 a new file would get 644, so 0640 and 0604 are the modes that tell a
    // kept mode from a fresh one.
    for (const mode_t mode : {mode_t(0644), mode_t(0640), mode_t(0604)}) {
        ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), mode), 0);
        hw.OpenWGLFile(kept, QString());
        hw.CloseWGLFile();
        EXPECT_EQ(modeOf(kept), octal(mode));
    }
}

TEST_F(WglTest, AFileThatCannotBeCreatedRaises) {
    EXPECT_EQ(errorOf([&] { hw.OpenWGLFile(tempPath("no/such/dir/x.wgl"), QString()); }), 75);
    // A failed open must leave the driver idle, or later frames would be recorded to a file that
    // does not exist.
    EXPECT_FALSE(hw.recording());
}

TEST_F(WglTest, ARecordingGoesThroughALinkAndReplacesNoOtherKindOfFile) {
    const QString recording = tempPath("bench.wgl");
    ASSERT_NO_FATAL_FAILURE(writeBytes(recording, "old recording"));
    const QString latest = tempPath("latest.wgl");
    ASSERT_TRUE(QFile::link(recording, latest));
    // The recording is opened by the link's name. Renaming a finished file over that name would
    // replace the link itself, so the link has to be resolved to its target first.
    hw.OpenWGLFile(latest, QString());
    hw.AddrWrite(0x5A);
    hw.CloseWGLFile();
    EXPECT_EQ(kindAt(latest), "link");
    EXPECT_TRUE(fileLines(recording).contains("# ADWR: 5A")) << "the link's target holds the new recording";

    const QString fifo = tempPath("pipe.wgl");
    // Opening a FIFO for writing normally blocks until a reader appears, so the kind of file has
    // to be checked before it is opened. The link to it shows that the check looks at the target.
    ASSERT_NO_FATAL_FAILURE(makeFifo(fifo));
    ASSERT_TRUE(QFile::link(fifo, tempPath("to-pipe.wgl")));
    // QDir counts a FIFO as a system entry, so without QDir::System it would be missing from both
    // listings.
    const QStringList before = QDir(tempDir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &path : {fifo, tempPath("to-pipe.wgl")}) {
        QString description;
        EXPECT_EQ(errorOf([&] { hw.OpenWGLFile(path, QString()); }, &description), 75);
        EXPECT_EQ(description, "Not a regular file");
        EXPECT_FALSE(hw.recording());
    }
    EXPECT_EQ(kindAt(fifo), "fifo");
    EXPECT_EQ(kindAt(tempPath("to-pipe.wgl")), "link");
    // Equal listings before and after show that the refused calls neither removed an entry nor
    // left a working file behind.
    EXPECT_EQ(QDir(tempDir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), before);
}

TEST_F(WglTest, AFailingWriteStopsTheRecordingNotTheFrameAndKeepsTheOldFile) {
    FullDisk disk(tempPath("disk"));
    const QString path = disk.path("full.wgl");
    ASSERT_NO_FATAL_FAILURE(writeBytes(path, "old recording"));
    QSignalSpy failed(&hw, &clsW2TAPhw::RecordingFailed);
    // Both passes record to the same path. The first leaves full.partial.wgl behind, so the second
    // finds that name taken and moves on to the suffix _2; the names must stay in this order.
    for (const char *partialName : {"full.partial.wgl", "full.partial_2.wgl"}) {
        const QString partial = disk.path(QLatin1String(partialName));
        failed.clear();
        hw.OpenWGLFile(path, QString());
        // Clearing the device's record here makes the count of 100 below apply to this pass alone.
        target.clearRecord();
        // Room for a few frames: the disk runs full in the middle of the run.
        disk.whileFull([&] {
            for (int i = 0; i < 100; ++i)
                hw.AddrWrite(quint8(i));
        }, 2000);
        EXPECT_FALSE(hw.recording());
        // The signal comes once, although many frames follow the failed write: after the first
        // failure the driver has stopped recording and does not try again.
        ASSERT_EQ(failed.count(), 1);
        EXPECT_EQ(failed.at(0).at(0).toString(), disk.reason() + " (partial recording kept as " + partial + ")");
        // The bus is independent of the file. The 100 frames reach the device complete, including
        // those sent after the recording stopped.
        EXPECT_EQ(target.frames().size(), 100);
        for (const auto &f : target.frames())
            EXPECT_TRUE(f.complete);
        // The chosen file as it was; what was recorded beside it, without the closing lines.
        EXPECT_EQ(fileBytes(path), QByteArray("old recording"));
        const QStringList lines = fileLines(partial);
        // This guards at(4) below. With an empty template, four lines come before the first
        // frame's heading at index 4.
        ASSERT_GT(lines.size(), 5) << partialName;
        EXPECT_EQ(lines.at(0), "# File generated by kxlib3.clsW2RAPhw");
        EXPECT_EQ(lines.at(4), "# ADWR: 00");
        // The missing "end" is how a reader of the partial file can tell a cut recording from a
        // finished one.
        EXPECT_FALSE(lines.contains("end")) << partialName;
    }
    // The chosen file and the two partial ones are the whole content, in QDir's order by name, so
    // no working file remains after either failure.
    EXPECT_EQ(QDir(disk.folder()).entryList(QDir::Files),
              QStringList({"full.partial.wgl", "full.partial_2.wgl", "full.wgl"}));
}

TEST_F(WglTest, ClosingLinesThatCannotBeWrittenKeepTheOldFile) {
    // No room at all for the closing lines: the file size limit cuts at any size.
    FullDisk disk(tempPath("disk"), FullDisk::Kind::FileSizeLimit);
    const QString path = disk.path("closing.wgl");
    ASSERT_NO_FATAL_FAILURE(writeBytes(path, "old recording"));
    hw.OpenWGLFile(path, QString());
    // The frame is written while there is still room, so what fails later is the closing lines
    // alone.
    hw.AddrWrite(0x5A);
    long number = 0;
    QString description;
    // The error is caught inside the callback, so whileFull returns normally and the checks below
    // run with the limit lifted.
    disk.whileFull([&] { number = errorOf([&] { hw.CloseWGLFile(); }, &description); });
    EXPECT_EQ(number, 75);
    const QString partial = disk.path("closing.partial.wgl");
    EXPECT_EQ(description, disk.reason() + " (partial recording kept as " + partial + ")");
    EXPECT_FALSE(hw.recording());
    EXPECT_EQ(fileBytes(path), QByteArray("old recording"));
    const QStringList lines = fileLines(partial);
    // Four header lines and the frame's heading make 5, the rest of the frame adds 12, and the
    // split leaves 1 empty element after the last line break: 18 in all.
    ASSERT_EQ(lines.size(), 5 + 12 + 1) << "header, frame and no closing lines";
    EXPECT_EQ(lines.at(4), "# ADWR: 5A");
}

// ---- The window's command -------------------------------------------------------------------

class WglWindowTest : public W2TapFacadeTest {
protected:
    QAction *menu() { return ctl<QAction>("mnuWGLFile"); }
    // The template ends in a line break on purpose. The first window test uses it to show that
    // this break adds no empty line to the recording's header.
    QString templatePath() {
        const QString path = tempPath("template.wgl");
        writeBytes(path, "line 1\r\nline 2\r\n");
        return path;
    }
};

TEST_F(WglWindowTest, MenuStartsAndStopsARecording) {
    const QString out = tempPath("out.wgl");
    // The answers are used in the order they are queued, the template first and then the output.
    // They must be in place before the trigger, because the command runs through its dialogs
    // within that call.
    prompter.answerFile(templatePath());
    prompter.answerFile(out);
    menu()->trigger();
    EXPECT_TRUE(menu()->isChecked());
    EXPECT_TRUE(hw().recording());
    EXPECT_EQ(prompter.asked().at(0).title, QStringLiteral("WGL Template Header Import"));
    EXPECT_EQ(prompter.asked().at(1).title, QStringLiteral("W2-TAP WGL File Output"));
    tap.AddressWrite(0x5A);
    // The same command stops a running recording. No file answers are queued for this call.
    menu()->trigger();
    EXPECT_FALSE(menu()->isChecked());
    EXPECT_FALSE(hw().recording());
    const QStringList lines = fileLines(out);
    // Two header lines come first, so the template's lines sit at 2 and 3. The pattern line
    // follows directly at 4, with no blank line from the template's final break.
    EXPECT_EQ(lines.mid(2, 2), QStringList({"line 1", "line 2"}));
    EXPECT_EQ(lines.at(4), QStringLiteral("pattern W2TAP (\"RESET\",\"CLK\",\"DIN\",\"DOUT\")"));
}

TEST_F(WglWindowTest, AnExistingFileAnsweredCancel) {
    const QString out = tempPath("exists.wgl");
    writeBytes(out, "old");
    prompter.answerFile(templatePath());
    prompter.answerFile(out);
    // The output file exists, so the command puts one more question, which takes this third
    // answer.
    prompter.answerMsgBox(vbCancel);
    menu()->trigger();
    EXPECT_EQ(prompter.last()->prompt, QStringLiteral("File '") + out + QStringLiteral("' exists\r\nDo you want to overwrite it?"));
    EXPECT_FALSE(menu()->isChecked());
    EXPECT_FALSE(hw().recording());
    EXPECT_EQ(fileBytes(out), QByteArray("old"));
    // A cancelled dialog ends the command without a box.
    prompter.clear();
    menu()->trigger();
    EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 0);
    // The status still asks for the template, so the command ended at its first dialog and did not
    // go on to the output file.
    EXPECT_EQ(w().status(), QStringLiteral("Select WGL header template file..."));
    // A template that cannot be read shows the error.
    prompter.answerFile(tempPath("missing.wgl"));
    menu()->trigger();
    EXPECT_EQ(prompter.last()->title, QStringLiteral("W2-TAP Interface Error"));
    EXPECT_FALSE(menu()->isChecked());
}

TEST_F(WglWindowTest, AnUnloadedWindowLeavesACompleteFile) {
    const QString out = tempPath("unload.wgl");
    prompter.answerFile(templatePath());
    prompter.answerFile(out);
    menu()->trigger();
    tap.AddressRead();
    // A second Init replaces the window while its recording is still running; nobody triggers the
    // menu to stop it.
    tap.Init(&lpt);  // the first window goes, and its recording ends
    // Deferred deletion waits for an event loop, which the test does not run. Delivering the
    // events by hand completes the old window's destruction before the file is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QStringList lines = fileLines(out);
    EXPECT_EQ(lines.mid(lines.size() - 4), QStringList({"end", "", "end", ""}));
}

TEST_F(WglWindowTest, ACutRecordingIsReportedAndTheOldFileKept) {
    FullDisk disk(tempPath("disk"));
    const QString out = disk.path("cut.wgl");
    ASSERT_NO_FATAL_FAILURE(writeBytes(out, "old recording"));
    prompter.answerFile(templatePath());
    prompter.answerFile(out);
    // The chosen file exists, so this answers the overwrite question.
    prompter.answerMsgBox(vbOK);
    menu()->trigger();
    ASSERT_TRUE(menu()->isChecked());
    logConsole().setLogEnabled(true);
    // window(true) makes sure that the log window is there, and its lines are cleared because the
    // check below compares the complete log.
    logConsole().window(true)->lines().clear();
    disk.whileFull([&] {
        for (int i = 0; i < 100; ++i)
            tap.AddressWrite(quint8(i));
    }, 2000);
    const QStringList log = logConsole().window()->lines().lines();
    // The log console is reached through a global function, so logging is switched off again
    // before the checks, whatever their result.
    logConsole().setLogEnabled(false);
    EXPECT_FALSE(menu()->isChecked());
    EXPECT_FALSE(hw().recording());
    // One line for 100 writes: the stop is reported once, and the frames after it add nothing.
    EXPECT_EQ(log, QStringList{"WGL recording stopped: " + disk.reason() + " (partial recording kept as " +
                               disk.path("cut.partial.wgl") + ")"});
    EXPECT_EQ(fileBytes(out), QByteArray("old recording"));
}

TEST_F(WglWindowTest, StoppingARecordingThatCannotBeCompletedShowsWhy) {
    FullDisk disk(tempPath("disk"), FullDisk::Kind::FileSizeLimit);
    const QString out = disk.path("stop.wgl");
    prompter.answerFile(templatePath());
    prompter.answerFile(out);
    menu()->trigger();
    tap.AddressRead();
    // The dialogs of the start are forgotten here, so the single message box counted below can
    // only come from the stop.
    prompter.clear();
    disk.whileFull([&] { menu()->trigger(); });
    // The entry loses its check mark although closing failed. The recording is over either way,
    // and the next trigger starts a new one.
    EXPECT_FALSE(menu()->isChecked());
    EXPECT_FALSE(hw().recording());
    ASSERT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 1);
    EXPECT_EQ(prompter.last()->prompt,
              kxGlobals::FormatErrorLine(75, disk.reason() + " (partial recording kept as " +
                                                 disk.path("stop.partial.wgl") + ")"));
    EXPECT_EQ(prompter.last()->title, QStringLiteral("W2-TAP Interface Error"));
    // The recording reaches the chosen name only when it is complete, so with no earlier file
    // there the name stays free.
    EXPECT_FALSE(QFile::exists(out)) << "no file in the chosen place";
}
