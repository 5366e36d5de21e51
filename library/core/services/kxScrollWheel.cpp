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
#include <QWindow>
#include <memory>

namespace kx {
namespace {

bool changesValueOnWheel(const QWidget *w) {
    return qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QAbstractSlider *>(w);
}

bool hasFocusWithin(const QWidget *box) {
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == box || box->isAncestorOf(focus));
}

// As the scroll area itself tells the wheel's direction.
bool sideways(const QWheelEvent *wheel) { return qAbs(wheel->angleDelta().x()) > qAbs(wheel->angleDelta().y()); }

// The vertical wheel over a panel's viewport moves the bar given in place of
// the area's own.
class WheelGuard final : public QObject {
public:
    WheelGuard(QAbstractScrollArea *area, QAbstractSlider *verticalBar)
        : QObject(area), m_vertical(verticalBar) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() != QEvent::Wheel || !m_vertical)
            return false;
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (sideways(wheel))
            return false;
        const std::unique_ptr<QEvent> copy(wheel->clone());
        QCoreApplication::sendEvent(m_vertical, copy.get());
        // Taken also where the panel is at its end: the wheel goes no further.
        wheel->accept();
        return true;
    }

private:
    QPointer<QAbstractSlider> m_vertical;
};

constexpr char kScrollsOnWheel[] = "kxScrollsOnWheel";

// A value box in a panel that scrollOnWheel looks after (not in a scroll area
// of its own inside it, such as a list's, nor the area's own bars).
bool inScrolledPanel(const QWidget *w) {
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(p))
            return area->property(kScrollsOnWheel).toBool() && area->viewport()->isAncestorOf(w);
    }
    return false;
}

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

// The boxes that take the wheel only while the user works with them: those of
// the program's windows, and every value box of a scrolled panel, its value
// bars too.
bool guarded(const QObject *o) {
    if (!o->isWidgetType())
        return false;
    const auto *w = static_cast<const QWidget *>(o);
    if (stepsOnWheel(w) && inProgramWindow(w))
        return true;
    return changesValueOnWheel(w) && inScrolledPanel(w);
}

// Qt gives a box with the wheel focus the focus before any filter sees the turn.
void keepWheelFocusFrom(QWidget *w) {
    if (w->focusPolicy() == Qt::WheelFocus && guarded(w))
        w->setFocusPolicy(Qt::StrongFocus);
}

// A wheel turn over a box the user is not working with goes to what holds the
// box, as over the window's background: a turn meant to scroll, or one that only
// passes over a list, never picks an entry or changes a value unnoticed.
class ValueBoxWheelRule final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Wheel)
            return false;
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (auto *window = qobject_cast<QWindow *>(watched)) {
            keepTheFocusFromTheWheel(window, wheel);
            return false;
        }
        if (!guarded(watched))
            return false;
        auto *box = static_cast<QWidget *>(watched);
        if (hasFocusWithin(box))
            return false;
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
    // A turn from the window system reaches the window first. Before the
    // application hands it to the child under the pointer, it gives the focus
    // to the first widget on the way up that takes the focus by the wheel:
    // the boxes there take it no longer.
    static void keepTheFocusFromTheWheel(QWindow *window, const QWheelEvent *wheel) {
        if (QApplication::activePopupWidget())
            return;
        QWidget *top = QWidget::find(window->winId());
        if (!top)
            return;
        for (QWidget *w = top->childAt(wheel->position().toPoint()); w && w != top; w = w->parentWidget())
            keepWheelFocusFrom(w);
    }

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
    area->setProperty(kScrollsOnWheel, true);
    guardValueBoxesOnWheel();
    if (verticalBar)
        area->viewport()->installEventFilter(new WheelGuard(area, verticalBar));
    // The boxes it holds now take the focus by the wheel no more at once; the
    // rule sees those that come later when a turn meets them.
    for (QWidget *w : area->viewport()->findChildren<QWidget *>())
        keepWheelFocusFrom(w);
}

} // namespace kx
