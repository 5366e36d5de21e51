// The library's windows as a host program of its own gets them through the
// public headers: the device rack with one, three and seven devices, made by
// hand or loaded from a device file, W2TAP with its history log, and the log
// interpreter; each on its own, docked into a small (640x420) and a large
// (1200x740) window of the host and into the host's MDI area, on a 1024x768
// and a 1280x800 screen. Each stands in a window with its frame and title (a
// sub-window in an MDI area), of its own size, on the screen, never over the
// host's menu, and shows every control whole or reachable by a scroll bar
// inside it. The rack is min(n, 6) panels tall and one panel wide as far as
// its room lets it, with its scroll bar inside it reaching every panel, also
// after Remove, "Line-up" and a resize by the user.
#include "FormTable.h"
#include "HostProgram.h"
#include "QtPrinters.h"
#include "kxFakeWindowManager.h"
#include "kxTestFixture.h"

#include "LptRegisterFile.h"
#include "SimGpibBus.h"
#include "clsCOMport.h"
#include "clsDevice.h"
#include "clsI2C.h"
#include "clsLIN.h"
#include "clsGPIBCore.h"
#include "clsLPT.h"
#include "clsLogInterpret.h"
#include "clsW2TAP.h"
#include "clskxLib.h"
#include "colGPIBDevices.h"
#include "kxMdiPanel.h"
#include "kxScreen.h"
#include "kxTwips.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlatformSurfaceEvent>
#include <QScrollBar>
#include <functional>
#include <map>
#include <memory>

