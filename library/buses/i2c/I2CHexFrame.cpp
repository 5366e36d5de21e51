#include "buses/i2c/I2CHexFrame.h"

#include "core/runtime/UtiLib.h"

#include <QStringList>

namespace kx::i2c {

HexFrame parseHexFrame(const QString &text) {
    HexFrame frame;
    QString stream = text;
    frame.addressByte = UtiLib::ParseByteFromHexStream(stream, false, &frame.refused);
    if (frame.refused)
        return frame;
    // Counting reads every remaining token, so a bad one is met (and shown) here once.
    const int count = UtiLib::CountBytesInHexStream(stream, &frame.refused);
    if (frame.refused)
        return frame;
    frame.data.reserve(count);
    for (int i = 0; i < count; ++i) {
        bool refused = false;
        frame.data.append(char(UtiLib::ParseByteFromHexStream(stream, false, &refused)));
        if (refused) {
            frame.refused = true;
            return frame;
        }
    }
    return frame;
}

QString hexBytesNoPad(const QByteArray &bytes) {
    QStringList parts;
    parts.reserve(bytes.size());
    for (char c : bytes)
        parts << QString::number(quint8(c), 16).toUpper();
    return parts.join(QLatin1Char(' '));
}

} // namespace kx::i2c
