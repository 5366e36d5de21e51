// Where the lock against a second start lands as the user's environment names
// its folders, and a second start from another folder.
#include "MainWindowTestSupport.h"
#include "kxTestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kx::test {
namespace {

using StartUpLockFoldersTest = MainWindowTest;

// The environment variable for the life of the object; a null value unsets it.
class Environment {
public:
    Environment(const char *name, const QString &value) : m_name(name), m_saved(qgetenv(name)), m_was(qEnvironmentVariableIsSet(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }
    ~Environment() {
        if (m_was)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;

private:
    const char *m_name;
    QByteArray m_saved;
    bool m_was;
};

// The lock's folders as a user's environment names them, with $TMPDIR or the
// lock folder missing: the lock file lands in a folder no current folder
// moves, what failed is said by name, and a second start from another
// folder is refused. The system's temporary folder is a test folder here, so
// that no lock of a real instance is touched.
TEST_F(StartUpLockFoldersTest, TheLockStaysPutWhereverTheProgramIsStartedFrom) {
    const QString existingLockFolder = tempPath("lock");
    const QString tmpdir = tempPath("tmp");
    const QString runtime = tempPath("run");
    const QString system = tempPath("system tmp");
    for (const QString &f : {existingLockFolder, tmpdir, runtime, system})
        ASSERT_TRUE(QDir().mkpath(f));
    const QString missingLockFolder = tempPath("missing lock");
    const QString missingTmpdir = tempPath("missing tmp");
    const QString missingRuntime = tempPath("missing run");
    const QString own = kxgui::instanceLockFileName(false);
    const QString users = kxgui::instanceLockFileName(true);
    const QString notTaken = QStringLiteral("The lock against a second start of the program could not be taken in ");
    const QString noFolder = QStringLiteral(" (the folder does not exist).");
    const struct {
        const char *name;
        QString lockFolder;  // as KXGUI_LOCK_DIR names it
        QString runtime;     // XDG_RUNTIME_DIR; null: unset
        QString tmpdir;      // TMPDIR; null: unset
        QString lockFile;
        QString said;        // empty: nothing
    } cases[] = {
        {"the lock folder and $TMPDIR missing", missingLockFolder, QString(), missingTmpdir, system + "/" + users,
         notTaken + missingLockFolder + noFolder + "\r\nIt cannot be taken in " + missingTmpdir +
             " either (the folder does not exist).\r\nIt is taken in " + system + " instead."},
        {"the lock folder missing", missingLockFolder, runtime, tmpdir, tmpdir + "/" + users,
         notTaken + missingLockFolder + noFolder + "\r\nIt is taken in " + tmpdir + " instead."},
        {"$TMPDIR missing", existingLockFolder, QString(), missingTmpdir, existingLockFolder + "/" + own, QString()},
        {"no runtime folder, $TMPDIR missing", QString(), QString(), missingTmpdir, system + "/" + users,
         notTaken + missingTmpdir + noFolder + "\r\nIt is taken in " + system + " instead."},
        {"no runtime folder, no $TMPDIR", QString(), QString(), QString(), system + "/" + users, QString()},
        {"no runtime folder", QString(), QString(), tmpdir, tmpdir + "/" + users, QString()},
        {"the runtime folder and $TMPDIR missing", QString(), missingRuntime, missingTmpdir, system + "/" + users,
         notTaken + missingRuntime + noFolder + "\r\nIt cannot be taken in " + missingTmpdir +
             " either (the folder does not exist).\r\nIt is taken in " + system + " instead."},
        {"the runtime folder, $TMPDIR missing", QString(), runtime, missingTmpdir, runtime + "/" + own, QString()},
        {"a relative runtime folder is none", QString(), "run", tmpdir, tmpdir + "/" + users, QString()},
        {"a relative $TMPDIR", QString(), QString(), "tmp", system + "/" + users,
         notTaken + "tmp (its name is relative to the current folder).\r\nIt is taken in " + system + " instead."},
        {"a relative lock folder", "lock", QString(), tmpdir, tmpdir + "/" + users,
         notTaken + "lock (its name is relative to the current folder).\r\nIt is taken in " + tmpdir + " instead."},
    };
    const QString startedIn = QDir::currentPath();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Environment runtimeVariable("XDG_RUNTIME_DIR", c.runtime);
        const Environment tmpdirVariable("TMPDIR", c.tmpdir);
        auto o = options();
        o.lockFolder = c.lockFolder;
        o.systemTemporaryFolder = system;
        // Started from one folder that holds a "lock", "run" and "tmp" of its
        // own, then again from another.
        ASSERT_TRUE(QDir::setCurrent(tempDir.path()));
        prompter.clear();
        main = kxgui::startUp(o);
        ASSERT_TRUE(main);
        EXPECT_EQ(prompter.msgBoxTexts(), c.said.isEmpty() ? QStringList() : QStringList{c.said});
        EXPECT_TRUE(QFileInfo::exists(c.lockFile)) << c.lockFile.toStdString();
        for (const QString &cwd : {tempDir.path(), existingLockFolder, tmpdir, runtime, system}) {
            for (const QString &name : {own, users}) {
                const QString path = cwd + "/" + name;
                if (path != c.lockFile) {
                    EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
                }
            }
        }
        ASSERT_TRUE(QDir::setCurrent(system));
        prompter.clear();
        EXPECT_FALSE(kxgui::startUp(o));
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList{"Application already running!"});
        ASSERT_TRUE(QDir::setCurrent(startedIn));
        main.reset();
        flushDeletes();
        QFile::remove(c.lockFile);
    }
}

} // namespace
} // namespace kx::test
