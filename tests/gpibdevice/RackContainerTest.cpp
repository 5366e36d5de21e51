// The rack's panels in its container window: arrangement, scrolling, caption,
// the user's resize, the close box and the menu's requests.
#include "DeviceTestSupport.h"
#include "kxFakeWindowManager.h"

#include "gpib/rack/frmDevices.h"
#include "kxTwips.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace kx;

namespace {

struct RackContainerTest : test::DeviceTest {
    using DeviceTest::add;
    using DeviceTest::endDeferred;
    using DeviceTest::processEvents;
    frmDevices *container() { return static_cast<frmDevices *>(rack.Container()); }
    // Twips read back from pixels may be off by one pixel's worth.
    static int pixel() { return kx::pixelsToTwips(1) + 1; }
    void addMany(int n) {
        for (int i = 1; i <= n; ++i)
            add(QStringLiteral("D%1").arg(i));
    }
    int panelTop(int i) { return rack.Item(i)->Form()->y(); }
    bool panelShown(int i) { return !rack.Item(i)->Form()->isHidden(); }
};

} // namespace

TEST_F(RackContainerTest, PanelsStandInTheContainer) {
    ASSERT_NE(container(), nullptr);
    clsDevice *d = add("V1");
    EXPECT_EQ(d->Form()->parentWidget(), container()->panelArea());
    EXPECT_TRUE(container()->isVisible());
    EXPECT_EQ(container()->windowTitle(), "1 ");
    const int W = d->W(), H = d->H();
    ASSERT_GT(W, 0);
    EXPECT_NEAR(rack.W(), W + 100, pixel());
    EXPECT_NEAR(rack.H(), H + 700, pixel());
    EXPECT_EQ(panelTop(1), 0);
    EXPECT_FALSE(container()->VScrollPos->isVisible());
}

TEST_F(RackContainerTest, SevenPanelsScroll) {
    addMany(7);
    const int W = rack.Item(1)->W(), H = rack.Item(1)->H();
    const int bar = container()->scrollBarWidthTwips();
    EXPECT_NEAR(rack.H(), 6 * H + 700, pixel());
    EXPECT_NEAR(rack.W(), W + 100 + bar, pixel());
    EXPECT_TRUE(container()->VScrollPos->isVisible());
    EXPECT_EQ(container()->VScrollPos->maximum(), 7);
    for (int i = 1; i <= 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(panelShown(i));
        EXPECT_EQ(panelTop(i), kx::twipsToPixels((i - 1) * H));
    }
    // The scroll bar at 3: panels 1 and 2 hidden, panel 3 on top.
    container()->VScrollPos->setValue(3);
    EXPECT_FALSE(panelShown(1));
    EXPECT_FALSE(panelShown(2));
    EXPECT_TRUE(panelShown(3));
    EXPECT_EQ(panelTop(3), 0);
    EXPECT_EQ(panelTop(4), kx::twipsToPixels(H));
    // Removed down to six, all fit without the scroll bar: they show from the
    // first, which the hidden bar could not bring back.
    rack.Remove("D7");
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(panelShown(i));
        EXPECT_EQ(panelTop(i), kx::twipsToPixels((i - 1) * H));
    }
    EXPECT_FALSE(container()->VScrollPos->isVisible());
    EXPECT_EQ(container()->VScrollPos->value(), 0);
    EXPECT_EQ(container()->windowTitle(), "6 ");
}

// Scrolled down, the window made tall enough for all seven by the user: the
// scroll bar goes, and the panels show from the first; made lower again, the
// bar comes back and pages through all seven.
TEST_F(RackContainerTest, AWindowMadeTallForAllPanelsShowsThemFromTheFirst) {
    addMany(7);
    const int H = rack.Item(1)->H();
    container()->VScrollPos->setValue(4);
    ASSERT_FALSE(panelShown(3));
    QWidget *window = container()->window();
    window->resize(window->width(), window->height() + kx::twipsToPixels(H));
    processEvents();
    EXPECT_FALSE(container()->VScrollPos->isVisible());
    for (int i = 1; i <= 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(panelShown(i));
        EXPECT_EQ(panelTop(i), kx::twipsToPixels((i - 1) * H));
    }
    window->resize(window->width(), window->height() - 3 * kx::twipsToPixels(H));
    processEvents();
    QScrollBar *scroll = container()->VScrollPos;
    ASSERT_TRUE(scroll->isVisible());
    EXPECT_TRUE(container()->panelArea()->rect().contains(scroll->geometry()));
    scroll->setValue(7);
    EXPECT_TRUE(panelShown(7));
    EXPECT_EQ(panelTop(7), 0);
}

