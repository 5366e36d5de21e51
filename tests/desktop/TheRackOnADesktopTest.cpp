// The device rack's window on a real desktop (scripts/on-desktop), as a host
// program of its own shows it, on its own and docked into a host window: the
// program resizes it (add, remove, line-up, a device file loaded) where the
// user put it, a rack that stands low grows only as far as the work area
// lets it, and whatever size the user or the window manager gives it (a
// drag of its corner, a maximise and its restore), its panels are laid out
// for the size it has: the scroll bar at its right edge, shown whenever a
// panel lies outside the visible part.
#include "DesktopSupport.h"
#include "FormTable.h"
#include "HostProgram.h"
#include "QtPrinters.h"

#include "clsDevice.h"
#include "clsGPIBCore.h"
#include "colGPIBDevices.h"
#include "kxTwips.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QScrollBar>

namespace kx::test {
namespace {

using kx::forms::neverShownWhole;

// The docks whose rack is a window of its own.
const Dock kOwnWindows[] = {kDocks[0], kDocks[1], kDocks[2]};

// The user drags the grip at the window's lower right corner by `by`, a few
// pixels at a time, holds still a moment and lets it go.
Moved userDragsTheCorner(WId window, QPoint by) {
    const OnScreen before = onScreen(window);
    const QPoint grab(before.client.right() - 3, before.client.bottom() + 1 + before.frame.bottom() / 2);
    QStringList args{QStringLiteral("mousemove"), QString::number(grab.x()), QString::number(grab.y()),
                     QStringLiteral("sleep"), QStringLiteral("0.1"), QStringLiteral("mousedown"), QStringLiteral("1"),
                     QStringLiteral("sleep"), QStringLiteral("0.1")};
    const int steps = std::max(2, std::max(std::abs(by.x()), std::abs(by.y())) / 4);
    for (int i = 1; i <= steps; ++i) {
        const QPoint at = grab + by * i / steps;
        args << QStringLiteral("mousemove") << QString::number(at.x()) << QString::number(at.y())
             << QStringLiteral("sleep") << QStringLiteral("0.01");
    }
    args << QStringLiteral("sleep") << QStringLiteral("0.3") << QStringLiteral("mouseup") << QStringLiteral("1");
    x11Tool(QStringLiteral("xdotool"), args);
    return movedFrom(window, before, 1000);
}

using Host = HostOnADesktop;

class TheRackOnADesktop : public LibraryOnADesktop {
protected:
    static OnScreen shown(const Rack &r) {
        const WId id = r.container()->winId();
        return settled(id, [id] { return framed(id); });
    }

    // The rack shown with three devices, once framed.
    static WId threePanelsShown(Rack &r) {
        r.add(3);
        r.rack.DisplayDevices();
        shown(r);
        return r.container()->winId();
    }

    // The panels as the window has them now: the scroll bar shows whenever a
    // panel lies outside the panel area, at the area's right edge and as tall
    // as it, and pages through every control of every panel (each page
    // arranges the panels anew, at the rack's own size); the panel area is
    // the window's own, of the size the window system gave it.
    static void expectPanelsLaidOutForItsSize(const Rack &r, const OnScreen &s) {
        QWidget *window = r.container();
        EXPECT_EQ(window->size(), s.client.size()) << "the window system has it at " << s;
        const int n = int(r.rack.Count());
        QScrollBar *bar = r.scrollBar();
        QWidget *area = r.panelArea();
        const int panels = n * r.rack.Item(1)->Form()->height();
        const bool scrolled = bar->value() > 1;
        EXPECT_EQ(bar->isVisible(), scrolled || area->height() < panels) << area->height() << " for " << panels;
        EXPECT_EQ(area->geometry().right(), window->width() - 1);
        EXPECT_EQ(area->geometry().bottom(), window->height() - 1);
        if (bar->isVisible()) {
            EXPECT_EQ(bar->geometry().right(), area->width() - 1) << "its right edge";
            EXPECT_EQ(bar->geometry().top(), 0);
            EXPECT_EQ(bar->height(), area->height());
        }
        EXPECT_EQ(neverShownWhole(window, bar), QStringList());
    }

    // The rack shown with three devices, its frame then put at `at` by the
    // user.
    WId threePanelsPutBy(Rack &r, QPoint at) {
        const WId id = threePanelsShown(r);
        expectFrameAt(userPlacesTheFrame(id, at), at);
        return id;
    }

