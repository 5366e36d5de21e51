// The panel's recent files, kept in its default settings file while the panel
// is closed: paths and logged lines in any script come back as they were.
#include "I2CTestSupport.h"
#include "kxTestFiles.h"

#include "buses/cmdlist/CommandListModel.h"
#include "buses/i2c/frmI2C.h"
#include "kxTextFile.h"

#include <QAction>
#include <QComboBox>
#include <QDir>

using namespace kx::test;

TEST_F(I2CMasterTest, ALogInACyrillicFolderReloadsFromTheRecentFilesAfterARestart) {
    const QString folder = tempPath(QStringLiteral("Документы"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/probe1.log";
    const QString line = QStringLiteral("T<:000001:C0 20 55:0 '\u03a9\u03bc\u03ad\u03b3\u03b1 測定");
    auto *form = static_cast<frmI2C *>(master->F());
    form->commandList()->addToLog(line);
    prompter.answerFile(path);
    form->findChild<QAction *>("mnuI2C_Save")->trigger();
    ASSERT_TRUE(QFile::exists(path));
    master->Hide();  // writes the panel's default settings file
    master.reset();

    clsI2C again;
    again.Init(0, 0, 0, nullptr, true);
    auto *recent = again.F()->findChild<QComboBox *>("cmbFileSpec");
    ASSERT_TRUE(recent);
    const int at = recent->findText(path);
    ASSERT_GE(at, 0) << kx::readAnsiFile(tempPath(".frmI2C_default.kxC")).toStdString();
    recent->setCurrentIndex(at);
    emit recent->activated(at);
    EXPECT_EQ(prompter.count(kx::sim::ScriptedPrompter::Asked::MsgBox), 0)
        << prompter.msgBoxTexts().join('|').toStdString();
    EXPECT_TRUE(static_cast<frmI2C *>(again.F())->commandList()->lines().contains(line));
}
