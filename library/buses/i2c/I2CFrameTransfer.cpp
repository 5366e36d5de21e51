// Frames of the I2C master: the text form, the bit-banged path and the path
// through the interface box, with the frame-log lines each frame writes.
#include "clsI2C.h"

#include "FrameLog.h"
#include "buses/i2c/I2CErrors.h"
#include "buses/i2c/I2CHexFrame.h"
#include "buses/i2c/I2CPanel.h"
#include "core/runtime/kxVariant.h"
#include "kxClock.h"
#include "kxError.h"
#include "kxPrompter.h"
#include "kxUserAction.h"
#include "ports/serial/kxSerialControl.h"

#include <QScopedValueRollback>
#include <QStringList>

namespace {

constexpr quint32 kSeparatorGapMs = 10000;

void processPendingEvents() { kx::currentClock().waitForEvents(0); }

} // namespace

QString clsI2C::FrameTransferStr(const QString &Frame, qint16 BytesToReceive, const QString &Description) {
    if (m_strBusy) {
        m_lastTransferOk = false;
        return QString();
    }
    const QScopedValueRollback<bool> busy(m_strBusy, true);
    m_lastTransferOk = false;
    QString result;
    try {
        const kx::i2c::HexFrame frame = kx::i2c::parseHexFrame(Frame);
        if (!frame.refused) {
            if (BytesToReceive < 0)
                kx::Error::raise(kx::errInvalidArgument, QStringLiteral("clsI2C.FrameTransferStr"));
            const int n = int(frame.data.size());
            if (n + BytesToReceive == 0)
                kx::Error::raise(kx::errSubscriptOutOfRange, QStringLiteral("clsI2C.FrameTransferStr"));
            QByteArray data = frame.data + QByteArray(BytesToReceive, '\0');
            m_frameFailed = false;
            FrameTransferArray(quint8(frame.addressByte / 2), BytesToReceive, data, Description);
            if (!m_frameFailed) {
                result = FrameLog::hexBytes(data.mid(n));
                m_lastTransferOk = m_errCount == 0;
                if (m_lastTransferOk)
                    kx::UserAction::frameWent();
            }
        }
    } catch (const kx::Error &e) {
        const QString text = QStringLiteral("%1:%2").arg(e.number()).arg(e.description());
        if (kx::UserAction::firstNotice(text))
            kx::prompter().msgBox(text, kx::vbOKOnly, e.source());
        result.clear();
    }
    return result;
}

QVariant clsI2C::FrameTransfer(quint8 I2CAdr, qint16 BytesToReceive, const QString &Description, QVariantList &Data) {
    try {
        QByteArray bytes;
        bytes.reserve(Data.size());
        for (const QVariant &v : Data) {
            const qint32 b = kx::toLong(v);
            if (b < 0 || b > 255)
                kx::Error::raise(kx::errOverflow, QStringLiteral("clsI2C.FrameTransfer"));
            bytes.append(char(b));
        }
        FrameTransferArray(I2CAdr, BytesToReceive, bytes, Description);
        for (int i = 0; i < Data.size(); ++i)
            Data[i] = int(quint8(bytes[i]));
    } catch (const kx::Error &e) {
        kx::i2c::showFrameError(e, QStringLiteral("FrameTransfer"), I2CAdr, BytesToReceive);
    }
    return QVariant();
}

QVariant clsI2C::FrameTransferArray(quint8 I2CAdr, qint16 BytesToReceive, QByteArray &Data, const QString &Description) {
    switch (m_currentTarget) {
    case i2ctarget_com:
        return FrameTransferArrayCOM(I2CAdr, BytesToReceive, Data, Description);
    case i2ctarget_USBrudedu:
    case i2ctarget_USBHID:
        return FrameTransferArrayUSB(I2CAdr, BytesToReceive, Data, Description);
    default:
        // Nothing goes out, so nothing may come back as if a chip had answered.
        m_frameFailed = true;
        logentry(FrameLog::kTagFailure, FrameLog::failureText(QStringLiteral("No I2C target chosen: frame not sent")));
        return QVariant();
    }
}

void clsI2C::frameStart() {
    const quint32 now = kx::currentClock().tickCount();
    if (!m_framedBefore || now - m_lastFrameTick > kSeparatorGapMs)
        logentry(FrameLog::kTagSeparator, FrameLog::separatorText());
    if (!m_framedBefore)
        m_lastFrameTick = now;
    m_msSincePrevious = qint32(now - m_lastFrameTick);
    m_lastFrameTick = now;
    m_framedBefore = true;
}

QString clsI2C::writeFrameByte(quint8 b) {
    const qint32 before = m_errCount;
    try {
        WriteByte(b);
        return FrameLog::hexByte(b);
    } catch (const kx::Error &e) {
        if (e.number() != kx::i2c::kProtocolError)
            throw;
        // The byte writer or the pin layer has counted this failure already,
        // unless it came from a bit that failed for another reason.
        if (m_errCount == before)
            ++m_errCount;
        return FrameLog::hexByte(b) + QLatin1Char('!');
    }
}

