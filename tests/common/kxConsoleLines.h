#pragma once
// The lines of the library's log console, for tests that compare what was logged.
#include "core/windows/frmWinQuillCC.h"
#include "kxLineListModel.h"

#include <QStringList>

namespace kx::test {

inline QStringList consoleLines() {
    frmWinQuillCC *w = logConsole().window();
    return w ? w->lines().lines() : QStringList();
}

inline void clearConsoleLines() {
    if (frmWinQuillCC *w = logConsole().window())
        w->lines().clear();
}

} // namespace kx::test
