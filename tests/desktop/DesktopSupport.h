#pragma once
// The program on a desktop of its own (scripts/on-desktop): what the X server
// says of a window, the user's arranging through the window manager (wmctrl,
// xdotool), and a fixture that starts the program as a user does.
//
// The X server is asked through the program's own connection (the one the
// toolkit opened), so that each look comes after every request the program
// made before it. A wait ends at the X event it needs: the window manager is
// done with everything asked of it before once it has answered a question
// asked after it, and the program once the events that brought its answers
// are handled and its screen guard waits for no more reports.
#include "HostProgram.h"
#include "MainWindowTestSupport.h"
#include "kxCommander.h"
#include "kxScreen.h"
#include "core/services/kxWindowsSettling.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <memory>
#include <ostream>
#include <xcb/xcb.h>

namespace kx::test {

inline void noteAction(const QString &what);

// An X tool's output. The program goes on handling its events meanwhile, as
// it does while a user works the window manager.
inline QString x11Tool(const QString &tool, const QStringList &args) {
    QProcess p;
    QEventLoop wait;
    QObject::connect(&p, &QProcess::finished, &wait, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &wait, &QEventLoop::quit);
    QTimer::singleShot(10000, &wait, &QEventLoop::quit);
    noteAction(tool + QLatin1Char(' ') + args.join(QLatin1Char(' ')));
    p.start(tool, args);
    wait.exec();
    if (p.state() != QProcess::NotRunning || p.exitStatus() != QProcess::NormalExit)
        ADD_FAILURE() << tool.toStdString() << " did not answer";
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

namespace x11 {

inline xcb_connection_t *connection() {
    const auto *x = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x ? x->connection() : nullptr;
}

inline xcb_window_t root() {
    static const xcb_window_t r = xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
    return r;
}

template <typename T>
using Reply = std::unique_ptr<T, decltype(&free)>;

// A reply of xcb's, freed as xcb asks.
template <typename T>
Reply<T> reply(T *r) {
    return Reply<T>(r, &free);
}

inline xcb_atom_t atom(const char *name) {
    static QHash<QByteArray, xcb_atom_t> known;
    const QByteArray key(name);
    if (const auto it = known.constFind(key); it != known.cend())
        return it.value();
    xcb_connection_t *c = connection();
    const auto r = reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(key.size()), key.constData()), nullptr));
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    known.insert(key, a);
    return a;
}

inline QByteArray atomName(xcb_atom_t a) {
    xcb_connection_t *c = connection();
    const auto r = reply(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr));
    if (!r)
        return {};
    return QByteArray(xcb_get_atom_name_name(r.get()), xcb_get_atom_name_name_length(r.get()));
}

// A property's 32-bit values (atoms, cardinals); none where it is not set.
inline QList<quint32> values32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    xcb_connection_t *c = connection();
    const auto r = reply(xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr));
    QList<quint32> out;
    if (!r || r->format != 32)
        return out;
    const auto *v = static_cast<const quint32 *>(xcb_get_property_value(r.get()));
    for (int i = 0; i < int(r->value_len); ++i)
        out << v[i];
    return out;
}

// What the program receives from the X server of its windows, as it comes:
// a wait wakes at each event and looks again at what it waits for; the
// window manager's answers to the tests' questions (windowManagerAnswers) are
// the tests' own. The last events are kept for a failure's message.
class Events final : public QAbstractNativeEventFilter {
public:
    static Events &instance() {
        static Events *events = [] {
            auto *e = new Events;
            qApp->installNativeEventFilter(e);
            return e;
        }();
        return *events;
    }

    // Events that tell a change of the window's place, size, frame, state or
    // mapping.
    quint64 changesOf(xcb_window_t window) const { return m_changes.value(window); }
    quint64 answers() const { return m_answers; }
    // The place to ask for next: another each time, so that each answer
    // tells a change.
    int nextQuestion() { return (m_asked = !m_asked) ? -11 : -10; }
    // The event loop to end at the next event.
    void wake(QEventLoop *loop) { m_waiting = loop; }
    xcb_window_t question() const { return m_question; }

