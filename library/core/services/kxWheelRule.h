#pragma once

namespace kx {

// From the first call on, a list, spin box or slider in a window of the program
// takes the wheel only while it has the focus, and the wheel never gives it the
// focus; a turn over one the user is not working with goes to what holds it (a
// scrolled panel scrolls). The same holds for every value box of a panel that
// kx::scrollOnWheel looks after. Every form and kx::scrollOnWheel call it.
void guardValueBoxesOnWheel();

} // namespace kx
