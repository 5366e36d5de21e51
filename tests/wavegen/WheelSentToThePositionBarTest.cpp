// The wheel over the pattern sender's position bar, as users have it: the turn
// sent to the bar under the pointer moves it.
#include "PatternSenderRig.h"
#include "kxWheel.h"

namespace kx::test {
namespace {

class WheelSentToThePositionBar : public PatternSenderRig {};

TEST_F(WheelSentToThePositionBar, TheBarTakesTheTurn) {
    expectThePositionBarTakesTheTurn([](QWidget *bar, int notches) { turnWheel(bar, notches); });
}

} // namespace
} // namespace kx::test
