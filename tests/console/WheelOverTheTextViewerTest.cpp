// The wheel over the text viewer's text, turned as the window system turns it:
// the text scrolls, as it always did.
#include "TextViewerWheelRig.h"
#include "kxWheel.h"

namespace kx::test {
namespace {

class WheelOverTheTextViewer : public TextViewerWheelRig {};

TEST_F(WheelOverTheTextViewer, TheTextScrolls) {
    expectTheTextScrolls([](QWidget *w, int notches) { turnWheelOver(w, notches); });
}

} // namespace
} // namespace kx::test
