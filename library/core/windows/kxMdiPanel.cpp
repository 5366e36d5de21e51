#include "kxMdiPanel.h"

#include "kxScreen.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>
#include <algorithm>

namespace kx {
namespace {

void keepInArea(QMdiSubWindow *sub);

// The sub-window of one panel. It follows the panel's own show and hide:
// ShowToParent and HideToParent arrive even while the sub-window is hidden,
// unlike Show and Hide. Its close box closes the panel (QMdiSubWindow's own
// rule), and the panel decides whether that only hides it.
class PanelSubWindow final : public QMdiSubWindow {
public:
    PanelSubWindow() {
        // The owner hides the panel on a close and unloads it only at the end.
        setAttribute(Qt::WA_DeleteOnClose, false);
    }
    // Takes the panel in. Moved into a hidden area with the panel already in
    // it, the sub-window would work its title out again for every control the
    // panel has, so there the panel comes in after the sub-window.
    void hold(QWidget *panel) {
        m_panel = panel;
        setWidget(panel);
        setWindowTitle(panel->windowTitle());
        setWindowIcon(panel->windowIcon());
        panel->installEventFilter(this);
        connect(panel, &QObject::destroyed, this, &QObject::deleteLater);
    }
    ~PanelSubWindow() override {
        // The panel dies with this window; it must not call back into it then.
        if (m_panel) {
            m_panel->removeEventFilter(this);
            disconnect(m_panel, nullptr, this, nullptr);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == m_panel) {
            if (event->type() == QEvent::ShowToParent) {
                show();
                if (QMdiArea *area = mdiArea())
                    area->setActiveSubWindow(this);
                keepInArea(this);
                refreshScrollRange();
            } else if (event->type() == QEvent::HideToParent) {
                hide();
                refreshScrollRange();
            }
        }
        return QMdiSubWindow::eventFilter(watched, event);
    }

    void showEvent(QShowEvent *event) override {
        QMdiSubWindow::showEvent(event);
        // Shown with its area, it is placed by the area after this event.
        if (!event->spontaneous())
            QTimer::singleShot(0, this, [this] {
                keepInArea(this);
                refreshScrollRange();
            });
    }

private:
    // The area works its scroll range out again when a sub-window moves or its
    // view is resized, not when one shows or hides: a panel hidden while the
    // area scrolled it would leave the scroll bars behind, and one shown again
    // would get none. A resize of the view at its own size has the area do so.
    void refreshScrollRange() {
        QMdiArea *area = mdiArea();
        if (!area || !area->isVisible())
            return;
        QWidget *view = area->viewport();
        QResizeEvent same(view->size(), view->size());
        QCoreApplication::sendEvent(view, &same);
    }

