#pragma once
// Error numbers and reports the I2C master's sources share.
#include <QByteArray>
#include <QString>

namespace kx {
class Error;
}

namespace kx::i2c {

// A frame on the bit-banged bus failed (no acknowledge, clock held low).
constexpr long kProtocolError = 1001;
// Opening the interface box failed; 1002 when there is no box at all.
constexpr long kBoxOpenFailed = 1000;
constexpr long kBoxReportedError = 1001;
constexpr long kNoBox = 1002;

// Run-time error 91, which kx::Error::raise does not describe.
[[noreturn]] void raiseNoObject(const QString &source);

// The number of bytes to send ahead of BytesToReceive slots in Data; raises 9
// from source when the slots do not fit.
int bytesToSend(const QByteArray &Data, qint16 BytesToReceive, const QString &source);

// The message box of a frame that failed: "number:description" and the call.
void showFrameError(const kx::Error &e, const QString &call, quint8 I2CAdr, qint16 BytesToReceive);

// A pin on a line of the serial port that the line did not follow: a change
// the driver refused or a line the device has not (written false), or an input
// line it did not tell (written true). Like a closed port, it ends the frame
// or the bus operation, naming the line and the pin; no slave is blamed.
[[noreturn]] void raiseSerialLineFailure(const QString &line, int signal, bool read);
bool isSerialLineFailure(const kx::Error &e);

} // namespace kx::i2c
