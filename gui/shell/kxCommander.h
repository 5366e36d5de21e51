#pragma once
// What the main window needs of a chip commander (the I2C and the LIN
// commander). A commander is a top-level window: the main window creates it
// once at load, calls Init, shows it with show() and hides it with hide(), and
// destroys it only at shut-down, after Unload. Its own close box and File/Exit
// only hide it and raise UnloadRequest (the owner answers by hiding it too).
#include <QWidget>

class clsGPIBCore;
class colGPIBDevices;

namespace kxgui {

class kxCommander : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Binds the commander to its bus master (a clsI2C for the I2C commander, a
    // clsLIN for the LIN commander), the GPIB core and the instrument rack, all
    // owned by the main window and alive until the commander is gone. parent
    // nullptr keeps the window top-level. Restores the default settings file
    // when the options dialog asks for it.
    virtual void Init(QObject *master, clsGPIBCore *core, colGPIBDevices *devices, QWidget *parent) = 0;

    // Shut-down: hides the window, raises UnloadRequest and writes its default
    // settings file. Called once, never while IsBusy(); the owner deletes the
    // window afterwards (deleteLater).
    virtual void Unload() = 0;

    // True while a handler of this window runs a transfer or the command-log
    // player: their waits process events, so the window must not be destroyed
    // until this turns false.
    virtual bool IsBusy() const = 0;

    // Stops a running player as its stop button does and returns at once; the
    // replay ends after its current wait. Nothing happens when none runs.
    virtual void StopPlayer() = 0;

signals:
    // The user closed the window or chose its File/Exit.
    void UnloadRequest();
};

} // namespace kxgui