TEST_F(RackContainerTest, RemovingTheLastDeviceHidesTheContainer) {
    add("A");
    add("B");
    rack.Remove("A");
    EXPECT_TRUE(container()->isVisible());
    EXPECT_EQ(panelTop(1), 0);
    rack.Remove("B");
    EXPECT_FALSE(container()->isVisible());
}

TEST_F(RackContainerTest, DescriptionAndCaption) {
    addMany(2);
    prompter.answerInput("Bench 3");
    container()->mnuDevices_Description->trigger();
    EXPECT_EQ(container()->windowTitle(), QStringLiteral("2") + QChar(0x00FF) + "Bench 3");
    container()->mnuDevices_Arrange->trigger();
    EXPECT_EQ(container()->windowTitle(), "2 Bench 3");
    prompter.cancelInput();
    container()->mnuDevices_Description->trigger();
    container()->mnuDevices_Arrange->trigger();
    EXPECT_EQ(container()->windowTitle(), "2 ");
}

// The user's resize steps through whole panel widths, with the scroll bar's
// width while it shows: the window tells the window system these steps (an
// X11 window manager steps a drag of its edge by them), and never lets it go
// narrower than the first. The rack asks for no size of its own in answer.
TEST_F(RackContainerTest, TheWindowSystemStepsTheUsersResizeThroughWholePanels) {
    struct Case {
        int devices;
        bool bar;
    } cases[] = {{1, false}, {3, false}, {7, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.devices);
        while (rack.Count() > 0)
            rack.Remove(1);
        endDeferred();
        addMany(c.devices);
        QWidget *window = container();
        const int step = kx::twipsToPixels(rack.Item(1)->W());
        const int bar = c.bar ? window->width() - step : 0;
        EXPECT_EQ(window->sizeIncrement(), QSize(step, 1));
        EXPECT_EQ(window->baseSize().width(), bar);
        EXPECT_EQ(window->minimumWidth(), bar + step);
        EXPECT_EQ(window->width(), bar + step);
        EXPECT_EQ(container()->VScrollPos->isVisible(), c.bar);
    }
    // An empty rack keeps whatever width the user gives it.
    while (rack.Count() > 0)
        rack.Remove(1);
    endDeferred();
    rack.DisplayDevices();
    EXPECT_EQ(container()->sizeIncrement(), QSize(0, 0));
}

// The user makes the window lower than its panels and wider than a panel:
// it keeps that size, and the scroll bar stands at the panel area's right
// edge, as tall as the area; made as tall as all panels again, the bar goes.
// The window's width goes by a panel's width more or less as the bar comes
// and goes, keeping its number of panels.
TEST_F(RackContainerTest, TheScrollBarStandsAtTheRightEdgeOfTheSizeTheWindowHas) {
    addMany(3);
    QWidget *window = container();
    test::FakeWindowManager wm;
    wm.frames(window);
    processEvents();
    const QSize three = window->size();
    const int panel = rack.Item(1)->Form()->height();
    QScrollBar *scroll = container()->VScrollPos;
    struct Told {
        const char *name;
        int dw, dh;
        bool bar;
    } told[] = {
        {"lower", 0, -panel / 2, true},
        {"lower and wider", 37, -panel, true},
        {"as tall as its panels", 0, 0, false},
        {"taller", 20, 40, false},
    };
    for (const Told &t : told) {
        SCOPED_TRACE(t.name);
        const QSize size(three.width() + t.dw, three.height() + t.dh);
        wm.tellPlace(window, QRect(window->geometry().topLeft(), size));
        processEvents();
        EXPECT_EQ(window->height(), size.height());
        EXPECT_EQ(scroll->isVisible(), t.bar);
        QWidget *area = container()->panelArea();
        EXPECT_EQ(area->geometry().right(), window->width() - 1);
        if (t.bar) {
            EXPECT_EQ(scroll->geometry().right(), area->width() - 1);
            EXPECT_EQ(scroll->geometry().top(), 0);
            EXPECT_EQ(scroll->height(), area->height());
        }
    }
}

