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

#include "kxInstanceLock.h"

#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kx::test {
namespace {

using StartUpTest = MainWindowTest;
using kxgui::kxInstanceLock;

// Another process that locks a file as a running instance holds its lock;
// kill() ends it as a crash would, so nothing of it runs any more.
class LockHolder {
public:
    explicit LockHolder(const QString &path) {
        const QByteArray name = QFile::encodeName(path);
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only calls that are safe after a fork of a process with threads.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int fd = ::open(name.constData(), O_RDWR | O_CREAT, 0644);
            const char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
            [[maybe_unused]] const ssize_t n = ::write(ready[1], &ok, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char ok = 0;
        m_holding = m_pid > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 1;
        ::close(ready[0]);
    }
    ~LockHolder() { kill(); }
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;

    bool holding() const { return m_holding; }
    void kill() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    bool m_holding = false;
};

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

// Whatever a dead instance left in its lock file, the next start takes the
// lock over, and then holds it against a further start.
TEST_F(StartUpTest, ALockFileThatNoRunningInstanceHoldsIsTakenOver) {
    const QString lockFile = QDir(tempDir.path()).filePath(kxgui::instanceLockFileName(false));
    EXPECT_EQ(QFileInfo(lockFile).fileName(), "ZEPH-5180x_EvalKit_GUI.lock");
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const struct {
        const char *name;
        QByteArray content;
    } cases[] = {
        {"empty: the instance died while writing it", ""},
        {"half a line", "12"},
        {"unreadable content", QByteArray("\xff\xfe\x00\x01 not a lock\r\n", 17)},
        {"a dead process of this host", "999999\nZEPH-5180x_EvalKit_GUI\n" + host + "\n"},
        {"a dead process under another host name", "999999\nZEPH-5180x_EvalKit_GUI\nanother-host\n"},
        {"a running process of another program", "1\nZEPH-5180x_EvalKit_GUI\n" + host + "\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(writeBytes(lockFile, c.content));
        prompter.clear();
        main = kxgui::startUp(options());
        ASSERT_TRUE(main);
        EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
        EXPECT_FALSE(kxgui::startUp(options()));
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList{"Application already running!"});
        main.reset();
        flushDeletes();
    }
}

// Another process that holds the lock refuses the start for as long as it
// runs; once it is killed, with its lock file left behind, the start goes on.
// A program that this one started and that outlives it holds nothing.
TEST_F(StartUpTest, ALockHeldByAnotherProcessRefusesUntilThatProcessEnds) {
    const QString lockFile = QDir(tempDir.path()).filePath(kxgui::instanceLockFileName(false));
    LockHolder other(lockFile);
    ASSERT_TRUE(other.holding());
    EXPECT_FALSE(kxgui::startUp(options()));
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList{"Application already running!"});
    other.kill();
    ASSERT_TRUE(QFileInfo::exists(lockFile));

    prompter.clear();
    ASSERT_NO_FATAL_FAILURE(start(false));
    EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    QProcess started;
    started.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(started.waitForStarted());
    main.reset();
    flushDeletes();
    ASSERT_NO_FATAL_FAILURE(start(false));
    EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    started.kill();
    started.waitForFinished();
}

// A dead instance's lock in a folder where its user can neither delete nor
// create a file, the file itself read-only too: the file is locked where it
// is. Two locks on one file exclude each other within one process as well.
TEST_F(StartUpTest, ADeadInstancesLockInAFolderItsUserCannotChangeIsTakenOver) {
    // Root may delete anywhere: the lock is taken as another user then.
    const bool asRoot = ::geteuid() == 0;
    constexpr uid_t kNobody = 65534;
    const QString folder = tempPath("locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString lockFile = QDir(folder).filePath(kxgui::instanceLockFileName(false));
    ASSERT_NO_FATAL_FAILURE(writeBytes(lockFile, "999999\nZEPH-5180x_EvalKit_GUI\nanother-host\n"));
    for (const bool readOnlyFile : {false, true}) {
        SCOPED_TRACE(readOnlyFile ? "read-only lock file" : "writable lock file");
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(lockFile).constData(), readOnlyFile ? 0444 : 0644), 0);
        if (asRoot) {
            ASSERT_EQ(::chown(QFile::encodeName(lockFile).constData(), kNobody, kNobody), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(tempDir.path()).constData(), 0755), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
        if (asRoot) {
            ASSERT_EQ(::seteuid(kNobody), 0);
        }
        kxInstanceLock::Attempt first = kxInstanceLock::take(lockFile);
        const kxInstanceLock::Attempt second = kxInstanceLock::take(lockFile);
        first.lock.reset();
        const kxInstanceLock::Attempt third = kxInstanceLock::take(lockFile);
        if (asRoot) {
            ASSERT_EQ(::seteuid(0), 0);
        }
        EXPECT_EQ(first.outcome, kxInstanceLock::Outcome::Taken) << first.reason.toStdString();
        EXPECT_EQ(second.outcome, kxInstanceLock::Outcome::HeldByRunningInstance) << second.reason.toStdString();
        EXPECT_FALSE(second.lock);
        EXPECT_EQ(third.outcome, kxInstanceLock::Outcome::Taken) << third.reason.toStdString();
    }
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
}

// A lock folder that cannot hold the lock file is no second instance: the
// program starts and says why, with the lock in the fallback folder when that
// one holds it, and a second start is refused there as before. What stands
// where the lock file goes is neither followed, nor waited on, nor changed.
TEST_F(StartUpTest, ALockFolderThatCannotHoldTheLockIsSaidAndTheProgramStarts) {
    const QString file = tempPath("a file");
    ASSERT_NO_FATAL_FAILURE(writeBytes(file, "not a folder"));
    const QString fallback = tempPath("fallback");
    ASSERT_TRUE(QDir().mkpath(fallback));
    const QString lockName = kxgui::instanceLockFileName(false);
    // Folders with something else where the lock file goes.
    const QString withFolder = tempPath("with a folder");
    ASSERT_TRUE(QDir().mkpath(withFolder + "/" + lockName));
    const QString withLink = tempPath("with a link");
    ASSERT_TRUE(QDir().mkpath(withLink));
    ASSERT_TRUE(QFile::link(file, withLink + "/" + lockName));
    const QString withHardLink = tempPath("with a second name");
    ASSERT_TRUE(QDir().mkpath(withHardLink));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(withHardLink + "/" + lockName).constData()),
              0);
    const QString withFifo = tempPath("with a fifo");
    ASSERT_TRUE(QDir().mkpath(withFifo));
    ASSERT_EQ(::mkfifo(QFile::encodeName(withFifo + "/" + lockName).constData(), 0644), 0);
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
        {"a folder for the lock file", withFolder, fallback, "the lock file is no regular file", true},
        {"a link for the lock file", withLink, fallback, "the lock file is a symbolic link", true},
        {"a FIFO for the lock file", withFifo, fallback, "the lock file is no regular file", true},
        {"a second name of another file for the lock file", withHardLink, fallback,
         "the lock file is another file's second name", true},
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
            EXPECT_TRUE(said.endsWith("It cannot be taken in " + c.fallback +
                                      " either (it is not a folder).\r\n"
                                      "A second start of the program will not be refused."))
                << said.toStdString();
        }
        main.reset();
        flushDeletes();
    }
    EXPECT_EQ(fileBytes(file), "not a folder");
    EXPECT_EQ(kindAt(withLink + "/" + lockName), "link");
    EXPECT_EQ(kindAt(withFifo + "/" + lockName), "fifo");
}

