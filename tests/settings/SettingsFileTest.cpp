/*
 * Checks how a window's controls are written to a settings file and read back, below the level of
 * the dialogs: SaveItems and LoadItems get plain paths. A typical test fills a window, calls Init
 * on it, writes a file through SaveItems or by hand, loads it, and compares the returned number,
 * LastError, the log and the controls. The golden files serve as the writer's reference, and one
 * of them also as valid input and as raw material for random damage. The log console is shared by
 * all settings objects, so it is emptied before a test or a case that compares its lines.
 */
#include "kxFullDisk.h"
#include "kxTestFiles.h"
#include "kxTestFixture.h"

#include "clsSaveLoadSettings.h"
#include "core/windows/frmWinQuillCC.h"
#include "kxLineListModel.h"
#include "core/services/kxSettingsIO.h"
#include "kxTextFile.h"
#include "kxControls.h"
#include "kxCtrlProps.h"
#include "kxTwips.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

using namespace kx;
using kx::test::fileBytes;
using kx::test::goldenPath;
using kx::test::writeBytes;

namespace {

// A small window with a control array, a list with item data, a multi-line
// text box, a menu item, a command button and a one-line text box.
struct SampleForm {
    // Owns the controls below, which are its children. The raw pointers hold as long as the form
    // does, unless a handler deletes a control earlier, as one test does with lst.
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    QCheckBox *bit0, *bit1;
    QListWidget *lst;
    QPlainTextEdit *notes;
    QAction *mnuAuto;
    QPushButton *cmdGo;
    QLineEdit *txtName;

    // The order of creation matters: the golden test expects the blocks and the progress messages
    // in this order, with cmdGo left out.
    SampleForm() {
        markForm(form.get(), "frmSample");
        form->setWindowTitle("Sample Form");
        bit0 = new QCheckBox("Bit 0", form.get());
        bit0->setObjectName("chkBit");
        // Both check boxes share one object name and are told apart by this index, which appears
        // in the file as chkBit(0) and chkBit(1).
        setCtrlIndex(bit0, 0);
        bit0->setToolTip("Lowest bit");
        bit0->setChecked(true);
        bit1 = new QCheckBox("Bit 1", form.get());
        bit1->setObjectName("chkBit");
        setCtrlIndex(bit1, 1);
        bit1->setEnabled(false);
        lst = new QListWidget(form.get());
        lst->setObjectName("lstItems");
        lst->addItem("alpha");
        // A list item's number is kept under Qt::UserRole. The second one is negative, so that the
        // sign is tested on the way through the file.
        lst->item(0)->setData(Qt::UserRole, 10);
        lst->addItem("beta");
        lst->item(1)->setData(Qt::UserRole, -7);
        lst->setCurrentRow(1);
        notes = new QPlainTextEdit(form.get());
        notes->setObjectName("txtNotes");
        notes->setPlainText("first line\nsecond line");
        mnuAuto = new QAction("&Auto", form.get());
        mnuAuto->setObjectName("mnuAuto");
        // Set explicitly, since a QAction without a tool tip of its own answers with one made from
        // its text.
        mnuAuto->setToolTip("Automatic");
        mnuAuto->setCheckable(true);
        mnuAuto->setChecked(true);
        // Command buttons are not part of a settings file; this one is here to show that neither a
        // save nor a load touches them.
        cmdGo = new QPushButton("Go", form.get());
        cmdGo->setObjectName("cmdGo");
        txtName = new QLineEdit("name", form.get());
        txtName->setObjectName("txtName");
    }
};

// Line 2 carries the time of writing.
QByteArray maskWrittenLine(QByteArray bytes) {
    // When there is no line end, indexOf gives -1 and a becomes 1, which the test for a >= 2
    // rejects. The test for b > a rejects an empty or unfinished second line, so such bytes come
    // back unchanged and the comparison shows them as they are.
    const qsizetype a = bytes.indexOf("\r\n") + 2;
    const qsizetype b = bytes.indexOf("\r\n", a);
    if (a >= 2 && b > a)
        bytes.replace(a, b - a, "'File written: *'");
    return bytes;
}

} // namespace

class SettingsFileTest : public test::KxTest {
protected:
    // No application path is set here, because the tests pass full paths. Init runs on the
    // finished sample form, yet controls that a test adds later are still saved and loaded.
    void SetUp() override {
        logConsole().setLogEnabled(true);
        logConsole().window(true)->lines().clear();
        settings.Init(sample.form.get());
    }
    void TearDown() override { logConsole().setLogEnabled(false); }
    QStringList log() const { return logConsole().window()->lines().lines(); }
    void clearLog() { logConsole().window()->lines().clear(); }

    // Declared before settings, so the window is built first and outlives the object that was
    // initialised with it.
    SampleForm sample;
    clsSaveLoadSettings settings;
};

TEST_F(SettingsFileTest, WriterMatchesTheGoldenFileByteForByte) {
    const QString path = tempPath("frmSample_golden.kxC");
    QStringList progress;
    // The connection has no context object and captures a local list by reference, so it also
    // records what later calls in this test emit.
    QObject::connect(&settings, &clsSaveLoadSettings::Progress, [&](QString &m) { progress << m; });
    ASSERT_EQ(settings.SaveItems(path), 0);
    const QByteArray golden = fileBytes(goldenPath("frmSample.kxC"));
    // An empty golden file stops the test here, before it could show up as a difference in the
    // writer.
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(maskWrittenLine(fileBytes(path)).toStdString(), maskWrittenLine(golden).toStdString());
    // The comparison above masks the second line in both files, so the presence of the real time
    // line is checked by itself.
    EXPECT_TRUE(fileBytes(path).contains("'File written: "));
    EXPECT_EQ(settings.LastFileSpecSaved(), path);
    // Compared before the load below, because loading emits Progress as well. The two members of
    // the control array report under the same name, and cmdGo is absent.
    EXPECT_EQ(progress, QStringList({"Saving chkBit", "Saving chkBit", "Saving lstItems", "Saving txtNotes",
                                     "Saving mnuAuto", "Saving txtName"}));
    // The golden file is also a valid file to read.
    EXPECT_EQ(settings.LoadItems(goldenPath("frmSample.kxC"), false), 0);
}

