// The container window's arrangement as tables, and its menu through the
// scripted prompter.
#include "QtPrinters.h"
#include "kxTestFixture.h"

#include "gpib/rack/DeviceArrangement.h"
#include "gpib/rack/frmDevices.h"

#include <QAction>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>

using namespace kx;
namespace da = kx::devicearrangement;

namespace {

constexpr int kBar = 255;  // a scroll bar's width in twips

struct DeviceContainerTest : test::KxTest {};

} // namespace

TEST_F(DeviceContainerTest, Arrangements) {
    // The width is W plus 100, and the bar's width if it is shown. The height is 700 plus at most
    // six panels: 700 + 6 * 1500 = 9700, also for seven. The rows agree with a bar that appears
    // when all panels together are higher than the container: 7 * 1500 = 10500 exceeds 9700, but 7
    // * 500 = 3500 fits into 3700.
    struct Case {
        int n, W, H, scroll;
        int width, height;
        bool bar;
    } cases[] = {
        {7, 4000, 1500, 0, 4000 + 100 + kBar, 9700, true},
        {1, 4000, 1500, 0, 4100, 2200, false},
        {7, 4000, 500, 0, 4100, 3700, false},
        {6, 4000, 1500, 0, 4100, 9700, false},
        {8, 3000, 1000, 1, 3100 + kBar, 6700, true},
        {0, 0, 0, 0, 100, 700, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " panels of " << c.W << " x " << c.H);
        const da::Arrangement a = da::arrange(c.n, c.W, c.H, c.scroll, kBar);
        EXPECT_EQ(a.containerWidth, c.width);
        EXPECT_EQ(a.containerHeight, c.height);
        EXPECT_EQ(a.scrollBarVisible, c.bar);
        EXPECT_EQ(a.scrollBarMax, c.n);
        // The bar always spans six panels here, even when fewer exist or it is hidden.
        EXPECT_EQ(a.scrollBarHeight, 6 * c.H);
        EXPECT_EQ(a.scrollBarLeft, c.width - kBar - 100);
        ASSERT_EQ(a.panels.size(), c.n);
        for (int i = 0; i < c.n; ++i) {
            // Scroll value 1 hides nothing, just like 0, because the value is the number of the
            // panel shown first.
            EXPECT_TRUE(a.panels[i].visible);
            EXPECT_EQ(a.panels[i].top, -700 + i * c.H);
        }
    }
}

TEST_F(DeviceContainerTest, ScrollValueHidesTheFirstPanels) {
    // With value 3 the first two panels are hidden and keep the top position. The third takes that
    // place, and the others follow 1500 apart: -700, 800, 2300 and so on.
    const da::Arrangement a = da::arrange(7, 4000, 1500, 3, kBar);
    const QList<da::PanelPlace> expected = {
        {-700, false}, {-700, false}, {-700, true}, {800, true}, {2300, true}, {3800, true}, {5300, true},
    };
    ASSERT_EQ(a.panels.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(a.panels[i].top, expected[i].top);
        EXPECT_EQ(a.panels[i].visible, expected[i].visible);
    }
}

