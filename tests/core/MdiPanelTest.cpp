#include "clsCOMport.h"
#include "clsI2C.h"
#include "clsLIN.h"
#include "kxFakeWindowManager.h"
#include "QtPrinters.h"
#include "kxMdiPanel.h"
#include "kxScreen.h"
#include "kxTestFixture.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMainWindow>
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
    void asks(QSize size) {
        m_asks = size;
        updateGeometry();
    }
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

// A window manager tells back every size a shown window is asked for, in its
// turn. A panel in a window of its own, sized to its layout or to a size of
// the program's, asks for the size it keeps at once: capped to its screen,
// and one owned by a host to the work area below its frame, never first for
// a size it is then cut down from, which would come back after the one it
// keeps as a size nobody asked for.
TEST_F(MdiPanelTest, AWindowOfItsOwnIsAskedForTheSizeItKeepsAtOnce) {
    enum How { ToItsLayout, ToASizeOfTheProgramS };
    const struct {
        const char *name;
        bool owned;
        How how;
    } cases[] = {
        {"on its own, to its layout", false, ToItsLayout},
        {"on its own, to a size of the program's", false, ToASizeOfTheProgramS},
        {"owned by a host, to its layout", true, ToItsLayout},
        {"owned by a host, to a size of the program's", true, ToASizeOfTheProgramS},
    };
    const QRect testArea = kx::screenArea();
    const QRect low(0, 0, 1024, 600);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        kx::setScreenArea(low);
        FakeWindowManager wm;
        QMainWindow host;
        host.setGeometry(QRect(low.topLeft() + QPoint(wm.frame.left(), wm.frame.top()), QSize(400, 200)));
        host.show();
        AskingPanel panel(QSize(300, 200));
        attachPanel(&panel, c.owned ? &host : nullptr);
        panel.show();
        wm.frames(&panel);
        wm.frames(&host);
        processEvents();
        ASSERT_TRUE(panel.isWindow());
        wm.answersLate(&panel);
        const QSize tall(320, 900);
        if (c.how == ToItsLayout) {
            panel.asks(tall);
            resizeToLayout(&panel);
        } else {
            resizePanelTo(&panel, tall);
        }
        processEvents();
        const QList<QSize> asked = wm.takeAsked(&panel);
        EXPECT_EQ(asked, QList<QSize>{panel.size()});
        EXPECT_EQ(panel.width(), tall.width());
        EXPECT_LE(frameRect(&panel).bottom(), low.bottom());
        EXPECT_LT(panel.height(), tall.height());
    }
    kx::setScreenArea(testArea);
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
