// The wheel over the text viewer's text, as users have it: the turn sent to
// the text under the pointer scrolls it.
#include "TextViewerWheelRig.h"
#include "kxWheel.h"

namespace kx::test {
namespace {

class WheelSentToTheTextViewer : public TextViewerWheelRig {};

TEST_F(WheelSentToTheTextViewer, TheTextScrolls) {
    expectTheTextScrolls([](QWidget *w, int notches) { turnWheel(w, notches); });
}

} // namespace
} // namespace kx::test
