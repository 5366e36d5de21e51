#include "kxScreen.h"

#include "kxScrollWheel.h"
#include "kxSizesAsked.h"
#include "kxWindowGravity.h"
#include "kxWindowsSettling.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QLayout>
#include <QMainWindow>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

namespace kx {
namespace {

QRect &pretendedArea() {
    static QRect area;
    return area;
}

std::function<QMargins(const QWidget *)> &pretendedFrames() {
    static std::function<QMargins(const QWidget *)> frames;
    return frames;
}

// The last frame the window system reported on any window: the best guess
// for a window it has not framed yet.
QMargins &lastFrameSeen() {
    static QMargins frame;
    return frame;
}

const char *const kOwnScrolling = "kxScrollsOwnContents";

// The window system sizes and places a maximised, full-screen or minimised
// window, and gives it back its own size and place when it is restored.
bool heldByWindowSystem(const QWidget *w) {
    return w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized);
}

bool undecorated(const QWidget *w) {
    const Qt::WindowType type = w->windowType();
    return w->windowFlags().testFlag(Qt::FramelessWindowHint) || type == Qt::SplashScreen || type == Qt::Popup ||
           type == Qt::ToolTip;
}

// The frame the window system reported for the window; none while it has not
// framed it. Before it has, X11 answers with the window's place within
// itself: no title bar, and edges that may be negative.
QMargins reportedFrame(const QWidget *window) {
    QMargins frame;
    if (pretendedFrames())
        frame = pretendedFrames()(window);
    else if (const QWindow *handle = window->windowHandle())
        frame = handle->frameMargins();
    if (frame.top() <= 0 || frame.left() < 0 || frame.right() < 0 || frame.bottom() < 0)
        return {};
    return frame;
}

// Where the window's client area lies: once it is shown, where its platform
// window is (the widget may still hold a frame position asked before the
// window was created). While the widget is being shown (its Show event), the
// platform window has not taken the place the program gave the hidden widget
// yet: that place is the widget's.
QRect clientArea(const QWidget *window) {
    const QWindow *handle = window->windowHandle();
    if (window->isVisible() && handle && handle->handle() && handle->isVisible())
        return handle->geometry();
    return window->geometry();
}

// Follows the top-level windows that fit the screen or that the program
// placed. A form fits its screen when the program shows it. Whatever the
// program did to a window (showed, fitted or placed it) while the window
// system had not framed it yet was done on a guessed frame: the first frame
// it reports (at a move, a resize, an exposure or an X11 property change,
// before or after the first exposure) takes the program's place again, and
// the frame is kept on the work area. A window manager may report a
// provisional frame first and its own later: while the window is still where
// the program left it, each new frame finishes the program's placement again
// (the frame fitted and kept on the work area, its title bar on the screen).
// From the first move, resize or state change that the program did not make
// (the user's, or the window manager's on the user's behalf, such as a
// maximise), the window is theirs: the guard changes nothing, whatever the
// frame does, until the program shows or places the window again. Which
// moves the program made is told by what changed, never by how far the
// window went: a place is the program's if the program asked for it, or if
// the window manager kept the frame's corner there while the frame changed.
// The window manager answers the program's requests in its own time, and
// tells what it did before first: another place told while the program's
// last request is still to be told is decided by what is told next, or once
// the reports stop.
class ScreenGuard final : public QObject, public QAbstractNativeEventFilter {
public:
    static ScreenGuard &instance() {
        static QPointer<ScreenGuard> guard;
        if (!guard) {
            guard = new ScreenGuard(qApp);
            qApp->installNativeEventFilter(guard);
        }
        return *guard;
    }

    void watch(QWidget *form) {
        follow(form).fits = true;
        followHandle(form);
    }

    // The program put the window's frame at frameAt, its client area at
    // client; guessed: with a frame the window system had not reported.
    void placed(QWidget *window, QPoint frameAt, const QRect &client, bool guessed) {
        Followed &f = follow(window);
        f.frameAt = frameAt;
        f.guessed = guessed;
        f.refinishes = 0;
        if (guessed)
            f.awaitingFrame = true;
        takeOver(f, client, true);
        if (window->isVisible())
            asks(f, client);
        followHandle(window);
    }

    // The program gave a shown window another size (fitted it to the screen).
    void resized(QWidget *window) {
        const auto it = m_followed.find(window);
        if (it != m_followed.end() && window->isVisible()) {
            takeOver(*it, clientArea(window));
            asks(*it, clientArea(window));
        }
    }

