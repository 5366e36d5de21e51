#pragma once
// The keys of a dialog for a window that is no QDialog: Enter and Return press
// the push button that has the focus, else the default button; Esc presses the
// cancel button. Keys a control uses itself stay with that control.
class QPushButton;
class QWidget;

namespace kx {

// Either button may be nullptr: that key then does nothing. The default button
// is drawn as such.
void setDialogButtons(QWidget *window, QPushButton *defaultButton, QPushButton *cancelButton);

} // namespace kx