namespace {

using namespace kx::forms;
using namespace kx::test;

struct Screen {
    const char *name;
    QRect area;
};

const Screen kScreens[] = {{"1024x768", QRect(0, 0, 1024, 768)}, {"1280x800", QRect(0, 0, 1280, 800)}};

// A host program's main window, at the top left of the work area.
struct Host : HostWindow {
    explicit Host(const Dock &dock) : HostWindow(dock) {
        if (!window)
            return;
        kx::placeFrame(window.get(), kx::screenArea().topLeft(), kx::screenArea());
        showSettled(window.get());
    }
    // Where the host's menu lies on the screen.
    QRect menuOnScreen() const {
        QMenuBar *menu = window->menuBar();
        return QRect(menu->mapToGlobal(QPoint()), menu->size());
    }
};

QString rect(const QRect &r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

class HostWindows : public kx::test::KxTest, public ::testing::WithParamInterface<Screen> {
protected:
    QRect testArea = kx::screenArea();
    kx::sim::SimGpibBus bus;
    kx::sim::LptRegisterFile port;

    void SetUp() override { kx::setScreenArea(GetParam().area); }
    void TearDown() override {
        kx::setScreenArea(testArea);
        processEvents();
    }

    // The window stands as a window of its own with its frame and title, owned
    // by the host that docks it, on the screen and never over the host's menu;
    // in an MDI area a sub-window with its title. With controls: every control
    // whole or reachable by the scroll bars of its window (the host's for a
    // sub-window).
    void expectWindowOfItsOwn(QWidget *form, const Host &host, bool controls = true) {
        ASSERT_TRUE(form);
        QWidget *frame = frameOf(form);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_FALSE(frame->windowTitle().isEmpty());
        EXPECT_FALSE(frame->windowFlags() & Qt::FramelessWindowHint);
        if (host.area) {
            auto *sub = qobject_cast<QMdiSubWindow *>(frame);
            ASSERT_TRUE(sub) << "not a sub-window of the host's MDI area";
            EXPECT_EQ(sub->mdiArea(), host.area);
            EXPECT_EQ(sub->widget(), form);
        } else {
            ASSERT_TRUE(form->isWindow()) << "a child of the host";
            EXPECT_EQ(form->windowType(), Qt::Window);
            EXPECT_EQ(form->parentWidget(), host.window.get());
            const QRect onScreen = kx::frameRect(form);
            EXPECT_TRUE(kx::screenArea().contains(onScreen)) << qPrintable(rect(onScreen));
            if (host.window) {
                const QRect menu = host.menuOnScreen();
                EXPECT_GT(onScreen.top(), menu.bottom()) << "over the host's menu " << qPrintable(rect(menu)) << ": "
                                                         << qPrintable(rect(onScreen));
            }
        }
        if (!controls)
            return;
        QWidget *window = host.area ? host.window.get() : form;
        EXPECT_EQ(clippedControls(window), QStringList());
        EXPECT_EQ(unreachableControls(window), QStringList());
    }
};

// ---- The rack ----------------------------------------------------------------------------

// Twips read back from pixels may be off by one pixel's worth.
int pixel() { return kx::pixelsToTwips(1) + 1; }

// The scroll bar shows whenever the panels do not all fit the panel area,
// lies inside it at its right edge, and brings every control of every panel
// into view whole; the menu is whole.
void expectEveryPanelReachable(const Rack &r) {
    const int n = int(r.rack.Count());
    QScrollBar *bar = r.scrollBar();
    QWidget *area = r.panelArea();
    const int panels = n * r.rack.Item(1)->Form()->height();
    EXPECT_EQ(bar->isVisible(), area->height() < panels) << area->height() << " for " << panels;
    EXPECT_TRUE(r.container()->rect().contains(area->geometry())) << qPrintable(rect(area->geometry()));
    if (bar->isVisible()) {
        EXPECT_TRUE(area->rect().contains(bar->geometry())) << qPrintable(rect(bar->geometry()));
        EXPECT_EQ(bar->geometry().right(), area->width() - 1);
        EXPECT_GE(bar->maximum(), n);
    }
    QMenuBar *menu = r.container()->findChild<QMenuBar *>();
    ASSERT_TRUE(menu);
    EXPECT_GE(menu->width(), menu->sizeHint().width());
    EXPECT_GE(menu->height(), menu->sizeHint().height());
    EXPECT_EQ(neverShownWhole(r.container(), bar), QStringList());
}

// The rack's window as the arrangement makes it: min(n, 6) panels tall and one
// wide, with the scroll bar beside them when they do not all fit, as far as
// its screen (or the view of the MDI area) has room; a window that meets the
// edge of its room is lower, and its scroll bar pages through the panels.
void expectRackArranged(const Rack &r, QMdiArea *mdi) {
    const int n = int(r.rack.Count());
    SCOPED_TRACE(QStringLiteral("%1 devices").arg(n).toStdString());
    const int W = r.rack.Item(1)->W(), H = r.rack.Item(1)->H();
    const int barWidth = kx::pixelsToTwips(r.scrollBar()->sizeHint().width());
    const int tall = std::min(n, 6) * H + 700;
    QWidget *frame = frameOf(r.container());
    if (r.rack.H() >= tall - pixel()) {
        EXPECT_NEAR(r.rack.H(), tall, pixel());
        EXPECT_NEAR(r.rack.W(), W + 100 + (n * H > tall ? barWidth : 0), pixel());
    } else if (mdi) {
        EXPECT_GE(frame->geometry().bottom() + 2, mdi->viewport()->height()) << r.rack.H() << " of " << tall;
    } else {
        EXPECT_GE(kx::frameRect(frame).bottom() + 2, kx::screenArea().bottom()) << r.rack.H() << " of " << tall;
    }
    if (mdi) {
        EXPECT_TRUE(mdi->viewport()->rect().contains(frame->geometry()))
            << "beyond the area's view: " << qPrintable(rect(frame->geometry()));
    }
    expectEveryPanelReachable(r);
}

// A device file of n devices, written by a rack of the host's.
QString deviceFile(const QString &path, int n) {
    Rack r(nullptr);
    r.add(n);
    r.rack.SaveDevices(path);
    return path;
}

TEST_P(HostWindows, TheRackMadeByHandOrLoadedFromAFileShowsEveryPanel) {
    const QString files[] = {deviceFile(tempPath(QStringLiteral("one.kxD")), 1),
                             deviceFile(tempPath(QStringLiteral("three.kxD")), 3),
                             deviceFile(tempPath(QStringLiteral("seven.kxD")), 7)};
    for (const Dock &dock : kDocks) {
        for (int i = 0; i < 3; ++i) {
            const int n = i == 0 ? 1 : i == 1 ? 3 : 7;
            for (bool loaded : {false, true}) {
                SCOPED_TRACE(QStringLiteral("%1, %2 devices %3")
                                 .arg(QLatin1String(dock.name))
                                 .arg(n)
                                 .arg(loaded ? QStringLiteral("loaded") : QStringLiteral("added"))
                                 .toStdString());
                Host host(dock);
                Rack r(host.parent());
                if (loaded)
                    r.rack.LoadDevices(files[i]);
                else
                    r.add(n);
                r.rack.DisplayDevices();
                showSettled(r.container()->window());
                ASSERT_EQ(r.rack.Count(), n);
                expectRackArranged(r, host.area);
                // Its panels are paged by its own scroll bar, checked above.
                expectWindowOfItsOwn(r.container(), host, false);
            }
        }
    }
}

TEST_P(HostWindows, TheRackReachesEveryPanelAfterRemoveLineUpAndTheUsersResize) {
    for (const Dock &dock : kDocks) {
        SCOPED_TRACE(dock.name);
        Host host(dock);
        Rack r(host.parent());
        r.add(7);
        r.rack.DisplayDevices();
        showSettled(r.container()->window());
        QScrollBar *bar = r.scrollBar();
        bar->setValue(4);
        showSettled(r.container()->window());
        expectRackArranged(r, host.area);

        // Removed down to what fits: every panel shows from the first.
        r.rack.Remove(QStringLiteral("D7"));
        showSettled(r.container()->window());
        expectRackArranged(r, host.area);
        r.rack.Remove(QStringLiteral("D6"));
        r.rack.Remove(QStringLiteral("D5"));
        showSettled(r.container()->window());
        expectRackArranged(r, host.area);
        r.add(7);
        showSettled(r.container()->window());
        expectRackArranged(r, host.area);

        r.trigger("mnuDevices_Arrange");
        expectRackArranged(r, host.area);
        expectWindowOfItsOwn(r.container(), host, false);

        // The user makes it lower, then wider: the scroll bar pages through
        // all seven, at the right edge of whole panel widths.
        QWidget *frame = frameOf(r.container());
        const int panel = r.rack.Item(1)->Form()->height();
        frame->resize(frame->width(), frame->height() - 2 * panel - panel / 2);
        showSettled(frame->window());
        expectEveryPanelReachable(r);
        frame->resize(frame->width() + r.rack.Item(1)->Form()->width() / 2, frame->height());
        showSettled(frame->window());
        expectEveryPanelReachable(r);
        // So low that only the menu would show: one panel stays.
        frame->resize(frame->width(), 10);
        showSettled(frame->window());
        expectEveryPanelReachable(r);
    }
}

// The library's main panel docks its empty rack into its own MDI area: the
// sub-window holds the rack's menu whole, the only way to add or load devices;
// devices added through it size it as the rack's own window.
TEST_P(HostWindows, TheRackInTheMainPanelsAreaHoldsItsMenuAndItsPanels) {
    QWidget host;
    clskxLib lib;
    lib.Show(&host);
    QWidget *panel = lib.MainForm();
    ASSERT_TRUE(panel);
    showSettled(panel);
    QAction *devices = panel->findChild<QAction *>(QStringLiteral("mnuDC_Devices"));
    ASSERT_TRUE(devices);
    devices->trigger();
    showSettled(panel);
    auto *mdi = panel->findChild<QMdiArea *>();
    QWidget *container = panel->findChild<QWidget *>(QStringLiteral("frmDevices"));
    ASSERT_TRUE(mdi && container);
    auto *sub = qobject_cast<QMdiSubWindow *>(frameOf(container));
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->isVisible());
    QMenuBar *menu = container->findChild<QMenuBar *>();
    ASSERT_TRUE(menu);
    EXPECT_GE(menu->width(), menu->sizeHint().width());
    EXPECT_GE(menu->height(), menu->sizeHint().height());
    EXPECT_TRUE(mdi->viewport()->rect().contains(sub->geometry())) << qPrintable(rect(sub->geometry()));
    EXPECT_EQ(clippedControls(panel), QStringList());
    EXPECT_EQ(unreachableControls(panel), QStringList());

    QAction *add = container->findChild<QAction *>(QStringLiteral("mnuDevices_Add"));
    ASSERT_TRUE(add);
    for (const char *id : {"V1", "V2", "V3"}) {
        prompter.answerInput(QLatin1String(id));
        add->trigger();
    }
    showSettled(panel);
    EXPECT_EQ(sub->widget(), container);
    EXPECT_TRUE(mdi->viewport()->rect().contains(sub->geometry())) << qPrintable(rect(sub->geometry()));
    QScrollBar *bar = container->findChild<QScrollBar *>(QStringLiteral("VScrollPos"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(neverShownWhole(container, bar), QStringList());
}

// W2TAP docked as the other panels dock, and its history log with it.
TEST_P(HostWindows, W2TAPAndItsHistoryLogStandInWindowsOfTheirOwn) {
    QSize ownSize;
    for (const Dock &dock : kDocks) {
        SCOPED_TRACE(dock.name);
        Host host(dock);
        ShownW2TAP w2tap(host.parent());
        clsW2TAP &tap = w2tap.tap;
        QWidget *form = shownForm("frmW2TAP");
        ASSERT_TRUE(form);
        showSettled(frameOf(form)->window());
        expectWindowOfItsOwn(form, host);
        if (!host.area) {
            // Its own size, whatever the host's.
            if (ownSize.isEmpty())
                ownSize = form->size();
            EXPECT_EQ(form->size(), ownSize);
        }

        QAction *history = form->findChild<QAction *>(QStringLiteral("mnuHistLog"));
        ASSERT_TRUE(history);
        history->trigger();
        QWidget *log =
            shownForm("frmLogInterpret", QStringLiteral("W2-TAP Communication History Log Viewer & Interpreter"));
        ASSERT_TRUE(log);
        showSettled(frameOf(log)->window());
        expectWindowOfItsOwn(log, host);
        tap.Hide();
        processEvents();
        EXPECT_FALSE(frameOf(form)->isVisible());
        EXPECT_FALSE(frameOf(log)->isVisible());
    }
}

// The log interpreter docked as the other panels dock: the file row and the
// console whole in every host, as low as the screen leaves it room below the
// host's menu.
TEST_P(HostWindows, TheLogInterpreterStandsInAWindowOfItsOwn) {
    QSize ownSize;
    for (const Dock &dock : kDocks) {
        SCOPED_TRACE(dock.name);
        Host host(dock);
        const ShownLogInterpreter log(host.parent());
        QWidget *form = shownForm("frmLogInterpret", ShownLogInterpreter::caption());
        ASSERT_TRUE(form);
        showSettled(frameOf(form)->window());
        expectWindowOfItsOwn(form, host);
        if (host.area)
            continue;
        if (ownSize.isEmpty())
            ownSize = form->size();
        EXPECT_EQ(form->width(), ownSize.width());
        // As tall as on its own, or down to the lower edge of the work area.
        if (form->height() != ownSize.height()) {
            EXPECT_LT(form->height(), ownSize.height());
            EXPECT_GE(kx::frameRect(form).bottom() + 1, kx::screenArea().bottom());
        }
    }
}

// ---- Every library window docked into a small MDI area ------------------------------------

// A host docks each library window that takes a parent into the MDI area of its
// 640x420 window, whose scroll bars it either lets show or keeps off (the
// area's own default), before or after it shows its window. Each stands in a
// sub-window whose title bar starts inside the area's view; one larger than
// the view can still be brought whole into it by the area's scroll bars, or,
// where the area does not scroll, lies inside the view and scrolls its own
// contents, as a window of its own does on a small screen. The masters'
// panels are tried in both GUI modes, the rack with one and seven devices
// (its own scroll bar pages its panels). The library's main panel is shown
// modeless, owned by the host: a window of its own.
TEST_P(HostWindows, EveryLibraryWindowDockedIntoASmallMdiAreaCanBeReached) {
    struct Docked {
        std::shared_ptr<void> keep;
        // The window, once the host shows.
        std::function<QWidget *()> form;
        const char *proMode = nullptr;  // the GUI mode's menu item, for a panel with two looks
        const Rack *rack = nullptr;
    };
    auto keep = [](auto owner) { return std::shared_ptr<void>(std::move(owner)); };
    auto named = [](const char *name, const QString &caption = QString()) {
        return [name, caption] { return shownForm(name, caption); };
    };
    const struct {
        const char *name;
        std::function<Docked(QWidget *parent)> show;
    } windows[] = {
        {"the parallel port",
         [&](QWidget *parent) {
             auto lpt = std::make_shared<clsLPT>();
             lpt->Init(port2_LPT1, parent);
             lpt->Show();
             return Docked{keep(lpt), named("frmLPT"), nullptr, nullptr};
         }},
        {"the serial port",
         [&](QWidget *parent) {
             auto com = std::make_shared<clsCOMport>();
             com->Init(comPort_COM1, parent);
             com->Show();
             return Docked{keep(com), named("frmCOMPort"), nullptr, nullptr};
         }},
        {"the I2C master",
         [&](QWidget *parent) {
             auto i2c = std::make_shared<clsI2C>();
             i2c->Init(0, 0, 0, parent, false);
             i2c->Show();
             QWidget *form = i2c->F();
             return Docked{keep(i2c), [form] { return form; }, "mnuGUI_Pro", nullptr};
         }},
        {"the LIN master",
         [&](QWidget *parent) {
             auto lin = std::make_shared<clsLIN>();
             lin->Init(parent, false);
             lin->Show();
             QWidget *form = lin->F();
             return Docked{keep(lin), [form] { return form; }, "mnuMode_Pro", nullptr};
         }},
        {"W2TAP",
         [&](QWidget *parent) {
             return Docked{keep(std::make_shared<ShownW2TAP>(parent)), named("frmW2TAP"), nullptr, nullptr};
         }},
        {"W2TAP's history log",
         [&](QWidget *parent) {
             // Opened from W2TAP's menu once the host shows.
             auto history = [] {
                 QWidget *tap = shownForm("frmW2TAP");
                 QAction *item = tap ? tap->findChild<QAction *>(QStringLiteral("mnuHistLog")) : nullptr;
                 if (!item)
                     return static_cast<QWidget *>(nullptr);
                 item->trigger();
                 return shownForm("frmLogInterpret",
                                  QStringLiteral("W2-TAP Communication History Log Viewer & Interpreter"));
             };
             return Docked{keep(std::make_shared<ShownW2TAP>(parent)), history, nullptr, nullptr};
         }},
        {"the log interpreter",
         [&](QWidget *parent) {
             return Docked{keep(std::make_shared<ShownLogInterpreter>(parent)),
                           named("frmLogInterpret", ShownLogInterpreter::caption()), nullptr, nullptr};
         }},
        {"the rack of one device",
         [&](QWidget *parent) {
             auto r = std::make_shared<Rack>(parent);
             r->add(1);
             r->rack.DisplayDevices();
             QWidget *form = r->container();
             return Docked{keep(r), [form] { return form; }, nullptr, r.get()};
         }},
        {"the rack of seven devices",
         [&](QWidget *parent) {
             auto r = std::make_shared<Rack>(parent);
             r->add(7);
             r->rack.DisplayDevices();
             QWidget *form = r->container();
             return Docked{keep(r), [form] { return form; }, nullptr, r.get()};
         }},
        {"the library's main panel",
         [&](QWidget *parent) {
             auto lib = std::make_shared<clskxLib>();
             lib->Show(parent);
             QWidget *form = lib->MainForm();
             return Docked{keep(lib), [form] { return form; }, nullptr, nullptr};
         }},
    };
    for (bool areaScrolls : {true, false}) {
        for (bool hostShownFirst : {true, false}) {
            for (const auto &w : windows) {
                SCOPED_TRACE(QStringLiteral("%1, %2, docked %3 the host showed")
                                 .arg(QLatin1String(w.name),
                                      areaScrolls ? QStringLiteral("the area scrolls")
                                                  : QStringLiteral("the area's scroll bars off"),
                                      hostShownFirst ? QStringLiteral("after") : QStringLiteral("before"))
                                 .toStdString());
                HostWindow host(kDocks[3]);
                ASSERT_TRUE(host.area);
                if (!areaScrolls) {
                    host.area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                    host.area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                }
                auto showHost = [&] {
                    kx::placeFrame(host.window.get(), kx::screenArea().topLeft(), kx::screenArea());
                    showSettled(host.window.get());
                };
                if (hostShownFirst)
                    showHost();
                const Docked docked = w.show(host.parent());
                if (!hostShownFirst)
                    showHost();
                QWidget *form = docked.form();
                ASSERT_TRUE(form);
                for (bool pro : {false, true}) {
                    if (pro && !docked.proMode)
                        continue;
                    SCOPED_TRACE(pro ? "in Pro mode" : "");
                    if (pro) {
                        QAction *item = form->findChild<QAction *>(QLatin1String(docked.proMode));
                        ASSERT_TRUE(item) << docked.proMode;
                        item->trigger();
                    }
                    showSettled(host.window.get());
                    if (form->isWindow()) {
                        // Owned by the host, not docked.
                        EXPECT_EQ(form->parentWidget(), host.parent());
                        EXPECT_TRUE(kx::screenArea().contains(kx::frameRect(form)))
                            << qPrintable(rect(kx::frameRect(form)));
                        EXPECT_EQ(unreachableControls(form), QStringList());
                        continue;
                    }
                    auto *sub = qobject_cast<QMdiSubWindow *>(frameOf(form));
                    ASSERT_TRUE(sub && sub->mdiArea() == host.area) << "not a sub-window of the host's MDI area";
                    EXPECT_TRUE(sub->isVisible());
                    EXPECT_FALSE(sub->windowTitle().isEmpty());
                    // The title bar starts inside the view: from there the
                    // user moves, sizes and closes the sub-window.
                    const QRect view = host.area->viewport()->rect();
                    const QRect sits = sub->geometry();
                    EXPECT_GE(sits.x(), 0) << qPrintable(rect(sits));
                    EXPECT_GE(sits.y(), 0) << qPrintable(rect(sits));
                    EXPECT_LT(sits.x(), view.width()) << qPrintable(rect(sits));
                    EXPECT_LE(sits.y() + sub->contentsMargins().top(), view.height()) << qPrintable(rect(sits));
                    if (!areaScrolls || docked.rack) {
                        EXPECT_TRUE(view.contains(sits)) << qPrintable(rect(sits)) << " in " << qPrintable(rect(view));
                    }
                    if (docked.rack) {
                        // Its own scroll bar pages its panels.
                        expectEveryPanelReachable(*docked.rack);
                    } else {
                        EXPECT_EQ(clippedControls(host.window.get()), QStringList());
                        EXPECT_EQ(unreachableControls(host.window.get()), QStringList());
                    }
                }
            }
        }
    }
}

// The sizes windows were made at by the window system.
struct MadeSizes : QObject {
    std::map<const QObject *, QSize> made;
    MadeSizes() { qApp->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::PlatformSurface && watched->isWidgetType() &&
            static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceCreated)
            made[watched] = static_cast<QWidget *>(watched)->size();
        return false;
    }
};

// A panel shown as a window of its own, on its own or owned by a host, is made
// by the window system at the size it shows at: a window made at another size
// and given its own as it maps may be told at the size it was made at first
// (a window manager under load does), and what is done on that report asks
// for that size again, which the window manager may answer last.
TEST_P(HostWindows, APanelShownAsAWindowOfItsOwnIsMadeAtTheSizeItShowsAt) {
    struct Panel {
        const char *name;
        std::function<QWidget *(QWidget *host)> show;
    };
    std::unique_ptr<clsI2C> i2c;
    std::unique_ptr<clsLIN> lin;
    std::unique_ptr<ShownW2TAP> tap;
    const Panel panels[] = {
        {"I2C master",
         [&](QWidget *parent) {
             i2c = std::make_unique<clsI2C>();
             i2c->Init(0, 0, 0, parent, false);
             i2c->Show();
             return kx::panelWindow(i2c->F());
         }},
        {"LIN master",
         [&](QWidget *parent) {
             lin = std::make_unique<clsLIN>();
             lin->Init(parent, false);
             lin->Show();
             return kx::panelWindow(lin->F());
         }},
        {"W2TAP",
         [&](QWidget *parent) {
             tap = std::make_unique<ShownW2TAP>(parent);
             return shownForm("frmW2TAP");
         }},
    };
    for (const Panel &panel : panels) {
        for (const Dock &dock : kDocks) {
            if (dock.mdi)
                continue;
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(panel.name), QLatin1String(dock.name)).toStdString());
            MadeSizes sizes;
            Host host(dock);
            QWidget *form = panel.show(host.parent());
            ASSERT_TRUE(form);
            processEvents();
            ASSERT_TRUE(form->isWindow() && form->isVisible());
            ASSERT_EQ(sizes.made.count(form), 1u);
            EXPECT_EQ(sizes.made[form], form->size());
            tap.reset();
            lin.reset();
            i2c.reset();
            processEvents();
        }
    }
}

