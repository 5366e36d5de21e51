/*
 * Drives a two-wire test port bit by bit: frames are built from data-out levels, clock pulses and
 * data-in reads, and a line without a port signal is handed to the host through an event instead.
 * Init must supply the port before lines assigned to it can move. The last level of each data line
 * is remembered, and ClockPulse writes both to the WGL recording when one is open. A recording
 * that fails is ended without stopping the frame.
 */
#include "w2tap/clsW2TAPhw.h"

#include "FrameLog.h"
#include "core/runtime/UtiLib.h"
#include "kxClock.h"
#include "kxError.h"

namespace {

quint32 tick() { return kx::currentClock().tickCount(); }

} // namespace

clsW2TAPhw::clsW2TAPhw(QObject *parent) : QObject(parent) {}

clsW2TAPhw::~clsW2TAPhw() {
    try {
        // Closing can throw, and an exception leaving a destructor would end the program.
        CloseWGLFile();
    } catch (const kx::Error &) {
        // Released: nobody is left to be told; the recording holds what it could.
    }
}

// The limit counts polls, each with one clock pulse, not time. Zero is accepted and makes the wait
// fail without a single poll.
void clsW2TAPhw::setDRtimeout(qint32 polls) {
    if (polls >= 0)
        m_drTimeout = polls;
}

void clsW2TAPhw::setDWtimeout(qint32 polls) {
    if (polls >= 0)
        m_dwTimeout = polls;
}

QString clsW2TAPhw::HexByte(quint8 value) { return UtiLib::HexPad(value, 2); }

clsLPT &clsW2TAPhw::port() {
    if (!m_port)
        kx::Error::raise(kx::errObjectNotSet, QStringLiteral("clsW2TAPhw"));
    return *m_port;
}

void clsW2TAPhw::Init(clsLPT *LPTport) {
    m_port = LPTport;
    // Raises on a null port before any setting is changed.
    clsLPT &p = port();
    p.setSuppressLog(true);
    p.setSuppressEcho(true);
    p.setAutoReadOutEnabled(false);
    p.setSuppressStrobePulse(true);
    p.setInversionMaskEnabled(true);
    m_fastClockPulse = true;
    // Both lines are left high, the idle state in which the next frame starts.
    ClockHigh();
    DoutHigh();
    CloseWGLFile();
    m_dwTimeout = 1000;
    m_drTimeout = 1000;
}

// ---- Line primitives ---------------------------------------------------------------

void clsW2TAPhw::ClockPulse() {
    // The clock rests high, so a pulse is low, then high. Without a clock signal the host makes
    // the whole pulse in TAPClock.
    if (m_clk != sig_NoSignal) {
        clsLPT &p = port();
        if (m_fastClockPulse)
            p.setPulse(true);
        try {
            p.SignalWrite(enumLPTSignals(m_clk), bit_Reset);
        } catch (...) {
            // A refused write must not leave the pulse armed for the port's next user.
            p.setPulse(false);
            throw;
        }
        p.SignalWrite(enumLPTSignals(m_clk), bit_Set);
    } else {
        emit TAPClock();
    }
    if (m_recorder.isOpen())
        record(m_recorder.clockVector(m_dinState, m_doutState, tick()));
}

void clsW2TAPhw::ClockHigh() {
    if (m_clk != sig_NoSignal)
        port().SignalWrite(enumLPTSignals(m_clk), bit_Set);
}

void clsW2TAPhw::setDout(int value) {
    if (m_dout != sig_NoSignal)
        port().SignalWrite(enumLPTSignals(m_dout), value);
    else
        emit TAPDataOut(value);
    // Stored after the write, so a write that throws leaves the last level that went out.
    m_doutState = value;
}

void clsW2TAPhw::DoutHigh() { setDout(1); }
void clsW2TAPhw::DoutLow() { setDout(0); }

qint32 clsW2TAPhw::ReadDin(bool NoClock) {
    if (m_din != sig_NoSignal)
        m_dinState = port().SignalRead(enumLPTSignals(m_din));
    else
        emit TAPDataIn(m_dinState);
    // The bit is sampled before the pulse, and this copy keeps it even if a TAPClock handler reads
    // the line again.
    const qint32 value = m_dinState;
    if (!NoClock)
        ClockPulse();
    return value;
}

