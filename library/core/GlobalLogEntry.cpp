// Placeholder until the log console lands: lines go nowhere.
#include "GlobalLogEntry.h"

void GlobalLogEntry(const QString &) {}