// Only a lock that another holder has taken refuses the start, in the lock
// folder or, when that cannot hold one, in the fallback folder.
TEST_F(StartUpTest, ALockHeldElsewhereRefusesTheStart) {
    const QString held = tempPath("held");
    ASSERT_TRUE(QDir().mkpath(held));
    LockHolder other(QDir(held).filePath(kxgui::instanceLockFileName(false)));
    LockHolder otherInFallback(QDir(held).filePath(kxgui::instanceLockFileName(true)));
    ASSERT_TRUE(other.holding() && otherInFallback.holding());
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

// The fallback folder is shared by all users: each user's start locks a file
// of its own there, so another user's running instance refuses nothing, and a
// file of this user's name that another user planted holds nothing either.
TEST_F(StartUpTest, TheFallbackLockIsTheUsersOwn) {
    const QString shared = tempPath("shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    const QString mine = kxgui::instanceLockFileName(true);
    EXPECT_EQ(mine, QStringLiteral("ZEPH-5180x_EvalKit_GUI-%1.lock").arg(::geteuid()));
    const QString othersName = QStringLiteral("ZEPH-5180x_EvalKit_GUI-%1.lock").arg(::geteuid() + 1);
    // Other users' running instances, of this build and of one that named the file alike for all.
    LockHolder otherUser(QDir(shared).filePath(othersName));
    LockHolder otherUserBefore(QDir(shared).filePath(kxgui::instanceLockFileName(false)));
    ASSERT_TRUE(otherUser.holding() && otherUserBefore.holding());
    auto o = options();
    o.lockFolder = tempPath("missing");
    o.fallbackLockFolder = shared;
    main = kxgui::startUp(o);
    ASSERT_TRUE(main);
    ASSERT_EQ(prompter.msgBoxTexts().size(), 1);
    EXPECT_TRUE(prompter.msgBoxTexts()[0].endsWith("It is taken in " + shared + " instead."))
        << prompter.msgBoxTexts()[0].toStdString();
    prompter.clear();
    EXPECT_FALSE(kxgui::startUp(o));
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList{"Application already running!"});
    main.reset();
    flushDeletes();

    if (::geteuid() == 0) {
        // Another user's file under this user's name, held by that user.
        const QString planted = QDir(shared).filePath(mine);
        ASSERT_EQ(::chown(QFile::encodeName(planted).constData(), ::geteuid() + 1, 0), 0);
        LockHolder planter(planted);
        ASSERT_TRUE(planter.holding());
        prompter.clear();
        main = kxgui::startUp(o);
        ASSERT_TRUE(main);
        ASSERT_EQ(prompter.msgBoxTexts().size(), 1);
        EXPECT_TRUE(prompter.msgBoxTexts()[0].endsWith("It cannot be taken in " + shared +
                                                      " either (the lock file belongs to another user).\r\n"
                                                      "A second start of the program will not be refused."))
            << prompter.msgBoxTexts()[0].toStdString();
    }
}

} // namespace
} // namespace kx::test
