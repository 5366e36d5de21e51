#pragma once
// A panel's settings object: created on first use, owned by the panel and bound
// to it before every load or save.
#include "clsSaveLoadSettings.h"

#include <QPointer>

class QWidget;

namespace kx {

clsSaveLoadSettings &panelSettings(QWidget *form, QPointer<clsSaveLoadSettings> &slot);

} // namespace kx
