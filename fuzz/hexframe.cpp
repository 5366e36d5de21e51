// The hex-text frame readers on any text: the I2C frame parser and the byte
// stream readers behind it and behind the panels' data boxes, and the strict
// reading of one hex number that every box of a byte goes through. What they
// take is what was written: bytes read back from their own text are the same.
// MaxLen: 65536
#include "kxFuzz.h"

#include "buses/i2c/I2CHexFrame.h"
#include "core/runtime/UtiLib.h"

#include <cstdlib>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte sizes the caller's buffer, as the panels pass fixed arrays.
    QByteArray buffer(data[0] % 64, '\0');
    const QString text = kx::fuzz::text(data + 1, size - 1);
    const kx::i2c::HexFrame frame = kx::i2c::parseHexFrame(text);
    (void)kx::i2c::hexBytesNoPad(frame.data);
    QString upper = text;
    if (UtiLib::HexStreamToBytes(upper, buffer) > buffer.size())
        std::abort();
    if (UtiLib::HexTextToBytes(text, buffer) > buffer.size())
        std::abort();
    UtiLib::CountBytesInHexStream(text);

    QByteArray bytes;
    QString refusedAt;
    const bool whole = UtiLib::ParseHexFrame(text, bytes, &refusedAt);
    if (whole != !frame.refused || (!whole && (!bytes.isEmpty() || refusedAt.isEmpty())))
        std::abort();
    if (whole) {
        QByteArray again;
        if (!UtiLib::ParseHexFrame(UtiLib::BytesToHexStream(bytes), again) || again != bytes)
            std::abort();
        if (!bytes.isEmpty() && (quint8(bytes.at(0)) != frame.addressByte || bytes.mid(1) != frame.data))
            std::abort();
    }
    quint8 byte = 0;
    if (UtiLib::ReadHexByte(text, &byte)) {
        quint8 back = 0;
        if (!UtiLib::ReadHexByte(UtiLib::HexPad(byte, 2), &back) || back != byte)
            std::abort();
    }
    qint64 number = -1;
    const qint64 maximum = data[0] & 1 ? 0xFFFF : std::numeric_limits<qint64>::max();
    if (UtiLib::ReadHexNumber(text, maximum, &number) && (number < 0 || number > maximum))
        std::abort();
    kx::fuzz::resetPrompter();
    return 0;
}