    QPointer<QWidget> m_panel;
};

// A control shown or hidden reaches the layouts above it through posted
// requests, one level per pass; until they have run, a size hint is stale.
// Settled deepest first, each layout reads fresh hints from those below.
void settleLayouts(QWidget *widget) {
    for (QObject *child : widget->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (w && !w->isWindow() && !w->isHidden())
            settleLayouts(w);
    }
    if (QLayout *layout = widget->layout())
        layout->activate();
}

// The room a sub-window of the wanted size has in its area's view: the view
// less the scroll bars the area shows once it holds the sub-window. The area
// scrolls over all its sub-windows, so a bar comes up for the sub-window's own
// size and place (moved left as far as its right edge needs) or for another
// sub-window lying beyond the view; either takes its room from the other
// direction.
QSize roomInArea(QMdiSubWindow *sub, QMdiArea *area, QSize wanted) {
    QRect others;
    for (QMdiSubWindow *w : area->subWindowList())
        if (w != sub && !w->isHidden())
            others |= w->geometry();
    const bool verticalAsNeeded = area->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded;
    const bool horizontalAsNeeded = area->horizontalScrollBarPolicy() == Qt::ScrollBarAsNeeded;
    QSize room = area->maximumViewportSize();
    bool vertical = false, horizontal = false;
    for (bool changed = true; changed;) {
        changed = false;
        const QSize size = QLayout::closestAcceptableSize(sub, wanted.boundedTo(room));
        const QRect mine(std::max(0, std::min(sub->x(), room.width() - size.width())), sub->y(), size.width(),
                         size.height());
        const QRect all = others | mine;
        if (!vertical && verticalAsNeeded && (all.top() < 0 || all.bottom() >= room.height())) {
            vertical = changed = true;
            room.rwidth() -= area->verticalScrollBar()->sizeHint().width();
        }
        if (!horizontal && horizontalAsNeeded && (all.left() < 0 || all.right() >= room.width())) {
            horizontal = changed = true;
            room.rheight() -= area->horizontalScrollBar()->sizeHint().height();
        }
    }
    return room;
}

// The size a sub-window asking for wanted gets in its area: no larger than the
// room there, and no smaller than its minimum where the area scrolls to it.
// Where the area does not scroll, it is no larger than the room either: its
// panel scrolls its own contents (fitInArea).
QSize sizeInArea(QMdiSubWindow *sub, QMdiArea *area, QSize wanted, QSize room) {
    QSize size = QLayout::closestAcceptableSize(sub, wanted.boundedTo(room));
    if (area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
        size.setWidth(std::min(size.width(), room.width()));
    if (area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
        size.setHeight(std::min(size.height(), room.height()));
    return size;
}

// Gives a sub-window of a panel the size wanted within its area (sizeInArea)
// and keeps it where the user reaches it: its title bar, from which it is
// moved, sized and closed, starts inside the view, and it lies inside the view
// as far as its size lets it (moved left and up as far as its edges need).
// A panel larger than the view in a direction the area does not scroll scrolls
// its own contents there, as a window of its own does on a small screen; where
// the area scrolls, its scroll bars reach the rest of a larger one.
void fitInArea(QMdiSubWindow *sub, QMdiArea *area, QSize wanted) {
    const QSize room = roomInArea(sub, area, wanted);
    if (QWidget *panel = sub->widget()) {
        const QMargins edges = sub->contentsMargins();
        const bool across = area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
        const bool down = area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
        const QSize panelRoom(across ? QWIDGETSIZE_MAX : std::max(0, room.width() - edges.left() - edges.right()),
                              down ? QWIDGETSIZE_MAX : std::max(0, room.height() - edges.top() - edges.bottom()));
        letFitIn(panel, panelRoom);
        // The sub-window's least size follows its panel's.
        if (QLayout *layout = sub->layout())
            layout->activate();
        // A panel resized while it is still being shown hears of it by no
        // event: the contents it now scrolls are laid out for its size once
        // the events are processed.
        if (QLayout *layout = panel->layout())
            layout->invalidate();
    }
    const QSize size = sizeInArea(sub, area, wanted, room);
    if (size != sub->size())
        sub->resize(size);
    const QPoint at(std::max(0, std::min(sub->x(), room.width() - sub->width())),
                    std::max(0, std::min(sub->y(), room.height() - sub->height())));
    if (at != sub->pos())
        sub->move(at);
}

constexpr Qt::WindowStates kHeldStates = Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;

// A sub-window shown in its area keeps where the user reaches it, at its own
// size: the area places one wider than its view with its left part out of it.
void keepInArea(QMdiSubWindow *sub) {
    QMdiArea *area = sub->mdiArea();
    if (area && area->isVisible() && sub->isVisible() && !(sub->windowState() & kHeldStates))
        fitInArea(sub, area, sub->size());
}

// A maximised or minimised window keeps the room its state gives it. Its
// panel's layout may change meanwhile (a GUI mode switch): once restored, the
// window takes the size of the layout shown then, not the size it had before.
class SizeOnRestore final : public QObject {
public:
    static void arm(QWidget *window, QWidget *panel) {
        if (!window->findChild<QObject *>(kName, Qt::FindDirectChildrenOnly))
            window->installEventFilter(new SizeOnRestore(window, panel));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == parent() && event->type() == QEvent::WindowStateChange &&
            !(static_cast<QWidget *>(watched)->windowState() & kHeldStates)) {
            watched->removeEventFilter(this);
            setObjectName(QString());  // a new hold arms anew
            // The window puts its former geometry back after this event.
            if (m_panel)
                QTimer::singleShot(0, m_panel, [panel = m_panel] { resizeToLayout(panel); });
            deleteLater();
        }
        return false;
    }

private:
    static constexpr const char *kName = "kxSizeOnRestore";
    SizeOnRestore(QWidget *window, QWidget *panel) : QObject(window), m_panel(panel) {
        setObjectName(QLatin1String(kName));
    }
    QPointer<QWidget> m_panel;
};

// The frame's top where a window owned by a host was first placed below it.
constexpr const char *kPlacedTop = "kxPlacedBelowHostTop";

// Where a window owned by a host begins: the host's client area below its
// menu, and below a main window's tool bars, on the screen.
QPoint belowHostMenu(const QWidget *host) {
    QPoint at;
    if (const auto *main = qobject_cast<const QMainWindow *>(host)) {
        if (const QWidget *central = main->centralWidget(); central && central->isVisible())
            at = central->mapTo(host, QPoint());
        else if (const QWidget *menu = main->menuWidget(); menu && menu->isVisible())
            at = QPoint(0, menu->geometry().bottom() + 1);
    } else if (const QLayout *layout = host->layout()) {
        if (const QWidget *menu = layout->menuBar(); menu && menu->isVisible())
            at = QPoint(0, menu->geometry().bottom() + 1);
    }
    return host->mapToGlobal(at);
}

// A window owned by a host grows downwards: it is no higher than the work
// area leaves below its frame's top, and never below its minimum.
QSize sizeBelow(const QWidget *window, int frameTop, QSize size) {
    const QRect area = screenArea(window);
    const QMargins frame = windowFrame(window);
    const int room = area.bottom() + 1 - frameTop - frame.top() - frame.bottom();
    if (room > 0 && size.height() > room)
        return QLayout::closestAcceptableSize(window, QSize(size.width(), room));
    return size;
}

void keepOnAreaBelow(QWidget *window, int frameTop) {
    const QSize size = sizeBelow(window, frameTop, window->size());
    if (size != window->size())
        window->resize(size);
}

// The top of the frame of a shown window of its own, as its room below
// counts it: where it stands, the user's place or the window manager's. One
// owned by a host and not framed yet: where the program put it, unless it
// stands higher now (a window manager may tell a place of its own before it
// takes that one).
int ownedFrameTop(const QWidget *window) {
    int top = frameRect(window).top();
    if (const QVariant placed = window->property(kPlacedTop); placed.isValid() && drawnFrame(window).isNull())
        top = std::min(top, placed.toInt());
    return top;
}

// A window of its own within its screen; one owned by a host no lower than
// the work area below where its frame stands.
void fitOwnWindow(QWidget *window) {
    if (!window->isWindow())
        return;
    if (window->parentWidget()) {
        if (window->isHidden()) {
            // No larger than the screen, and placed when it shows: below the
            // host's menu the first time.
            capToScreen(window);
            return;
        }
        keepOnAreaBelow(window, ownedFrameTop(window));
    }
    fitToScreen(window);
}

// Each new size of a shown window is a request the window manager answers
// in its turn, and tells back: a shown window of its own is asked for the
// size it keeps at once, never first for one it is then cut down from. It
// keeps its place, the user's too, and grows down as far as the work area
// lets it.
void resizeOwnWindow(QWidget *window, QSize size) {
    size = QLayout::closestAcceptableSize(window, size);
    if (!window->isWindow() || window->isHidden()) {
        window->resize(size);
        fitOwnWindow(window);
        return;
    }
    resizeOnScreen(window, sizeBelow(window, ownedFrameTop(window), size));
}

// The size resizeOwnWindow gives the window.
QSize sizeOnScreen(const QWidget *window, QSize size) {
    size = QLayout::closestAcceptableSize(window, size);
    if (!window->isWindow() || window->isHidden())
        return size;
    size = sizeBelow(window, ownedFrameTop(window), size);
    if (const QSize room = roomOnScreen(windowFrame(window), screenArea(window)); !room.isEmpty())
        size = size.boundedTo(room);
    return size;
}

// The first show of a window owned by a host, while the host is shown and
// nobody placed the window, puts its frame below the host's menu, where a
// child window of the host's client area stood. A window shown while its
// host is hidden is left to the window system until a later show.
//
// The frame is a guess until the window manager draws it (the frame seen
// last on another window, which may have been read while the window manager
// was still decorating that one): when the frame it draws is another, the
// window is sized again by that frame, and the screen guard puts it where its
// frame was put.
class PlaceBelowHost final : public QObject {
public:
    static void arm(QWidget *panel) {
        if (panel->property(kDone).toBool() || panel->findChild<QObject *>(kName, Qt::FindDirectChildrenOnly))
            return;
        panel->installEventFilter(new PlaceBelowHost(panel));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *window = static_cast<QWidget *>(parent());
        if (watched != window && (!m_placed || watched != m_handle))
            return false;
        if (m_placed) {
            // What the window system tells of the window, or what the widget
            // does with it: the frame may have come with it.
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Expose:
            case QEvent::Paint:
                refineByDrawnFrame(window);
                break;
            case QEvent::Hide:
            case QEvent::WindowStateChange:
                done(window);
                break;
            default:
                break;
            }
            return false;
        }
        if (event->type() != QEvent::Show || event->spontaneous())
            return false;
        QWidget *host = window->parentWidget();
        if (!window->isWindow() || !host)
            return false;
        if (!window->testAttribute(Qt::WA_Moved)) {
            if (!host->isVisible())
                return false;
            place(window, host);
            // Placed now: from here on the window is the user's.
            window->setProperty(kDone, true);
            m_placed = true;
            m_handle = window->windowHandle();
            if (m_handle)
                m_handle->installEventFilter(this);
            return false;
        }
        // Placed by its owner before.
        done(window);
        return false;
    }

private:
    static constexpr const char *kName = "kxPlaceBelowHost";
    static constexpr const char *kDone = "kxPlacedBelowHost";
    explicit PlaceBelowHost(QWidget *panel) : QObject(panel) { setObjectName(QLatin1String(kName)); }

    void place(QWidget *window, const QWidget *host) {
        // Two rows of the host's client area between them: a window
        // manager may put the frame a row above the place asked.
        const QPoint at = belowHostMenu(host) + QPoint(0, 2);
        m_ownHeight = window->height();
        keepOnAreaBelow(window, at.y());
        m_cappedHeight = window->height();
        placeFrame(window, at, screenArea(host));
        window->setProperty(kPlacedTop, at.y());
        m_frame = windowFrame(window);
        m_at = at;
        m_size = window->size();
    }

    // The screen guard puts a window placed on a guessed frame where the
    // program put its frame, by the frame drawn; the room below the host's
    // menu is the drawn frame's too.
    void refineByDrawnFrame(QWidget *window) {
        const QMargins drawn = drawnFrame(window);
        if (drawn.isNull() || !window->isVisible())
            return;
        // Once only, and only while the window has the size it was given: a
        // window the user or the window manager sized (before the program
        // heard of its frame) is theirs.
        m_placed = false;
        const QSize size = m_handle ? m_handle->size() : window->size();
        if (drawn != m_frame && size == m_size) {
            // In one request: the window manager tells back each size asked.
            const QSize own(window->width(), std::max(m_ownHeight, m_cappedHeight));
            if (const QSize fitted = sizeBelow(window, m_at.y(), own); fitted != window->size())
                window->resize(fitted);
        }
        done(window);
    }

    void done(QWidget *window) {
        window->setProperty(kDone, true);
        window->removeEventFilter(this);
        if (m_handle)
            m_handle->removeEventFilter(this);
        deleteLater();
    }

    bool m_placed = false;
    QPointer<QWindow> m_handle;
    int m_ownHeight = -1;
    int m_cappedHeight = -1;
    QMargins m_frame;
    QPoint m_at;
    QSize m_size;
};

} // namespace

QWidget *panelWindow(QWidget *panel) {
    if (auto *sub = panel ? dynamic_cast<PanelSubWindow *>(panel->parentWidget()) : nullptr)
        return sub;
    return panel;
}

void resizeToLayout(QWidget *panel) {
    if (!panel)
        return;
    QWidget *window = panelWindow(panel);
    if (window->windowState() & kHeldStates) {
        SizeOnRestore::arm(window, panel);
        return;
    }
    settleLayouts(panel);
    QSize size = wholeSizeHint(panel);
    if (window != panel)
        size += window->sizeHint() - panel->sizeHint();  // the sub-window's frame
    // As the area places a new sub-window: no larger than its view, and within
    // it from left to right, so the title bar with its buttons can be seen.
    auto *sub = qobject_cast<QMdiSubWindow *>(window);
    if (QMdiArea *area = sub ? sub->mdiArea() : nullptr) {
        fitInArea(sub, area, size);
        return;
    }
    resizeOwnWindow(window, size);
}

void sizeOnFirstShow(QWidget *panel, bool &sized) {
    if (sized || !panel)
        return;
    if (!panel->isVisible() && (!panel->isWindow() || panel->testAttribute(Qt::WA_WState_Created)))
        return;
    sized = true;
    resizeToLayout(panel);
}

void resizePanelTo(QWidget *panel, QSize panelSize) {
    if (!panel)
        return;
    QWidget *window = panelWindow(panel);
    if (window->windowState() & kHeldStates)
        return;
    QSize size = panelSize;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window); sub && window != panel) {
        // The sub-window's title bar and edges are its contents margins.
        const QMargins edges = sub->contentsMargins();
        size += QSize(edges.left() + edges.right(), edges.top() + edges.bottom());
        if (QMdiArea *area = sub->mdiArea())
            fitInArea(sub, area, size);
        else
            sub->resize(QLayout::closestAcceptableSize(sub, size));
        return;
    }
    resizeOwnWindow(window, size);
}

