#pragma once
// The program's start: one function that main() and the tests call.
#include <QString>
#include <memory>

namespace kxgui {

class kxMainMDI;

struct StartUpOptions {
    // Folder of the single-instance lock; empty: the user's runtime folder.
    QString lockFolder;
    // The plain 500 ms pause before the splash goes (tests leave it out).
    bool splashPause = true;
};

// Refuses a second instance ("Application already running!", nullptr);
// otherwise creates the main window and loads it. Errors of the load reach
// the caller as kx::Error.
std::unique_ptr<kxMainMDI> startUp(const StartUpOptions &options = {});

// main(): QApplication, start-up, event loop. An error escaping the load is
// shown as "number: description" and ends the program with code 1.
int runProgram(int argc, char **argv);

} // namespace kxgui
