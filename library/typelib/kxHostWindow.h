#pragma once
// Methods that the library calls by name on the window of a control: a window
// that offers them derives from HostWindow; a method it does not override raises
// error 438, as a call to a missing method did. The control is passed by
// reference: the caller goes on with whatever control the window leaves there.
#include <QVariant>

class QObject;
class QWidget;

namespace kx {

class HostWindow {
public:
    virtual ~HostWindow() = default;
    // After a generator wrote value into targetControl: the window applies it.
    virtual void SetGeneratedValue(QObject *&targetControl, const QVariant &value);
    // Before a meter reads sourceControl: the window brings it up to date.
    virtual QVariant GenericMeterReadout(QObject *&sourceControl);
    // The I2C master's order: control, signal, direction, value.
    virtual void I2CCallback(QObject *&control, QVariant &signal, QVariant &direction, QVariant &value);
};

// The form a control lives on (the nearest ancestor marked as a form, else its window).
QWidget *formOf(QObject *control);
// The host-window interface of the control's form; raises error 438 when the
// form does not offer it.
HostWindow &hostWindowOf(QObject *control);

} // namespace kx
