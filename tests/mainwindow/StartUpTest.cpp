#include "MainWindowTestSupport.h"
#include "clsCOMport.h"
#include "clsGPIBCore.h"
#include "colGPIBDevices.h"
#include "clsI2C.h"
#include "clsLIN.h"
#include "clskxUtiLib.h"
#include "kxGuiForms.h"
#include "kxTestFiles.h"
#include "kxUtiLib.h"

#include <QDir>
#include <QLockFile>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace kx::test {
namespace {

using StartUpTest = MainWindowTest;

TEST_F(StartUpTest, LoadCreatesEveryObjectHiddenAndNamesTheVersion) {
    ASSERT_NO_FATAL_FAILURE(start());
    const QString version = QStringLiteral("S.%1.%2.%3").arg(KXGUI_VERSION_MAJOR).arg(KXGUI_VERSION_MINOR).arg(KXGUI_VERSION_PATCH);
    EXPECT_EQ(version, QStringLiteral("S.4.0.0"));
    EXPECT_EQ(main->strVersion, version);
    EXPECT_EQ(main->strVersionDescription, QStringLiteral("I2C, LIN, Small Version"));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("ZEPH-5180x Evaluation Kit GUI ") + version);
    EXPECT_TRUE(main->blnI2CEnabled && main->blnLINEnabled);
    EXPECT_FALSE(main->blnAlpha || main->blnBeta || main->blnI2CMode || main->blnLINMode);
    EXPECT_EQ(kxgui::utiLib().GetAppPath(), tempDir.path());

    // The three library panels and the instrument rack's window are hidden sub-windows of the frame.
    ASSERT_TRUE(main->COM() && main->I2C() && main->Lin());
    const QList<QMdiSubWindow *> subs = main->mdiArea()->subWindowList();
    ASSERT_EQ(subs.size(), 4);
    for (QMdiSubWindow *sub : subs)
        EXPECT_FALSE(sub->isVisible()) << sub->widget()->objectName().toStdString();
    EXPECT_TRUE(subs.contains(qobject_cast<QMdiSubWindow *>(main->I2C()->F()->parentWidget())));
    EXPECT_TRUE(subs.contains(qobject_cast<QMdiSubWindow *>(main->Lin()->F()->parentWidget())));

    // The commanders are top-level, hidden, bound to their masters, and found by name.
    ASSERT_TRUE(cmdI2C() && cmdLIN());
    EXPECT_EQ(cmdI2C()->master, main->I2C());
    EXPECT_EQ(cmdLIN()->master, main->Lin());
    EXPECT_EQ(cmdI2C()->inits, 1);
    // One GPIB core, never opened, and one instrument rack, both handed to the commanders.
    ASSERT_TRUE(main->GPIBCore() && main->GPIBDevices());
    EXPECT_FALSE(main->GPIBCore()->Initialised());
    EXPECT_EQ(main->GPIBDevices()->Count(), 0);
    ASSERT_NE(main->GPIBDevices()->Container(), nullptr);
    EXPECT_TRUE(subs.contains(qobject_cast<QMdiSubWindow *>(main->GPIBDevices()->Container()->parentWidget())));
    for (StubCommander *c : {cmdI2C(), cmdLIN()}) {
        EXPECT_EQ(c->core, main->GPIBCore());
        EXPECT_EQ(c->devices, main->GPIBDevices());
    }
    for (StubCommander *c : {cmdI2C(), cmdLIN()}) {
        EXPECT_TRUE(c->isWindow());
        EXPECT_FALSE(c->isVisible());
        EXPECT_EQ(kxgui::utiLib().GetFormByName(c->objectName().toUpper()), c);
    }
    EXPECT_EQ(kxgui::utiLib().GetFormByName(QStringLiteral("frmOptions")), main->Options());
    EXPECT_FALSE(main->Options()->isVisible());
    // The splash is gone once loading is over.
    EXPECT_EQ(kxgui::utiLib().GetFormByName(QStringLiteral("frmSplash")), nullptr);
    EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
}

TEST_F(StartUpTest, SecondStartWhileTheLockIsHeldIsRefusedAndCreatesNothing) {
    ASSERT_NO_FATAL_FAILURE(start());
    QStringList made;
    auto o = options();
    o.setup.commanders.i2c = [&made]() -> kxgui::kxCommander * {
        made << "I2C commander";
        return nullptr;
    };
    o.setup.phase = [&made](const char *phase) { made << phase; };
    auto second = kxgui::startUp(o);
    EXPECT_FALSE(second);
    EXPECT_TRUE(made.isEmpty()) << made.join('|').toStdString();
    ASSERT_EQ(prompter.msgBoxTexts(), QStringList{QStringLiteral("Application already running!")});
    EXPECT_TRUE(main->isVisible());

    // Once the first instance is gone, its lock no longer blocks.
    main.reset();
    flushDeletes();
    prompter.clear();
    auto third = kxgui::startUp(options());
    EXPECT_TRUE(third);
    EXPECT_TRUE(prompter.asked().isEmpty());
}

// main() ends a refused start with its own exit code, so a script that starts
// the program sees that it did not.
TEST_F(StartUpTest, RefusedSecondStartGivesItsExitCodeAndNoWindow) {
    ASSERT_NO_FATAL_FAILURE(start());
    std::unique_ptr<kxgui::kxMainMDI> second;
    EXPECT_EQ(kxgui::startUpOrExplain(options(), second), kxgui::kRefusedSecondStart);
    EXPECT_NE(kxgui::kRefusedSecondStart, 0);
    EXPECT_FALSE(second);
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList{QStringLiteral("Application already running!")});
}