void clsI2C::showSent(quint8 addressByte, const QByteArray &Data, int count) {
    if (m_panel)
        m_panel->showPatternToSend(QString::number(addressByte, 16).toUpper() + QLatin1Char(' ') +
                                   kx::i2c::hexBytesNoPad(Data.left(count)));
}

void clsI2C::showReceived(const QByteArray &Data, int BytesToReceive) {
    if (m_panel)
        m_panel->showPatternReceived(kx::i2c::hexBytesNoPad(Data.right(BytesToReceive)));
}

void clsI2C::summary() {
    if (m_errCount > 0)
        logentry(FrameLog::kTagSummary, FrameLog::errorSummaryText(m_errCount));
}

QString clsI2C::transmitLineText(const QString &addressText, const QStringList &dataTexts, int BytesToReceive,
                                 const QString &Description) const {
    return FrameLog::i2cTransmitText(m_msSincePrevious, addressText, dataTexts, BytesToReceive, Description);
}

QVariant clsI2C::FrameTransferArrayCOM(quint8 I2CAdr, qint16 BytesToReceive, QByteArray &Data,
                                       const QString &Description) {
    if (m_comBusy) {
        m_frameFailed = true;
        return QVariant();
    }
    const QScopedValueRollback<bool> busy(m_comBusy, true);
    m_errCount = 0;
    // A device of the serial port that goes during the frame ends it.
    const quint64 lossesBefore = m_serialLosses;
    frameStart();
    try {
        if (pinsOnClosedSerialPort())
            kx::raiseSerialError(kx::comPortNotOpen, QStringLiteral("clsI2C.FrameTransferArrayCOM"));
        const int w = m_addressMask | (int(I2CAdr) * 2);
        if (w > 255)
            kx::Error::raise(kx::errOverflow, QStringLiteral("clsI2C.FrameTransferArrayCOM"));
        const quint8 writeAddress = quint8(w & 0xFE);
        const int m = kx::i2c::bytesToSend(Data, BytesToReceive, QStringLiteral("clsI2C.FrameTransferArrayCOM"));
        showSent(writeAddress, Data, m);

        InitCond();
        StartCond();
        const QString addressText = writeFrameByte(writeAddress);
        QStringList dataTexts;
        for (int i = 0; i < m; ++i) {
            dataTexts << writeFrameByte(quint8(Data[i]));
            processPendingEvents();
        }
        logentry(FrameLog::kTagTransmit, transmitLineText(addressText, dataTexts, BytesToReceive, Description));

        if (BytesToReceive > 0) {
            const quint8 readAddress = writeAddress | 1;
            StopCond();
            StartCond();
            const QString readText = writeFrameByte(readAddress);
            for (int i = m; i < Data.size(); ++i) {
                Data[i] = char(ReadByte(i == Data.size() - 1 ? bit_Set : bit_Reset));
                processPendingEvents();
            }
            logentry(FrameLog::kTagReceive,
                     FrameLog::receiveText(readText + QLatin1Char(' ') + FrameLog::hexBytes(Data.mid(m))));
        }
        StopCond();
        showReceived(Data, BytesToReceive);
        summary();
    } catch (const kx::Error &e) {
        m_frameFailed = true;
        if (e.number() == kx::comPortNotOpen) {
            // The port was closed, or closed under the frame (its device
            // went): one line says why, as on the LIN master, and no clock
            // stretch or missing acknowledge is reported for a slave that was
            // never reached, nor a byte read from lines that are gone. The
            // user hears it once per click; a device that went has said so,
            // in the log too.
            const bool lost = m_serialLosses != lossesBefore;
            if (!lost)
                logentry(FrameLog::kTagFailure, FrameLog::failureText(e.description()));
            ++m_errCount;
            summary();
            if (!lost)
                kx::showPortNotOpen(boxTitle());
        } else if (kx::i2c::isSerialLineFailure(e)) {
            // A line that did not follow its pin: the bus is not where the frame
            // took it, so nothing read from it is shown and no slave is blamed.
            // The line says which; the bus is given back idle as far as its
            // lines now follow.
            logentry(FrameLog::kTagFailure, FrameLog::failureText(e.description()));
            ++m_errCount;
            summary();
            try {
                StopCond();
            } catch (const kx::Error &) {
                // Lines that still do not follow have no bus to give back.
            }
            const QString text = QStringLiteral("%1:%2").arg(e.number()).arg(e.description());
            if (kx::UserAction::firstNotice(text))
                kx::prompter().msgBox(text, kx::vbOKOnly, boxTitle());
        } else {
            // Whatever failed, the bus is given back idle, as far as its lines are there.
            try {
                StopCond();
            } catch (const kx::Error &) {
                // Pins whose port closed meanwhile have no bus to give back.
            }
            kx::i2c::showFrameError(e, QStringLiteral("FrameTransferArray"), I2CAdr, BytesToReceive);
        }
    }
    return QVariant();
}
