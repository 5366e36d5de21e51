#pragma once
// The LIN commander's frame texts, built from numbers exactly as the chips'
// command set writes them (tokens of one or two digits, blanks as they fall,
// trailing ones included): master requests on 0x3C, frames on assigned
// identifiers, the short frames and the preparation frame; the ROM pointers
// AssignId gives identifiers to, with the command behind each, and the
// command style. Pure functions, so the command set uses them and the tests
// check them as tables.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kxgui::m801lin {

// The identifiers of master requests and slave-response requests.
constexpr int kMasterRequestId = 0x3C;
constexpr int kSlaveResponseId = 0x3D;

// Upper-case hex without leading zeros; a negative number as its 32 bits.
QString hex(qint64 value);
// The low byte as two digits.
QString hex2(qint64 value);

// The address byte: (Adr And 7F) Or 80, the "Broad" bit, cleared when broad is 1
// so that every chip takes the command.
int addressByte(int adr, int broad);

// Two digits per byte, one blank between: "3C 00 FF"; empty for no bytes.
QString BytesToHexText(const QList<int> &data);
// id, command Or 80, address byte (two digits each), a blank, then " " and
// each data byte without leading zeros: "05 86 8A  1 A0".
QString BuildIdFrame(int adr, int broad, int command, int id, const QList<int> &data);
// Six identifier bits and two bytes, without leading zeros: "5 12 34".
QString BuildShortIdFrame(int id, int first, int second);
// "3C 80", command Or 80, address byte, then the data bytes, two digits each.
QString BuildMasterRequest(int adr, int broad, int command, const QList<int> &data);
// Identifier with bit 5 cleared, command Or 80, Adr Or 80 (never broadcast),
// without leading zeros: "5 80 8A".
QString BuildPreparationFrame(int adr, int id, int command);
// "3C 80", command Or 80 and address byte without leading zeros, a blank, and
// five FF unless noFill (the text then ends in that blank).
QString BuildMasterRequestPadded(int adr, int broad, int command, bool noFill);

// The ROM pointers in the order of the selectors; a pointer's number is its
// position.
const QStringList &romPointerCaptions();
// The command whose frames a ROM pointer's slot carries; nothing for 0, 1, 8
// and every number outside 0 to 9.
std::optional<int> RomPtrToCmd(int romPointer);

// "1F=General purp. 2bytes; 01=GetStatus; ..." from the four identifier and
// ROM pointer selector texts.
QString BuildAssignIdText(const QStringList &idTexts, const QStringList &romTexts);

// The checksum mode that replays a frame of a LIN "T<:" line. A line that the
// master recorded holds the bytes as they went out (the identifier already
// protected, the checksum last when one was sent): they go out as they stand
// (-2). So does a lone identifier, a header that the slave answers. Any other
// frame (a LabVIEW import, a typed line) holds the data only and gets the
// master's checksum (-1). The bytes' values never decide it.
int replayChecksumMode(const QString &frame, bool recorded);

// The style of the first selected button: 0 "AssignedId", 1 "General purpose
// Id", else 2 "Specific Id (3Ch)" (also when none is selected).
int commandStyle(bool assigned, bool generalPurpose);

} // namespace kxgui::m801lin