    // The last events of every window, one line each, with their time.
    std::string recent() const {
        constexpr size_t kLines = 60;
        std::string out;
        for (size_t i = m_log.size() > kLines ? m_log.size() - kLines : 0; i < m_log.size(); ++i)
            out += QStringLiteral("\n  %1 %2").arg(m_log[i].first, 0, 16).arg(m_log[i].second).toStdString();
        return out;
    }
    // The last events of the window, one line each, with their time.
    std::string logOf(xcb_window_t window) const {
        std::string out;
        for (const auto &[w, line] : m_log)
            if (w == window || w == 0)
                out += "\n  " + line.toStdString();
        return out;
    }
    void note(xcb_window_t window, const QString &what) {
        m_log.emplace_back(window, QStringLiteral("%1 ms %2").arg(m_clock.elapsed(), 6).arg(what));
        // KX_X_EVENTS=1 prints them as they come, to trace a run.
        static const bool printed = qEnvironmentVariableIntValue("KX_X_EVENTS") == 1;
        if (printed)
            fprintf(stderr, "X %#x %s\n", unsigned(window), qPrintable(m_log.back().second));
        constexpr size_t kKept = 400;
        if (m_log.size() > kKept)
            m_log.pop_front();
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override {
        if (eventType != "xcb_generic_event_t" || !message)
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        bool answer = false;
        switch (event->response_type & 0x7f) {
        case XCB_CONFIGURE_NOTIFY: {
            const auto *e = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
            if (e->window == m_question) {
                ++m_answers;
                answer = true;
            } else if (e->event == e->window) {
                ++m_changes[e->window];
                note(e->window, QStringLiteral("ConfigureNotify%1 %2,%3 %4x%5")
                                    .arg((event->response_type & 0x80) ? QStringLiteral(" (the window manager's)")
                                                                       : QString())
                                    .arg(e->x)
                                    .arg(e->y)
                                    .arg(e->width)
                                    .arg(e->height));
            }
            break;
        }
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY:
        case XCB_REPARENT_NOTIFY: {
            // The event's window is the second field of all three.
            xcb_window_t window = 0;
            std::memcpy(&window, reinterpret_cast<const char *>(event) + 8, sizeof window);
            ++m_changes[window];
            const int type = event->response_type & 0x7f;
            note(window, type == XCB_MAP_NOTIFY     ? QStringLiteral("MapNotify")
                         : type == XCB_UNMAP_NOTIFY ? QStringLiteral("UnmapNotify")
                                                    : QStringLiteral("ReparentNotify"));
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto *e = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            if (e->atom == atom("_NET_FRAME_EXTENTS") || e->atom == atom("_NET_WM_STATE") ||
                e->atom == atom("WM_STATE")) {
                ++m_changes[e->window];
                QString what = QStringLiteral("PropertyNotify ") + QString::fromLatin1(atomName(e->atom));
                if (e->atom == atom("_NET_FRAME_EXTENTS")) {
                    const QList<quint32> v = values32(e->window, e->atom, XCB_ATOM_CARDINAL);
                    for (quint32 n : v)
                        what += QStringLiteral(" %1").arg(n);
                }
                note(e->window, what);
            }
            break;
        }
        default:
            break;
        }
        if (m_waiting)
            m_waiting->quit();
        return answer;
    }

private:
    Events() {
        m_clock.start();
        xcb_connection_t *c = connection();
        m_question = xcb_generate_id(c);
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_question, root(), -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
    }

    QHash<xcb_window_t, quint64> m_changes;
    quint64 m_answers = 0;
    xcb_window_t m_question = 0;
    bool m_asked = false;
    QPointer<QEventLoop> m_waiting;
    QElapsedTimer m_clock;
    std::deque<std::pair<xcb_window_t, QString>> m_log;
};

} // namespace x11

inline void noteAction(const QString &what) { x11::Events::instance().note(0, what); }

