/*
 * Formats an assigned identifier's fields as one log text, bytes as two hex digits and Broad in
 * decimal; the quote before the description stays open.
 */
#include "clsM801AssignedId.h"

namespace kxgui {

namespace {

QString hex2(quint8 v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); }

} // namespace

QString clsM801AssignedId::List() const {
    return QStringLiteral("Id=") + hex2(m_id) + QStringLiteral("h; Adr=") + hex2(m_adr) + QStringLiteral("h; Broad=") +
           QString::number(m_broad) + QStringLiteral("h; Cmd=") + hex2(m_cmd) + QStringLiteral("h; ROMptr=") +
           hex2(m_romPtr) + QStringLiteral("h '") + m_description;
}

} // namespace kxgui
