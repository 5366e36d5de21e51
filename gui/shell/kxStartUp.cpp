#include "kxStartUp.h"

#include "frmM801Commands.h"
#include "frmM801LiNCommands.h"
#include "kxError.h"
#include "kxGuiForms.h"
#include "kxInstanceLock.h"
#include "kxPrompter.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace kxgui {
namespace {

const QString kLockFileStem = QStringLiteral("ZEPH-5180x_EvalKit_GUI");

// The user's runtime folder; a relative name is none, as the folder's
// definition says.
QString runtimeFolder() {
    const QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return QDir::isAbsolutePath(folder) ? folder : QString();
}

bool sameFolder(const QString &a, const QString &b) {
    return QDir::cleanPath(QDir(a).absolutePath()) == QDir::cleanPath(QDir(b).absolutePath());
}

// The folders the lock is tried in, in this order, and whether all users'
// lock files meet there. The temporary folders are named here, not by
// QDir::tempPath(), which gives no folder at all for a $TMPDIR that is
// missing.
struct LockFolder {
    QString folder;
    bool shared;
};

QList<LockFolder> lockFoldersOf(const StartUpOptions &options) {
    QStringList temporary;
    // A $TMPDIR that cannot hold the lock is said like any other folder.
    if (const QString tmpdir = qEnvironmentVariable("TMPDIR"); !tmpdir.isEmpty())
        temporary << tmpdir;
    temporary << options.systemTemporaryFolder;
    const auto isTemporary = [&temporary](const QString &folder) {
        return std::any_of(temporary.cbegin(), temporary.cend(),
                           [&folder](const QString &t) { return sameFolder(t, folder); });
    };
    QList<LockFolder> folders;
    const auto add = [&folders](const QString &folder, bool shared) {
        if (std::none_of(folders.cbegin(), folders.cend(),
                         [&folder](const LockFolder &f) { return sameFolder(f.folder, folder); }))
            folders.append({folder, shared});
    };
    const QString first = options.lockFolder.isEmpty() ? runtimeFolder() : options.lockFolder;
    if (!first.isEmpty())
        add(first, isTemporary(first));
    if (!options.fallbackLockFolder.isEmpty())
        add(options.fallbackLockFolder, true);
    else
        for (const QString &t : temporary)
            add(t, true);
    return folders;
}

kxInstanceLock::Attempt takeLock(const QString &folder, bool shared) {
    // A lock name that the current folder completes is another file for a
    // start from another folder.
    if (!QDir::isAbsolutePath(folder)) {
        kxInstanceLock::Attempt a;
        a.reason = QStringLiteral("its name is relative to the current folder");
        return a;
    }
    return kxInstanceLock::take(QDir(folder).filePath(instanceLockFileName(shared)));
}

// What the first windows would otherwise wait for, prepared beside them: the
// image format plugins that reading the first picture loads, and the font
// database that measuring the first text fills. Both are shared by all threads
// under Qt's own locks, so the main thread that needs one first just waits for
// the helper to finish it.
class StartUpWarmer {
public:
    StartUpWarmer()
        : m_thread([] {
              readOnePicture();
              QFontDatabase::families();
          }) {}
    ~StartUpWarmer() { m_thread.join(); }
    StartUpWarmer(const StartUpWarmer &) = delete;
    StartUpWarmer &operator=(const StartUpWarmer &) = delete;

private:
    std::thread m_thread;
};

} // namespace

CommanderFactories productCommanders() {
    CommanderFactories f;
    f.i2c = [] { return new frmM801Commands; };
    f.lin = [] { return new frmM801LiNCommands; };
    return f;
}

QString instanceLockFileName(bool sharedFolder) {
    // Each user's instances lock a file of their own where all users' files meet.
    if (sharedFolder)
        return kLockFileStem + QLatin1Char('-') + QString::number(::geteuid()) + QStringLiteral(".lock");
    return kLockFileStem + QStringLiteral(".lock");
}

