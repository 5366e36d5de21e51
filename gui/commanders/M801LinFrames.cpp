/*
 * Builds the LIN commander's frames as text, token by token, out of plain numbers. hex writes a
 * token without leading zeros and hex2 pads it to two digits; the builders differ in which of the
 * two they use, so swapping the helper changes the text of the frame. addressByte supplies the
 * address token wherever a broadcast is possible. The other functions choose captions, commands,
 * checksum modes and styles from their arguments alone.
 */
#include "M801LinFrames.h"

#include "FrameLog.h"
#include "clsLIN.h"
#include "kxHexText.h"

namespace kxgui::m801lin {

// A negative value goes through 32 bits, so -1 gives FFFFFFFF and not sixteen digits.
QString hex(qint64 value) { return QString::number(value < 0 ? quint32(value) : quint64(value), 16).toUpper(); }

QString hex2(qint64 value) { return FrameLog::hexByte(int(value)); }

// Address 0A gives 8A, and stays 0A when broad is 1; a broad value other than 1 counts as no
// broadcast.
int addressByte(int adr, int broad) { return broad == 1 ? (adr & 0x7F) : ((adr & 0x7F) | 0x80); }

QString BytesToHexText(const QList<int> &data) {
    QStringList tokens;
    for (int b : data)
        tokens << hex2(b);
    return tokens.join(QLatin1Char(' '));
}

QString BuildIdFrame(int adr, int broad, int command, int id, const QList<int> &data) {
    QString text = hex2(id) + QLatin1Char(' ') + hex2(command | 0x80) + QLatin1Char(' ') + hex2(addressByte(adr, broad)) +
                   QLatin1Char(' ');
    // hex does not cut a value to one byte, so the caller passes 0 to FF; without data the text
    // ends in the blank after the address.
    for (int b : data)
        text += QLatin1Char(' ') + hex(b);
    return text;
}

QString BuildShortIdFrame(int id, int first, int second) {
    return hex(id & 0x3F) + QLatin1Char(' ') + hex(first) + QLatin1Char(' ') + hex(second);
}

QString BuildMasterRequest(int adr, int broad, int command, const QList<int> &data) {
    QString text = QStringLiteral("3C 80 ") + hex2(command | 0x80) + QLatin1Char(' ') + hex2(addressByte(adr, broad));
    for (int b : data)
        text += QLatin1Char(' ') + hex2(b);
    return text;
}

QString BuildPreparationFrame(int adr, int id, int command) {
    return hex(id & 0xDF) + QLatin1Char(' ') + hex(command | 0x80) + QLatin1Char(' ') + hex(adr | 0x80);
}

QString BuildMasterRequestPadded(int adr, int broad, int command, bool noFill) {
    QString text =
        QStringLiteral("3C 80 ") + hex(command | 0x80) + QLatin1Char(' ') + hex(addressByte(adr, broad)) + QLatin1Char(' ');
    if (!noFill)
        text += QStringLiteral("FF FF FF FF FF");
    return text;
}

const QStringList &romPointerCaptions() {
    static const QStringList captions{
        QStringLiteral("General purp. 2bytes"), QStringLiteral("General purp. 4bytes"),
        QStringLiteral("GetActualPos"),         QStringLiteral("GetStatus"),
        QStringLiteral("SetPosition"),          QStringLiteral("SetPosShort 1 motor"),
        QStringLiteral("SetPosShort 2 motors"), QStringLiteral("SetPosShort 4 motors"),
        QStringLiteral("Preparation frame"),    QStringLiteral("SetPosParam!"),
    };
    return captions;
}

std::optional<int> RomPtrToCmd(int romPointer) {
    switch (romPointer) {
    case 2: return 0x80;
    case 3: return 0x83;
    case 4: return 0x8B;
    case 5: return 0x8C;
    case 6: return 0x8D;
    case 7: return 0x8E;
    case 9: return 0x09;
    default: return std::nullopt;
    }
}

QString BuildAssignIdText(const QStringList &idTexts, const QStringList &romTexts) {
    QString text;
    // Pairs stop at the shorter list; identifier 5 becomes 05, and the final trim leaves the last
    // semicolon in place.
    for (int k = 0; k < idTexts.size() && k < romTexts.size(); ++k)
        text += idTexts.at(k).rightJustified(2, QLatin1Char('0')).right(2) + QLatin1Char('=') + romTexts.at(k) +
                QStringLiteral("; ");
    return text.trimmed();
}

int replayChecksumMode(const QString &frame, bool recorded) {
    if (recorded)
        return linSum_Omit;
    return UtiLib::HexFrameTokens(frame).size() == 1 ? linSum_Omit : linSum_Calculate;
}

int commandStyle(bool assigned, bool generalPurpose) { return assigned ? 0 : generalPurpose ? 1 : 2; }

} // namespace kxgui::m801lin
