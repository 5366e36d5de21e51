#include "kxStartUp.h"

#include "frmM801Commands.h"
#include "frmM801LiNCommands.h"
#include "kxError.h"
#include "kxGuiForms.h"
#include "kxPrompter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <thread>

namespace kxgui {
namespace {

QString lockPath(const QString &lockFolder) {
    QString folder = lockFolder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("ZEPH-5180x_EvalKit_GUI.lock"));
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

std::unique_ptr<kxMainMDI> startUp(StartUpOptions options) {
    auto lock = std::make_unique<QLockFile>(lockPath(options.lockFolder));
    // A running instance's lock never ages into a stale one; a lock left by a
    // dead process is still taken over by tryLock.
    lock->setStaleLockTime(0);
    const bool first = lock->tryLock(0);
    // Every window of the program, the library's panels and boxes included,
    // and the box that refuses a second start. Taken after the lock, which
    // needs no picture, so the pictures' plugins have a moment more to load.
    QApplication::setWindowIcon(programIcon());
    if (!first) {
        kx::prompter().msgBox(QStringLiteral("Application already running!"), kx::vbOKOnly, kxMainMDI::kTitle);
        return nullptr;
    }
    auto main = std::make_unique<kxMainMDI>(std::move(lock), std::move(options.setup));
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
        std::fprintf(stderr, "kxgui-startup %s %.3f\n", phase, double(sinceStart.nsecsElapsed()) / 1e6);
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
