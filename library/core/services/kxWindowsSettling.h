#pragma once
// The screen guard finishes what it does to a window once the window system's
// reports on it stop for a moment (kxScreen.h): until then the window may
// still move or be resized by the program, without any new report. A test on
// a real desktop asks this to know that the program's part is done.

namespace kx {

// Whether the guard waits for the window system's reports to stop before it
// looks at its windows again.
bool windowsSettling();

} // namespace kx