// Least significant bit first, each level set before its pulse: 0x05 with Count 8 goes out as 1,
// 0, 1, 0, 0, 0, 0, 0.
void clsW2TAPhw::ShiftOutBits(quint8 Value, quint8 Count) {
    for (int k = 0; k < Count; ++k) {
        setDout((Value >> k) & 1);
        ClockPulse();
    }
}

// Low bit first: code 2 is {0, 1} and goes out as low, then high. An element other than 0 or 1
// keeps the present level but still gets its pulse.
void clsW2TAPhw::lengthBits(const LenBits &lenBits) {
    for (qint32 b : lenBits) {
        if (b == 0)
            DoutLow();
        else if (b == 1)
            DoutHigh();
        ClockPulse();
    }
}

qint32 clsW2TAPhw::SendOneReadBit() {
    DoutHigh();
    ClockPulse();
    return ReadDin(true);
}

qint32 clsW2TAPhw::SendZeroReadBit() {
    DoutLow();
    ClockPulse();
    // High releases the data line, so the read that follows sees the device's level and not the
    // zero just sent.
    DoutHigh();
    return ReadDin(true);
}

// ---- Frames ---------------------------------------------------------------------------------

void clsW2TAPhw::AddrWrite(quint8 Addr) {
    // After a start pulse, two bits select the frame: 1,1 here, 0,1 for AddrRead, 1,0 for
    // DataWrite and 0,0 for DataRead. An address write takes 1 + 2 + 8 + 1 = 12 pulses.
    recordComment(QStringLiteral("ADWR: ") + HexByte(Addr));
    ClockPulse();
    DoutHigh();
    ClockPulse();
    ClockPulse();
    ShiftOutBits(Addr, 8);
    DoutHigh();
    ClockPulse();
    endFrame();
}

quint8 clsW2TAPhw::AddrRead() {
    recordComment(QStringLiteral("ADRD"));
    ClockPulse();
    DoutLow();
    ClockPulse();
    DoutHigh();
    ClockPulse();
    ClockPulse();
    const quint8 value = readByte();
    endFrame();
    return value;
}

// Bits arriving as 0, 1, 1 and then five zeros give 0x06.
quint8 clsW2TAPhw::readByte() {
    quint8 value = 0;
    for (int k = 0; k < 8; ++k)
        if (ReadDin(false) == 1)
            value |= quint8(1u << k);
    return value;
}

// The read that finds the 1 is also followed by a pulse, so the next ReadDin in DataRead samples
// the first data bit.
bool clsW2TAPhw::pollForOne(qint32 limit) {
    for (qint32 poll = 1; poll <= limit; ++poll)
        if (ReadDin(false) == 1)
            return true;
    return false;
}

void clsW2TAPhw::checkFrame(qint16 Leng, qsizetype bufferSize, const char *member) {
    const QString source = QStringLiteral("clsW2TAPhw.") + QLatin1String(member);
    if (Leng < 0)
        kx::Error::raise(kx::errInvalidArgument, source);
    if (bufferSize < Leng)
        kx::Error::raise(kx::errSubscriptOutOfRange, source);
}

qint16 clsW2TAPhw::DataWrite(const LenBits &lenBits, qint16 Leng, const QByteArray &Data) {
    checkFrame(Leng, Data.size(), "DataWrite");
    if (m_recorder.isOpen()) {
        // The text shows the high length bit first, the reverse of the order on the line: code 2
        // reads DTWR[10].
        QString text = QStringLiteral("DTWR[%1%2]: ").arg(lenBits[1]).arg(lenBits[0]);
        for (int i = 0; i < Leng; ++i)
            text += HexByte(quint8(Data.at(i))) + QLatin1Char(' ');
        recordComment(text);
    }
    ClockPulse();
    DoutHigh();
    ClockPulse();
    DoutLow();
    ClockPulse();
    lengthBits(lenBits);
    // State 2 reports writing, 1 reading and -1 waiting for the device; Count is the number of
    // bytes done.
    emit StatusUpdate(2, 0);
    for (qint16 i = 0; i < Leng; ++i) {
        ShiftOutBits(quint8(Data.at(i)), 8);
        emit StatusUpdate(2, qint16(i + 1));
    }
    DoutHigh();
    ClockPulse();
    emit StatusUpdate(-1, 0);
    const bool acknowledged = pollForOne(m_dwTimeout);
    // Runs before the result is examined, so a timed-out frame is flushed to the recording too.
    endFrame();
    if (!acknowledged)
        return -1;
    emit StatusUpdate(2, Leng);
    return Leng;
}

