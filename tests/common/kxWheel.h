#pragma once
// A turn of the mouse wheel over a widget, as the window system delivers it to
// the widget under the pointer.
#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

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

} // namespace kx::test
