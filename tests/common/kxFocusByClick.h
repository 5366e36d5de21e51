// The user's clicks and Tab that put the focus where the user works: into a
// box, or into a list, whose drop-down a click opens.
// Guarded by name, not by path: a copy of it beside a folder's tests is the
// same header.
#ifndef KX_TEST_FOCUS_BY_CLICK_H
#define KX_TEST_FOCUS_BY_CLICK_H

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <gtest/gtest.h>

namespace kx::test {

// A click of the user's in the middle of `control`, its window active.
inline void clickInActiveWindow(QWidget *control) {
    QWidget *window = control->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::mouseClick(control, Qt::LeftButton, {}, QRect(QPoint(), control->size()).center());
    QApplication::processEvents();
}

// The user works in `control`: its window active and the focus put there by a
// click, as a user puts it.
inline void workIn(QWidget *control) {
    ASSERT_NO_FATAL_FAILURE(clickInActiveWindow(control));
    ASSERT_TRUE(control->hasFocus()) << control->objectName().toStdString();
}

// The widget the window system finds under the pointer at the centre of w: the
// turn of a probe reaches w only where nothing covers it.
inline void expectUnderThePointer(QWidget *w) {
    QWidget *top = w->window();
    QWidget *under = top->childAt(w->mapTo(top, QRect(QPoint(), w->size()).center()));
    EXPECT_TRUE(under == w || w->isAncestorOf(under))
        << "the pointer over " << w->objectName().toStdString() << " finds "
        << (under ? under->metaObject()->className() : "no widget");
}

// The user focuses the list by a click. A click on a list that is no text box
// opens its drop-down, which Escape closes again with the list focused.
inline void focusByClick(QComboBox *list) {
    ASSERT_NO_FATAL_FAILURE(clickInActiveWindow(list));
    if (QWidget *popup = QApplication::activePopupWidget()) {
        QTest::keyClick(popup, Qt::Key_Escape);
        QApplication::processEvents();
    }
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    ASSERT_TRUE(list->hasFocus());
}

// The user tabs into `box` from the control before it in the window's tab
// order.
inline void focusByTab(QWidget *box) {
    QWidget *before = box->previousInFocusChain();
    while (before != box && !(before->isVisible() && before->isEnabled() && (before->focusPolicy() & Qt::TabFocus)))
        before = before->previousInFocusChain();
    ASSERT_NE(before, box);
    before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(box->hasFocus()) << box->objectName().toStdString();
}

// The list's drop-down, opened as a click opens it; the caller checks that it
// holds more entries than it shows.
inline QAbstractItemView *openDropDown(QComboBox *list) {
    list->showPopup();
    QApplication::processEvents();
    return QApplication::activePopupWidget() ? list->view() : nullptr;
}

} // namespace kx::test

#endif // KX_TEST_FOCUS_BY_CLICK_H
