/*
 * Remembers the control being dragged and the window that holds it, and lets go of the control
 * once it is older than m_timeoutMs. The setters stamp the time, and the age is checked only when
 * the control is read, so no timer runs. The window does not expire with the control. The
 * kxGlobals functions work on one shared instance.
 */
#include "clsDragDrop.h"

#include "core/runtime/kxDragDropShared.h"
#include "kxClock.h"
#include "kxControls.h"
#include "kxError.h"

#include <QAction>
#include <QTimer>
#include <QWidget>

namespace {

bool isControl(const QObject *o) {
    // Actions and timers are no widgets but count as controls too; forms and top-level windows do
    // not.
    if (o->isWidgetType()) {
        auto *w = static_cast<const QWidget *>(o);
        return !kx::isForm(w) && !w->isWindow();
    }
    return qobject_cast<const QAction *>(o) || qobject_cast<const QTimer *>(o);
}

// The window that holds the control, or nullptr when there is none.
QObject *windowOf(const QObject *ctl) {
    for (QObject *p = ctl->parent(); p; p = p->parent()) {
        // A form ends the walk even when it is embedded in another window.
        if (kx::isForm(p))
            return p;
        if (p->isWidgetType() && static_cast<QWidget *>(p)->isWindow())
            return p;
    }
    return nullptr;
}

// No object becomes an empty variant, not a variant holding a null pointer.
QVariant wrap(QObject *o) { return o ? QVariant::fromValue(o) : QVariant(); }

} // namespace

clsDragDrop::clsDragDrop(QObject *parent) : QObject(parent) {}
clsDragDrop::~clsDragDrop() = default;

QVariant clsDragDrop::DragDropGet() { return wrap(DragDropCtrl()); }

QVariant clsDragDrop::DragDropGetParent() const { return wrap(m_parent.data()); }

void clsDragDrop::DragDropClear() {
    m_ctrl.clear();
    m_parent.clear();
}

QObject *clsDragDrop::DragDropCtrl() {
    // Difference of two wrapping 32-bit ticks, read as signed: never overflows.
    const qint32 elapsed = static_cast<qint32>(kx::currentClock().tickCount() - m_storedTick);
    if (elapsed > m_timeoutMs)
        m_ctrl.clear();
    return m_ctrl.data();
}

void clsDragDrop::setDragDropCtrl(QObject *Ctrl) {
    // Checked before anything is stored, so a refused object leaves the previous drag intact.
    if (Ctrl && !isControl(Ctrl))
        kx::Error::raise(kx::errTypeMismatch, QStringLiteral("clsDragDrop"));
    m_ctrl = Ctrl;
    if (Ctrl) {
        // A control without a window keeps the m_parent stored earlier, as does a null Ctrl.
        if (QObject *w = windowOf(Ctrl))
            m_parent = w;
    }
    m_storedTick = kx::currentClock().tickCount();
}

// To override the window found by setDragDropCtrl, call this after it. It also renews the time of
// the stored control.
void clsDragDrop::setDragDropCtrlParent(QObject *F) {
    m_parent = F;
    m_storedTick = kx::currentClock().tickCount();
}

namespace kxGlobals {

clsDragDrop &SharedDragDrop() {
    static clsDragDrop *holder = new clsDragDrop;  // lives until the library is unloaded
    return *holder;
}

QVariant GetDragDropCtrl() { return SharedDragDrop().DragDropGet(); }

void SetDragDropCtrl(QObject *ctl) { SharedDragDrop().setDragDropCtrl(ctl); }

} // namespace kxGlobals
