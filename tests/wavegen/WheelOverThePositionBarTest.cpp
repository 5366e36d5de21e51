// The wheel over the pattern sender's position bar, turned as the window system
// turns it: the bar takes it, as it always did.
#include "PatternSenderRig.h"
#include "kxWheel.h"

namespace kx::test {
namespace {

class WheelOverThePositionBar : public PatternSenderRig {};

TEST_F(WheelOverThePositionBar, TheBarTakesTheTurn) {
    expectThePositionBarTakesTheTurn([](QWidget *bar, int notches) { turnWheelOver(bar, notches); });
}

} // namespace
} // namespace kx::test
