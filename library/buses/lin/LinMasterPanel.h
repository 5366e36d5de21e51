#pragma once
// The LIN master and its panel, as each sees the other. The master (clsLIN)
// keeps its settings, its frame state and its timing; the panel shows them in
// its boxes, hands on what the user types, and shows the frames. The LIN window
// (frmLIN) implements LinMasterPanel; tests put a simulated panel in its place
// (setLinPanelFactory), so the master runs without its window.
#include <QByteArray>
#include <QString>
#include <functional>

class QWidget;
class clsLIN;
class clsSaveLoadSettings;
class LinTiming;

namespace kx {
class kxSerialControl;
} // namespace kx

// The master's settings that the panel shows in boxes, as typed (numbers in
// engineering notation, the sync field in hexadecimal, frames as hex text).
enum class LinSetting {
    FrameTimeout,     // txtFrameTimeout, ms
    DummyInterval,    // txtDummyInterval, ms
    DummyFrame,       // txtDummyFrame
    SyncCountDown,    // txtSyncCountDown, busy-loop rounds of the break
    SyncField,        // txtSyncField
    IntercharDelay,   // txtIntercharDelay, ms
    UsbLinRate,       // cmbUSBLiNrate
};

// What the panel tells its master.
class LinPanelOwner {
public:
    virtual ~LinPanelOwner() = default;
    virtual LinTiming &timing() = 0;
    // A box shows a new text (typed, restored from the settings file, or written
    // by the panel itself).
    virtual void settingEdited(LinSetting setting, const QString &text) = 0;
    // The dummy-frame check box was switched.
    virtual void sendDummyFramesClicked(bool on) = 0;
    // The dummy timer follows its check box, with the interval of its box.
    virtual void dummyTimerFollowsSwitch() = 0;
    // The frame time-out restarts, as at a frame's start.
    virtual void resetFrameTimeout() = 0;
    // Whether a frame of frameLength bytes (identifier and data) carries the
    // checksum it is given, on the path the master sends on now.
    virtual bool carriesChecksum(int frameLength) const = 0;
    // Whether a frame of frameLength bytes with this checksum can go out on
    // the master's path with the settings as they stand (a frame too short
    // for the interface box cannot); if not, the master's box says what
    // refuses it, and nothing is sent or logged. A checksum the frame does not
    // carry refuses nothing, and a frame of no bytes is never refused.
    virtual bool frameAccepted(qint16 checkSum, int frameLength) = 0;
    // An action that sends several frames (a click with its requests) begins
    // or ends; the master is busy in between. sendingStopped: the action is to
    // send no more frames (the program ends).
    virtual void actionRunning(bool running) = 0;
    virtual bool sendingStopped() const = 0;
    // Events of the panel: the serial control's, the close request, a log line
    // of the sequencer.
    virtual void commEvent(int port, int ev, const QByteArray &data) = 0;
    virtual void unloadRequested() = 0;
    virtual void linLog(const QString &tag, const QString &text) = 0;
    // The panel is unloaded: no frame and no timer of the master reaches it any more.
    virtual void panelUnloaded() = 0;
};

// What the master calls on its panel.
class LinMasterPanel {
public:
    virtual ~LinMasterPanel() = default;

    // The window: geometry, show and hide, docking, its settings file.
    virtual QWidget *widget() = 0;
    // The master that the panel tells; nullptr when the master lets go.
    virtual void attach(LinPanelOwner *owner) = 0;
    // The panel's own Init: list defaults, dummy timer, settings file, mode, and
    // Owner->LinTarget with the target checked in its menu.
    virtual void Init(clsLIN *Owner, bool LoadSettings) = 0;
    virtual void Unload() = 0;
    // The master lets go of the panel for good (the window goes once its events are done).
    virtual void release() = 0;
    virtual clsSaveLoadSettings *objSaveLoad() const = 0;
    virtual void setObjSaveLoad(clsSaveLoadSettings *settings) = 0;

    // The serial path: the serial control, one character once its output buffer
    // is empty, and a calibration of the break loop with the baud rate shown.
    virtual kx::kxSerialControl &MSComm() = 0;
    // The port box shows the port that is open ("None" after its device went).
    virtual void showOpenPort() = 0;
    virtual void WriteByte(quint8 Data) = 0;
    virtual void Calibrate(qint32 Loops) = 0;

    // Display: the status box, the frame sent, the frame and sum received. The
    // master writes none of these during a dummy frame except the box answer.
    virtual void DisplayMsg(const QString &Text) = 0;
    virtual void setPatternToSend(const QString &text) = 0;
    virtual void setPatternReceived(const QString &text) = 0;
    virtual void showBoxAnswer(const QString &text) = 0;
    virtual void setSumReceived(const QString &text) = 0;
    // A frame-log line into the command list, and a plain line.
    virtual void LiNLogEntry(const QString &Tag, const QString &Text) = 0;
    virtual void addToLog(const QString &line) = 0;

    // Target: the settings frame and menu item of the target, the menu items
    // checked by hand, the serial-only controls, the "Send Check Sum" box checked.
    virtual void SetTarget(qint32 Target) = 0;
    virtual void showTargetItems(bool com, bool usb) = 0;
    virtual void setSerialControlsEnabled(bool enabled) = 0;
    virtual void checkSendChecksum() = 0;

    // A setting of the master shown in its box, and the dummy-frame check box.
    virtual void showSetting(LinSetting setting, const QString &text) = 0;
    virtual void showSendDummyFrames(bool on) = 0;
};

// The panel clsLIN::Init creates: the LIN window, or what a test set instead.
LinMasterPanel *createLinPanel();
// Tests: the factory of the panels created from now on; an empty one restores the window.
void setLinPanelFactory(std::function<LinMasterPanel *()> factory);
