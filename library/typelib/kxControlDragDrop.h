#pragma once
// The drag-and-drop handling the library's panels share: a control of another
// window dragged over a panel goes to the library-wide holder, a panel's own
// controls take drops and can be dragged themselves (with the "drag" picture)
// onto other windows, such as an instrument panel or the I2C master's pin boxes.
#include <QEvent>
#include <functional>

class QDragMoveEvent;
class QObject;
class QWidget;

namespace kx {

class ControlDragDrop {
public:
    // Something is dragged over / dropped on one of the panel's controls; the
    // source is the dragged control (never the target itself).
    using OverFn = std::function<void(QWidget *target)>;
    using DropFn = std::function<void(QWidget *target, QObject *source)>;

    explicit ControlDragDrop(OverFn over = {}, DropFn drop = {});

    // A drag that names no source (it began in another program or window that
    // only handed its control to the holder) brings the holder's control.
    ControlDragDrop &takeHeldControl() {
        m_takeHeld = true;
        return *this;
    }

    // The drag and mouse events of one of the panel's controls; true when the
    // event was consumed. With draggable, a press and a move past the drag
    // distance starts dragging the control.
    bool handle(QWidget *ctl, QEvent *event, bool draggable = true) const;
    // Whether handle() does anything with an event of this type: a filter of
    // many controls can pass over the rest without looking at the control.
    static bool handles(QEvent::Type type);

    // Drags the control (its name as text) and puts it into the holder first;
    // returns when the drag has ended.
    static void startDrag(QWidget *ctl);
    // A control dragged over a panel goes to the holder (an object that is no
    // control is passed over) and, with focus, takes the focus.
    static void holdDragged(QObject *source, bool focus = true);
    // The panel's own drag-enter and drag-move: a drag with a source is accepted
    // and its source held.
    static void overPanel(QDragMoveEvent *event);

private:
    QObject *sourceOf(QEvent *event) const;

    OverFn m_over;
    DropFn m_drop;
    bool m_takeHeld = false;
};

} // namespace kx
