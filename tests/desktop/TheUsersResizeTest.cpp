// The user's resize on a real desktop: the program's own windows, and the
// library's as a host program shows them, put somewhere by a request that
// names the frame's place (as tiling shortcuts and wmctrl make), then sized
// by a drag of the right edge or of the lower right corner. Whatever the
// program did to the window's size and place before, the window's top-left
// corner stays where the user put it.
#include "DesktopSupport.h"
#include "HostProgram.h"

#include "clsI2C.h"
#include "clsLIN.h"

namespace kx::test {
namespace {

const QPoint kDrags[] = {{40, 0}, {-30, 0}, {45, -60}, {-20, 35}};

// The user makes the window smaller than the screen first, then before each
// drag moves it by its frame's place, a little further each time, where its
// edges have room on the screen to be dragged.
void expectEachDragKeepsTheTopLeft(QWidget *window, QPoint from) {
    const WId id = window->winId();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const OnScreen first = onScreen(id);
    userPlaces(id, QRect(first.client.topLeft(), first.client.size().boundedTo(screen.size() * 2 / 3)));
    int i = 0;
    for (QPoint by : kDrags) {
        SCOPED_TRACE(testing::Message() << "dragged by " << by.x() << "," << by.y());
        const QSize frameSize = onScreen(id).frameRect().size();
        const QPoint room = screen.bottomRight() + QPoint(1, 1) - QPoint(frameSize.width(), frameSize.height()) -
                            QPoint(50, 50);
        const QPoint at(std::max(0, std::min(from.x() + 9 * i, room.x())), std::max(0, std::min(from.y() + 7 * i, room.y())));
        ++i;
        const auto [put, dragged] = userPutsTheFrameThenDrags(id, at, by);
        // A window at its least size or at the screen's edge keeps its size.
        const QSize least = window->minimumSize();
        const bool sizable = (by.x() > 0 && put.frameRect().right() + by.x() <= screen.right()) ||
                             (by.x() < 0 && put.client.width() > least.width()) ||
                             (by.y() > 0 && put.frameRect().bottom() + by.y() <= screen.bottom()) ||
                             (by.y() < 0 && put.client.height() > least.height());
        if (sizable) {
            EXPECT_NE(dragged.settled.client.size(), put.client.size()) << "not resized: " << dragged.settled;
        }
    }
    // Put by its frame's place once more, maximised and given back: where
    // the user put it.
    const OnScreen put = userPlacesTheFrame(id, from);
    ASSERT_EQ(put.frameRect().topLeft(), from) << put;
    userMaximises(id, true);
    const OnScreen back = userMaximises(id, false);
    EXPECT_EQ(back.client, put.client) << back << " put at " << put;
}

struct Kind {
    const char *name;
    std::function<QWidget *(kxgui::kxMainMDI &)> show;
};

const Kind kKinds[] = {
    {"MainWindow", [](kxgui::kxMainMDI &main) { return static_cast<QWidget *>(&main); }},
    {"I2CCommander", [](kxgui::kxMainMDI &main) { return commander(main, "tbI2C", false); }},
    {"LINCommander", [](kxgui::kxMainMDI &main) { return commander(main, "tbLIN", true); }},
};

class TheUsersResize : public ProgramOnADesktop, public ::testing::WithParamInterface<Kind> {};

TEST_P(TheUsersResize, AfterAMoveByTheFrameTheTopLeftStays) {
    QWidget *window = GetParam().show(*main);
    ASSERT_TRUE(window && window->isVisible());
    const WId id = window->winId();
    settled(id, [id] { return framed(id); });
    expectEachDragKeepsTheTopLeft(window, QPoint(40, 50));
}

INSTANTIATE_TEST_SUITE_P(ProgramWindows, TheUsersResize, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind> &info) { return std::string(info.param.name); });

// The masters as windows of their own, owned by a small host window.
class TheUsersResizeOfALibraryWindow : public LibraryOnADesktop {};

TEST_F(TheUsersResizeOfALibraryWindow, AfterAMoveByTheFrameTheTopLeftStays) {
    for (bool lin : {true, false}) {
        SCOPED_TRACE(lin ? "the LIN master" : "the I2C master");
        HostOnADesktop host(kDocks[1]);
        clsLIN linMaster;
        clsI2C i2cMaster;
        QWidget *form = nullptr;
        if (lin) {
            linMaster.Init(host.window.get(), false);
            linMaster.Show();
            form = linMaster.F();
        } else {
            i2cMaster.Init(0, 0, 0, host.window.get(), false);
            i2cMaster.Show();
            form = i2cMaster.F();
        }
        ASSERT_TRUE(form && form->isWindow() && form->isVisible());
        const WId id = form->winId();
        settled(id, [id] { return framed(id); });
        expectEachDragKeepsTheTopLeft(form, area.topLeft() + QPoint(20, 90));
    }
}

} // namespace
} // namespace kx::test