TEST_F(SettingsFileTest, RoundTripRestoresEveryControl) {
    const QString path = tempPath("rt.kxC");
    // An equals sign and quotes inside a value must not be taken for the file's own separators.
    sample.txtName->setText("x = y \"quoted\"");
    // The third state needs setTristate, and it shows that the value is saved as a check state and
    // not as a plain yes or no.
    sample.bit1->setTristate(true);
    sample.bit1->setCheckState(Qt::PartiallyChecked);
    // Created after Init, so the save has to look at the form's children as they are at that
    // moment.
    auto *timer = new QTimer(sample.form.get());
    timer->setObjectName("tmrPoll");
    timer->start(1000);
    ASSERT_EQ(settings.SaveItems(path), 0);

    // From here on the saved controls are moved away from their saved state, so that a load which
    // skips one of them cannot pass by accident.
    sample.bit0->setChecked(false);
    sample.bit0->setText("changed");
    sample.bit0->setToolTip("");
    sample.bit1->setCheckState(Qt::Unchecked);
    sample.bit1->setEnabled(true);
    sample.lst->clear();
    // The list is not left empty: the load must replace this item rather than append to it, which
    // the count of 2 checks.
    sample.lst->addItem("filled by the window");
    sample.notes->setPlainText("");
    sample.mnuAuto->setChecked(false);
    sample.mnuAuto->setText("Manual");
    sample.cmdGo->setText("Stop");
    sample.txtName->setText("");
    timer->stop();

    ASSERT_EQ(settings.LoadItems(path, false), 0) << settings.LastError().toStdString();
    EXPECT_TRUE(sample.bit0->isChecked());
    EXPECT_EQ(sample.bit0->text(), "Bit 0");
    EXPECT_EQ(sample.bit0->toolTip(), "Lowest bit");
    EXPECT_EQ(sample.bit1->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(sample.bit1->isEnabled());
    ASSERT_EQ(sample.lst->count(), 2);
    EXPECT_EQ(sample.lst->item(1)->text(), "beta");
    EXPECT_EQ(sample.lst->item(0)->data(Qt::UserRole).toInt(), 10);
    EXPECT_EQ(sample.lst->item(1)->data(Qt::UserRole).toInt(), -7);
    EXPECT_EQ(sample.lst->currentRow(), 1);
    EXPECT_EQ(sample.notes->toPlainText(), "first line\nsecond line");
    EXPECT_TRUE(sample.mnuAuto->isChecked());
    EXPECT_EQ(sample.mnuAuto->text(), "&Auto");
    EXPECT_EQ(sample.cmdGo->text(), "Stop") << "command buttons are neither written nor changed";
    EXPECT_EQ(sample.txtName->text(), "x = y \"quoted\"");
    EXPECT_TRUE(timer->isActive()) << "a timer that ran when saved runs again";
    EXPECT_EQ(settings.LastFileSpecLoaded(), path);
    EXPECT_TRUE(log().isEmpty()) << log().join("\n").toStdString();
}

TEST_F(SettingsFileTest, TextsBeyondTheCodePageComeBackFromAUtf8File) {
    // As a Linux user leaves them: a recent file in a folder named in
    // Cyrillic, a Greek tool tip, Japanese texts, a character beyond 16 bits
    // and a caption that the window is built with (U+02DB).
    auto leave = [](SampleForm &f) {
        f.lst->addItem(QStringLiteral("/home/u/Документы/probe1.log"));
        f.lst->item(2)->setData(Qt::UserRole, 3);
        f.bit0->setText(QStringLiteral("I\u02DBC log"));
        f.bit1->setToolTip(QStringLiteral("\u03A9 range"));
        f.notes->setPlainText(QStringLiteral("測定\nライン 2"));
        f.txtName->setText(QStringLiteral("試験 \U0001F600"));
    };
    // One lambda prepares the texts so that they can be compared in a second window that never ran
    // it.
    leave(sample);
    sample.form->setWindowTitle(QStringLiteral("I\u02DBC sample"));
    const QString path = tempPath("utf8.kxC");
    ASSERT_EQ(settings.SaveItems(path), 0);
    // The time line is masked here too. Before the first line end the mark adds bytes but no line,
    // so the masking still meets the time line.
    const QByteArray golden = fileBytes(goldenPath("frmSample_utf8.kxC"));
    EXPECT_EQ(maskWrittenLine(fileBytes(path)).toStdString(), maskWrittenLine(golden).toStdString());
    // The three bytes in front are the UTF-8 byte order mark, which is how the reader can tell
    // this file from one in the code page.
    EXPECT_TRUE(golden.startsWith("\xEF\xBB\xBF[kxLib Form Settings Configuration File]\r\n"));

    // A new window with its own settings object starts with the plain sample texts and two list
    // items, so the third item and the foreign letters can come from the file alone.
    SampleForm fresh;
    clsSaveLoadSettings s;
    s.Init(fresh.form.get());
    ASSERT_EQ(s.LoadItems(path, false), 0) << s.LastError().toStdString();
    ASSERT_EQ(fresh.lst->count(), 3);
    EXPECT_EQ(fresh.lst->item(2)->text(), QStringLiteral("/home/u/Документы/probe1.log"));
    EXPECT_EQ(fresh.lst->item(2)->data(Qt::UserRole).toInt(), 3);
    EXPECT_EQ(fresh.bit0->text(), QStringLiteral("I\u02DBC log"));
    EXPECT_EQ(fresh.bit1->toolTip(), QStringLiteral("\u03A9 range"));
    EXPECT_EQ(fresh.notes->toPlainText(), QStringLiteral("測定\nライン 2"));
    EXPECT_EQ(fresh.txtName->text(), QStringLiteral("試験 \U0001F600"));
    EXPECT_TRUE(log().isEmpty()) << log().join("\n").toStdString();

    // A file from a writer that put the code page's substitute in their place:
    // such a text is not applied, the control keeps its own.
    writeBytes(path, "[kxLib Form Settings Configuration File]\r\nName=frmSample\r\nCaption=\"x\"\r\n\r\n"
                     "[chkBit(0)]\r\nCaption=\"I\x1a" "C log\"\r\nToolTipText=\"\x1a\"\r\nValue=1\r\n\r\n");
    // Unchecked so that Value=1 in the same block has a visible effect. The text and tool tip
    // expected below are the ones left by the load before, since both values in the file hold the
    // substitute.
    fresh.bit0->setChecked(false);
    ASSERT_EQ(s.LoadItems(path, false), 0) << s.LastError().toStdString();
    EXPECT_EQ(fresh.bit0->text(), QStringLiteral("I\u02DBC log"));
    EXPECT_EQ(fresh.bit0->toolTip(), QStringLiteral("Lowest bit"));
    EXPECT_TRUE(fresh.bit0->isChecked()) << "the rest of the block is applied";
}

// A file marked UTF-8 into which an editor saved a code-page letter, or that
// it marked a second time, loads whole: the letter stays itself.
TEST_F(SettingsFileTest, AMarkedFileWithAStrayByteOrASecondMarkLoadsWhole) {
    const QByteArray mark("\xEF\xBB\xBF");
    // TEXT is the placeholder that the rows replace. QByteArray::replace respects case, so the key
    // Text stays as it is.
    const QByteArray body = "[kxLib Form Settings Configuration File]\r\nName=frmSample\r\nCaption=\"x\"\r\n\r\n"
                            "[txtName]\r\nText=\"TEXT\"\r\n\r\n";
    // The bytes are decoded piece by piece, not the whole file one way or the other: CE A9 is
    // valid UTF-8 and gives the Greek letter, while the lone B5 after it is taken from the code
    // page. The lone 80 becomes the euro sign, as in Windows-1252 and unlike Latin-1.
    const struct {
        const char *what;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"a stray code-page letter", mark + QByteArray(body).replace("TEXT", "caf\xe9"), QStringLiteral("caf\u00e9")},
        {"a stray byte beside Greek", mark + QByteArray(body).replace("TEXT", "\xce\xa9 \xb5"),
         QStringLiteral("\u03a9 \u00b5")},
        {"two marks", mark + mark + QByteArray(body).replace("TEXT", "\xe6\xb8\xac"), QStringLiteral("\u6e2c")},
        {"two marks and a stray byte", mark + mark + QByteArray(body).replace("TEXT", "\x80 5"),
         QStringLiteral("\u20ac 5")},
    };
    const QString path = tempPath("frmSample_marked.kxC");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(writeBytes(path, c.bytes));
        // Neither this word nor the default text is expected in a row, so a load that applied
        // nothing would be noticed.
        sample.txtName->setText("before");
        ASSERT_EQ(settings.LoadItems(path, false), 0) << settings.LastError().toStdString();
        EXPECT_EQ(sample.txtName->text(), c.text);
        // Saved again and loaded, the text is the same.
        ASSERT_EQ(settings.SaveItems(path), 0);
        sample.txtName->setText("before");
        ASSERT_EQ(settings.LoadItems(path, false), 0) << settings.LastError().toStdString();
        EXPECT_EQ(sample.txtName->text(), c.text);
    }
    EXPECT_TRUE(log().isEmpty()) << log().join("\n").toStdString();
}

