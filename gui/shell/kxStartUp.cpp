#include "kxStartUp.h"

#include "kxError.h"
#include "kxMainMDI.h"
#include "kxPrompter.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace kxgui {
namespace {

const QString kTitle = QStringLiteral("ZEPH-5180x Evaluation Kit GUI");

QString lockPath(const StartUpOptions &options) {
    QString folder = options.lockFolder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("ZEPH-5180x_EvalKit_GUI.lock"));
}

} // namespace

std::unique_ptr<kxMainMDI> startUp(const StartUpOptions &options) {
    auto lock = std::make_unique<QLockFile>(lockPath(options));
    // A running instance's lock never ages into a stale one; a lock left by a
    // dead process is still taken over by tryLock.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        kx::prompter().msgBox(QStringLiteral("Application already running!"), kx::vbOKOnly, kTitle);
        return nullptr;
    }
    return std::make_unique<kxMainMDI>(std::move(lock));
}

int runProgram(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("ZEPH"));
    QApplication::setApplicationName(QStringLiteral("ZEPH-5180x_EvalKit_GUI"));
    std::unique_ptr<kxMainMDI> main;
    try {
        main = startUp();
    } catch (const kx::Error &e) {
        kx::prompter().msgBox(e.text(), kx::vbOKOnly, kTitle);
        return 1;
    }
    if (!main)
        return 0;
    main->show();
    return app.exec();
}

} // namespace kxgui
