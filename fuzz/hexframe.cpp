// The hex-text frame readers on any text: the I2C frame parser and the byte
// stream readers behind it and behind the panels' data boxes, and the strict
// reading of one hex number that every box of a byte goes through, the tokens
// as the dummy frame and the LIN commander count them, and the frame a replay
// takes from a log line. What they take is what was written: bytes read back
// from their own text are the same.
// MaxLen: 65536
#include "kxFuzz.h"

#include "FrameLog.h"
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
    // The tokens are the frame: read from them alone it is the same frame.
    const QStringList tokens = UtiLib::HexFrameTokens(text);
    for (const QString &t : tokens)
        if (t.isEmpty() || t.contains(QLatin1Char(' ')) || t.contains(QLatin1Char(',')))
            std::abort();
    QByteArray fromTokens;
    if (UtiLib::ParseHexFrame(tokens.join(QLatin1Char(' ')), fromTokens, &refusedAt) != whole || fromTokens != bytes)
        std::abort();
    if (whole && tokens.size() != bytes.size())
        std::abort();
    // A replay drops the master's marks only: a frame that was whole stays the
    // same frame, and the marks are gone after one pass.
    const QString replayed = FrameLog::frameToReplay(text);
    if (UtiLib::HexFrameTokens(replayed).size() != tokens.size() || FrameLog::frameToReplay(replayed) != replayed)
        std::abort();
    QByteArray fromReplayed;
    const bool replayedWhole = UtiLib::ParseHexFrame(replayed, fromReplayed, &refusedAt);
    if (whole && (!replayedWhole || fromReplayed != bytes))
        std::abort();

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