// Inside an MDI area the user drags the sub-window's edge to any width: once
// the user lets go, the rack steps it to whole panels.
TEST_F(RackContainerTest, InAnMdiAreaTheRackStepsTheWidthOnceTheUserLetsGo) {
    QMdiArea area;
    area.resize(1400, 1000);
    area.show();
    rack.SetParentForm(&area);
    addMany(2);
    auto *sub = qobject_cast<QMdiSubWindow *>(container()->parentWidget());
    ASSERT_TRUE(sub);
    processEvents();
    const int W = rack.Item(1)->W();
    const int wide = sub->width() + kx::twipsToPixels(W) + kx::twipsToPixels(W) / 3;
    QTest::mousePress(sub, Qt::LeftButton, {}, QPoint(sub->width() - 2, sub->height() / 2));
    sub->resize(wide, sub->height());
    EXPECT_EQ(sub->width(), wide) << "stepped while dragged";
    QTest::mouseRelease(sub, Qt::LeftButton, {}, QPoint(wide - 2, sub->height() / 2));
    processEvents();
    EXPECT_NEAR(rack.W(), 2 * W + 100, pixel());
    rack.SetParentForm(nullptr);
}

// The arrangement lets events run before it places the panels: a device that
// leaves the rack then is not placed, and those left stand one under the other.
TEST_F(RackContainerTest, DevicesThatLeaveWhileThePanelsAreArranged) {
    for (const test::Leaving &c : test::waysToLeave("B")) {
        SCOPED_TRACE(c.name);
        while (rack.Count() > 0)
            rack.Remove(1);
        endDeferred();
        for (const char *id : {"A", "B", "C"})
            add(id);
        QTimer::singleShot(0, &rack, [&] {
            c.act(rack);
            endDeferred();
        });
        rack.DisplayDevices();
        EXPECT_FALSE(rack.Exists("B"));
        for (int i = 1; i <= rack.Count(); ++i) {
            EXPECT_TRUE(panelShown(i));
            EXPECT_EQ(panelTop(i), (i - 1) * rack.Item(1)->Form()->height()) << i;
        }
    }
}

// An X11 window manager keeps a window on the resize steps it gives whenever
// they change, cutting its width down to the step below: the steps a window
// gives always hold the width it has, at least one whole step.
void expectStepsHoldItsWidth(const QWidget *window) {
    const QSize step = window->sizeIncrement();
    if (step.width() <= 0)
        return;
    const int base = window->baseSize().width();
    EXPECT_GE(window->width(), base + step.width()) << "steps of " << step.width() << " from " << base;
    EXPECT_EQ((window->width() - base) % step.width(), 0)
        << window->width() << " wide, steps of " << step.width() << " from " << base;
}

// The rack's window as a window manager sees it while the rack grows from one
// panel to three: the window shown with one, then two and three asked for,
// which the window manager answers in its own time, in their order. It frames
// the window as it shows, or later.
struct GrowingRack {
    test::FakeWindowManager wm;
    QWidget *window = nullptr;
    QSize one, two, three;

    explicit GrowingRack(RackContainerTest &t, bool framedAtShow = true) {
        t.add("A");
        window = t.container();
        one = window->size();
        if (framedAtShow)
            wm.frames(window);
        processEvents();
        wm.answersLate(window);
        t.add("B");
        two = window->size();
        t.add("C");
        three = window->size();
    }
    // The window manager tells that the window has this size, and the rack
    // does what it does with the reports at hand.
    void tell(QSize size) {
        wm.tellPlace(window, QRect(window->geometry().topLeft(), size));
        processEvents();
        processEvents();
    }
    static void processEvents() { RackContainerTest::processEvents(); }
};

