// The master with a fake window in place of its panel: frames to the simulated
// slave, the bit engine on pin target controls, what the master shows and what
// it does with the window's requests, all without creating an I2C window.
#include "I2CTestSupport.h"

#include "SimI2CPanel.h"
#include "SimI2CPinWindow.h"
#include "SimRizIraBox.h"
#include "buses/i2c/I2CPanel.h"
#include "kxControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QSignalSpy>

using namespace kx::test;
using kx::sim::SimI2CPanel;

class I2CMasterWithoutWindowTest : public I2CMasterTest {
protected:
    QStringList lifeCalls;        // the panel's Destroy, unload and saveSettings, in order
    SimI2CPanel *panel = nullptr; // the newest; owned by the master
    int panelsMade = 0;

    void SetUp() override {
        // The maker has to be in place before the base SetUp, because the master asks for its
        // panel in there; the first test finds one panel already made when its body starts.
        kx::i2c::setPanelMaker([this] {
            ++panelsMade;
            panel = new SimI2CPanel(&lifeCalls);
            return panel;
        });
        I2CMasterTest::SetUp();
    }
    void TearDown() override {
        // The maker captures this fixture, so it is cleared once the base has finished and cannot
        // be called after the fixture is gone.
        I2CMasterTest::TearDown();
        kx::i2c::setPanelMaker({});
    }

    static int i2cWindows() {
        int n = 0;
        // allWidgets also lists hidden windows and child widgets, so a panel that was created but
        // never shown would be counted too.
        for (QWidget *w : QApplication::allWidgets())
            n += w->objectName() == QLatin1String("frmI2C");
        return n;
    }
};

TEST_F(I2CMasterWithoutWindowTest, InitSetsUpTheFakeWindowAndChoosesTheSerialTargetThroughIt) {
    EXPECT_EQ(i2cWindows(), 0);
    EXPECT_EQ(panelsMade, 1);
    EXPECT_EQ(master->F(), panel);
    EXPECT_EQ(panel->owner, master.get());
    EXPECT_FALSE(panel->loadSettings);
    EXPECT_EQ(master->CurrentTarget(), i2ctarget_com);
    // A list with one entry also shows that the target was set on the window once, not set and
    // then corrected.
    EXPECT_EQ(panel->targets, QList<int>{i2ctarget_com});
    EXPECT_TRUE(panel->marks[1]);
    EXPECT_TRUE(panel->busControlsEnabled);
    EXPECT_TRUE(panel->comSettingsShown);
    // Index 0 is the timeout, 1 the init delay and 2 the start delay, as the setting requests test
    // below confirms through the master's getters.
    EXPECT_EQ((QStringList{panel->settings[0], panel->settings[1], panel->settings[2]}), (QStringList{"10", "50", "50"}));
    EXPECT_EQ(panel->listeners, QStringList{""});
}

TEST_F(I2CMasterWithoutWindowTest, FrameToTheSimulatedSlaveIsLoggedAndShownOnTheWindow) {
    slave->registers()[0x10] = char(0x12);
    // A value below 0x10 shows the two spellings: the returned text and the log pad it to 0A,
    // while the window's received field gets a plain A.
    slave->registers()[0x11] = char(0x0A);
    slave->registers()[0x12] = char(0xFF);
    EXPECT_EQ(master->FrameTransferStr("C0 10", 3, "GetStatus"), "12 0A FF");
    // The frame is two transactions: C0 writes the register number 10 and stops, then C1, the same
    // address with the read bit set, reads three bytes. The minus after FF is the master's missing
    // acknowledge, which tells the slave that the read ends there.
    EXPECT_EQ(slave->trace(), (QStringList{"S", "A:C0+", "W:10+", "P", "S", "A:C1+", "R:12+", "R:0A+", "R:FF-", "P"}));
    const QStringList lines{"==:======:                  ", "T<:000000:C0 10:3 'GetStatus", "R>:      :C1 12 0A FF"};
    EXPECT_EQ(log, lines);
    EXPECT_EQ(panel->lines, lines);
    EXPECT_EQ(panel->sent, QStringList{"C0 10"});
    EXPECT_EQ(panel->received, QStringList{"12 A FF"});
    // Pins driven through I2CEvent have no target control, so no level is shown.
    EXPECT_TRUE(panel->levels.isEmpty());
    EXPECT_TRUE(slave->busIdle());
    EXPECT_EQ(i2cWindows(), 0);
}

