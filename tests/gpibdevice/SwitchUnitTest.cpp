// The EMC rack's switch unit: the HP 34970A driver's sequences and a switch-unit
// device's channels, with the rack's generator and power meter on the bus.
#include "DeviceIoSupport.h"

#include "clsEMCrackHP34970.h"

#include <QCheckBox>
#include <QTest>

using namespace kx;
using namespace kx::test;

// Runs a switch-unit device, and once its driver directly, against simulated instruments, and
// checks the exact relay and display commands, their order and the time they take. Each test
// starts with one unit "SW" in the rack and an empty command log. A call or a click on the unit
// leads to commands in the log of `sw`, and switching a supply can also add rack devices or set up
// the generator or meter, which `smt` and `nrvd` record. Many tests clear the log between steps,
// because the unit remembers its channel states and sends nothing for a state it already has.
class SwitchUnitTest : public DeviceIoTest {
protected:
    void SetUp() override {
        DeviceIoTest::SetUp();
        unit = add("SW", mod_SwitchUnit, dev_SWITCH, units_DC, 0);
        // Drops whatever adding the unit sent, so that a test sees only the commands it causes
        // itself.
        sw.clearCommands();
    }
    // The four commands of a relay closed and opened again, each followed by its display text. The
    // relay number is 100 plus the channel: pulse(6, "CHAN6") starts with "ROUT:CLOS (@106)" and
    // ends with ":DISP:TEXT 'CHAN6 OFF'".
    QStringList pulse(int channel, const char *name) const {
        return {QStringLiteral("ROUT:CLOS (@%1)").arg(100 + channel), QStringLiteral(":DISP:TEXT '%1 ON'").arg(name),
                QStringLiteral("ROUT:OPEN (@%1)").arg(100 + channel), QStringLiteral(":DISP:TEXT '%1 OFF'").arg(name)};
    }

    // The simulators are members, so they are on the bus before SetUp adds the unit. `smt` has to
    // be declared before `nrvd`, which takes its address.
    sim::SimHp34970 sw{bus, 4};
    sim::SimSmt smt{bus, 3};
    sim::SimNrvd nrvd{bus, 2, &smt};
    clsDevice *unit = nullptr;
};

TEST_F(SwitchUnitTest, InitTakesTheRacksDefaultAddresses) {
    // SetUp passes 0 as the address, so the 4 is the unit's own default.
    EXPECT_EQ(unit->GPIBAdr(), 4);
    frmDevice *p = panelOf(unit);
    EXPECT_EQ(p->GetGPIBAdrSwitch(HP34970Channel_MainsAmp).toInt(), 1);
    EXPECT_EQ(p->GetGPIBAdrSwitch(HP34970Channel_MainsNRVDPmeter).toInt(), 2);
    EXPECT_EQ(p->GetGPIBAdrSwitch(HP34970Channel_MainsSMTGenerator).toInt(), 3);
    // Adding the unit leaves the core in deferred mode; the first successful switching ends it.
    EXPECT_TRUE(core.DefferedMode());
}

// A switch unit loaded from a file has the rack's addresses for its
// instruments, as one made by hand: switching the power meter's mains finds the
// meters there and adds no rack devices.
TEST_F(SwitchUnitTest, ALoadedSwitchUnitFindsTheInstrumentsAtItsAddresses) {
    // Both meter devices are in the rack beforehand at address 2, where the unit looks for them.
    // Without them, switching the meter's mains would add devices and the id list below would
    // differ.
    for (const char *id : {"NRVD_F", "NRVD_R"})
        rack.Add(&core, mod_Pmeter, id, 2, acc_Slow, QString(), dev_NRVD, units_PowerW);
    const QString path = tempPath("emc.kxD");
    // Saved before any switching, so the loaded unit starts from the same state as the one made by
    // hand.
    rack.SaveDevices(path);
    for (bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "loaded" : "made by hand");
        if (loaded) {
            while (rack.Count() > 0)
                rack.Remove(1);
            endDeferred();
            rack.LoadDevices(path);
            // The old pointer belongs to a device that has been removed, so it must be fetched
            // again before use.
            unit = rack.Item("SW");
        }
        ASSERT_TRUE(unit);
        const frmDevice *p = panelOf(unit);
        EXPECT_EQ(p->GetGPIBAdrSwitch(HP34970Channel_MainsSMTGenerator).toInt(), 3);
        EXPECT_EQ(p->GetGPIBAdrSwitch(HP34970Channel_MainsAmp).toInt(), 1);
        EXPECT_EQ(p->GetGPIBAdrSwitch(HP34970Channel_MainsNRVDPmeter).toInt(), 2);
        unit->SwitchOnOff(HP34970Channel_MainsNRVDPmeter, true);
        QStringList ids;
        for (const clsDevice *d : rack.NewEnum())
            ids << d->DeviceId();
        EXPECT_EQ(ids, (QStringList{"SW", "NRVD_F", "NRVD_R"}));
        EXPECT_TRUE(prompter.msgBoxTexts().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    }
}