TEST_F(SettingsFileTest, SavesOnlyTheGivenItemsAndArrays) {
    const QString path = tempPath("items.kxC");
    // An item may be a whole control array, which stands for its members: one entry in the list
    // yields both chkBit blocks. A single control is passed as a QObject pointer.
    QVariantList items{QVariant::fromValue(ctrlArray(sample.form.get(), "chkBit")),
                       QVariant::fromValue<QObject *>(sample.txtName)};
    ASSERT_EQ(settings.SaveItems(path, items), 0);
    const QString text = readAnsiFile(path);
    EXPECT_TRUE(text.contains("[chkBit(0)]\r\n") && text.contains("[chkBit(1)]\r\n") && text.contains("[txtName]\r\n"));
    EXPECT_FALSE(text.contains("[lstItems]"));
}

TEST_F(SettingsFileTest, OwnerBlocksTravelThroughTheSameStream) {
    // The same class as lstItems, which the writer handles by itself. This one goes to the owner's
    // handler instead.
    auto *grid = new QListWidget(sample.form.get());
    grid->setObjectName("dgrSweeper");
    QStringList ownerRead;
    // One signal serves both directions. While saving, obj holds the control; while loading, it
    // holds the section line as text. In both cases the handler works on the very stream that the
    // settings object is using, so it must leave it where the next block begins.
    QObject::connect(&settings, &clsSaveLoadSettings::HandleUnknownObject,
                     [&](kxSettingsFile &fh, QVariant &obj, QString &dir) {
                         if (dir == "SAVE") {
                             EXPECT_EQ(obj.value<QObject *>(), grid);
                             fh.writeLine("[#dgrSweeper]");
                             fh.writeLine("Row=1;2;3");
                             // The blank line ends the block. The loading branch below stops at
                             // it, and a block without it would run into the next section.
                             fh.writeLine("");
                         } else {
                             EXPECT_EQ(obj.toString(), "[#dgrSweeper]");
                             // Reads up to and including the blank line, so the settings object
                             // finds [txtName] as the next line. An empty string also ends the
                             // loop.
                             for (QString l = fh.readLine(); !l.isEmpty(); l = fh.readLine())
                                 ownerRead << l;
                         }
                     });
    const QString path = tempPath("owner.kxC");
    ASSERT_EQ(settings.SaveItems(path, QVariantList{QVariant::fromValue<QObject *>(grid),
                                                    QVariant::fromValue<QObject *>(sample.txtName)}),
              0);
    EXPECT_TRUE(readAnsiFile(path).endsWith("Caption=\"Sample Form\"\r\n\r\n[#dgrSweeper]\r\nRow=1;2;3\r\n\r\n"
                                            "[txtName]\r\nToolTipText=\"\"\r\nText=\"name\"\r\nEnabled=True\r\nVisible=True\r\n\r\n"))
        << readAnsiFile(path).toStdString();
    // Emptied so that the text has to come back from the section behind the owner's block.
    sample.txtName->setText("");
    ASSERT_EQ(settings.LoadItems(path, false), 0);
    EXPECT_EQ(ownerRead, QStringList{"Row=1;2;3"});
    EXPECT_EQ(sample.txtName->text(), "name") << "sections after the owner's block are applied";
}

TEST_F(SettingsFileTest, AFailedSaveReportsAndKeepsThePreviousFile) {
    // A file where a folder of the path should be.
    ASSERT_NO_FATAL_FAILURE(writeBytes(tempPath("no"), "a file"));
    // The path leads through a regular file as if it were a folder, which the system answers with
    // ENOTDIR.
    const QString bad = tempPath("no/folder/x.kxC");
    EXPECT_EQ(settings.SaveItems(bad), 75);
    // The system's reason in its own words, in the user's language.
    const QString why = "Path/File access error (" + QString::fromLocal8Bit(std::strerror(ENOTDIR)) + ")";
    EXPECT_EQ(settings.LastError(), why);
    ASSERT_FALSE(log().isEmpty());
    EXPECT_EQ(log().first(), "Save Settings: ERROR (75:" + why + ") - file name: " + bad);
    // A failed save must not be remembered as the last file saved.
    EXPECT_TRUE(settings.LastFileSpecSaved().isEmpty());

    // A file that exists stays whole when the save cannot complete: a folder in
    // the way of the temporary file stands for a full disk or a lost share.
    const QString path = tempPath("keep.kxC");
    ASSERT_EQ(settings.SaveItems(path), 0);
    const QByteArray before = fileBytes(path);
    // The folder stands at the target path itself, so the save has no way to put a file there.
    QDir(tempDir.path()).mkdir("blocked.kxC");
    EXPECT_EQ(settings.SaveItems(tempPath("blocked.kxC")), 75);
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(settings.SaveItems(path), 0);
    // The text of the failure before must not outlive a save that worked.
    EXPECT_TRUE(settings.LastError().isEmpty());

    // A FIFO, or a link to one, is no file to save over: it stays as it was.
    const QString fifo = tempPath("pipe.kxC");
    ASSERT_NO_FATAL_FAILURE(test::makeFifo(fifo));
    ASSERT_TRUE(QFile::link(fifo, tempPath("to-pipe.kxC")));
    // The link is tried as well as the FIFO, so the check must look at what the path leads to and
    // not just at the entry. The log is emptied for each target because it is compared whole.
    for (const QString &target : {fifo, tempPath("to-pipe.kxC")}) {
        clearLog();
        EXPECT_EQ(settings.SaveItems(target), 75);
        EXPECT_EQ(settings.LastError(), "Path/File access error (Not a regular file)");
        EXPECT_EQ(log(), QStringList{"Save Settings: ERROR (75:Path/File access error (Not a regular file)) - file name: " +
                                     target});
    }
    // A save that writes a temporary file and renames it would turn either entry into a regular
    // file, which an existence check would miss.
    EXPECT_EQ(test::kindAt(fifo), "fifo");
    EXPECT_EQ(test::kindAt(tempPath("to-pipe.kxC")), "link");
}

