// The rack's panels in its container window: arrangement, scrolling, caption,
// the user's resize, the close box and the menu's requests.
#include "DeviceTestSupport.h"

#include "gpib/rack/frmDevices.h"
#include "kxTwips.h"

#include <QAction>
#include <QScrollBar>
#include <QTimer>

using namespace kx;

namespace {

struct RackContainerTest : test::DeviceTest {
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
    // Removing a device keeps the scroll bar where it is.
    rack.Remove("D7");
    EXPECT_FALSE(panelShown(1));
    EXPECT_EQ(panelTop(3), 0);
    EXPECT_FALSE(container()->VScrollPos->isVisible());
    EXPECT_EQ(container()->windowTitle(), "6 ");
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
