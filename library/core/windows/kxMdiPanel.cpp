#include "kxMdiPanel.h"

#include "kxScreen.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

namespace kx {
namespace {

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
                refreshScrollRange();
            } else if (event->type() == QEvent::HideToParent) {
                hide();
                refreshScrollRange();
            }
        }
        return QMdiSubWindow::eventFilter(watched, event);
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

constexpr Qt::WindowStates kHeldStates = Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;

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
        const QSize room = roomInArea(sub, area, size);
        sub->resize(QLayout::closestAcceptableSize(sub, size.boundedTo(room)));
        const int roomLeft = room.width() - sub->width();
        if (sub->x() > roomLeft)
            sub->move(std::max(0, roomLeft), sub->y());
        return;
    }
    window->resize(QLayout::closestAcceptableSize(window, size));
    if (window->isWindow())
        fitToScreen(window);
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
