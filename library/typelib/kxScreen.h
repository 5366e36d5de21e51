#pragma once
// Windows fit the screen. A top-level window never opens larger than the work
// area of its screen (the screen less its panels and docks) and lies on it; a
// window that fits keeps its size. Forms keep their designed sizes in twips:
// the screen only caps them, and a form whose contents need more room than
// the screen leaves scrolls them.
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

class QWidget;

namespace kx {

// The work area of the screen the window is on (the primary screen for none).
QRect screenArea(const QWidget *window = nullptr);
// Tests and the picture tool pretend one screen with this work area; a null
// rect gives the real screens back.
void setScreenArea(const QRect &area);
// Tests pretend what the window system reports as a window's frame (null
// margins: not framed yet); an empty function gives its own reports back.
void setReportedFrames(std::function<QMargins(const QWidget *)> frames);

// The frame the window system draws around a top-level window: the window's
// own once it is known, else the one of another window of the program, else
// an estimate from the font and the style's title bar. None for a window
// without decoration.
QMargins windowFrame(const QWidget *window);
// The frame the window system has drawn around the window: none until it
// framed it (windowFrame guesses meanwhile).
QMargins drawnFrame(const QWidget *window);
// Where the window's frame lies: its client area with windowFrame around it.
// A widget's own frameGeometry() and pos() keep the frame it read at its last
// move, which may be from before the window system framed it.
QRect frameRect(const QWidget *window);

// The room a window's contents have on the area when its frame must fit too.
QSize roomOnScreen(const QMargins &frame, const QRect &area);
// Where a window frame of frameSize with its top-left at topLeft lies on the
// area: moved in as little as possible; a frame larger than the area keeps
// its top-left corner on it.
QPoint placeOnScreen(QPoint topLeft, QSize frameSize, const QRect &area);
// The client area of a window of clientSize whose frame, with these margins,
// lies at frameTopLeft moved onto the area: its title bar on the screen.
QRect clientOnScreen(QPoint frameTopLeft, QSize clientSize, const QMargins &frame, const QRect &area);
// Moves a top-level window so that its frame lies at frameTopLeft, moved onto
// the area, by its client area and the frame as windowFrame knows it. A
// window placed while its frame was a guess (the window system had not framed
// it yet) is placed again at the same point once its real frame is reported,
// whether that comes before or after it is first shown, and its frame is kept
// on the area: its title bar is on the screen. While nobody else has moved,
// resized, maximised or minimised it, a frame that changes later (a window
// manager's provisional frame, then its own) keeps it on the area too. After
// the first such move (however small), resize or change of state (the
// user's, or the window manager's for the user), the window is left as they
// made it, whatever its frame does. A maximised or full-screen window is left
// to the window system. Once framed, and once the window system has answered
// the program's requests, an X11 window manager reads a shown window by its
// frame, as a host's window placed by its frame.
void placeFrame(QWidget *window, QPoint frameTopLeft, const QRect &area);

// Caps a top-level window to its screen: its size and its minimum size are
// at most the room on the work area, and a window that was capped, placed by
// the program or shown by the window system lies on the area. A window capped
// while nobody placed it is centred on the area; one the window system shows
// already keeps its top-left corner where it stands (its own place or the
// user's), moved only as far as the area needs. A maximised, full-screen or
// minimised window keeps the size and place the window system gave it. A form
// that cannot be smaller than the room gets its contents moved into a scroll
// area that fills it (a main window: its central widget), unless it scrolls
// them itself.
void fitToScreen(QWidget *window);
// Caps a top-level window's size and minimum size to its screen as
// fitToScreen does, and leaves its place to the program: for a window placed
// when it shows.
void capToScreen(QWidget *window);
// Gives a window that size (not below its minimum), a top-level one capped
// and placed as fitToScreen does, in one resize: a window manager tells back
// every size it is asked for, and a size the window were then cut down from
// would come back after the one it keeps.
void resizeOnScreen(QWidget *window, QSize size);
// Lets a form be held within room (a window on its screen, a sub-window in an
// MDI area that does not scroll): a form that cannot be that small gets its
// contents moved into a scroll area as fitToScreen does, unless it scrolls
// them itself, and its minimum size is at most room.
void letFitIn(QWidget *form, QSize room);
// The size the form asks for to show all its contents: its size hint, and
// for a form whose contents fitToScreen moved into a scroll area, the size
// that shows them without scrolling.
QSize wholeSizeHint(const QWidget *form);
// The widget that holds a form's contents once they were moved into a scroll
// area (fitToScreen, letFitIn); none while the form holds them itself.
QWidget *scrolledContents(const QWidget *form);
// The form scrolls its contents itself when the screen holds it below its
// minimum size: fitToScreen only caps it.
void setScrollsOwnContents(QWidget *form);
// The form fits its screen whenever the program shows it as a top-level
// window, and again when the window system reports the frame it drew around
// it after that show, and whenever that frame changes while the form is still
// where the program showed it (kx::markForm asks this for every form). A show
// by the window system (a window restored from its icon) changes nothing.
void fitOnShow(QWidget *form);

} // namespace kx
