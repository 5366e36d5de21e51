#include "kxScrollWheel.h"

#include "kxControls.h"
#include "kxWheelRule.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QSlider>
#include <QWheelEvent>
#include <memory>

namespace kx {
namespace {

bool changesValueOnWheel(const QWidget *w) {
    return qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QAbstractSlider *>(w);
}

// A box inside a scroll area of its own (a list's scroll bar) scrolls that one.
bool inNestedScrollArea(const QWidget *w, const QWidget *viewport) {
    for (const QWidget *p = w->parentWidget(); p && p != viewport; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(p) || p->isWindow())
            return true;
    return false;
}

bool hasFocusWithin(const QWidget *box) {
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == box || box->isAncestorOf(focus));
}

// As the scroll area itself tells the wheel's direction.
bool sideways(const QWheelEvent *wheel) { return qAbs(wheel->angleDelta().x()) > qAbs(wheel->angleDelta().y()); }

class WheelGuard final : public QObject {
public:
    WheelGuard(QAbstractScrollArea *area, QAbstractSlider *verticalBar)
        : QObject(area), m_viewport(area->viewport()), m_vertical(verticalBar) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Wheel)
            return false;
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (!m_viewport)
            return false;
        if (watched == m_viewport) {
            if (!m_vertical || sideways(wheel))
                return false;
            forward(m_vertical, wheel);
            return true;
        }
        if (hasFocusWithin(static_cast<QWidget *>(watched)))
            return false;
        // The panel scrolls as over its background, also where Qt would not
        // pass the wheel on (an event sent by a program).
        forward(m_viewport, wheel);
        return true;
    }

private:
    static void forward(QObject *to, QWheelEvent *wheel) {
        const std::unique_ptr<QEvent> copy(wheel->clone());
        QCoreApplication::sendEvent(to, copy.get());
        // Taken also where the panel is at its end: the wheel goes no further.
        wheel->accept();
    }

    QPointer<QWidget> m_viewport;
    QPointer<QAbstractSlider> m_vertical;
};

// The boxes of the program's windows that a wheel turn steps: lists, spin boxes
// and sliders. A scroll bar scrolls what it belongs to and is left alone.
bool stepsOnWheel(const QObject *o) {
    return qobject_cast<const QComboBox *>(o) || qobject_cast<const QAbstractSpinBox *>(o) ||
           qobject_cast<const QSlider *>(o);
}

bool inProgramWindow(const QWidget *w) {
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (isForm(p))
            return true;
    return false;
}

// A wheel turn over a box the user is not working with goes to what holds the
// box, as over the window's background: a turn meant to scroll, or one that only
// passes over a list, never picks an entry or changes a value unnoticed.
class ValueBoxWheelRule final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Polish && type != QEvent::Show && type != QEvent::Wheel) || !stepsOnWheel(watched))
            return false;
        auto *box = static_cast<QWidget *>(watched);
        if (!inProgramWindow(box))
            return false;
        if (type != QEvent::Wheel) {
            // Qt gives a box with the wheel focus the focus before any filter
            // sees the turn. A box polished before it was placed in a window
            // (one made editable while it had no parent yet) is seen when it
            // shows, before a turn can reach it.
            if (box->focusPolicy() == Qt::WheelFocus)
                box->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (hasFocusWithin(box))
            return false;
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->spontaneous()) {
            // The application hands an ignored turn on to the parents itself.
            wheel->ignore();
            return true;
        }
        passToParents(box, wheel);
        wheel->accept();
        return true;
    }

private:
    // What the application does with a turn from the window system that a
    // widget ignores, for a turn sent by the program.
    static void passToParents(QWidget *box, const QWheelEvent *wheel) {
        QPointF at = wheel->position();
        for (QWidget *w = box; !w->isWindow() && w->parentWidget(); ) {
            at += w->pos();
            w = w->parentWidget();
            QWheelEvent passed(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                               wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                               wheel->source(), wheel->pointingDevice());
            QCoreApplication::sendEvent(w, &passed);
            if (passed.isAccepted())
                return;
        }
    }
};

} // namespace

void guardValueBoxesOnWheel() {
    static QPointer<ValueBoxWheelRule> rule;
    if (rule || !QCoreApplication::instance())
        return;
    rule = new ValueBoxWheelRule(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(rule);
}

void scrollOnWheel(QAbstractScrollArea *area, QAbstractSlider *verticalBar) {
    if (!area)
        return;
    QWidget *viewport = area->viewport();
    auto *guard = new WheelGuard(area, verticalBar);
    if (verticalBar)
        viewport->installEventFilter(guard);
    for (QWidget *w : viewport->findChildren<QWidget *>()) {
        if (!changesValueOnWheel(w) || inNestedScrollArea(w, viewport))
            continue;
        // The wheel would focus the box before any filter sees the turn.
        if (w->focusPolicy() == Qt::WheelFocus)
            w->setFocusPolicy(Qt::StrongFocus);
        w->installEventFilter(guard);
    }
}

} // namespace kx
