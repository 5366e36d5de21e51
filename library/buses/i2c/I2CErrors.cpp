/*
 * Raises, recognises and shows the errors of the I2C master. A serial line failure is known by its
 * number and source together, so the function that throws it and the one that tests for it must
 * keep to the same pair.
 */
#include "buses/i2c/I2CErrors.h"

#include "kxError.h"
#include "clsI2C.h"
#include "ports/serial/kxSerialControl.h"
#include "kxPrompter.h"
#include "kxUserAction.h"

namespace kx::i2c {

void raiseNoObject(const QString &source) {
    kx::Error::raise(kx::errObjectNotSet, source);
}

// With 5 bytes in Data and 2 to receive, 3 are sent. A negative BytesToReceive needs its own test,
// since 3 bytes and -1 would give 4, more than Data holds.
int bytesToSend(const QByteArray &Data, qint16 BytesToReceive, const QString &source) {
    const int m = int(Data.size()) - BytesToReceive;
    if (m < 0 || BytesToReceive < 0)
        kx::Error::raise(kx::errSubscriptOutOfRange, source);
    return m;
}

void showFrameError(const kx::Error &e, const QString &call, quint8 I2CAdr, qint16 BytesToReceive) {
    // Every frame of a run that meets the same failure would show it again:
    // once per action of the user's.
    const QString text = QStringLiteral("%1:%2\nclsI2C.%3(%4,%5,?\?\?)")
                             .arg(e.number())
                             .arg(e.description())
                             .arg(call)
                             .arg(I2CAdr)
                             .arg(BytesToReceive);
    if (kx::UserAction::firstNotice(text))
        kx::prompter().msgBox(text, kx::vbOKOnly, e.source());
}

namespace {
const QString kLineSource = QStringLiteral("I2CSignal");
}

void raiseSerialLineFailure(const QString &line, int signal, bool read) {
    const QString pin = signal == i2c_SCL ? QStringLiteral("SCL") : QStringLiteral("SDA");
    throw kx::Error(kx::comSetCommStateFailed,
                    (read ? QStringLiteral("The serial port's %1 line (%2) could not be read")
                          : QStringLiteral("The serial port's %1 line (%2) did not change"))
                        .arg(line, pin),
                    kLineSource);
}

// The number alone is not enough: the same number from another source is not taken for a pin's
// line failure.
bool isSerialLineFailure(const kx::Error &e) {
    return e.number() == kx::comSetCommStateFailed && e.source() == kLineSource;
}

} // namespace kx::i2c
