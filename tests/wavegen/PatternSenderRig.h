#pragma once
// The pattern sender's window shown, sending to the simulated parallel port,
// with the wheel over its position bar.
#include "WaveGenWindow.h"
#include "kxFocusByClick.h"

#include <QLineEdit>
#include <QScrollBar>
#include <functional>

namespace kx::test {

class PatternSenderRig : public WaveGenWindowTest {
protected:
    // A scroll bar is no list: a turn over the position bar moves it, also
    // while the user works in a channel's box, and the starting position
    // follows it.
    void expectThePositionBarTakesTheTurn(const std::function<void(QWidget *, int)> &turn) {
        auto *bar = ctl<QScrollBar>("scrlCounter");
        QLineEdit *start = startBox();
        QLineEdit *box = channel(0);
        ASSERT_TRUE(bar && start && box);
        ASSERT_NO_FATAL_FAILURE(workIn(box));
        expectUnderThePointer(bar);
        bar->setValue(10);
        turn(bar, 1);
        EXPECT_NE(bar->value(), 10);
        EXPECT_EQ(start->text(), QString::number(bar->value()));
        const int moved = bar->value();
        turn(bar, -1);
        EXPECT_EQ(bar->value(), 10);
        EXPECT_NE(moved, 10);
        EXPECT_TRUE(box->hasFocus());
    }
};

} // namespace kx::test