// Lets the program work until ready() holds (at most timeoutMs): looked at
// again at each X event the program receives, and every lookAgainMs for
// what no event of its own tells (the frame of a window whose window manager
// animates it, a window mapped by its parent, the program's own timers).
inline bool waitUntil(const std::function<bool()> &ready, int timeoutMs = 10000, int lookAgainMs = 100) {
    QElapsedTimer t;
    t.start();
    while (!ready()) {
        if (t.elapsed() >= timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(lookAgainMs, &loop, &QEventLoop::quit);
        x11::Events::instance().wake(&loop);
        loop.exec();
    }
    return true;
}

// Asks the window manager a question it answers in turn, after everything
// asked of it before: to move a window it does not manage (never shown), which
// it passes on to the X server as asked. Once the window has moved, what the
// window manager made of the user's actions and of the program's requests
// before has reached the program, and the program has handled it.
inline void windowManagerAnswers() {
    x11::Events &events = x11::Events::instance();
    const quint64 before = events.answers();
    xcb_connection_t *c = x11::connection();
    const uint32_t x = uint32_t(events.nextQuestion());
    xcb_configure_window(c, events.question(), XCB_CONFIG_WINDOW_X, &x);
    xcb_flush(c);
    if (!waitUntil([&] { return events.answers() > before; }))
        ADD_FAILURE() << "the window manager did not answer";
    // What those events brought is handed to the windows in the same pass.
    QCoreApplication::processEvents();
}

// What the X server knows of a client window: its client area on the screen
// and the frame the window manager drew around it.
struct OnScreen {
    QRect client;
    QMargins frame;  // none while the window manager has not framed it
    QRect frameRect() const { return client.marginsAdded(frame); }
    bool operator==(const OnScreen &o) const { return client == o.client && frame == o.frame; }
};

inline std::string text(const QRect &r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

inline std::ostream &operator<<(std::ostream &os, const OnScreen &s) {
    return os << text(s.client) << " frame " << s.frame.left() << "," << s.frame.top() << "," << s.frame.right() << ","
              << s.frame.bottom();
}

// Where the X server has the window's client area (xwininfo's "Absolute
// upper-left" and size) and what the window manager says of its frame
// (_NET_FRAME_EXTENTS); nothing for a window that is gone.
inline OnScreen onScreen(WId window) {
    xcb_connection_t *c = x11::connection();
    const auto w = xcb_window_t(window);
    const auto geometryAsked = xcb_get_geometry(c, w);
    const auto placeAsked = xcb_translate_coordinates(c, w, x11::root(), 0, 0);
    const auto extentsAsked = xcb_get_property(c, 0, w, x11::atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4);
    const auto geometry = x11::reply(xcb_get_geometry_reply(c, geometryAsked, nullptr));
    const auto place = x11::reply(xcb_translate_coordinates_reply(c, placeAsked, nullptr));
    const auto extents = x11::reply(xcb_get_property_reply(c, extentsAsked, nullptr));
    OnScreen s;
    if (!geometry || !place)
        return s;
    // The outer corner, across the window's own border.
    s.client = QRect(place->dst_x - geometry->border_width, place->dst_y - geometry->border_width, geometry->width,
                     geometry->height);
    if (extents && extents->format == 32 && extents->value_len == 4) {
        // left, right, top, bottom
        const auto *e = static_cast<const quint32 *>(xcb_get_property_value(extents.get()));
        s.frame = QMargins(int(e[0]), int(e[2]), int(e[1]), int(e[3]));
    }
    return s;
}

// The window's property as a line of text (xprop's "= a, b"): the names of
// atoms, the numbers of cardinals, the text of strings; empty where unset.
inline QString netProperty(WId window, const char *name) {
    xcb_connection_t *c = x11::connection();
    const auto r = x11::reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, xcb_window_t(window), x11::atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
    if (!r || r->type == XCB_ATOM_NONE)
        return {};
    QStringList items;
    if (r->format == 32) {
        const auto *v = static_cast<const quint32 *>(xcb_get_property_value(r.get()));
        for (int i = 0; i < int(r->value_len); ++i)
            items << (r->type == XCB_ATOM_ATOM ? QString::fromLatin1(x11::atomName(v[i])) : QString::number(v[i]));
    } else if (r->format == 8) {
        items << QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(r.get())),
                                   xcb_get_property_value_length(r.get()));
    }
    return QLatin1String(name) + QStringLiteral(" = ") + items.join(QStringLiteral(", "));
}

inline bool inState(WId window, const char *state) {
    return x11::values32(xcb_window_t(window), x11::atom("_NET_WM_STATE"), XCB_ATOM_ATOM).contains(x11::atom(state));
}

// Viewable: mapped, and its frame too.
inline bool mapped(WId window) {
    xcb_connection_t *c = x11::connection();
    const auto r = x11::reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(window)), nullptr));
    return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
}

inline bool framed(WId window) { return mapped(window) && !onScreen(window).frame.isNull(); }