// A window manager may tell an earlier size of the growing rack's window
// after the rack asked for a later one (sizes asked while it was mapping the
// window), tell a size of its own between them, or answer late, before or
// after it framed the window. Whatever size it tells, the panels are laid
// out for that size (the scroll bar shows whenever the three do not fit), and
// the rack asks for no other height in answer: a size the window manager
// tells in turn after it stands, and one that stays earlier is given back
// once the reports stop (see the test below).
TEST_F(RackContainerTest, ASizeToldLateIsTheOneThePanelsAreLaidOutFor) {
    enum Size { One, Two, Three, Own, Framed };
    struct Case {
        const char *name;
        QList<Size> told;
        bool framedAtShow = true;
    };
    const Case cases[] = {
        {"the first size late", {One, Three}},
        {"both earlier sizes late", {One, Two, Three}},
        {"the second size late", {Two, Three}},
        {"the first size once the last was told", {Three, One}},
        {"the second size once the last was told", {Two, Three, Two}},
        {"the first size after a size nobody asked for", {Own, One}},
        {"a size nobody asked for, then every size asked in its turn", {Own, One, Two, Three}},
        {"the last size ahead of the frame, the first with it", {Three, One, Framed, Three}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        while (rack.Count() > 0)
            rack.Remove(1);
        endDeferred();
        GrowingRack r(*this, c.framedAtShow);
        ASSERT_TRUE(r.window->isWindow());
        const QSize own = r.three - QSize(0, 30);
        // What the rack asked for as it grew.
        processEvents();
        r.wm.takeAsked(r.window);
        for (Size t : c.told) {
            if (t == Framed) {
                r.wm.frames(r.window);
                r.tell(r.window->size());
                continue;
            }
            const QSize sizes[] = {r.one, r.two, r.three, own};
            r.tell(sizes[t]);
            EXPECT_EQ(r.window->height(), sizes[t].height());
            expectStepsHoldItsWidth(r.window);
            // (Before it framed the window, the window system's answers to
            // the rack's growth are still on their way.)
            for (const QSize &asked : r.wm.takeAsked(r.window))
                EXPECT_TRUE(!c.framedAtShow || asked.height() == sizes[t].height()) << "asked for " << asked.height();
            QScrollBar *scroll = container()->VScrollPos;
            EXPECT_EQ(scroll->isVisible(), t != Three);
            if (scroll->isVisible()) {
                EXPECT_EQ(scroll->geometry().right(), container()->panelArea()->width() - 1);
                EXPECT_EQ(scroll->height(), container()->panelArea()->height());
            }
        }
    }
}

// Under load, fluxbox goes on telling sizes the rack asked for on the way
// after it told the last one, and the rack arranges its panels for each. Once
// the reports stop, a rack left at one of its earlier sizes (or at one it
// asked for to arrange its panels on one of them) is given its last size
// again; one left at a size nobody asked for is the user's, and so is any
// size the user gives it after that look, its earlier ones too.
TEST_F(RackContainerTest, ARackLeftAtAnEarlierSizeByAWindowManagerGetsItsOwnBackOnceTheReportsStop) {
    enum Size { One, Two, Three, Own, Answer, Quiet };
    struct Case {
        const char *name;
        QList<Size> told;
        Size stands;
    };
    const Case cases[] = {
        {"the last size, then both earlier ones", {Three, One, Two, Quiet}, Three},
        {"the last size, the first, then the rack's answer for it", {Three, One, Answer, Quiet}, Three},
        {"the first and second sizes late, the first once more", {One, Two, One, Quiet}, Three},
        {"the last size, then the first, then one nobody asked for", {Three, One, Own, Quiet}, Own},
        {"the last size, then one nobody asked for, then the first", {Three, Own, One, Quiet}, One},
        {"the last size, the reports stop, then the first (the user's)", {Three, Quiet, One, Quiet}, One},
        {"the last size, the reports stop, then the second (the user's)", {Three, Quiet, Two, Quiet}, Two},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        while (rack.Count() > 0)
            rack.Remove(1);
        endDeferred();
        GrowingRack r(*this);
        const QSize own = r.three - QSize(0, 30);
        QSize answer;
        for (Size size : c.told) {
            if (size == Quiet) {
                QTest::qWait(600);
                continue;
            }
            const QSize sizes[] = {r.one, r.two, r.three, own, answer};
            r.tell(sizes[size]);
            // What the rack asked for to arrange its panels on the size told.
            answer = r.window->size();
            expectStepsHoldItsWidth(r.window);
        }
        const QSize sizes[] = {r.one, r.two, r.three, own, answer};
        EXPECT_EQ(r.window->height(), sizes[c.stands].height());
        expectStepsHoldItsWidth(r.window);
        EXPECT_EQ(container()->VScrollPos->isVisible(), c.stands != Three);
    }
}

// A window manager tells back every size the rack asks for, in its turn. On
// a screen too low for its panels the rack asks for the size it keeps at
// once, with its scroll bar's width: a size it were then cut down from would
// come back as one nobody asked for, the panels would be arranged for it
// anew, which asks again, without end (and each such request carries the
// window's place as the program last heard of it, over a user's move).
TEST_F(RackContainerTest, OnAScreenTooLowForItsPanelsTheRackAsksForItsSizeOnce) {
    enum Action { AddedOneAfterAnother, LinedUpAfterTheUsersResize, PagedThrough };
    struct Case {
        const char *name;
        int devices;
        Action action;
    };
    const Case cases[] = {
        {"three devices added one after another", 3, AddedOneAfterAnother},
        {"seven devices added one after another", 7, AddedOneAfterAnother},
        {"three devices lined up after the user's resize", 3, LinedUpAfterTheUsersResize},
        {"seven devices lined up after the user's resize", 7, LinedUpAfterTheUsersResize},
        {"three devices paged through", 3, PagedThrough},
        {"seven devices paged through", 7, PagedThrough},
    };
    const QRect testArea = kx::screenArea();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        while (rack.Count() > 0)
            rack.Remove(1);
        endDeferred();
        kx::setScreenArea(testArea);
        test::FakeWindowManager wm;
        add("A");
        QWidget *window = container();
        wm.frames(window);
        processEvents();
        const int panel = rack.Item(1)->Form()->height();
        // Room for two panels and a half below the menu.
        const QRect low(0, 0, 1024, window->height() + panel * 3 / 2 + wm.frame.top() + wm.frame.bottom());
        kx::setScreenArea(low);
        window->move(low.topLeft() + QPoint(wm.frame.left(), wm.frame.top()));
        processEvents();
        wm.answersLate(window);
        auto tellEveryRequest = [&] {
            // Answered one after another, and what the rack does with each.
            int answers = 0;
            for (QList<QSize> asked = wm.takeAsked(window); !asked.isEmpty() && answers < 20; ++answers) {
                wm.tellPlace(window, QRect(window->geometry().topLeft(), asked.takeFirst()));
                processEvents();
                processEvents();
                asked += wm.takeAsked(window);
            }
            return answers;
        };
        int asked = 0;
        for (int i = 2; i <= c.devices; ++i) {
            add(QStringLiteral("D%1").arg(i));
            if (c.action == AddedOneAfterAnother)
                asked = std::max(asked, int(wm.takeAsked(window).size()));
        }
        EXPECT_LT(tellEveryRequest(), 20) << "still asking";
        if (c.action == LinedUpAfterTheUsersResize) {
            const QSize users(window->width(), window->height() - panel / 2);
            wm.tellPlace(window, QRect(window->geometry().topLeft(), users));
            processEvents();
            EXPECT_LT(tellEveryRequest(), 20) << "still asking";
            rack.DisplayDevices();
            asked = int(wm.takeAsked(window).size());
        } else if (c.action == PagedThrough) {
            QScrollBar *bar = container()->VScrollPos;
            for (int v = bar->minimum(); v <= bar->maximum(); ++v) {
                bar->setValue(v);
                processEvents();
                asked = std::max(asked, int(wm.takeAsked(window).size()));
            }
        }
        EXPECT_LE(asked, 1) << "sizes asked for one arrangement";
        // Told back in their turn: the rack keeps its room on the screen, its
        // scroll bar reaching every panel.
        EXPECT_LT(tellEveryRequest(), 20) << "still asking";
        // Its room below where its frame stands.
        const int room = low.bottom() + 1 - kx::frameRect(window).top() - wm.frame.top() - wm.frame.bottom();
        EXPECT_EQ(window->height(), room);
        EXPECT_TRUE(container()->VScrollPos->isVisible());
        EXPECT_TRUE(container()->panelArea()->rect().contains(container()->VScrollPos->geometry()));
        EXPECT_EQ(container()->VScrollPos->geometry().right(), container()->panelArea()->width() - 1);
    }
    kx::setScreenArea(testArea);
}

