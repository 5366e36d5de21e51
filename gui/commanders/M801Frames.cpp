/*
 * Turns field values into the blank-separated hex text of the I2C frames. A builder takes a head
 * made by frameHead, packs several small fields into each byte by multiplying and adding, and
 * appends the bytes through join in the order they travel. OTP texts go the other way, in layers:
 * readOtpAddress parses, isOtpAddress adds the range, and otpAddress turns a refusal into an
 * error.
 */
#include "M801Frames.h"

#include "kxError.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace kxgui::m801 {

namespace {

QString join(const QString &head, std::initializer_list<QString> parts) {
    QStringList all{head};
    all.append(QStringList(parts));
    return all.join(QLatin1Char(' '));
}

[[noreturn]] void refuse(const QString &description) {
    throw kx::Error(kx::errInvalidArgument, description, QStringLiteral("frmM801Commands"));
}

} // namespace

QString hex(qint64 value) { return QString::number(value, 16).toUpper(); }

QString hex2(qint64 value) { return hex(value).rightJustified(2, QLatin1Char('0')); }

// The top two bits are forced on, so only the low five bits of the address survive: 32 doubles to
// 40h and gives C0h, the same byte as address 0.
int addressByte(int motorAddress) { return ((motorAddress * 2) & 0xFF) | 0xC0; }

QString frameHead(int motorAddress, int command) { return hex(addressByte(motorAddress)) + QLatin1Char(' ') + hex(command); }

QString setPositionFrame(const QString &head, int positionH, int positionL) {
    return join(head, {"FF", "FF", hex(positionH), hex(positionL), "FF", "FF"});
}

QString setMotorParamFrame(const QString &head, const MotorParam &m, bool n1a) {
    if (n1a) {
        // Nothing is cut to its width here, so each value must already fit its bits: an irun of 16
        // would give a three-digit byte. The 127 sets the seven bits below secEn.
        return join(head, {"FF", hex(m.secEn * 128 + 127), hex(m.irun * 16 + m.ihold), hex(m.vmax * 16 + m.vmin),
                           hex(m.accShape * 128 + m.stepMode * 32 + m.shaft * 16 + m.acc), hex(m.secPos)});
    }
    const int b1 = (m.irun % 16) * 16 + m.ihold % 16;
    const int b2 = (m.vmax % 16) * 16 + m.vmin % 16;
    // The position is split across b3 and b4: secPos 2A5h with shaft 1 and acc 3 gives 53h and
    // A5h. Its upper part is not cut, so secPos must stay below 800h.
    const int b3 = (m.secPos >> 8) * 32 + (m.shaft % 2) * 16 + m.acc % 16;
    const int b4 = m.secPos & 0xFF;
    // A2h holds the constant bits 7, 5 and 1; the fields take the other bits, so the sum cannot
    // carry. pwmFreq 1, accShape 0, stepMode 2 and pwmJEn 1 give EBh.
    const int b5 = 0xA2 + (m.pwmFreq % 2) * 64 + (m.accShape % 2) * 16 + (m.stepMode % 4) * 4 + m.pwmJEn % 2;
    return join(head, {"FF", "FF", hex(b1), hex(b2), hex(b3), hex(b4), hex(b5)});
}

QString setDualPositioningFrame(const QString &head, const DualPositioning &d, bool n1a) {
    if (n1a) {
        return join(head, {hex(d.pos2H), hex(d.pos2L), hex(d.vmax * 16 + d.vmin), hex(d.pos1H), hex(d.pos1L), "FF"});
    }
    const int v = (d.vmax % 16) * 16 + d.vmin % 16;
    return join(head, {"FF", "FF", hex(v), hex(d.pos1H), hex(d.pos1L), hex(d.pos2H), hex(d.pos2L)});
}

QString setStallParamFrame(const QString &head, const MotorParam &m, const StallParam &s) {
    const int s1 = (m.irun % 16) * 16 + m.ihold % 16;
    const int s2 = (m.vmax % 16) * 16 + m.vmin % 16;
    const int s3 = (s.minSamples % 8) * 32 + (m.shaft % 2) * 16 + m.acc % 16;
    const int s4 = (s.absThr % 16) * 16 + s.delThr % 16;
    // pwmJEn is taken from the stall values, not from the field of the same name in m.
    const int s5 = (s.fs2StallEn % 8) * 32 + (m.accShape % 2) * 16 + (m.stepMode % 4) * 4 + (s.enDC100 % 2) * 2 +
                   s.pwmJEn % 2;
    return join(head, {"FF", "FF", hex(s1), hex(s2), hex(s3), hex(s4), hex(s5)});
}

bool readOtpAddress(const QString &text, int *address) {
    const QString t = text.trimmed();
    bool ok = false;
    const int a = t.toInt(&ok, 10);
    // toInt accepts a sign, and "-0" would even pass the range check as 0.
    if (!ok || t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-')))
        return false;
    *address = a;
    return true;
}

bool isOtpAddress(const QString &text, int cells, int *address) {
    int a = 0;
    if (!readOtpAddress(text, &a) || a < 0 || a >= cells)
        return false;
    if (address)
        *address = a;
    return true;
}

int otpAddress(const QString &text, int cells) {
    int a = 0;
    if (!isOtpAddress(text, cells, &a))
        refuse(QStringLiteral("OTP address \"%1\" is not a number from 0 to %2").arg(text).arg(cells - 1));
    return a;
}

bool isOtpData(const QString &text) {
    const QString t = text.trimmed();
    // Checked digit by digit because toInt in base 16 would also take a 0x prefix or a sign;
    // otpData can then convert without asking for success.
    bool ok = !t.isEmpty() && t.size() <= 2;
    for (QChar c : t)
        ok = ok && QStringLiteral("0123456789ABCDEFabcdef").contains(c);
    return ok;
}

int otpData(const QString &text) {
    if (!isOtpData(text))
        refuse(QStringLiteral("OTP data \"%1\" is not one byte of one or two hex digits").arg(text));
    return text.trimmed().toInt(nullptr, 16);
}

// Only the low three address bits show through the Or: cell 5 gives FDh, while 8 would give F8h
// like cell 0.
QString otpFrame(const QString &head, int otpAddress, int data) {
    return join(head, {"FF", "FF", hex(otpAddress | 0xF8), hex(data), "FF", "FF"});
}

QString stepPosition(qint64 position, double increment, bool up) {
    // Rounded half to even (the default rounding mode), and saturated in
    // floating point first, so an increment far beyond 16 bits cannot wrap.
    const double inc = std::isnan(increment) ? 0.0 : std::clamp(std::nearbyint(increment), -1e6, 1e6);
    // From 16, an increment of 2.5 up rounds to 2 and gives 0012; 20 down reaches -4 and gives
    // 0000. NaN counts as no step.
    const double p = double(position) + (up ? inc : -inc);
    const qint64 v = qint64(std::clamp(p, 0.0, 65535.0));
    return hex(v).rightJustified(4, QLatin1Char('0'));
}

} // namespace kxgui::m801
