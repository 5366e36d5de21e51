#pragma once
// The hex-text frame: one hexadecimal token per byte, blanks or commas between
// tokens, the I2C address byte first ("C0 81 02"), and the text form of bytes
// received ("12 0A FF").
#include <QByteArray>
#include <QString>

namespace kx::i2c {

struct HexFrame {
    quint8 addressByte = 0;  // as written; the 7-bit address is addressByte / 2
    QByteArray data;         // the bytes to write after the address
    bool refused = false;    // a token was no byte: the frame must not be sent
};

// Parses a frame text. A token that is no byte ("ZZ", "0x12", "1G", "1FF")
// shows the utility's message box once and refuses the whole frame.
HexFrame parseHexFrame(const QString &text);

// Upper-case hex without leading zeros, one blank between bytes.
QString hexBytesNoPad(const QByteArray &bytes);

} // namespace kx::i2c
