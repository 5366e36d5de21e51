#include "clsWaveGen.h"

#include "clsLPT.h"
#include "kxError.h"
#include "sweeper/frmWaveGenControl.h"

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
    mvarfrmWaveGen->Unload();
    mvarfrmWaveGen = nullptr;
}

void clsWaveGen::Init(clsLPT *objptrLPT) {
    if (mvarLPT != objptrLPT) {
        if (mvarLPT)
            mvarLPT->disconnect(this);
        mvarLPT = objptrLPT;
        if (mvarLPT)
            connect(mvarLPT, &clsLPT::UnloadRequest, this, &clsWaveGen::UnloadRequest);
    }
    releaseWindow();
    mvarfrmWaveGen = new frmWaveGenControl();
    mvarfrmWaveGen->setLPT(objptrLPT);
    connect(mvarfrmWaveGen, &frmWaveGenControl::UnloadRequest, this, &clsWaveGen::UnloadRequest);
}

void clsWaveGen::Show() {
    if (!mvarfrmWaveGen)
        kx::Error::raise(kx::errObjectNotSet, QStringLiteral("clsWaveGen"));
    mvarfrmWaveGen->Load();
    mvarfrmWaveGen->show();
}

void clsWaveGen::Hide() {
    if (mvarfrmWaveGen)
        mvarfrmWaveGen->hide();
}
