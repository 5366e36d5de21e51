#pragma once
// A user's wheel over the lists of a window, turned as the window system turns
// it: over a list the user is not working with, and over one the user works
// with (focused by a click, or with its drop-down open).
#include "QtPrinters.h"
#include "kxWheel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <functional>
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
        << "the pointer over " << w->objectName().toStdString() << " finds " << (under ? under->metaObject()->className() : "no widget");
}

// A turn down and a turn up over a list the user is not working with, the
// focus in `focused`: after each the list keeps its entry and its text, has
// picked nothing and has not taken the focus; nothingDone checks what the
// window would have done with a pick.
inline void expectTurnsPassOver(QComboBox *list, QWidget *focused, const std::function<void()> &nothingDone) {
    expectUnderThePointer(list);
    QSignalSpy picks(list, &QComboBox::activated);
    const int entry = list->currentIndex();
    const QString text = list->currentText();
    for (const int notches : {1, -1}) {
        SCOPED_TRACE(notches > 0 ? "a turn down" : "a turn up");
        turnWheelOver(list, notches);
        EXPECT_EQ(list->currentIndex(), entry);
        EXPECT_EQ(list->currentText(), text);
        EXPECT_EQ(picks.count(), 0);
        EXPECT_FALSE(list->hasFocus());
        EXPECT_TRUE(focused->hasFocus());
        nothingDone();
    }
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

// The list's drop-down, opened as a click opens it; the caller checks that it
// holds more entries than it shows.
inline QAbstractItemView *openDropDown(QComboBox *list) {
    list->showPopup();
    QApplication::processEvents();
    return QApplication::activePopupWidget() ? list->view() : nullptr;
}

} // namespace kx::test