TEST_F(SwitchUnitTest, AmplifierMainsWithTheMutePulse) {
    double start = nowMs();
    unit->SwitchOnOff(HP34970Channel_MainsAmp, true);
    // Switching on closes the amplifier's relay first and pulses channel 6 afterwards; switching
    // off pulses first and opens the relay last.
    EXPECT_EQ(sw.commands(), QStringList({"ROUT:CLOS (@101)", ":DISP:TEXT 'AMP ON'"}) + pulse(6, "CHAN6"));
    EXPECT_EQ(nowMs() - start, 900);
    EXPECT_FALSE(core.DefferedMode());
    EXPECT_TRUE(sw.closed(101));
    EXPECT_EQ(prop(ctl(unit, "chkSwitch", 1), "Value").toInt(), 1);

    sw.clearCommands();
    start = nowMs();
    unit->SwitchOnOff(HP34970Channel_MainsAmp, false);
    EXPECT_EQ(sw.commands(), pulse(6, "CHAN6") + QStringList({"ROUT:OPEN (@101)", ":DISP:TEXT 'AMP OFF'"}));
    // 1900 ms in all, 1000 ms more than switching on.
    EXPECT_EQ(nowMs() - start, 700 + 1000 + 200);

    // The state it already has: nothing is sent.
    sw.clearCommands();
    unit->SwitchOnOff(HP34970Channel_MainsAmp, false);
    EXPECT_TRUE(sw.commands().isEmpty());
}

TEST_F(SwitchUnitTest, ThePanelsSwitchBoxSwitchesTheChannel) {
    auto *amplifier = ctl<QCheckBox>(unit, "chkSwitch", 1);
    // Qt takes a click only on the box and its label, so the click goes near the left edge; the
    // middle of a wide control could miss both.
    QTest::mouseClick(amplifier, Qt::LeftButton, {}, QPoint(6, amplifier->height() / 2));
    EXPECT_TRUE(sw.closed(101));
    EXPECT_EQ(sw.commands().mid(0, 2), (QStringList{"ROUT:CLOS (@101)", ":DISP:TEXT 'AMP ON'"}));
}

TEST_F(SwitchUnitTest, PowerMeterMainsAddTheRackDevicesOnceAndInitialiseTheMeter) {
    const double start = nowMs();
    unit->SwitchOnOff(HP34970Channel_MainsNRVDPmeter, true);
    EXPECT_GE(nowMs() - start, 10000);
    QStringList ids;
    for (const clsDevice *d : rack.NewEnum())
        ids << d->DeviceId();
    // The rack held only "SW", so one switching adds all four generator and meter devices, in this
    // order.
    EXPECT_EQ(ids, (QStringList{"SW", "SMT_P", "SMT_F", "NRVD_F", "NRVD_R"}));
    EXPECT_EQ(rack.Item("NRVD_R")->EMCChannelNRVD(), channrvd_B_Reverse);
    EXPECT_EQ(rack.Item("SMT_P")->mode(), mod_generatorP);
    // After the wait the meter is set up, then both of its devices read once.
    const QStringList tail = nrvd.commands().mid(nrvd.commands().size() - 17);
    // Of the last 17 commands, the first 13 set the meter up and the remaining four select and
    // trigger each input.
    EXPECT_EQ(tail.first(), "DISP:ANN:AMPL DUAL");
    EXPECT_EQ(tail.mid(13), (QStringList{"INP:NSEL 1", "*TRG", "INP:NSEL 2", "*TRG"}));
    EXPECT_EQ(sw.commands().mid(0, 2), (QStringList{"ROUT:CLOS (@102)", ":DISP:TEXT 'NRVD ON'"}));

    unit->SwitchOnOff(HP34970Channel_MainsNRVDPmeter, false);
    unit->SwitchOnOff(HP34970Channel_MainsNRVDPmeter, true);
    // One unit and four added devices: a second switching on finds them and adds none.
    EXPECT_EQ(rack.Count(), 5);
}