TEST_F(SettingsFileTest, ASaveOnAFullDiskReportsAndKeepsThePreviousFile) {
    test::FullDisk disk(tempPath("disk"));
    const QString path = disk.path("frmSample.kxC");
    // The first save runs while there is room and yields the content that has to survive.
    ASSERT_EQ(settings.SaveItems(path), 0);
    const QByteArray before = fileBytes(path);
    // With a changed text the two versions differ beyond the time line, so a replaced file could
    // not pass for the old one.
    sample.txtName->setText("changed");
    clearLog();
    // Starts at the success value, so the check for 75 would also fail if the callback never ran.
    qint16 result = 0;
    disk.whileFull([&] { result = settings.SaveItems(path); });
    EXPECT_EQ(result, 75);
    EXPECT_EQ(settings.LastError(), "Path/File access error (" + disk.reason() + ")");
    EXPECT_EQ(log(), QStringList{"Save Settings: ERROR (75:Path/File access error (" + disk.reason() + ")) - file name: " +
                                 path});
    EXPECT_EQ(fileBytes(path), before);
}

TEST_F(SettingsFileTest, StripLineCommentCases) {
    // An apostrophe starts a comment, and what is left loses its outer blanks. A line that holds a
    // quoted value is left whole, which keeps the apostrophe in it's here but also the note after
    // Text="v". Blanks are trimmed and tabs are not.
    struct Case { QString in, out; } cases[] = {
        {"'File written: x'", ""},
        {"   ", ""},
        {"Name=frmSample ' note", "Name=frmSample"},
        {"Caption=\"it's here\"", "Caption=\"it's here\""},
        {"Text=\"v\" ' trailing", "Text=\"v\" ' trailing"},
        {"  Value=1  ", "Value=1"},
        {"", ""},
        {"\tText=a b\t", "\tText=a b\t"},
        {"  [frmSample]", "[frmSample]"},
    };
    for (const Case &c : cases) {
        QString line = c.in;
        // The result arrives twice, in the line passed by reference and in the return value, and
        // both are compared.
        const QVariant r = kxSettingsIO::StripLineComment(line);
        EXPECT_EQ(line, c.out) << c.in.toStdString();
        EXPECT_EQ(r.toString(), c.out);
    }
}

// ---- The reader, case by case ------------------------------------------------------------

namespace {
const QString kHeader = "[kxLib Form Settings Configuration File]\r\n"
                        "'File written: 2024-01-01 10:00:00'\r\n"
                        "Name=frmSample\r\n"
                        "Caption=\"whatever\"\r\n"
                        "\r\n";

// One file for the reader and what must follow from it. The file's content is given whole, so rows
// about the header can leave kHeader out.
struct ReaderCase {
    const char *name;
    QString content;                           // the whole file
    int result;
    QString lastError;
    // Fragments to look for, not the whole log, so a row may see further lines. The messages have
    // no blank between the path and the word on, and the fragments must match that.
    QStringList logHas;                        // "%1" stands for the file's path
    // May be empty when the row is about the error number and the log.
    std::function<void(SampleForm &)> check;   // the window afterwards
    // Comes last and has a default, so just the two rows that let POSITION move the window spell
    // it out.
    bool restorePos = false;
};
} // namespace

