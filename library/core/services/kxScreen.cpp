#include "kxScreen.h"

#include "kxScrollWheel.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace kx {
namespace {

QRect &pretendedArea() {
    static QRect area;
    return area;
}

// The last frame the window system reported on any window: the best guess
// for a window it has not framed yet.
QMargins &lastFrameSeen() {
    static QMargins frame;
    return frame;
}

const char *const kOwnScrolling = "kxScrollsOwnContents";

bool undecorated(const QWidget *w) {
    const Qt::WindowType type = w->windowType();
    return w->windowFlags().testFlag(Qt::FramelessWindowHint) || type == Qt::SplashScreen || type == Qt::Popup ||
           type == Qt::ToolTip;
}

// Fits the forms it watches when they are shown, and once more on the first
// exposure of their platform window, when the real frame is known.
class ScreenGuard final : public QObject {
public:
    static ScreenGuard &instance() {
        static QPointer<ScreenGuard> guard;
        if (!guard)
            guard = new ScreenGuard(qApp);
        return *guard;
    }

    void watch(QWidget *form) { form->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w->isWindow()) {
                fitToScreen(w);
                if (QWindow *handle = w->windowHandle(); handle && !m_framing.contains(handle)) {
                    m_framing.insert(handle, w);
                    handle->installEventFilter(this);
                    connect(handle, &QObject::destroyed, this, [this, handle] { m_framing.remove(handle); });
                }
            }
        } else if (event->type() == QEvent::Expose) {
            auto *handle = qobject_cast<QWindow *>(watched);
            if (handle && handle->isExposed() && m_framing.contains(handle)) {
                const QPointer<QWidget> w = m_framing.take(handle);
                handle->removeEventFilter(this);
                disconnect(handle, &QObject::destroyed, this, nullptr);
                if (w && w->isWindow() && w->windowHandle() == handle)
                    fitToScreen(w);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    using QObject::QObject;
    QHash<QWindow *, QPointer<QWidget>> m_framing;
};

QSize leastSize(const QWidget *w) { return w->minimumSize().expandedTo(w->minimumSizeHint()); }

QScrollArea *newScroller(QWidget *contents) {
    auto *area = new QScrollArea;
    area->setObjectName(QStringLiteral("kxScrolledContents"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(contents);
    scrollOnWheel(area);
    return area;
}

// A main window scrolls its central widget; its menus and tool bars stay.
void scrollCentralWidget(QMainWindow *window) {
    QWidget *central = window->centralWidget();
    if (!central || qobject_cast<QScrollArea *>(central))
        return;
    central->setMinimumSize(leastSize(central));
    window->takeCentralWidget();
    QScrollArea *area = newScroller(central);
    window->setCentralWidget(area);
    area->show();
    central->show();
}

// Any other form: its children and its layout move onto a contents widget
// inside the scroll area; a menu bar stays above it.
void scrollChildren(QWidget *form, QSize contentsSize) {
    auto *contents = new QWidget;
    contents->setObjectName(QStringLiteral("kxFormContents"));
    QLayout *layout = form->layout();
    // Children placed by position need the form's size; a layout knows its own.
    if (!layout)
        contents->setMinimumSize(contentsSize);
    QWidget *menuBar = layout ? layout->menuBar() : nullptr;
    if (menuBar)
        layout->setMenuBar(nullptr);
    // The layout first: it takes the widgets it manages along (a widget taken
    // from its parent one by one would leave the layout).
    if (layout)
        contents->setLayout(layout);
    const QList<QWidget *> children = form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        if (child == menuBar || child->isWindow())
            continue;
        const bool hidden = child->isHidden();
        const QRect at = child->geometry();
        child->setParent(contents);
        child->setGeometry(at);
        child->setVisible(!hidden);
    }
    QScrollArea *area = newScroller(contents);
    auto *outer = new QVBoxLayout(form);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (menuBar)
        outer->setMenuBar(menuBar);
    outer->addWidget(area);
    // The form may now be any size up to its contents'.
    form->setMinimumSize(0, 0);
    form->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    area->show();
    contents->show();
}

void scrollContents(QWidget *form) {
    if (form->findChild<QScrollArea *>(QStringLiteral("kxScrolledContents"), Qt::FindDirectChildrenOnly))
        return;
    if (auto *window = qobject_cast<QMainWindow *>(form))
        scrollCentralWidget(window);
    else
        scrollChildren(form, leastSize(form));
}

} // namespace

QRect screenArea(const QWidget *window) {
    if (pretendedArea().isValid())
        return pretendedArea();
    QScreen *screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void setScreenArea(const QRect &area) { pretendedArea() = area; }

// The frame the window system reported for the window; none while it has not
// framed it (not yet shown, or just shown).
QMargins reportedFrame(const QWidget *window) {
    const QWindow *handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

QMargins windowFrame(const QWidget *window) {
    if (!window || !window->isWindow() || undecorated(window))
        return {};
    if (const QMargins frame = reportedFrame(window); !frame.isNull()) {
        lastFrameSeen() = frame;
        return frame;
    }
    // The program's windows share the window system's decoration.
    if (lastFrameSeen().isNull()) {
        for (const QWidget *other : QApplication::topLevelWidgets()) {
            if (other != window && other->isVisible() && !undecorated(other)) {
                if (const QMargins frame = reportedFrame(other); !frame.isNull()) {
                    lastFrameSeen() = frame;
                    break;
                }
            }
        }
    }
    if (!lastFrameSeen().isNull())
        return lastFrameSeen();
    // Nothing framed yet: a title bar of about two text lines, and no lower
    // than the style's own title bars, with thin edges.
    const int line = QFontMetrics(QApplication::font()).height();
    const int titleBar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return {4, std::max(2 * line, titleBar) + 4, 4, 4};
}

QSize roomOnScreen(const QMargins &frame, const QRect &area) {
    return {std::max(0, area.width() - frame.left() - frame.right()),
            std::max(0, area.height() - frame.top() - frame.bottom())};
}

QPoint placeOnScreen(QPoint topLeft, QSize frameSize, const QRect &area) {
    if (!area.isValid())
        return topLeft;
    const int x = std::max(area.left(), std::min(topLeft.x(), area.right() + 1 - frameSize.width()));
    const int y = std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - frameSize.height()));
    return {x, y};
}

QRect clientOnScreen(QPoint frameTopLeft, QSize clientSize, const QMargins &frame, const QRect &area) {
    const QPoint at = placeOnScreen(frameTopLeft, clientSize.grownBy(frame), area);
    return {at + QPoint(frame.left(), frame.top()), clientSize};
}

void placeFrame(QWidget *window, QPoint frameTopLeft, const QRect &area) {
    if (!window)
        return;
    const QMargins frame = windowFrame(window);
    const QRect client = clientOnScreen(frameTopLeft, window->size(), frame, area);
    // A window framed already, or not shown yet, is moved by its frame: the
    // window system puts the frame where asked.
    if (!reportedFrame(window).isNull() || !window->isVisible() || frame.isNull())
        window->move(client.topLeft() - QPoint(frame.left(), frame.top()));
    else
        window->setGeometry(client);
}

void fitToScreen(QWidget *window) {
    if (!window || !window->isWindow())
        return;
    const QRect area = screenArea(window);
    const QMargins frame = windowFrame(window);
    const QSize room = roomOnScreen(frame, area);
    if (room.isEmpty())
        return;
    const QSize least = leastSize(window);
    if ((least.width() > room.width() || least.height() > room.height()) &&
        !window->property(kOwnScrolling).toBool()) {
        scrollContents(window);
        if (QLayout *layout = window->layout())
            layout->activate();
    }
    if (window->minimumWidth() > room.width() || window->minimumHeight() > room.height())
        window->setMinimumSize(window->minimumSize().boundedTo(room));
    const QSize size = window->size().boundedTo(room);
    const bool capped = size != window->size();
    if (capped)
        window->resize(size);
    if (!capped && !window->testAttribute(Qt::WA_Moved))
        return;  // the window system places it
    const QSize frameSize = size.grownBy(frame);
    // Where the frame lies: a window not framed yet tells only its client area's place.
    QPoint at = window->geometry().topLeft() - QPoint(frame.left(), frame.top());
    if (!window->testAttribute(Qt::WA_Moved))
        at = area.topLeft() + QPoint((area.width() - frameSize.width()) / 2, (area.height() - frameSize.height()) / 2);
    if (placeOnScreen(at, frameSize, area) != at || !window->testAttribute(Qt::WA_Moved))
        placeFrame(window, at, area);
}

QSize wholeSizeHint(const QWidget *form) {
    if (!form)
        return {};
    const auto *area =
        form->findChild<QScrollArea *>(QStringLiteral("kxScrolledContents"), Qt::FindDirectChildrenOnly);
    if (!area || !area->widget())
        return form->sizeHint();
    // The scroll area's own hint stops at a few dozen lines; around it lie the
    // menu bar and the margins as they are laid out now.
    const int frame = 2 * area->frameWidth();
    return area->widget()->sizeHint() + QSize(frame, frame) + (form->size() - area->size());
}

void setScrollsOwnContents(QWidget *form) { form->setProperty(kOwnScrolling, true); }

void fitOnShow(QWidget *form) {
    if (form)
        ScreenGuard::instance().watch(form);
}

} // namespace kx
