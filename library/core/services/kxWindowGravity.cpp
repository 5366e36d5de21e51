#include "kxWindowGravity.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <private/qwindow_p.h>
#include <qpa/qplatformwindow.h>

namespace kx::gravity {
namespace {

// The toolkit keeps the reference a window is read by, and whether the
// window's place is the program's (sent with every size, and shown by the
// window manager where it is), with the window; the platform window writes
// them into the size hints the window manager reads.
struct Platform {
    QWindow *handle = nullptr;
    QPlatformWindow *window = nullptr;
    QWindowPrivate *state = nullptr;
};

Platform platformOf(const QWidget *widget) {
    static const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    QWindow *handle = x11 && widget && widget->isWindow() ? widget->windowHandle() : nullptr;
    QPlatformWindow *window = handle ? handle->handle() : nullptr;
    if (!window)
        return {};
    return {handle, window, QWindowPrivate::get(handle)};
}

} // namespace

bool readByReference(const QWidget *window) { return platformOf(window).state; }

bool byFrame(const QWidget *window) {
    const Platform p = platformOf(window);
    return p.state && p.state->positionPolicy == QWindowPrivate::WindowFrameInclusive;
}

bool requestsAnswered(const QWidget *window) {
    const Platform p = platformOf(window);
    // The platform window holds the place and size asked last until the
    // window system tells another; the window, the ones told last.
    return !p.state || p.handle->geometry() == p.state->geometry;
}

void readByFrame(QWidget *window) {
    const Platform p = platformOf(window);
    if (!p.state || !p.handle->isVisible() || p.state->positionPolicy == QWindowPrivate::WindowFrameInclusive)
        return;
    const QMargins frame = p.window->frameMargins();
    if (frame.top() <= 0)
        return;
    // Asked with its place, which the window manager takes by the new
    // reference: the frame where it stands.
    const QRect client = p.window->geometry();
    p.state->positionPolicy = QWindowPrivate::WindowFrameInclusive;
    p.state->positionAutomatic = false;
    p.window->setGeometry(QRect(client.topLeft() - QPoint(frame.left(), frame.top()), client.size()));
    // The platform window keeps what it asked for until the window system
    // tells the answer; the toolkit's next request of a place by the client
    // area starts from it.
    p.window->QPlatformWindow::setGeometry(client);
}

void keepPlaceHidden(QWidget *window, bool framed) {
    const Platform p = platformOf(window);
    if (!framed || !p.state || p.state->positionPolicy != QWindowPrivate::WindowFrameInclusive)
        return;
    // The window manager puts the hidden window where its frame stood (it
    // has, or does once it hears of the hide): asked for its client area's
    // place, read so, it stands there hidden and is shown there again.
    p.state->positionPolicy = QWindowPrivate::WindowFrameExclusive;
    p.state->positionAutomatic = false;
    p.window->setGeometry(p.window->geometry());
}

} // namespace kx::gravity
