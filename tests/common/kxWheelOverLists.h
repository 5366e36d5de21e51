#pragma once
// A user's wheel over a list of a window that the user is not working with,
// turned as the window system turns it.
#include "QtPrinters.h"
#include "kxFocusByClick.h"
#include "kxWheel.h"

#include <QComboBox>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

namespace kx::test {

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

} // namespace kx::test
