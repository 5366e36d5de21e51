/*
 * Keeps one sweeper window behind a small facade. SweeperInit builds and starts the window,
 * SweeperShow and SweeperHide act on it if there is one, and the window's close request comes out
 * as UnloadRequest. A repeated SweeperInit and the destructor both let the old window go first.
 */
#include "clsSweeper.h"

#include "kxError.h"
#include "sweeper/SweeperWindow.h"

#include <QWidget>

#include <new>

clsSweeper::clsSweeper(QObject *parent) : QObject(parent) {}

clsSweeper::~clsSweeper() { releaseWindow(); }

void clsSweeper::releaseWindow() {
    if (!mvarfrmSweeper)
        return;
    // The window's close request no longer reaches this facade.
    mvarfrmSweeper->disconnect(this);
    kx::sweeperwindow::unload(mvarfrmSweeper);
    mvarfrmSweeper = nullptr;
}

void clsSweeper::SweeperInit(clsGPIBCore *ptrGPIBobj, colGPIBDevices *ptrGPIBDevices, bool ShowVisible,
                             const QString &FilePath) {
    try {
        releaseWindow();
        mvarfrmSweeper = kx::sweeperwindow::create(this, [this] { emit UnloadRequest(); });
        kx::sweeperwindow::init(mvarfrmSweeper, ptrGPIBobj, ptrGPIBDevices, ShowVisible, FilePath);
    } catch (const kx::Error &) {
        // A kx::Error and a failed allocation reach the caller alike as error 1000; other
        // exceptions pass through unchanged.
        throw kx::Error(1000, kx::Error::runtimeDescription(1000), QStringLiteral("clsSweeper.SweeperInit"));
    } catch (const std::bad_alloc &) {
        throw kx::Error(1000, kx::Error::runtimeDescription(1000), QStringLiteral("clsSweeper.SweeperInit"));
    }
}

void clsSweeper::SweeperShow() {
    if (mvarfrmSweeper)
        mvarfrmSweeper->show();
}

void clsSweeper::SweeperHide() {
    if (mvarfrmSweeper)
        mvarfrmSweeper->hide();
}
