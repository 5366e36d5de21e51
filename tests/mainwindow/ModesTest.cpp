// The communication modes against the tables of the toolbar and menu states,
// for the easy and the standard toolbar, driven by clicks on the real buttons.
#include "MainWindowTestSupport.h"
#include "clsCOMport.h"
#include "clsI2C.h"
#include "clsLIN.h"
#include "PtyPeer.h"
#include "SimRizIraBox.h"

#include <QComboBox>
#include <QTest>

namespace kx::test {
namespace {

const char *const kKeys[] = {"tbExit", "tbStopI2C", "tbStopLIN", "tbI2CComm", "tbLINComm",
                             "tbCOM",  "tbI2C",     "tbLIN",     "tbChipCommander"};

class ModesTest : public MainWindowTest {
protected:
    // Each button as shown (v), enabled (e) and pressed (p), "-" where not,
    // in the toolbar's order, one blank apart. A hidden button counts as
    // disabled; it gets its enabled state back when it is shown again.
    QString buttons() const {
        QStringList out;
        for (const char *key : kKeys) {
            QAction *a = main->Button(QLatin1String(key));
            out << QString(a->isVisible() ? 'v' : '-') + (a->isEnabled() ? 'e' : '-') + (a->isChecked() ? 'p' : '-');
        }
        return out.join(' ');
    }
    // Each communication menu as shown and enabled, then its Stop, master
    // and Chip Commander items as enabled (+) or not (-).
    QString menus() const {
        auto m = [this](const char *menuName, const char *stop, const char *master, const char *cmd) {
            QAction *top = menu(menuName)->menuAction();
            auto en = [this](const char *n) { return item(n)->isEnabled() ? '+' : '-'; };
            return QString(top->isVisible() ? 'v' : '-') + (top->isEnabled() ? 'e' : '-') + ':' + en(stop) +
                   en(master) + en(cmd);
        };
        return m("mnuI2CComm", "mnuI2CComm_Stop", "mnuI2CComm_I2CMaster", "mnuI2CComm_ChipCommander") + ' ' +
               m("mnuLINComm", "mnuLINComm_Stop", "mnuLINComm_LINMaster", "mnuLINComm_ChipCommander");
    }

