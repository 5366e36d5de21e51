#pragma once
// The Tools windows of the frame (translator, hex converter): one instance
// each, created on first use as a child of the frame's MDI area, with a fixed
// border and a close button only. Closing deletes it, so the next opening loads
// it afresh.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <functional>

namespace kxgui {

// Wraps the form in a fixed-size sub-window of the area that is deleted, with
// the form, when closed.
QMdiSubWindow *addToolWindow(QMdiArea *area, QWidget *form);

// Creates the form on first use (held in slot), places its sub-window with
// place (the frame's CenterChild) and shows and activates it, without waiting.
template <typename Form>
Form *openToolWindow(QMdiArea *area, QPointer<Form> &slot, const std::function<void(QWidget *)> &place) {
    if (!slot) {
        slot = new Form;
        addToolWindow(area, slot);
    }
    auto *sub = qobject_cast<QMdiSubWindow *>(slot->parentWidget());
    place(sub);
    sub->show();
    area->setActiveSubWindow(sub);
    return slot;
}

} // namespace kxgui
