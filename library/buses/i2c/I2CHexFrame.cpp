/*
 * Splits parsed frame text into address byte and data, and turns bytes back into text.
 */
#include "buses/i2c/I2CHexFrame.h"

#include "core/runtime/UtiLib.h"

#include <QStringList>

namespace kx::i2c {

HexFrame parseHexFrame(const QString &text) {
    HexFrame frame;
    QByteArray bytes;
    frame.refused = !UtiLib::ParseHexFrame(text, bytes);
    // With no bytes parsed, addressByte stays 0.
    if (!bytes.isEmpty()) {
        frame.addressByte = quint8(bytes.at(0));
        frame.data = bytes.mid(1);
    }
    return frame;
}

QString hexBytesNoPad(const QByteArray &bytes) {
    QStringList parts;
    parts.reserve(bytes.size());
    // The quint8 cast prevents sign extension: 0xFF gives "FF", 0x0A gives "A".
    for (char c : bytes)
        parts << QString::number(quint8(c), 16).toUpper();
    return parts.join(QLatin1Char(' '));
}

} // namespace kx::i2c
