// The log interpreter window's side of its engine: runs held open against an
// unload, and the engine's state on the window's controls.
#include "w2tap/frmLogInterpret.h"

#include "RunHaltCtrl.h"
#include "kxControls.h"
#include "kxLineListModel.h"

bool frmLogInterpret::ExecuteLog(qint32 FirstInstructionPointer, qint32 StepsToDo) {
    // An unload asked for during the run deletes the window when the run has unwound.
    LogInterpretBusy busy(*this);
    return m_engine->ExecuteLog(FirstInstructionPointer, StepsToDo);
}

void frmLogInterpret::ShowRewrittenLine() {
    Refresh(m_topLine);
    SetFileChanged(true);
}

void frmLogInterpret::SetRunHaltButtons(bool run, bool pause, bool stop) {
    if (run)
        m_cmdCtrlRun->RunOn();
    else
        m_cmdCtrlRun->RunOff();
    if (pause)
        m_cmdCtrlRun->PauseOn();
    else
        m_cmdCtrlRun->PauseOff();
    if (stop)
        m_cmdCtrlRun->StopOn();
    else
        m_cmdCtrlRun->StopOff();
}

void frmLogInterpret::SetMousePointer(Pointer pointer) {
    switch (pointer) {
    case DefaultPointer: unsetCursor(); break;
    case ArrowHourglass: setCursor(Qt::BusyCursor); break;
    case Hourglass: setCursor(Qt::WaitCursor); break;
    }
}

void frmLogInterpret::FocusList() { m_lstLog->setFocus(); }

// ---- The window of a facade ----------------------------------------------------------------

QPointer<frmLogInterpret> LogInterpretWindow::create(const QObject *owner, Owner calls) {
    auto *w = new frmLogInterpret();
    w->m_owner = owner;
    w->m_ownerCalls = std::move(calls);
    // The owner hears first; an unload cuts it off.
    QObject::connect(w, &frmLogInterpret::HideRequest, w, [w] {
        if (w->m_ownerCalls.hideRequest)
            w->m_ownerCalls.hideRequest();
    });
    QObject::connect(w, &frmLogInterpret::FileIDRequest, w, [w](QString &FileID) {
        if (w->m_ownerCalls.fileId)
            FileID = w->m_ownerCalls.fileId();
    });
    return w;
}

LogInterpretWindow *LogInterpretWindow::of(const QPointer<frmLogInterpret> &window) { return window.data(); }

frmLogInterpret *frmLogInterpret::of(const clsLogInterpret &owner) {
    for (QWidget *form : kx::libraryForms()) {
        auto *w = qobject_cast<frmLogInterpret *>(form);
        if (w && w->m_owner.data() == &owner)
            return w;
    }
    return nullptr;
}
