#pragma once
// Small text helpers shared by the core's sources.
#include <QByteArray>
#include <QString>

#include "kxTextFile.h"

namespace kx::gpib {

using kx::kCrLf;
// The one format of every VISA write: the command goes in as an argument, so a
// "%" in it is sent as it stands.
inline const QByteArray kLineFormat = QByteArrayLiteral("%s\n");
// Longest reply the core keeps.
constexpr int kMaxReplyBytes = 65536;

// An address in log and device-file lines: a blank in front of a number that is
// not negative.
inline QString blankLed(int adr) {
    return adr < 0 ? QString::number(adr) : QLatin1Char(' ') + QString::number(adr);
}

// The text with every NUL, LF and CR removed.
QString withoutLineEnds(const QString &text);

} // namespace kx::gpib
