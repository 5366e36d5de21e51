#pragma once
// The LIN master's panel: the serial control, the settings boxes, manual
// frames, and the command list with its sequencer. Its owner (clsLIN) keeps the
// settings and the timers; it writes into the panel through LinMasterPanel, and the
// panel hands on what the user types and its events through LinPanelOwner.
#include "RunHaltCtrl.h"
#include "buses/cmdlist/CommandListSequencer.h"
#include "buses/lin/LinMasterPanel.h"
#include "clsSaveLoadSettings.h"
#include "core/runtime/kxClockTimer.h"
#include "kxTwips.h"

#include <QByteArray>
#include <QGroupBox>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;
class clsLIN;

namespace kx {
class CommandListModel;
class CommandListView;
class kxSerialControl;
} // namespace kx

class frmLIN : public QWidget, public LinMasterPanel, public kx::SequencerMaster {
    Q_OBJECT
public:
    explicit frmLIN(QWidget *parent = nullptr);
    ~frmLIN() override;

    void Init(clsLIN *Owner, bool LoadSettings) override;
    void DisplayMsg(const QString &Text) override;
    // One character to the serial control once its output buffer is empty.
    void WriteByte(quint8 Data) override;
    // Every frame restarts the frame time-out and re-times the dummy timer.
    void ResetFrameTimeout();
    void InsertWaitms(qint32 WaitMs);
    // 0 closes the port; n opens port n with the baud box's rate.
    void SelectPort(qint32 Port);
    // The port box shows the port that is open ("None" for none).
    void showOpenPort() override;
    // The port the settings file keeps as the user's choice (0 None, or one
    // the box does not list).
    int chosenPort() const;
    void SetPort(qint32 Baud, qint32 Parity, qint32 DataBits, qint32 StopBits);
    // One frame-log line into the command list (dummy frames list only "!!!").
    void LiNLogEntry(const QString &Tag, const QString &Text) override;

    clsSaveLoadSettings *objSaveLoad() const override { return m_objSaveLoad; }
    void setObjSaveLoad(clsSaveLoadSettings *s) override { m_objSaveLoad = s; }

    // Display writes of the master; all are skipped during a dummy frame.
    void setPatternToSend(const QString &text) override;
    void setPatternReceived(const QString &text) override;
    void setSumReceived(const QString &text) override;

    // The master's timing, as the panel's members.
    bool DummyActive() const;
    double LoopsPerMs() const;
    void SetTarget(qint32 Target) override;
    // Measures the busy loop and recomputes the break length for the baud rate.
    void Calibrate(qint32 Loops) override;
    // The break and the intercharacter pauses are counted in these rounds.
    void BusyLoop(qint32 Loops);
    // Busy-loop rounds that last 15 bit times at baud.
    static qint32 BreakRounds(double calibLoops, double calibMs, qint32 baud);

    kx::kxSerialControl &MSComm() override { return *m_comm; }
    kx::CommandListModel &commandList() const { return *m_cmdList; }
    qint32 PanelTarget() const { return m_panelTarget; }
    bool isProMode() const;
    // The master's two timers, for tests.
    kx::ClockTimer &tmrFrameTimeout();
    kx::ClockTimer &tmrDummy();
    // Releases everything the master's release must undo (settings saved).
    void Unload() override;

    // LinMasterPanel
    QWidget *widget() override { return this; }
    void attach(LinPanelOwner *owner) override;
    void release() override;
    void showBoxAnswer(const QString &text) override;
    void addToLog(const QString &line) override;
    void showTargetItems(bool com, bool usb) override;
    void setSerialControlsEnabled(bool enabled) override;
    void checkSendChecksum() override;
    void showSetting(LinSetting setting, const QString &text) override;
    void showSendDummyFrames(bool on) override;

    // kx::SequencerMaster
    void replayFrame(const kx::ReplayFrame &frame) override;
    void recordWait(const QString &tag, const QString &text) override;
    bool singleStep() const override;
    bool sendChecksum() const override;
    void holdDummyFrames(bool hold) override;