TEST_F(I2CMasterWithoutWindowTest, BitEngineOnTargetControlsShowsEveryLevelItDrivesOrReads) {
    kx::sim::SimI2CPinWindow pins(*slave);
    // Entry 0 only fills the place, so that the index equals the pin number used in the loops
    // below.
    const int signalOfPin[] = {0, i2c_SDA, i2c_SCL, i2c_SDO, i2c_SCO};
    for (int i = 1; i <= 4; ++i)
        master->SetTargetControlI2C(pins.pin(i), signalOfPin[i]);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(panel->pinTargets[size_t(i)], pins.pin(i)) << i;

    master->I2CBitWrite(bit_Reset);
    // Data low, clock high, the clock read back for a stretch, clock low.
    EXPECT_EQ(panel->levels, (QList<QPair<int, int>>{{i2c_SDA, 0}, {i2c_SCL, 1}, {i2c_SCL, 1}, {i2c_SCL, 0}}));

    slave->registers()[0] = char(0xE7);
    EXPECT_EQ(master->FrameTransferStr("C0 00", 1), "E7");
    EXPECT_EQ(master->ErrCount(), 0);
    EXPECT_EQ(panel->received.last(), "E7");
    // Clearing SDA empties the SDO slot as well, though only SDA was named; the drop on SCL in a
    // later test fills SCO in the same way.
    master->SetTargetControlI2C(nullptr, i2c_SDA);
    EXPECT_EQ(panel->pinTargets[i2c_SDA], nullptr);
    EXPECT_EQ(panel->pinTargets[i2c_SDO], nullptr);
}

TEST_F(I2CMasterWithoutWindowTest, SettingRequestsAreAppliedAndAnsweredWithWhatTheMasterKept) {
    struct Case {
        int index;
        QVariant typed;
        QVariant answer;
    } cases[] = {
        {0, "25", "25"},  {0, "abc", "25"}, {1, "7", "7"},         {2, "0", "0"},
        {3, true, true},  {3, false, false}, {4, "99", "99"},  // no such setting: untouched
    };
    // The order of the rows matters: abc is not a number, so the answer is the 25 kept from the
    // row before it.
    for (const Case &c : cases) {
        QVariant value = c.typed;
        // The signal carries the value by reference, so after the emit the variable holds the
        // master's answer. Index 4 comes back as the 99 that was sent.
        emit panel->SettingChangeRequest(c.index, value);
        EXPECT_EQ(value, c.answer) << c.index << " " << c.typed.toString().toStdString();
    }
    EXPECT_EQ(master->Timeout(), 25);
    EXPECT_EQ(master->InitDelay(), 7);
    EXPECT_EQ(master->StartDelay(), 0);
    EXPECT_EQ((QStringList{panel->settings[0], panel->settings[1], panel->settings[2]}), (QStringList{"25", "7", "0"}));
    EXPECT_FALSE(master->LogFrameOnly());
    EXPECT_FALSE(panel->logFrameOnly);
}

