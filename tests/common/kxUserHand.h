#pragma once
// A user's hand on a window: the window made the active one, clicks that move
// the focus as a user's clicks move it, keys that go where the focus is, and
// the ways a user works an editable list (typing into its edit line, a click
// on an entry of its open drop-down, the arrow keys, Enter).
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

namespace kx::test::hand {

// One way of working a window, for tables of them: what the user does, and
// the number (an entry, an address, a value) it gives.
struct Way {
    const char *what;
    std::function<void()> act;
    int value;
};

// Shows the window that holds w and makes it the active one.
inline ::testing::AssertionResult activate(QWidget *w) {
    QWidget *top = w->window();
    top->show();
    top->activateWindow();
    QApplication::setActiveWindow(top);
    if (!QTest::qWaitForWindowActive(top))
        return ::testing::AssertionFailure() << top->objectName().toStdString() << " did not become active";
    return ::testing::AssertionSuccess();
}

// A left click where the widget reacts: the indicator of a check or option
// button, else its middle. The press moves the focus as a user's does.
inline void click(QWidget *w) {
    const bool indicator = qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, indicator ? QPoint(w->height() / 2, w->height() / 2) : w->rect().center());
}

inline QString focusName() {
    const QWidget *f = QApplication::focusWidget();
    return f ? f->objectName() + QLatin1Char(' ') + QLatin1String(f->metaObject()->className()) : QStringLiteral("none");
}

// Keys to the widget that has the focus, as the keyboard sends them.
inline void keys(const QString &text) {
    if (QWidget *f = QApplication::focusWidget())
        QTest::keyClicks(f, text);
}
inline void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    if (QWidget *f = QApplication::focusWidget())
        QTest::keyClick(f, k, m);
}

// A key as the keyboard sends it: through the window system to the list's
// window, which hands it to its open drop-down or menu, else to the control
// with the focus.
inline void keyToTheWindow(QWidget *w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QWidget *top = w->window();
    if (QWidget *popup = QApplication::activePopupWidget())
        top = popup;
    if (QWindow *window = top->windowHandle())
        QTest::keyClick(window, k, m);
}

// A click into a text box, then its whole text replaced by typing (no Enter).
// Nothing typed: the click alone.
inline void typeInto(QLineEdit *box, const QString &text, bool typeNothing = false) {
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    if (!box->hasFocus()) {
        ADD_FAILURE() << "a click into " << box->objectName().toStdString() << " left the focus in "
                      << focusName().toStdString() << ", the active window "
                      << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
        return;
    }
    if (typeNothing)
        return;
    key(Qt::Key_End);
    key(Qt::Key_Home, Qt::ShiftModifier);
    if (text.isEmpty())
        key(Qt::Key_Delete);
    else
        keys(text);
}

// The same in a list's own edit line.
inline void typeInto(QComboBox *list, const QString &text, bool typeNothing = false) {
    typeInto(list->lineEdit(), text, typeNothing);
}

// Typed into a list's edit line, then Enter.
inline void typeEnter(QComboBox *list, const QString &text) {
    typeInto(list, text);
    key(Qt::Key_Return);
}

// Opens the list's drop-down with a click and clicks its entry `index`.
inline void pickWithMouse(QComboBox *list, int index) {
    if (list->isEditable())
        QTest::mouseClick(list->lineEdit(), Qt::LeftButton, {}, list->lineEdit()->rect().center());
    list->showPopup();
    QAbstractItemView *view = list->view();
    const QModelIndex item = view->model()->index(index, list->modelColumn(), list->rootModelIndex());
    view->scrollTo(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
    QApplication::processEvents();
    // The offscreen platform leaves no window active once the drop-down has
    // closed; a window manager gives the activation back to the list's window.
    if (QApplication::activeWindow() != list->window()) {
        EXPECT_TRUE(activate(list));
    }
}

// A click on the list's arrow, which opens its drop-down.
inline void openWithArrow(QComboBox *list) {
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.editable = list->isEditable();
    option.subControls = QStyle::SC_All;
    const QRect arrow = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, list);
    QTest::mouseClick(list, Qt::LeftButton, {}, arrow.center());
}

// The offscreen platform leaves no window active once a drop-down has closed;
// a window manager gives the activation back to the list's window.
inline void activeAgainAfterTheDropDown(QComboBox *list) {
    QApplication::processEvents();
    if (QApplication::activeWindow() != list->window()) {
        EXPECT_TRUE(activate(list));
    }
}

// A click into the list, then an arrow key: the next (Down) or the previous (Up) entry.
inline void pickWithArrow(QComboBox *list, Qt::Key arrow) {
    if (list->isEditable())
        QTest::mouseClick(list->lineEdit(), Qt::LeftButton, {}, list->lineEdit()->rect().center());
    else
        list->setFocus(Qt::TabFocusReason);
    key(arrow);
}

// Steps through the list with the arrow keys to the entry with that text, as
// far as the list lets the arrows go.
inline void pickByArrowsTo(QComboBox *list, const QString &text) {
    const int target = list->findText(text);
    while (list->currentIndex() != target) {
        const int before = list->currentIndex();
        pickWithArrow(list, list->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        if (list->currentIndex() == before)
            break;
    }
}

} // namespace kx::test::hand