    void startWith(bool easy) {
        saveOptions([easy](kxgui::frmOptions &o) {
            o.optToolbar[easy ? 0 : 1]->setChecked(true);
            o.optIcons[2]->setChecked(true);
            o.chkWarnLoggings[0]->setChecked(false);
            o.chkStartUpTip->setChecked(false);
        });
        ASSERT_NO_FATAL_FAILURE(start());
    }
};

struct Step {
    const char *action;  // a toolbar key, or a menu item's name
    const char *buttons;
    const char *menus;
    const char *commanderShown;  // "I2C", "LIN" or ""
};

class ModesTableTest : public ModesTest {
protected:
    void run(const std::vector<Step> &steps) {
        for (const Step &s : steps) {
            SCOPED_TRACE(s.action);
            if (QByteArray(s.action).startsWith("tb"))
                click(s.action);
            else if (*s.action)
                choose(s.action);
            EXPECT_EQ(buttons().toStdString(), s.buttons);
            EXPECT_EQ(menus().toStdString(), s.menus);
            EXPECT_EQ(shownCommanders().toStdString(), s.commanderShown);
        }
    }
    QString shownCommanders() const {
        return QString(cmdI2C()->isVisible() ? "I2C" : "") + (cmdLIN()->isVisible() ? "LIN" : "");
    }
};

//                       Exit StopI2C StopLIN I2CComm LINComm COM I2C LIN Cmd
TEST_F(ModesTableTest, StandardToolbar) {
    ASSERT_NO_FATAL_FAILURE(startWith(false));
    EXPECT_EQ(main->ToolbarImageList(), 0);
    run({
        {"", "--- --- v-- --- --- --- ve- ve- v--", "ve:-+- ve:-+-", ""},
        {"tbI2C", "--- ve- --- --- --- --- ve- v-- ve-", "ve:+++ v-:-+-", ""},
        {"tbI2C", "--- ve- --- --- --- --- ve- v-- ve-", "ve:+++ v-:-+-", ""},
        {"tbChipCommander", "--- ve- --- --- --- --- ve- v-- ve-", "ve:+++ v-:-+-", "I2C"},
        {"tbStopI2C", "--- v-- --- --- --- --- ve- ve- v--", "ve:-+- ve:-+-", ""},
        {"tbLIN", "--- --- ve- --- --- --- v-- ve- ve-", "v-:-+- ve:+++", ""},
        {"tbChipCommander", "--- --- ve- --- --- --- v-- ve- ve-", "v-:-+- ve:+++", "LIN"},
        {"tbStopLIN", "--- --- v-- --- --- --- ve- ve- v--", "ve:-+- ve:-+-", ""},
        // The menus lead to the same states.
        {"mnuI2CComm_I2CMaster", "--- ve- --- --- --- --- ve- v-- ve-", "ve:+++ v-:-+-", ""},
        {"mnuI2CComm_ChipCommander", "--- ve- --- --- --- --- ve- v-- ve-", "ve:+++ v-:-+-", "I2C"},
        {"mnuI2CComm_Stop", "--- v-- --- --- --- --- ve- ve- v--", "ve:-+- ve:-+-", ""},
        {"mnuLINComm_LINMaster", "--- --- ve- --- --- --- v-- ve- ve-", "v-:-+- ve:+++", ""},
        {"mnuLINComm_ChipCommander", "--- --- ve- --- --- --- v-- ve- ve-", "v-:-+- ve:+++", "LIN"},
        {"mnuLINComm_Stop", "--- --- v-- --- --- --- ve- ve- v--", "ve:-+- ve:-+-", ""},
    });
}

TEST_F(ModesTableTest, EasyToolbar) {
    ASSERT_NO_FATAL_FAILURE(startWith(true));
    EXPECT_EQ(main->ToolbarImageList(), 0);
    run({
        {"", "--- --- --- ve- ve- --- --- --- ---", "--:-+- --:-+-", ""},
        {"tbI2CComm", "--- ve- --- --- --- --- ve- --- v--", "--:-+- --:-+-", ""},
        {"tbI2C", "--- ve- --- --- --- --- ve- --- ve-", "--:+++ --:-+-", ""},
        {"tbChipCommander", "--- ve- --- --- --- --- ve- --- ve-", "--:+++ --:-+-", "I2C"},
        {"tbStopI2C", "--- --- --- ve- ve- --- --- --- ---", "--:-+- --:-+-", ""},
        {"tbLINComm", "--- --- ve- --- --- --- --- ve- v--", "--:-+- --:-+-", ""},
        {"tbLIN", "--- --- ve- --- --- --- --- ve- ve-", "--:-+- --:+++", ""},
        {"tbChipCommander", "--- --- ve- --- --- --- --- ve- ve-", "--:-+- --:+++", "LIN"},
        {"tbStopLIN", "--- --- --- ve- ve- --- --- --- ---", "--:-+- --:-+-", ""},
        // Stop in the set-up state: back to the two set-up buttons.
        {"tbI2CComm", "--- ve- --- --- --- --- ve- --- v--", "--:-+- --:-+-", ""},
        {"tbStopI2C", "--- --- --- ve- ve- --- --- --- ---", "--:-+- --:-+-", ""},
    });
}

// The hidden "COM-port" item sets the flags of a running I2C bus and shows no window.
TEST_F(ModesTest, HiddenComPortItemStartsI2CWithoutAWindow) {
    ASSERT_NO_FATAL_FAILURE(startWith(false));
    item("mnuI2CComm_COM")->trigger();
    EXPECT_TRUE(main->blnI2CMode);
    EXPECT_TRUE(main->I2CStarted());
    EXPECT_EQ(buttons().toStdString(), "--- ve- --- --- --- --- ve- v-- v--");
    EXPECT_EQ(menus().toStdString(), "ve:++- v-:-+-");
    EXPECT_FALSE(main->I2C()->F()->isVisible());
}

TEST_F(ModesTest, ShowingAMasterShowsItsPanelInsideTheFrame) {
    ASSERT_NO_FATAL_FAILURE(startWith(false));
    click("tbI2C");
    EXPECT_TRUE(main->I2C()->F()->isVisible());
    EXPECT_TRUE(main->I2C()->F()->parentWidget()->isVisible());
    click("tbStopI2C");
    EXPECT_FALSE(main->I2C()->F()->isVisible());
    click("tbLIN");
    EXPECT_TRUE(main->Lin()->F()->isVisible());
    click("tbStopLIN");
    EXPECT_FALSE(main->Lin()->F()->isVisible());
}

// Stop puts the master back on its serial target and closes the serial port,
// whatever the user chose on the panel.
TEST_F(ModesTest, StopReturnsTheMastersToTheirClosedSerialPorts) {
    sim::PtyPeer peer;
    ASSERT_TRUE(peer.isOpen());
    peer.mapToPort(1);
    sim::SimRizIraBox box;
    ASSERT_NO_FATAL_FAILURE(startWith(false));

    click("tbI2C");
    main->COM()->SetComPortAgain(1);
    QObject *comPort = main->COM()->MSComm().value<QObject *>();
    ASSERT_TRUE(comPort->property("PortOpen").toBool());
    main->I2C()->I2Ctarget(i2ctarget_USBHID);
    ASSERT_EQ(main->I2C()->CurrentTarget(), i2ctarget_USBHID);
    click("tbStopI2C");
    EXPECT_EQ(main->I2C()->CurrentTarget(), i2ctarget_com);
    EXPECT_FALSE(comPort->property("PortOpen").toBool());
    EXPECT_EQ(qobject_cast<QComboBox *>(main->COM()->GetCtrl("cmbPort").value<QObject *>())->currentIndex(), 0);

    // The LIN master's own port, opened on its panel first.
    sim::PtyPeer linPeer;
    ASSERT_TRUE(linPeer.isOpen());
    linPeer.mapToPort(2);
    click("tbLIN");
    auto *linPorts = main->Lin()->F()->findChild<QComboBox *>(QStringLiteral("cmbPort"));
    ASSERT_TRUE(linPorts);
    linPorts->setCurrentIndex(linPorts->findText(QStringLiteral("COM2")));
    QObject *linPort = main->Lin()->F()->findChild<QObject *>(QStringLiteral("MSComm"));
    ASSERT_TRUE(linPort);
    ASSERT_TRUE(linPort->property("PortOpen").toBool());
    main->Lin()->LinTarget(lintarget_USBhid);
    ASSERT_EQ(main->Lin()->LinTargetCurrent(), lintarget_USBhid);
    ASSERT_TRUE(linPort->property("PortOpen").toBool());
    click("tbStopLIN");
    EXPECT_EQ(main->Lin()->LinTargetCurrent(), lintarget_COM);
    EXPECT_FALSE(linPort->property("PortOpen").toBool());
    EXPECT_EQ(linPorts->currentIndex(), 0);
    EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
}

// The ports the user chose on the masters' panels open again at the next
// start: the program's Stop and its end close them and select "None", which
// is no choice of the user's, and the settings files keep the user's ports.
TEST_F(ModesTest, PortsTheUserChoseOpenAgainAtTheNextStart) {
    sim::PtyPeer i2cPeer, linPeer;
    ASSERT_TRUE(i2cPeer.isOpen() && linPeer.isOpen());
    i2cPeer.mapToPort(1);
    linPeer.mapToPort(2);
    ASSERT_NO_FATAL_FAILURE(startWith(false));
    auto portBox = [](QWidget *panel) { return panel->findChild<QComboBox *>(QStringLiteral("cmbPort")); };
    auto linPortOpen = [this] {
        return main->Lin()->F()->findChild<QObject *>(QStringLiteral("MSComm"))->property("PortOpen").toBool();
    };
    auto i2cPortOpen = [this] { return main->COM()->MSComm().value<QObject *>()->property("PortOpen").toBool(); };

    click("tbI2C");
    QTest::keyClick(portBox(main->I2C()->F()), Qt::Key_Down);  // COM1
    ASSERT_TRUE(i2cPortOpen());
    click("tbStopI2C");
    EXPECT_FALSE(i2cPortOpen());
    click("tbLIN");
    QTest::keyClick(portBox(main->Lin()->F()), Qt::Key_End);  // COM2
    ASSERT_TRUE(linPortOpen());
    click("tbStopLIN");
    EXPECT_FALSE(linPortOpen());
    choose("mnukxLib_Exit");
    ASSERT_TRUE(main->HasEnded());
    main.reset();
    flushDeletes();

    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_TRUE(i2cPortOpen());
    EXPECT_TRUE(linPortOpen());
    click("tbLIN");
    EXPECT_EQ(portBox(main->Lin()->F())->currentText(), QStringLiteral("COM2"));
    click("tbStopLIN");
    click("tbI2C");
    EXPECT_EQ(portBox(main->I2C()->F())->currentText(), QStringLiteral("COM1"));
    EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
}

// A commander already shown but lying behind the frame (or minimised) comes to
// the front and takes the focus, by the toolbar button and by the menu item.
TEST_F(ModesTest, ChipCommanderComesToTheFrontWhenAlreadyShown) {
    ASSERT_NO_FATAL_FAILURE(startWith(false));
    const struct {
        const char *master, *show, *stop;
        bool byMenu, minimised, lin;
    } cases[] = {
        {"tbI2C", "tbChipCommander", "tbStopI2C", false, false, false},
        {"tbI2C", "mnuI2CComm_ChipCommander", "tbStopI2C", true, true, false},
        {"tbLIN", "tbChipCommander", "tbStopLIN", false, true, true},
        {"tbLIN", "mnuLINComm_ChipCommander", "tbStopLIN", true, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.show);
        StubCommander *cmd = c.lin ? cmdLIN() : cmdI2C();
        click(c.master);
        cmd->show();
        if (c.minimised)
            cmd->showMinimized();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        if (c.byMenu)
            choose(c.show);
        else
            click(c.show);
        EXPECT_TRUE(QTest::qWaitForWindowActive(cmd));
        EXPECT_EQ(QApplication::activeWindow(), cmd);
        EXPECT_FALSE(cmd->isMinimized());
        click(c.stop);
    }
}

TEST_F(ModesTest, HexConverterItemStaysDisabledInEveryState) {
    ASSERT_NO_FATAL_FAILURE(startWith(false));
    QAction *hex = item("mnuTools_5180xHexConverter");
    for (const char *key : {"", "tbI2C", "tbStopI2C", "tbLIN", "tbStopLIN"}) {
        if (*key)
            click(key);
        EXPECT_FALSE(hex->isEnabled()) << key;
    }
}

} // namespace
} // namespace kx::test
