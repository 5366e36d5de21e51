#pragma once
// Places a library panel under the window its owner names. Inside an MDI frame
// the panel lives in a sub-window of its own that shows, hides and closes with
// the panel, so the owner keeps calling the panel's show and hide as before.
#include <QSize>

class QMdiSubWindow;
class QWidget;

namespace kx {

// parent a QMdiArea: the panel becomes the widget of a QMdiSubWindow of that
// area (created once, kept while hidden, deleted with the panel), which is
// returned; whenever it shows, it lies inside the area's view as far as its
// size lets it, its title bar always starting inside it, and a panel larger
// than the view in a direction the area does not scroll scrolls its own
// contents there. Any other parent: the panel becomes a window of its own owned by
// parent, with its frame, title and own size; the first time the program
// shows it while the host is shown and nobody placed it, its frame goes to
// the host's client area below the host's menu (and a main window's tool
// bars), as low as the work area lets it stand there. nullptr: a top-level
// window. The panel's visibility is kept.
QMdiSubWindow *attachPanel(QWidget *panel, QWidget *parent);

// The window a user moves and sizes for the panel: its sub-window inside an
// MDI frame, else the panel itself. A facade's H, W, Top and SetPosition
// work on it.
QWidget *panelWindow(QWidget *panel);

// Sizes the panel's window (see panelWindow) to what the panel's layout asks
// for with the controls it shows now: a sub-window within its area's view
// (less the scroll bars the area shows with it, brought up by its own size or
// by the other sub-windows), moved left and up as far as its edges need but
// never out of the view, its panel scrolling its own contents where the area
// does not scroll; a window of its own within its screen (kxScreen.h). A maximised or minimised
// window is left as it is and takes the size of the layout it shows then once
// it is restored.
void resizeToLayout(QWidget *panel);

// The first show of a panel takes the size of its layout (resizeToLayout);
// sized tells whether it has. Called as the panel is made visible, before its
// base class shows it, and from its show event: a window of its own takes its
// size before the window system makes the window, since a window made at one
// size and given another as it maps may be told at the one it was made at
// first (a window manager under load does), and what is done on that report
// asks for that size again. A sub-window takes its size once shown in its
// area.
void sizeOnFirstShow(QWidget *panel, bool &sized);

// Sizes the panel's window so that the panel itself gets panelSize: a
// sub-window within its area's view as resizeToLayout, a window of its own
// within its screen, and a shown one no lower than the work area below where
// its frame stands (the user's place too), which it keeps. Never below the
// window's minimum. A maximised or minimised window is left as it is.
void resizePanelTo(QWidget *panel, QSize panelSize);

// The size resizePanelTo(panel, panelSize) gives the panel where its window
// stands now.
QSize panelSizeWithin(QWidget *panel, QSize panelSize);

// Shows a panel or window and brings it where the user looks, also when it
// was shown already but lay behind others or minimised: inside an MDI frame
// its sub-window becomes the active one, else the window is raised and
// activated.
void bringToFront(QWidget *window);

} // namespace kx
