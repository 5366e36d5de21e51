/*
 * Drives a settings object through its dialogs and its default file, on a bare window named
 * frmPanel that holds one line edit. The order is fixed: the application path, the form's mark and
 * its title are set first and Init comes after them, since the dialog filter, the proposed name
 * and the default file are derived from these; a test that changes the path or the title calls
 * Init again. Answers to dialogs and message boxes are queued in prompter before the call that
 * asks, and the questions are read back from it. Default loads and saves report through the shared
 * log console, which log() reads.
 */
#include "kxTestFiles.h"
#include "kxTestFixture.h"

#include "clsSaveLoadSettings.h"
#include "core/windows/frmWinQuillCC.h"
#include "core/services/kxGlobals.h"
#include "kxLineListModel.h"
#include "kxTextFile.h"
#include "kxControls.h"
#include "kxTwips.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>

using namespace kx;
using Asked = sim::ScriptedPrompter::Asked;

class SettingsDialogsTest : public test::KxTest {
protected:
    // Init comes after the path, the mark and the title: InitPreparesTheDialog finds all three
    // again, in frmPanel_Panel and in the default file's folder. The console is reached with
    // window(true) here, while log() and the tests dereference window() without the argument.
    void SetUp() override {
        kxGlobals::SetAppPath(tempDir.path());
        markForm(&form, "frmPanel");
        form.setWindowTitle("Panel");
        txt = new QLineEdit("saved", &form);
        txt->setObjectName("txtValue");
        settings.Init(&form);
        logConsole().setLogEnabled(true);
        logConsole().window(true)->lines().clear();
    }
    // The log switch and the application path are global and outlive the fixture, so they are put
    // back for the tests that follow.
    void TearDown() override {
        logConsole().setLogEnabled(false);
        kxGlobals::SetAppPath(QString());
    }
    QStringList log() const { return logConsole().window()->lines().lines(); }

    QWidget form;
    // A child of form, which deletes it. Since settings is declared after form, it is destroyed
    // before the window it was initialised with.
    QLineEdit *txt = nullptr;
    clsSaveLoadSettings settings;
};

TEST_F(SettingsDialogsTest, InitPreparesTheDialog) {
    // Description and pattern alternate, separated by bars: four pairs, the first narrowed to this
    // window's own prefix.
    EXPECT_EQ(settings.DialogFilter(),
              "kxLib current Form settings file (frmPanel_*.kxC)|frmPanel_*.kxC|All kxLib settings files (*.kxC)|*.kxC|"
              "Text files (*.txt)|*.txt|All files (*.*)|*.*");
    EXPECT_EQ(settings.DialogFileName(), "frmPanel_Panel");
    EXPECT_EQ(settings.DefaultFileSpec(), tempPath(".frmPanel_default.kxC"));
}

TEST_F(SettingsDialogsTest, WithoutApplicationFolderDefaultFilesGoToTheUserDataFolder) {
    kxGlobals::SetAppPath(QString());
    settings.Init(&form);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    EXPECT_EQ(settings.DefaultFileSpec(), QDir(data).filePath(".frmPanel_default.kxC"));
    // An empty application path must not turn into the working directory.
    EXPECT_NE(QFileInfo(settings.DefaultFileSpec()).path(), QDir::currentPath());
    EXPECT_TRUE(QFileInfo(data).isDir());
}

// The prefix frmPanel_ and the ending .kxC are added where they are missing, and both are
// recognised in any case: frmPanel_a.KXC stays as it is, while FRMPANEL_b gains just the ending.
// Another extension is kept as part of the name, so preset.txt becomes frmPanel_preset.txt.kxC.
TEST_F(SettingsDialogsTest, SaveFormFixesTheChosenName) {
    struct Case { QString chosen, written; } cases[] = {
        {"preset", "frmPanel_preset.kxC"},
        {"preset.txt", "frmPanel_preset.txt.kxC"},
        {"frmPanel_a.KXC", "frmPanel_a.KXC"},
        {"FRMPANEL_b", "FRMPANEL_b.kxC"},
    };
    for (const Case &c : cases) {
        prompter.answerFile(tempPath(c.chosen));
        settings.SaveForm();
        EXPECT_TRUE(QFile::exists(tempPath(c.written))) << c.chosen.toStdString();
        EXPECT_EQ(settings.LastFileSpecSaved(), tempPath(c.written));
    }
    const Asked *dlg = nullptr;
    // There is no break, so dlg ends on the last file dialog asked for.
    for (const Asked &a : prompter.asked())
        if (a.kind == Asked::FileDialog)
            dlg = &a;
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->title, "Save Form Settings to a file");
    // None of the written names existed before, so there was nothing to ask about overwriting.
    EXPECT_EQ(prompter.count(Asked::MsgBox), 0);
}