// The user's resize nearest to a late report: right after the rack grew, the
// user drags its lower edge up, and the window manager tells the drag's
// sizes, which pass through every earlier size the rack asked for (same
// width: a drag keeps the width it began with). Each size stays the user's,
// and the scroll bar reaches every panel.
TEST_F(RackContainerTest, TheUsersResizeRightAfterTheRackGrewStaysTheUsers) {
    enum Size { One, Two, Three };
    struct Answer {
        const char *name;
        QList<Size> told;
    };
    const Answer answers[] = {
        {"the last size told", {Three}},
        {"every size told in its turn", {Two, Three}},
        {"the first size told late, then the last", {One, Three}},
        {"both earlier sizes told late, then the last", {One, Two, Three}},
    };
    struct Drag {
        const char *name;
        // The heights the drag passes through: from the rack's own height
        // down to its first one in steps of one to three pixels, or only these.
        QList<Size> onto;
        // The window manager tells the rack's own widths between the steps.
        bool answersTheRack;
    };
    const Drag drags[] = {
        {"in small steps", {}, false},
        {"in small steps, the rack's widths told between them", {}, true},
        {"onto each earlier size", {Two, One}, false},
        {"onto the first size at once", {One}, false},
        {"down and up again", {One, Two, Three, Two}, true},
    };
    for (const Answer &a : answers) {
        for (const Drag &d : drags) {
            SCOPED_TRACE(QStringLiteral("%1, dragged %2").arg(QLatin1String(a.name), QLatin1String(d.name)).toStdString());
            while (rack.Count() > 0)
                rack.Remove(1);
            endDeferred();
            GrowingRack r(*this);
            const QSize sizes[] = {r.one, r.two, r.three};
            for (Size s : a.told)
                r.tell(sizes[s]);
            ASSERT_EQ(r.window->size(), r.three);
            QList<int> heights;
            for (Size s : d.onto)
                heights << sizes[s].height();
            // Pixel by pixel around each earlier size, which the drag meets exactly.
            for (int h = r.three.height() - 1; d.onto.isEmpty() && h >= r.one.height();) {
                heights << h;
                const bool near = std::abs(h - r.two.height()) <= 2 || h - r.one.height() <= 2;
                h -= near ? 1 : 3;
            }
            for (int h : heights) {
                r.tell(QSize(r.three.width(), h));
                if (d.answersTheRack)
                    r.tell(r.window->size());
                EXPECT_EQ(r.window->height(), h) << "snapped back from " << h;
                if (r.window->height() != h)
                    break;
            }
            QScrollBar *scroll = container()->VScrollPos;
            EXPECT_EQ(scroll->isVisible(), heights.last() < r.three.height());
            EXPECT_TRUE(container()->panelArea()->rect().contains(scroll->geometry()));
        }
    }
}

