// What the I2C master needs of the ports: the serial port's lines and pin check
// boxes, and the shared interface box with its frames and events.
#include "clsI2C.h"

#include "buses/i2c/I2CHexFrame.h"
#include "buses/i2c/frmI2C.h"
#include "kxError.h"

namespace {
[[noreturn]] void raiseNoObject(const QString &source) {
    throw kx::Error(91, QStringLiteral("Object variable or With block variable not set"), source);
}
constexpr long kNoBox = 1002;
} // namespace

void clsI2C::assignSerialPinTargets(bool on) {
    Q_UNUSED(on);
    if (!m_comPort)
        return;  // without a serial-port object the targets stay as they were
}

void clsI2C::serialTxD(int value) {
    Q_UNUSED(value);
}

void clsI2C::strobeTxD() {}

void clsI2C::SetComPort(int Port) {
    Q_UNUSED(Port);
    if (!m_comPort)
        raiseNoObject(QStringLiteral("clsI2C.SetComPort"));
}

void clsI2C::SetBaudrate(int BaudRate) {
    Q_UNUSED(BaudRate);
    if (!m_comPort)
        raiseNoObject(QStringLiteral("clsI2C.SetBaudrate"));
}

void clsI2C::openBox(int Target) {
    Q_UNUSED(Target);
    throw kx::Error(kNoBox, QString(), QStringLiteral("clsI2C.I2Ctarget"));
}

void clsI2C::onBoxEvent(int event) { Q_UNUSED(event); }

QVariant clsI2C::FrameTransferArrayUSB(quint8, qint16, QByteArray &, const QString &) {
    m_frameFailed = true;
    return QVariant();
}
