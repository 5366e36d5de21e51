// The windows the program places itself, on a real desktop: each ends where
// the program put it, by the frame the window manager really draws, and on
// the screen's work area:
// - the options window, the About box and the start-up tip at the main
//   window's CenterChild place, every time the program opens them, also after
//   the user moved them before closing them;
// - a chip commander at its first activation 1450 twips from the top, and
//   where the user left it when it is opened again, maximised too;
// - the log console at the centre of the screen.
#include "DesktopSupport.h"

#include "frmAbout.h"
#include "frmStartUpTip.h"
#include "kxCenterChild.h"
#include "core/services/kxLogConsole.h"
#include "core/windows/frmWinQuillCC.h"
#include "kxTwips.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QPoint &p, std::ostream *os) { *os << p.x() << "," << p.y(); }
QT_END_NAMESPACE

namespace kx::test {
namespace {

// The frame's place as the program asks it, kept on the work area.
QPoint onTheArea(QPoint asked, const OnScreen &s) {
    return kx::placeOnScreen(asked, s.frameRect().size(), QGuiApplication::primaryScreen()->availableGeometry());
}

// Where the main window's CenterChild puts a child of this frame. The program
// reckons with the frame it knows then (the main window's, for a child not
// framed yet): a dialog's frame that is lower by a few pixels moves it by half
// that.
QPoint centerChildPlace(const OnScreen &main, const OnScreen &child) {
    const QSize p = main.frameRect().size();
    const QSize c = child.frameRect().size();
    const kxgui::TwipsPosition at = kxgui::centerChildTwips(kx::pixelsToTwips(p.width()), kx::pixelsToTwips(p.height()),
                                                            kx::pixelsToTwips(c.width()), kx::pixelsToTwips(c.height()));
    return onTheArea(QPoint(kx::twipsToPixels(at.left), kx::twipsToPixels(at.top)), child);
}

// The window manager closes the window, as its title bar's button does.
void userCloses(WId window) {
    x11Tool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), QString::number(window)});
    settled(window, [window] { return !mapped(window); });
}

class ProgramPlacesItsWindows : public ProgramOnADesktop {
protected:
    OnScreen mainNow() { return onScreen(main->winId()); }

    // Shows a window the way show does, and waits until it is framed and still.
    OnScreen shown(const std::function<QWidget *()> &show, QWidget **window = nullptr) {
        QWidget *w = show();
        EXPECT_TRUE(w && w->isVisible());
        if (window)
            *window = w;
        if (!w)
            return {};
        const WId id = w->winId();
        return settled(id, [id] { return framed(id); });
    }
};

TEST_F(ProgramPlacesItsWindows, TheOptionsAndAboutBoxesOpenAtTheCenterChildPlaceEveryTime) {
    const struct {
        const char *name;
        std::function<QWidget *()> open;
    } boxes[] = {
        {"Options",
         [this] {
             main->findChild<QAction *>(QStringLiteral("mnuTools_Options"))->trigger();
             return static_cast<QWidget *>(main->Options());
         }},
        {"About",
         [this] {
             main->mnuHelp_Click(9);
             return static_cast<QWidget *>(main->About());
         }},
    };
    for (const auto &box : boxes) {
        SCOPED_TRACE(box.name);
        QWidget *w = nullptr;
        const OnScreen first = shown(box.open, &w);
        ASSERT_TRUE(w);
        const WId id = w->winId();
        expectTitleBarOnTheScreen(first, "opened");
        EXPECT_LE((first.frameRect().topLeft() - centerChildPlace(mainNow(), first)).manhattanLength(), 4) << first;

        // Moved by the user and closed: the program puts it at its place again.
        userPlaces(id, QRect(60, 300, first.client.width(), first.client.height()));
        userCloses(id);
        const OnScreen again = shown(box.open);
        EXPECT_LE((again.frameRect().topLeft() - first.frameRect().topLeft()).manhattanLength(), 4) << again;
        EXPECT_EQ(again.client.size(), first.client.size());

        // Left partly off the screen and closed: the same.
        userPlaces(id, QRect(screen.right() - 100, screen.bottom() - 100, first.client.width(), first.client.height()));
        userCloses(id);
        const OnScreen third = shown(box.open);
        EXPECT_LE((third.frameRect().topLeft() - first.frameRect().topLeft()).manhattanLength(), 4)
            << "after partly off the screen: " << third;
        userCloses(id);
    }
}

