// The I2C master's panel takes the size of its GUI mode: on its first show
// (Easy, as created) and after every switch, the size and layout of a new
// panel first shown in that mode, inside the frame and as a window of its own.
#include "MainWindowTestSupport.h"
#include "clsI2C.h"
#include "kxMdiPanel.h"
#include "kxScreen.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace kx::test {
namespace {

class I2CPanelSizeTest : public MainWindowTest {
protected:
    // Room for the frame to hold the panel in either mode.
    void SetUp() override { kx::setScreenArea(QRect(0, 0, 1600, 1400)); }
    void TearDown() override {
        MainWindowTest::TearDown();
        kx::setScreenArea(QRect());
    }
    static void mode(QWidget *panel, bool pro) {
        panel->findChild<QAction *>(pro ? QStringLiteral("mnuGUI_Pro") : QStringLiteral("mnuGUI_Easy"))->trigger();
        settle();
    }
    // Lets every posted layout request run, nested ones included.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Where the panel's visible areas and lists lie, one text each.
    static QStringList layoutOf(QWidget *panel) {
        QStringList out;
        for (QWidget *w : panel->findChildren<QWidget *>()) {
            const QString name = w->objectName();
            if (w->isVisible() && (name.startsWith(QLatin1String("fr")) || name.startsWith(QLatin1String("lst"))))
                out << QStringLiteral("%1 %2,%3 %4x%5")
                           .arg(name)
                           .arg(w->mapTo(panel, QPoint()).x())
                           .arg(w->mapTo(panel, QPoint()).y())
                           .arg(w->width())
                           .arg(w->height());
        }
        return out;
    }
    // A new panel whose mode is chosen before its first show.
    std::unique_ptr<clsI2C> freshPanel(QWidget *parent, bool pro) {
        auto master = std::make_unique<clsI2C>();
        master->Init(0, 0, 0, parent, false);
        mode(master->F(), pro);
        master->Show();
        settle();
        return master;
    }
    // No gaps: the panel is as large as its layout asks.
    static void expectNoGaps(QWidget *panel) { EXPECT_EQ(panel->size(), kx::wholeSizeHint(panel)); }
    void expectSameAsFresh(clsI2C &master, QWidget *parent, bool pro) {
        SCOPED_TRACE(pro ? "Pro" : "Easy");
        QWidget *panel = master.F();
        ASSERT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->findChild<QWidget *>(QStringLiteral("frControls"))->isVisible(), pro);
        expectNoGaps(panel);
        const std::unique_ptr<clsI2C> fresh = freshPanel(parent, pro);
        EXPECT_EQ(kx::panelWindow(panel)->size(), kx::panelWindow(fresh->F())->size());
        EXPECT_EQ(layoutOf(panel), layoutOf(fresh->F()));
    }
};

TEST_F(I2CPanelSizeTest, FirstShowAndEverySwitchTakeTheSizeOfTheMode) {
    savePlainOptions();
    ASSERT_NO_FATAL_FAILURE(start());
    main->resize(1500, 1300);
    settle();

    // In the frame, shown from the toolbar.
    click("tbI2C");
    settle();
    clsI2C &framed = *main->I2C();
    ASSERT_TRUE(qobject_cast<QMdiSubWindow *>(kx::panelWindow(framed.F())));
    expectSameAsFresh(framed, main->mdiArea(), false);
    for (bool pro : {true, false, true}) {
        mode(framed.F(), pro);
        expectSameAsFresh(framed, main->mdiArea(), pro);
    }
    // Maximised, it keeps filling the area; restored, it takes the size of
    // the mode it shows then, not the one it had before the switch.
    auto *sub = static_cast<QMdiSubWindow *>(kx::panelWindow(framed.F()));
    for (bool pro : {false, true}) {
        SCOPED_TRACE(pro ? "maximised to Pro" : "maximised to Easy");
        sub->showMaximized();
        settle();
        const QSize maximised = sub->size();
        mode(framed.F(), pro);
        EXPECT_TRUE(sub->isMaximized());
        EXPECT_EQ(sub->size(), maximised);
        sub->showNormal();
        settle();
        expectSameAsFresh(framed, main->mdiArea(), pro);
    }

    // A window of its own.
    clsI2C alone;
    alone.Init();
    alone.Show();
    settle();
    expectSameAsFresh(alone, nullptr, false);
    for (bool pro : {true, false}) {
        mode(alone.F(), pro);
        expectSameAsFresh(alone, nullptr, pro);
    }
    alone.F()->showMaximized();
    settle();
    mode(alone.F(), true);
    alone.F()->showNormal();
    settle();
    expectSameAsFresh(alone, nullptr, true);
}

// On a screen lower than the Pro layout a window of its own scrolls it at
// the screen's height, and takes the Easy size again after a switch back
// (its areas then lie in the scrolled contents, with a child's margins).
TEST_F(I2CPanelSizeTest, WindowOfItsOwnOnALowScreen) {
    const QRect area(0, 0, 1280, 800);
    kx::setScreenArea(area);
    clsI2C alone;
    alone.Init();
    alone.Show();
    settle();
    QWidget *panel = alone.F();
    mode(panel, true);
    EXPECT_EQ(panel->height(), kx::roomOnScreen(kx::windowFrame(panel), area).height());
    EXPECT_GE(panel->width(), panel->findChild<QWidget *>(QStringLiteral("kxFormContents"))->minimumSizeHint().width());
    mode(panel, false);
    EXPECT_FALSE(panel->findChild<QWidget *>(QStringLiteral("frControls"))->isVisible());
    expectNoGaps(panel);
}

// A panel that starts from the settings file of a session left in a mode
// shows at the size of what the file shows.
TEST_F(I2CPanelSizeTest, StartFromSettingsFileTakesTheSizeOfItsLayout) {
    ASSERT_NO_FATAL_FAILURE(start());
    main->resize(1500, 1300);
    settle();
    for (QWidget *parent : {static_cast<QWidget *>(main->mdiArea()), static_cast<QWidget *>(nullptr)}) {
        for (bool pro : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(parent ? "framed" : "alone", pro ? "Pro" : "Easy").toStdString());
            {
                clsI2C previous;
                previous.Init();
                mode(previous.F(), pro);
                previous.Hide();  // saves its settings
            }
            clsI2C master;
            master.Init(0, 0, 0, parent, true);
            master.Show();
            settle();
            EXPECT_EQ(master.F()->findChild<QWidget *>(QStringLiteral("frControls"))->isVisible(), pro);
            expectNoGaps(master.F());
        }
    }
}

} // namespace
} // namespace kx::test
