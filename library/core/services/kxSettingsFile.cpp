/*
 * Hands out stored lines one at a time.
 */
#include "kxSettingsFile.h"

#include "kxError.h"

QString kxSettingsFile::readLine() {
    // Raised before m_next moves, so a failed read consumes nothing.
    if (atEnd())
        kx::Error::raise(kx::errInputPastEnd, QStringLiteral("kxSettingsFile"));
    return m_lines.at(m_next++);
}