TEST_F(DeviceContainerTest, ResizeSnapsToWholePanels) {
    // The width left after the margin of 100 and a visible bar is rounded to the nearest whole
    // number of panels, with one as the minimum. 9000 gives 8900 / 4000 = 2.2, so two panels and
    // 8100; 12000 gives 2.98, so three and 12100. The bar's 255 is added again afterwards. The
    // height is taken as given and decides whether the bar is needed: three panels of 1500 don't
    // fit into 3000.
    struct Case {
        int n, W, H, width, height;
        int snapped;
        bool bar;
    } cases[] = {
        {2, 4000, 1500, 9000, 3700, 8100, false},
        {7, 4000, 1500, 9000, 9700, 8100 + kBar, true},
        {1, 4000, 1500, 3000, 2200, 4100, false},  // never less than one panel
        {1, 4000, 1500, 12000, 2200, 12100, false},
        {3, 4000, 1500, 4100, 3000, 4100 + kBar, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const da::Resized r = da::resize(c.n, c.W, c.H, c.width, c.height, kBar);
        EXPECT_EQ(r.containerWidth, c.snapped);
        EXPECT_EQ(r.scrollBarVisible, c.bar);
        // Here the bar follows the window's height, whereas arrange() gives it the height of six
        // panels.
        EXPECT_EQ(r.scrollBarHeight, c.height);
        EXPECT_EQ(r.scrollBarLeft, c.snapped - kBar - 100);
    }
}

TEST_F(DeviceContainerTest, WindowAndMenu) {
    frmDevices w;
    EXPECT_EQ(w.objectName(), "frmDevices");
    EXPECT_EQ(w.windowTitle(), "Devices");
    const QList<QAction *> items = w.mnuDevices->actions();
    QStringList captions, names, keys;
    for (QAction *a : items) {
        captions << a->text();
        names << a->objectName();
        keys << a->shortcut().toString();
    }
    EXPECT_EQ(captions, QStringList({"&Description", "&Add", "&Remove", "&Load", "&Save", "Line-up"}));
    EXPECT_EQ(names, QStringList({"mnuDevices_Description", "mnuDevices_Add", "mnuDevices_Remove",
                                  "mnuDevices_Load", "mnuDevices_Save", "mnuDevices_Arrange"}));
    EXPECT_EQ(keys, QStringList({"Ctrl+D", "Ctrl+A", "Ctrl+R", "Ctrl+L", "Ctrl+S", ""}));

    QSignalSpy add(&w, &frmDevices::AddDeviceManually), remove(&w, &frmDevices::RemoveDeviceManually),
        scroll(&w, &frmDevices::ScrollDevices), description(&w, &frmDevices::DescriptionChanged);
    w.mnuDevices_Add->trigger();
    w.mnuDevices_Remove->trigger();
    w.mnuDevices_Arrange->trigger();
    EXPECT_EQ(add.count(), 1);
    EXPECT_EQ(remove.count(), 1);
    ASSERT_EQ(scroll.count(), 1);
    // Line-up has no signal of its own; it raises the scroll bar's signal with 0, the position
    // that shows the panels from the first.
    EXPECT_EQ(scroll[0][0].toInt(), 0);

    // The description: the answer, and the empty text when cancelled.
    prompter.answerInput("Bench 3");
    w.mnuDevices_Description->trigger();
    prompter.cancelInput();
    w.mnuDevices_Description->trigger();
    ASSERT_EQ(description.count(), 2);
    EXPECT_EQ(description[0][0].toString(), "Bench 3");
    // Cancelling still raises the signal, so a receiver can't tell it from an emptied description.
    EXPECT_EQ(description[1][0].toString(), "");
    EXPECT_EQ(prompter.asked()[0].prompt, "Device collection description:\r\n(saved with devices)");
}

TEST_F(DeviceContainerTest, FileDialogs) {
    frmDevices w;
    QSignalSpy load(&w, &frmDevices::LoadDevices), save(&w, &frmDevices::SaveDevices);

    // Cancelled: nothing is raised; the first dialog starts in the application folder.
    w.mnuDevices_Load->trigger();
    EXPECT_EQ(load.count(), 0);
    // The start folder and pattern are kept even though the dialog was cancelled, ready for the
    // next one.
    EXPECT_EQ(w.LastFileSpec, tempDir.path() + "/*.kxD");
    ASSERT_EQ(prompter.count(sim::ScriptedPrompter::Asked::FileDialog), 1);
    EXPECT_EQ(prompter.last()->prompt, "Load Devices from file");

    prompter.answerFile(tempPath("bench.kxD"));
    w.mnuDevices_Save->trigger();
    ASSERT_EQ(save.count(), 1);
    EXPECT_EQ(save[0][0].toString(), tempPath("bench.kxD"));
    EXPECT_EQ(prompter.last()->prompt, "Save Devices to file");
    EXPECT_EQ(prompter.last()->style, 1);
    // A chosen file replaces the remembered one, and saving and loading share this field.
    EXPECT_EQ(w.LastFileSpec, tempPath("bench.kxD"));

    prompter.answerFile(tempPath("other.kxD"));
    w.mnuDevices_Load->trigger();
    ASSERT_EQ(load.count(), 1);
    EXPECT_EQ(load[0][0].toString(), tempPath("other.kxD"));
}

TEST_F(DeviceContainerTest, ClosingOnlyHides) {
    frmDevices w;
    QSignalSpy unload(&w, &frmDevices::UnloadRequest);
    // Shown first, since the check for being hidden below would otherwise hold without close()
    // doing anything.
    w.show();
    // close() returns false because the window refuses the close event. It hides itself and leaves
    // the unloading to whoever receives the signal.
    EXPECT_FALSE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(unload.count(), 1);
}

TEST_F(DeviceContainerTest, ScrollBarRaisesItsValue) {
    frmDevices w;
    w.setSizeTwips(4100 + kBar, 9700);
    w.setScrollMax(7);
    // The left edge is the container's width less the bar and the margin of 100, as in the
    // arrangement; with these numbers it is 4000.
    w.placeScrollBar(9000, 4100 + kBar - kBar - 100, true);
    EXPECT_EQ(w.VScrollPos->maximum(), 7);
    QSignalSpy scroll(&w, &frmDevices::ScrollDevices);
    w.VScrollPos->setValue(3);
    ASSERT_EQ(scroll.count(), 1);
    EXPECT_EQ(scroll[0][0].toInt(), 3);
    // A smaller maximum clamps the value without a scroll of the user's.
    w.setScrollMax(2);
    // QScrollBar reports a value that its new maximum forces down like any other change. The
    // window has to hold that back, or the panels would be scrolled while being rearranged.
    EXPECT_EQ(w.VScrollPos->value(), 2);
    EXPECT_EQ(scroll.count(), 1);
}
