// The start-up tip, the about box, the splash and the placement of windows.
#include "MainWindowTestSupport.h"
#include "frmAbout.h"
#include "frmSplash.h"
#include "frmStartUpTip.h"
#include "kxCenterChild.h"
#include "kxControls.h"
#include "kxScreen.h"
#include "kxTwips.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>

namespace kx::test {
namespace {

class SmallWindowsTest : public MainWindowTest {
protected:
    void activate() {
        QEvent e(QEvent::WindowActivate);
        QCoreApplication::sendEvent(main.get(), &e);
    }
    QStringList disabledTopLevel() const {
        QStringList off;
        for (const char *m : {"mnukxLib", "mnuI2CComm", "mnuLINComm", "mnuZEPH_Main", "mnuTools", "mnuHELP_Main"})
            if (!menu(m)->menuAction()->isEnabled())
                off << m;
        for (const char *key : {"tbI2CComm", "tbLINComm", "tbI2C", "tbLIN"})
            if (!main->Button(key)->isEnabled())
                off << key;
        if (!toolbar()->isEnabled())
            off << "tbTools";
        return off;
    }
};

// How the tip ends: its OK button or its close box.
class StartUpTipTest : public SmallWindowsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StartUpTipTest, ShownOnceAtFirstActivationWithMenusOffUntilItEnds) {
    saveOptions([](kxgui::frmOptions &o) { o.optToolbar[1]->setChecked(true); });
    ASSERT_NO_FATAL_FAILURE(start(false));
    const QStringList before = disabledTopLevel();
    ASSERT_FALSE(main->StartUpTip());
    main->show();
    activate();
    QPointer<kxgui::frmStartUpTip> tip = main->StartUpTip();
    ASSERT_TRUE(tip);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->windowTitle(), "Start Up Tip");
    const QStringList offWithTip{"mnukxLib",  "mnuI2CComm", "mnuLINComm", "mnuZEPH_Main",
                                 "mnuTools",  "mnuHELP_Main", "tbI2CComm", "tbLINComm",
                                 "tbI2C",     "tbLIN",        "tbTools"};
    const QStringList off = disabledTopLevel();
    EXPECT_EQ(QSet<QString>(off.begin(), off.end()), QSet<QString>(offWithTip.begin(), offWithTip.end()));

    if (GetParam())
        tip->OKButton->click();
    else
        tip->close();
    flushDeletes();
    EXPECT_FALSE(tip);
    EXPECT_EQ(disabledTopLevel(), before);

    activate();
    EXPECT_FALSE(main->StartUpTip()) << "shown once per run";
}

INSTANTIATE_TEST_SUITE_P(Ends, StartUpTipTest, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "OKButton" : "CloseBox"; });

// Enter and Escape close the tip and the about box as their OK buttons do,
// also while the OK button has the focus.
TEST_F(SmallWindowsTest, EnterAndEscapeCloseTheTipAndTheAboutBox) {
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape)}) {
        for (const bool onButton : {false, true}) {
            SCOPED_TRACE(testing::Message() << "key " << key << (onButton ? " on OK" : " on the window"));
            QPointer<kxgui::frmStartUpTip> tip = new kxgui::frmStartUpTip;
            bool tipClosed = false;
            QObject::connect(tip, &kxgui::frmStartUpTip::Closed, [&tipClosed] { tipClosed = true; });
            QPointer<kxgui::frmAbout> about = new kxgui::frmAbout(QStringLiteral("S.4.0.0"), QStringLiteral("x"));
            tip->show();
            about->show();
            QTest::keyClick(onButton ? static_cast<QWidget *>(tip->OKButton) : tip.data(), Qt::Key(key));
            QTest::keyClick(onButton ? static_cast<QWidget *>(about->cmdOK) : about.data(), Qt::Key(key));
            flushDeletes();
            EXPECT_TRUE(tipClosed);
            EXPECT_FALSE(tip);
            EXPECT_FALSE(about);
            delete tip.data();
            delete about.data();
        }
    }
    // Other keys leave them open.
    kxgui::frmStartUpTip tip;
    tip.show();
    QTest::keyClick(&tip, Qt::Key_A);
    EXPECT_TRUE(tip.isVisible());
}