// The outer edges of the window the window manager put the client window
// into (the child of the screen's root that holds it); none for a window
// that is none's.
inline QRect frameWindowOf(WId window) {
    xcb_connection_t *c = x11::connection();
    xcb_window_t w = xcb_window_t(window);
    for (int depth = 0; depth < 8; ++depth) {
        const auto tree = x11::reply(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
        if (!tree)
            return {};
        if (tree->parent == tree->root)
            break;
        w = tree->parent;
    }
    if (w == xcb_window_t(window))
        return {};
    const auto g = x11::reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
    if (!g)
        return {};
    return QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
}

// The window manager is done drawing the window: its frame window lies around
// the client area as the frame it tells (openbox animates a window it gives
// back from its icon in a frame of other sizes, and tells the client once
// done). A window not shown, or not framed, has nothing to draw.
inline bool drawnWhole(WId window) {
    if (!mapped(window))
        return true;
    const OnScreen s = onScreen(window);
    if (s.frame.isNull())
        return true;
    return frameWindowOf(window) == s.frameRect();
}

// Lets the window manager and the program finish with the window: the window
// manager has answered everything asked of it before, drawn the window
// whole, and the program has handled what it told and waits for no more
// reports; until a round of all three brings no news of the window.
inline void bothDoneWith(WId window) {
    const x11::Events &events = x11::Events::instance();
    for (int round = 0; round < 20; ++round) {
        const quint64 before = events.changesOf(xcb_window_t(window));
        windowManagerAnswers();
        if (!waitUntil([window] { return drawnWhole(window); }))
            ADD_FAILURE() << "the window manager left the frame apart from the window: " << text(frameWindowOf(window))
                          << " around " << onScreen(window) << events.logOf(xcb_window_t(window));
        // What the program does once the reports stop is asked of the window
        // manager after this round's question: one more round tells its answer.
        const bool programLooksAgain = kx::windowsSettling();
        if (programLooksAgain && !waitUntil([] { return !kx::windowsSettling(); }, 20000, 10))
            ADD_FAILURE() << "the program went on waiting for the window system's reports to stop";
        if (!programLooksAgain && events.changesOf(xcb_window_t(window)) == before)
            return;
    }
    ADD_FAILURE() << "the window went on changing: " << onScreen(window) << events.logOf(xcb_window_t(window));
}

// Lets the program and the window manager work until what the user asked
// for has happened (at most 10 s), then until both are done with the window:
// what either does to it, in whatever order, has been done.
inline OnScreen settled(WId window, const std::function<bool()> &happened = {}) {
    if (happened) {
        windowManagerAnswers();
        waitUntil(happened);
    }
    bothDoneWith(window);
    return onScreen(window);
}

// Whether the window manager that scripts/on-desktop started is one that
// forgets the normal place and size of a maximised window once it no longer
// manages it, and tells the maximised size before the maximised state, so
// that the window system's own normal size is the maximised one (fluxbox).
inline bool windowManagerForgetsWithdrawnWindows() { return qEnvironmentVariable("KX_WM") == QLatin1String("fluxbox"); }

inline void wmctrl(WId window, const QStringList &args) {
    x11Tool(QStringLiteral("wmctrl"), QStringList{QStringLiteral("-i"), QStringLiteral("-r"), QString::number(window)} + args);
}

// The user puts the window's client area at x,y with that size; the window
// manager may keep it to the window's least size, or where it was. Once it
// has answered, what it made of the request is on the screen.
inline OnScreen userPlaces(WId window, const QRect &client) {
    wmctrl(window, {QStringLiteral("-e"), QStringLiteral("0,%1,%2,%3,%4")
                                              .arg(client.x())
                                              .arg(client.y())
                                              .arg(client.width())
                                              .arg(client.height())});
    return settled(window);
}

// The user moves the window through the window manager by a request that
// names the place of its frame, as tiling shortcuts make (the window keeps
// its size, or gets the client size given).
inline OnScreen userPlacesTheFrame(WId window, QPoint frameAt, std::optional<QSize> clientSize = {}) {
    const QSize size = clientSize.value_or(onScreen(window).client.size());
    wmctrl(window, {QStringLiteral("-e"), QStringLiteral("1,%1,%2,%3,%4")
                                              .arg(frameAt.x())
                                              .arg(frameAt.y())
                                              .arg(size.width())
                                              .arg(size.height())});
    return settled(window);
}

// What the window manager shows right after the user moved the window, and
// where the window stands once the window manager and the program are done
// with it.
struct Moved {
    OnScreen atOnce;
    OnScreen settled;
};

// Where the window manager put the window for the user: once it has answered
// what it was asked before, and drawn the window whole, which is sooner than
// the program looks at a window again once the reports stop. The window
// manager's answer ends the wait whether it moved the window or held it where
// it was, so no patience is needed any more (patienceMs is kept for the
// callers).
inline Moved movedFrom(WId window, [[maybe_unused]] const OnScreen &before, [[maybe_unused]] int patienceMs = 5000) {
    windowManagerAnswers();
    waitUntil([window] { return drawnWhole(window); });
    const OnScreen now = onScreen(window);
    return {now, settled(window)};
}

// The user moves the window by a few pixels: through the window manager, by
// its frame's place, or with a tool that moves the window itself (xdotool),
// which keeps the place of its client area.
inline Moved userMovesBy(WId window, QPoint by, bool byTheFrame) {
    const OnScreen before = onScreen(window);
    if (byTheFrame) {
        const QPoint frameAt = before.frameRect().topLeft() + by;
        wmctrl(window, {QStringLiteral("-e"), QStringLiteral("1,%1,%2,%3,%4")
                                                  .arg(frameAt.x())
                                                  .arg(frameAt.y())
                                                  .arg(before.client.width())
                                                  .arg(before.client.height())});
    } else {
        const QPoint to = before.client.topLeft() + by;
        x11Tool(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), QString::number(window),
                                            QString::number(to.x()), QString::number(to.y())});
    }
    return movedFrom(window, before);
}

