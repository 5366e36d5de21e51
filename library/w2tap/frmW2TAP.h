#pragma once
// The operator's window of the two-wire test access port: address and data
// commands on the 8192-byte buffer, device reset, wait counts, direct bit
// control, the pin lists, the history log that records and replays every
// command, and the WGL recording. It owns the driver and the history log.
#include "clsLogInterpret.h"
#include "clsW2TAP.h"
#include "w2tap/W2TAPPanel.h"
#include "w2tap/W2TAPSession.h"
#include "w2tap/W2TAPWindow.h"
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

class frmW2TAP : public QMainWindow, public W2TAPWindow, private W2TAPPanel {
    Q_OBJECT
public:
    static constexpr int kBufferSize = W2TAPSession::kBufferSize;

    explicit frmW2TAP(QWidget *parent = nullptr);
    ~frmW2TAP() override;

    // The window of a facade (nullptr before its Init).
    static frmW2TAP *of(const clsW2TAP &owner);

    W2TAPSession &session() override { return *m_session; }
    void Init(clsLPT *LPTport, QWidget *ParentForm = nullptr) override;
    void LoadForm() override;
    bool loaded() const { return m_loaded; }

    clsLogInterpret *HistLog() const { return m_session->HistLog(); }
    clsW2TAPhw *TAPhw() const { return m_session->TAPhw(); }

    // The buffer.
    const QByteArray &Data() const { return m_session->Data(); }
    quint8 dataByte(int Indx) const { return m_session->dataByte(Indx); }
    void DataByte(int Indx, quint8 value) { m_session->DataByte(Indx, value); }
    // Error 9, the buffer unchanged, when the bytes do not fit.
    void CopyData(const QByteArray &DataArray, qint64 Leng) { m_session->CopyData(DataArray, Leng); }
    QString dataText() override;

    // Members of the facade and the replay.
    quint8 AddressRead() override;
    void AddressWrite(quint8 Addr) override;
    void DataRead(quint8 LenBits, qint16 Leng) override;
    void DataWrite(quint8 LenBits, qint16 Leng) override;
    void ExecDataRead();
    void ExecDataWrite();
    // Resets the device and clears the fields; errors reach the caller.
    void DeviceReset() override;
    // With the history log when its menu item is checked.
    void Show() override;
    void Hide() override;
    bool historyLogShown() const { return m_histLogShown; }

    qint32 LPT2TAClk() const;
    void setLPT2TAClk(qint32 signal) override;
    qint32 LPT2TADin() const;
    void setLPT2TADin(qint32 signal) override;
    qint32 LPT2TADout() const;
    void setLPT2TADout(qint32 signal) override;
    qint32 LPT2TARst() const;
    void setLPT2TARst(qint32 signal) override;

    // State the tests and the facade look at.
    quint8 address() const { return m_session->address(); }
    qint16 transferLength() const { return m_session->transferLength(); }
    qint16 definedBytes() const { return m_session->definedBytes(); }
    bool loggingOn() const { return m_session->loggingOn(); }
    bool readCheckOn() const { return m_session->readCheckOn(); }
    QString status() const;

    // Unloads the window by code: ends a running recording and drops the
    // driver and the history log.
    void Unload() override;

    static QStringList lenBitsTexts() { return W2TAPSession::lenBitsTexts(); }
    // The length code's two bits, element 0 the low one.
    static clsW2TAPhw::LenBits LenBitsToArray(quint8 code) { return W2TAPSession::LenBitsToArray(code); }

    // The first show sizes a window of its own before it is made (kxMdiPanel.h).
    void setVisible(bool visible) override;

signals:
    void HideRequest();

protected:
    void closeEvent(QCloseEvent *event) override;
    // The first show takes the size of the window's layout; later ones keep
    // the size the user gave.
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class W2TAPWindow;

    // W2TAPPanel: the session's fields on the window.
    void SetStatus(const QString &text) override { setStatus(text); }
    void SetAddressText(const QString &text) override;
    void SetAddressColour(TextColour colour) override;
    QString DataText() const override;
    void SetDataText(const QString &text) override;
    void SetDataColour(TextColour colour) override;
    void ShowFormattedData(const QString &text) override;
    int LenBitsIndex() const override;
    QString LenBitsText() const override;
    void SetLenBitsIndex(int index) override;
    QString LengthText() const override;
    void SetLengthText(const QString &text) override;
    void SelectFirstEntries() override;

    void build();
    void connectControls();
    void ensureLoaded() { LoadForm(); }
    clsW2TAPhw &hw() const { return m_session->hw(); }
    void setStatus(const QString &text);

    // Helpers of the window.
    void SelectSignalInCombo(qint32 signal, QComboBox *list);
    void setSignal(void (clsW2TAPhw::*set)(qint32), qint32 (clsW2TAPhw::*get)() const, QComboBox *list,
                   qint32 signal);
    void paintText(QWidget *box, const QColor &colour);
    void errorBox(long number, const QString &description);
    template <typename F> void guardedCommand(F &&f);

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

    // State.
    W2TAPSession *m_session = nullptr;
    QPointer<const QObject> m_owner;
    Owner m_ownerCalls;
    QPointer<QWidget> m_parentForm;
    bool m_loaded = false;
    bool m_unloading = false;
    bool m_histLogShown = false;
    bool m_sized = false;
};