// The program's picture, not the toolkit's default, on the frame, the
// commanders, the options dialog and the library's panels that have no
// picture of their own (the instrument rack has one).
TEST_F(StartUpTest, EveryWindowShowsTheProgramsIcon) {
    ASSERT_NO_FATAL_FAILURE(start());
    const QImage program = kxgui::programPicture().toImage();
    QList<QWidget *> windows{main.get(), cmdI2C(), cmdLIN(), main->Options()};
    for (QWidget *panel : {main->I2C()->F(), main->Lin()->F()})
        windows << panel << panel->parentWidget();
    for (QWidget *w : windows) {
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowIcon().pixmap(QSize(44, 44)).toImage(), program) << w->objectName().toStdString();
    }
}

TEST_F(StartUpTest, FailingLoadGivesOneBoxAndExitCodeOne) {
    auto o = options();
    o.setup.commanders.lin = []() -> kxgui::kxCommander * {
        throw Error(1002, QStringLiteral("Interface box failed"), QStringLiteral("clsRizIra"));
    };
    std::unique_ptr<kxgui::kxMainMDI> failed;
    EXPECT_EQ(kxgui::startUpOrExplain(o, failed), 1);
    EXPECT_FALSE(failed);
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList{"1002: Interface box failed"});
    EXPECT_EQ(prompter.last()->title, "ZEPH-5180x Evaluation Kit GUI");
    flushDeletes();

    // Nothing is left holding the lock.
    prompter.clear();
    EXPECT_EQ(kxgui::startUpOrExplain(options(), main), 0);
    EXPECT_TRUE(main);
    EXPECT_TRUE(prompter.asked().isEmpty());
}

TEST_F(StartUpTest, LockLeftByADeadProcessDoesNotBlockTheStart) {
    // A lock file naming a process that no longer runs.
    QFile lock(QDir(tempDir.path()).filePath(QStringLiteral("ZEPH-5180x_EvalKit_GUI.lock")));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("999999\nZEPH-5180x_EvalKit_GUI\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    ASSERT_NO_FATAL_FAILURE(start(false));
    EXPECT_TRUE(prompter.asked().isEmpty());
}

// A lock folder that cannot hold the lock file is no second instance: the
// program starts and says why, with the lock in the fallback folder when that
// one holds it, and a second start is refused there as before.
TEST_F(StartUpTest, ALockFolderThatCannotHoldTheLockIsSaidAndTheProgramStarts) {
    const QString file = tempPath("a file");
    ASSERT_NO_FATAL_FAILURE(writeBytes(file, "not a folder"));
    const QString fallback = tempPath("fallback");
    ASSERT_TRUE(QDir().mkpath(fallback));
    const struct {
        const char *name;
        QString lockFolder;
        QString fallback;
        QString reason;
        bool lockedInFallback;
    } cases[] = {
        {"a file", file, fallback, "it is not a folder", true},
        {"missing", tempPath("missing"), fallback, "the folder does not exist", true},
        {"missing, with a file for fallback", tempPath("missing"), file, "the folder does not exist", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        auto o = options();
        o.lockFolder = c.lockFolder;
        o.fallbackLockFolder = c.fallback;
        main = kxgui::startUp(o);
        ASSERT_TRUE(main);
        ASSERT_EQ(prompter.msgBoxTexts().size(), 1);
        const QString said = prompter.msgBoxTexts()[0];
        EXPECT_TRUE(said.startsWith("The lock against a second start of the program could not be taken in " +
                                    c.lockFolder + " (" + c.reason + ").\r\n"))
            << said.toStdString();
        EXPECT_EQ(prompter.last()->title, "ZEPH-5180x Evaluation Kit GUI");
        EXPECT_EQ(prompter.last()->style, kx::vbOKOnly | kx::vbExclamation);
        if (c.lockedInFallback) {
            EXPECT_TRUE(said.endsWith("It is taken in " + c.fallback + " instead.")) << said.toStdString();
            prompter.clear();
            EXPECT_FALSE(kxgui::startUp(o));
            EXPECT_EQ(prompter.msgBoxTexts(), QStringList{"Application already running!"});
        } else {
            EXPECT_TRUE(said.endsWith("A second start of the program will not be refused.")) << said.toStdString();
        }
        main.reset();
        flushDeletes();
    }
}

// Only a lock that another holder has taken refuses the start, in the lock
// folder or, when that cannot hold one, in the fallback folder.
TEST_F(StartUpTest, ALockHeldElsewhereRefusesTheStart) {
    const QString held = tempPath("held");
    ASSERT_TRUE(QDir().mkpath(held));
    QLockFile other(QDir(held).filePath(QStringLiteral("ZEPH-5180x_EvalKit_GUI.lock")));
    ASSERT_TRUE(other.tryLock(0));
    for (const auto &[lockFolder, fallback] :
         {std::pair{held, tempPath("unused")}, std::pair{tempPath("missing"), held}}) {
        SCOPED_TRACE(lockFolder.toStdString());
        prompter.clear();
        auto o = options();
        o.lockFolder = lockFolder;
        o.fallbackLockFolder = fallback;
        QStringList made;
        o.setup.phase = [&made](const char *phase) { made << phase; };
        EXPECT_FALSE(kxgui::startUp(o));
        EXPECT_TRUE(made.isEmpty());
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList{"Application already running!"});
    }
}

} // namespace
} // namespace kx::test
