#pragma once
// The program's start: one function that main() and the tests call.
#include "kxMainMDI.h"

#include <QString>
#include <memory>

namespace kxgui {

struct StartUpOptions {
    // Folder of the single-instance lock; empty: the user's runtime folder
    // ($XDG_RUNTIME_DIR), or none when that is not set.
    QString lockFolder;
    // Where the lock goes when that folder cannot hold it; empty: the
    // temporary folder, $TMPDIR, and when that cannot hold it either
    // systemTemporaryFolder. Its lock file is the user's own.
    QString fallbackLockFolder;
    QString systemTemporaryFolder = QStringLiteral("/tmp");
    kxMainMDI::Setup setup;
};

// The name of the single-instance lock file; in a folder that all users share
// (the fallback, the temporary folder) it carries the user's id.
QString instanceLockFileName(bool sharedFolder);

// The commanders of the product build.
CommanderFactories productCommanders();

// Gives every window the program's icon. Refuses a second instance
// ("Application already running!", nullptr) when a running instance holds the
// lock; a lock file that no running process holds is taken over, whatever it
// holds. Otherwise creates the main window and loads it. A lock folder that
// cannot hold the lock file is said with its reason, and the lock is taken in
// the fallback folder, or not at all. Errors of the load reach the caller as
// kx::Error.
std::unique_ptr<kxMainMDI> startUp(StartUpOptions options);

// Exit code of a start refused because another instance runs.
constexpr int kRefusedSecondStart = 2;

// startUp for main(): an error escaping the load is shown as "number:
// description" and gives exit code 1; a refused second start gives
// kRefusedSecondStart and no window.
int startUpOrExplain(StartUpOptions options, std::unique_ptr<kxMainMDI> &main);

// main(): QApplication, start-up, event loop. An error escaping the load is
// shown as "number: description" and ends the program with code 1, a refused
// second start with kRefusedSecondStart. With the
// environment variable KXGUI_STARTUP_REPORT set, the loading phases are
// written to stderr and the program ends once its window is shown, reporting
// the end of its shut-down too;
// KXGUI_LOCK_DIR names another folder for the single-instance lock.
int runProgram(int argc, char **argv);

} // namespace kxgui