TEST_F(SmallWindowsTest, StartUpTipOnlyWithItsOption) {
    saveOptions([](kxgui::frmOptions &o) { o.chkStartUpTip->setChecked(false); });
    ASSERT_NO_FATAL_FAILURE(start());
    activate();
    EXPECT_FALSE(main->StartUpTip());
    EXPECT_TRUE(toolbar()->isEnabled());
}

TEST_F(SmallWindowsTest, SplashAndAboutShowTheVersions) {
    const QString lib = kxgui::utiLib().GetkxLibVersion(false);
    kxgui::frmSplash splash(QStringLiteral("S.2.0.5"), QStringLiteral("I2C, LIN, Small Version"));
    EXPECT_EQ(splash.lblVersion->text(), "Version: S.2.0.5");
    EXPECT_EQ(splash.lblkxLibVersion->text(), "kxLib version: " + lib);
    EXPECT_EQ(splash.lblVersionText->text(), "I2C, LIN, Small Version");
    EXPECT_EQ(splash.lblProductName[0]->text(), "ZEPH-5180x Evaluation Kit GUI");
    EXPECT_EQ(splash.lblCompanyProduct->text(), "Norbeck");
    EXPECT_EQ(splash.lblkxLibVersion->x(), splash.lblVersion->x());

    kxgui::frmAbout about(QStringLiteral("S.2.0.5"), QStringLiteral("I2C, LIN, Small Version"));
    EXPECT_EQ(about.windowTitle(), "About ZEPH-5180x Evaluation Kit GUI");
    EXPECT_EQ(about.lblTitle->text(), "ZEPH-5180x Evaluation Kit GUI, I2C, LIN, Small Version");
    EXPECT_EQ(about.lblVersion[0]->text(), "Version: S.2.0.5");
    EXPECT_EQ(about.lblVersion[1]->text(), "kxLib version: " + lib);
    EXPECT_EQ(about.lblVersion[1]->x(), about.lblVersion[0]->x());
}

TEST_F(SmallWindowsTest, AboutLinksOpenTheirPages) {
    kxgui::frmAbout about(QStringLiteral("S.4.0.0"), QStringLiteral("I2C, LIN, Small Version"));
    about.show();
    for (QLabel *line : about.Label2)
        QTest::mouseClick(line, Qt::LeftButton);
    QTest::mouseClick(about.Label3, Qt::LeftButton);
    QTest::mouseClick(about.picIcon, Qt::LeftButton);
    QList<QUrl> expected(6, QUrl(QLatin1String(kxgui::frmAbout::kReaderVendorUrl)));
    expected << QUrl(QLatin1String(kxgui::frmAbout::kMakerUrl)) << QUrl(QLatin1String(kxgui::frmAbout::kFormerMakerUrl));
    EXPECT_EQ(desktop.opened, expected);
    EXPECT_TRUE(prompter.asked().isEmpty());
}

TEST_F(SmallWindowsTest, SystemInformationToolFromItsSettingOrTheMessage) {
    QSettings settings(QStringLiteral("ZEPH"), QStringLiteral("kxlib3"));
    settings.remove(QStringLiteral("SystemInformation/Path"));
    settings.sync();
    kxgui::frmAbout about(QStringLiteral("S.4.0.0"), QStringLiteral("x"));
    about.cmdSysInfo->click();
    EXPECT_TRUE(desktop.started.isEmpty());
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList{"System Information Is Unavailable At This Time. Make sure you "
                                                  "have the rights to view the System Information."});
    EXPECT_EQ(prompter.last()->title, "ZEPH-5180x Evaluation Kit GUI");

    // A value stored with its closing zero reads without it.
    settings.setValue(QStringLiteral("SystemInformation/Path"), QStringLiteral("/usr/bin/sysinfo-tool") + QChar(0));
    settings.sync();
    QString value;
    EXPECT_TRUE(about.GetKeyValue(kxgui::frmAbout::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO",
                                  "PATH", value));
    EXPECT_EQ(value, "/usr/bin/sysinfo-tool");
    value = "old";
    EXPECT_FALSE(about.GetKeyValue(kxgui::frmAbout::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools Location",
                                   "MSINFO", value));
    EXPECT_TRUE(value.isEmpty());

    prompter.clear();
    about.cmdSysInfo->click();
    EXPECT_EQ(desktop.started, QStringList{"/usr/bin/sysinfo-tool"});
    EXPECT_TRUE(prompter.asked().isEmpty());

    // A tool that does not start gives the message once.
    desktop.starts = false;
    about.cmdSysInfo->click();
    EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 1);
    settings.remove(QStringLiteral("SystemInformation/Path"));
}

