// The bit-banged side of the I2C master: conditions, bits and bytes made of
// single pin operations on SDA and SCL, each going to a pin target control or,
// for a line without one, to the host through I2CEvent.
#include "clsI2C.h"

#include "FrameLog.h"
#include "buses/i2c/I2CErrors.h"
#include "buses/i2c/I2CPins.h"
#include "buses/i2c/I2CPanel.h"
#include "core/runtime/UtiLib.h"
#include "core/runtime/kxVariant.h"
#include "kxClock.h"
#include "kxControls.h"
#include "kxError.h"
#include "kxHostWindow.h"
#include "kxPrompter.h"
#include "kxUserAction.h"
#include "ports/serial/ComPortPanel.h"
#include "ports/serial/kxSerialControl.h"

#include <QScopedValueRollback>
#include <optional>

namespace {

constexpr long kPassedOnError = 1002;

// The serial port behind the pins closed under the operation (its device
// went), or one of its lines did not follow a pin: the bus is not where the
// engine would take it, so nothing of it is retried, waited for or blamed on
// a slave; the frame or the operation ends on it.
bool portGone(const kx::Error &e) { return e.number() == kx::comPortNotOpen || kx::i2c::isSerialLineFailure(e); }

// The serial panel whose signal box a pin target is, if any.
ComPortPanel *serialPanelOf(QObject *target) {
    return target ? qobject_cast<ComPortPanel *>(kx::formOf(target)) : nullptr;
}

// A pin target that fails fails at every pin operation of a frame, dozens of
// them: its box is given once per action of the user's.
void tellPinFailure(const QString &text, const QString &title = QString()) {
    if (kx::UserAction::firstNotice(text))
        kx::prompter().msgBox(text, kx::vbOKOnly, title);
}

} // namespace

// ---- Pin layer ------------------------------------------------------------------

int clsI2C::I2CSignal(int signal, int direction, int value) {
    bool pending = false;
    QString pendingText;
    if (direction == i2c_write) {
        try {
            if (m_targets[signal])
                value = DriveTargetControl(signal, direction, value);
            else {
                int dir = i2c_write;
                emit I2CEvent(signal, dir, value);
            }
        } catch (const kx::Error &e) {
            if (portGone(e))
                throw;
            pending = true;
            pendingText = e.description();
        }
        if (signal == i2c_SCL && value == 1) {
            // A slave may hold SCL low (clock stretching): wait for it, but no
            // longer than Timeout. The first read is always made.
            kx::Clock &clock = kx::currentClock();
            const quint32 t0 = clock.tickCount();
            int level = 0;
            for (bool first = true;; first = false) {
                if (!first) {
                    if (clock.tickCount() - t0 >= quint32(qMax(m_timeout, 0)))
                        break;
                    clock.waitForEvents(1);
                }
                level = I2CSignal(i2c_SCL, i2c_read, 0);
                if (level == 1)
                    break;
            }
            if (level == 0) {
                const QString text = FrameLog::clockLowText(QString::number(m_timeout));
                logentry(FrameLog::kTagClockLow, text);
                ++m_errCount;
                throw kx::Error(kx::i2c::kProtocolError, text, QStringLiteral("I2CSignal"));
            }
        }
        if (pending)
            throw kx::Error(kPassedOnError, pendingText, QStringLiteral("I2CSignal"));
        return value;
    }
    try {
        if (m_targets[signal])
            value = DriveTargetControl(signal, i2c_read, value);
        else {
            int dir = i2c_read;
            emit I2CEvent(signal, dir, value);
        }
    } catch (const kx::Error &e) {
        if (portGone(e))
            throw;
        throw kx::Error(kPassedOnError, e.description(), QStringLiteral("I2CSignal"));
    }
    return value;
}

void clsI2C::callBackInto(int signal, int direction, int &value) {
    QObject *ctl = m_targets[signal];
    if (!ctl)
        return;
    try {
        QVariant vSignal(signal), vDirection(direction), vValue(value);
        kx::hostWindowOf(ctl).I2CCallback(ctl, vSignal, vDirection, vValue);
        m_targets[signal] = ctl;
        value = kx::toLong(vValue);
    } catch (const kx::Error &e) {
        if (e.number() == kx::errNoSuchMember) {
            QWidget *form = kx::formOf(ctl);
            tellPinFailure(e.description() + QStringLiteral("\n") + (form ? form->objectName() : QString()) +
                           QStringLiteral(".I2CCallback(TargetControl,I2CSignal,I2CDirection,[Value])"));
            setExternalCallBackEnabled(false);
        } else if (e.number() == kx::i2c::kProtocolError) {
            tellPinFailure(e.description(), e.source());
        } else {
            tellPinFailure(QStringLiteral("%1 %2").arg(e.number()).arg(e.description()), QStringLiteral("frmI2C"));
        }
    }
}

