// The rack's panels in its container window: arrangement, scrolling, caption,
// the user's resize, the close box and the menu's requests.
#include "DeviceTestSupport.h"
#include "kxFakeWindowManager.h"

#include "gpib/rack/frmDevices.h"
#include "kxTwips.h"

#include <QAction>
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

TEST_F(RackContainerTest, ResizeSnapsToWholePanels) {
    add("A");
    const int W = rack.Item(1)->W();
    container()->setWidthTwips(2 * W + W / 4 + 100);
    EXPECT_NEAR(rack.W(), 2 * W + 100, pixel());
    // Never narrower than one panel.
    container()->setWidthTwips(W / 2);
    EXPECT_NEAR(rack.W(), W + 100, pixel());
}

TEST_F(RackContainerTest, ResizeKeepsTheScrollBarAtTheRightEdge) {
    addMany(7);
    const int W = rack.Item(1)->W();
    const int bar = container()->scrollBarWidthTwips();
    container()->setWidthTwips(2 * W + W / 4 + 100 + bar);
    EXPECT_NEAR(rack.W(), 2 * W + bar + 100, pixel());
    QScrollBar *scroll = container()->VScrollPos;
    EXPECT_TRUE(scroll->isVisible());
    EXPECT_EQ(scroll->geometry().right() + 1, container()->panelArea()->width());
    EXPECT_EQ(scroll->height(), container()->panelArea()->height());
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
// window): the later one stands. It answers in order: an earlier size told
// once the last one was told is the user's. A size nobody asked for stands
// over what was asked before it, but the requests still on their way come
// after it, late. The window manager's own size comes between them too:
// fluxbox gives a window it has just framed the size it mapped it at once
// more, then the one asked, and the rack's panels arranged for that size
// give way to the size asked. Before it framed the window, it may tell the
// last size ahead of the window's real one, which comes with the frame.
TEST_F(RackContainerTest, ALateReportOfAnEarlierSizeKeepsTheArrangedOne) {
    // Framed: the window manager frames the window, and tells the size it has.
    // Answer: the size the rack asked for right after the step named.
    enum Size { One, Two, Three, Own, Framed, Answer };
    struct Told {
        Size size;
        Size stands;
        int answerTo = -1;
    };
    struct Case {
        const char *name;
        QList<Told> told;
        bool framedAtShow = true;
    };
    const Case cases[] = {
        {"the first size late", {{One, Three}, {Three, Three}}},
        {"both earlier sizes late", {{One, Three}, {Two, Three}, {Three, Three}}},
        {"the second size late (or in its turn: the third is still to come)", {{Two, Three}, {Three, Three}}},
        {"the first size once the last was told", {{Three, Three}, {One, One}}},
        {"the second size once the last was told", {{Two, Three}, {Three, Three}, {Two, Two}}},
        {"the first size after a size nobody asked for", {{Own, Own}, {One, Own}}},
        {"the first size late, then a size nobody asked for, then the second", {{One, Three}, {Own, Own}, {Two, Own}}},
        {"a size nobody asked for, then every size asked in its turn", {{Own, Own}, {One, Own}, {Two, Own}, {Three, Own}}},
        {"the first size once the last was told, then the last again before the rack's answer for the first",
         {{Three, Three}, {One, One}, {Three, Three}, {Answer, Three, 1}}},
        {"both earlier sizes late, the first once more, then the last before the rack's answer for the first",
         {{One, Three}, {Two, Three}, {One, One}, {Three, Three}, {Answer, Three, 2}}},
        {"the last size ahead of the frame, the first with it", {{Three, Three}, {One, Three}, {Framed, Three}, {Three, Three}}, false},
        {"the last size ahead of the frame, the first with it, then the first once the last was told",
         {{Three, Three}, {One, Three}, {Framed, Three}, {Three, Three}, {One, One}}, false},
        {"the last size ahead of the frame and with it, then the first", {{Three, Three}, {Framed, Three}, {One, One}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        while (rack.Count() > 0)
            rack.Remove(1);
        endDeferred();
        GrowingRack r(*this, c.framedAtShow);
        ASSERT_TRUE(r.window->isWindow());
        ASSERT_LT(r.one.height(), r.two.height());
        ASSERT_LT(r.two.height(), r.three.height());
        const QSize own = r.three - QSize(0, 30);
        QList<QSize> askedAfter;
        for (const Told &t : c.told) {
            if (t.size == Framed) {
                r.wm.frames(r.window);
                r.tell(r.window->size());
            }
            const QSize answer = t.answerTo >= 0 ? askedAfter.value(t.answerTo) : QSize();
            if (t.size == Answer) {
                // The rack asked for a size of its own for the panels it then had.
                ASSERT_NE(answer, r.one);
                ASSERT_EQ(answer.height(), r.one.height());
            }
            const QSize sizes[] = {r.one, r.two, r.three, own, r.window->size(), answer};
            if (t.size != Framed)
                r.tell(sizes[t.size]);
            askedAfter << r.window->size();
            EXPECT_EQ(r.window->height(), sizes[t.stands].height()) << "told height " << sizes[t.size].height();
            // Every panel reachable: the scroll bar shows whenever the three do not fit.
            EXPECT_EQ(container()->VScrollPos->isVisible(), t.stands != Three);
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
        }
        const QSize sizes[] = {r.one, r.two, r.three, own, answer};
        EXPECT_EQ(r.window->height(), sizes[c.stands].height());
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
        const QSize room = kx::roomOnScreen(wm.frame, low);
        EXPECT_EQ(window->height(), room.height());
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
