// The program's windows on a real desktop: an X screen with a real window
// manager, which frames, places, maximises and restores windows in its own
// time (scripts/on-desktop runs this binary so, once per window manager and
// screen size). The user arranges each window as a user does, through the
// window manager (wmctrl, xdotool), and the X server says where the window is:
// - every window the program shows has its title bar on the screen;
// - the program's place and size, and a place and size the user chose, come
//   back after maximise and restore, and after minimise and restore, also
//   when a request that named the frame's place put the window there;
// - a window the user left partly off the screen stays there.
#include "DesktopSupport.h"

namespace kx::test {
namespace {

struct Kind {
    const char *name;
    // Shows the window as the user asks the program for it.
    std::function<QWidget *(kxgui::kxMainMDI &)> show;
    bool maximisable;  // the options window keeps its size
};

const Kind kKinds[] = {
    {"MainWindow", [](kxgui::kxMainMDI &main) { return static_cast<QWidget *>(&main); }, true},
    {"I2CCommander", [](kxgui::kxMainMDI &main) { return commander(main, "tbI2C", false); }, true},
    {"LINCommander", [](kxgui::kxMainMDI &main) { return commander(main, "tbLIN", true); }, true},
    {"Options",
     [](kxgui::kxMainMDI &main) {
         main.findChild<QAction *>(QStringLiteral("mnuTools_Options"))->trigger();
         return static_cast<QWidget *>(main.Options());
     },
     false},
};

class WindowsOnADesktop : public ProgramOnADesktop, public ::testing::WithParamInterface<Kind> {};

TEST_P(WindowsOnADesktop, WhatTheUserDoesToTheWindowStaysAsTheUserDidIt) {
    QWidget *window = GetParam().show(*main);
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->isVisible());
    const WId id = window->winId();
    const OnScreen programs = settled(id, [id] { return framed(id); });
    expectTitleBarOnTheScreen(programs, "shown by the program");

    const bool maximisable = GetParam().maximisable;
    EXPECT_EQ(netProperty(id, "_NET_WM_ALLOWED_ACTIONS").contains(QStringLiteral("MAXIMIZE_HORZ")), maximisable);
    auto maximiseAndRestore = [id] {
        userMaximises(id, true);
        EXPECT_TRUE(inState(id, "_NET_WM_STATE_MAXIMIZED_HORZ")) << "not maximised";
        return userMaximises(id, false);
    };

    // Never moved by the user: maximised and restored, minimised and
    // restored, it comes back where the program put it.
    if (maximisable) {
        EXPECT_EQ(maximiseAndRestore(), programs) << "restored after maximised, never moved";
    }
    EXPECT_EQ(userMinimisesAndRestores(id), programs) << "restored after minimised, never moved";

    // The user's place and size: maximised and restored, minimised and
    // restored, it comes back there.
    const OnScreen placed = userPlaces(id, QRect(120, 90, 700, 500));
    if (maximisable) {
        EXPECT_EQ(maximiseAndRestore(), placed) << "restored after maximised";
    }
    EXPECT_EQ(userMinimisesAndRestores(id), placed) << "restored after minimised";

    // Placed by a request that names its frame's place (as tiling shortcuts
    // make): it comes back there too.
    const OnScreen framePlaced = userPlacesTheFrame(id, QPoint(204, 128));
    EXPECT_EQ(framePlaced.frameRect().topLeft(), QPoint(204, 128)) << framePlaced;
    if (maximisable) {
        EXPECT_EQ(maximiseAndRestore(), framePlaced) << "restored after maximised, placed by its frame";
    }
    EXPECT_EQ(userMinimisesAndRestores(id), framePlaced) << "restored after minimised, placed by its frame";

    // Partly off the screen, at its lower right corner: it stays there, also
    // through maximise and restore, and minimise and restore.
    const OnScreen partlyOff = userPlaces(id, QRect(screen.right() - 300, screen.bottom() - 200, 640, 480));
    ASSERT_FALSE(screen.contains(partlyOff.frameRect())) << "the window manager kept it on the screen: " << partlyOff;
    EXPECT_EQ(settled(id), partlyOff) << "left alone";
    if (maximisable) {
        EXPECT_EQ(maximiseAndRestore(), partlyOff) << "restored after maximised";
    }
    EXPECT_EQ(userMinimisesAndRestores(id), partlyOff) << "restored after minimised";

    // Shown again by the program, a window is on the screen with its title bar.
    window->hide();
    settled(id, [id] { return !mapped(id); });
    window->show();
    expectTitleBarOnTheScreen(settled(id, [id] { return framed(id); }), "shown again by the program");
}

INSTANTIATE_TEST_SUITE_P(ProgramWindows, WindowsOnADesktop, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind> &info) { return std::string(info.param.name); });

} // namespace
} // namespace kx::test
