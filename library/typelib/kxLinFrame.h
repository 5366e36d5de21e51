#pragma once
// The rules every LIN frame follows on either path: protected identifier,
// classic checksum, answer length by identifier, and what a frame puts on the
// bus for a checksum mode.
#include <QByteArray>
#include <QString>

namespace LinFrame {

// Identifier whose frames never carry a calculated checksum byte.
constexpr quint8 kNoChecksumId = 0x3D;
constexpr qint16 kSumCalculate = -1;
constexpr qint16 kSumOmit = -2;

// Bits 0-5 kept, P0 (ID0^ID1^ID2^ID4) in bit 6, P1 = !(ID1^ID3^ID4^ID5) in bit 7.
quint8 CalcProtectedId(quint8 id);
// Add with carry: a sum above 255 gets the carry added back, modulo 256.
quint8 ChecksumAdd(quint8 sum, quint8 byte);
// The classic checksum of a frame array: every byte after the identifier added
// with carry, then inverted.
quint8 ClassicChecksum(const QByteArray &frame);
// Number of answer bytes asked from the box for a header (the identifier's
// length code): 1 for 0x00-0x1F, 3 for 0x20-0x2F, 7 for 0x30-0x3F.
int AnswerLength(quint8 id);
// The first (or, fromEnd, the last) count bytes as "XX XX ...".
QString FormatDataBytes(const QByteArray &data, int count, bool fromEnd = false);

// Whether a frame of frameLength bytes (identifier and data) puts the checksum
// it is given on the bus. On the serial path every frame does, a lone
// identifier too; the interface box sends a lone identifier as a header whose
// answer, checksum and all, comes from the slave. A frame that carries none is
// not refused for its checksum.
bool carriesChecksum(int frameLength, bool box);

// The shortest master frame (identifier and data) the interface box sends
// whole; it refuses a shorter one with a box of its own and reports no error.
constexpr int kBoxShortestFrame = 3;
// Whether a frame of frameLength bytes (identifier and data) is one the path
// can put on the bus. The serial path sends every frame. The interface box
// sends a lone identifier as a header and a longer frame only from
// kBoxShortestFrame bytes on. A frame of no bytes puts nothing on the bus and
// is refused for nothing. Every sender asks this before anything goes out, so
// that a frame the box would refuse is neither sent nor logged as sent.
bool sendable(int frameLength, bool box);

// What one frame puts on the bus after the sync byte.
struct Plan {
    QByteArray bytes;        // identifier, data and the checksum byte when one is sent
    QString sentText;        // " XX" per sent byte, for the T line
    int boxChecksum = -1;    // the box's checksum argument: a byte, or -1 for none
    bool refused = false;    // a forced checksum that is no byte: nothing may be sent
};
// frame: identifier (already protected when parity is calculated) and data;
// the checksum rule applies to a lone identifier too (the serial path sends it).
// checkSum: kSumCalculate, kSumOmit, or a forced checksum value.
Plan planFrame(const QByteArray &frame, qint16 checkSum);

} // namespace LinFrame