int clsI2C::DriveTargetControl(int signal, int direction, int value) {
    auto report = [](const kx::Error &e) {
        tellPinFailure(QStringLiteral("%1 %2").arg(e.number()).arg(e.description()), QStringLiteral("frmI2C"));
    };
    // Pins that are the serial panel's line boxes reach the bus only while
    // its port is open: one whose device went (found by this very write, or
    // before it) ends the operation.
    requireOpenSerialPins(QStringLiteral("I2CSignal"));
    if (direction == i2c_write) {
        QObject *target = m_targets[signal];
        ComPortPanel *serial = serialPanelOf(target);
        if (serial)
            serial->takeLineRefusal();
        try {
            value = kx::i2c::writePin(target, value);
        } catch (const kx::Error &e) {
            report(e);
        }
        requireOpenSerialPins(QStringLiteral("I2CSignal"));
        if (serial && serial->takeLineRefusal())
            kx::i2c::raiseSerialLineFailure(serial->lineOf(target), signal, false);
        if (option(opti2c_Callback2))
            callBackInto(signal, direction, value);
    } else {
        if (option(opti2c_Callback2))
            callBackInto(signal, direction, value);
        if (option(opti2c_ViaCom2)) {
            strobeTxD();
            requireOpenSerialPins(QStringLiteral("I2CSignal"));
        }
        QObject *sense = m_targets[signal + i2c_readoffset];
        if (ComPortPanel *serial = serialPanelOf(sense); serial && !serial->readLine(sense))
            kx::i2c::raiseSerialLineFailure(serial->lineOf(sense), signal, true);
        requireOpenSerialPins(QStringLiteral("I2CSignal"));
        try {
            value = kx::i2c::readPin(sense);
        } catch (const kx::Error &e) {
            report(e);
        }
    }
    if (m_panel)
        m_panel->DisplayI2CValue(signal, value);
    return value;
}

// ---- Conditions and bits ----------------------------------------------------------

void clsI2C::InitCond() {
    refuseOnClosedSerialPort(QStringLiteral("InitCond"));
    QString lastError;
    for (int signal : {int(i2c_SDA), int(i2c_SCL)}) {
        try {
            I2CSignal(signal, i2c_write, 1);
        } catch (const kx::Error &e) {
            if (portGone(e))
                throw;
            lastError = e.description();
        }
    }
    if (!lastError.isNull())
        logentry(FrameLog::kTagInitCond, lastError);
}

namespace {
struct PinStep {
    int signal;
    int direction;  // i2c_write or i2c_read
    int value;
};
} // namespace

void clsI2C::StartCond() {
    refuseOnClosedSerialPort(QStringLiteral("StartCond"));
    for (PinStep s : {PinStep{i2c_SDA, i2c_write, 1}, PinStep{i2c_SCL, i2c_write, 1}, PinStep{i2c_SDA, i2c_write, 0},
                      PinStep{i2c_SCL, i2c_write, 0}}) {
        try {
            I2CSignal(s.signal, s.direction, s.value);
        } catch (const kx::Error &e) {
            if (portGone(e))
                throw;
            // A failed step of a condition is skipped; the rest still shapes the bus.
        }
    }
}

void clsI2C::StopCond() {
    refuseOnClosedSerialPort(QStringLiteral("StopCond"));
    for (PinStep s : {PinStep{i2c_SCL, i2c_write, 0}, PinStep{i2c_SDA, i2c_write, 0}, PinStep{i2c_SCL, i2c_write, 1},
                      PinStep{i2c_SDA, i2c_write, 1}, PinStep{i2c_SCL, i2c_write, 1}}) {
        try {
            I2CSignal(s.signal, s.direction, s.value);
        } catch (const kx::Error &e) {
            if (portGone(e))
                throw;
            // As in StartCond: the bus is given back idle as far as its lines allow.
        }
    }
}

namespace {
// Runs every step of one bit even after a failure, then reports the last failure.
template <typename Steps>
int runBit(clsI2C *, Steps &&steps, const QString &source) {
    QString lastError;
    bool failed = false;
    int read = 0;
    for (auto &step : steps) {
        try {
            const int v = step();
            if (v >= 0)
                read = v;
        } catch (const kx::Error &e) {
            if (portGone(e))
                throw;
            failed = true;
            lastError = e.description();
        }
    }
    if (failed)
        throw kx::Error(kx::i2c::kProtocolError, lastError, source);
    return read;
}
} // namespace

void clsI2C::I2CBitWrite(enumBitValue Bit) {
    refuseOnClosedSerialPort(QStringLiteral("I2CBitWrite"));
    std::function<int()> steps[] = {
        [&] { I2CSignal(i2c_SDA, i2c_write, Bit); return -1; },
        [&] { I2CSignal(i2c_SCL, i2c_write, 1); return -1; },
        [&] { I2CSignal(i2c_SCL, i2c_write, 0); return -1; },
    };
    runBit(this, steps, QStringLiteral("I2CBitWrite"));
}

