#pragma once
// The I2C commander's frames as hex text, built from field values: the frame
// head, the four parameter frames in both layouts, the OTP frames with their
// checked address and data, and the position step. Pure functions, so each
// layout is tested as a table apart from the window.
#include <QString>

namespace kxgui::m801 {

// Upper-case hex without leading zeros ("6", "AE"); the master reads a
// one-digit token as its value.
QString hex(qint64 value);
// Two digits at least ("06").
QString hex2(qint64 value);

// Address byte of a motor address: twice the address, low eight bits Or'ed with
// 0xC0 (0 gives C0, 31 gives FE).
int addressByte(int motorAddress);
// "C0 81": address byte and command byte.
QString frameHead(int motorAddress, int command);

struct MotorParam {
    int irun = 0, ihold = 0, vmax = 0, vmin = 0;
    int stepMode = 0, acc = 0, secPos = 0;
    int secEn = 0, accShape = 0, shaft = 0, pwmJEn = 0, pwmFreq = 0;
};
struct DualPositioning {
    int vmax = 0, vmin = 0;
    int pos1H = 0, pos1L = 0, pos2H = 0, pos2L = 0;
};
struct StallParam {
    int minSamples = 0, absThr = 0, delThr = 0, fs2StallEn = 0, enDC100 = 0, pwmJEn = 0;
};

QString setPositionFrame(const QString &head, int positionH, int positionL);
// n1a selects the eight-byte layout with SecEn; otherwise the nine-byte layout
// with PWMFreq and PWMJEn.
QString setMotorParamFrame(const QString &head, const MotorParam &m, bool n1a);
// n1a puts the second position first.
QString setDualPositioningFrame(const QString &head, const DualPositioning &d, bool n1a);
// One layout whatever N1A says; the motor fields come from SetMotorParam's panel.
QString setStallParamFrame(const QString &head, const MotorParam &m, const StallParam &s);

// The OTP cells of the I2C chips (and of the LIN chips but the 51807).
constexpr int kOtpCells = 8;
// The OTP address of a box text: a decimal 0 to cells - 1, else error 5 with a
// text naming the box's content. Only these reach the chip, so a zap never hits
// a cell other than the one shown.
int otpAddress(const QString &text, int cells = kOtpCells);
// The number of an OTP address text as otpAddress reads it: decimal digits,
// no sign; false for any other text. The range is not looked at.
bool readOtpAddress(const QString &text, int *address);
// Whether otpAddress takes the text, and the address it takes.
bool isOtpAddress(const QString &text, int cells, int *address = nullptr);
// The OTP data byte: exactly one or two hex digits, else error 5.
int otpData(const QString &text);
// Whether otpData takes the text.
bool isOtpData(const QString &text);
// head, FF FF, F8 Or address, data, FF FF.
QString otpFrame(const QString &head, int otpAddress, int data);

// The position after a step of increment (rounded, halves to the even
// neighbour; negative allowed) down ("-") or up ("+"), saturating at 0000 and
// FFFF, as four hex digits.
QString stepPosition(qint64 position, double increment, bool up);

} // namespace kxgui::m801
