#include "clsLogInterpret.h"

#include "core/kxVariant.h"
#include "kxError.h"
#include "kxTwips.h"
#include "w2tap/frmLogInterpret.h"

clsLogInterpret::clsLogInterpret(QObject *parent) : QObject(parent) {}

clsLogInterpret::~clsLogInterpret() { releaseWindow(); }

void clsLogInterpret::releaseWindow() {
    if (!m_window)
        return;
    // The host let go of the log: nothing the window does from now on reaches it.
    m_window->disconnect(this);
    m_window->Unload();
    m_window = nullptr;
}

frmLogInterpret &clsLogInterpret::window() const {
    if (!m_window)
        kx::Error::raise(kx::errObjectNotSet, QStringLiteral("clsLogInterpret"));
    return *m_window;
}

void clsLogInterpret::setCommentMarker(const QString &marker) {
    m_commentMarker = marker;
    if (m_window)
        m_window->setCommentMarker(marker);
}

void clsLogInterpret::setLockLog(bool lock) { window().setLockLog(lock); }

bool clsLogInterpret::LockLog() const { return window().LockLog(); }

qint32 clsLogInterpret::InstructionPointer() const { return window().InstructionPointer(); }

void clsLogInterpret::Init(bool IDverify, const QString &Caption, QWidget *ParentForm) {
    releaseWindow();
    m_window = new frmLogInterpret();
    m_window->setCommentMarker(m_commentMarker);
    connect(m_window, &frmLogInterpret::RunCommandRequest, this,
            [this](QString &Command, enumRunStatus &Continue) { emit RunCommandRequest(Command, Continue); });
    connect(m_window, &frmLogInterpret::HideRequest, this, [this] { emit HideRequest(); });
    connect(m_window, &frmLogInterpret::FileIDRequest, this, [this](QString &FileID) { FileID = m_fileId; });
    m_window->Init(IDverify, Caption);
    if (ParentForm)
        m_window->setParent(ParentForm, Qt::Widget);
    m_fileId = QStringLiteral("N/A");
    if (m_commentMarker.isEmpty())
        setCommentMarker(QStringLiteral("'"));
}

void clsLogInterpret::SetFileAccess(const QString &FileID, const QString &DefFileN, const QString &DefFileFilt) {
    frmLogInterpret &w = window();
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
    frmLogInterpret &w = window();
    w.Insert(w.InstructionPointer(), Ln);
}

void clsLogInterpret::Delete() {
    frmLogInterpret &w = window();
    w.Delete(w.InstructionPointer());
}

void clsLogInterpret::ReplaceLine(qint32 IPtr, const QString &NewStr) { window().ReplaceLine(IPtr, NewStr); }

void clsLogInterpret::EditLine(qint32 IPtr) { window().EditLine(IPtr); }

void clsLogInterpret::Edit() { window().Edit(); }

void clsLogInterpret::ClearLog() { window().ClearLog(); }

void clsLogInterpret::Show() { window().show(); }

void clsLogInterpret::Hide() { window().hide(); }

void clsLogInterpret::SetWindow(qint32 Lefts, qint32 Tops, const QVariant &Widths, const QVariant &Heights) {
    frmLogInterpret &w = window();
    const QRect now = w.twipsGeometry();
    const qint32 width = Widths.isValid() ? kx::toLong(Widths) : now.width();
    const qint32 height = Heights.isValid() ? kx::toLong(Heights) : now.height();
    w.ArrangeWindow(Lefts, Tops, width, height);
}
