#pragma once
// A pin value (0 low, 1 high) written into and read back from a control's
// default property: a check box's Value, a text box's Text, a label's Caption.
class QObject;

namespace kx::i2c {

// Writes value and returns what the control then holds (a control may refuse).
int writePin(QObject *ctl, int value);
int readPin(const QObject *ctl);

} // namespace kx::i2c