QSize panelSizeWithin(QWidget *panel, QSize panelSize) {
    if (!panel)
        return panelSize;
    QWidget *window = panelWindow(panel);
    if (window->windowState() & kHeldStates)
        return panel->size();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window); sub && window != panel) {
        const QMargins edges = sub->contentsMargins();
        const QSize frame(edges.left() + edges.right(), edges.top() + edges.bottom());
        const QSize size = panelSize + frame;
        QMdiArea *area = sub->mdiArea();
        const QSize got = area ? sizeInArea(sub, area, size, roomInArea(sub, area, size))
                               : QLayout::closestAcceptableSize(sub, size);
        return (got - frame).expandedTo(QSize(0, 0));
    }
    return sizeOnScreen(window, panelSize);
}

void bringToFront(QWidget *window) {
    if (!window)
        return;
    QWidget *frame = panelWindow(window);
    frame->setWindowState(frame->windowState() & ~Qt::WindowMinimized);
    window->show();
    frame->show();
    frame->raise();
    auto *sub = qobject_cast<QMdiSubWindow *>(frame);
    if (QMdiArea *area = sub ? sub->mdiArea() : nullptr)
        area->setActiveSubWindow(sub);
    // For a sub-window this activates the frame window around it.
    frame->activateWindow();
}

