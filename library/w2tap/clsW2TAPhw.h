#pragma once
// The two-wire test access port (W2TAP) on parallel-port lines: a clock, a data
// line seen as data out (written; high releases the line) and data in (read),
// and an optional active-low reset. Frames go out bit by bit through clsLPT by
// signal name; a line assigned to no port signal (-1) is operated by the host
// through the driver's events. While a recording is open every clock pulse is
// written as a WGL vector.
#include "clsLPT.h"
#include "w2tap/WglRecorder.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <array>

class clsW2TAPhw : public QObject {
    Q_OBJECT
public:
    // The two length bits of a data frame: element 0 the low bit, element 1 the high bit.
    using LenBits = std::array<qint32, 2>;

    explicit clsW2TAPhw(QObject *parent = nullptr);
    // Ends a running recording as CloseWGLFile does.
    ~clsW2TAPhw() override;

    qint16 DRwaitclock() const { return 0; }
    void setDRwaitclock(qint16) {}
    qint16 DWwaitclock() const { return 0; }
    void setDWwaitclock(qint16) {}
    // Poll limits; a negative value is ignored.
    qint32 DRtimeout() const { return m_drTimeout; }
    void setDRtimeout(qint32 polls);
    qint32 DWtimeout() const { return m_dwTimeout; }
    void setDWtimeout(qint32 polls);

    qint32 LPT2TAClk() const { return m_clk; }
    void setLPT2TAClk(qint32 signal) { m_clk = signal; }
    qint32 LPT2TADin() const { return m_din; }
    void setLPT2TADin(qint32 signal) { m_din = signal; }
    qint32 LPT2TADout() const { return m_dout; }
    void setLPT2TADout(qint32 signal) { m_dout = signal; }
    qint32 LPT2TARst() const { return m_rst; }
    void setLPT2TARst(qint32 signal) { m_rst = signal; }
    bool FastClockPulse() const { return m_fastClockPulse; }
    void setFastClockPulse(bool on) { m_fastClockPulse = on; }

    qint32 dataOutState() const { return m_doutState; }
    qint32 dataInState() const { return m_dinState; }
    bool recording() const { return m_recorder.isOpen(); }

    // Keeps the port and prepares it and the lines.
    void Init(clsLPT *LPTport);
    void AddrWrite(quint8 Addr);
    quint8 AddrRead();
    // Leng bytes from Data (which must hold them); Leng when acknowledged, -1 on time-out.
    qint16 DataWrite(const LenBits &lenBits, qint16 Leng, const QByteArray &Data);
    // Leng bytes into Data (which must hold them); Leng, or -1 on time-out.
    qint16 DataRead(const LenBits &lenBits, qint16 Leng, QByteArray &Data);
    void Reset(qint16 PulseLength);

    qint32 ReadDin(bool NoClock);
    qint32 SendOneReadBit();
    qint32 SendZeroReadBit();

    // Recording; a file that cannot be written raises error 75. A recording whose
    // closing lines cannot be written leaves the chosen file as it was.
    void OpenWGLFile(const QString &FileName, const QString &Header);
    void CloseWGLFile();

    // Two upper-case hexadecimal digits.
    static QString HexByte(quint8 value);

signals:
    void StatusUpdate(qint32 State, qint16 Count);
    void TAPClock();
    void TAPDataIn(qint32 &Bit);
    void TAPDataOut(qint32 Bit);
    void TAPReset();
    // A write of the recording failed: it ended, the chosen file was left as
    // it was and the partial recording kept beside it; Reason says why and where.
    void RecordingFailed(const QString &Reason);

private:
    clsLPT &port();
    void ClockPulse();
    void ClockHigh();
    void DoutHigh();
    void DoutLow();
    void setDout(int value);
    void ShiftOutBits(quint8 Value, quint8 Count);
    void lengthBits(const LenBits &lenBits);
    // Eight bits in, least significant first.
    quint8 readByte();
    // Reads data in with a pulse until it is 1, at most limit times.
    bool pollForOne(qint32 limit);
    // A negative count (5) or a buffer too small for it (9), before any line moves.
    static void checkFrame(qint16 Leng, qsizetype bufferSize, const char *member);
    // Recording lines; a failed write ends the recording, never the frame.
    void record(bool written);
    void recordComment(const QString &text);
    void endFrame();
    // The reason a recording could not be completed, and where its lines were kept.
    QString cutRecordingText(const QString &reason) const;

    QPointer<clsLPT> m_port;
    qint32 m_clk = sig_Ctrl_17_Selectinput;
    qint32 m_dout = sig_Ctrl_16_Initiate;
    qint32 m_din = sig_11_Status_Busy;
    qint32 m_rst = sig_NoSignal;
    qint32 m_drTimeout = 0;
    qint32 m_dwTimeout = 0;
    bool m_fastClockPulse = false;
    qint32 m_doutState = 1;
    qint32 m_dinState = 1;
    kx::WglRecorder m_recorder;
};
