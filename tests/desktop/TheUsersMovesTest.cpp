// A small move of the user's, on a real desktop: the program shows a window
// (again), the user moves it by a few pixels each way, by dragging its title
// bar, through the window manager (a request that names the frame's place)
// or with a tool that moves the window itself, and the window stays where
// the window manager put it for him, also once it has stood still for a
// while: the first move the program did not make makes the window the
// user's, whatever its size, also one that leaves it partly off the screen.
// So it does where the user puts it back where it stood before the program
// showed it again. The frame window at the program's place near the top left,
// a commander and the About box.
#include "DesktopSupport.h"

#include "frmAbout.h"

namespace kx::test {
namespace {

struct Kind {
    const char *name;
    // Shows the window as the user asks the program for it the first time.
    std::function<QWidget *(kxgui::kxMainMDI &)> open;
    // Shows it again as the program does.
    std::function<QWidget *(kxgui::kxMainMDI &, QWidget *)> openAgain;
};

QWidget *showAgain(kxgui::kxMainMDI &, QWidget *w) {
    const WId id = w->winId();
    w->hide();
    settled(id, [id] { return !mapped(id); });
    w->show();
    return w;
}

QWidget *about(kxgui::kxMainMDI &main) {
    main.mnuHelp_Click(9);
    return static_cast<QWidget *>(main.About());
}

const Kind kKinds[] = {
    {"MainWindow", [](kxgui::kxMainMDI &main) { return static_cast<QWidget *>(&main); }, showAgain},
    {"I2CCommander", [](kxgui::kxMainMDI &main) { return commander(main, "tbI2C", false); }, showAgain},
    {"About", about,
     [](kxgui::kxMainMDI &main, QWidget *w) {
         const WId id = w->winId();
         x11Tool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), QString::number(id)});
         settled(id, [id] { return !mapped(id); });
         return about(main);
     }},
};

enum class How { Drag, ByTheFrame, WithATool };

struct Move {
    How how;
    QPoint by;
};

std::ostream &operator<<(std::ostream &os, const Move &m) {
    return os << (m.how == How::Drag ? "dragged" : m.how == How::ByTheFrame ? "its frame moved" : "moved by a tool")
              << " by " << m.by.x() << "," << m.by.y();
}

// Each way, 5 to 25 pixels.
const Move kMoves[] = {
    {How::Drag, {-15, 0}},      {How::Drag, {10, 0}},       {How::Drag, {0, -8}},       {How::Drag, {0, 12}},
    {How::Drag, {-5, -5}},      {How::Drag, {25, 20}},      {How::ByTheFrame, {-10, 0}}, {How::ByTheFrame, {10, 0}},
    {How::ByTheFrame, {0, -8}}, {How::ByTheFrame, {0, 5}},  {How::ByTheFrame, {-25, 0}}, {How::ByTheFrame, {0, 25}},
    {How::WithATool, {5, -20}}, {How::WithATool, {-20, 15}},
};

class TheUsersMoves : public ProgramOnADesktop, public ::testing::WithParamInterface<Kind> {};

TEST_P(TheUsersMoves, ASmallMoveStaysWhereTheUserMadeIt) {
    QWidget *window = GetParam().open(*main);
    ASSERT_TRUE(window);
    // The first move long after the window settled (the user's pause, longer
    // than the program waits for a window manager's answer to its resize),
    // the others soon after the program showed it again.
    settled(window->winId(), [id = window->winId()] { return framed(id); });
    QTest::qWait(2000);
    int draggedAway = 0;
    bool first = true;
    for (const Move &m : kMoves) {
        SCOPED_TRACE(testing::Message() << m);
        if (!first) {
            window = GetParam().openAgain(*main, window);
            ASSERT_TRUE(window && window->isVisible());
        }
        first = false;
        const WId id = window->winId();
        const OnScreen programs = settled(id, [id] { return framed(id); });
        expectTitleBarOnTheScreen(programs, "shown by the program");
        if (m.how == How::Drag) {
            const Moved moved = userDrags(id, m.by);
            // The window manager may hold the window at the screen's edge.
            if (!(moved.atOnce == programs)) {
                ++draggedAway;
                EXPECT_EQ(moved.settled, moved.atOnce) << "from " << programs;
            }
        } else {
            // A tool's request puts the frame of a window read by its frame
            // at the point asked.
            const bool byItsFrame = m.how == How::WithATool && readByItsFrame(id);
            const Moved moved = userMovesBy(id, m.by, m.how == How::ByTheFrame);
            OnScreen userAt = programs;
            userAt.client.translate(m.by);
            if (m.how == How::WithATool)
                userAt = movedByATool(programs, programs.client.topLeft() + m.by, byItsFrame);
            EXPECT_EQ(moved.atOnce, userAt) << "from " << programs;
            EXPECT_EQ(moved.settled, userAt) << "from " << programs;
        }
    }
    EXPECT_GT(draggedAway, 0) << "the window manager held every drag";
}

