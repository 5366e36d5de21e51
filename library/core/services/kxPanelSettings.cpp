#include "kxPanelSettings.h"

#include <QWidget>

namespace kx {

clsSaveLoadSettings &panelSettings(QWidget *form, QPointer<clsSaveLoadSettings> &slot) {
    if (!slot)
        slot = new clsSaveLoadSettings(form);
    slot->Init(form);
    return *slot;
}

} // namespace kx