TEST_F(SettingsFileTest, ReaderCases) {
    // The rows fall into two groups. An unknown key with an equals sign, a value of the wrong
    // type, a refused value and a missing control are logged, and the load goes on to return 0. A
    // wrong header, a key without an equals sign, a section index that overflows and a file that
    // ends too early stop the load with their number. Sections applied before the stop stay
    // applied, as the rows with a cut file check.
    const QList<ReaderCase> cases = {
        {"comments in header and before a block's first line",
         "[kxLib Form Settings Configuration File]\r\n'c1'\r\n  ' c2\r\nName=frmSample ' its name\r\nCaption=\"x\"\r\n\r\n"
         "[txtName]\r\n' first line of block is a comment\r\nText=\"hello\"\r\n\r\n",
         0, "", {}, [](SampleForm &f) { EXPECT_EQ(f.txtName->text(), "hello"); }},
        {"POSITION moves the window when asked",
         "[kxLib Form Settings Configuration File]\r\nName=frmSample\r\nCaption=\"x\"\r\nPOSITION=1500,3000\r\n\r\n"
         "[txtName]\r\nText=\"p\"\r\n\r\n",
         0, "", {}, [](SampleForm &f) {
             // The file gives twips, x before y; the expected point uses the same conversion as
             // the reader's result must.
             EXPECT_EQ(f.form->pos(), QPoint(kx::twipsToPixels(1500), kx::twipsToPixels(3000)));
         }, true},
        {"POSITION far beyond any screen is still a place",
         "[kxLib Form Settings Configuration File]\r\nName=frmSample\r\nCaption=\"x\"\r\nPOSITION=1E30,-1E30\r\n\r\n"
         "[txtName]\r\nText=\"p\"\r\n\r\n",
         0, "", {}, [](SampleForm &f) {
             // Exponent notation is read as a number and held at 100000000 twips in either
             // direction, so 1E30 lands on the same place as that limit.
             EXPECT_EQ(f.form->pos(), QPoint(kx::twipsToPixels(100000000), kx::twipsToPixels(-100000000)));
         }, true},
        {"POSITION ignored without RestoreWPos",
         "[kxLib Form Settings Configuration File]\r\nName=frmSample\r\nCaption=\"x\"\r\nPOSITION=1500,3000\r\n\r\n"
         "[txtName]\r\nText=\"p\"\r\n\r\n",
         0, "", {}, [](SampleForm &f) { EXPECT_EQ(f.form->pos(), QPoint(0, 0)); }},
        {"continuation lines make one text",
         kHeader + "[txtNotes]\r\nText=\"one\r\ntwo = 2\r\nthree\"\r\nEnabled=False\r\n\r\n",
         0, "", {}, [](SampleForm &f) {
             // The text opens with a quote and runs on until a line closes it, so the line two = 2
             // inside it is not read as a key. The Enabled line that follows shows that the reader
             // goes on after the closing quote.
             EXPECT_EQ(f.notes->toPlainText(), "one\ntwo = 2\nthree");
             EXPECT_FALSE(f.notes->isEnabled());
         }},
        {"a caption holding = reads back whole",
         kHeader + "[chkBit(1)]\r\nCaption=\"a=b=c\"\r\n\r\n",
         0, "", {}, [](SampleForm &f) { EXPECT_EQ(f.bit1->text(), "a=b=c"); }},
        {"an unknown key with = only warns",
         kHeader + "[txtName]\r\nColour=\"red\"\r\nEnabled=False\r\n\r\n",
         0, "", {"Load Settings: WARNING: Unsupported property/syntax - in file %1on line 7"},
         [](SampleForm &f) {
             EXPECT_EQ(f.txtName->text(), "name") << "the value is not forced into the control";
             EXPECT_FALSE(f.txtName->isEnabled());
         }},
        {"an unknown key without = ends the load",
         kHeader + "[txtName]\r\nnonsense\r\nEnabled=False\r\n\r\n",
         1001, "Syntax error", {"Load Settings: ERROR: Syntax error - in file %1on line 7"},
         [](SampleForm &f) { EXPECT_TRUE(f.txtName->isEnabled()); }},
        {"an unknown header key only warns",
         "[kxLib Form Settings Configuration File]\r\nName=frmSample\r\nCaption=\"x\"\r\nFoo=1\r\n\r\n[txtName]\r\nText=\"h\"\r\n\r\n",
         0, "", {"Load Settings: WARNING: Unsupported property/syntax - in file %1on line 4"},
         [](SampleForm &f) { EXPECT_EQ(f.txtName->text(), "h"); }},
        {"1004 not a settings file",
         "[Some Other File]\r\nName=frmSample\r\n",
         1004, "File ID mismatch",
         {"Load Settings: ERROR: File ID mismatch (not a kxLib Settings Configuration File) - file %1on line 1"}, {}},
        {"1005 a file of another window changes nothing",
         "[kxLib Form Settings Configuration File]\r\nName=frmOther\r\nCaption=\"x\"\r\n\r\n[txtName]\r\nText=\"z\"\r\n\r\n",
         1005, "Form name mismatch",
         {"Load Settings: ERROR: Name mismatch (the configuration file cannot be used by this form) - file %1on line 2"},
         [](SampleForm &f) { EXPECT_EQ(f.txtName->text(), "name"); }},
        {"1006 header without caption",
         "[kxLib Form Settings Configuration File]\r\nName=frmSample\r\n\r\n[txtName]\r\nText=\"z\"\r\n\r\n",
         1006, "Name or Caption missing",
         {"Load Settings: ERROR: The file cannot be identified (corrupted header) - file %1"}, {}},
        {"the last line applies without a trailing line end",
         kHeader + "[txtName]\r\nEnabled=False\r\nText=\"end\"",
         0, "", {}, [](SampleForm &f) {
             // Text comes last and without a line end, so the end of the file has to close both
             // the line and its block.
             EXPECT_EQ(f.txtName->text(), "end");
             EXPECT_FALSE(f.txtName->isEnabled());
         }},
        {"a missing control is logged and skipped",
         kHeader + "[nosuch]\r\nText=\"x\"\r\n\r\n[txtName]\r\nText=\"y\"\r\n\r\n",
         0, "",
         {"Load Settings: ERROR: No such device(The device of the specified name does not exist: nosuch) - in file %1on line 6"},
         [](SampleForm &f) { EXPECT_EQ(f.txtName->text(), "y"); }},
        {"a section without index never matches an array member",
         kHeader + "[chkBit]\r\nCaption=\"no\"\r\n\r\n",
         0, "", {"does not exist: chkBit)"},
         [](SampleForm &f) { EXPECT_EQ(f.bit0->text(), "Bit 0"); }},
        {"a member's number with a leading zero or blanks",
         kHeader + "[chkBit(01)]\r\nCaption=\"one\"\r\n\r\n[chkBit( 0 )]\r\nCaption=\"zero\"\r\n\r\n",
         0, "", {}, [](SampleForm &f) {
             // The index in the brackets is compared as a number: 01 is member 1, and a 0 between
             // blanks is member 0.
             EXPECT_EQ(f.bit1->text(), "one");
             EXPECT_EQ(f.bit0->text(), "zero");
         }},
        {"a section with index matches a control outside an array",
         kHeader + "[txtName(3)]\r\nText=\"idx\"\r\n\r\n",
         0, "", {}, [](SampleForm &f) { EXPECT_EQ(f.txtName->text(), "idx"); }},
        {"a comment after a section line is a syntax error",
         kHeader + "[txtName] ' note\r\nText=\"c\"\r\n\r\n",
         1001, "Syntax error", {}, [](SampleForm &f) { EXPECT_EQ(f.txtName->text(), "name"); }},
        {"list lines replace the window's items in file order",
         kHeader + "[lstItems]\r\n.List(5) = \" one \"\r\n.ItemData(0) = \"42\"\r\n.List(0) = \"two\"\r\nListIndex=1\r\n\r\n",
         0, "", {}, [](SampleForm &f) {
             // The numbers in the .List keys do not place the items. The window's alpha and beta
             // go, .List(5) becomes item 0, and .List(0) becomes item 1. ItemData(0) arrives when
             // just the first item exists and sets 42 on it. The blanks around one are dropped.
             ASSERT_EQ(f.lst->count(), 2);
             EXPECT_EQ(f.lst->item(0)->text(), "one");
             EXPECT_EQ(f.lst->item(0)->data(Qt::UserRole).toInt(), 42);
             EXPECT_EQ(f.lst->currentRow(), 1);
         }},
        {"keys and flag words in any case",
         kHeader + "[lstItems]\r\n.LIST(0) = \"one\"\r\n.list(1) = \"two\"\r\n.itemdata(0) = \"7\"\r\n"
                   ".ItemDATA(01) = \"8\"\r\nlistindex=1\r\n\r\n"
                   "[txtName]\r\ntext=\"t\"\r\nENABLED=false\r\n\r\n[chkBit(0)]\r\nvalue=1\r\nEnabled=FALSE\r\n\r\n",
         0, "", {}, [](SampleForm &f) {
             // Keys, list keys and the words for true and false are matched without regard to
             // case. ItemDATA(01) reaches item 1, since the item number too is read as a number.
             ASSERT_EQ(f.lst->count(), 2);
             EXPECT_EQ(f.lst->item(1)->text(), "two");
             EXPECT_EQ(f.lst->item(0)->data(Qt::UserRole).toInt(), 7);
             EXPECT_EQ(f.lst->item(1)->data(Qt::UserRole).toInt(), 8) << "a leading zero in the item number";
             EXPECT_EQ(f.lst->currentRow(), 1);
             EXPECT_EQ(f.txtName->text(), "t");
             EXPECT_FALSE(f.txtName->isEnabled());
             EXPECT_TRUE(f.bit0->isChecked());
             EXPECT_FALSE(f.bit0->isEnabled());
         }},
        {"a look-alike of a list key is an unknown key",
         kHeader + "[lstItems]\r\n.Lists(0) = \"one\"\r\n\x0eList(0) = \"x\"\r\nListIndex=-1\r\n\r\n",
         0, "", {"Load Settings: WARNING: Unsupported property/syntax - in file %1on line 7",
                 "Load Settings: WARNING: Unsupported property/syntax - in file %1on line 8"},
         [](SampleForm &f) { EXPECT_EQ(f.lst->count(), 0); }},
        {"a value the control cannot take is a type-mismatch warning",
         kHeader + "[chkBit(0)]\r\nEnabled=maybe\r\nCaption=\"after\"\r\n\r\n",
         0, "", {"Load Settings: WARNING: Type mismatch - in file %1on line 7"},
         [](SampleForm &f) { EXPECT_EQ(f.bit0->text(), "after"); }},
        {"a refused value is logged with the control and goes on",
         kHeader + "[chkBit(0)]\r\nValue=7\r\nCaption=\"after\"\r\n\r\n",
         0, "", {"Load Settings: ERROR (380:Invalid property value) - file name: %1", "chkBit.Value=7"},
         [](SampleForm &f) { EXPECT_EQ(f.bit0->text(), "after"); }},
        {"a list item number beyond the integers is an overflow, logged, and the load goes on",
         kHeader + "[lstItems]\r\n.List(0) = \"one\"\r\n.ItemData(1e12) = \"42\"\r\n\r\n[txtName]\r\nText=\"on\"\r\n\r\n",
         0, "", {"Load Settings: ERROR (6:Overflow) - file name: %1"},
         [](SampleForm &f) { EXPECT_EQ(f.txtName->text(), "on"); }},
        {"a section index beyond the integers is an overflow that ends the load",
         kHeader + "[chkBit(1e12)]\r\nCaption=\"far\"\r\n\r\n",
         6, "Overflow", {"Load Settings: ERROR (6:Overflow) - file name: %1"},
         [](SampleForm &f) { EXPECT_EQ(f.bit0->text(), "Bit 0"); }},
        {"an owner section that the owner leaves alone is skipped",
         kHeader + "[#dgrSweeper]\r\nRow=1\r\n\r\n[txtName]\r\nText=\"o\"\r\n\r\n",
         0, "", {}, [](SampleForm &f) { EXPECT_EQ(f.txtName->text(), "o"); }},
        {"an empty file",
         "", 62, "Input past end of file",
         {"Load Settings: ERROR: File empty (File does not contain any useful data) - file %1"}, {}},
        {"only a header",
         kHeader, 62, "Input past end of file", {}, {}},
        {"a section followed by nothing but comments",
         kHeader + "[txtName]\r\nText=\"a\"\r\n\r\n[chkBit(0)]\r\n' c\r\n\r\n",
         62, "Input past end of file", {}, [](SampleForm &f) { EXPECT_EQ(f.txtName->text(), "a"); }},
        {"a file cut inside a multi-line text",
         kHeader + "[txtName]\r\nText=\"a\"\r\n\r\n[txtNotes]\r\nText=\"open\r\nno close",
         62, "Input past end of file", {}, [](SampleForm &f) { EXPECT_EQ(f.txtName->text(), "a"); }},
        {"binary content loads without a crash",
         QString::fromLatin1(QByteArray("\x00\xff\x01[\r]\n=\"\"'\x80\x9d", 14)), 1004, "File ID mismatch", {}, {}},
    };
    for (const ReaderCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new window and a new settings object for each row, so that neither a changed control
        // nor a remembered path can reach the next one.
        SampleForm f;
        clsSaveLoadSettings s;
        s.Init(f.form.get());
        clearLog();
        // The rows share one path, and each write replaces the file of the row before.
        const QString path = tempPath("case.kxC");
        ASSERT_TRUE(writeAnsiFileAtomic(path, c.content).ok);
        EXPECT_EQ(s.LoadItems(path, c.restorePos), c.result);
        EXPECT_EQ(s.LastError(), c.lastError);
        const QString all = log().join("\n");
        for (const QString &want : c.logHas)
            EXPECT_TRUE(all.contains(QString(want).replace("%1", path))) << all.toStdString();
        // The object is new, so a path in LastFileSpecLoaded could come from this load alone: it
        // must be there after a success and absent after an error.
        if (c.result == 0)
            EXPECT_EQ(s.LastFileSpecLoaded(), path);
        else
            EXPECT_TRUE(s.LastFileSpecLoaded().isEmpty());
        // Calling an empty std::function would throw, and some rows have none.
        if (c.check)
            c.check(f);
    }
}

