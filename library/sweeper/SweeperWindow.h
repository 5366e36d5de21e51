#pragma once
// The sweeper's window as the sweeper object drives it, without the window's
// own header: frmSweeper.cpp defines these.
#include <QString>
#include <functional>

class QObject;
class QWidget;
class clsGPIBCore;
class colGPIBDevices;

namespace kx::sweeperwindow {
// A new window; onUnloadRequest runs (in receiver's context) when the user closes it.
QWidget *create(QObject *receiver, const std::function<void()> &onUnloadRequest);
void init(QWidget *window, clsGPIBCore *core, colGPIBDevices *devices, bool showVisible, const QString &filePath);
// Unload by code: the window saves its settings and deletes itself.
void unload(QWidget *window);
} // namespace kx::sweeperwindow