// The user drags the window's title bar by a few pixels, a step at a time,
// and lets it go; the window manager may hold a window at a screen's edge.
inline Moved userDrags(WId window, QPoint by) {
    const OnScreen before = onScreen(window);
    const QPoint grab(before.client.center().x(), before.client.top() - before.frame.top() / 2);
    QStringList args{QStringLiteral("mousemove"), QString::number(grab.x()), QString::number(grab.y()),
                     QStringLiteral("sleep"), QStringLiteral("0.1"), QStringLiteral("mousedown"), QStringLiteral("1"),
                     QStringLiteral("sleep"), QStringLiteral("0.1")};
    constexpr int kSteps = 5;
    for (int i = 1; i <= kSteps; ++i) {
        const QPoint at = grab + by * i / kSteps;
        args << QStringLiteral("mousemove") << QString::number(at.x()) << QString::number(at.y())
             << QStringLiteral("sleep") << QStringLiteral("0.03");
    }
    args << QStringLiteral("mouseup") << QStringLiteral("1");
    x11Tool(QStringLiteral("xdotool"), args);
    // The pointer has stopped: what the window manager does with it is done
    // soon, unless it held the window where it was.
    return movedFrom(window, before, 1000);
}

// The user drags the window's lower edge (under fluxbox the grip at its lower
// right corner: its lower edge moves the window) until the client area is
// toHeight tall, three pixels at a time, and lets it go. Both window
// managers start the drag at the pointer's first move, two pixels, and the
// window follows the pointer from where it was pressed.
inline Moved userDragsTheLowerEdge(WId window, int toHeight) {
    const OnScreen before = onScreen(window);
    const bool grip = qEnvironmentVariable("KX_WM") == QLatin1String("fluxbox");
    const QPoint grab(grip ? before.client.right() - 3 : before.client.center().x(),
                      before.client.bottom() + 1 + before.frame.bottom() / 2);
    constexpr int kStart = 2;
    const int by = toHeight - before.client.height();
    const int sign = by < 0 ? -1 : 1;
    QStringList args{QStringLiteral("mousemove"), QString::number(grab.x()), QString::number(grab.y()),
                     QStringLiteral("sleep"), QStringLiteral("0.1"), QStringLiteral("mousedown"), QStringLiteral("1"),
                     QStringLiteral("sleep"), QStringLiteral("0.1")};
    auto moveTo = [&](int dy) {
        args << QStringLiteral("mousemove") << QString::number(grab.x()) << QString::number(grab.y() + dy)
             << QStringLiteral("sleep") << QStringLiteral("0.01");
    };
    moveTo(sign * kStart);
    for (int dy = kStart + 3; dy < std::abs(by); dy += 3)
        moveTo(sign * dy);
    moveTo(by);
    args << QStringLiteral("sleep") << QStringLiteral("0.2") << QStringLiteral("mouseup") << QStringLiteral("1");
    x11Tool(QStringLiteral("xdotool"), args);
    return movedFrom(window, before, 1000);
}

