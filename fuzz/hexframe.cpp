// The hex-text frame readers on any text: the I2C frame parser and the byte
// stream readers behind it and behind the panels' data boxes.
// MaxLen: 65536
#include "kxFuzz.h"

#include "buses/i2c/I2CHexFrame.h"
#include "core/runtime/UtiLib.h"

#include <cstdlib>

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
    kx::fuzz::resetPrompter();
    return 0;
}
