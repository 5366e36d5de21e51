#pragma once
// The I2C commander: drives the 51802 and 51804 driver chips command by command.
// The left half holds the command log, the right half the command panel with
// the command frames, their fields and buttons, the chip variant and "N1A".
// Every command button ends in cmdM801_Click, which packs the fields into a
// frame, hands it to the I2C master and shows the answer undecoded. Init takes
// the I2C master (clsI2C).
#include "CommanderWindow.h"

#include <QMap>
#include <QPointer>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class clsI2C;

namespace kxgui {

class frmM801Commands : public CommanderWindow {
    Q_OBJECT
public:
    explicit frmM801Commands(QWidget *parent = nullptr);
    ~frmM801Commands() override;

    // ---- Public operations ---------------------------------------------------------------
    // Restores the default settings file (errors ignored) and scrolls the panel to the top.
    void LoadSettings();
    // Adds one line to the command log (nothing while the player runs).
    void M801LogEntry(const QString &line);
    // Restores the default settings file; errors reach the caller.
    void SaveLoadSett();

    // ---- Handlers other parts call ---------------------------------------------------------
    // One command button; Index is the command byte, or 1139 to 4139 for the steps.
    void cmdM801_Click(int Index);
    void optZEPH51802_Click();
    void optZEPH51804_Click();
    void txtI2CAdr_KeyPress(int KeyAscii);
    void cmbI2CAdr_Click();

    // ---- Parts ----------------------------------------------------------------------------------
    clsI2C *master() const;

private:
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

    void bindMaster(QObject *master) override;
    void commandClick(int index) override { cmdM801_Click(index); }
    void applyResizeRules() override;
    void setScrollMaximum();
    void setVariantLook(bool is51802);

    // Command handling.
    clsI2C &requireMaster() const;
    int motorAddress() const;
    int readLength() const;
    // Sends a frame; true when it went out whole and every byte was acknowledged.
    bool send(const QString &frame, int bytesToReceive, const QString &description, QString *received = nullptr);
    void readCommand(int index, const QString &head, const QString &description);
    void fullStatusViaBox(int index);
    void getOtpParam(const QString &head);
    void otpCommand(int index, const QString &head);
    void parameterCommand(int index, const QString &head);

    // The player's host.
    void sendLoggedFrame(const QString &frame, int bytesToReceive, const QString &description,
                         bool recorded) override;

    QPointer<clsI2C> mvarI2C;

    QGroupBox *frmSetStall = nullptr;
    QRadioButton *optZEPH51802 = nullptr;
    QRadioButton *optZEPH51804 = nullptr;
    QLineEdit *txtI2CAdr = nullptr;
    QComboBox *cmbI2CAdr = nullptr;
    QMap<int, QPointer<QPushButton>> cmdM801;

    // The PWM check boxes as the user left them, kept while the 51802 holds them at 1.
    int m_savedPwmFreq = 0, m_savedPwmJEn = 0;
    int m_variantSetUp = 0;  // 51802 or 51804 once a setup ran
    bool m_inI2CAdrKey = false, m_inI2CAdrClick = false;
};

} // namespace kxgui