std::unique_ptr<kxMainMDI> startUp(StartUpOptions options) {
    // Only a lock that a running instance holds refuses the start. A folder
    // that cannot hold the lock file is said, and the lock goes to the next.
    const QList<LockFolder> folders = lockFoldersOf(options);
    kxInstanceLock::Attempt attempt;
    QString note;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QString where = QDir::toNativeSeparators(folders[i].folder);
        attempt = takeLock(folders[i].folder, folders[i].shared);
        if (attempt.outcome != kxInstanceLock::Outcome::CannotLock) {
            if (i > 0)
                note += QStringLiteral("\r\nIt is taken in ") + where + QStringLiteral(" instead.");
            break;
        }
        if (i == 0)
            note = QStringLiteral("The lock against a second start of the program could not be taken in ") + where +
                   QStringLiteral(" (") + attempt.reason + QStringLiteral(").");
        else
            note += QStringLiteral("\r\nIt cannot be taken in ") + where + QStringLiteral(" either (") +
                    attempt.reason + QStringLiteral(").");
    }
    if (attempt.outcome == kxInstanceLock::Outcome::CannotLock)
        note += QStringLiteral("\r\nA second start of the program will not be refused.");
    // Every window of the program, the library's panels and boxes included,
    // and the box that refuses a second start. Taken after the lock, which
    // needs no picture, so the pictures' plugins have a moment more to load.
    QApplication::setWindowIcon(programIcon());
    if (attempt.outcome == kxInstanceLock::Outcome::HeldByRunningInstance) {
        kx::prompter().msgBox(QStringLiteral("Application already running!"), kx::vbOKOnly, kxMainMDI::kTitle);
        return nullptr;
    }
    if (!note.isEmpty())
        kx::prompter().msgBox(note, kx::vbOKOnly | kx::vbExclamation, kxMainMDI::kTitle);
    auto main = std::make_unique<kxMainMDI>(std::move(attempt.lock), std::move(options.setup));
    main->Load();
    return main;
}

int startUpOrExplain(StartUpOptions options, std::unique_ptr<kxMainMDI> &main) {
    try {
        main = startUp(std::move(options));
        return main ? 0 : kRefusedSecondStart;
    } catch (const kx::Error &e) {
        main.reset();
        kx::prompter().msgBox(e.text(), kx::vbOKOnly, kxMainMDI::kTitle);
    } catch (const std::exception &e) {
        main.reset();
        kx::prompter().msgBox(QStringLiteral("0: ") + QString::fromLocal8Bit(e.what()), kx::vbOKOnly,
                              kxMainMDI::kTitle);
    }
    return 1;
}

int runProgram(int argc, char **argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    const StartUpWarmer warmer;  // done before the application goes
    QApplication::setOrganizationName(QStringLiteral("ZEPH"));
    QApplication::setApplicationName(QStringLiteral("ZEPH-5180x_EvalKit_GUI"));

    const bool report = qEnvironmentVariableIsSet("KXGUI_STARTUP_REPORT");
    auto say = [&sinceStart](const char *phase) {
        // printf would write the user's decimal comma, which the readers of
        // this report do not take.
        std::fprintf(stderr, "kxgui-startup %s %s\n", phase,
                     QByteArray::number(double(sinceStart.nsecsElapsed()) / 1e6, 'f', 3).constData());
        std::fflush(stderr);
    };

    StartUpOptions options;
    options.lockFolder = qEnvironmentVariable("KXGUI_LOCK_DIR");
    options.setup.commanders = productCommanders();
    if (report)
        options.setup.phase = say;

    std::unique_ptr<kxMainMDI> main;
    if (const int failed = startUpOrExplain(std::move(options), main))
        return failed;
    QObject::connect(main.get(), &kxMainMDI::ProgramEnded, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    main->show();
    if (report) {
        QTimer::singleShot(0, &app, [&] {
            say("shown");
            QCoreApplication::quit();
        });
    }
    const int code = app.exec();
    if (report) {
        main.reset();  // the shut-down, which saves the windows' settings
        say("ended");
    }
    return code;
}

} // namespace kxgui
