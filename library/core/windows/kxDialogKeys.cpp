/*
 * Lets Enter and Esc click a window's buttons. setDialogButtons installs an event filter that is a
 * child of the window and so is destroyed with it; the buttons are held by QPointer, so a deleted
 * one reads as null.
 */
#include "kxDialogKeys.h"

#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace kx {
namespace {

class DialogKeys final : public QObject {
public:
    DialogKeys(QWidget *window, QPushButton *defaultButton, QPushButton *cancelButton)
        : QObject(window), m_window(window), m_default(defaultButton), m_cancel(cancelButton) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // Keys reach the window only when the control with the focus left them.
        if (watched != m_window || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keypad Enter carries KeypadModifier and has to pass; with Ctrl, Alt or Shift held the
        // key stays with the window.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        QPushButton *target = nullptr;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            auto *focused = qobject_cast<QPushButton *>(m_window->focusWidget());
            // A focused push button wins over the default one.
            target = focused && m_window->isAncestorOf(focused) ? focused : m_default.data();
        } else if (key->key() == Qt::Key_Escape) {
            target = m_cancel;
        }
        // Returning false hands the key on to the window's own handling.
        if (!target || !target->isVisible() || !target->isEnabled())
            return false;
        target->click();
        return true;
    }

private:
    QWidget *m_window;
    QPointer<QPushButton> m_default, m_cancel;
};

} // namespace

void setDialogButtons(QWidget *window, QPushButton *defaultButton, QPushButton *cancelButton) {
    if (defaultButton)
        defaultButton->setDefault(true);
    window->installEventFilter(new DialogKeys(window, defaultButton, cancelButton));
}

} // namespace kx
