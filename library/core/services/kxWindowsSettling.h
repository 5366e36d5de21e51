#pragma once
// The screen guard finishes what it does to a window once the window system's
// reports on it stop for a moment (kxScreen.h), and so may a window of its
// own (the rack steps its width once the reports of the user's resize stop):
// until then the window may still move or be resized by the program, without
// any new report. A test on a real desktop asks this to know that the
// program's part is done.

class QTimer;

namespace kx {

// Whether the guard, or a window through a timer it named, waits for the
// window system's reports to stop before it looks at its windows again.
bool windowsSettling();

// The timer (single shot, restarted by each report) after which a window
// finishes what it does once the window system's reports stop: counted by
// windowsSettling while it runs, until it is destroyed.
void settlesWindows(QTimer *timer);

} // namespace kx
