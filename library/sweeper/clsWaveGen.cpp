/*
 * Keeps one wave generator window behind a facade whose UnloadRequest can come from the window or
 * from the clsLPT object given to Init. Init must come before Show, which raises errObjectNotSet
 * without a window, while Hide then does nothing.
 */
#include "clsWaveGen.h"

#include "clsLPT.h"
#include "kxError.h"
#include "sweeper/WaveGenWindow.h"

#include <QWidget>

clsWaveGen::clsWaveGen(QObject *parent) : QObject(parent) {}

clsWaveGen::~clsWaveGen() {
    releaseWindow();
    if (mvarLPT)
        mvarLPT->disconnect(this);
}

void clsWaveGen::releaseWindow() {
    if (!mvarfrmWaveGen)
        return;
    // Whoever let go of the window no longer hears its requests.
    mvarfrmWaveGen->disconnect(this);
    kx::wavegenwindow::unload(mvarfrmWaveGen);
    mvarfrmWaveGen = nullptr;
}

void clsWaveGen::Init(clsLPT *objptrLPT) {
    // Connecting only on a change keeps a second Init with the same object from doubling the
    // connection and so each UnloadRequest.
    if (mvarLPT != objptrLPT) {
        if (mvarLPT)
            mvarLPT->disconnect(this);
        mvarLPT = objptrLPT;
        if (mvarLPT)
            connect(mvarLPT, &clsLPT::UnloadRequest, this, &clsWaveGen::UnloadRequest);
    }
    releaseWindow();
    mvarfrmWaveGen = kx::wavegenwindow::create(objptrLPT, this, [this] { emit UnloadRequest(); });
}

void clsWaveGen::Show() {
    if (!mvarfrmWaveGen)
        kx::Error::raise(kx::errObjectNotSet, QStringLiteral("clsWaveGen"));
    kx::wavegenwindow::load(mvarfrmWaveGen);
    mvarfrmWaveGen->show();
}

void clsWaveGen::Hide() {
    if (mvarfrmWaveGen)
        mvarfrmWaveGen->hide();
}