TEST_F(SwitchUnitTest, GeneratorMainsStartTheGeneratorAtOneMegahertzAndLowestLevel) {
    const double start = nowMs();
    unit->SwitchOnOff(HP34970Channel_MainsSMTGenerator, true);
    EXPECT_GE(nowMs() - start, 5000);
    EXPECT_EQ(smt.frequency(), 1e6);
    EXPECT_EQ(smt.level(), -144);
    EXPECT_EQ(smt.commands().mid(smt.commands().size() - 2), (QStringList{":FREQ 1000000", ":POW -144"}));
    EXPECT_TRUE(reported.contains("SMT_F 1000000"));

    // Switching off turns RF off first.
    unit->SwitchOnOff(HP34970Channel_RFVirtual, true);
    EXPECT_TRUE(smt.rfOn());
    sw.clearCommands();
    unit->SwitchOnOff(HP34970Channel_MainsSMTGenerator, false);
    EXPECT_FALSE(smt.rfOn());
    // The mute pulse on channel 6 comes before the generator loses its mains.
    EXPECT_EQ(sw.commands().mid(0, 4), pulse(6, "CHAN6"));
    EXPECT_EQ(sw.commands().last(), ":DISP:TEXT 'SMT OFF'");
}

TEST_F(SwitchUnitTest, DriverSequences) {
    clsEMCrackHP34970 driver;
    driver.Init(&core, &rack);
    core.GPIBInit(false, true);
    // A second generator at address 13, away from the default 3. Commands that arrive here show
    // that the driver found "SMT_F" by its id and used that device's address.
    sim::SimSmt other(bus, 13);
    add("SMT_F", mod_GeneratorF, dev_SMT, units_Freq, 13);
    other.clearCommands();
    sw.clearCommands();

    // RF on without an id drives the rack's "SMT_F".
    bool on = true;
    driver.HP34970_Switch(4, HP34970Channel_RFVirtual, on);
    EXPECT_EQ(other.commands(), QStringList{"OUTPUT:STATE ON"});
    EXPECT_EQ(sw.commands(), QStringList({"ROUT:CLOS (@107)", ":DISP:TEXT 'CHAN7 ON'"}) + pulse(5, "CHAN5"));
    EXPECT_TRUE(on);

    // A pulse comes back switched off and skips the generator's warm-up.
    sw.clearCommands();
    const double start = nowMs();
    // `on` goes in as true and is passed by reference. The 1200 ms measured below are well under
    // the 5000 ms that a plain switching on takes at least.
    driver.HP34970_Switch(4, HP34970Channel_MainsSMTGenerator, on, 500, QStringLiteral("SMT_F"));
    EXPECT_FALSE(on);
    EXPECT_EQ(sw.commands(), pulse(3, "SMT"));
    EXPECT_EQ(nowMs() - start, 1200);

    // Channel 4 has no name.
    sw.clearCommands();
    // The pulse left `on` false, so it has to be set again.
    on = true;
    driver.HP34970_Switch(4, HP34970Channel_Switch, on);
    EXPECT_EQ(sw.commands(), (QStringList{"ROUT:CLOS (@104)", ":DISP:TEXT ' ON'"}));

    const struct {
        int channel;
        const char *name;
        int address;
    } plan[] = {{1, "AMP", 1}, {2, "NRVD", 2}, {3, "SMT", 3}, {4, "", 4}, {5, "CHAN5", 0},
                {7, "CHAN7", 0}, {8, "", 0},     {9, "", 0},    {0, "", 0}};
    // Channels without an instrument give address 0, and numbers such as 0, 8 and 9 give an empty
    // name instead of an error.
    for (const auto &c : plan) {
        EXPECT_EQ(driver.GetEquipmentName(enumHP34970channels(c.channel)), QLatin1String(c.name)) << c.channel;
        EXPECT_EQ(driver.GetDefaultGPIBAdr(enumHP34970channels(c.channel)), c.address) << c.channel;
    }
}

TEST_F(SwitchUnitTest, ChannelsOutsideTheUnitFailBeforeAnythingIsSent) {
    for (int channel : {0, 11, -1})
        EXPECT_EQ(errorOf([&] { unit->SwitchOnOff(enumHP34970channels(channel), true); }), errSubscriptOutOfRange);
    EXPECT_TRUE(sw.commands().isEmpty());
    // Still deferred: the channel is checked before the bus is brought up.
    EXPECT_TRUE(core.DefferedMode());
}