    // The first show sizes a window of its own before it is made (kxMdiPanel.h).
    void setVisible(bool visible) override;

signals:
    void CommEvent(int Port, int Ev, const QByteArray &Data);
    void FrameTimeout();
    void UnloadRequest();
    void LinLog(const QString &Tag, const QString &Text);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void buildMenus(QMenuBar *bar);
    void setMode(bool pro);
    void setTransferHeight(bool pro);
    void cmdLIN_Click();
    void chkSendDummyFrames_Click();
    void onComm();
    void AddPatternToSend(const QString &pattern);
    void StorePattern();
    void RemovePattern();
    // "Bytes to send" is red while its text is neither a stored frame nor the
    // one last stored, sent or shown as sent (at first the one it was built with).
    void showPatternColour();
    void onTargetMenu(int index);
    int GetCheckedIndex() const;
    void SetCheckedIndex(int index);
    void checkDummyInterval();
    void checkFrameTimeout();
    double frameTimeoutMs() const;
    double dummyIntervalMs() const;
    QLineEdit *settingBox(LinSetting setting) const;
    LinTiming &timing() const;

    QPointer<clsLIN> Owner;
    LinPanelOwner *m_link = nullptr;
    QList<QMetaObject::Connection> m_linkConnections;
    QPointer<clsSaveLoadSettings> m_objSaveLoad;
    kx::kxSerialControl *m_comm = nullptr;
    kx::CommandListModel *m_cmdList = nullptr;
    kx::CommandListView *m_cmdView = nullptr;
    kx::CommandListSequencer *m_sequencer = nullptr;
    kx::AtLeastTwips<QGroupBox> *m_transferArea = nullptr;
    QWidget *m_proArea = nullptr;  // the frame operation controls below the separator
    qint32 m_panelTarget = 0;
    // The entry last selected in the port box, before SelectPort shows the port
    // that opened; null once the user starts another pick.
    QString m_portPicked;
    // The pick under way selected an entry (and so opened or closed its port).
    bool m_pickSelected = false;
    // While the settings file is read: the port box shows the file's port,
    // which opens once the whole file is read.
    bool m_restoringPort = false;
    // The frame last stored with Enter, sent, or shown as sent by the master;
    // at first the one the panel was built with.
    QString m_committedFrame;
    bool m_unloaded = false;
    bool m_sized = false;

public:
    // Controls, named as the panel's settings file and the tests know them.
    QGroupBox *frRizIra = nullptr, *frSettings = nullptr, *frTransfer = nullptr, *frLiNCmd = nullptr,
              *frLINlog = nullptr;
    QComboBox *cmbUSBLiNrate = nullptr, *cmbPort = nullptr, *cmbBaud = nullptr, *cmbPatternToSend = nullptr,
              *cmbFileSpec = nullptr;
    QLineEdit *txtSyncCountDown = nullptr, *txtDummyFrame = nullptr, *txtDummyInterval = nullptr,
              *txtMsg = nullptr, *txtRequestsCount = nullptr, *txtRequestFrame = nullptr,
              *txtPatternReceived = nullptr, *txtSumReceived = nullptr, *txtSum = nullptr,
              *txtSyncField = nullptr, *txtFrameTimeout = nullptr, *txtIntercharDelay = nullptr,
              *txtWaitms = nullptr;
    QCheckBox *chkSendDummyFrames = nullptr, *chk7DRequests = nullptr, *chkParity = nullptr, *chkSum = nullptr,
              *chkForsed = nullptr, *chkSingleStep = nullptr;
    QPushButton *cmdCalibration = nullptr, *cmdLIN = nullptr, *cmdBreakpoint = nullptr, *cmdLogWait = nullptr;
    QLabel *lblCount = nullptr, *lblData = nullptr, *lblSyncField = nullptr, *lblIntercharDelay = nullptr,
           *lblMs = nullptr, *lblSum = nullptr;
    QListWidget *lstLINlog = nullptr;
    RunHaltCtrl *cmdCtrlRun = nullptr;
    QAction *mnuLinTargetCOM = nullptr, *mnuLinTargetUSB = nullptr, *mnuMode_Easy = nullptr, *mnuMode_Pro = nullptr;
};