TEST_F(SettingsDialogsTest, SaveFormAsksBeforeOverwritingAndReportsCancel) {
    const QString path = tempPath("frmPanel_x.kxC");
    ASSERT_TRUE(writeAnsiFileAtomic(path, "old\r\n").ok);
    prompter.answerFile(path);
    // Two questions come in one save: the dialog yields the path, then the message box asks about
    // the existing file. With No, the old content has to survive.
    prompter.answerMsgBox(vbNo);
    settings.SaveForm();
    EXPECT_EQ(readAnsiFile(path), "old\r\n");
    ASSERT_NE(prompter.last(), nullptr);
    EXPECT_EQ(prompter.last()->prompt, "File exists. Overwrite?\r\n" + path);
    EXPECT_EQ(prompter.last()->title, "kxLib Save Settings");
    EXPECT_EQ(prompter.last()->style, vbYesNo | vbQuestion);

    prompter.clear();
    settings.SaveForm();  // no file queued: the dialog is cancelled
    // Number and text are joined by a colon, and the title checked next names the class and method
    // instead of the title used for the overwrite question.
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList{"32755:Cancel was selected."});
    EXPECT_EQ(prompter.last()->title, "clsSaveLoadSettings.SaveForm");

    prompter.clear();
    settings.LoadForm();  // a cancelled load says nothing
    EXPECT_EQ(prompter.count(Asked::MsgBox), 0);
    // The dialog did open, so the silence comes from the cancel and not from a load that returned
    // early.
    EXPECT_EQ(prompter.count(Asked::FileDialog), 1);
}

TEST_F(SettingsDialogsTest, AProposalTheDialogWouldRefuseBecomesNameStar) {
    // The slash and the colon make this title unfit for a file name, so the part after the prefix
    // falls back to a star.
    form.setWindowTitle("A/B: ratio");
    settings.Init(&form);
    prompter.answerFile(QString());
    settings.SaveForm();
    EXPECT_EQ(settings.DialogFileName(), "frmPanel_*");
}

TEST_F(SettingsDialogsTest, LoadFormRestoresPositionOnlyWhenAsked) {
    const QString path = tempPath("frmPanel_pos.kxC");
    ASSERT_TRUE(writeAnsiFileAtomic(path, "[kxLib Form Settings Configuration File]\r\nName=frmPanel\r\nCaption=\"P\"\r\n"
                                          "POSITION=300,450\r\n\r\n[txtValue]\r\nText=\"loaded\"\r\n\r\n").ok);
    // A place that differs from the file's POSITION, so that the first load can be seen to leave
    // the window alone while it still applies the text.
    form.move(5, 5);
    prompter.answerFile(path);
    settings.LoadForm();
    EXPECT_EQ(form.pos(), QPoint(5, 5));
    EXPECT_EQ(txt->text(), "loaded");
    prompter.answerFile(path);
    settings.LoadForm(true);
    // POSITION is in twips, x before y. The expected point goes through the same conversion, so
    // the test does not depend on the screen's resolution.
    EXPECT_EQ(form.pos(), QPoint(kx::twipsToPixels(300), kx::twipsToPixels(450)));
    EXPECT_EQ(settings.LastFileSpecLoaded(), path);
}

TEST_F(SettingsDialogsTest, DefaultFilesRoundTripAndAFirstStartLogs) {
    settings.DefaultLoadForm();
    const QString file = tempPath(".frmPanel_default.kxC");
    EXPECT_EQ(log(), QStringList({"Load Settings: ERROR (53:File not found) - file name: " + file,
                                  "Default Load Settings: ERROR (53) - File not loaded!"}));
    EXPECT_EQ(txt->text(), "saved");

    // The window has to be visible first, or the check that the save hides it would prove nothing.
    form.show();
    settings.DefaultSaveForm();
    EXPECT_FALSE(form.isVisible()) << "the window is hidden after its default save";
    ASSERT_TRUE(QFile::exists(file));
    txt->setText("changed");
    settings.DefaultLoadForm();
    EXPECT_EQ(txt->text(), "saved");
}

// A default file that is there but cannot be reached (a loop of links) is no
// first start: the load says why, and the save at close leaves the link as the
// user made it.
TEST_F(SettingsDialogsTest, ADefaultFileThatCannotBeReachedIsNoFirstStart) {
    const QString file = tempPath(".frmPanel_default.kxC");
    const QString back = tempPath("back.kxC");
    // QFile::link takes the target first and the link's name second: file points to back, then
    // back points to file, and opening either one ends in ELOOP.
    ASSERT_TRUE(QFile::link(back, file));
    ASSERT_TRUE(QFile::link(file, back));
    const QString reason = QString::fromLocal8Bit(std::strerror(ELOOP));
    settings.DefaultLoadForm();
    EXPECT_EQ(log(), QStringList({"Load Settings: ERROR (75:Path/File access error (" + reason + ")) - file name: " + file,
                                  "Default Load Settings: ERROR (75) - File not loaded!"}));
    settings.DefaultSaveForm();
    // The kind of the entry itself is checked, because QFile::exists follows links and would
    // report a loop as absent.
    EXPECT_EQ(test::kindAt(file), "link");
    EXPECT_EQ(test::kindAt(back), "link");
}