TEST_F(ProgramPlacesItsWindows, ACommanderTakesItsPlaceAtItsFirstActivationAndKeepsTheUsersAfterwards) {
    for (const bool lin : {false, true}) {
        SCOPED_TRACE(lin ? "LIN commander" : "I2C commander");
        QWidget *w = nullptr;
        const OnScreen first = shown([&] { return commander(*main, lin ? "tbLIN" : "tbI2C", lin); }, &w);
        ASSERT_TRUE(w);
        const WId id = w->winId();
        expectTitleBarOnTheScreen(first, "opened");
        EXPECT_EQ(first.frameRect().y(), onTheArea(QPoint(first.frameRect().x(), kx::twipsToPixels(1450)), first).y())
            << first;

        const OnScreen userAt = userPlaces(id, QRect(150, 60, 640, 480));
        userCloses(id);
        ASSERT_FALSE(w->isVisible());
        clickButton(*main, "tbChipCommander");
        ASSERT_TRUE(w->isVisible());
        EXPECT_EQ(settled(id, [id] { return framed(id); }), userAt) << "opened again";

        // Maximised when closed: opened again maximised, and restored where
        // he had it. Fluxbox forgets the place and size of a window it no
        // longer manages, and reports the maximised size before the state,
        // so that the window system's own normal size is the maximised one
        // too: it restores the window at about the maximised size.
        userMaximises(id, true);
        userCloses(id);
        clickButton(*main, "tbChipCommander");
        settled(id, [id] { return framed(id); });
        EXPECT_TRUE(inState(id, "_NET_WM_STATE_MAXIMIZED_HORZ")) << "opened again after maximised";
        const OnScreen restored = userMaximises(id, false);
        if (!windowManagerForgetsWithdrawnWindows()) {
            EXPECT_EQ(restored, userAt) << "restored after opened again";
        }
        EXPECT_FALSE(inState(id, "_NET_WM_STATE_MAXIMIZED_HORZ")) << "restored after opened again: " << restored;
        userCloses(id);
        clickButton(*main, lin ? "tbStopLIN" : "tbStopI2C");
    }
}

TEST_F(ProgramPlacesItsWindows, TheLogConsoleOpensAtTheCentreOfTheScreen) {
    QWidget *w = nullptr;
    const OnScreen first = shown(
        [&] {
            kx::logConsole().showCentred();
            return static_cast<QWidget *>(kx::logConsole().window());
        },
        &w);
    ASSERT_TRUE(w);
    expectTitleBarOnTheScreen(first, "opened");
    // The program centres it by the frame it knows then: before the window
    // is framed, another window's, whose lower edge may differ by a few
    // pixels (fluxbox draws a grip below resizable windows only), which
    // moves it by half that.
    auto offCentre = [this](const OnScreen &s) {
        const QSize outer = s.frameRect().size();
        const QPoint centred = onTheArea(QPoint(screen.left() + screen.width() / 2 - outer.width() / 2,
                                                screen.top() + screen.height() / 2 - outer.height() / 2),
                                         s);
        return (s.frameRect().topLeft() - centred).manhattanLength();
    };
    EXPECT_LE(offCentre(first), 4) << first;

    // Moved by the user, or maximised by him, then centred again by the
    // program: at its normal size at the centre.
    const WId id = w->winId();
    userPlaces(id, QRect(20, 300, first.client.width(), first.client.height()));
    kx::logConsole().showCentred();
    const OnScreen afterMove = settled(id);
    EXPECT_EQ(afterMove.client.size(), first.client.size()) << "after a move: " << afterMove;
    EXPECT_LE(offCentre(afterMove), 4) << "after a move: " << afterMove;
    // After a maximise the program's restore races the window manager's: a
    // window manager that tells the maximised size before the maximised
    // state (fluxbox always, openbox on a busy machine) leaves the window
    // system's own normal size the maximised one, and may give it that size
    // back with the normal state. It is not maximised any more.
    userMaximises(id, true);
    kx::logConsole().showCentred();
    const OnScreen afterMaximised = settled(id, [id] { return !inState(id, "_NET_WM_STATE_MAXIMIZED_HORZ"); });
    EXPECT_FALSE(inState(id, "_NET_WM_STATE_MAXIMIZED_HORZ")) << "after maximised: " << afterMaximised;
    kx::logConsole().unloadWindow();
}

class ProgramPlacesItsTip : public ProgramPlacesItsWindows {
protected:
    bool startUpTip() const override { return true; }
};

TEST_F(ProgramPlacesItsTip, TheStartUpTipOpensAtTheCenterChildPlace) {
    const OnScreen tip = shown([&]() -> QWidget * {
        waitUntil([this] { return main->StartUpTip() != nullptr; });
        return main->StartUpTip();
    });
    expectTitleBarOnTheScreen(tip, "opened");
    EXPECT_LE((tip.frameRect().topLeft() - centerChildPlace(mainNow(), tip)).manhattanLength(), 4) << tip;
}

} // namespace
} // namespace kx::test
