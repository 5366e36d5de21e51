#pragma once
// How an X11 window manager reads the place of a window: by its frame (north-
// west gravity, which the toolkit gives a window placed by its frame's
// position before it is made) or by its client area (static gravity, which it
// gives a window it moves or resizes by its client area). The toolkit sends
// each place and size it asks for with the reference that matches it, so the
// program's own requests are read right either way. What a window manager
// does for the user is another matter: openbox, asked by a tool to put a
// static window's frame at a point, puts the client area there once the user
// drags an edge, and it keeps the place it last set by the reference it read
// then, so a window whose reference changes is placed anew by a request that
// carries its place. The window system also keeps a hidden window at the
// place of the reference it reads, and shows it there again by the reference
// it reads then.
class QWidget;

namespace kx::gravity {

// Whether the window is one a window manager reads so (a top-level window
// the X11 window system made), and whether it reads it by its frame.
bool readByReference(const QWidget *window);
bool byFrame(const QWidget *window);

// Whether the window system has told the answer to every place and size the
// program asked for the window.
bool requestsAnswered(const QWidget *window);

// A shown window that the window manager has framed, and whose requests the
// window system has all answered, is read by its frame from now on, as a
// host's window placed by its frame is: its frame is asked for where it
// stands. The toolkit's next place or size of its own goes out by the client
// area again, with its place. Nothing on other window systems.
void readByFrame(QWidget *window);

// The window was hidden: one framed and read by its frame is asked for its
// client area's place, read so, where the window system keeps it hidden and
// shows it again; one not framed yet keeps its frame's place. Shown again,
// either comes back where it stood, not placed anew by the window manager.
// Nothing on other window systems.
void keepPlaceHidden(QWidget *window, bool framed);

} // namespace kx::gravity
