#include "clsCOMport.h"
#include "clsI2C.h"
#include "clsLIN.h"
#include "kxMdiPanel.h"
#include "kxTestFixture.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QSignalSpy>
#include <functional>

namespace kx::test {
namespace {

class MdiPanelTest : public KxTest {
protected:
    void SetUp() override {
        frame.resize(800, 600);
        frame.show();
    }
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    QMdiArea frame;
};

// A panel that, like the library's panels, only hides on a close.
class HidingPanel : public QWidget {
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent *e) override {
        ++closes;
        e->ignore();
        hide();
    }
};

// A panel whose layout asks for more room than it must have.
class AskingPanel : public QWidget {
public:
    explicit AskingPanel(QSize asks) : m_asks(asks) {}
    QSize sizeHint() const override { return m_asks; }
    QSize minimumSizeHint() const override { return {100, 100}; }

private:
    QSize m_asks;
};

// Sized to its layout, a panel takes the room the area really has: a scroll
// bar that another sub-window brings up takes its share too, so the panel's
// right edge with its title buttons, or its lower edge, never lies under it
// and the area needs no bar in the panel's other direction.
TEST_F(MdiPanelTest, ResizeToLayoutLeavesRoomForTheBarAnotherSubWindowBringsUp) {
    const struct {
        const char *name;
        QSize other, asks;
        bool vertical;
    } cases[] = {
        {"a tall sub-window, a wide panel", {200, 1500}, {3000, 300}, true},
        {"a wide sub-window, a tall panel", {1500, 100}, {300, 3000}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QMdiArea area;
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        area.resize(800, 600);
        area.show();
        auto *other = new QWidget;
        other->setMinimumSize(c.other);
        QMdiSubWindow *otherSub = area.addSubWindow(other);
        otherSub->show();
        otherSub->move(0, 0);
        auto *panel = new AskingPanel(c.asks);
        QMdiSubWindow *sub = attachPanel(panel, &area);
        panel->show();
        sub->move(0, 0);
        resizeToLayout(panel);
        processEvents();
        QScrollBar *bar = c.vertical ? area.verticalScrollBar() : area.horizontalScrollBar();
        QScrollBar *across = c.vertical ? area.horizontalScrollBar() : area.verticalScrollBar();
        ASSERT_TRUE(bar->isVisible());
        EXPECT_FALSE(across->isVisible());
        const QRect view = area.viewport()->rect();
        EXPECT_LE(sub->geometry().right(), view.right());
        EXPECT_LE(sub->geometry().bottom(), view.bottom());
    }
}

TEST_F(MdiPanelTest, SubWindowFollowsThePanelsShowHideCloseAndDestruction) {
    auto *panel = new HidingPanel;
    panel->setWindowTitle(QStringLiteral("Panel"));
    panel->hide();
    QMdiSubWindow *sub = attachPanel(panel, &frame);
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->widget(), panel);
    EXPECT_EQ(sub->mdiArea(), &frame);
    EXPECT_FALSE(sub->isVisible());
    EXPECT_EQ(attachPanel(panel, &frame), sub) << "a second attach keeps the sub-window";
    EXPECT_EQ(frame.subWindowList().size(), 1);

    panel->show();
    EXPECT_TRUE(sub->isVisible());
    EXPECT_TRUE(panel->isVisible());
    panel->hide();
    EXPECT_FALSE(sub->isVisible());
    panel->show();

    sub->close();  // the sub-window's close box asks the panel
    EXPECT_EQ(panel->closes, 1);
    EXPECT_FALSE(sub->isVisible());
    processEvents();
    ASSERT_EQ(frame.subWindowList().size(), 1) << "closing only hides";

    QPointer<QMdiSubWindow> guard(sub);
    delete panel;
    flushDeletes();
    EXPECT_FALSE(guard);
    EXPECT_TRUE(frame.subWindowList().isEmpty());
}

// A frame that goes with its panels inside takes them along. The panel's
// children go while the sub-window is already half destroyed, so nothing of
// the sub-window may still listen to the panel then.
TEST_F(MdiPanelTest, AFrameGoingWithItsPanelsTakesThemAlong) {
    auto *area = new QMdiArea;
    area->resize(400, 300);
    area->show();
    QPointer<QWidget> shown = new HidingPanel;
    QPointer<QWidget> hidden = new HidingPanel;
    for (QWidget *panel : {shown.data(), hidden.data()}) {
        auto *layout = new QHBoxLayout(panel);
        layout->addWidget(new QLineEdit);
        panel->hide();
        attachPanel(panel, area);
    }
    shown->show();
    QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow *>(kx::panelWindow(shown));
    ASSERT_TRUE(sub);
    delete area;
    flushDeletes();
    EXPECT_FALSE(shown);
    EXPECT_FALSE(hidden);
    EXPECT_FALSE(sub);
}

TEST_F(MdiPanelTest, OtherParentsGetTheirOwnWindow) {
    QWidget owner;
    auto *panel = new QWidget;
    EXPECT_EQ(attachPanel(panel, &owner), nullptr);
    EXPECT_EQ(panel->parentWidget(), &owner);
    EXPECT_TRUE(panel->isWindow());

    // Moving into a frame and out again leaves no empty sub-window behind.
    attachPanel(panel, &frame);
    EXPECT_FALSE(panel->isWindow());
    attachPanel(panel, &owner);
    flushDeletes();
    EXPECT_TRUE(frame.subWindowList().isEmpty());
    EXPECT_TRUE(panel->isWindow());
}

// Every facade puts its panel into the frame hidden, and its close box only
// raises the facade's UnloadRequest.
TEST_F(MdiPanelTest, FacadePanelsBecomeHiddenSubWindows) {
    clsCOMport com;
    clsI2C i2c;
    clsLIN lin;
    struct Case {
        const char *name;
        QObject *facade;
        std::function<void()> init;
        std::function<void()> show;
    };
    const Case cases[] = {
        {"serial", &com,
         [&] { com.Init(comPort_COM1, &frame); },
         [&] { com.Show(); }},
        {"I2C", &i2c,
         [&] { i2c.Init(0, 0, 0, &frame, false); },
         [&] { i2c.Show(); }},
        {"LIN", &lin,
         [&] { lin.Init(&frame, false); },
         [&] { lin.Show(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = frame.subWindowList().size();
        c.init();
        ASSERT_EQ(frame.subWindowList().size(), before + 1);
        QMdiSubWindow *sub = frame.subWindowList().last();
        QWidget *panel = sub->widget();
        ASSERT_TRUE(panel);
        EXPECT_FALSE(sub->isVisible());
        c.show();
        EXPECT_TRUE(sub->isVisible());
        EXPECT_TRUE(panel->isVisible());

        QSignalSpy unload(c.facade, SIGNAL(UnloadRequest()));
        sub->close();
        EXPECT_EQ(unload.count(), 1);
        EXPECT_FALSE(sub->isVisible());
        processEvents();
        EXPECT_TRUE(frame.subWindowList().contains(sub));
    }
}

} // namespace
} // namespace kx::test