// A default file that does not load (from a newer version, edited by hand) is
// kept beside it before the save at close writes the window's state over it.
TEST_F(SettingsDialogsTest, ADefaultFileThatDidNotLoadIsKeptBeforeTheSaveReplacesIt) {
    const QString file = tempPath(".frmPanel_default.kxC");
    const QString kept = tempPath(".frmPanel_default.not-loaded.kxC");
    const QByteArray header = "[kxLib Form Settings Configuration File]\r\nName=frmPanel\r\nCaption=\"Panel\"\r\n\r\n";
    // Each row stops the load with a different error number, and every one of them must lead to
    // the same copy.
    const struct {
        const char *what;
        QByteArray bytes;
        int error;
    } cases[] = {
        {"a newer version's file", "[kxLib Form Settings Configuration File 2]\r\nName=frmPanel\r\n", 1004},
        {"a stray line", header + "[txtValue]\r\nText=\"mine\"\r\nstray\r\n\r\n", 1001},
        {"another window's name", "[kxLib Form Settings Configuration File]\r\nName=frmOther\r\n", 1005},
        {"no caption", "[kxLib Form Settings Configuration File]\r\nName=frmPanel\r\n\r\n[txtValue]\r\n", 1006},
        {"nothing but the header", header, 62},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the next row's bytes would meet a copy with other content and go to a
        // numbered name instead.
        QFile::remove(kept);
        ASSERT_NO_FATAL_FAILURE(test::writeBytes(file, c.bytes));
        logConsole().window()->lines().clear();
        settings.DefaultLoadForm();
        ASSERT_EQ(log().last(), QStringLiteral("Default Load Settings: ERROR (%1) - File not loaded!").arg(c.error));

        logConsole().window()->lines().clear();
        txt->setText("at close");
        settings.DefaultSaveForm();
        EXPECT_EQ(test::fileBytes(kept), c.bytes);
        EXPECT_EQ(log(),
                  QStringList{"Default Save Settings: " + file + " did not load; what it held is kept in " + kept});
        txt->setText("changed");
        // A load that returns 0 proves that the save did replace the damaged file.
        ASSERT_EQ(settings.LoadItems(file, false), 0);
        EXPECT_EQ(txt->text(), "at close");

        // The next save replaces what this one wrote and keeps nothing more.
        settings.DefaultSaveForm();
        EXPECT_EQ(test::fileBytes(kept), c.bytes);
        // Two entries: the default file and its copy. The names start with a dot, so the listing
        // needs QDir::Hidden.
        EXPECT_EQ(QDir(tempDir.path()).entryList({".frmPanel_default*"}, QDir::Files | QDir::Hidden).size(), 2);
    }

    // A copy kept before is never replaced by other bytes; the same bytes are
    // not kept twice; a folder in the way is passed by.
    QFile::remove(kept);
    ASSERT_TRUE(QDir().mkdir(tempPath(".frmPanel_default.not-loaded-2.kxC")));
    // The first bytes take the plain name. The second find it taken by other bytes and -2 taken by
    // the folder, so they go to -3. The third equal the plain copy, so no -4 appears.
    for (const QByteArray &bytes : {QByteArray("first"), QByteArray("second"), QByteArray("first")}) {
        ASSERT_NO_FATAL_FAILURE(test::writeBytes(file, bytes));
        settings.DefaultLoadForm();
        settings.DefaultSaveForm();
    }
    EXPECT_EQ(test::fileBytes(kept), "first");
    EXPECT_EQ(test::fileBytes(tempPath(".frmPanel_default.not-loaded-3.kxC")), "second");
    EXPECT_FALSE(QFile::exists(tempPath(".frmPanel_default.not-loaded-4.kxC")));

    // A missing file is a first start, and a file that loaded is the window's own.
    QFile::remove(kept);
    QFile::remove(file);
    settings.DefaultLoadForm();
    settings.DefaultSaveForm();
    // The first load found no file and the second reads what the save wrote; neither gives the
    // following save a reason to keep a copy.
    settings.DefaultLoadForm();
    settings.DefaultSaveForm();
    EXPECT_FALSE(QFile::exists(kept));
    // A settings object of its own for the load and for the save.
    ASSERT_NO_FATAL_FAILURE(test::writeBytes(file, "not a settings file"));
    // The saver has loaded nothing itself, so what it knows about the bad file cannot be held in
    // the loader alone.
    clsSaveLoadSettings loader, saver;
    loader.Init(&form);
    saver.Init(&form);
    loader.DefaultLoadForm();
    saver.DefaultSaveForm();
    EXPECT_EQ(test::fileBytes(kept), "not a settings file");
}

TEST_F(SettingsDialogsTest, DefaultSaveThatFailsIsLogged) {
    // No such folder exists, and the save is expected to fail rather than create it. The first of
    // the two log lines belongs to the inner save, the second to the default save.
    kxGlobals::SetAppPath(tempPath("missing/folder"));
    settings.Init(&form);
    settings.DefaultSaveForm();
    ASSERT_EQ(log().size(), 2);
    EXPECT_EQ(log().at(1), "Default Save Settings: ERROR (75) - File not saved!");
}
