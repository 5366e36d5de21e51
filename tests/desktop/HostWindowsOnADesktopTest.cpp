// The library's windows as a host program of its own shows them, on a real
// desktop (scripts/on-desktop runs this binary once per window manager and
// screen size): the device rack with one, three and seven devices, W2TAP with
// its history log, and the log interpreter, each on its own, docked into a
// small (640x420) and a large (1200x740) window of the host and into the
// host's MDI area. The window manager frames each window docked into a host
// window as a window of its own: its title bar on the screen, below the host's
// menu, of its own size, and where the user moves it, it stays. Every control
// is whole or reachable by a scroll bar inside the window; the rack's scroll
// bar pages through every panel, also after the user made the window lower.
#include "DesktopSupport.h"
#include "FormTable.h"
#include "HostProgram.h"
#include "QtPrinters.h"

#include "LptRegisterFile.h"
#include "SimGpibBus.h"
#include "clsDevice.h"
#include "clsGPIBCore.h"
#include "clsI2C.h"
#include "clsLIN.h"
#include "clsLPT.h"
#include "clsLogInterpret.h"
#include "clsW2TAP.h"
#include "colGPIBDevices.h"
#include "kxTwips.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScrollBar>
#include <functional>
#include <memory>

namespace kx::test {
namespace {

using kx::forms::clippedControls;
using kx::forms::neverShownWhole;
using kx::forms::unreachableControls;

// A host program's main window at the top left of the screen.
struct Host : HostOnADesktop {
    using HostOnADesktop::HostOnADesktop;
    // The lowest line of the host's menu on the screen.
    int menuBottom() const {
        return onScreen(window->winId()).client.top() + window->menuBar()->geometry().bottom();
    }
};

class HostWindowsOnADesktop : public LibraryOnADesktop {
protected:
    sim::SimGpibBus bus;
    sim::LptRegisterFile port;

    // Framed by the window manager as a window of its own (a sub-window in an
    // MDI area), its title bar on the screen, below the host's menu; checks
    // its controls unless its own scroll bar pages them. Returns where it is.
    OnScreen expectWindowOfItsOwn(QWidget *form, const Host &host, bool controls = true) {
        EXPECT_TRUE(form);
        if (!form)
            return {};
        QWidget *frame = frameOf(form);
        EXPECT_FALSE(frame->windowTitle().isEmpty());
        OnScreen s;
        if (host.area) {
            auto *sub = qobject_cast<QMdiSubWindow *>(frame);
            EXPECT_TRUE(sub && sub->mdiArea() == host.area) << "not a sub-window of the host's MDI area";
            EXPECT_TRUE(frame->isVisible());
            kx::forms::showSettled(host.window.get());
        } else {
            EXPECT_TRUE(form->isWindow()) << "a child of the host";
            EXPECT_EQ(form->parentWidget(), host.window.get());
            const WId id = form->winId();
            s = settled(id, [id] { return framed(id); });
            EXPECT_FALSE(s.frame.isNull()) << "not framed: " << s;
            EXPECT_TRUE(screen.contains(s.frameRect())) << s << " on " << text(screen);
            if (host.window) {
                EXPECT_GT(s.frameRect().top(), host.menuBottom()) << "over the host's menu: " << s << " host "
                    << onScreen(host.window->winId()) << " asked below " << host.window->menuBar()->mapToGlobal(QPoint(0, host.window->menuBar()->height())).y();
            }
        }
        if (controls) {
            QWidget *window = host.area ? host.window.get() : form;
            EXPECT_EQ(clippedControls(window), QStringList());
            EXPECT_EQ(unreachableControls(window), QStringList());
        }
        return s;
    }