    // Where the program put the frame of a window whose frame was a guess.
    std::optional<QPoint> placeToTake(const QWidget *window) const {
        const auto it = m_followed.constFind(window);
        if (it == m_followed.cend() || !it->guessed)
            return std::nullopt;
        return it->frameAt;
    }

    void sizeAsked(QWidget *window) {
        Followed &f = follow(window);
        followHandle(window);
        const QSize size = window->size();
        constexpr qsizetype kSizesKept = 8;
        f.sizes.removeIf([size](const Followed::SizeStep &step) { return step.size == size; });
        f.sizes.append(
            {size, f.toldUnasked ? Followed::SizeStep::Arranged : Followed::SizeStep::Asked, f.toldAgain});
        if (f.sizes.constLast().kind == Followed::SizeStep::Asked) {
            if (size != f.own)
                f.ownAgain = 0;
            f.own = size;
            f.unaskedSinceOwn = false;
            lookAtSizeOnceQuiet(window);
        }
        if (!f.everAsked.contains(size))
            f.everAsked.append(size);
        if (f.everAsked.size() > kSizesKept * 2)
            f.everAsked.remove(0);
        f.late = QSize();
        if (f.sizes.size() > kSizesKept)
            f.sizes.remove(0, f.sizes.size() - kSizesKept);
    }

    std::optional<QSize> sizeOverLateReport(const QWidget *window) const {
        const auto it = m_followed.constFind(window);
        if (it == m_followed.cend() || it->sizes.isEmpty() || !it->late.isValid())
            return std::nullopt;
        const QSize now = window->size();
        if (now != it->late || now == it->sizes.constLast().size)
            return std::nullopt;
        return it->sizes.constLast().size;
    }