TEST_F(SwitchUnitTest, SweeperStatesSwitchTheRfOutput) {
    add("SMT_F", mod_GeneratorF, dev_SMT, units_Freq, 3);
    const struct {
        enumSweepStatus status;
        bool rfOn;
        bool sends;
    } steps[] = {
        {swp_Start, true, true},     {swp_RunMeasurement, true, false}, {swp_Paused, true, false},
        {swp_Canceled, false, true}, {swp_Start, true, true},           {swp_Finished, false, true},
        {swp_Finished, false, false},
    };
    // The steps build on each other. RF stays on through measuring and pausing without a command,
    // and the second swp_Finished sends nothing because the first already switched it off.
    for (const auto &s : steps) {
        sw.clearCommands();
        unit->SweeperStatusReport(s.status);
        EXPECT_EQ(smt.rfOn(), s.rfOn) << int(s.status);
        EXPECT_EQ(!sw.commands().isEmpty(), s.sends) << int(s.status);
        EXPECT_EQ(prop(ctl(unit, "chkRF", 101), "Value").toInt(), s.rfOn ? 1 : 0) << int(s.status);
    }
}

// ---- The panel's boxes and closing the panel -----------------------------------------------------

namespace {

// The relay commands among the switch unit's commands.
QStringList relays(const QStringList &commands, const char *verb) {
    // Keeps the order and drops the display texts, so relay sequences can be compared alone.
    QStringList out;
    for (const QString &c : commands)
        if (c.startsWith(QLatin1String(verb)))
            out << c;
    return out;
}

} // namespace

TEST_F(SwitchUnitTest, TheMainsBoxSwitchesTheSuppliesInOrder) {
    auto *mains = ctl<QCheckBox>(unit, "chkMains");
    QTest::mouseClick(mains, Qt::LeftButton, {}, QPoint(6, mains->height() / 2));
    QStringList closed = relays(sw.commands(), "ROUT:CLOS");
    closed.removeAll("ROUT:CLOS (@106)");  // the amplifier's mute pulse
    // Generator, amplifier, then meter; switching off below runs in exactly the reverse order.
    EXPECT_EQ(closed, (QStringList{"ROUT:CLOS (@103)", "ROUT:CLOS (@101)", "ROUT:CLOS (@102)"}));
    EXPECT_TRUE(mains->isChecked());

    sw.clearCommands();
    QTest::mouseClick(mains, Qt::LeftButton, {}, QPoint(6, mains->height() / 2));
    QStringList opened = relays(sw.commands(), "ROUT:OPEN");
    opened.removeAll("ROUT:OPEN (@106)");
    EXPECT_EQ(opened, (QStringList{"ROUT:OPEN (@102)", "ROUT:OPEN (@101)", "ROUT:OPEN (@103)"}));
    EXPECT_FALSE(mains->isChecked());
}

TEST_F(SwitchUnitTest, ClosingThePanelOpensTheChannelsBeforeTheDeviceLeaves) {
    unit->SwitchOnOff(HP34970Channel_MainsAmp, true);
    sw.clearCommands();
    // Only the amplifier is on, yet closing the panel sends an open command for the other channels
    // too.
    unit->Form()->close();
    const QStringList sent = sw.commands();
    // RF first (its relay 107), then 2, 1, 3, 5, 6, 7; the switch unit's own channel 4 stays.
    const auto at = [&](const char *text) { return sent.indexOf(QLatin1String(text)); };
    // Relay 107 is opened twice, first for RF and again as channel 7 at the end. indexOf finds the
    // first, so this fails if RF is not switched off early.
    EXPECT_LT(at("ROUT:OPEN (@107)"), at("ROUT:OPEN (@102)"));
    EXPECT_LT(at("ROUT:OPEN (@102)"), at("ROUT:OPEN (@101)"));
    EXPECT_LT(at("ROUT:OPEN (@101)"), at("ROUT:OPEN (@103)"));
    EXPECT_LT(at("ROUT:OPEN (@103)"), at("ROUT:OPEN (@105)"));
    EXPECT_EQ(sent.mid(sent.size() - 4),
              (QStringList{"ROUT:OPEN (@106)", ":DISP:TEXT 'CHAN6 OFF'", "ROUT:OPEN (@107)", ":DISP:TEXT 'CHAN7 OFF'"}));
    for (const QString &c : sent)
        EXPECT_FALSE(c.contains("104")) << c.toStdString();
    EXPECT_FALSE(sw.closed(101));
    // The device has left the rack, so `unit` must not be used from here on.
    EXPECT_FALSE(rack.Exists("SW"));
}
