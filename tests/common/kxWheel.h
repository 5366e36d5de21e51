#pragma once
// A turn of the mouse wheel over a widget, as the window system delivers it to
// the widget under the pointer.
#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace kx::test {

// notches > 0 turn the wheel towards the user (down the page, on to the next
// item), notches < 0 away; sideways turns it as a tilt wheel or touch pad does.
inline void turnWheel(QWidget *w, int notches, bool sideways = false) {
    const QPointF at = QRectF(w->rect()).center();
    const QPoint delta = sideways ? QPoint(-120 * notches, 0) : QPoint(0, -120 * notches);
    QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), delta, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(w, &wheel);
}

// The same turn from the window system itself: it reaches the window under the
// pointer, which hands it to the child there; the application gives a widget
// the focus by its focus policy and passes a turn that a widget ignores on to
// its parents. The window must be shown.
inline void turnWheelOver(QWidget *w, int notches) {
    QWidget *top = w->window();
    const QPoint at = QRect(QPoint(), w->size()).center();
    const QPoint delta(0, -120 * notches);
    QWindowSystemInterface::handleWheelEvent(top->windowHandle(), QPointF(w->mapTo(top, at)),
                                             QPointF(w->mapToGlobal(at)), QPoint(), delta);
    QWindowSystemInterface::flushWindowSystemEvents();
    QCoreApplication::processEvents();
}

} // namespace kx::test
