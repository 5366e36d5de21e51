/*
 * Passes each text straight to the logentry method of kx::logConsole().
 */
#include "GlobalLogEntry.h"

#include "core/frmWinQuillCC.h"

void GlobalLogEntry(const QString &text) { kx::logConsole().logentry(text); }
