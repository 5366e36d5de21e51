#pragma once
// The pattern sender's window as the pattern sender drives it, without the
// window's own header: frmWaveGenControl.cpp defines these.
#include <functional>

class QObject;
class QWidget;
class clsLPT;

namespace kx::wavegenwindow {
// A new window on the port; onUnloadRequest runs (in receiver's context) when the user closes it.
QWidget *create(clsLPT *lpt, QObject *receiver, const std::function<void()> &onUnloadRequest);
// The load step, once, before the window is first shown.
void load(QWidget *window);
// Unload by code: stops sending and deletes the window later.
void unload(QWidget *window);
} // namespace kx::wavegenwindow
