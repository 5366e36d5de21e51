#pragma once
// The pattern sender's window shown, sending to the simulated parallel port.
#include "LptRegisterFile.h"
#include "clsLPT.h"
#include "clsWaveGen.h"
#include "kxControls.h"
#include "kxFocusByClick.h"
#include "kxTestFixture.h"
#include "sweeper/frmWaveGenControl.h"

#include <QLineEdit>
#include <QScrollBar>
#include <functional>
#include <memory>

namespace kx::test {

class PatternSenderRig : public KxTest {
protected:
    void SetUp() override {
        lpt = std::make_unique<clsLPT>();
        lpt->setSuppressLog(true);
        lpt->Init(port2_LPT1, &host);
        gen.Init(lpt.get());
        gen.Show();
        w = frmWaveGenControl::of(gen);
        ASSERT_NE(w, nullptr);
        port.clearTrace();
    }

    // A scroll bar is no list: a turn over the position bar moves it, also
    // while the user works in a channel's box, and the starting position
    // follows it.
    void expectThePositionBarTakesTheTurn(const std::function<void(QWidget *, int)> &turn) {
        auto *bar = w->findChild<QScrollBar *>(QStringLiteral("scrlCounter"));
        auto *start = w->findChild<QLineEdit *>(QStringLiteral("txtStartingPattern"));
        auto *channel = qobject_cast<QLineEdit *>(ctrlArrayElement(w, QStringLiteral("txtChanel"), 0));
        ASSERT_TRUE(bar && start && channel);
        ASSERT_NO_FATAL_FAILURE(workIn(channel));
        expectUnderThePointer(bar);
        bar->setValue(10);
        turn(bar, 1);
        EXPECT_NE(bar->value(), 10);
        EXPECT_EQ(start->text(), QString::number(bar->value()));
        const int moved = bar->value();
        turn(bar, -1);
        EXPECT_EQ(bar->value(), 10);
        EXPECT_NE(moved, 10);
        EXPECT_TRUE(channel->hasFocus());
    }

    sim::LptRegisterFile port;
    QWidget host;
    std::unique_ptr<clsLPT> lpt;
    clsWaveGen gen;
    frmWaveGenControl *w = nullptr;
};

} // namespace kx::test
