#pragma once
// The I2C master's window as the master sees it: what the master shows there
// (settings boxes, pin targets and levels, the target menu's marks, the areas
// that follow the target, the frame box and the frame log) and what the user
// asks of the master through it (the signals). frmI2C implements it; tests and
// benchmarks put a fake in its place, so the master runs without its window.
#include <QString>
#include <QVariant>
#include <QWidget>
#include <array>
#include <functional>

class clsI2C;

class I2CPanel : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // ---- Life ------------------------------------------------------------------------
    // Keeps the owner, binds the settings object, loads the saved controls when
    // asked and has the owner select the first target marked in the menu.
    virtual void Init(clsI2C *Owner, bool LoadSettings) = 0;
    // Drops the owner.
    virtual void Destroy() = 0;
    // Saves the controls to the default settings file and closes the box's handles.
    virtual void unload() = 0;
    // Saves the controls to the default settings file; errors are ignored.
    virtual void saveSettings() = 0;

    // ---- What the master shows -----------------------------------------------------------
    // One line of the frame log: Direction cut or filled to three characters, then Description.
    virtual void logentry(const QString &Direction = QString(), const QString &Description = QString()) = 0;
    // Settings box Index (0 Timeout, 1 InitDelay, 2 StartDelay) shows Value as confirmed text.
    virtual void Settings(int Index, const QVariant &Value) = 0;
    // The "Log frame data only" box, set without asking the master again.
    virtual void setLogFrameOnlyBox(bool on) = 0;
    // The level last written or read on a line (1 SDA, 2 SCL) through a target control.
    virtual void DisplayI2CValue(int signal, int value) = 0;
    // Target-menu entry i carries the mark exactly when option i is true.
    virtual void DisplayOptions(const std::array<QVariant, 4> &options) = 0;
    virtual void setTargetMenuChecked(int index, bool on) = 0;
    // The pin box of a signal (1 to 4) names its target control, or none.
    virtual void SetTargetControlI2C(QObject *Ctrl, int signal) = 0;
    // The target the master chose (enumi2ctargets); the box speed is shown for the box targets.
    virtual void ShowTarget(int target) = 0;
    virtual void ShowListener(const QString &name) = 0;
    // The single bus operations: usable on the serial target only.
    virtual void setBusControlsEnabled(bool on) = 0;
    // The serial settings shown and the box speed hidden, or the other way round.
    virtual void showComSettings(bool on) = 0;
    // The serial port that is open (0 none), shown in the port box.
    virtual void showComPort(int port) = 0;
    // The serial port the user chose in the port box or the settings file
    // names, whether or not it is open (0 none, or one the box does not list).
    virtual int chosenComPort() const = 0;
    // The port that is now the user's choice (0 None), kept in the settings
    // file for the next start.
    virtual void chooseComPort(int port) = 0;
    // The frame box and the received-bytes box after a frame.
    virtual void showPatternToSend(const QString &text) = 0;
    virtual void showPatternReceived(const QString &text) = 0;

    // ---- What the master reads -------------------------------------------------------------
    // The box's I2C speed as the user typed it (bit/s), handed to the box when it opens.
    virtual QString speedText() const = 0;

signals:
    // The user's requests; the master answers SettingChangeRequest by putting
    // the value it kept into value (connect directly).
    void SettingChangeRequest(int index, QVariant &value);
    void QueryListener();
    void NewTargetControlDropped(QObject *control, int signal);
    void OptionChangeRequest(int index, const QVariant &value);
    void UnloadRequest();
    // A line the sequencer records (a wait).
    void Log(const QString &direction, const QString &description);
};

namespace kx::i2c {

// The window each Init of a master creates: a frmI2C unless another maker is in place.
I2CPanel *newPanel();
using PanelMaker = std::function<I2CPanel *()>;
// Puts a maker in place (tests, benchmarks); an empty one restores frmI2C.
void setPanelMaker(PanelMaker maker);

} // namespace kx::i2c
