// The commander's Load Log, its recent files and its Print Log onto something
// that is no file (a FIFO, a device node, a folder): refused at once with the
// reason, nothing loaded and nothing waited on.
#include "M801TestSupport.h"

#include "kxMainMDI.h"
#include "kxTestFiles.h"

#include <QAction>
#include <QComboBox>
#include <QDir>

using namespace kx::test;
using kx::sim::ScriptedPrompter;

namespace {
const QString kRefused = "75:Path/File access error (Not a regular file)";
} // namespace

TEST_F(M801Test, LoadLogRefusesWhatIsNoFile) {
    std::vector<NotAFile> refused = notRegularFiles(tempDir.path());
    const FifoUnblocker unblocker(refused);
    refused.push_back({"the null device", "/dev/null"});
    refused.push_back({"the zero device", "/dev/zero"});
    setLog({"kept line"});
    for (const NotAFile &c : refused) {
        SCOPED_TRACE(c.what);
        prompter.clear();
        prompter.answerFile(c.path);
        window->findChild<QAction *>("mnuM801I2C_Load")->trigger();
        ASSERT_EQ(prompter.count(ScriptedPrompter::Asked::MsgBox), 1);
        EXPECT_EQ(prompter.last()->prompt, kRefused);
        EXPECT_EQ(prompter.last()->title, "frmI2C/LoadFile");
        EXPECT_EQ(logLines(), QStringList{"kept line"});

        // Chosen again from the recent files, where the dialog's choice went.
        QComboBox *recent = logTools().recentFiles();
        const int at = recent->findText(c.path);
        ASSERT_GE(at, 0);
        prompter.clear();
        recent->setCurrentIndex(at);
        emit recent->activated(at);
        ASSERT_EQ(prompter.count(ScriptedPrompter::Asked::MsgBox), 1);
        EXPECT_EQ(prompter.last()->prompt, kRefused);
        EXPECT_EQ(logLines(), QStringList{"kept line"});
    }
    EXPECT_EQ(kindAt(tempPath("pipe")), "fifo");
}

TEST_F(M801Test, PrintLogIntoWhatIsNoFileIsRefused) {
    const std::vector<NotAFile> refused = notRegularFiles(tempDir.path());
    const FifoUnblocker unblocker(refused);
    setLog({"kept line"});
    for (const NotAFile &c : refused) {
        SCOPED_TRACE(c.what);
        prompter.clear();
        prompter.answerPrint(false, c.path);
        window->findChild<QAction *>("mnuM801I2C_PrintLog")->trigger();
        ASSERT_EQ(prompter.count(ScriptedPrompter::Asked::MsgBox), 1);
        EXPECT_EQ(prompter.last()->prompt, kRefused + "\r\nPrintLog");
        EXPECT_EQ(prompter.last()->title, kxgui::kxMainMDI::kTitle);
    }
    EXPECT_EQ(kindAt(tempPath("pipe")), "fifo");
    EXPECT_EQ(kindAt(tempPath("null")), "device");
    EXPECT_TRUE(QDir(tempPath("folder")).isEmpty());
}