TEST_F(SmallWindowsTest, AboutFromTheHelpMenuIsOneBoxPlacedAfterItIsShown) {
    ASSERT_NO_FATAL_FAILURE(start());
    QAction *aboutItem = qobject_cast<QAction *>(ctrlArrayElement(main.get(), "mnuHelp", 9));
    ASSERT_TRUE(aboutItem);
    aboutItem->trigger();
    QPointer<kxgui::frmAbout> box = main->About();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->lblVersion[0]->text(), "Version: " + main->strVersion);
    aboutItem->trigger();
    EXPECT_EQ(main->About(), box.data());
    box->cmdOK->click();
    flushDeletes();
    EXPECT_FALSE(box);
}

// Left and top in twips for parent and child sizes, before the screen rule.
struct CenterCase {
    double pw, ph, cw, ch;
    int left, top;
};

TEST(CenterChildTest, FormulaTable) {
    const CenterCase cases[] = {
        {9000, 6000, 3000, 2000, 3000, 1000},
        {6000, 4000, 6000, 4000, 0, -1000},          // equal sizes
        {3000, 2000, 5001, 3001, -1000, -1500},      // larger child: negative, truncated toward zero
        {3001, 2001, 3000, 2000, 0, -1000},          // a half twip truncates
        {3003, 2003, 3000, 2000, 1, -999},
        {4000, 3000, 4000.5, 3000.5, 0, -1000},      // -0.5 rounds to even 0
        {4000, 3000, 3998.5, 2998.5, 1, -999},       // 1.5 rounds to 2
        {70000, 4000, 0, 0, 32767 + 1, 0},           // beyond 16 bits: overflow
    };
    for (const CenterCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph << " " << c.cw << "x" << c.ch);
        if (c.left > 32767) {
            EXPECT_EQ(errorOf([&] { kxgui::centerChildTwips(c.pw, c.ph, c.cw, c.ch); }), errOverflow);
            continue;
        }
        const kxgui::TwipsPosition p = kxgui::centerChildTwips(c.pw, c.ph, c.cw, c.ch);
        EXPECT_EQ(p.left, c.left);
        EXPECT_EQ(p.top, c.top);
    }
}

TEST(CenterChildTest, ScreenRuleKeepsTheTitleBarVisible) {
    const QRect screen(0, 0, 1280, 1024);
    EXPECT_EQ(kx::placeOnScreen({100, -67}, {400, 300}, screen), QPoint(100, 0));
    EXPECT_EQ(kx::placeOnScreen({-50, 200}, {400, 300}, screen), QPoint(0, 200));
    EXPECT_EQ(kx::placeOnScreen({1200, 900}, {400, 300}, screen), QPoint(880, 724));
    EXPECT_EQ(kx::placeOnScreen({300, 200}, {400, 300}, screen), QPoint(300, 200));
    // Larger than the screen: the top-left corner stays on it.
    EXPECT_EQ(kx::placeOnScreen({-200, -200}, {2000, 1500}, screen), QPoint(0, 0));
    // On a second screen to the right.
    EXPECT_EQ(kx::placeOnScreen({100, 100}, {400, 300}, QRect(1280, 0, 1920, 1080)), QPoint(1280, 100));
}

