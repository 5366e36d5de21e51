#pragma once
// The library's one log entry point: hands a line to the library-wide log console.
#include <QString>

void GlobalLogEntry(const QString &text);
