// A window chosen again from the menu or the toolbar comes to the front and
// becomes the active one, also when another window covers it: the master
// panels inside the frame, and the options, the about boxes outside it.
#include "MainWindowTestSupport.h"
#include "clsI2C.h"
#include "clsLIN.h"
#include "core/windows/frmAbout.h"
#include "frmAbout.h"
#include "kxControls.h"
#include "kxMdiPanel.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace kx::test {
namespace {

class WindowsToFrontTest : public MainWindowTest {
protected:
    void startPlain() {
        saveOptions([](kxgui::frmOptions &o) {
            o.optToolbar[1]->setChecked(true);
            o.chkWarnLoggings[0]->setChecked(false);
            o.chkStartUpTip->setChecked(false);
        });
        ASSERT_NO_FATAL_FAILURE(start());
    }
    // Chooses a toolbar button or, for a name starting "mnu", a menu item.
    void chooseAgain(const char *what) {
        if (QLatin1String(what).startsWith(QLatin1String("mnu")))
            choose(what);
        else
            click(what);
    }
};

TEST_F(WindowsToFrontTest, MasterPanelCoveredByTheTranslatorComesForward) {
    ASSERT_NO_FATAL_FAILURE(startPlain());
    QMdiArea *area = main->mdiArea();
    const struct {
        const char *show, *again, *stop;
        bool lin;
    } cases[] = {
        {"tbI2C", "tbI2C", "tbStopI2C", false},
        {"tbI2C", "mnuI2CComm_I2CMaster", "tbStopI2C", false},
        {"tbLIN", "tbLIN", "tbStopLIN", true},
        {"tbLIN", "mnuLINComm_LINMaster", "tbStopLIN", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.again);
        click(c.show);
        QWidget *panel = c.lin ? main->Lin()->F() : main->I2C()->F();
        auto *sub = qobject_cast<QMdiSubWindow *>(kx::panelWindow(panel));
        ASSERT_TRUE(sub);
        ASSERT_EQ(area->activeSubWindow(), sub);
        choose("mnuTools_5180xTranslator");
        ASSERT_NE(area->activeSubWindow(), sub);
        chooseAgain(c.again);
        EXPECT_EQ(area->activeSubWindow(), sub);
        EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), sub);
        sub->showMinimized();
        chooseAgain(c.again);
        EXPECT_FALSE(sub->isMinimized());
        EXPECT_EQ(area->activeSubWindow(), sub);
        click(c.stop);
    }
}

TEST_F(WindowsToFrontTest, DialogChosenAgainBecomesTheActiveWindow) {
    ASSERT_NO_FATAL_FAILURE(startPlain());
    click("tbLIN");  // its panel's Help menu opens the library's about box
    auto libraryAbout = [this] {
        main->Lin()->F()->findChild<QAction *>(QStringLiteral("mnuHelp_About"))->trigger();
        return static_cast<QWidget *>(kx::sharedAboutBox());
    };
    auto programAbout = [this] {
        qobject_cast<QAction *>(ctrlArrayElement(main.get(), "mnuHelp", 9))->trigger();
        return static_cast<QWidget *>(main->About());
    };
    auto options = [this] {
        choose("mnuTools_Options");
        return static_cast<QWidget *>(main->Options());
    };
    const struct {
        const char *name;
        std::function<QWidget *()> open;
    } cases[] = {{"options", options}, {"program about box", programAbout}, {"library about box", libraryAbout}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *window = c.open();
        ASSERT_TRUE(window);
        ASSERT_TRUE(window->isVisible());
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        EXPECT_EQ(c.open(), window) << "one window";
        // A dialog of the frame counts as active with the frame: wait for the window itself.
        EXPECT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }));
        window->close();
    }
}

} // namespace
} // namespace kx::test