inline OnScreen userMaximises(WId window, bool on) {
    wmctrl(window, {QStringLiteral("-b"), (on ? QStringLiteral("add") : QStringLiteral("remove")) +
                                              QStringLiteral(",maximized_vert,maximized_horz")});
    return settled(window, [=] { return inState(window, "_NET_WM_STATE_MAXIMIZED_HORZ") == on; });
}

inline OnScreen userMinimisesAndRestores(WId window) {
    x11Tool(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QString::number(window)});
    settled(window, [=] { return inState(window, "_NET_WM_STATE_HIDDEN"); });
    EXPECT_TRUE(inState(window, "_NET_WM_STATE_HIDDEN")) << "not minimised";
    x11Tool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-a"), QString::number(window)});
    return settled(window, [=] { return !inState(window, "_NET_WM_STATE_HIDDEN") && mapped(window); });
}

inline void clickButton(kxgui::kxMainMDI &main, const char *key) {
    QAction *a = main.Button(QLatin1String(key));
    ASSERT_TRUE(a) << key;
    QCoreApplication::processEvents();
    QWidget *w = main.findChild<QToolBar *>(QStringLiteral("tbTools"))->widgetForAction(a);
    ASSERT_TRUE(w && w->isVisible() && w->isEnabled()) << key << " cannot be clicked";
    QTest::mouseClick(w, Qt::LeftButton);
}

inline QWidget *commander(kxgui::kxMainMDI &main, const char *master, bool lin) {
    clickButton(main, master);
    clickButton(main, "tbChipCommander");
    return lin ? static_cast<QWidget *>(main.CmdLiN()) : static_cast<QWidget *>(main.CmdI2C());
}

// A host program's main window at the top left of the work area, once framed.
struct HostOnADesktop : HostWindow {
    explicit HostOnADesktop(const Dock &dock) : HostWindow(dock) {
        if (!window)
            return;
        window->move(QGuiApplication::primaryScreen()->availableGeometry().topLeft());
        window->show();
        const WId id = window->winId();
        settled(id, [id] { return framed(id); });
    }
};

// A host program's windows on the real screen, not the one the other tests
// pretend: `screen` is the whole screen, `area` its work area.
class LibraryOnADesktop : public KxTest {
protected:
    QRect testArea = kx::screenArea();
    QRect screen;
    QRect area;

    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X screen with a window manager: scripts/on-desktop runs this test";
        kx::setScreenArea(QRect());
        screen = QGuiApplication::primaryScreen()->geometry();
        area = QGuiApplication::primaryScreen()->availableGeometry();
    }
    void TearDown() override {
        kx::setScreenArea(testArea);
        processEvents();
    }
};

// The program started as a user starts it, with its own commanders, on the
// real screen: the standard toolbar, no question at the end, the start-up tip
// as startUpTip() says.
class ProgramOnADesktop : public MainWindowTest {
protected:
    QRect screen;
    QRect testArea = kx::screenArea();

    virtual bool startUpTip() const { return false; }

    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X screen with a window manager: scripts/on-desktop runs this test";
        // The real screen, not the one the other tests pretend.
        kx::setScreenArea(QRect());
        screen = QGuiApplication::primaryScreen()->geometry();
        saveOptions([this](kxgui::frmOptions &o) {
            o.optToolbar[1]->setChecked(true);
            o.chkWarnLoggings[0]->setChecked(false);
            o.chkStartUpTip->setChecked(startUpTip());
        });
        kxgui::StartUpOptions product = options();
        product.setup.commanders = kxgui::productCommanders();
        main = kxgui::startUp(product);
        ASSERT_TRUE(main);
        main->show();
        const WId id = main->winId();
        settled(id, [id] { return framed(id); });
    }

    void TearDown() override {
        MainWindowTest::TearDown();
        kx::setScreenArea(testArea);
    }

    // The whole frame, title bar and edges, lies on the screen.
    void expectTitleBarOnTheScreen(const OnScreen &s, const char *when) {
        EXPECT_FALSE(s.frame.isNull()) << when << ": not framed: " << s;
        EXPECT_TRUE(screen.contains(s.frameRect()))
            << when << ": " << s << " on " << text(screen) << "; the last X events:" << x11::Events::instance().recent();
    }
};

