#include "clskxLib.h"

#include "sweeper/frmkxMain.h"

clskxLib::clskxLib(QObject *parent) : QObject(parent) {}

clskxLib::~clskxLib() {
    if (mvarfrmkxMain)
        mvarfrmkxMain->disconnect(this);
}

QWidget *clskxLib::MainForm() const { return mvarfrmkxMain; }

void clskxLib::Show(QWidget *objptrParentForm) {
    // A panel shown before stays open; only the new one reaches the facade.
    if (mvarfrmkxMain)
        mvarfrmkxMain->disconnect(this);
    auto *panel = new frmkxMain(objptrParentForm);
    mvarfrmkxMain = panel;
    m_parentForm = objptrParentForm;
    connect(panel, &frmkxMain::Unload, this, &clskxLib::onPanelUnload);
    try {
        panel->Load();
    } catch (...) {
        // A panel whose load failed is never shown; what it created goes with it.
        panel->disconnect(this);
        panel->deleteLater();
        mvarfrmkxMain = nullptr;
        throw;
    }
    panel->show();
}

void clskxLib::Hide() {
    if (mvarfrmkxMain)
        mvarfrmkxMain->UnloadPanel();
}

void clskxLib::onPanelUnload() {
    mvarfrmkxMain = nullptr;
    QPointer<QWidget> host = m_parentForm;
    m_parentForm = nullptr;
    if (host)
        host->close();
}
