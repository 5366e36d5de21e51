// What the I2C master needs of the ports: the serial port's lines and pin check
// boxes, and the shared interface box with its frames and events.
#include "clsI2C.h"

#include "buses/i2c/I2CErrors.h"
#include "ports/serial/kxSerialControl.h"
#include "buses/i2c/I2CHexFrame.h"
#include "buses/i2c/I2CPanel.h"
#include "FrameLog.h"
#include "clsCOMport.h"
#include "core/runtime/kxVariant.h"
#include "kxClock.h"
#include "kxControls.h"
#include "kxError.h"
#include "ports/rizira/RizIraShared.h"

#include <QMetaMethod>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <functional>

using namespace kx::i2c;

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

namespace {

// The form a control lies on (the panel, not the frame window around it).
const QObject *formOf(const QObject *control) {
    for (const QObject *o = control; o; o = o->parent())
        if (kx::isForm(o))
            return o;
    return nullptr;
}

} // namespace

bool clsI2C::pinsOnClosedSerialPort() const {
    if (!m_comPort || !option(opti2c_ViaCom2))
        return false;
    const auto *comm = m_comPort->MSComm().value<QObject *>();
    if (!comm || comm->property("PortOpen").toBool())
        return false;
    const QObject *serialForm = formOf(m_comPort->GetCtrl(QStringLiteral("chkD"), comSignal_TxD).value<QObject *>());
    const bool hostDrivesPins = isSignalConnected(QMetaMethod::fromSignal(&clsI2C::I2CEvent));
    // A pin on another window's control, or one a host drives, reaches the
    // bus without the port.
    for (int signal = 1; signal <= 4; ++signal) {
        const QObject *target = m_targets[size_t(signal)];
        if (target ? formOf(target) != serialForm : hostDrivesPins)
            return false;
    }
    return true;
}

void clsI2C::refuseOnClosedSerialPort(const QString &source) const {
    if (!m_comBusy && !m_writeBusy && !m_readBusy && pinsOnClosedSerialPort())
        // The serial port's own error, so the master says what the LIN master
        // and the serial panel say.
        kx::raiseSerialError(kx::comPortNotOpen, source);
}

