#pragma once
// The window of one I2C master: pin targets and levels, the box speed or the
// serial settings, the master's settings, single bus operations, one frame by
// hand with its history, the frame log and the command sequencer. It reports
// what the user changes to its master as signals and shows what the master
// tells it (I2CPanel).
#include "RunHaltCtrl.h"
#include "clsSaveLoadSettings.h"
#include "buses/cmdlist/CommandListSequencer.h"
#include "buses/i2c/I2CPanel.h"
#include "kxControlDragDrop.h"
#include "kxHostWindow.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <array>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class clsI2C;
class clsSaveLoadSettings;

class RunHaltCtrl;

namespace kx {
class CommandListModel;
class CommandListView;
class LineListModel;
class LineListView;
}

class frmI2C : public I2CPanel, public kx::HostWindow, public kx::SequencerMaster {
    Q_OBJECT
public:
    explicit frmI2C(QWidget *parent = nullptr);
    ~frmI2C() override;

    // ---- Called by the master (I2CPanel) ----------------------------------------
    void Init(clsI2C *Owner, bool LoadSettings) override;
    void Destroy() override;
    void unload() override;
    void saveSettings() override;
    void logentry(const QString &Direction = QString(), const QString &Description = QString()) override;
    void Settings(int Index, const QVariant &Value) override;
    void setLogFrameOnlyBox(bool on) override;
    void DisplayI2CValue(int signal, int value) override;
    void DisplayOptions(const std::array<QVariant, 4> &options) override;
    void setTargetMenuChecked(int index, bool on) override;
    void SetTargetControlI2C(QObject *Ctrl, int signal) override;
    void ShowTarget(int target) override;
    void ShowListener(const QString &) override {}
    void setBusControlsEnabled(bool on) override;
    void showComSettings(bool on) override;
    void showComPort(int port) override;
    int chosenComPort() const override;
    void chooseComPort(int port) override;
    void showPatternToSend(const QString &text) override;
    void showPatternReceived(const QString &text) override;
    QString speedText() const override;

    // ---- The window's own ------------------------------------------------------------
    clsSaveLoadSettings *objSaveLoad() const { return m_objSaveLoad; }
    void mnu_Options_Click(int Index);
    int PanelTarget() const { return m_panelTarget; }
    bool targetMenuChecked(int index) const;
    void setSpeedText(const QString &text);

    // GUI mode: Easy shows the target and pin areas, the settings and the log.
    void setGuiMode(bool pro);
    bool isProMode() const;

    // The frame log, which is also the sequencer's script.
    kx::CommandListModel *commandList() const { return m_cmdList; }
    kx::CommandListSequencer *sequencer() const { return m_sequencer; }
    QStringList logLines() const;
    int CurrentLine() const;
    // Recent files: appends the path unless present (any letter case), then shows it.
    void AddFileSpec(const QString &FileSpec);
    void InsertWaitms(qint32 WaitMs);

    // ---- Host-window methods of the instrument devices: nothing to do here -----
    void SetGeneratedValue(QObject *&TargetControl, const QVariant &Value) override;
    QVariant GenericMeterReadout(QObject *&SourceControl) override;

    // ---- The sequencer's master --------------------------------------------------
    void replayFrame(const kx::ReplayFrame &frame) override;
    void recordWait(const QString &tag, const QString &text) override;
    bool singleStep() const override;

    // The first show sizes a window of its own before it is made (kxMdiPanel.h).
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;

private:
    void buildControls();
    void buildMenus(QMenu *file, QMenu *edit, QMenu *options, QMenu *help);
    void onBusButton(int index);
    void onSettingsKey(int index, QKeyEvent *key);
    // Enter and Backspace in "Bytes to send"; true when the key is taken whole.
    bool onPatternKey(QKeyEvent *key);
    // "Bytes to send" is red while its text is neither a stored frame nor the
    // one last stored, sent or shown as sent (at first the one it was built with).
    void showPatternColour();
    void onLogFrameOnlyClicked();

    QPointer<clsI2C> m_owner;
    QPointer<clsSaveLoadSettings> m_objSaveLoad;
    int m_panelTarget = 0;
    bool m_keyGuard = false;
    bool m_sized = false;
    // The frame last stored with Enter, sent, or shown as sent by the master;
    // at first the one the panel was built with.
    QString m_committedFrame = QStringLiteral("C0 81");

    QGroupBox *m_frRizIra = nullptr, *m_frTargetControls = nullptr, *m_frCom = nullptr, *m_frControls = nullptr,
              *m_frSettings = nullptr, *m_frByteOperations = nullptr, *m_frBit = nullptr, *m_frCtrl = nullptr,
              *m_frTransfer = nullptr, *m_frlog = nullptr, *m_frCmd = nullptr;
    QLineEdit *m_txtUSBI2CSpeed = nullptr;
    QPushButton *m_cmdSetSpeed = nullptr;
    std::array<QLineEdit *, 5> m_txtI2CSignals{};
    std::array<QCheckBox *, 5> m_chkI2CSignals{};
    QComboBox *m_cmbPort = nullptr, *m_cmbBaudrate = nullptr;
    std::array<QLineEdit *, 3> m_txtSettings{};
    std::array<QLabel *, 3> m_lblSettings{};
    QCheckBox *m_chkSettings3 = nullptr;
    QLineEdit *m_txtByteToSend = nullptr, *m_txtReceivedByte = nullptr;
    QCheckBox *m_chkAcknowledge = nullptr;
    std::array<QPushButton *, 9> m_cmdI2C{};
    QComboBox *m_cmbPatternToSend = nullptr;
    QLineEdit *m_txtBytesToRead = nullptr, *m_txtPatternReceived = nullptr;
    QList<QLabel *> m_transferLabels;
    QLabel *m_lblHeader = nullptr;
    kx::CommandListModel *m_cmdList = nullptr;
    kx::CommandListView *m_lstCmd = nullptr;
    kx::CommandListSequencer *m_sequencer = nullptr;
    kx::LineListModel *m_logList = nullptr;
    kx::LineListView *m_lstLog = nullptr;
    RunHaltCtrl *m_cmdCtrlRun = nullptr;
    QComboBox *m_cmbFileSpec = nullptr;
    QPushButton *m_cmdBreakpoint = nullptr, *m_cmdLogWait = nullptr;
    std::array<QPushButton *, 2> m_cmdBin{};
    QLineEdit *m_txtWaitms = nullptr;
    QLabel *m_lblWaitms = nullptr;
    QCheckBox *m_chkSingleStep = nullptr;
    std::array<QAction *, 4> m_mnuOptions{};
    QAction *m_mnuGUIEasy = nullptr, *m_mnuGUIPro = nullptr;
    QMenu *m_mnuHelp = nullptr;
    kx::ControlDragDrop m_pinDragDrop, m_binDragDrop;
};
