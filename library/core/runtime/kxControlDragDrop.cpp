#include "kxControlDragDrop.h"

#include "core/runtime/kxDragDropShared.h"
#include "core/services/kxGlobals.h"
#include "kxError.h"
#include "kxImageList.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

namespace kx {

namespace {

// Where the left button went down on a control, until it is released or a drag starts.
constexpr const char *kPressPos = "kxPressPos";

} // namespace

ControlDragDrop::ControlDragDrop(OverFn over, DropFn drop) : m_over(std::move(over)), m_drop(std::move(drop)) {}

QObject *ControlDragDrop::sourceOf(QEvent *event) const {
    QObject *source = static_cast<QDropEvent *>(event)->source();
    if (!source && m_takeHeld)
        source = kxGlobals::GetDragDropCtrl().value<QObject *>();
    return source;
}

bool ControlDragDrop::handles(QEvent::Type type) {
    switch (type) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return true;
    default:
        return false;
    }
}

bool ControlDragDrop::handle(QWidget *ctl, QEvent *event, bool draggable) const {
    // The types taken here are the ones handles() names: a type added here goes there too.
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        QObject *source = sourceOf(event);
        if (!source || source == ctl)
            return false;
        static_cast<QDragMoveEvent *>(event)->acceptProposedAction();
        if (m_over)
            m_over(ctl);
        return true;
    }
    case QEvent::Drop: {
        QObject *source = sourceOf(event);
        if (!source || source == ctl)
            return false;
        static_cast<QDropEvent *>(event)->acceptProposedAction();
        if (m_drop)
            m_drop(ctl, source);
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (draggable && me->button() == Qt::LeftButton)
            ctl->setProperty(kPressPos, me->position().toPoint());
        return false;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        const QVariant start = ctl->property(kPressPos);
        if (!draggable || !(me->buttons() & Qt::LeftButton) || !start.isValid())
            return false;
        if ((me->position().toPoint() - start.toPoint()).manhattanLength() < QApplication::startDragDistance())
            return false;
        ctl->setProperty(kPressPos, QVariant());
        startDrag(ctl);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (draggable)
            ctl->setProperty(kPressPos, QVariant());
        return false;
    default:
        return false;
    }
}

void ControlDragDrop::startDrag(QWidget *ctl) {
    // Held from the start, so that a window that never gets the drop itself
    // can still pick the control up.
    holdDragged(ctl, false);
    auto *drag = new QDrag(ctl);
    auto *mime = new QMimeData;
    mime->setText(ctl->objectName());
    drag->setMimeData(mime);
    try {
        drag->setPixmap(kxGlobals::GetIconImageList().picture(QStringLiteral("drag")));
    } catch (const kx::Error &) {
        // Without the picture the drag shows the system's cursor only.
    }
    drag->exec(Qt::LinkAction | Qt::CopyAction | Qt::MoveAction);
}

void ControlDragDrop::holdDragged(QObject *source, bool focus) {
    try {
        kxGlobals::SetDragDropCtrl(source);
    } catch (const kx::Error &) {
        // A window or other object that is no control is not held.
    }
    if (auto *w = qobject_cast<QWidget *>(source); w && focus)
        w->setFocus();
}

void ControlDragDrop::overPanel(QDragMoveEvent *event) {
    if (!event->source())
        return;
    event->acceptProposedAction();
    holdDragged(event->source());
}

} // namespace kx
