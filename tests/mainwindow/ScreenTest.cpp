// The frame on a small screen: it opens within the screen's work area, and a
// library panel taller than its client area is reached by scrolling, also
// when the panel's window is maximised.
#include "MainWindowTestSupport.h"
#include "clsI2C.h"
#include "frmAbout.h"
#include "frmStartUpTip.h"
#include "kxFakeWindowManager.h"
#include "kxScreen.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

namespace kx::test {
namespace {

class ScreenTest : public MainWindowTest {
protected:
    const QRect testArea = screenArea();
    void TearDown() override {
        MainWindowTest::TearDown();
        setScreenArea(testArea);
    }
};

TEST_F(ScreenTest, FrameFitsTheScreenAndItsPanelsScroll) {
    const QRect area(0, 0, 1024, 600);
    setScreenArea(area);
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_LE(main->frameGeometry().width(), area.width());
    EXPECT_LE(main->frameGeometry().height(), area.height());
    EXPECT_TRUE(area.contains(main->frameGeometry())) << main->frameGeometry().x() << "," << main->frameGeometry().y();

    main->ShowI2CMaster();
    // Pro: the command areas make the panel taller than the area.
    main->I2C()->F()->findChild<QAction *>(QStringLiteral("mnuGUI_Pro"))->trigger();
    QCoreApplication::processEvents();
    QMdiArea *mdi = main->mdiArea();
    auto *sub = qobject_cast<QMdiSubWindow *>(main->I2C()->F()->parentWidget());
    ASSERT_TRUE(sub && sub->isVisible());
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "as opened");
        if (maximised)
            sub->showMaximized();
        QCoreApplication::processEvents();
        ASSERT_GT(sub->height(), mdi->viewport()->height()) << "the panel must be taller than the area";
        QScrollBar *bar = mdi->verticalScrollBar();
        EXPECT_TRUE(bar->isVisible());
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        EXPECT_LE(sub->geometry().bottom(), mdi->viewport()->rect().bottom());
        bar->setValue(bar->minimum());
        QCoreApplication::processEvents();
        EXPECT_GE(sub->geometry().top(), 0);
    }
}

// The start on the screens where the frame's title bar was seen cut off: the
// window manager frames the main window only at its first exposure, after
// its platform window was moved and resized. The frame lies at the top of
// the work area with its title bar, and the start-up tip and the About box,
// placed against it before they are framed themselves, lie on the screen.
TEST_F(ScreenTest, TheFrameFramedAtItsFirstExposureKeepsItsTitleBarOnTheScreen) {
    for (const QRect area : {QRect(0, 0, 1024, 768), QRect(0, 0, 1280, 800)}) {
        SCOPED_TRACE(area.width());
        setScreenArea(area);
        FakeWindowManager wm;
        ASSERT_NO_FATAL_FAILURE(start());
        wm.tell(main.get(), QEvent::Move);
        wm.tell(main.get(), QEvent::Resize);
        wm.frames(main.get());
        wm.tell(main.get(), QEvent::Expose);
        QCoreApplication::processEvents();
        const QRect frame = wm.frameOf(main.get());
        EXPECT_EQ(frame.topLeft(), area.topLeft());
        EXPECT_TRUE(area.contains(frame)) << frame.width() << "x" << frame.height();

        QEvent activation(QEvent::WindowActivate);
        QCoreApplication::sendEvent(main.get(), &activation);
        main->mnuHelp_Click(9);
        QCoreApplication::processEvents();
        for (QWidget *w : std::initializer_list<QWidget *>{main->StartUpTip(), main->About()}) {
            ASSERT_TRUE(w && w->isVisible());
            SCOPED_TRACE(w->windowTitle().toStdString());
            wm.frames(w);
            wm.tell(w, QEvent::Expose);
            QCoreApplication::processEvents();
            const QRect placed = wm.frameOf(w);
            EXPECT_TRUE(area.contains(placed)) << placed.x() << "," << placed.y();
        }
        main.reset();
        flushDeletes();
    }
}

// On a 1024x768 screen the I2C master switched to Pro lies within the
// frame's area from left to right, its title bar with the close box whole,
// also when it was moved to the right in Easy; the area scrolls it up and down.
TEST_F(ScreenTest, I2CMasterInProFitsTheWidthOfASmallFrame) {
    setScreenArea(QRect(0, 0, 1024, 768));
    ASSERT_NO_FATAL_FAILURE(start());
    main->ShowI2CMaster();
    QCoreApplication::processEvents();
    QWidget *panel = main->I2C()->F();
    QMdiArea *mdi = main->mdiArea();
    auto *sub = qobject_cast<QMdiSubWindow *>(panel->parentWidget());
    ASSERT_TRUE(sub && sub->isVisible());
    for (int movedBy : {0, 300}) {
        SCOPED_TRACE(movedBy);
        panel->findChild<QAction *>(QStringLiteral("mnuGUI_Easy"))->trigger();
        QCoreApplication::processEvents();
        sub->move(movedBy, 0);
        panel->findChild<QAction *>(QStringLiteral("mnuGUI_Pro"))->trigger();
        QCoreApplication::processEvents();
        const QRect view = mdi->viewport()->rect();
        EXPECT_GE(sub->geometry().left(), view.left());
        EXPECT_LE(sub->geometry().right(), view.right()) << sub->width() << " wide in " << view.width();
        EXPECT_FALSE(mdi->horizontalScrollBar()->isVisible());
        EXPECT_TRUE(mdi->verticalScrollBar()->isVisible()) << "Pro is taller than this area";
    }
}

// Stop I2C with the area scrolled down to the lower part of a panel in Pro:
// the emptied area shows no scroll bar, and the panel shown again can be
// scrolled through as before.
TEST_F(ScreenTest, StopI2CLeavesNoScrollBarBehind) {
    setScreenArea(QRect(0, 0, 1024, 600));
    saveOptions([](kxgui::frmOptions &o) { o.chkWarnLoggings[0]->setChecked(false); });
    ASSERT_NO_FATAL_FAILURE(start());
    choose("mnuI2CComm_I2CMaster");
    QCoreApplication::processEvents();
    main->I2C()->F()->findChild<QAction *>(QStringLiteral("mnuGUI_Pro"))->trigger();
    QCoreApplication::processEvents();
    QMdiArea *mdi = main->mdiArea();
    QScrollBar *bar = mdi->verticalScrollBar();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(bar->isVisible());
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        choose("mnuI2CComm_Stop");
        QCoreApplication::processEvents();
        ASSERT_FALSE(main->I2C()->F()->isVisible());
        EXPECT_FALSE(bar->isVisible()) << "range " << bar->minimum() << " to " << bar->maximum();
        EXPECT_FALSE(mdi->horizontalScrollBar()->isVisible());
        choose("mnuI2CComm_I2CMaster");
        QCoreApplication::processEvents();
    }
}

} // namespace
} // namespace kx::test
