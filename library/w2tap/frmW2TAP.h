#pragma once
// The operator's window of the two-wire test access port: address and data
// commands on the 8192-byte buffer, device reset, wait counts, direct bit
// control, the pin lists, the history log that records and replays every
// command, and the WGL recording. It owns the driver and the history log.
#include "clsLogInterpret.h"
#include "clsW2TAP.h"
#include "w2tap/clsW2TAPhw.h"

#include <QByteArray>
#include <QMainWindow>
#include <QPointer>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmW2TAP : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kBufferSize = 8192;

    explicit frmW2TAP(QWidget *parent = nullptr);
    ~frmW2TAP() override;

    // The window of a facade (nullptr before its Init).
    static frmW2TAP *of(const clsW2TAP &owner) { return owner.m_window; }

    // Creates the driver on the port and keeps the parent; the window loads on
    // first use and then docks into the parent.
    void Init(clsLPT *LPTport, QWidget *ParentForm = nullptr);
    // The start-up, once.
    void LoadForm();
    bool loaded() const { return m_loaded; }

    clsLogInterpret *HistLog() const { return m_log.get(); }
    clsW2TAPhw *TAPhw() const { return m_hw; }

    // The buffer.
    const QByteArray &Data() const { return m_buffer; }
    quint8 dataByte(int Indx) const;
    void DataByte(int Indx, quint8 value);
    // Error 9, the buffer unchanged, when the bytes do not fit.
    void CopyData(const QByteArray &DataArray, qint64 Leng);
    QString dataText();

    // Members of the facade and the replay.
    quint8 AddressRead();
    void AddressWrite(quint8 Addr);
    void DataRead(quint8 LenBits, qint16 Leng);
    void DataWrite(quint8 LenBits, qint16 Leng);
    void ExecDataRead();
    void ExecDataWrite();
    // Resets the device and clears the fields; errors reach the caller.
    void DeviceReset();
    // With the history log when its menu item is checked.
    void Show();
    void Hide();
    bool historyLogShown() const { return m_histLogShown; }

    qint32 LPT2TAClk() const;
    void setLPT2TAClk(qint32 signal);
    qint32 LPT2TADin() const;
    void setLPT2TADin(qint32 signal);
    qint32 LPT2TADout() const;
    void setLPT2TADout(qint32 signal);
    qint32 LPT2TARst() const;
    void setLPT2TARst(qint32 signal);

    // State the tests and the facade look at.
    quint8 address() const { return m_address; }
    qint16 transferLength() const { return m_length; }
    qint16 definedBytes() const { return m_defined; }
    bool loggingOn() const { return m_logging; }
    bool readCheckOn() const { return m_readCheck; }
    QString status() const;

    // Unloads the window by code: ends a running recording and drops the
    // driver and the history log.
    void Unload();

    static QStringList lenBitsTexts();
    // The length code's two bits, element 0 the low one.
    static clsW2TAPhw::LenBits LenBitsToArray(quint8 code);

signals:
    void HideRequest();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void connectControls();
    void ensureLoaded() { LoadForm(); }
    clsW2TAPhw &hw() const;
    void setStatus(const QString &text);

    // Helpers of the window.
    void SetAddress(quint8 value);
    void FormatDataInput();
    void SelectSignalInCombo(qint32 signal, QComboBox *list);
    void setSignal(void (clsW2TAPhw::*set)(qint32), qint32 (clsW2TAPhw::*get)() const, QComboBox *list,
                   qint32 signal);
    void selectFirstLength();
    // Length code 00, one byte, no byte defined, no address shown.
    void clearFields();
    void paintText(QWidget *box, const QColor &colour);
    void errorBox(long number, const QString &description);
    template <typename F> void guardedCommand(F &&f);
    void checkTransfer(quint8 LenBits, qint16 Leng);
    void resetDevice();
    void historyEntry(const QString &line);

    // Handlers.
    void onAddrGotFocus();
    void onAddrLostFocus();
    void onDataGotFocus();
    void onDataLostFocus();
    void onLengthClick();
    void onLengthLostFocus();
    void onAddrWrite();
    void onDataWrite();
    void applyWaitCount(QLineEdit *box, bool read);
    void onBitControl(int index);
    void onPinList(QComboBox *list);
    void onHide();
    void onWGLFile();
    void onRecordingFailed(const QString &reason);

    // History log and replay.
    void onLogEnable();
    void onReadValCheck();
    void onHistLog();
    void onLogRunCommandRequest(QString &Command, enumRunStatus &Continue);
    void replayLine(QString &Command, enumRunStatus &Continue);
    void replayDispatch(long number, const QString &description, enumRunStatus &Continue);
    bool askContinue(const QString &text);
    void onStatusUpdate(qint32 State, qint16 Count);

    // Controls.
    QLabel *m_status = nullptr;
    QCheckBox *m_chkReadValCheck = nullptr;
    QCheckBox *m_chkLogEnable = nullptr;
    QPushButton *m_cmdDBitCtrl[3] = {nullptr, nullptr, nullptr};
    QLabel *m_lblDataState = nullptr;
    QLabel *m_lblBitReceived = nullptr;
    QLineEdit *m_txtDRtimeout = nullptr;
    QLineEdit *m_txtDWtimeout = nullptr;
    QComboBox *m_cboTAPC = nullptr;
    QComboBox *m_cboTAPDin = nullptr;
    QComboBox *m_cboTAPDout = nullptr;
    QComboBox *m_cboTAPReset = nullptr;
    QPushButton *m_cmdReset = nullptr;
    QPushButton *m_cmdAddrWrite = nullptr;
    QPushButton *m_cmdAddrRead = nullptr;
    QLineEdit *m_txtAddr = nullptr;
    QComboBox *m_cboLength = nullptr;
    QComboBox *m_cboLenBits = nullptr;
    QLineEdit *m_txtData = nullptr;
    QPushButton *m_cmdDataWrite = nullptr;
    QPushButton *m_cmdDataRead = nullptr;
    QAction *m_mnuHistLog = nullptr;
    QAction *m_mnuWGLFile = nullptr;
    QAction *m_mnuHide = nullptr;

    // Fields.
    quint8 m_address = 0;
    QByteArray m_buffer;
    qint16 m_length = 0;
    qint16 m_defined = 0;
    bool m_logging = false;
    bool m_readCheck = false;
    QPointer<QWidget> m_parentForm;
    std::unique_ptr<clsLogInterpret> m_log;
    QPointer<clsW2TAPhw> m_hw;
    bool m_loaded = false;
    bool m_unloading = false;
    bool m_histLogShown = false;
};