// The user drags the window's right edge by `by` (sideways), or its lower
// right corner where `by` goes up or down too (under fluxbox the grip at its
// lower right corner either way: its edges move the window), three pixels at
// a time, holds still a moment and lets it go; with pausedMs, the user also
// holds still that long half way, the button still down. Both window managers
// start the drag at the pointer's first move, two pixels, and the window
// follows the pointer from where it was pressed.
inline Moved userDragsTheRightEdge(WId window, QPoint by, int pausedMs = 0) {
    const OnScreen before = onScreen(window);
    const bool grip = qEnvironmentVariable("KX_WM") == QLatin1String("fluxbox");
    const bool corner = grip || by.y() != 0;
    const QPoint grab = corner ? QPoint(before.client.right() - 3, before.client.bottom() + 1 + before.frame.bottom() / 2)
                               : QPoint(before.client.right() + 1 + before.frame.right() / 2, before.client.center().y());
    QStringList args{QStringLiteral("mousemove"), QString::number(grab.x()), QString::number(grab.y()),
                     QStringLiteral("sleep"), QStringLiteral("0.1"), QStringLiteral("mousedown"), QStringLiteral("1"),
                     QStringLiteral("sleep"), QStringLiteral("0.1")};
    auto moveTo = [&](QPoint d) {
        args << QStringLiteral("mousemove") << QString::number(grab.x() + d.x()) << QString::number(grab.y() + d.y())
             << QStringLiteral("sleep") << QStringLiteral("0.01");
    };
    constexpr int kStart = 2;
    const int length = std::max(std::abs(by.x()), std::abs(by.y()));
    if (length > kStart)
        moveTo(by * kStart / length);
    bool paused = pausedMs <= 0;
    for (int step = kStart + 3; step < length; step += 3) {
        moveTo(by * step / length);
        if (!paused && step >= length / 2) {
            args << QStringLiteral("sleep") << QString::number(pausedMs / 1000.0);
            paused = true;
        }
    }
    moveTo(by);
    args << QStringLiteral("sleep") << QStringLiteral("0.2") << QStringLiteral("mouseup") << QStringLiteral("1");
    x11Tool(QStringLiteral("xdotool"), args);
    return movedFrom(window, before, 1000);
}

// The user puts the window's frame at `at` by a request that names the
// frame's place (as tiling shortcuts and wmctrl make), then drags its right
// edge or corner by `by`: the window's top-left corner stays where the user
// put it. What the user put, and what the drag made of it.
struct PutThenDragged {
    OnScreen put;
    Moved dragged;
};

inline PutThenDragged userPutsTheFrameThenDrags(WId window, QPoint at, QPoint by) {
    PutThenDragged d;
    d.put = userPlacesTheFrame(window, at);
    EXPECT_EQ(d.put.frameRect().topLeft(), at) << d.put;
    d.dragged = userDragsTheRightEdge(window, by);
    EXPECT_EQ(d.dragged.atOnce.client.topLeft(), d.put.client.topLeft()) << d.dragged.atOnce << " from " << d.put;
    EXPECT_EQ(d.dragged.settled.client.topLeft(), d.put.client.topLeft()) << d.dragged.settled << " from " << d.put;
    return d;
}

// Whether the window manager reads the window's place by its frame (north-
// west gravity, as the program's shown windows are read once the window
// system has answered the program): a request that moves the window itself
// (a tool's, xdotool's) then puts its frame at the point asked, not its
// client area.
inline bool readByItsFrame(WId window) {
    // WM_SIZE_HINTS: the flags first, the window's gravity 18th, told where
    // the flags hold PWinGravity.
    constexpr quint32 kPWinGravity = 1u << 9;
    constexpr int kGravityAt = 17;
    xcb_connection_t *c = x11::connection();
    const auto r = x11::reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, xcb_window_t(window), XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18),
        nullptr));
    if (!r || r->format != 32 || r->value_len <= kGravityAt)
        return false;
    const auto *v = static_cast<const quint32 *>(xcb_get_property_value(r.get()));
    return (v[0] & kPWinGravity) && v[kGravityAt] == XCB_GRAVITY_NORTH_WEST;
}

// Where a tool's request that moves the window itself to `to` puts the window
// now on screen at s: its client area there, or its frame there for a window
// read by its frame.
inline OnScreen movedByATool(const OnScreen &s, QPoint to, bool byItsFrame) {
    OnScreen at = s;
    at.client.moveTopLeft(byItsFrame ? to + QPoint(s.frame.left(), s.frame.top()) : to);
    return at;
}

} // namespace kx::test