// Until the window manager frames a docked window, its frame is a guess: the
// frame last seen on another window, which may have been read while the
// window manager was still decorating that one. Whatever the guess, once the
// frame is drawn the window stands where, and as tall as, a right guess puts
// it: below the host's menu, down to the lower edge of the work area at most.
TEST_P(HostWindows, AWindowPlacedOnAGuessedFrameStandsWhereTheDrawnFramePutsIt) {
    const QMargins drawn{2, 20, 2, 4};
    struct Guess {
        const char *name;
        QMargins frame;
    };
    const Guess guesses[] = {
        {"right", drawn},
        {"a title bar 4 pixels lower", {2, 16, 2, 4}},
        {"a title bar 6 pixels higher", {2, 26, 2, 4}},
        {"thicker edges", {5, 20, 5, 8}},
    };
    enum Form { LogInterpreter, W2TAP };
    for (Form which : {LogInterpreter, W2TAP}) {
        QRect right;
        for (const Guess &g : guesses) {
            SCOPED_TRACE(QStringLiteral("%1, guessed %2")
                             .arg(which == LogInterpreter ? QStringLiteral("the log interpreter") : QStringLiteral("W2TAP"),
                                  QLatin1String(g.name))
                             .toStdString());
            kx::test::FakeWindowManager wm;
            // The frame seen last, on another window of the program.
            wm.frame = g.frame;
            QWidget other;
            other.show();
            wm.frames(&other);
            ASSERT_EQ(kx::windowFrame(&other), g.frame);
            other.hide();
            wm.frame = drawn;

            Host host(kDocks[2]);
            std::unique_ptr<ShownLogInterpreter> log;
            std::unique_ptr<ShownW2TAP> tap;
            if (which == LogInterpreter)
                log = std::make_unique<ShownLogInterpreter>(host.parent());
            else
                tap = std::make_unique<ShownW2TAP>(host.parent());
            QWidget *form = which == LogInterpreter ? shownForm("frmLogInterpret", ShownLogInterpreter::caption())
                                                    : shownForm("frmW2TAP");
            ASSERT_TRUE(form);
            processEvents();
            wm.frames(form);
            kx::test::FakeWindowManager::tell(form, QEvent::Expose);
            kx::test::FakeWindowManager::tell(form, QEvent::Move);
            processEvents();

            const QRect onScreen = kx::frameRect(form);
            EXPECT_EQ(kx::windowFrame(form), drawn);
            EXPECT_GT(onScreen.top(), host.menuOnScreen().bottom()) << "over the host's menu: " << qPrintable(rect(onScreen));
            EXPECT_TRUE(kx::screenArea().contains(onScreen)) << qPrintable(rect(onScreen));
            if (right.isNull())
                right = onScreen;
            EXPECT_EQ(onScreen, right) << qPrintable(rect(onScreen)) << " guessed right: " << qPrintable(rect(right));
        }
    }
}

