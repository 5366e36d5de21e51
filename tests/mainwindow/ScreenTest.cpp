// The frame on a small screen: it opens within the screen's work area, and a
// library panel taller than its client area is reached by scrolling, also
// when the panel's window is maximised.
#include "MainWindowTestSupport.h"
#include "clsI2C.h"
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

} // namespace
} // namespace kx::test