void clsI2C::requireOpenSerialPins(const QString &source) const {
    if (pinsOnClosedSerialPort())
        kx::raiseSerialError(kx::comPortNotOpen, source);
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

int clsI2C::openComPort() const {
    const auto *comm = m_comPort ? m_comPort->MSComm().value<QObject *>() : nullptr;
    return comm && comm->property("PortOpen").toBool() ? comm->property("CommPort").toInt() : 0;
}

void clsI2C::SetComPort(int Port) {
    // The panel's port box shows the port that is open afterwards, also when
    // the chosen one would not open or the choice failed.
    const QPointer<clsI2C> self(this);
    const auto showOpenPort = qScopeGuard([this, self] {
        if (self && m_panel)
            m_panel->showComPort(openComPort());
    });
    if (!m_comPort)
        raiseNoObject(QStringLiteral("clsI2C.SetComPort"));
    m_comPort->SetComPortAgain(qint16(Port));
}

void clsI2C::SetBaudrate(int BaudRate) {
    if (!m_comPort)
        raiseNoObject(QStringLiteral("clsI2C.SetBaudrate"));
    m_comPort->SetBaudrateAgain(qint16(BaudRate));
}

void clsI2C::connectBox(clsRizIra *box) {
    if (m_box == box)
        return;
    if (m_box)
        disconnect(m_box, nullptr, this, nullptr);
    m_box = box;
    connect(box, &clsRizIra::eventRizIra, this, [this](eRizIraEvents event) { onBoxEvent(event); });
}

void clsI2C::openBox(int Target) {
    m_currentTarget = Target;
    // 1002 (no box) stays 1002; any other failure to open is 1000.
    auto opening = [](const std::function<void()> &step) {
        try {
            step();
        } catch (const kx::Error &e) {
            throw kx::Error(e.number() == kNoBox ? kNoBox : kBoxOpenFailed, e.description(),
                            QStringLiteral("clsI2C.I2Ctarget"));
        }
    };
    opening([this] { connectBox(GetSharedRizIra()); });
    opening([this, Target] {
        if (Target == i2ctarget_USBrudedu)
            m_box->Init();
        else
            m_box->InitHID();
    });
    auto check = [this] {
        if (kx::toNumber(m_box->Error().Code) != 0)
            throw kx::Error(kBoxReportedError, m_box->ListErr(m_box->Error()).toString(),
                            QStringLiteral("clsI2C.I2Ctarget"));
    };
    m_box->setChannel(RizIra_channel_I2C);
    check();
    m_box->setI2CSpeed(QVariant(m_panel ? m_panel->speedText() : QStringLiteral("10000")));
    check();
    m_box->GetStatus(m_boxStatus);
    check();
    m_options[opti2c_ViaCom2] = false;
    m_options[opti2c_ViaUSB] = false;
    m_options[opti2c_ViaUSBHid] = true;
    if (m_panel) {
        m_panel->setBusControlsEnabled(false);
        m_panel->showComSettings(false);
    }
}

void clsI2C::onBoxEvent(int event) {
    switch (event) {
    case RizIraEvent_ZephMororControllerEXE_Present:
        m_currentTarget = i2ctarget_USBrudedu;
        break;
    case RizIraEvent_ZephVoradIradirilerEXE_NotPresent:
        I2Ctarget(i2ctarget_com);
        break;
    case RizIraEvent_HID_Present:
        if (m_panel)
            m_panel->setTargetMenuChecked(3, true);
        m_currentTarget = i2ctarget_USBHID;
        break;
    case RizIraEvent_HID_NotPresent:
        if (m_panel)
            m_panel->setTargetMenuChecked(3, false);
        I2Ctarget(i2ctarget_com);
        break;
    case RizIraEvent_Disconnected:
        // After three disconnections in a row the target is no longer switched.
        if (m_disconnectCount < 3) {
            I2Ctarget(i2ctarget_com);
            ++m_disconnectCount;
        }
        m_reconnectCount = 0;
        break;
    case RizIraEvent_Reconnected:
        if (m_reconnectCount < 3) {
            I2Ctarget(i2ctarget_USBHID);
            if (m_panel) {
                m_panel->setTargetMenuChecked(3, true);
                m_panel->setTargetMenuChecked(1, false);
            }
            ++m_reconnectCount;
        }
        m_disconnectCount = 0;
        break;
    default:
        break;
    }
}

bool clsI2C::boxFailed(const QString &call) {
    if (kx::toNumber(m_box->Error().Code) == 0)
        return false;
    // A failed box call is never logged as sent: it gets its own line and counts.
    logentry(FrameLog::kTagNack,
             FrameLog::errorText(kBoxReportedError, QStringLiteral("RizIra.") + call,
                                 m_box->ListErr(m_box->Error()).toString().trimmed()));
    ++m_errCount;
    m_frameFailed = true;
    return true;
}

QVariant clsI2C::FrameTransferArrayUSB(quint8 I2CAdr, qint16 BytesToReceive, QByteArray &Data,
                                       const QString &Description) {
    if (m_usbBusy) {
        m_frameFailed = true;
        return QVariant();
    }
    const QScopedValueRollback<bool> busy(m_usbBusy, true);
    m_errCount = 0;
    try {
        if (!m_box)
            raiseNoObject(QStringLiteral("clsI2C.FrameTransferArrayUSB"));
        // The box also serves the LIN master: select the I2C channel for every frame.
        m_box->setChannel(RizIra_channel_I2C);
        // Nothing goes to the box on another channel: the frame leaves its
        // error line only, no transmit line that a replay of the log would send.
        if (boxFailed(QStringLiteral("Channel")))
            return QVariant();
        frameStart();
        const int m = bytesToSend(Data, BytesToReceive, QStringLiteral("clsI2C.FrameTransferArrayUSB"));
        const quint8 addressByte = quint8(I2CAdr * 2);
        showSent(addressByte, Data, m);
        QStringList dataTexts;
        for (int i = 0; i < m; ++i)
            dataTexts << FrameLog::hexByte(quint8(Data[i]));
        logentry(FrameLog::kTagTransmit,
                 transmitLineText(FrameLog::hexByte(addressByte), dataTexts, BytesToReceive, Description));
        if (BytesToReceive == 0) {
            // The box puts the address in front of the array it gets: hand it a copy.
            QByteArray copy = Data.left(m);
            m_box->MasterTransmitI2C(I2CAdr, copy, -1);
            boxFailed(QStringLiteral("MasterTransmitI2C"));
        } else {
            // The box's layout: the address byte, the bytes to send, one slot per byte to read.
            QByteArray query = QByteArray(1, char(I2CAdr)) + Data;
            const QString answer = m_box->MasterReceiveI2C(I2CAdr, 20, BytesToReceive, query);
            if (!boxFailed(QStringLiteral("MasterReceiveI2C"))) {
                // The answer text starts with the address slot, then the bytes read.
                const QStringList tokens = answer.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (tokens.size() - 1 < BytesToReceive) {
                    logentry(FrameLog::kTagNack,
                             FrameLog::errorText(kBoxReportedError, QStringLiteral("RizIra.MasterReceiveI2C"),
                                                 QStringLiteral("%1 of %2 bytes received")
                                                     .arg(qMax(0, int(tokens.size()) - 1))
                                                     .arg(BytesToReceive)));
                    ++m_errCount;
                    m_frameFailed = true;
                } else {
                    for (int i = 0; i < BytesToReceive; ++i)
                        Data[m + i] = char(tokens[i + 1].toUInt(nullptr, 16));
                }
                kx::currentClock().waitForEvents(0);
                logentry(FrameLog::kTagReceive,
                         FrameLog::receiveText(FrameLog::hexByte(I2CAdr) + QLatin1Char(' ') + FrameLog::hexBytes(Data)));
            }
        }
        showReceived(Data, BytesToReceive);
        summary();
    } catch (const kx::Error &e) {
        m_frameFailed = true;
        showFrameError(e, QStringLiteral("FrameTransferArray"), I2CAdr, BytesToReceive);
    }
    return QVariant();
}