qint16 clsW2TAPhw::DataRead(const LenBits &lenBits, qint16 Leng, QByteArray &Data) {
    checkFrame(Leng, Data.size(), "DataRead");
    recordComment(QStringLiteral("DTRD[%1%2]").arg(lenBits[1]).arg(lenBits[0]));
    ClockPulse();
    DoutLow();
    ClockPulse();
    ClockPulse();
    lengthBits(lenBits);
    DoutHigh();
    ClockPulse();
    emit StatusUpdate(-1, 0);
    // On time-out Data is untouched, and -1 remains the last state reported.
    if (!pollForOne(m_drTimeout)) {
        endFrame();
        return -1;
    }
    emit StatusUpdate(1, 0);
    for (qint16 i = 0; i < Leng; ++i) {
        Data[i] = char(readByte());
        emit StatusUpdate(1, qint16(i + 1));
    }
    endFrame();
    return Leng;
}

void clsW2TAPhw::Reset(qint16 PulseLength) {
    if (m_recorder.isOpen()) {
        recordComment(QStringLiteral("RESET"));
        // Asked again because a failed comment line closes the recorder.
        if (m_recorder.isOpen())
            record(m_recorder.resetVector(tick()));
    }
    if (m_rst != sig_NoSignal) {
        // Active low: held low for PulseLength milliseconds, then high again.
        port().SignalWrite(enumLPTSignals(m_rst), bit_Reset);
        UtiLib::WAITMS(PulseLength);
        port().SignalWrite(enumLPTSignals(m_rst), bit_Set);
    } else {
        emit TAPReset();
    }
    endFrame();
}

// ---- Recording ------------------------------------------------------------------------------

void clsW2TAPhw::OpenWGLFile(const QString &FileName, const QString &Header) {
    // If ending the earlier recording fails, this throws and the new file is not opened.
    CloseWGLFile();
    QString error;
    if (!m_recorder.open(FileName, Header, FrameLog::headerDateText(), tick(), &error))
        throw kx::Error(kx::errPathFileAccess, error, QStringLiteral("clsW2TAPhw.OpenWGLFile"));
}

void clsW2TAPhw::CloseWGLFile() {
    QString error;
    if (!m_recorder.close(&error))
        throw kx::Error(kx::errPathFileAccess, cutRecordingText(error), QStringLiteral("clsW2TAPhw.CloseWGLFile"));
}

// Reason "disk full" with partial path "rec.partial.wgl" gives "disk full (partial recording kept
// as rec.partial.wgl)".
QString clsW2TAPhw::cutRecordingText(const QString &reason) const {
    const QString partial = m_recorder.partialPath();
    if (partial.isEmpty())
        return reason;
    return reason + QStringLiteral(" (partial recording kept as ") + partial + QLatin1Char(')');
}

void clsW2TAPhw::recordComment(const QString &text) {
    if (m_recorder.isOpen())
        record(m_recorder.comment(text));
}

void clsW2TAPhw::endFrame() {
    if (m_recorder.isOpen())
        record(m_recorder.flush());
}

void clsW2TAPhw::record(bool written) {
    if (written)
        return;
    // The frame goes on; the recording ends, and what it holds is kept beside
    // the chosen file, which stays as it was.
    QString reason;
    // Once the recorder is closed, the remaining pulses of the frame skip it, so the host hears of
    // the failure once.
    m_recorder.close(&reason);
    emit RecordingFailed(cutRecordingText(reason));
}
