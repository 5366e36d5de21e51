#pragma once
// The decoding behind the hex converter: two full-status answers of a 5180x
// chip (GetFullStatus1 and GetFullStatus2, hex text) to the texts and colours of
// the window's fields. Both answers are converted and checked completely before
// any field is decided, so a bad answer changes nothing.
#include <QString>
#include <QStringList>
#include <array>

namespace kxgui {

// Bytes 0 to 9 of one answer; 0 and 9 are never read and stay 0.
using FullStatusBytes = std::array<quint8, 10>;

// Tokens 1 to 8 of an answer (split at single blanks; an empty token is 0).
// Raises kx::Error 9 when fewer than nine tokens reach the first missing one,
// 13 for a token that is not hexadecimal, 6 for one above FF.
FullStatusBytes convertFullStatusAnswer(const QString &answer);

// The decoder's thirty value tables as texts, built by the window's Init.
struct FullStatusTables {
    QStringList current;
    QStringList stepMode;
    std::array<QStringList, 4> vmax;
    std::array<QStringList, 16> vmin;
    std::array<QStringList, 4> acc;
    QStringList minSamples, absThr, delThr, fs2StallEn;

    static FullStatusTables build();
};

struct StatusText {
    QString text;
    qint32 color;  // 0x00BBGGRR or a system colour, as the property adapter takes it
};

inline constexpr qint32 kStatusRed = 0x0000FF;
inline constexpr qint32 kStatusOrange = 0x0080FF;
inline constexpr qint32 kStatusCyan = 0xFFFF00;
inline constexpr qint32 kStatusWindow = qint32(0x80000005);

struct FullStatus {
    int stepModeIndex = 0;
    int vmaxIndex = 0;
    // First answer.
    QString address, stepMode, irun, ihold, vmax, vmaxUnit, vmin, acc, accShape, shaft;
    StatusText battery, digiSupply, elecDefect, tempMan;
    QString motion, esw, absThr, delThr;
    // Second answer.
    QString fs2StallEn, minSamples, enDC100, pwmJit, stall, actPos;
};

// Raises the conversion errors above, or 9 for a lookup beyond its table (an
// Acc code the Vmax range lacks; any lookup before the tables were built).
FullStatus decodeFullStatus(const QString &first, const QString &second, const FullStatusTables &tables);

} // namespace kxgui
