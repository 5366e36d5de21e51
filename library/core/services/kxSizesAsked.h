#pragma once
// A window that sizes itself to its contents asks the window system for one
// size after another, and an X11 window manager may tell an earlier one after
// a later one was asked (sizes asked while it was mapping the window). It
// answers the program's requests in their order: an earlier size told after
// the size that stands was told is no late report but the user's or the
// window manager's size. A size nobody asked for (a step of the user's drag,
// the window manager's own) stands over the requests before it, whose answers
// may still come after it, late. Only before it framed the window may it tell
// the last size ahead of an earlier one. A window manager may also go on
// telling the program's earlier sizes in an order of its own (fluxbox, under
// load): once its reports stop, a window left at one of them is given the
// last size it asked for again. The screen guard follows the window system's
// answers.
#include <QSize>
#include <optional>

class QWidget;

namespace kx {

// The program has asked the window system for the shown top-level window's
// present size: by resizing it, or by showing it (it is mapped at that size).
void sizeAsked(QWidget *window);
// The size that stands (the one the program asked for last, or one nobody
// asked for told since), when the size told last is the late answer to an
// earlier request of the program's. None otherwise.
std::optional<QSize> sizeOverLateReport(const QWidget *window);

} // namespace kx
