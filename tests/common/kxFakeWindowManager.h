#pragma once
// Stands in for an X11 window manager, which frames a window in its own time:
// before the window is shown, at its first exposure or after it, and which
// may change the frame later (another theme, decorations switched). It
// reports its frame only for the windows it has framed, and the window
// learns of it only by a move, a resize or an exposure of its platform
// window, sent in the order a test chooses. The offscreen platform's own
// frame (its widgets' frameGeometry()) differs from it, as the frame a
// widget read before its window was framed differs from the real one.
// Like an X11 window manager, it may take the program's moves and resizes
// of a window in late: it tells what it did before first.
#include "kxScreen.h"

#include <QCoreApplication>
#include <QExposeEvent>
#include <QHash>
#include <QList>
#include <QMoveEvent>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QSet>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>
#include <qpa/qplatformwindow.h>

namespace kx::test {

class FakeWindowManager {
public:
    // Edges of at least 2 pixels: the offscreen platform moves a client area
    // that begins closer than its own frame's edge to the screen's.
    QMargins frame{3, 20, 3, 5};

    FakeWindowManager() {
        kx::setReportedFrames([this](const QWidget *w) { return m_framed.contains(w) ? frame : QMargins(); });
    }
    ~FakeWindowManager() { kx::setReportedFrames({}); }
    FakeWindowManager(const FakeWindowManager &) = delete;
    FakeWindowManager &operator=(const FakeWindowManager &) = delete;

    void frames(const QWidget *w) { m_framed.insert(w); }

    // From now on the window system tells nothing of the program's moves
    // and resizes of the window by itself: only tellPlace tells where the
    // window is (the place the program asked for too, once the window
    // manager has taken the request in).
    void answersLate(QWidget *w) {
        if (QWindow *handle = w->windowHandle()) {
            m_late.insert(handle);
            handle->installEventFilter(&m_holder);
        }
    }

    // The sizes the program asked for, in their order, since the window
    // answers late or since they were last taken.
    QList<QSize> takeAsked(const QWidget *w) {
        return w->windowHandle() ? m_holder.asked.take(w->windowHandle()) : QList<QSize>();
    }

    // Where the frame it draws around the window lies.
    QRect frameOf(const QWidget *w) const { return w->geometry().marginsAdded(frame); }

    static void tell(QWidget *w, QEvent::Type type) {
        QWindow *handle = w->windowHandle();
        if (!handle)
            return;
        if (type == QEvent::Move) {
            QMoveEvent e(handle->position(), handle->position());
            QCoreApplication::sendEvent(handle, &e);
        } else if (type == QEvent::Resize) {
            QResizeEvent e(handle->size(), handle->size());
            QCoreApplication::sendEvent(handle, &e);
        } else {
            QExposeEvent e(QRegion(QRect(QPoint(), handle->size())));
            QCoreApplication::sendEvent(handle, &e);
        }
    }

    // Tells that the window's client area is at client: the report of a move
    // asked earlier may reach the program after it asked for another.
    void tellPlace(QWidget *w, const QRect &client) {
        QWindow *handle = w->windowHandle();
        if (!handle || !handle->handle())
            return;
        if (!m_late.contains(handle)) {
            handle->handle()->setGeometry(client);
            return;
        }
        // In its turn with the other reports, and as the window system
        // delivers its own.
        handle->handle()->QPlatformWindow::setGeometry(client);
        QMetaObject::invokeMethod(
            &m_holder,
            [this, handle = QPointer<QWindow>(handle), client] {
                QMoveEvent moved(client.topLeft(), client.topLeft());
                deliver(handle, &moved);
                QResizeEvent resized(client.size(), client.size());
                deliver(handle, &resized);
            },
            Qt::QueuedConnection);
    }

    // The same told by a move alone: a report whose size the window system
    // had told before, which resizes nothing, while the program may have
    // asked for another size since.
    static void tellPlaceByAMove(QWidget *w, const QRect &client) {
        QWindow *handle = w->windowHandle();
        if (!handle || !handle->handle())
            return;
        handle->handle()->QPlatformWindow::setGeometry(client);
        tell(w, QEvent::Move);
    }

private:
    // Keeps the window system's own reports (the offscreen platform's
    // answers to the program's requests) from the windows that answer late;
    // lets its own through.
    struct Holder : QObject {
        bool telling = false;
        QHash<const QObject *, QList<QSize>> asked;
        bool eventFilter(QObject *watched, QEvent *e) override {
            const bool held = !telling && (e->type() == QEvent::Move || e->type() == QEvent::Resize) && e->spontaneous();
            if (held && e->type() == QEvent::Resize)
                asked[watched] << static_cast<const QResizeEvent *>(e)->size();
            return held;
        }
    };

    void deliver(QWindow *handle, QEvent *e) {
        if (!handle)
            return;
        QSpontaneKeyEvent::setSpontaneous(e);
        const QScopedValueRollback<bool> telling(m_holder.telling, true);
        QCoreApplication::instance()->notify(handle, e);
    }

    QSet<const QWidget *> m_framed;
    QSet<const QWindow *> m_late;
    Holder m_holder;
};

} // namespace kx::test