    bool waitsForQuiet() const { return m_settling.isActive(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
        case QEvent::Show:
            // A spontaneous show is the window system's: a window restored
            // from its icon is left where the user had it.
            if (watched->isWidgetType() && !event->spontaneous())
                shown(static_cast<QWidget *>(watched));
            break;
        case QEvent::Hide:
            // A spontaneous hide is the window system's: a window minimised
            // stays in its care.
            if (watched->isWidgetType() && !event->spontaneous())
                hidden(static_cast<QWidget *>(watched));
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Expose:
            if (auto *handle = qobject_cast<QWindow *>(watched)) {
                if (event->type() == QEvent::Resize)
                    sizeTold(handle, static_cast<const QResizeEvent *>(event)->size());
                if (event->type() != QEvent::Expose)
                    placeTold(handle);
                frameMayHaveChanged(handle);
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

    // An X11 window manager tells a new or changed frame only by a property of
    // the window (_NET_FRAME_EXTENTS), which Qt reads without an event of its
    // own: any property change of a followed window has its frame looked at
    // once Qt has taken the change in.
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override {
        constexpr unsigned char kPropertyNotify = 28;
        if (eventType != "xcb_generic_event_t" || !message)
            return false;
        const auto *bytes = static_cast<const unsigned char *>(message);
        if ((bytes[0] & 0x7f) != kPropertyNotify)
            return false;
        quint32 changed = 0;
        std::memcpy(&changed, bytes + 4, sizeof changed);
        for (auto it = m_handles.cbegin(); it != m_handles.cend(); ++it) {
            if (it.key()->handle() && it.key()->winId() == WId(changed)) {
                const QPointer<QWindow> handle = it.key();
                QTimer::singleShot(0, this, [this, handle] {
                    if (handle)
                        frameMayHaveChanged(handle);
                });
                break;
            }
        }
        return false;
    }

private:
    explicit ScreenGuard(QObject *parent) : QObject(parent) {
        constexpr int kQuietMs = 250;
        m_settling.setSingleShot(true);
        m_settling.setInterval(kQuietMs);
        connect(&m_settling, &QTimer::timeout, this, &ScreenGuard::settled);
    }

    // A client area the program gave the window, with the frame it had then
    // (none while it was a guess).
    struct Place {
        QRect client;
        QMargins frame;
    };

    struct Followed {
        bool fits = false;
        // Placed by the program on a guessed frame: frameAt is its place.
        bool guessed = false;
        // Shown, fitted or placed by the program on a guessed frame: the
        // first frame reported finishes what the program did.
        bool awaitingFrame = false;
        QPoint frameAt;
        // Still where the program showed, fitted or placed it: a new frame
        // finishes the program's placement again.
        bool programs = false;
        // Shown by the program before.
        bool shownBefore = false;
        // Where someone else had left the window when the program showed it
        // again without placing it: never one of the program's places,
        // unless the program asks for it.
        std::optional<QRect> othersSpot;
        // The frame it was last finished with.
        QMargins frame;
        // Where the program had it since it took it over: the window system
        // may still report an earlier one of them after a later one was asked.
        QList<Place> places;
        // How often it was finished again with the same frame.
        int refinishes = 0;
        // The client area the program asked for last, until the window
        // system tells that the window is there: what it tells before may
        // be what the window manager did before it took the request in.
        std::optional<QRect> asked;
        // The client area the window system told last (by a move or a
        // resize), and whether it had framed the window then.
        QRect told;
        bool toldFramed = false;
        // For a window that asks for its own sizes: the sizes the program
        // asked for that the window system has not told yet, and the sizes
        // nobody asked for told since, in the order they came; the last one
        // is the size that stands. Once the window system told that one, it
        // is the only one left.
        struct SizeStep {
            enum Kind {
                Asked,
                // Asked for on a size nobody asked for then (the panels
                // arranged for the user's size): a request made on that size
                // alone.
                Arranged,
                Told,
            };
            QSize size;
            Kind kind = Told;
            // Arranged on a size the program had asked for before.
            bool onEarlier = false;
            bool asked() const { return kind != Told; }
        };
        QList<SizeStep> sizes;
        // Every size the program asked for since it showed the window.
        QList<QSize> everAsked;
        // The size told last was one nobody asked for then; one the program
        // had asked for before.
        bool toldUnasked = false;
        bool toldAgain = false;
        // A size the program asked for before the one that stands, told last.
        QSize late;
        // The size the program asked for last for its own contents, and
        // whether a size nobody ever asked for was told since.
        QSize own;
        bool unaskedSinceOwn = false;
        // How often the guard gave the window that size again.
        int ownAgain = 0;
    };

    Followed &follow(QWidget *window) {
        if (!m_followed.contains(window)) {
            window->installEventFilter(this);
            connect(window, &QObject::destroyed, this, [this, window] { m_followed.remove(window); });
        }
        return m_followed[window];
    }

    // The platform window comes with the first show and goes with a new parent.
    void followHandle(QWidget *window) {
        QWindow *handle = window->windowHandle();
        if (!handle || m_handles.value(handle) == window)
            return;
        m_handles.insert(handle, window);
        handle->installEventFilter(this);
        connect(handle, &QObject::destroyed, this, [this, handle] { m_handles.remove(handle); });
    }

    // The program has the window where it is now: from a window the user
    // had, a new record of its places. Only the last few can still be
    // reported late.
    static void takeOver(Followed &f, const QRect &client, bool asked = false) {
        if (!f.programs) {
            f.places.clear();
            f.refinishes = 0;
        }
        f.programs = true;
        if (!client.isValid() || (!asked && f.othersSpot == client))
            return;
        const Place place{client, f.frame};
        f.places.removeIf([&](const Place &p) { return p.client == place.client && p.frame == place.frame; });
        f.places.append(place);
        constexpr qsizetype kPlacesKept = 8;
        if (f.places.size() > kPlacesKept)
            f.places.remove(0, f.places.size() - kPlacesKept);
    }

    // Whether the window is still at one of the program's places: its
    // client area there, or moved by the window manager to keep the frame's
    // corner where it was while the frame changed. Anywhere else, even a
    // pixel away, it was put by someone else.
    static bool atProgramsPlace(const Followed &f, const QRect &client, const QMargins &frame) {
        const QPoint frameAt = client.topLeft() - QPoint(frame.left(), frame.top());
        return std::any_of(f.places.cbegin(), f.places.cend(), [&](const Place &p) {
            return p.client.size() == client.size() &&
                   (p.client.topLeft() == client.topLeft() ||
                    (!p.frame.isNull() && p.client.topLeft() - QPoint(p.frame.left(), p.frame.top()) == frameAt));
        });
    }

    // The program asks the window system for the client area client.
    static void asks(Followed &f, const QRect &client) {
        if (client == f.told)
            f.asked.reset();
        else
            f.asked = client;
    }

    // The window system told where the window is now (a move or a resize).
    void placeTold(QWindow *handle) {
        QWidget *const w = m_handles.value(handle);
        if (!w || m_finishing.contains(w))
            return;
        const auto it = m_followed.find(w);
        if (it == m_followed.end())
            return;
        const QRect client = clientArea(w);
        it->told = client;
        it->toldFramed = !reportedFrame(w).isNull();
        if (it->asked == client)
            it->asked.reset();
        if (!gravity::readByReference(w))
            return;
        if (!gravity::byFrame(w))
            readByFrameOnceQuiet(w);
        if (handle->geometry().size() != w->size())
            takeToldSizeOnceAnswered(w);
    }

    // The window system told a place after the program's last request, with
    // a size other than the one the program gave the window: the window
    // manager put a request of its own or of the user's over the program's
    // (a tool that moved the window with the size it had a moment before,
    // say). The toolkit tells the window a size only when the size the window
    // system tells changes, so the window takes that size itself: its
    // contents are laid out for the room it has.
    static void takeToldSizeOnceAnswered(QWidget *w) {
        // Asked once the window system's news has been taken in.
        QTimer::singleShot(0, w, [w] {
            const QWindow *handle = w->windowHandle();
            if (!handle || !w->isVisible() || heldByWindowSystem(w) || !gravity::requestsAnswered(w))
                return;
            const QSize told = handle->geometry().size();
            if (told != w->size() && told.isValid())
                w->resize(told);
        });
    }

    // The window system told the window's size. It answers the program's
    // requests in their order: once it told one, the ones asked before it
    // can no longer come, and once it told the size that stands, nothing
    // asked before is on its way. A size nobody asked for (the user's, or the
    // window manager's own: fluxbox gives a window it has just framed the
    // size it mapped it at once more) stands over what was asked before it,
    // but tells nothing of the program's requests still on their way, which
    // come after it, late. Until it has framed the window, though, a window
    // manager may answer a request ahead of the window's real size (fluxbox
    // does), which then comes with the frame: the last size told before that
    // ends nothing.
    void sizeTold(QWindow *handle, QSize size) {
        QWidget *const w = m_handles.value(handle);
        if (!w || m_finishing.contains(w))
            return;
        const auto it = m_followed.find(w);
        if (it == m_followed.end() || it->sizes.isEmpty())
            return;
        QList<Followed::SizeStep> &steps = it->sizes;
        if (m_sizesToLookAt.contains(w))
            m_settling.start();
        it->late = QSize();
        if (size == steps.constLast().size) {
            if (!reportedFrame(w).isNull()) {
                const bool unasked = !steps.constLast().asked();
                it->toldUnasked = unasked && it->toldUnasked;
                it->toldAgain = unasked && it->toldAgain;
                steps = {{size, Followed::SizeStep::Told}};
            }
            return;
        }
        const auto asked = std::find_if(steps.cbegin(), steps.cend(), [size](const Followed::SizeStep &step) {
            return step.asked() && step.size == size;
        });
        if (asked != steps.cend()) {
            // Answered, with every request before it.
            const Followed::SizeStep::Kind kind = asked->kind;
            QList<Followed::SizeStep> left;
            for (auto step = steps.cbegin(); step != steps.cend(); ++step) {
                if (step > asked || !step->asked())
                    left.append(*step);
            }
            steps = left;
            it->toldUnasked = false;
            it->toldAgain = false;
            if (kind == Followed::SizeStep::Asked && steps.constLast().kind == Followed::SizeStep::Arranged &&
                steps.constLast().onEarlier) {
                // The program's own size, asked for before it arranged its
                // panels for a size nobody asked for, which came between: the
                // window manager's own (fluxbox gives a window it has just
                // framed the size it mapped it at once more, then answers the
                // requests on their way). The program's size stands, and the
                // panels are arranged for it.
                steps.append({size, Followed::SizeStep::Told});
                return;
            }
            it->late = size;
            return;
        }
        // Nobody asked for it: it stands over the sizes nobody asked for
        // before it.
        steps.removeIf([](const Followed::SizeStep &step) { return !step.asked(); });
        steps.append({size, Followed::SizeStep::Told});
        it->toldUnasked = true;
        it->toldAgain = it->everAsked.contains(size);
        if (!it->toldAgain)
            it->unaskedSinceOwn = true;
    }

    void waitForQuiet(QWidget *w) {
        if (!m_unsettled.contains(w))
            m_unsettled.append(w);
        m_settling.start();
    }

    // Once the window system has told the answer to every request of the
    // program's, the window manager reads a shown, framed window by its
    // frame, as it reads a host's window placed so: what it does for the
    // user (a drag of an edge, a restore from maximised after a tool put the
    // frame somewhere) then keeps the window's place.
    void readByFrameOnceQuiet(QWidget *w) {
        if (!m_byFrame.contains(w))
            m_byFrame.append(w);
        m_byFrameTries = 0;
        m_settling.start();
    }

    void readByFrame() {
        const QList<QPointer<QWidget>> windows = std::exchange(m_byFrame, {});
        for (const QPointer<QWidget> &w : windows) {
            if (!w || !w->isWindow() || !w->isVisible() || heldByWindowSystem(w) || reportedFrame(w).isNull() ||
                gravity::byFrame(w))
                continue;
            // A window manager that answers a request by no change may tell
            // nothing of it: looked at again a few times.
            if (!gravity::requestsAnswered(w)) {
                m_byFrame.append(w);
                continue;
            }
            gravity::readByFrame(w);
        }
        constexpr int kTries = 20;
        if (!m_byFrame.isEmpty() && ++m_byFrameTries < kTries)
            m_settling.start();
    }

    // Hidden by the program: the window system keeps it where it stood, and
    // shows it there again. A maximised or minimised one is shown again so by
    // the window manager, by the reference it was hidden with.
    void hidden(QWidget *w) {
        const auto it = m_followed.find(w);
        if (it == m_followed.end() || !w->isWindow() || heldByWindowSystem(w))
            return;
        gravity::keepPlaceHidden(w, it->toldFramed && it->told == clientArea(w));
    }

    void shown(QWidget *w) {
        const auto it = m_followed.find(w);
        if (it == m_followed.end() || !w->isWindow())
            return;
        it->awaitingFrame = true;
        it->refinishes = 0;
        it->asked.reset();
        it->sizes.clear();
        it->toldUnasked = false;
        it->toldAgain = false;
        it->everAsked.clear();
        it->own = QSize();
        it->unaskedSinceOwn = false;
        it->ownAgain = 0;
        it->late = QSize();
        // Shown again where someone else left it: the program has asked for
        // no place yet in this show, and that spot is not one of its own.
        const bool othersSpot = it->shownBefore && !it->programs;
        it->shownBefore = true;
        if (othersSpot) {
            it->othersSpot = clientArea(w);
            takeOver(*it, QRect());
        } else {
            it->othersSpot.reset();
            takeOver(*it, clientArea(w));
        }
        if (it->fits)
            fitToScreen(w);
        followHandle(w);
        // Framed already (shown before, or a window system that frames at
        // once): looked at once the platform window is shown too, which comes
        // after this event and takes the widget's place.
        if (QWindow *handle = w->windowHandle()) {
            QTimer::singleShot(0, this, [this, handle = QPointer<QWindow>(handle)] {
                if (handle)
                    frameMayHaveChanged(handle);
            });
        }
    }

    void frameMayHaveChanged(QWindow *handle) {
        const QPointer<QWidget> w = m_handles.value(handle);
        if (!w || !w->isWindow() || w->windowHandle() != handle || !w->isVisible() || m_finishing.contains(w))
            return;
        const auto it = m_followed.find(w);
        if (it == m_followed.end())
            return;
        const QMargins frame = reportedFrame(w);
        if (!frame.isNull() && gravity::readByReference(w) && !gravity::byFrame(w))
            readByFrameOnceQuiet(w);
        if (!(it->awaitingFrame || it->programs) || frame.isNull())
            return;
        const QRect client = clientArea(w);
        if (it->awaitingFrame) {
            // Where the window system had it before its frame was known was
            // the program's doing too.
            it->awaitingFrame = false;
            takeOver(*it, client);
        } else if (heldByWindowSystem(w)) {
            // Maximised or minimised by someone else: theirs.
            it->programs = false;
            return;
        } else if (!atProgramsPlace(*it, client, frame)) {
            if (it->asked) {
                // Told before the place the program asked for last: what
                // the window manager did before it took the request in (its
                // own first place of a window it frames, whose frame it
                // tells later). Decided by the frame and places told next,
                // or once the reports stop.
                waitForQuiet(w);
            } else {
                // Moved or resized by someone else, by however little: theirs.
                it->programs = false;
            }
            return;
        } else if (frame == it->frame) {
            // The window system may tell an earlier place of the program's
            // after the program asked for a later one, and what was done on
            // a new frame meanwhile was done on that place. Which report is
            // the last one shows only once they stop coming: a window then
            // off the work area, or larger than its room, is finished again.
            if (!finished(w, *it, frame))
                waitForQuiet(w);
            return;
        }
        it->refinishes = 0;
        finishBy(w, handle, frame);
    }

    void lookAtSizeOnceQuiet(QWidget *w) {
        if (!m_sizesToLookAt.contains(w))
            m_sizesToLookAt.append(w);
        m_settling.start();
    }

    // A window manager may go on telling sizes the program asked for before,
    // in an order of its own, after it told the last one (fluxbox does, under
    // load): once its reports stop, a window that asks for its own sizes and was left at
    // one of its earlier sizes, with no size nobody asked for told since its
    // last request, is given that last size again. Looked at once after each
    // request: a size the user gives it later is the user's.
    void lookAtSizes() {
        const QList<QPointer<QWidget>> windows = std::exchange(m_sizesToLookAt, {});
        for (const QPointer<QWidget> &w : windows) {
            const auto it = w ? m_followed.find(w) : m_followed.end();
            if (it == m_followed.end() || !w->isWindow() || !w->isVisible() || heldByWindowSystem(w))
                continue;
            if (reportedFrame(w).isNull()) {
                // Not framed yet: looked at once the window manager has told more.
                m_sizesToLookAt.append(w);
                continue;
            }
            // A few times at most: a window manager that keeps it there has
            // the last word.
            constexpr int kAgain = 2;
            const QSize own = it->own;
            if (!own.isValid() || it->unaskedSinceOwn || w->size() == own || !it->everAsked.contains(w->size()) ||
                it->ownAgain >= kAgain)
                continue;
            ++it->ownAgain;
            it->toldUnasked = false;
            it->toldAgain = false;
            // Asked without the window's resize steps, which a window
            // manager would cut the size down to; the window gives them
            // again for the size it gets.
            if (!w->sizeIncrement().isNull())
                w->setSizeIncrement(0, 0);
            w->resize(own);
            if (w)
                sizeAsked(w);
        }
    }

    // The windows whose reports may have stopped. What the window manager
    // made of the program's last request has been told: a window left
    // somewhere else than the program put it is the user's or the window
    // manager's. One still at the program's place but not as finishing
    // leaves it is finished again, a few times at most: a window manager
    // that keeps it there has the last word.
    void settled() {
        lookAtSizes();
        readByFrame();
        const QList<QPointer<QWidget>> unsettled = std::exchange(m_unsettled, {});
        for (const QPointer<QWidget> &w : unsettled) {
            const auto it = w ? m_followed.find(w) : m_followed.end();
            if (it == m_followed.end())
                continue;
            it->asked.reset();
            if (!w->isWindow() || !w->isVisible() || heldByWindowSystem(w))
                continue;
            QWindow *handle = w->windowHandle();
            if (!handle || !it->programs || it->awaitingFrame)
                continue;
            const QMargins frame = reportedFrame(w);
            if (frame.isNull())
                continue;
            if (!atProgramsPlace(*it, clientArea(w), frame)) {
                it->programs = false;
                continue;
            }
            constexpr int kRefinishes = 4;
            if (frame != it->frame || it->refinishes >= kRefinishes || finished(w, *it, frame))
                continue;
            const QRect before = clientArea(w);
            finishBy(w, handle, frame);
            // Only what moved or resized the window counts as a try.
            const auto done = m_followed.find(w);
            if (w && done != m_followed.end() && clientArea(w) != before)
                ++done->refinishes;
        }
    }

    // Finishes the window by the frame now reported, and takes over where
    // that leaves it.
    void finishBy(const QPointer<QWidget> &w, QWindow *handle, const QMargins &frame) {
        const auto it = m_followed.find(w);
        if (it == m_followed.end())
            return;
        it->frame = frame;
        const QWidget *const key = w;
        m_finishing.insert(key);
        finish(w, handle);
        m_finishing.remove(key);
        if (!w)
            return;
        const auto done = m_followed.find(w);
        if (done == m_followed.end())
            return;
        if (heldByWindowSystem(w))
            done->programs = false;
        else
            takeOver(*done, clientArea(w));
    }

    // Whether a window at the program's place is as finishing it leaves it:
    // its frame on the work area, and a form that fits no larger than its
    // room there.
    static bool finished(const QWidget *w, const Followed &f, const QMargins &frame) {
        const QRect area = screenArea(w);
        const QRect now = clientArea(w).marginsAdded(frame);
        if (placeOnScreen(now.topLeft(), now.size(), area) != now.topLeft())
            return false;
        return !f.fits || now.size().boundedTo(area.size()) == now.size();
    }

    // Finishes the program's show, fit or placement by the frame now
    // reported: at the program's place if it was placed on a guessed frame,
    // and whoever placed it, with the frame as drawn now on the area.
    void finish(const QPointer<QWidget> &w, QWindow *handle) {
        // The widget keeps the frame it read at the last move or resize of its
        // platform window, for its pos() and frameGeometry(); a frame that came
        // without one reaches it with this one.
        QMoveEvent refresh(handle->position(), handle->position());
        QCoreApplication::sendEvent(handle, &refresh);
        // It keeps the size it last asked for too, while the window system
        // may tell an earlier place with the size it had told before (a move
        // alone): what is done next is done on the size the window has. A
        // window that asks for its own sizes hears of them in the order the
        // window system tells them: the platform window may hold a size whose
        // report is still on its way, an earlier one of the program's.
        const auto it = w ? m_followed.constFind(w) : m_followed.cend();
        if (it == m_followed.cend())
            return;
        if (it->sizes.isEmpty()) {
            QResizeEvent resized(handle->size(), handle->size());
            QCoreApplication::sendEvent(handle, &resized);
            if (!w || !m_followed.contains(w))
                return;
        }
        // A window the user maximised or minimised meanwhile is the window manager's.
        if (heldByWindowSystem(w))
            return;
        const QRect area = screenArea(w);
        if (m_followed[w].fits)
            fitToScreen(w);
        else if (const auto at = placeToTake(w))
            placeFrame(w, *at, area);
        if (!w)
            return;
        const QRect now = frameRect(w);
        if (placeOnScreen(now.topLeft(), now.size(), area) != now.topLeft())
            placeFrame(w, now.topLeft(), area);
    }

    QHash<const QWidget *, Followed> m_followed;
    QHash<QWindow *, QPointer<QWidget>> m_handles;
    // The windows whose sizes are looked at once the reports stop.
    QList<QPointer<QWidget>> m_sizesToLookAt;
    // Windows whose placement the guard is finishing: their events meanwhile
    // are its own.
    QSet<const QWidget *> m_finishing;
    // Windows left off the work area or too large by a report with their
    // frame unchanged, looked at again once reports stop for a moment.
    QList<QPointer<QWidget>> m_unsettled;
    // Shown windows to be read by their frame once the window system has
    // told its answers, and how often they were looked at since the last
    // report.
    QList<QPointer<QWidget>> m_byFrame;
    int m_byFrameTries = 0;
    QTimer m_settling;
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

void setReportedFrames(std::function<QMargins(const QWidget *)> frames) {
    pretendedFrames() = std::move(frames);
    lastFrameSeen() = QMargins();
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

QMargins drawnFrame(const QWidget *window) {
    if (!window || !window->isWindow() || undecorated(window))
        return {};
    return reportedFrame(window);
}

QRect frameRect(const QWidget *window) {
    if (!window)
        return {};
    return clientArea(window).marginsAdded(windowFrame(window));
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
    // The window system lays out a maximised or full-screen window.
    if (window->isWindow() && (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QMargins frame = windowFrame(window);
    const QRect client = clientOnScreen(frameTopLeft, window->size(), frame, area);
    const QPoint frameAt = client.topLeft() - QPoint(frame.left(), frame.top());
    const bool created = window->isWindow() && window->testAttribute(Qt::WA_WState_Created);
    // Noted first: what the window system reports from now on may be this.
    if (window->isWindow())
        ScreenGuard::instance().placed(window, frameAt, created ? client : QRect(),
                                       reportedFrame(window).isNull() && !undecorated(window));
    if (!created) {
        // A window not created yet: the window system puts the frame where
        // asked when it creates it.
        window->move(frameAt);
    } else {
        // By its client area: QWidget::move takes a frame position, but with
        // the frame the widget read at its last move, which may be none yet
        // or another than the one the window system draws now.
        window->setGeometry(client);
    }
}

// Lets the window be as small as room: its contents scroll when they need
// more, and its minimum size is no larger.
void letFitIn(QWidget *window, QSize room) {
    const QSize least = leastSize(window);
    if ((least.width() > room.width() || least.height() > room.height()) &&
        !window->property(kOwnScrolling).toBool()) {
        scrollContents(window);
        if (QLayout *layout = window->layout())
            layout->activate();
    }
    if (window->minimumWidth() > room.width() || window->minimumHeight() > room.height())
        window->setMinimumSize(window->minimumSize().boundedTo(room));
}

namespace {

// Caps a top-level window to its screen, with wanted (none: the size it has)
// as its size: the window system is asked for the capped size alone.
void fitToScreenWith(QWidget *window, std::optional<QSize> wanted) {
    const QRect area = screenArea(window);
    const QMargins frame = windowFrame(window);
    const QSize room = roomOnScreen(frame, area);
    auto take = [window](QSize size) {
        if (size != window->size())
            window->resize(size);
    };
    if (room.isEmpty()) {
        if (wanted)
            take(*wanted);
        return;
    }
    letFitIn(window, room);
    if (heldByWindowSystem(window))
        return;
    const QSize asked = wanted.value_or(window->size());
    const QSize size = asked.boundedTo(room);
    const bool capped = size != asked;
    take(size);
    // Capped where it stands: the program's place at that size, unless the
    // program puts it somewhere else at once (where it stood is then not one
    // of its places: a user who put it there may put it there again).
    auto cappedWhereItStands = [&] {
        if (capped)
            ScreenGuard::instance().resized(window);
    };
    const QSize frameSize = size.grownBy(frame);
    if (const auto planned = ScreenGuard::instance().placeToTake(window)) {
        // Placed while its frame was a guess: by the frame now known, or
        // again if it no longer fits where it was put.
        if (!reportedFrame(window).isNull() || placeOnScreen(*planned, frameSize, area) != *planned)
            placeFrame(window, *planned, area);
        else
            cappedWhereItStands();
        return;
    }
    // A window the window system shows stands where it or the user put it:
    // that is its place, which a new size keeps.
    const QWindow *handle = window->windowHandle();
    const bool mapped = window->isVisible() && handle && handle->isVisible();
    if (!window->testAttribute(Qt::WA_Moved) && !mapped) {
        if (capped)  // else the window system places it
            placeFrame(window, area.topLeft() + QPoint((area.width() - frameSize.width()) / 2,
                                                       (area.height() - frameSize.height()) / 2),
                       area);
        return;
    }
    // Where the frame lies: a window not framed yet tells only its client area's place.
    const QPoint at = clientArea(window).topLeft() - QPoint(frame.left(), frame.top());
    if (placeOnScreen(at, frameSize, area) != at)
        placeFrame(window, at, area);
    else if (capped)
        cappedWhereItStands();
}

} // namespace

void fitToScreen(QWidget *window) {
    if (window && window->isWindow())
        fitToScreenWith(window, std::nullopt);
}

void capToScreen(QWidget *window) {
    if (!window || !window->isWindow())
        return;
    const QSize room = roomOnScreen(windowFrame(window), screenArea(window));
    if (room.isEmpty())
        return;
    letFitIn(window, room);
    if (heldByWindowSystem(window))
        return;
    if (const QSize size = window->size().boundedTo(room); size != window->size())
        window->resize(size);
}

void resizeOnScreen(QWidget *window, QSize size) {
    if (!window)
        return;
    size = QLayout::closestAcceptableSize(window, size);
    if (window->isWindow())
        fitToScreenWith(window, size);
    else
        window->resize(size);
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

QWidget *scrolledContents(const QWidget *form) {
    const auto *area =
        form ? form->findChild<QScrollArea *>(QStringLiteral("kxScrolledContents"), Qt::FindDirectChildrenOnly) : nullptr;
    return area ? area->widget() : nullptr;
}

void setScrollsOwnContents(QWidget *form) { form->setProperty(kOwnScrolling, true); }

void fitOnShow(QWidget *form) {
    if (form)
        ScreenGuard::instance().watch(form);
}

void sizeAsked(QWidget *window) {
    if (window && window->isWindow())
        ScreenGuard::instance().sizeAsked(window);
}

std::optional<QSize> sizeOverLateReport(const QWidget *window) {
    if (!window || !window->isWindow())
        return std::nullopt;
    return ScreenGuard::instance().sizeOverLateReport(window);
}

namespace {
QList<QPointer<QTimer>> &windowTimers() {
    static QList<QPointer<QTimer>> timers;
    return timers;
}
} // namespace

bool windowsSettling() {
    QList<QPointer<QTimer>> &timers = windowTimers();
    timers.removeIf([](const QPointer<QTimer> &t) { return t.isNull(); });
    return ScreenGuard::instance().waitsForQuiet() ||
           std::any_of(timers.cbegin(), timers.cend(), [](const QPointer<QTimer> &t) { return t->isActive(); });
}

void settlesWindows(QTimer *timer) {
    if (timer && !windowTimers().contains(timer))
        windowTimers().append(timer);
}

} // namespace kx