    // The frame on the work area with its top-left corner at frameAt.
    void expectFrameAt(const OnScreen &s, QPoint frameAt) {
        EXPECT_LE(std::abs(s.frameRect().left() - frameAt.x()), 1) << s << " put at " << frameAt.x();
        EXPECT_LE(std::abs(s.frameRect().top() - frameAt.y()), 1) << s << " put at " << frameAt.y();
    }
};

// The user puts the rack at (300, 60); whatever the program then does to its
// size, its frame's top-left corner stays there, and it grows down as far as
// the work area reaches.
TEST_F(TheRackOnADesktop, TheProgramResizesTheRackWhereTheUserPutIt) {
    const QString file = tempPath("bench.kxD");
    for (const Dock &dock : kOwnWindows) {
        SCOPED_TRACE(dock.name);
        Host host(dock);
        Rack r(host.parent());
        const QPoint at = area.topLeft() + QPoint(300, 60);
        const WId id = threePanelsPutBy(r, at);
        struct Step {
            const char *name;
            std::function<void()> act;
        } steps[] = {
            {"a fourth device added", [&] { r.add(4); }},
            {"saved, the fourth removed", [&] { r.rack.SaveDevices(file); r.rack.Remove("D4"); }},
            {"lined up", [&] { r.trigger("mnuDevices_Arrange"); }},
            {"the four loaded", [&] { r.rack.LoadDevices(file); }},
            {"the first removed", [&] { r.rack.Remove(1); }},
        };
        for (const Step &step : steps) {
            SCOPED_TRACE(step.name);
            step.act();
            const OnScreen s = settled(id);
            expectFrameAt(s, at);
            EXPECT_TRUE(area.contains(s.frameRect())) << s << " on " << text(area);
            expectPanelsLaidOutForItsSize(r, s);
        }
    }
}

// Right after the program resized the rack, the user moves it by a title
// bar's height up and a frame's width left, as a window manager may move it
// by itself when it answers a resize: the user's move stands.
TEST_F(TheRackOnADesktop, AMoveByTheFramesMarginsRightAfterAResizeStands) {
    Host host(kOwnWindows[0]);
    Rack r(host.parent());
    const QPoint at = area.topLeft() + QPoint(300, 60);
    const WId id = threePanelsPutBy(r, at);
    r.add(4);
    const OnScreen grown = settled(id);
    expectFrameAt(grown, at);
    const QPoint up = at - QPoint(grown.frame.left(), grown.frame.top());
    expectFrameAt(userPlacesTheFrame(id, up), up);
    expectFrameAt(settled(id), up);
}

// A rack that stands low on the screen (where the window manager or the user
// put it) grows to three panels: its top stays, it reaches no further than
// the work area, and its scroll bar pages through the panels.
TEST_F(TheRackOnADesktop, ARackThatStandsLowGrowsWithinTheWorkArea) {
    for (const Dock &dock : kOwnWindows) {
        SCOPED_TRACE(dock.name);
        Host host(dock);
        Rack r(host.parent());
        r.add(1);
        r.rack.DisplayDevices();
        const WId id = r.container()->winId();
        const OnScreen one = shown(r);
        const QPoint at(area.left() + 20, area.bottom() + 1 - one.frameRect().height() - 40);
        expectFrameAt(userPlacesTheFrame(id, at), at);
        r.add(2);
        r.add(3);
        const OnScreen s = settled(id);
        expectFrameAt(s, at);
        EXPECT_TRUE(area.contains(s.frameRect())) << s << " on " << text(area);
        EXPECT_GE(s.frameRect().bottom() + 2, area.bottom()) << "down to the work area's lower edge: " << s;
        expectPanelsLaidOutForItsSize(r, s);
        EXPECT_TRUE(r.scrollBar()->isVisible());
    }
}

// The user drags the rack's lower right corner and lets it go: the window
// keeps the size the window manager gave it, and the panels are laid out for
// that size; its width is whole panels.
TEST_F(TheRackOnADesktop, AfterTheUsersDragThePanelsFollowTheWindowsSize) {
    const QPoint drags[] = {{37, -45}, {-23, 14}, {71, -120}, {5, 3}, {-9, -160}};
    for (const Dock &dock : {kDocks[0], kDocks[2]}) {
        SCOPED_TRACE(dock.name);
        Host host(dock);
        Rack r(host.parent());
        const WId id = threePanelsShown(r);
        const int panel = r.rack.Item(1)->Form()->width();
        for (QPoint by : drags) {
            SCOPED_TRACE(testing::Message() << "dragged by " << by.x() << "," << by.y());
            const OnScreen before = onScreen(id);
            const OnScreen s = userDragsTheCorner(id, by).settled;
            EXPECT_EQ(settled(id), s) << "left as the user made it";
            EXPECT_NE(s.client.height(), before.client.height()) << "not resized: " << s;
            // Whole panels, and the scroll bar's room when it shows. A window
            // manager steps the width by the scroll bar's room only from the
            // drag's next step on: a drag whose last step brought or took the
            // bar may end a bar's width off.
            const int bar = r.scrollBar()->sizeHint().width();
            const int over = s.client.width() % panel;
            EXPECT_TRUE(over == 0 || over == bar) << s << " for panels of " << panel << " from " << before;
            expectPanelsLaidOutForItsSize(r, s);
        }
    }
}

// The user holds still half way through a drag of the rack's edge, longer
// than the window system's reports of a resize take to stop, then drags on
// and lets go: the window ends as the same drag without the pause leaves it,
// its top-left corner where it was, its panels laid out for that size.
TEST_F(TheRackOnADesktop, ADragThatPausesHalfWayEndsAsOneThatDoesNot) {
    const QPoint drags[] = {{20, -150}, {-15, 40}, {10, -60}};
    Host host(kDocks[0]);
    Rack r(host.parent());
    const WId id = threePanelsShown(r);
    for (QPoint by : drags) {
        SCOPED_TRACE(testing::Message() << "dragged by " << by.x() << "," << by.y());
        const OnScreen before = settled(id);
        const OnScreen straight = userDragsTheRightEdge(id, by).settled;
        EXPECT_NE(straight.client.size(), before.client.size()) << "not resized: " << straight;
        ASSERT_EQ(userPlacesTheFrame(id, before.frameRect().topLeft(), before.client.size()), before);
        const OnScreen paused = userDragsTheRightEdge(id, by, 700).settled;
        EXPECT_EQ(paused, straight) << "from " << before;
        EXPECT_EQ(paused.client.topLeft(), before.client.topLeft()) << paused << " from " << before;
        expectPanelsLaidOutForItsSize(r, paused);
    }
}

// Maximised and given back: the rack has its size and place from before, and
// its panels are laid out for each; so it has when the user put it by a
// request that names its frame's place first (as tiling shortcuts make).
TEST_F(TheRackOnADesktop, MaximisedAndRestoredTheRackIsAsBefore) {
    for (const Dock &dock : {kDocks[0], kDocks[1]}) {
        SCOPED_TRACE(dock.name);
        Host host(dock);
        Rack r(host.parent());
        const WId id = threePanelsShown(r);
        // Once framed, at the rack's own size (a window manager may have told
        // earlier sizes of the growing window late).
        r.rack.DisplayDevices();
        OnScreen before = settled(id);
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE(round);
            if (round == 3) {
                before = userPlacesTheFrame(id, area.topLeft() + QPoint(35, 45));
                ASSERT_EQ(before.frameRect().topLeft(), area.topLeft() + QPoint(35, 45)) << before;
            }
            const OnScreen big = userMaximises(id, true);
            expectPanelsLaidOutForItsSize(r, big);
            const OnScreen back = userMaximises(id, false);
            EXPECT_EQ(back.client.size(), before.client.size()) << back;
            EXPECT_EQ(back.frameRect().topLeft(), before.frameRect().topLeft()) << back;
            expectPanelsLaidOutForItsSize(r, back);
        }
    }
}

// The user puts the rack by a request that names its frame's place (as
// tiling shortcuts and wmctrl make), idle or right after the program resized
// it, then drags its right edge or its lower right corner: the window's
// top-left corner stays where the user put it, and the panels follow the
// size the window gets.
TEST_F(TheRackOnADesktop, TheUsersResizeAfterAMoveByTheFrameKeepsTheTopLeft) {
    const QPoint drags[] = {{40, 0}, {-30, 0}, {45, -60}, {-20, 35}};
    const struct {
        const Dock &dock;
        bool busy;
    } cases[] = {{kDocks[0], false}, {kDocks[1], true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dock.name << (c.busy ? ", right after the program resized it" : ", idle"));
        Host host(c.dock);
        Rack r(host.parent());
        const WId id = threePanelsShown(r);
        int i = 0;
        for (QPoint by : drags) {
            SCOPED_TRACE(testing::Message() << "dragged by " << by.x() << "," << by.y());
            if (c.busy) {
                r.add(int(r.rack.Count()) + 1);
                r.rack.Remove(int(r.rack.Count()));
            }
            const QPoint at = area.topLeft() + QPoint(30 + 9 * i, 40 + 7 * i);
            ++i;
            expectPanelsLaidOutForItsSize(r, userPutsTheFrameThenDrags(id, at, by).dragged.settled);
        }
    }
}

} // namespace
} // namespace kx::test
