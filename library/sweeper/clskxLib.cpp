#include "clskxLib.h"

#include "sweeper/LibraryPanelWindow.h"

#include <QWidget>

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
    QWidget *panel = kx::librarypanel::create(objptrParentForm, this, [this] { onPanelUnload(); });
    mvarfrmkxMain = panel;
    m_parentForm = objptrParentForm;
    try {
        kx::librarypanel::load(panel);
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
        kx::librarypanel::unload(mvarfrmkxMain);
}

void clskxLib::onPanelUnload() {
    mvarfrmkxMain = nullptr;
    QPointer<QWidget> host = m_parentForm;
    m_parentForm = nullptr;
    if (host)
        host->close();
}