// The rack of one, three and seven devices docked into a host's MDI area of
// any size, the area's scroll bars shown or kept off: the sub-window's title
// bar starts inside the view (and the whole sub-window where the area does not
// scroll), the rack lies inside its sub-window with its scroll bar beside the
// panels, never over them, and the rack's scroll bar, with the area's or the
// rack's own where the view is narrower than a panel, brings every control of
// every panel whole into view.
TEST_P(HostWindows, TheRackDockedIntoAnyMdiAreaReachesEveryPanel) {
    const QSize views[] = {{400, 260}, {500, 300}, {640, 420}};
    for (const QSize view : views) {
        for (bool areaScrolls : {true, false}) {
            for (int n : {1, 3, 7}) {
                SCOPED_TRACE(QStringLiteral("%1x%2, %3, %4 devices")
                                 .arg(view.width())
                                 .arg(view.height())
                                 .arg(areaScrolls ? QStringLiteral("the area scrolls")
                                                  : QStringLiteral("the area's scroll bars off"))
                                 .arg(n)
                                 .toStdString());
                HostWindow host(kDocks[3]);
                if (!areaScrolls) {
                    host.area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                    host.area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                }
                kx::placeFrame(host.window.get(), kx::screenArea().topLeft(), kx::screenArea());
                showSettled(host.window.get());
                host.window->resize(host.window->size() - host.area->size() + view);
                showSettled(host.window.get());
                ASSERT_EQ(host.area->size(), view);
                Rack r(host.parent());
                r.add(n);
                r.rack.DisplayDevices();
                showSettled(host.window.get());
                auto *sub = qobject_cast<QMdiSubWindow *>(frameOf(r.container()));
                ASSERT_TRUE(sub && sub->mdiArea() == host.area);
                const QRect sits = sub->geometry();
                EXPECT_GE(sits.x(), 0) << qPrintable(rect(sits));
                EXPECT_GE(sits.y(), 0) << qPrintable(rect(sits));
                EXPECT_LT(sits.x(), host.area->viewport()->width()) << qPrintable(rect(sits));
                if (!areaScrolls) {
                    EXPECT_TRUE(host.area->viewport()->rect().contains(sits)) << qPrintable(rect(sits));
                }
                EXPECT_TRUE(sub->contentsRect().contains(r.container()->geometry()))
                    << "beyond its sub-window: " << qPrintable(rect(r.container()->geometry())) << " in "
                    << qPrintable(rect(sub->contentsRect()));
                QScrollBar *bar = r.scrollBar();
                if (bar->isVisible()) {
                    EXPECT_LE(r.rack.Item(1)->Form()->geometry().right(), bar->x() - 1)
                        << "the scroll bar over the panels: " << qPrintable(rect(bar->geometry()));
                }
                // Every control of every panel whole in the panel area at
                // some place of the rack's scroll bar, and the panel area and
                // that bar brought into view by the other scroll bars.
                EXPECT_EQ(neverShownWhole(r.panelArea(), bar), QStringList());
                EXPECT_EQ(unreachableControls(host.window.get()), QStringList());
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, HostWindows, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<Screen> &info) {
                             return std::string("Screen") + info.param.name;
                         });

} // namespace
