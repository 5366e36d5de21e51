// The program itself, launched as a user launches it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace kx::test {
namespace {

#ifdef KX_GUI_EXE

// Twice from a folder of its own: the first run writes the default settings
// files, the second reads them. Each shows its window, then ends without an
// error (the start-up report ends it once the window is shown). Under the
// sanitizers this is the start-up with its helper thread as users get it. The
// first finds an empty lock file, as an instance that died while writing it
// leaves one, the second the lock file that the first left.
TEST(ProgramLaunchTest, TwoRunsFromOneFolderShowTheWindowAndEndCleanly) {
    QTemporaryDir folder;
    QTemporaryDir lockFolder;
    ASSERT_TRUE(folder.isValid() && lockFolder.isValid());
    QFile emptyLock(QDir(lockFolder.path()).filePath(QStringLiteral("ZEPH-5180x_EvalKit_GUI.lock")));
    ASSERT_TRUE(emptyLock.open(QIODevice::WriteOnly));
    emptyLock.close();
    const QString exe = QDir(folder.path()).filePath(QStringLiteral("ZEPH-5180x_EvalKit_GUI"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KX_GUI_EXE), exe));
    QFile::setPermissions(exe, QFile::permissions(exe) | QFileDevice::ExeOwner);

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KXGUI_STARTUP_REPORT"), QStringLiteral("1"));
        env.insert(QStringLiteral("KXGUI_LOCK_DIR"), lockFolder.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(exe, {});
        ASSERT_TRUE(p.waitForFinished(120000));
        const QByteArray err = p.readAllStandardError();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
        EXPECT_TRUE(err.contains("kxgui-startup shown")) << err.toStdString();
        EXPECT_TRUE(err.contains("kxgui-startup ended")) << err.toStdString();
        const QStringList saved =
            QDir(folder.path()).entryList({QStringLiteral(".*_default.kxC")}, QDir::Files | QDir::Hidden);
        EXPECT_EQ(saved.size(), 5) << saved.join(' ').toStdString();
    }
}

#endif

} // namespace
} // namespace kx::test