QMdiSubWindow *attachPanel(QWidget *panel, QWidget *parent) {
    if (!panel)
        return nullptr;
    const bool wasShown = !panel->isHidden();
    auto *area = qobject_cast<QMdiArea *>(parent);
    auto *current = dynamic_cast<PanelSubWindow *>(panel->parentWidget());
    if (area && current && current->mdiArea() == area)
        return current;
    if (!area) {
        if (current) {
            panel->removeEventFilter(current);
            panel->setParent(parent, Qt::Window);
            current->deleteLater();
        } else if (panel->parentWidget() != parent || !panel->isWindow()) {
            panel->setParent(parent, Qt::Window);
        }
        if (parent)
            PlaceBelowHost::arm(panel);
        panel->setVisible(wasShown);
        return nullptr;
    }

    if (current)
        panel->removeEventFilter(current);
    auto *sub = new PanelSubWindow;
    if (area->isVisible()) {
        // A shown area places the sub-window by its size as it arrives.
        sub->hold(panel);
        area->addSubWindow(sub);
    } else {
        // A hidden one places it when it shows, by then holding the panel.
        area->addSubWindow(sub);
        sub->hold(panel);
    }
    if (current)
        current->deleteLater();
    panel->setVisible(wasShown);
    sub->setVisible(wasShown);
    return sub;
}

} // namespace kx
