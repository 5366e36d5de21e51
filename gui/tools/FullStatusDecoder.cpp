/*
 * Turns the text of two chip answers into the display strings and colours of one result struct.
 * Each answer is first split into eight checked bytes; shifts and masks then cut codes out of
 * those bytes, and the codes pick entries from the prepared text tables or cases in the small
 * wording functions. The step mode and Vmax codes are worked out early because later lookups
 * depend on them. Failures leave as raised errors, so a caller gets either a complete result or
 * none.
 */
#include "FullStatusDecoder.h"

#include "RegisterTables.h"
#include "kxError.h"

namespace kxgui {

namespace rt = regtables;

namespace {

const QString kSource = QStringLiteral("frm5180xHexConverter");

// Marked as not returning, so the callers need no value after it; this holds only while
// kx::Error::raise leaves by throwing.
[[noreturn]] void fail(long number) { kx::Error::raise(number, kSource); }

// Gives -1 for anything but an ASCII hex digit, so a sign or a "0x" prefix makes the token a type
// mismatch.
int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// Leading zeros are harmless, as the value is limited and not the length: "00FF" gives 255. "1FF"
// overflows, while "1FFG" is a type mismatch, because the stray character is met before the
// overflow is raised.
quint8 tokenToByte(QStringView token) {
    if (token.isEmpty())
        return 0;
    int value = 0;
    bool tooBig = false;
    for (QChar c : token) {
        const int d = hexDigit(c);
        if (d < 0)
            fail(kx::errTypeMismatch);
        value = value * 16 + d;
        if (value > 0xFF) {
            tooBig = true;  // keep reading: a later stray character is a type mismatch
            // Pinning the value just above the limit keeps a very long token from overflowing the
            // int, and any further digit still lands above 0xFF.
            value = 0x100;
        }
    }
    if (tooBig)
        fail(kx::errOverflow);
    return quint8(value);
}

// The reference points into the caller's table, so that table must outlive its use. A
// default-constructed FullStatusTables has empty lists, so every index fails here instead of
// reading outside the list.
const QString &at(const QStringList &table, int i) {
    if (i < 0 || i >= table.size())
        fail(kx::errSubscriptOutOfRange);
    return table.at(i);
}

template <size_t N> QStringList texts(const std::array<std::string_view, N> &a) {
    QStringList l;
    // The length is passed along because a string_view does not promise a terminating zero.
    for (auto t : a)
        l.append(QString::fromUtf8(t.data(), qsizetype(t.size())));
    return l;
}

template <typename R> QStringList numbers(const R &values) {
    QStringList l;
    for (int v : values)
        l.append(QString::number(v));
    return l;
}

StatusText battery(int key) {
    switch (key) {
    case 1:
        return {QStringLiteral("Vbb <= UV2 (Battery Stop Voltage)\r\nNo Motion => No Steploss\r\n"
                               "Motor Shutdown (Motion Disabled)"),
                kStatusRed};
    case 4:
        return {QStringLiteral("Step loss due to under voltage, over current, open circuit or stall"), kStatusRed};
    case 5:
        return {QStringLiteral("Vbb <= UV2 (Battery Stop Voltage)\r\nMotion was Ongoing=> Steploss!!!\r\n"
                               "Hardstop!\r\nMotor Shutdown (Motion Disabled)"),
                kStatusRed};
    default:
        return {QStringLiteral("OK"), kStatusWindow};
    }
}

// Called only when the defect bit of byte 5 is set, so a key of 0, with none of the specific
// causes flagged, is what ends up as the open circuit text.
QString defect(int key) {
    switch (key) {
    case 1: return QStringLiteral("Charge Pump failure!");
    case 4: return QStringLiteral("Over Current Coil Y!");
    case 5: return QStringLiteral("Over Current Coil Y and Charge Pump Failure!");
    case 8: return QStringLiteral("Over Current Coil X!");
    case 9: return QStringLiteral("Over Current Coil X and Charge Pump Failure!");
    case 12: return QStringLiteral("Over Current Coil X and Coil Y!");
    case 13: return QStringLiteral("Over Current Coil X and Coil Y! Charge Pump Failure");
    default: return QStringLiteral("Open circuit!");
    }
}

// The key is the whole low nibble of byte 5; combinations without a case of their own, 0 among
// them, read as normal temperature.
StatusText temperature(int key) {
    switch (key) {
    case 1: return {QStringLiteral("Low Temperature (< Tlow)!"), kStatusCyan};
    case 4: return {QStringLiteral("Post Thermal Warning (< 145 degrees)"), kStatusOrange};
    case 6: return {QStringLiteral("Thermal Warning (> 145 degrees)!"), kStatusRed};
    case 12: return {QStringLiteral("Post Thermal Shutdown 2 (< 145 degrees)"), kStatusOrange};
    case 14: return {QStringLiteral("Post Thermal Shutdown 2 (< 155 degrees)"), kStatusOrange};
    case 15: return {QStringLiteral("Thermal Shutdown (> 155 degrees)"), kStatusRed};
    default: return {QStringLiteral("Normal Temperature"), kStatusWindow};
    }
}

QString motion(int key) {
    switch (key) {
    case 1: return QStringLiteral("Inner Motion Acceleration");
    case 2: return QStringLiteral("Inner Motion Deceleration");
    case 3: return QStringLiteral("Inner Motion Maximum Speed");
    case 4: return QStringLiteral("Outer Motion Acceleration");
    case 5: return QStringLiteral("Outer Motion Deceleration");
    case 6: return QStringLiteral("Outer Motion Maximum Speed");
    default: return QStringLiteral("Stop");
    }
}

// The key carries the stall flag in bit 0 and the three bits of byte 8 that no
// other field reads in bits 3..1; a set flag never reads as "no stall".
QString stall(int key) {
    switch (key) {
    case 3: return QStringLiteral("Stall detected (Back EMF above Delta threshold)!");
    case 5: return QStringLiteral("Stall detected (Back EMF below Delta threshold)!");
    case 9: return QStringLiteral("Stall detected (Back EMF below Absolute threshold)!");
    default: return (key & 1) ? QStringLiteral("Stall detected") : QStringLiteral("No stall detected");
    }
}

QString enabledText(bool on) { return on ? QStringLiteral("Enabled") : QStringLiteral("Disabled"); }

} // namespace

FullStatusBytes convertFullStatusAnswer(const QString &answer) {
    // Empty parts are kept by the split, so two blanks in a row yield an empty token that counts
    // as byte 0 and moves the later tokens up one place. Token 0 is skipped unchecked, and so is
    // whatever follows token 8. The views point into the answer, which outlives them here.
    const QList<QStringView> tokens = QStringView(answer).split(u' ');
    FullStatusBytes bytes{};
    for (int k = 1; k <= 8; ++k) {
        if (k >= tokens.size())
            fail(kx::errSubscriptOutOfRange);
        bytes[size_t(k)] = tokenToByte(tokens.at(k));
    }
    return bytes;
}

FullStatusTables FullStatusTables::build() {
    FullStatusTables t;
    t.current = numbers(rt::kDecoderCurrent);
    t.stepMode = texts(rt::kStepModeTexts);
    for (size_t i = 0; i < 4; ++i)
        t.vmax[i] = numbers(rt::kVmaxStepMode[i]);
    for (size_t i = 0; i < 16; ++i)
        t.vmin[i] = numbers(rt::kVmin[i]);
    // These four lists differ in length (10, 14, 16 and 16 entries), so the size check at lookup
    // decides which Acc codes are valid.
    for (size_t i = 0; i < 4; ++i)
        t.acc[i] = numbers(rt::kAcc[i]);
    t.minSamples = texts(rt::kDecoderMinSamples);
    t.absThr = texts(rt::kDecoderAbsThr);
    t.delThr = texts(rt::kDecoderDelThr);
    t.fs2StallEn = texts(rt::kDecoderFS2StallEn);
    return t;
}

FullStatus decodeFullStatus(const QString &first, const QString &second, const FullStatusTables &tables) {
    const FullStatusBytes a = convertFullStatusAnswer(first);
    FullStatus s;

    s.address = QString::number(a[1] & 0x7F);
    // The step mode sits in the bits of byte 4 that the chip's SetMotorParam
    // frame gives it; no other field reads them.
    s.stepModeIndex = (a[4] >> 5) & 3;
    s.stepMode = at(tables.stepMode, s.stepModeIndex);
    s.irun = at(tables.current, a[2] >> 4);
    s.ihold = at(tables.current, a[2] & 0x0F);
    // The Vmax code selects the rows for Vmin and Acc too. With byte 3 = 0xF2 and byte 4 = 0x35,
    // the step mode is 1 and the Vmax code 15, giving Vmax 3891, Vmin 57 (row 15, code 2) and Acc
    // 8848 (table 3, code 5).
    const int vmaxIndex = a[3] >> 4;
    s.vmax = at(tables.vmax.at(size_t(s.stepModeIndex)), vmaxIndex);
    s.vmaxUnit = s.stepModeIndex == 0 ? QStringLiteral("Half-step/s") : QStringLiteral("Micro-step/s");
    s.vmaxIndex = vmaxIndex;
    s.vmin = at(tables.vmin.at(size_t(vmaxIndex)), a[3] & 0x0F);
    // Vmax code 0 uses the ten-entry table, so an Acc code of 10 or more raises the subscript
    // error there.
    s.acc = at(tables.acc.at(size_t(rt::accTableOf(vmaxIndex))), a[4] & 0x0F);
    s.accShape = (a[4] & 0x80) ? QStringLiteral("Motion at Vmin without acceleration.")
                               : QStringLiteral("Normall acceleration from Vmin to Vmax.");
    s.shaft = (a[4] & 0x10) ? QStringLiteral("MOTXN is positive pin of the Xcoil, MOTXP is negative pin.")
                            : QStringLiteral("MOTXP is positive pin of the Xcoil, MOTXN is negative pin.");
    // The mask 5 keeps bits 4 and 6 of byte 5 and drops bits 5 and 7, which the defect and digital
    // supply fields read. A byte of 0x70 therefore still gives key 5.
    s.battery = battery((a[5] >> 4) & 5);
    s.digiSupply = ((a[5] >> 4) & 8) ? StatusText{QStringLiteral("Digital Supply Reset!"), kStatusRed}
                                     : StatusText{QStringLiteral("OK"), kStatusWindow};
    s.elecDefect = (a[5] & 0x20) ? StatusText{defect(a[6] & 0x0D), kStatusRed}
                                 : StatusText{QStringLiteral("No Electrical Defect"), kStatusWindow};
    s.tempMan = temperature(a[5] & 0x0F);
    s.motion = motion(a[6] >> 5);
    s.esw = (a[6] & 0x10) ? QStringLiteral("External Switch closed") : QStringLiteral("External Switch open");
    const int stallFlag = a[6] & 1;
    s.absThr = at(tables.absThr, a[8] >> 4);
    s.delThr = at(tables.delThr, a[8] & 0x0F);

    // The second answer is converted only after the first is fully decoded, so when both are bad
    // the error of the first is the one reported.
    const FullStatusBytes b = convertFullStatusAnswer(second);
    s.fs2StallEn = at(tables.fs2StallEn, b[7] >> 5);
    s.minSamples = at(tables.minSamples, (b[8] >> 2) & 7);
    s.enDC100 = enabledText(b[8] & 0x02);
    s.pwmJit = enabledText(b[8] & 0x01);
    // With byte 8 = 0x40 the top three bits are 2, which shift to 4; a set flag makes the key 5.
    s.stall = stall(((b[8] >> 5) << 1) | stallFlag);
    // The two bytes, high one first, form a signed 16-bit position: 0xFF and 0x38 give 0xFF38,
    // shown as -200. Without the narrowing to qint16 it would read 65336.
    s.actPos = QString::number(qint16(quint16((b[2] << 8) | b[3])));
    return s;
}

} // namespace kxgui