TEST_F(I2CMasterWithoutWindowTest, OtherRequestsReachTheMaster) {
    QSignalSpy unload(master.get(), &clsI2C::UnloadRequest);
    emit panel->UnloadRequest();
    EXPECT_EQ(unload.count(), 1);

    // The two parts reach the log and the window joined into one line, with nothing put between
    // them.
    emit panel->Log("W=:", "000100:*** WAIT ***");
    EXPECT_EQ(log, QStringList{"W=:000100:*** WAIT ***"});
    EXPECT_EQ(panel->lines, QStringList{"W=:000100:*** WAIT ***"});

    emit panel->OptionChangeRequest(0, true);
    EXPECT_TRUE(master->ExternalCallBackEnabled());
    EXPECT_TRUE(panel->marks[0]);

    QWidget other;
    kx::markForm(&other, "frmOther");
    auto *line = new QCheckBox("line", &other);
    emit panel->NewTargetControlDropped(line, i2c_SCL);
    EXPECT_EQ(master->GetTargetControlI2C(i2c_SCL), line);
    EXPECT_EQ(panel->pinTargets[i2c_SCO], line);

    QStringList asked;
    // The name arrives by reference and empty, and the handler answers by writing into it.
    QObject::connect(master.get(), &clsI2C::I2CListenerReady, [&](QString &name) {
        asked << name;
        name = "host";
    });
    emit panel->QueryListener();
    // A pin has a target: the name the host gave is dropped before the window gets it.
    EXPECT_EQ(asked, QStringList{""});
    EXPECT_EQ(panel->listeners.last(), "");
    // The target is taken away while the check box still exists; the box is a child of a local
    // widget and goes with it at the end of the body, before the master does.
    emit panel->NewTargetControlDropped(nullptr, i2c_SCL);
    EXPECT_EQ(master->GetTargetControlI2C(i2c_SCL), nullptr);
}

TEST_F(I2CMasterWithoutWindowTest, BoxTargetTakesTheSpeedTheWindowHoldsAndSwitchesItsAreas) {
    kx::sim::SimRizIraBox box;
    // The speed is set before the target is switched, because the switch reads it from the window:
    // the text 20000 arrives at the box as the number 20000.
    panel->speed = "20000";
    master->I2Ctarget(i2ctarget_USBHID);
    EXPECT_EQ(master->CurrentTarget(), i2ctarget_USBHID);
    EXPECT_EQ(box.i2cSpeed(), 20000u);
    EXPECT_FALSE(panel->busControlsEnabled);
    EXPECT_FALSE(panel->comSettingsShown);
    EXPECT_EQ(panel->targets.last(), i2ctarget_USBHID);
    EXPECT_TRUE(prompter.msgBoxTexts().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();

    master->I2Ctarget(i2ctarget_com);
    EXPECT_TRUE(panel->busControlsEnabled);
    EXPECT_TRUE(panel->comSettingsShown);
    EXPECT_TRUE(panel->marks[1]);
    EXPECT_FALSE(panel->marks[3]);
    // The box is local to this body, whereas the master would otherwise live until TearDown.
    master.reset();  // before the box goes
}

TEST_F(I2CMasterWithoutWindowTest, HideSavesInitReplacesAndReleaseUnloadsTheWindow) {
    master->Show();
    EXPECT_FALSE(panel->isHidden());
    master->Hide();
    // Hiding saves the settings and nothing more; the panel is neither destroyed nor unloaded.
    EXPECT_EQ(lifeCalls, QStringList{"saveSettings"});
    EXPECT_TRUE(panel->isHidden());

    QPointer<SimI2CPanel> first = panel;
    master->Init(30, 0, 0, nullptr, true);
    EXPECT_EQ(panelsMade, 2);
    EXPECT_TRUE(panel->loadSettings);
    EXPECT_EQ(panel->settings[0], "30");
    // The old panel is cut off from the master at once but is still alive here, so reading it
    // through the QPointer is valid.
    EXPECT_EQ(first->owner, nullptr);
    // No event loop runs in the test, so the deferred deletion has to be delivered by hand before
    // the QPointer can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    QPointer<SimI2CPanel> second = panel;
    // Drops the calls recorded so far, so that the list below holds only what releasing the master
    // causes.
    lifeCalls.clear();
    master.reset();
    EXPECT_EQ(lifeCalls, (QStringList{"Destroy", "unload"}));
    // Here the panel is gone as soon as the master is, with no posted events to deliver.
    EXPECT_TRUE(second.isNull());
}
