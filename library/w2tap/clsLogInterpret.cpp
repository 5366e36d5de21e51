/*
 * Stands between a host and the history log window: calls go on to the window or to its
 * LogInterpreter engine, and raise an object-not-set error while no window exists. Init creates
 * the window; the comment marker alone can be set before it. In the other direction, the window's
 * hide request and the engine's RunCommandRequest come out again as signals of this object.
 */
#include "clsLogInterpret.h"

#include "core/runtime/kxVariant.h"
#include "kxError.h"
#include "kxMdiPanel.h"
#include "kxTwips.h"
#include "w2tap/LogInterpretWindow.h"
#include "w2tap/LogInterpreter.h"

#include <QWidget>

clsLogInterpret::clsLogInterpret(QObject *parent) : QObject(parent) {}

clsLogInterpret::~clsLogInterpret() { releaseWindow(); }

// Does nothing without a window, so the destructor and a first Init can both call it.
void clsLogInterpret::releaseWindow() {
    LogInterpretWindow *w = LogInterpretWindow::of(m_window);
    if (!w)
        return;
    // The host let go of the log: nothing the window does from now on reaches it.
    w->engine().disconnect(this);
    w->Unload();
    m_window.clear();
}

LogInterpretWindow &clsLogInterpret::window() const {
    LogInterpretWindow *w = LogInterpretWindow::of(m_window);
    if (!w)
        kx::Error::raise(kx::errObjectNotSet, QStringLiteral("clsLogInterpret"));
    return *w;
}

// Kept here as well as in the window, so a marker set before Init reaches the window that Init
// creates.
void clsLogInterpret::setCommentMarker(const QString &marker) {
    m_commentMarker = marker;
    if (LogInterpretWindow *w = LogInterpretWindow::of(m_window))
        w->setCommentMarker(marker);
}

void clsLogInterpret::setLockLog(bool lock) { window().engine().setLockLog(lock); }

bool clsLogInterpret::LockLog() const { return window().engine().LockLog(); }

qint32 clsLogInterpret::InstructionPointer() const { return window().engine().ip(); }

void clsLogInterpret::Init(bool IDverify, const QString &Caption, QWidget *ParentForm) {
    releaseWindow();
    LogInterpretWindow::Owner calls;
    // The facade lives as long as the window reaches it: releaseWindow cuts the window off first.
    calls.hideRequest = [this] { emit HideRequest(); };
    // Read at the moment the window asks, so an ID given later through SetFileAccess is seen
    // without telling the window.
    calls.fileId = [this] { return m_fileId; };
    m_window = LogInterpretWindow::create(this, calls);
    LogInterpretWindow &w = window();
    w.setCommentMarker(m_commentMarker);
    // Both arguments are passed on by reference: what the host writes into Command or Continue
    // goes back to the engine, which needs a direct call in the same thread.
    connect(&w.engine(), &LogInterpreter::RunCommandRequest, this,
            [this](QString &Command, enumRunStatus &Continue) { emit RunCommandRequest(Command, Continue); });
    w.Init(IDverify, Caption);
    // Docked as the library's other panels dock: a window of its own owned by
    // the host, or a sub-window of the host's MDI area, at the window's own size.
    if (ParentForm && kx::attachPanel(w.widget(), ParentForm))
        kx::resizePanelTo(w.widget(), w.widget()->size());
    // An ID from before this Init is dropped here, so SetFileAccess has to follow Init.
    m_fileId = QStringLiteral("N/A");
    if (m_commentMarker.isEmpty())
        setCommentMarker(QStringLiteral("'"));
}

void clsLogInterpret::SetFileAccess(const QString &FileID, const QString &DefFileN, const QString &DefFileFilt) {
    LogInterpretWindow &w = window();
    // The window is looked up first, so a call without one raises and leaves the stored ID
    // unchanged.
    m_fileId = FileID;
    w.SetFileAccess(DefFileN, DefFileFilt);
}

void clsLogInterpret::RunExecution(qint32 FirstInstructionPointer, qint32 StepsToDo) {
    window().ExecuteLog(FirstInstructionPointer, StepsToDo);
}

void clsLogInterpret::StopExecution() { window().StopInterpret(QString()); }

void clsLogInterpret::Jump(qint32 InstructionPointer) { window().Jump(InstructionPointer); }

void clsLogInterpret::Entry(const QString &Ln) { window().Entry(Ln); }

void clsLogInterpret::Insert(const QString &Ln) {
    LogInterpretWindow &w = window();
    // The line goes in at the engine's current instruction pointer; Delete picks its line the same
    // way.
    w.Insert(w.engine().ip(), Ln);
}

void clsLogInterpret::Delete() {
    LogInterpretWindow &w = window();
    w.Delete(w.engine().ip());
}

void clsLogInterpret::ReplaceLine(qint32 IPtr, const QString &NewStr) { window().ReplaceLine(IPtr, NewStr); }

void clsLogInterpret::EditLine(qint32 IPtr) { window().EditLine(IPtr); }

void clsLogInterpret::Edit() { window().Edit(); }

void clsLogInterpret::ClearLog() { window().ClearLog(); }

void clsLogInterpret::Show() { window().widget()->show(); }

void clsLogInterpret::Hide() { window().widget()->hide(); }

// Positions and sizes are in twips. An omitted width or height keeps the present one: with a
// window 6000 wide, no Widths and Heights of 3000, it is arranged at 6000 by 3000.
void clsLogInterpret::SetWindow(qint32 Lefts, qint32 Tops, const QVariant &Widths, const QVariant &Heights) {
    LogInterpretWindow &w = window();
    const QRect now = w.twipsGeometry();
    const qint32 width = Widths.isValid() ? kx::toLong(Widths) : now.width();
    const qint32 height = Heights.isValid() ? kx::toLong(Heights) : now.height();
    w.ArrangeWindow(Lefts, Tops, width, height);
}
