#pragma once
// A device reached over the two-wire test access port (W2TAP) on parallel-port
// lines: address and data frames on a buffer of 8192 bytes, a device reset, the
// operator's window with its history log and WGL recording. A line assigned to
// no port signal is operated by the host through TAPComm.
#include "clsLPT.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class QWidget;
class clsW2TAPhw;
class frmW2TAP;
class W2TAPWindow;

// The line named in TAPComm.
enum eCommEvents : int {
    eTAPClock = 0,
    eTAPDin = 1,
    eTAPDout = 2,
    eTAPRst = 3,
};

// W2TAP error codes; raised as object-error base + 512 + code.
enum kxErrW2TAP : int {
    _kxErrW2TAP = 100,
    kxErrW2TAPTimeOut = 100,
    kxErrW2TAPOverflow = 101,
    _kxErrW2TAPlast = 101,
};

class clsW2TAP : public QObject {
    Q_OBJECT
public:
    explicit clsW2TAP(QObject *parent = nullptr);
    // Unloads the window (which ends a running recording).
    ~clsW2TAP() override;

    // Every other member raises error 91 before Init and after an Init that
    // failed. A second Init unloads the first window.
    void Init(clsLPT *LPTport, QWidget *ParentForm = nullptr);

    // A copy of the whole buffer (8192 bytes).
    QByteArray Data() const;
    // Copies Leng bytes (all of DataArray when empty) to the buffer from index 0;
    // error 9, with the buffer unchanged, when they do not fit or DataArray holds fewer.
    void CopyData(const QByteArray &DataArray, const QVariant &Leng = QVariant());
    // Buffer element Indx (0 to 8191; error 9 otherwise).
    quint8 DataByte(qint16 Indx) const;
    void setDataByte(qint16 Indx, quint8 value);
    // The window's data text.
    QString TextData(qint16 Bytes = 0) const;

    // Data frames on the buffer from index 0. LenBits is the length code 0 to 3
    // sent in the frame, Leng the bytes (0 to 8192). Errors: 5 for a code or count
    // outside those ranges, kxErrW2TAPOverflow above 8192 bytes,
    // kxErrW2TAPTimeOut when the device does not answer; no line moves before.
    void DataRead(quint8 LenBits, qint16 Leng);
    void DataWrite(quint8 LenBits, qint16 Leng);
    quint8 AddressRead();
    void AddressWrite(quint8 Addr);
    // A reset pulse of 5 ms; the window's address and data fields are cleared.
    void DeviceReset();

    enumLPTSignals LPT2TAClk() const;
    void setLPT2TAClk(enumLPTSignals signal);
    enumLPTSignals LPT2TADin() const;
    void setLPT2TADin(enumLPTSignals signal);
    enumLPTSignals LPT2TADout() const;
    void setLPT2TADout(enumLPTSignals signal);
    enumLPTSignals LPT2TARst() const;
    void setLPT2TARst(enumLPTSignals signal);
    void setFastClockPulse(bool on);
    bool FastClockPulse() const;

    // Loads the window without showing it.
    void LoadForm();
    void Show();
    void Hide();

signals:
    void HideRequest();
    // eTAPClock: pulse the clock; eTAPDout: drive the data line to Data (1 or 0);
    // eTAPRst: reset the device; eTAPDin: Response arrives holding the last
    // data-in state and its integer value afterwards is the bit read.
    void TAPComm(eCommEvents eventType, const QVariant &Data, QVariant &Response);

private:
    W2TAPWindow &window() const;
    clsW2TAPhw &hw() const;
    void releaseWindow();

    QPointer<frmW2TAP> m_window;
    QPointer<clsW2TAPhw> m_hw;
};
