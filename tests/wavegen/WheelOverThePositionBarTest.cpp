// The wheel over the pattern sender's position bar moves the bar, as it
// always did: turned as the window system turns it, and sent to the bar under
// the pointer as users have it.
#include "PatternSenderRig.h"
#include "kxWheel.h"

namespace kx::test {
namespace {

class WheelOverThePositionBar : public PatternSenderRig {};
class WheelSentToThePositionBar : public PatternSenderRig {};

TEST_F(WheelOverThePositionBar, TheBarTakesTheTurn) {
    expectThePositionBarTakesTheTurn([](QWidget *bar, int notches) { turnWheelOver(bar, notches); });
}

TEST_F(WheelSentToThePositionBar, TheBarTakesTheTurn) {
    expectThePositionBarTakesTheTurn([](QWidget *bar, int notches) { turnWheel(bar, notches); });
}

} // namespace
} // namespace kx::test
