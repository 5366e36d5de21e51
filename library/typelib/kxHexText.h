#pragma once
// The one reading of a hex number that a user or a file wrote as a whole, for
// every text that becomes a byte on a bus or a register: blanks around it,
// then hex digits only, with an optional trailing "h" ("5A", "5ah", "005A").
// Any other text ("", "ZZ", "0x5A", "1G", "5 A", "&H5A") is refused, never
// read as the value of its leading digits. And the tokens of a hex-text frame,
// for every reader that counts or splits a frame's bytes.
#include <QString>
#include <QStringList>

namespace UtiLib {

// False for a text that is no such number and for a value above maximum;
// *value is then left as it was.
bool ReadHexNumber(const QString &text, qint64 maximum, qint64 *value);
// ReadHexNumber up to FF.
bool ReadHexByte(const QString &text, quint8 *value);
// What separates the tokens of a hex-text frame: a blank or a comma (a run of
// them counts as one; a tab separates nothing).
bool IsHexFrameSeparator(QChar c);
// The tokens of a hex-text frame as the frame reader takes them: no token is
// empty ("3C,80, 81 80," is four tokens). Whether each token is a byte is
// ReadHexByte's to say.
QStringList HexFrameTokens(const QString &text);
// The message for a box whose text ReadHexByte refuses: what the box holds,
// the text, and what is expected.
QString HexByteRefusal(const QString &what, const QString &text);

} // namespace UtiLib
