#pragma once
// The program on a desktop of its own (scripts/on-desktop): what the X server
// says of a window, the user's arranging through the window manager (wmctrl,
// xdotool), and a fixture that starts the program as a user does.
#include "HostProgram.h"
#include "MainWindowTestSupport.h"
#include "kxCommander.h"
#include "kxScreen.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <functional>
#include <ostream>

namespace kx::test {

// An X tool's output. The program goes on handling its events meanwhile, as
// it does while a user works the window manager.
inline QString x11Tool(const QString &tool, const QStringList &args) {
    QProcess p;
    QEventLoop wait;
    QObject::connect(&p, &QProcess::finished, &wait, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &wait, &QEventLoop::quit);
    QTimer::singleShot(10000, &wait, &QEventLoop::quit);
    p.start(tool, args);
    wait.exec();
    if (p.state() != QProcess::NotRunning || p.exitStatus() != QProcess::NormalExit)
        ADD_FAILURE() << tool.toStdString() << " did not answer";
    return QString::fromLocal8Bit(p.readAllStandardOutput());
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

inline OnScreen onScreen(WId window) {
    const QString id = QString::number(window);
    const QString info = x11Tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    auto number = [&info](const char *label) {
        const QRegularExpression re(QLatin1String(label) + QStringLiteral(":\\s*(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    OnScreen s;
    s.client = QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                     number("Height"));
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
    const QString extents = x11Tool(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(extents);
    if (m.hasMatch())
        s.frame = QMargins(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(2).toInt(), m.captured(4).toInt());
    return s;
}

inline QString netProperty(WId window, const char *name) {
    return x11Tool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QLatin1String(name)});
}

inline bool inState(WId window, const char *state) {
    return netProperty(window, "_NET_WM_STATE").contains(QLatin1String(state));
}

inline bool mapped(WId window) {
    return x11Tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)})
        .contains(QStringLiteral("IsViewable"));
}

inline bool framed(WId window) { return mapped(window) && !onScreen(window).frame.isNull(); }

// Lets the program and the window manager work until what the user asked
// for has happened (at most 10 s), then until the window has stood still for
// half a second: what either does to it, in whatever order, has been done.
inline OnScreen settled(WId window, const std::function<bool()> &happened = {}) {
    QElapsedTimer t;
    t.start();
    while (happened && !happened() && t.elapsed() < 10000)
        QTest::qWait(50);
    OnScreen last = onScreen(window);
    int still = 0;
    while (still < 5 && t.elapsed() < 20000) {
        QTest::qWait(100);
        const OnScreen now = onScreen(window);
        still = now == last ? still + 1 : 0;
        last = now;
    }
    return last;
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
// manager may keep it to the window's least size.
inline OnScreen userPlaces(WId window, const QRect &client) {
    const OnScreen before = onScreen(window);
    wmctrl(window, {QStringLiteral("-e"), QStringLiteral("0,%1,%2,%3,%4")
                                              .arg(client.x())
                                              .arg(client.y())
                                              .arg(client.width())
                                              .arg(client.height())});
    return settled(window, [&] { return !(onScreen(window) == before); });
}

// The user moves the window through the window manager by a request that
// names the place of its frame, as tiling shortcuts make (the window keeps
// its size).
inline OnScreen userPlacesTheFrame(WId window, QPoint frameAt) {
    const OnScreen before = onScreen(window);
    wmctrl(window, {QStringLiteral("-e"), QStringLiteral("1,%1,%2,%3,%4")
                                              .arg(frameAt.x())
                                              .arg(frameAt.y())
                                              .arg(before.client.width())
                                              .arg(before.client.height())});
    return settled(window, [&] { return !(onScreen(window) == before); });
}

// What the window manager shows right after the user moved the window, and
// where the window stands once it has stood still for a while.
struct Moved {
    OnScreen atOnce;
    OnScreen settled;
};

// Where the window manager put the window for the user: once it differs
// from before (waited for at most patienceMs) and is the same in two reads
// in a row, which is sooner than the program looks at a window again once
// the reports stop.
inline Moved movedFrom(WId window, const OnScreen &before, int patienceMs = 5000) {
    QElapsedTimer t;
    t.start();
    OnScreen now = onScreen(window);
    while (now == before && t.elapsed() < patienceMs) {
        QTest::qWait(20);
        now = onScreen(window);
    }
    for (OnScreen again = onScreen(window); !(again == now) && t.elapsed() < 5000; again = onScreen(window))
        now = again;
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
        EXPECT_TRUE(screen.contains(s.frameRect())) << when << ": " << s << " on " << text(screen);
    }
};

// The user drags the window's right edge by `by` (sideways), or its lower
// right corner where `by` goes up or down too (under fluxbox the grip at its
// lower right corner either way: its edges move the window), three pixels at
// a time, holds still a moment and lets it go. Both window managers start the
// drag at the pointer's first move, two pixels, and the window follows the
// pointer from where it was pressed.
inline Moved userDragsTheRightEdge(WId window, QPoint by) {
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
    for (int step = kStart + 3; step < length; step += 3)
        moveTo(by * step / length);
    moveTo(by);
    args << QStringLiteral("sleep") << QStringLiteral("0.2") << QStringLiteral("mouseup") << QStringLiteral("1");
    x11Tool(QStringLiteral("xdotool"), args);
    return movedFrom(window, before, 1000);
}

// Whether the window manager reads the window's place by its frame (north-
// west gravity, as the program's shown windows are read once the window
// system has answered the program): a request that moves the window itself
// (a tool's, xdotool's) then puts its frame at the point asked, not its
// client area.
inline bool readByItsFrame(WId window) {
    return netProperty(window, "WM_NORMAL_HINTS").contains(QLatin1String("NorthWest"));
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