    // The user moves the window through the window manager: it stays there.
    static void expectItStaysWhereTheUserMovesIt(QWidget *form, const OnScreen &placed) {
        const WId id = form->winId();
        // Sideways, where the whole frame stays on the screen.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const int dx = placed.frameRect().right() + 60 <= area.right() ? 60 : -60;
        const QRect to(placed.client.topLeft() + QPoint(dx, 0), placed.client.size());
        const OnScreen moved = userPlaces(id, to);
        // Where the window manager puts the client for the place asked: some
        // take it for the frame's.
        EXPECT_NE(moved.client.topLeft(), placed.client.topLeft()) << "not moved: " << moved;
        EXPECT_LE(std::abs(moved.client.x() - to.x()), moved.frame.left() + 1) << moved;
        EXPECT_LE(std::abs(moved.client.y() - to.y()), moved.frame.top() + 1) << moved;
        EXPECT_EQ(settled(id), moved) << "left alone";
    }
};

// ---- The rack ----------------------------------------------------------------------------

// The scroll bar shows whenever the panels do not all fit, lies inside the
// panel area at its right edge, and brings every control of every panel into
// view whole; the menu is whole.
void expectEveryPanelReachable(const Rack &r) {
    const int n = int(r.rack.Count());
    QScrollBar *bar = r.scrollBar();
    QWidget *area = r.rack.Item(1)->Form()->parentWidget();
    const int panels = n * r.rack.Item(1)->Form()->height();
    EXPECT_EQ(bar->isVisible(), area->height() < panels) << area->height() << " for " << panels;
    EXPECT_TRUE(r.container()->rect().contains(area->geometry()));
    if (bar->isVisible()) {
        EXPECT_TRUE(area->rect().contains(bar->geometry()));
        EXPECT_EQ(bar->geometry().right(), area->width() - 1);
    }
    QMenuBar *menu = r.container()->findChild<QMenuBar *>();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->width() >= menu->sizeHint().width() && menu->height() >= menu->sizeHint().height())
        << "menu " << menu->width() << "x" << menu->height() << " for " << menu->sizeHint().width() << "x"
        << menu->sizeHint().height() << " in " << r.container()->width() << "x" << r.container()->height();
    EXPECT_EQ(neverShownWhole(r.container(), bar), QStringList());
}

TEST_F(HostWindowsOnADesktop, TheRackShowsEveryPanelAndStaysWhereTheUserPutsIt) {
    for (const Dock &dock : kDocks) {
        for (int n : {1, 3, 7}) {
            SCOPED_TRACE(QStringLiteral("%1, %2 devices").arg(QLatin1String(dock.name)).arg(n).toStdString());
            Host host(dock);
            Rack r(host.parent());
            r.add(n);
            r.rack.DisplayDevices();
            expectWindowOfItsOwn(r.container(), host, false);
            // Lower than its panels when a window manager told earlier sizes
            // of the growing window late, but its scroll bar pages through them.
            expectEveryPanelReachable(r);
            if (host.area)
                continue;
            // Shown again once framed: as tall as its panels, or down to the
            // lower edge of the work area.
            r.rack.DisplayDevices();
            const OnScreen shown = settled(r.container()->winId());
            const int tall = std::min(n, 6) * r.rack.Item(1)->H() + 700;
            if (r.rack.H() < tall - kx::pixelsToTwips(1) - 1) {
                EXPECT_GE(shown.frameRect().bottom() + 2, QGuiApplication::primaryScreen()->availableGeometry().bottom())
                    << r.rack.H() << " of " << tall << ": " << shown;
            }
            expectEveryPanelReachable(r);
            expectItStaysWhereTheUserMovesIt(r.container(), shown);
            // The user makes it lower: the scroll bar pages through every panel.
            const int panel = r.rack.Item(1)->Form()->height();
            const OnScreen now = onScreen(r.container()->winId());
            if (now.client.height() > panel * 3 / 2 + 40) {
                userPlaces(r.container()->winId(),
                           QRect(now.client.topLeft(), now.client.size() - QSize(0, panel / 2 + 10)));
                expectEveryPanelReachable(r);
            }
        }
    }
}

// The user's resize nearest to a late report of one of the rack's earlier
// sizes: right after the rack grew from one panel to three (added one after
// another, as a host does, while the window manager was still mapping the
// window), the user makes it lower onto each size the rack asked for on the
// way, through the window manager or by dragging its lower edge (passing
// through every height between). Each size stays the user's, and the scroll
// bar pages through the panels.
TEST_F(HostWindowsOnADesktop, TheUsersResizeRightAfterTheRackGrewStaysTheUsers) {
    enum How { ThroughTheWindowManager, ByDraggingTheLowerEdge };
    for (const Dock &dock : kDocks) {
        if (dock.mdi)
            continue;
        for (How how : {ThroughTheWindowManager, ByDraggingTheLowerEdge}) {
            SCOPED_TRACE(QStringLiteral("%1, %2")
                             .arg(QLatin1String(dock.name),
                                  how == ThroughTheWindowManager ? QStringLiteral("through the window manager")
                                                                 : QStringLiteral("by dragging the lower edge"))
                             .toStdString());
            Host host(dock);
            Rack r(host.parent());
            QList<QSize> asked;
            for (int n = 1; n <= 3; ++n) {
                r.add(n);
                asked << r.container()->size();
            }
            const WId id = r.container()->winId();
            OnScreen grown = settled(id, [id] { return framed(id); });
            if (grown.client.height() < asked[2].height() - 2) {
                // Lower than its panels when the window manager went on
                // telling earlier sizes of the growing window late (fluxbox
                // under load), but its scroll bar pages through them; shown
                // again once framed, it is as tall as its panels.
                expectEveryPanelReachable(r);
                r.rack.DisplayDevices();
                grown = settled(id);
            }
            ASSERT_EQ(grown.client.size(), r.container()->size()) << grown;
            // Grown to three panels: placed below a host's menu, it is sized
            // again to the work area by the frame drawn, which may differ from
            // the one it was sized by a pixel.
            ASSERT_GE(grown.client.height(), asked[2].height() - 2) << grown;
            ASSERT_GT(grown.client.height(), asked[1].height()) << grown;
            for (int i : {1, 0}) {
                const int height = asked[i].height();
                SCOPED_TRACE(height);
                const OnScreen resized = how == ThroughTheWindowManager
                                             ? userPlaces(id, QRect(grown.client.topLeft(), asked[i]))
                                             : userDragsTheLowerEdge(id, height).settled;
                const OnScreen left = settled(id);
                EXPECT_EQ(resized.client.height(), height) << "snapped back: " << resized;
                EXPECT_EQ(left.client.height(), height) << "snapped back: " << left;
                EXPECT_EQ(r.container()->height(), height);
            }
            expectEveryPanelReachable(r);
        }
    }
}

// ---- W2TAP and the log interpreter ------------------------------------------------------------

TEST_F(HostWindowsOnADesktop, W2TAPItsHistoryLogAndTheLogInterpreterStandWholeWhereTheUserPutsThem) {
    QSize ownW2TAP, ownLog;
    for (const Dock &dock : kDocks) {
        SCOPED_TRACE(dock.name);
        Host host(dock);
        ShownW2TAP shown(host.parent());
        clsW2TAP &tap = shown.tap;
        QWidget *w2tap = shownForm("frmW2TAP");
        ASSERT_TRUE(w2tap);
        const OnScreen tapPlaced = expectWindowOfItsOwn(w2tap, host);
        if (!host.area) {
            if (ownW2TAP.isEmpty())
                ownW2TAP = w2tap->size();
            EXPECT_EQ(w2tap->size(), ownW2TAP) << "its own size";
            expectItStaysWhereTheUserMovesIt(w2tap, tapPlaced);
        }
        w2tap->findChild<QAction *>(QStringLiteral("mnuHistLog"))->trigger();
        QWidget *history =
            shownForm("frmLogInterpret", QStringLiteral("W2-TAP Communication History Log Viewer & Interpreter"));
        ASSERT_TRUE(history);
        const OnScreen historyPlaced = expectWindowOfItsOwn(history, host);
        if (!host.area)
            expectItStaysWhereTheUserMovesIt(history, historyPlaced);
        tap.Hide();

        const ShownLogInterpreter log(host.parent());
        QWidget *form = shownForm("frmLogInterpret", ShownLogInterpreter::caption());
        ASSERT_TRUE(form);
        const OnScreen logPlaced = expectWindowOfItsOwn(form, host);
        if (host.area)
            continue;
        if (ownLog.isEmpty())
            ownLog = form->size();
        EXPECT_EQ(form->width(), ownLog.width()) << "its own width";
        // As tall as on its own, or down to the lower edge of the work area.
        if (form->height() != ownLog.height()) {
            EXPECT_LT(form->height(), ownLog.height());
            EXPECT_GE(logPlaced.frameRect().bottom() + 2,
                      QGuiApplication::primaryScreen()->availableGeometry().bottom());
        }
        expectItStaysWhereTheUserMovesIt(form, logPlaced);
    }
}

// ---- The masters and W2TAP docked into a small MDI area --------------------------------------

// The LIN and I2C masters and W2TAP docked into the MDI area of the host's
// 640x420 window, whose scroll bars the host lets show or keeps off: each
// sub-window's title bar starts inside the area's view, and every control is
// whole or brought into view by the area's scroll bars or the panel's own.
TEST_F(HostWindowsOnADesktop, PanelsDockedIntoASmallMdiAreaCanBeReached) {
    std::unique_ptr<clsLIN> lin;
    std::unique_ptr<clsI2C> i2c;
    std::unique_ptr<ShownW2TAP> tap;
    const struct {
        const char *name;
        std::function<QWidget *(QWidget *parent)> show;
    } panels[] = {
        {"the LIN master",
         [&](QWidget *parent) {
             lin = std::make_unique<clsLIN>();
             lin->Init(parent, false);
             lin->Show();
             return lin->F();
         }},
        {"the I2C master",
         [&](QWidget *parent) {
             i2c = std::make_unique<clsI2C>();
             i2c->Init(0, 0, 0, parent, false);
             i2c->Show();
             return i2c->F();
         }},
        {"W2TAP",
         [&](QWidget *parent) {
             tap = std::make_unique<ShownW2TAP>(parent);
             return shownForm("frmW2TAP");
         }},
    };
    for (bool areaScrolls : {true, false}) {
        for (const auto &panel : panels) {
            SCOPED_TRACE(QStringLiteral("%1, %2")
                             .arg(QLatin1String(panel.name), areaScrolls ? QStringLiteral("the area scrolls")
                                                                         : QStringLiteral("the area's scroll bars off"))
                             .toStdString());
            Host host(kDocks[3]);
            if (!areaScrolls) {
                host.area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                host.area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            }
            QWidget *form = panel.show(host.parent());
            ASSERT_TRUE(form);
            expectWindowOfItsOwn(form, host);
            const QRect sits = frameOf(form)->geometry();
            const QRect view = host.area->viewport()->rect();
            EXPECT_GE(sits.x(), 0) << text(sits);
            EXPECT_GE(sits.y(), 0) << text(sits);
            if (!areaScrolls) {
                EXPECT_TRUE(view.contains(sits)) << text(sits) << " in " << text(view);
            }
            tap.reset();
            i2c.reset();
            lin.reset();
            processEvents();
        }
    }
}

// ---- A master shown again -----------------------------------------------------------------

// The LIN and the I2C master as windows of their own, owned by a small host
// window: the user moves one so that it stands out beyond the screen's right
// edge (by its frame's place through the window manager, or with a tool that
// moves the window itself), closes it, and the host shows it again, twice:
// its top stays where the user left it, and only as far as the screen needs
// it comes back in from the right.
TEST_F(HostWindowsOnADesktop, AMasterShownAgainKeepsTheUsersTop) {
    for (bool lin : {true, false}) {
        for (bool byTheFrame : {true, false}) {
            SCOPED_TRACE(testing::Message() << (lin ? "the LIN master" : "the I2C master")
                                            << (byTheFrame ? ", its frame moved" : ", moved by a tool"));
            Host host(kDocks[1]);
            clsLIN linMaster;
            clsI2C i2cMaster;
            auto show = [&] {
                if (lin)
                    linMaster.Show();
                else
                    i2cMaster.Show();
            };
            if (lin)
                linMaster.Init(host.window.get(), false);
            else
                i2cMaster.Init(0, 0, 0, host.window.get(), false);
            show();
            QWidget *form = lin ? linMaster.F() : i2cMaster.F();
            ASSERT_TRUE(form && form->isWindow());
            const WId id = form->winId();
            const OnScreen first = settled(id, [id] { return framed(id); });
            const QPoint by(std::max(10, screen.right() + 11 - first.frameRect().right()), 10);
            const OnScreen left = userMovesBy(id, by, byTheFrame).settled;
            ASSERT_GT(left.frameRect().right(), screen.right()) << "the window manager kept it on the screen: " << left;
            const int fits = screen.right() + 1 - left.frameRect().width();
            for (int round = 1; round <= 2; ++round) {
                SCOPED_TRACE(round);
                x11Tool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), QString::number(id)});
                settled(id, [id] { return !mapped(id); });
                ASSERT_FALSE(form->isVisible());
                show();
                const OnScreen again = settled(id, [id] { return framed(id); });
                EXPECT_EQ(again.frameRect().top(), left.frameRect().top()) << again << " left at " << left;
                EXPECT_EQ(again.client.size(), left.client.size()) << again << " left at " << left;
                EXPECT_EQ(again.frameRect().left(), std::min(left.frameRect().left(), fits)) << again << " left at " << left;
            }
        }
    }
}

} // namespace
} // namespace kx::test
