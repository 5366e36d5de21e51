#include "clsSweeper.h"

#include "kxError.h"
#include "sweeper/frmSweeper.h"

#include <new>

clsSweeper::clsSweeper(QObject *parent) : QObject(parent) {}

clsSweeper::~clsSweeper() { releaseWindow(); }

void clsSweeper::releaseWindow() {
    if (!mvarfrmSweeper)
        return;
    // The window's close request no longer reaches this facade.
    mvarfrmSweeper->disconnect(this);
    mvarfrmSweeper->Unload();
    mvarfrmSweeper = nullptr;
}

void clsSweeper::SweeperInit(clsGPIBCore *ptrGPIBobj, colGPIBDevices *ptrGPIBDevices, bool ShowVisible,
                             const QString &FilePath) {
    try {
        releaseWindow();
        mvarfrmSweeper = new frmSweeper();
        connect(mvarfrmSweeper, &frmSweeper::UnloadRequest, this, &clsSweeper::UnloadRequest);
        mvarfrmSweeper->Init(ptrGPIBobj, ptrGPIBDevices, ShowVisible, FilePath);
    } catch (const kx::Error &) {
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