TEST_F(SettingsFileTest, ControlsThatHandlersBuildOrDeleteWhileLoading) {
    // A restored value runs the window's handlers as a user's edit would: here
    // one builds controls that later sections name, another deletes a control
    // that a later section names.
    QObject::connect(sample.txtName, &QLineEdit::textChanged, [&](const QString &t) {
        // Reacts to one text, so that no other change of the box could build the controls a second
        // time.
        if (t != "build")
            return;
        named(new QLineEdit(sample.form.get()), QStringLiteral("txtLater"));
        named(new QCheckBox(sample.form.get()), QStringLiteral("chkBit"), 2);
    });
    // Deleting the list takes it out of the form's children, so the form will not delete it again.
    // From then on sample.lst dangles and the test must not use it.
    QObject::connect(sample.bit1, &QCheckBox::toggled, [&](bool on) {
        if (on)
            delete sample.lst;
    });
    const QString path = tempPath("handlers.kxC");
    // The order of the sections is the test: the text that builds the controls stands before the
    // sections that name them, and the check mark that deletes the list stands before [lstItems].
    // The last section returns to a control that was already restored once.
    ASSERT_TRUE(writeAnsiFileAtomic(path, kHeader + "[txtName]\r\nText=\"build\"\r\n\r\n"
                                                    "[txtLater]\r\nText=\"found\"\r\n\r\n"
                                                    "[chkBit(2)]\r\nCaption=\"Bit 2\"\r\n\r\n"
                                                    "[chkBit(1)]\r\nValue=1\r\n\r\n"
                                                    "[lstItems]\r\n.List(0) = \"x\"\r\n\r\n"
                                                    "[txtName]\r\nEnabled=False\r\n\r\n")
                    .ok);
    // The section for the deleted list is logged and skipped like that of a missing control, so
    // the load still counts as a success.
    ASSERT_EQ(settings.LoadItems(path, false), 0) << settings.LastError().toStdString();
    auto *later = sample.form->findChild<QLineEdit *>("txtLater");
    ASSERT_TRUE(later);
    EXPECT_EQ(later->text(), "found");
    QObject *bit2 = ctrlArrayElement(sample.form.get(), "chkBit", 2);
    ASSERT_TRUE(bit2);
    EXPECT_EQ(static_cast<QCheckBox *>(bit2)->text(), "Bit 2");
    EXPECT_TRUE(sample.bit1->isChecked());
    EXPECT_TRUE(log().join("\n").contains("does not exist: lstItems)")) << log().join("\n").toStdString();
    EXPECT_FALSE(sample.txtName->isEnabled()) << "a later section of the same control still applies";
}

TEST_F(SettingsFileTest, RestoredListItemsSelectOnlyWhatListIndexSays) {
    // A combo box whose selection writes a box, as the commanders' address lists do.
    for (const auto &[listIndex, clicks, text] :
         {std::tuple{-1, std::vector<int>{}, "5"}, std::tuple{1, std::vector<int>{1}, "1"}}) {
        SCOPED_TRACE(listIndex);
        QWidget form;
        markForm(&form, "frmSample");
        auto *box = new QLineEdit("05", &form);
        box->setObjectName("txtAdr");
        auto *list = new QComboBox(&form);
        list->setObjectName("cmbAdr");
        list->setEditable(true);
        // Gives the reader an old entry to remove. It is added before the handler is connected, so
        // it leaves no trace in seen.
        list->addItem("9");
        std::vector<int> seen;
        QObject::connect(list, &QComboBox::currentIndexChanged, &form, [&](int i) {
            // Emptying a combo box reports index -1, which is no selection.
            if (i < 0)
                return;
            // QComboBox by itself selects the first entry added to an empty list. If that reached
            // this handler, seen would begin with 0 and the box would read 00.
            seen.push_back(i);
            box->setText("0" + list->itemText(i));
        });
        clsSaveLoadSettings s;
        s.Init(&form);
        const QString path = tempPath("list.kxC");
        ASSERT_TRUE(writeAnsiFileAtomic(path, "[kxLib Form Settings Configuration File]\r\nName=frmSample\r\n"
                                              "Caption=\"x\"\r\n\r\n[cmbAdr]\r\n.List(0) = \"0\"\r\n"
                                              ".List(1) = \"1\"\r\nText=\"5\"\r\n" +
                                                  QStringLiteral("ListIndex=%1\r\n\r\n").arg(listIndex))
                        .ok);
        seen.clear();
        EXPECT_EQ(s.LoadItems(path, false), 0);
        EXPECT_EQ(seen, clicks);
        EXPECT_EQ(list->count(), 2);
        EXPECT_EQ(list->currentIndex(), listIndex);
        EXPECT_EQ(list->currentText(), QLatin1String(text));
        // Without a selection the handler never wrote, so the box keeps 05. With index 1 it wrote
        // a 0 followed by the entry 1.
        EXPECT_EQ(box->text(), listIndex < 0 ? "05" : "01");
    }
}

