#pragma once
// The I2C commander: drives the 51802 and 51804 driver chips command by command.
// The left half holds the command log, the right half the command panel with
// the command frames, their fields and buttons, the chip variant and "N1A".
// Every command button ends in cmdM801_Click, which packs the fields into a
// frame, hands it to the I2C master and shows the answer undecoded.
#include "CommandLogPlayer.h"
#include "kxCommander.h"
#include "kxHostWindow.h"

#include <QMap>
#include <QPointer>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QScrollBar;
class clsI2C;
class clsSaveLoadSettings;

namespace kxgui {

class CommandFields;
class InstrumentLink;
class CommandLogModel;
class CommandLogTools;
class CommandLogView;

class frmM801Commands : public kxCommander, public kx::HostWindow, private CommandLogPlayer::Host {
    Q_OBJECT
public:
    explicit frmM801Commands(QWidget *parent = nullptr);
    ~frmM801Commands() override;

    // ---- Commander -----------------------------------------------------------------
    // master is the I2C master (clsI2C).
    void Init(QObject *master, clsGPIBCore *core, colGPIBDevices *devices, QWidget *parent) override;
    void Unload() override;
    bool IsBusy() const override;
    void StopPlayer() override;

    // ---- Public operations ---------------------------------------------------------------
    // Restores the default settings file (errors ignored) and scrolls the panel to the top.
    void LoadSettings();
    // Accepts a position and changes nothing.
    void SetPosition(const QVariant &Top, const QVariant &Leftt);
    // Adds one line to the command log (nothing while the player runs).
    void M801LogEntry(const QString &line);
    // Toggle a wait or repeat line at the log cursor; the End Repeat line with
    // Replace rewrites the cursor line.
    void InsertWaitms(qint32 ms);
    void InsertRepeat(qint32 count);
    void InsertRepeatEnd(qint32 passCount, bool Replace);
    // Moves the second window to top 1450 twips, keeping its left edge.
    void CenterWindow(QWidget *first, QWidget *second);
    // Restores the default settings file; errors reach the caller.
    void SaveLoadSett();
    clsSaveLoadSettings *SaveLoadObject() const { return m_settings.get(); }
    void setSaveLoadObject(std::unique_ptr<clsSaveLoadSettings> settings);

    // ---- Handlers other parts call ---------------------------------------------------------
    // One command button; Index is the command byte, or 1139 to 4139 for the steps.
    void cmdM801_Click(int Index);
    void optZEPH51802_Click();
    void optZEPH51804_Click();
    void chkN1A_Click();
    void txtI2CAdr_KeyPress(int KeyAscii);
    void cmbI2CAdr_Click();

    // ---- Instrument link -----------------------------------------------------------------
    void mvarDevices_NewValue(const QString &DeviceId, const QVariant &Value);
    void SetGeneratedValue(QObject *&TargetControl, const QVariant &Value) override;
    QVariant GenericMeterReadout(QObject *&SourceControl) override;
    InstrumentLink &link() const { return *m_link; }

    // ---- Parts ----------------------------------------------------------------------------------
    CommandFields &fields() const { return *m_fields; }
    CommandLogModel &logModel() const;
    CommandLogView *logView() const;
    CommandLogTools &logTools() const { return *m_log; }
    clsI2C *master() const;
    QScrollBar *scrollBar() const { return VScroll1; }
    QGroupBox *commandPanel() const { return m_frCmd; }
    QGroupBox *logFrame() const { return frCmdlog; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void buildMenus();
    void buildLogHalf(QWidget *client);
    void buildCommandPanel(QWidget *client);
    QGroupBox *buildChipAndAddress();
    QGroupBox *buildStatusFrame();
    QGroupBox *buildOtpFrame();
    QGroupBox *buildMotionFrame();
    QGroupBox *buildPositionFrame();
    QGroupBox *buildMotorParamFrame();
    QGroupBox *buildDualPositioningFrame();
    QGroupBox *buildStallFrame();
    QPushButton *commandButton(int index, QWidget *parent);
    QCheckBox *bitField(int index, const char *caption, QWidget *parent);
    void runLoadSteps();
    void linkFields();

    void applyResizeRules();
    void scrollPanel(int value);
    void setScrollMaximum();
    void setVariantLook(bool is51802);
    void requestUnload();

    // Command handling.
    clsI2C &requireMaster() const;
    int motorAddress() const;
    int readLength() const;
    int chk(int index) const;
    bool loadSettingsAtStartUp() const;
    // Sends a frame; true when it went out whole and every byte was acknowledged.
    bool send(const QString &frame, int bytesToReceive, const QString &description, QString *received = nullptr);
    void readCommand(int index, const QString &head, const QString &description);
    void fullStatusViaBox(int index);
    void getOtpParam(const QString &head);
    void otpCommand(int index, const QString &head);
    void parameterCommand(int index, const QString &head);
    void positionStep(int index);

    // The player's host.
    void sendLoggedFrame(const QString &frame, int bytesToReceive, const QString &description) override;

    QPointer<clsI2C> mvarI2C;
    colGPIBDevices *mvarDevices = nullptr;
    clsGPIBCore *m_gpibCore = nullptr;
    std::unique_ptr<clsSaveLoadSettings> m_settings;

    CommandFields *m_fields = nullptr;
    CommandLogTools *m_log = nullptr;
    InstrumentLink *m_link = nullptr;

    QMenuBar *m_menuBar = nullptr;
    QWidget *m_client = nullptr;
    QGroupBox *frCmdlog = nullptr;
    QGroupBox *m_frCmd = nullptr;  // frCmd(0)
    QScrollArea *m_panelArea = nullptr;
    QScrollBar *VScroll1 = nullptr;
    QGroupBox *frmSetStall = nullptr;
    QRadioButton *optZEPH51802 = nullptr;
    QRadioButton *optZEPH51804 = nullptr;
    QCheckBox *chkN1A = nullptr;
    QLineEdit *txtI2CAdr = nullptr;
    QComboBox *cmbI2CAdr = nullptr;
    QLineEdit *txtIncrement = nullptr;
    QMap<int, QPointer<QCheckBox>> chkCmd;
    QMap<int, QPointer<QPushButton>> cmdM801;

    // The PWM check boxes as the user left them, kept while the 51802 holds them at 1.
    int m_savedPwmFreq = 0, m_savedPwmJEn = 0;
    int m_variantSetUp = 0;  // 51802 or 51804 once a setup ran
    bool m_firstActivation = false;
    bool m_unloading = false;
    bool m_inI2CAdrKey = false, m_inI2CAdrClick = false;
    bool m_zapQuestionOpen = false;
    int m_busy = 0;
};

} // namespace kxgui
