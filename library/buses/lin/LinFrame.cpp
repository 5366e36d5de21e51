/*
 * Turns LIN frames, held as an identifier followed by data bytes, into what goes on the bus and
 * into the log. planFrame settles the checksum and the logged text, taking a calculated sum from
 * ClassicChecksum, which folds the bytes with ChecksumAdd. The functions keep no state, so they
 * can be called in any order.
 */
#include "kxLinFrame.h"

#include "FrameLog.h"

#include <QStringList>

namespace LinFrame {

// Parity goes above the six identifier bits, and old parity is masked off: 0x01 gives p0 = 1, p1 =
// 1, so 0xC1.
quint8 CalcProtectedId(quint8 id) {
    auto bit = [id](int n) { return (id >> n) & 1; };
    const int p0 = bit(0) ^ bit(1) ^ bit(2) ^ bit(4);
    const int p1 = 1 ^ (bit(1) ^ bit(3) ^ bit(4) ^ bit(5));
    return quint8((id & 0x3F) | (p0 << 6) | (p1 << 7));
}

quint8 ChecksumAdd(quint8 sum, quint8 byte) {
    int s = int(sum) + int(byte);
    // The carry returns to bit 0: 0xFF + 0x01 = 256 becomes 257, stored as 0x01.
    if (s > 255)
        s += 1;
    return quint8(s & 0xFF);
}

quint8 ClassicChecksum(const QByteArray &frame) {
    quint8 sum = 0;
    // Starts at 1 because the identifier is not summed; without data the result is 0xFF.
    for (int i = 1; i < frame.size(); ++i)
        sum = ChecksumAdd(sum, quint8(frame.at(i)));
    return quint8(sum ^ 0xFF);
}

int AnswerLength(quint8 id) {
    const int code = id & 0x3F;
    if (code < 32)
        return 1;
    if (code < 48)
        return 3;
    return 7;
}

QString FormatDataBytes(const QByteArray &data, int count, bool fromEnd) {
    // Clamping keeps both ends of the loop inside data.
    count = qBound(0, count, int(data.size()));
    const int first = fromEnd ? int(data.size()) - count : 0;
    QStringList parts;
    for (int i = first; i < first + count; ++i)
        parts << FrameLog::hexByte(quint8(data.at(i)));
    return parts.join(QLatin1Char(' '));
}

bool carriesChecksum(int frameLength, bool box) { return frameLength >= (box ? 2 : 1); }

bool sendable(int frameLength, bool box) { return !box || frameLength <= 1 || frameLength >= kBoxShortestFrame; }

Plan planFrame(const QByteArray &frame, qint16 checkSum) {
    Plan plan;
    plan.bytes = frame;
    if (frame.isEmpty())
        return plan;
    if (checkSum == kSumCalculate) {
        if ((quint8(frame.at(0)) & 0x3F) != kNoChecksumId) {
            const quint8 cs = ClassicChecksum(frame);
            plan.bytes.append(char(cs));
            plan.boxChecksum = cs;
        }
    } else if (checkSum != kSumOmit) {
        // Tested only after both special values, so neither can be refused here.
        if (checkSum < 0 || checkSum > 255) {
            plan.refused = true;
            plan.bytes.clear();
            return plan;
        }
        plan.bytes.append(char(checkSum));
        plan.boxChecksum = checkSum;
    }
    for (char b : std::as_const(plan.bytes))
        plan.sentText += QLatin1Char(' ') + FrameLog::hexByte(quint8(b));
    return plan;
}

} // namespace LinFrame
