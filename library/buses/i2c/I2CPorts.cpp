// What the I2C master needs of the ports: the serial port's lines and pin check
// boxes, and the shared interface box with its frames and events.
#include "clsI2C.h"

#include "buses/i2c/I2CHexFrame.h"
#include "buses/i2c/frmI2C.h"
#include "clsCOMport.h"
#include "kxClock.h"
#include "kxError.h"

namespace {
[[noreturn]] void raiseNoObject(const QString &source) {
    throw kx::Error(91, QStringLiteral("Object variable or With block variable not set"), source);
}
constexpr long kNoBox = 1002;
} // namespace

void clsI2C::assignSerialPinTargets(bool on) {
    // The serial panel's line check boxes: pin 3 drives SDA, 5 senses it, 6
    // drives SCL, 7 senses it. Without a serial-port object the targets stay.
    static const std::pair<int, int> kPins[] = {{3, i2c_SDI}, {5, i2c_SDO}, {6, i2c_SCI}, {7, i2c_SCO}};
    for (const auto &[pin, signal] : kPins) {
        try {
            if (!m_comPort)
                raiseNoObject(QStringLiteral("clsI2C.OutputViaCom"));
            QObject *box = on ? m_comPort->GetCtrl(QStringLiteral("chkD"), enumCommSignals(pin)).value<QObject *>()
                              : nullptr;
            SetTargetControlI2C(box, signal);
        } catch (const kx::Error &) {
            // Statement by statement: a pin that cannot be taken keeps its target.
        }
    }
}

void clsI2C::serialTxD(int value) {
    try {
        if (!m_comPort)
            raiseNoObject(QStringLiteral("clsI2C"));
        m_comPort->SetSignal(comSignalOut_TxD, value ? bit_Set : bit_Reset);
    } catch (const kx::Error &) {
        // The strobe is a courtesy for adapters that sample on TxD; a missing port skips it.
    }
}

void clsI2C::strobeTxD() {
    serialTxD(1);
    kx::currentClock().waitForEvents(0);
    serialTxD(0);
    kx::currentClock().waitForEvents(0);
}

void clsI2C::SetComPort(int Port) {
    if (!m_comPort)
        raiseNoObject(QStringLiteral("clsI2C.SetComPort"));
    m_comPort->SetComPortAgain(qint16(Port));
}

void clsI2C::SetBaudrate(int BaudRate) {
    if (!m_comPort)
        raiseNoObject(QStringLiteral("clsI2C.SetBaudrate"));
    m_comPort->SetBaudrateAgain(qint16(BaudRate));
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
