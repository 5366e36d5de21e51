#pragma once
// The library's main panel as the library object drives it, without the
// panel's own header: frmkxMain.cpp defines these.
#include <functional>

class QObject;
class QWidget;

namespace kx::librarypanel {
// A new panel in parent; onUnload runs (in receiver's context) when it has unloaded.
QWidget *create(QWidget *parent, QObject *receiver, const std::function<void()> &onUnload);
// The load step; throws what the load throws.
void load(QWidget *panel);
// Unloads the panel as its own close does.
void unload(QWidget *panel);
} // namespace kx::librarypanel