// The user leaves the window partly off the screen, 10 pixels beyond its left
// edge; the program shows it again (on the screen, or at its own place) and
// the user puts it back where it stood: through the window manager by its
// frame, by dragging it, or with a tool. Each time it stays there, also a
// while later: where it stood before the program showed it again is not a
// place the program asked for.
// Closed by the user and opened again from the main window's menu.
QWidget *i2cCommanderAgain(kxgui::kxMainMDI &main, QWidget *w) {
    const WId id = w->winId();
    x11Tool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), QString::number(id)});
    settled(id, [id] { return !mapped(id); });
    clickButton(main, "tbChipCommander");
    return w;
}

const Kind kKindsShownAgain[] = {
    kKinds[0],
    {"I2CCommander", [](kxgui::kxMainMDI &main) { return commander(main, "tbI2C", false); }, i2cCommanderAgain},
    kKinds[2],
};

class TheUsersMovesBack : public TheUsersMoves {};

TEST_P(TheUsersMovesBack, AMoveBackWhereItStoodBeforeItWasShownAgainStays) {
    QWidget *window = GetParam().open(*main);
    ASSERT_TRUE(window);
    WId id = window->winId();
    const OnScreen first = settled(id, [id] { return framed(id); });
    const OnScreen stood = userPlacesTheFrame(id, QPoint(screen.left() - 10, first.frameRect().top()));
    ASSERT_LT(stood.frameRect().left(), screen.left()) << "the window manager kept it on the screen: " << stood;
    for (const How how : {How::ByTheFrame, How::Drag, How::WithATool}) {
        SCOPED_TRACE(how == How::Drag ? "dragged" : how == How::ByTheFrame ? "its frame moved" : "moved by a tool");
        window = GetParam().openAgain(*main, window);
        ASSERT_TRUE(window && window->isVisible());
        id = window->winId();
        const OnScreen shown = settled(id, [id] { return framed(id); });
        expectTitleBarOnTheScreen(shown, "shown again by the program");
        const QPoint by = stood.client.topLeft() - shown.client.topLeft();
        if (how == How::Drag) {
            const Moved moved = userDrags(id, by);
            // The window manager may hold the window at the screen's edge.
            if (!(moved.atOnce == shown)) {
                EXPECT_EQ(moved.settled, moved.atOnce) << "from " << shown;
            }
        } else {
            // A tool's request puts the frame of a window read by its frame
            // at the point asked: asked for the frame's place, it is back.
            const bool byItsFrame = how == How::WithATool && readByItsFrame(id);
            const QPoint to = byItsFrame ? by - QPoint(shown.frame.left(), shown.frame.top()) : by;
            const Moved moved = userMovesBy(id, to, how == How::ByTheFrame);
            EXPECT_EQ(moved.atOnce, stood) << "from " << shown;
            EXPECT_EQ(moved.settled, stood) << "from " << shown;
        }
        if (how == How::ByTheFrame) {
            // Once the program is done with it: its screen guard looks at a
            // window again once the reports stop, and does nothing later.
            const OnScreen before = onScreen(id);
            EXPECT_EQ(settled(id), before) << "a while later";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ProgramWindows, TheUsersMoves, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind> &info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(ProgramWindows, TheUsersMovesBack, ::testing::ValuesIn(kKindsShownAgain),
                         [](const ::testing::TestParamInfo<Kind> &info) { return std::string(info.param.name); });

} // namespace
} // namespace kx::test