TEST_F(RackContainerTest, AnEmptyRackKeepsTheUsersSize) {
    EXPECT_FALSE(rack.DisplayDevices().isValid());
    EXPECT_TRUE(container()->isVisible());
    EXPECT_FALSE(container()->VScrollPos->isVisible());
    EXPECT_EQ(container()->windowTitle(), "0 ");
    container()->setSizeTwips(6000, 3000);
    const int w = rack.W(), h = rack.H();
    container()->mnuDevices_Arrange->trigger();
    container()->setWidthTwips(7777);
    EXPECT_NEAR(rack.W(), 7777, pixel());
    EXPECT_EQ(rack.H(), h);
    EXPECT_NE(w, 7777);
}

TEST_F(RackContainerTest, CloseBoxHidesAndTheRackAsksItsHost) {
    add("A");
    int unload = 0;
    QObject::connect(&rack, &colGPIBDevices::UnloadRequest, &rack, [&] { ++unload; });
    EXPECT_FALSE(container()->close());
    EXPECT_FALSE(container()->isVisible());
    EXPECT_EQ(unload, 1);
    EXPECT_EQ(rack.Count(), 1);
    // Hide takes the panels and the window away; DisplayDevices brings them back.
    rack.DisplayDevices();
    EXPECT_TRUE(container()->isVisible());
    rack.Hide();
    EXPECT_FALSE(container()->isVisible());
}

TEST_F(RackContainerTest, MenuAddsAndRemovesDevices) {
    prompter.answerInput("M1");
    container()->mnuDevices_Add->trigger();
    ASSERT_TRUE(rack.Exists("M1"));
    EXPECT_EQ(rack.Item("M1")->Form()->parentWidget(), container()->panelArea());
    prompter.answerInput("M1");
    container()->mnuDevices_Remove->trigger();
    EXPECT_FALSE(rack.Exists("M1"));
}

TEST_F(RackContainerTest, PositionAndParent) {
    QWidget host;
    rack.SetParentForm(&host);
    EXPECT_EQ(container()->parentWidget(), &host);
    rack.SetPosition(1500, 3000);
    EXPECT_NEAR(rack.Top(), 1500, pixel());
    rack.setTop(450);
    EXPECT_NEAR(rack.Top(), 450, pixel());
    rack.SetParentForm(nullptr);
    EXPECT_EQ(container()->parentWidget(), nullptr);
}