TEST_F(SettingsFileTest, NoSelectionKeepsTheTextOfAnEditableComboBoxOnly) {
    // The file's Text line comes before its ListIndex line, as the writer writes them.
    const struct {
        // With ListIndex -1 an editable box keeps the file's text, even when an entry has the same
        // text. A box that cannot be edited shows nothing then, although its list holds the 1 that
        // the file names.
        const char *what;
        bool editable;
        const char *items;  // the file's list, "|"-separated
        const char *text;
        int listIndex;
        const char *shown;
    } cases[] = {
        {"an editable box without a list", true, "", "C0 81", -1, "C0 81"},
        {"typed text that no entry holds", true, "0|1|7", "7E", -1, "7E"},
        {"an entry's text, not selected", true, "0|1|7", "1", -1, "1"},
        {"nothing typed", true, "0|1|7", "", -1, ""},
        {"an entry selected", true, "0|1|7", "7", 2, "7"},
        {"a box that only offers its list", false, "0|1|7", "1", -1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget form;
        markForm(&form, "frmSample");
        auto *combo = new QComboBox(&form);
        combo->setObjectName("cmbBytes");
        combo->setEditable(c.editable);
        combo->addItems({"old", "entries"});
        // Starts on an old entry, so that both the old list and the old selection have to go.
        combo->setCurrentIndex(1);
        QStringList changes;
        QObject::connect(combo, &QComboBox::editTextChanged, &form, [&](const QString &t) { changes << t; });
        clsSaveLoadSettings s;
        s.Init(&form);
        // What the ListIndex line alone changes of the text.
        QObject::connect(&s, &clsSaveLoadSettings::Progress, [&](QString &m) {
            // Relies on the message for a line being emitted before that line is applied: whatever
            // Text and the list lines changed is dropped here, and changes then holds what the
            // ListIndex line does.
            if (m.contains(".ListIndex="))
                changes.clear();
        });
        QString block = "[cmbBytes]\r\n";
        // An empty string must give no entries. Without SkipEmptyParts it would split into one
        // empty part and write a .List line for it.
        const QStringList items = QString(c.items).split('|', Qt::SkipEmptyParts);
        for (int i = 0; i < items.size(); ++i)
            block += QStringLiteral(".List(%1) = \"%2\"\r\n").arg(i).arg(items[i]);
        // The first arg puts in the text and the second then replaces the marker that is left;
        // this holds because none of the texts contains a percent sign.
        block += QStringLiteral("Text=\"%1\"\r\nListIndex=%2\r\n\r\n").arg(c.text).arg(c.listIndex);
        const QString path = tempPath("combo.kxC");
        ASSERT_TRUE(writeAnsiFileAtomic(path, kHeader + block).ok);
        EXPECT_EQ(s.LoadItems(path, false), 0) << s.LastError().toStdString();
        EXPECT_EQ(combo->count(), items.size());
        EXPECT_EQ(combo->currentIndex(), c.listIndex);
        EXPECT_EQ(combo->currentText(), QLatin1String(c.shown));
        // The text stays as it is just where the box is editable and nothing is selected, so the
        // other rows are free to report changes.
        if (c.editable && c.listIndex < 0) {
            EXPECT_TRUE(changes.isEmpty()) << "the text never changed, so no Change ran: "
                                           << changes.join('|').toStdString();
        }
    }
}

TEST_F(SettingsFileTest, TypedTextOfAnEditableComboBoxOutlivesRestarts) {
    // The window as the I2C master builds its "Bytes to send": an editable box
    // with an empty list and a default text, the user's recent entries beside.
    struct Window {
        // Has to come first: the initialisers of both combo boxes take its address as their
        // parent, and members are built in the order of their declaration.
        QWidget form;
        QComboBox *bytes = new QComboBox(&form);
        QComboBox *ids = new QComboBox(&form);
        clsSaveLoadSettings settings;
        Window() {
            markForm(&form, "frmSample");
            form.setWindowTitle("Sample Form");
            bytes->setObjectName("cmbPatternToSend");
            bytes->setEditable(true);
            // Keeps QComboBox from adding typed text to the list when Enter is pressed, so the
            // list stays empty.
            bytes->setInsertPolicy(QComboBox::NoInsert);
            bytes->setEditText("C0 81");
            ids->setObjectName("cmbAssignId");
            ids->setEditable(true);
            ids->addItems({"01", "11", "3E"});
            ids->setCurrentIndex(0);
            settings.Init(&form);
        }
    };
    const QString path = tempPath(".frmSample_default.kxC");
    {
        Window first;
        // Typed over the selected entry; no entry holds what was typed.
        first.ids->lineEdit()->clear();
        // Typing changes the text of a plain QComboBox but not its current index, which the
        // constructor set to 0. The file must still say ListIndex=-1, because no entry reads 7E.
        QTest::keyClicks(first.ids->lineEdit(), "7E");
        ASSERT_EQ(first.settings.SaveItems(path), 0);
    }
    // Each round loads the file and saves over it, so a loss that needs more than one cycle to
    // appear is caught as well.
    for (int restart = 1; restart <= 3; ++restart) {
        SCOPED_TRACE(restart);
        Window again;
        again.bytes->setEditText("");  // the default must come from the file
        ASSERT_EQ(again.settings.LoadItems(path, false), 0) << again.settings.LastError().toStdString();
        EXPECT_EQ(again.bytes->currentText(), "C0 81");
        EXPECT_EQ(again.ids->currentText(), "7E");
        // The constructor selected entry 0, so -1 shows that the load removed a selection that was
        // there.
        EXPECT_EQ(again.ids->currentIndex(), -1);
        ASSERT_EQ(again.settings.SaveItems(path), 0);
        const QString file = readAnsiFile(path);
        // The two lines are searched for as one piece, which also fixes their order: Text directly
        // before ListIndex.
        EXPECT_TRUE(file.contains("Text=\"C0 81\"\r\nListIndex=-1\r\n")) << file.toStdString();
        EXPECT_TRUE(file.contains("Text=\"7E\"\r\nListIndex=-1\r\n")) << file.toStdString();
    }
}

// What the user left in an editable list comes back after a restart: an
// entry picked stays selected; a text typed over an entry, the entry's own
// text included, comes back as text with no entry selected.
TEST_F(SettingsFileTest, AnEditableListComesBackPickedOrTypedOverAsTheUserLeftIt) {
    struct Window {
        QWidget form;
        QComboBox *ids = new QComboBox(&form);
        clsSaveLoadSettings settings;
        Window() {
            markForm(&form, "frmSample");
            form.setWindowTitle("Sample Form");
            ids->setObjectName("cmbAssignId");
            // The box is made editable through the library's own call here, not through
            // setEditable, and the tests read its selection as the ListIndex property and not as
            // currentIndex.
            kx::makeEditable(ids);
            ids->addItems({"01", "11", "3E"});
            ids->setCurrentIndex(0);
            settings.Init(&form);
        }
    };
    // Three rows end with the text 11, but in two ways: picked gives index 1 and typed gives -1.
    // The text alone cannot tell them apart, so the selection is compared too.
    const struct {
        const char *what;
        std::function<void(QComboBox *)> act;
        const char *text;
        int selected;
    } cases[] = {
        {"nothing done", [](QComboBox *) {}, "01", 0},
        {"the next entry picked with the arrow", [](QComboBox *l) { QTest::keyClick(l, Qt::Key_Down); }, "11", 1},
        {"the entry's own text typed over it", [](QComboBox *l) {
             // Down moves from 01 to 11 and selects it. The whole text is then marked so that the
             // first key replaces it, and the box ends with the same text but no entry selected.
             QTest::keyClick(l, Qt::Key_Down);
             l->lineEdit()->selectAll();
             QTest::keyClicks(l->lineEdit(), "11");
         }, "11", -1},
        {"the entry edited back to its text", [](QComboBox *l) {
             // Here the text passes through a single 1 and back to 11. Being equal again does not
             // bring the selection back.
             QTest::keyClick(l, Qt::Key_Down);
             l->lineEdit()->end(false);
             QTest::keyClick(l->lineEdit(), Qt::Key_Backspace);
             QTest::keyClicks(l->lineEdit(), "1");
         }, "11", -1},
        {"a typed text picked over with the arrow", [](QComboBox *l) {
             // Typing 7E drops the selection, yet Down goes on from entry 0, where the list stood,
             // and so picks 11 at index 1.
             l->lineEdit()->selectAll();
             QTest::keyClicks(l->lineEdit(), "7E");
             QTest::keyClick(l, Qt::Key_Down);
         }, "11", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = tempPath(".frmSample_default.kxC");
        {
            Window first;
            c.act(first.ids);
            // Checked before the save as well, so a wrong result can be placed either in the box
            // or in the file.
            EXPECT_EQ(getCtrlProperty(first.ids, "ListIndex").toInt(), c.selected);
            ASSERT_EQ(first.settings.SaveItems(path), 0);
        }
        Window again;
        ASSERT_EQ(again.settings.LoadItems(path, false), 0) << again.settings.LastError().toStdString();
        EXPECT_EQ(again.ids->currentText(), QLatin1String(c.text));
        EXPECT_EQ(getCtrlProperty(again.ids, "ListIndex").toInt(), c.selected);
        // The typed text did not become an entry, and the loaded entries replaced those of the
        // constructor instead of joining them.
        EXPECT_EQ(again.ids->count(), 3);
    }
}

TEST_F(SettingsFileTest, OwnerReadingToTheEndMeetsTheEndOfFile) {
    QObject::connect(&settings, &clsSaveLoadSettings::HandleUnknownObject,
                     [](kxSettingsFile &fh, QVariant &, QString &) {
                         // Ignores the blank line that would end its block and leaves nothing for
                         // the settings object to read, which then ends with 62.
                         while (!fh.atEnd())
                             fh.readLine();
                     });
    const QString path = tempPath("tail.kxC");
    ASSERT_TRUE(writeAnsiFileAtomic(path, kHeader + "[txtName]\r\nText=\"first\"\r\n\r\n[#dgrX]\r\na\r\nb\r\n").ok);
    EXPECT_EQ(settings.LoadItems(path, false), 62);
    // The section before the owner's block was applied and stays applied in spite of the error.
    EXPECT_EQ(sample.txtName->text(), "first");
}

TEST_F(SettingsFileTest, AMissingFileIsErrorFiftyThree) {
    const QString path = tempPath("absent.kxC");
    EXPECT_EQ(settings.LoadItems(path, false), 53);
    // LastError holds the bare text, while the log line adds the number and the path.
    EXPECT_EQ(settings.LastError(), "File not found");
    EXPECT_EQ(log(), QStringList{"Load Settings: ERROR (53:File not found) - file name: " + path});
}

// A file that is there but cannot be reached is no missing file: the load ends
// with 75 and says why.
TEST_F(SettingsFileTest, AFileThatCannotBeReachedIsNotMissing) {
    for (const test::UnreachableFile &c : test::unreachableFiles(tempDir.path(), "frmSample_x.kxC")) {
        SCOPED_TRACE(c.what);
        // The log is compared as a whole list, so the lines of the case before have to go.
        clearLog();
        EXPECT_EQ(settings.LoadItems(c.path, false), 75);
        EXPECT_EQ(settings.LastError(), "Path/File access error (" + c.reason + ")");
        EXPECT_EQ(log(), QStringList{"Load Settings: ERROR (75:Path/File access error (" + c.reason
                                     + ")) - file name: " + c.path});
    }
}

TEST_F(SettingsFileTest, DamagedFilesLoadWithoutACrash) {
    // Truncations and byte flips of a real file: the load ends with a number of
    // the reader's table or applies what it can, and never throws.
    const QByteArray good = fileBytes(goldenPath("frmSample.kxC"));
    ASSERT_FALSE(good.isEmpty());
    // The fixed seed makes the same damage on each run, so a round that fails can be repeated by
    // its number.
    QRandomGenerator rng(5180);
    // The numbers a load of a damaged file may end with, 0 for success among them. The file itself
    // exists and can be read, so 53 and 75 are not expected.
    const QList<int> known = {0, 13, 62, 1001, 1004, 1005, 1006};
    const QString path = tempPath("damaged.kxC");
    for (int round = 0; round < 300; ++round) {
        // The bound is exclusive, hence the + 1: the cut may leave anything from no bytes to the
        // whole file.
        QByteArray bytes = good.left(rng.bounded(good.size() + 1));
        // Up to three bytes are overwritten. The test for empty bytes is needed because a cut to
        // nothing leaves no position to pick.
        for (int flips = rng.bounded(4); flips > 0 && !bytes.isEmpty(); --flips)
            bytes[rng.bounded(bytes.size())] = char(rng.bounded(256));
        ASSERT_NO_FATAL_FAILURE(writeBytes(path, bytes));
        // A new window each round, so that damage applied in one round does not shape the next.
        SampleForm form;
        clsSaveLoadSettings s;
        s.Init(form.form.get());
        // This value is not in the known list, so if the load threw and left r unset, the check
        // below would fail too.
        qint16 r = -1;
        EXPECT_NO_THROW(r = s.LoadItems(path, true)) << round;
        EXPECT_TRUE(known.contains(r)) << "round " << round << " returned " << r;
    }
}