// A window the window system has not framed yet is placed by its client area:
// the frame's margins (estimated until they are known) lie around it, and the
// frame's top, its title bar, lies on the screen's work area.
TEST(CenterChildTest, ClientAreaLeavesTheTitleBarOnTheScreen) {
    const QMargins frame(1, 20, 1, 5);
    const QRect screen(0, 0, 1024, 768);
    const struct {
        QPoint frameAt;
        QSize client;
        QRect area, expected;
    } cases[] = {
        {{100, 2}, {300, 500}, screen, {101, 22, 300, 500}},     // below its title bar
        {{100, -67}, {300, 500}, screen, {101, 20, 300, 500}},   // above the screen: the frame's top on it
        {{900, 600}, {300, 500}, screen, {723, 263, 300, 500}},  // beyond the lower right: within
        {{-40, -40}, {1100, 900}, screen, {1, 20, 1100, 900}},   // larger than the screen
        {{100, 0}, {300, 500}, QRect(0, 30, 1024, 738), {101, 50, 300, 500}},  // a panel above the work area
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.frameAt.x() << "," << c.frameAt.y());
        EXPECT_EQ(kx::clientOnScreen(c.frameAt, c.client, frame, c.area), c.expected);
    }
}

TEST_F(SmallWindowsTest, CenterChildPlacesInScreenCoordinates) {
    QWidget parent, child;
    parent.resize(kx::twipsToPixels(9000), kx::twipsToPixels(9000));
    parent.move(200, 150);
    child.resize(kx::twipsToPixels(3000), kx::twipsToPixels(3000));
    ASSERT_NO_FATAL_FAILURE(start(false));
    main->CenterChild(&parent, &child);
    // 3000 twips left, 3000 - 1000 twips down, whatever the parent's own position.
    EXPECT_EQ(child.pos(), QPoint(kx::twipsToPixels(3000), kx::twipsToPixels(2000)));

    // A child that would go above the screen keeps its title bar on it.
    child.resize(kx::twipsToPixels(9000), kx::twipsToPixels(9000));
    main->CenterChild(&parent, &child);
    EXPECT_EQ(child.pos().y(), parent.screen()->availableGeometry().top());
}

// A frame across very wide screens: its own windows' places overflow 16 bits of
// twips. Each caller keeps the program running and the window on the screen.
TEST_F(SmallWindowsTest, PlacesBeyondSixteenBitsKeepTheWindowOnTheScreen) {
    const int wide = kx::twipsToPixels(90000);
    ASSERT_NO_FATAL_FAILURE(start(false));
    main->resize(wide, 700);
    QWidget probe;
    probe.resize(300, 200);
    EXPECT_EQ(errorOf([&] { main->CenterChild(main.get(), &probe); }), errOverflow);

    struct Case {
        const char *caller;
        std::function<void()> open;
        std::function<QWidget *()> placed;
    };
    const Case cases[] = {
        {"start-up tip", [&] { activate(); }, [&]() -> QWidget * { return main->StartUpTip(); }},
        {"options", [&] { choose("mnuTools_Options"); }, [&]() -> QWidget * { return main->Options(); }},
        {"about box", [&] { main->mnuHelp_Click(9); }, [&]() -> QWidget * { return main->About(); }},
    };
    const QRect screen = kx::screenArea(main.get());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caller);
        EXPECT_NO_THROW(c.open());
        QWidget *w = c.placed();
        ASSERT_TRUE(w);
        // Far to the right of the frame's centre, so at the screen's right edge
        // (a window placed before it is shown may grow when it is laid out).
        EXPECT_TRUE(screen.contains(w->pos())) << w->x() << "," << w->y();
        EXPECT_GT(w->x(), screen.center().x() - w->width()) << w->x();
    }
    // A Tools window inside the frame opens all the same.
    EXPECT_NO_THROW(choose("mnuTools_5180xTranslator"));
    EXPECT_TRUE(main->Translator());
}

// Two public members of the frame that do nothing.
TEST_F(SmallWindowsTest, GetMnuAndAddMnuReturnEmptyAndChangeNoMenu) {
    ASSERT_NO_FATAL_FAILURE(start(false));
    auto menus = [&] {
        QStringList out;
        for (QAction *a : main->findChildren<QAction *>())
            out << a->objectName() + "=" + a->text() + (a->isEnabled() ? "+" : "-");
        return out;
    };
    const QStringList before = menus();
    EXPECT_FALSE(main->GetMnu(QVariant(1)).isValid());
    EXPECT_FALSE(main->AddMnu(QVariant("mnuTools"), QStringLiteral("&New"), QVariant(3)).isValid());
    EXPECT_FALSE(main->GetMnu(QVariant()).isValid());
    EXPECT_EQ(menus(), before);
}

} // namespace
} // namespace kx::test
