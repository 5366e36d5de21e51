// The wheel over the text viewer's text scrolls it, as it always did: turned
// as the window system turns it, and sent to the text under the pointer as
// users have it.
#include "TextViewerWheelRig.h"
#include "kxWheel.h"

namespace kx::test {
namespace {

class WheelOverTheTextViewer : public TextViewerWheelRig {};
class WheelSentToTheTextViewer : public TextViewerWheelRig {};

TEST_F(WheelOverTheTextViewer, TheTextScrolls) {
    expectTheTextScrolls([](QWidget *w, int notches) { turnWheelOver(w, notches); });
}

TEST_F(WheelSentToTheTextViewer, TheTextScrolls) {
    expectTheTextScrolls([](QWidget *w, int notches) { turnWheel(w, notches); });
}

} // namespace
} // namespace kx::test