enumBitValue clsI2C::I2CBitRead() {
    refuseOnClosedSerialPort(QStringLiteral("I2CBitRead"));
    std::function<int()> steps[] = {
        [&] { I2CSignal(i2c_SDA, i2c_write, 1); return -1; },
        [&] { I2CSignal(i2c_SCL, i2c_write, 1); return -1; },
        [&] { return I2CSignal(i2c_SDA, i2c_read, 0) ? 1 : 0; },
        [&] { I2CSignal(i2c_SCL, i2c_write, 0); return -1; },
    };
    return runBit(this, steps, QStringLiteral("I2CBitRead")) ? bit_Set : bit_Reset;
}

enumBitValue clsI2C::Acknowledge(enumBitValue Value) {
    refuseOnClosedSerialPort(QStringLiteral("Acknowledge"));
    std::function<int()> steps[] = {
        [&] { I2CSignal(i2c_SDA, i2c_write, Value); return -1; },
        [&] { I2CSignal(i2c_SCL, i2c_write, 1); return -1; },
        [&] { return I2CSignal(i2c_SDA, i2c_read, 0) ? 1 : 0; },
        [&] { I2CSignal(i2c_SCL, i2c_write, 0); return -1; },
    };
    return runBit(this, steps, QStringLiteral("Acknowledge")) ? bit_Set : bit_Reset;
}

// ---- Bytes -------------------------------------------------------------------------

void clsI2C::WriteByte(quint8 &Data) {
    if (m_writeBusy)
        return;
    refuseOnClosedSerialPort(QStringLiteral("I2C.WriteByte"));
    bool notAcknowledged = false;
    std::optional<kx::Error> failure;
    {
        const QScopedValueRollback<bool> busy(m_writeBusy, true);
        try {
            emit I2CBegin();
            for (int bit = 7; bit >= 0; --bit)
                I2CBitWrite((Data >> bit) & 1 ? bit_Set : bit_Reset);
            notAcknowledged = Acknowledge(bit_Set) == bit_Set;
            if (notAcknowledged) {
                logentry(FrameLog::kTagNack, FrameLog::nackText(Data));
                ++m_errCount;
            }
            emit I2CEnd();
        } catch (const kx::Error &e) {
            if (e.number() == kx::i2c::kProtocolError || portGone(e))
                throw;
            failure = e;
        }
    }
    // Any other failure is logged once the byte is over, so a host that
    // answers the log line with a byte of its own is not refused.
    if (failure) {
        logentry(FrameLog::kTagNack, FrameLog::errorText(failure->number(), failure->source(), failure->description()));
        ++m_errCount;
        return;
    }
    if (notAcknowledged)
        throw kx::Error(udei2c_ByteNotAcknowledged,
                        QStringLiteral("Slave didn't acknowledge byte %1 of the frame.\nStop condition was sent over "
                                       "the I2C line.")
                            .arg(UtiLib::HexPad(Data, 1)),
                        QStringLiteral("I2C.WriteByte"));
}

quint8 clsI2C::ReadByte(enumBitValue AcknowledgedBy) {
    if (m_readBusy)
        return 0;
    refuseOnClosedSerialPort(QStringLiteral("I2C.ReadByte"));
    const QScopedValueRollback<bool> busy(m_readBusy, true);
    quint8 b = 0;
    try {
        emit I2CBegin();
        for (int i = 0; i < 8; ++i)
            b = quint8(b * 2 + I2CBitRead());
        Acknowledge(AcknowledgedBy);
        emit I2CEnd();
    } catch (const kx::Error &e) {
        if (portGone(e))
            throw;
        logentry(FrameLog::kTagNack, FrameLog::errorText(e.number(), e.source(), e.description()));
    }
    return b;
}

// ---- Pin targets ----------------------------------------------------------------------

QObject *clsI2C::GetTargetControlI2C(int I2CSignal) const {
    if (I2CSignal < 1 || I2CSignal > 4)
        kx::Error::raise(kx::errSubscriptOutOfRange, QStringLiteral("clsI2C.GetTargetControlI2C"));
    return m_targets[I2CSignal];
}

void clsI2C::SetTargetControlI2C(QObject *Ctrl, int I2CSignal) {
    if (I2CSignal < 1 || I2CSignal > 4)
        kx::Error::raise(kx::errSubscriptOutOfRange, QStringLiteral("clsI2C.SetTargetControlI2C"));
    if (Ctrl && m_panel && kx::formOf(Ctrl) == m_panel.data()) {
        kx::prompter().msgBox(QStringLiteral("Can't drop control from the I2C object.\nDrag & drop controls from e.g. "
                                             "Loadboard object"),
                              kx::vbOKOnly, m_panel->windowTitle());
        return;
    }
    m_targets[I2CSignal] = Ctrl;
    if (m_panel)
        m_panel->SetTargetControlI2C(Ctrl, I2CSignal);
    // One dropped control drives and senses its line until a sense target of its own is set.
    if (I2CSignal == i2c_SDA || I2CSignal == i2c_SCL)
        SetTargetControlI2C(Ctrl, I2CSignal + i2c_readoffset);
}
