// A device's settings: what each let does to the panel, the configured flag and
// the rack, the clamped values with their log lines, and the numbered options
// with their list text.
#include "DeviceTestSupport.h"

#include "core/runtime/kxVariant.h"

#include <QCheckBox>
#include <QComboBox>
#include <QScrollBar>
#include "core/runtime/kxClockTimer.h"

using namespace kx;

// Drives a device's setters, its numbered options and its option list text, and reads each result
// back from the device's getters, the panel's controls, the rack's events, the log or the
// simulated bus. The fixture gives every test a fresh bus, core, rack and host, and add() puts a
// device into that rack, by default a generic DC voltmeter at address 5. The option numbers tie
// the parts together: the same number picks a menu entry through option(), a line of the list
// text, and the target of SetOption and GetOption. Several tests run tables of cases, so devices
// and the log are reset between cases where a leftover would spoil the next one.
class DeviceSettingsTest : public test::DeviceTest {};

TEST_F(DeviceSettingsTest, InitNamesTheDeviceAndShowsThePanel) {
    clsDevice *d = add("V1", mod_Voltmeter, dev_Generic, units_DC, 22);
    ASSERT_NE(d, nullptr);
    // add() hands over an empty name, so the device has to build this one from its id.
    EXPECT_EQ(d->DeviceName(), "Device V1");
    frmDevice *p = panelOf(d);
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(p->windowTitle(), "Device V1");
    EXPECT_EQ(caption(ctl(d, "frDevice")), "Generic device GPIB Device");
    EXPECT_EQ(caption(ctl(d, "lblID")), "V1");
    EXPECT_EQ(prop(ctl(d, "txtValue"), "Text").toString(), "0");
    EXPECT_EQ(prop(ctl(d, "cmbGPIBAdr"), "Text").toString(), "22");
    EXPECT_EQ(prop(ctl(d, "txtAccuracy"), "Text").toString(), "S");
    // The first panel takes the device's starting feedback values.
    EXPECT_EQ(d->FeedbackFactor(), 2);
    EXPECT_EQ(d->FeedbackStartAttenuation(), 100.0f);
    EXPECT_EQ(prop(ctl(d, "txtStartAttn"), "Text").toString(), "100");
    EXPECT_EQ(p->FeedbackFactor().toInt(), 2);
    EXPECT_TRUE(log().filter("Feedback factor").isEmpty());
}

TEST_F(DeviceSettingsTest, ASecondInitKeepsCoreAndRackAndCopiesThePanelsFeedbackValues) {
    clsDevice *d = add("P1", mod_Voltmeter);
    clsGPIBCore other;
    d->setFeedbackStartAttenuation(60);
    // The null argument and the second core are what a repeated Init must not adopt, while the new
    // name is taken. The start attenuation was moved from 100 to 60 beforehand, so a fall back to
    // the starting value would show.
    d->Init(nullptr, &other, mod_Voltmeter, "P1", 7, acc_Fast, "Named");
    EXPECT_EQ(d->FeedbackStartAttenuation(), 60.0f);
    EXPECT_EQ(d->DeviceName(), "Named");
    // One setting tests both links: the first core changing shows which core the device still
    // uses, and the host's event shows that the rack still hears from the device.
    d->setSuppressLog(true);
    EXPECT_TRUE(core.SuppressLog());
    EXPECT_FALSE(other.SuppressLog());
    EXPECT_TRUE(host.events.contains("SuppressLog P1 1"));
}

TEST_F(DeviceSettingsTest, LetsAndTheirEffects) {
    sim::SimGpibInstrument &meter = bus.instrument(5);
    struct Case {
        const char *name;
        std::function<void(clsDevice *)> let;
        std::function<void(clsDevice *)> check;
        // True where the setting must drop the configured flag, so that the next reading sets the
        // instrument up again before it measures.
        bool clearsConfigured;
        // The exact number of DeviceListChanged events the let may raise; a change of mode raises
        // two, units or device type one.
        int listChanged;
    };
    // The window outlives every device of the loop, so the controls handed to the setters stay
    // valid. The panel names a control by window title and its own text: the field by its tool
    // tip, giving "Commander/Irun" and not its object name, the check box by its caption.
    QWidget commander;
    commander.setWindowTitle("Commander");
    auto *field = new QLineEdit(&commander);
    field->setObjectName("txtField");
    field->setToolTip("Irun");
    auto *box = new QCheckBox("Enable", &commander);
    const Case cases[] = {
        {"mode", [](clsDevice *d) { d->setMode(mod_Ammeter); },
         [](clsDevice *d) {
             EXPECT_EQ(d->mode(), mod_Ammeter);
             EXPECT_EQ(d->DeviceName(), "I-meter");
             EXPECT_EQ(d->Form()->windowTitle(), "I-meter");
             // The loop turns this flag on before the let, so false here means that the change of
             // mode reset it.
             EXPECT_FALSE(d->SuppresTargetCtrlCheck());
         },
         true, 2},
        {"the same mode again", [](clsDevice *d) { d->setMode(mod_Voltmeter); },
         [](clsDevice *d) { EXPECT_EQ(d->DeviceName(), "V-meter"); }, true, 2},
        {"units", [](clsDevice *d) { d->setUnits(units_AC); },
         [](clsDevice *d) { EXPECT_EQ(caption(ctl(d, "lblMeterUnits")), "[~V]"); }, true, 1},
        {"device type", [](clsDevice *d) { d->setDeviceType(dev_Keithley2400); },
         [](clsDevice *d) { EXPECT_EQ(caption(ctl(d, "frDevice")), "Keithley 2400 GPIB Device"); }, true, 1},
        {"accuracy", [](clsDevice *d) { d->setAccuracy(acc_Medium); },
         [](clsDevice *d) {
             EXPECT_EQ(prop(ctl(d, "txtAccuracy"), "Text").toString(), "M");
             EXPECT_EQ(prop(ctl(d, "scrlAccuracy"), "Value").toInt(), 1);
         },
         true, 0},
        {"address", [](clsDevice *d) { d->setGPIBAdr(17); },
         [](clsDevice *d) { EXPECT_EQ(prop(ctl(d, "cmbGPIBAdr"), "Text").toString(), "17"); }, true, 0},
        {"auto range", [](clsDevice *d) { d->setAutoRangeMode(true); },
         [](clsDevice *d) { EXPECT_TRUE(checked(option(d, devopt_Autorange))); }, true, 0},
        {"device name", [](clsDevice *d) { d->setDeviceName("Supply"); },
         [](clsDevice *d) { EXPECT_EQ(d->Form()->windowTitle(), "Supply"); }, false, 0},
        {"auto read-out", [](clsDevice *d) {
             d->setAutoReadOutPeriod(250);
             d->setAutoReadOutEnabled(true);
         },
         [](clsDevice *d) {
             auto *timer = ctl<kx::ClockTimer>(d, "tmrReadOut");
             EXPECT_TRUE(timer->isActive());
             EXPECT_EQ(timer->interval(), 250);
             EXPECT_TRUE(checked(option(d, devopt_AutoReadOut)));
         },
         false, 0},
        {"flags mirrored as options", [](clsDevice *d) {
             d->setInitFetchMode(true);
             d->setExternalCallBackEnabled(true);
             d->setWaitForKey(true);
             d->setEnableOutOfRangeMessage(true);
             d->setSingleOutOfRangeMessage(true);
         },
         [](clsDevice *d) {
             // Option 0 is the fetch mode, 4 the external call-back, 5 the wait for a key, and 6
             // and 7 the two out-of-range flags.
             for (int i : {0, 4, 5, 6, 7})
                 EXPECT_TRUE(checked(option(d, i))) << i;
         },
         false, 0},
        {"target control", [field](clsDevice *d) { d->setGenericTargetControl(field); },
         [](clsDevice *d) { EXPECT_EQ(prop(ctl(d, "txtBinValTarget"), "Text").toString(), "Commander/Irun"); }, false, 0},
        {"source check box, then none", [box](clsDevice *d) {
             // The first source is checked inside the let because the check function sees only the
             // final state, after the source has been taken away again.
             d->setGenericSourceControl(box);
             EXPECT_EQ(prop(ctl(d, "txtGenReadSource"), "Text").toString(), "Commander/Enable");
             d->setGenericSourceControl(nullptr);
         },
         [](clsDevice *d) { EXPECT_EQ(prop(ctl(d, "txtGenReadSource"), "Text").toString(), "Unknown source"); }, false, 0},
        {"AM modulation", [](clsDevice *d) { d->setGeneratorFModulationType(smtmodul_AM); },
         [](clsDevice *d) {
             // The test sets neither value: with nothing but AM chosen the device reports 1000 and
             // 80, and the panel's modulation text shows the depth, not the frequency.
             EXPECT_EQ(d->GeneratorFModulationFrequency(), 1000);
             EXPECT_EQ(d->GeneratorFModulationDepth(), 80);
             EXPECT_EQ(prop(ctl(d, "cmbModulation"), "Text").toString(), "AM");
             EXPECT_EQ(prop(ctl(d, "txtGenValueModProc"), "Text").toString(), "80");
         },
         false, 0},
        {"GPIB direct commands", [](clsDevice *d) {
             // Setting these texts only stores them; the command check at the end of the test
             // would find them if they were sent to the instrument.
             d->setGPIBDirectGeneratorCommand("VOLT [VALUE]");
             d->setGPIBDirectMeterCommand("MEAS?");
         },
         [](clsDevice *d) {
             EXPECT_EQ(prop(ctl(d, "txtGPIBDirectGeneratorCommand"), "Text").toString(), "VOLT [VALUE]");
             EXPECT_EQ(d->GPIBDirectMeterCommand(), "MEAS?");
         },
         false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clsDevice *d = add("D1");
        d->setSuppresTargetCtrlCheck(true);
        // The flag is forced on by hand because a let can only be seen to clear it if it was set.
        // The event counter is zeroed after the add, so events raised by adding the device are not
        // charged to the let.
        DeviceInternals::configure(*d);
        host.listChanged = 0;
        c.let(d);
        c.check(d);
        EXPECT_EQ(DeviceInternals::configured(*d), !c.clearsConfigured);
        EXPECT_EQ(host.listChanged, c.listChanged);
        // The device must leave the rack before the next case adds another one under the same id.
        rack.Remove("D1");
        processEvents();
    }
    // Only the accuracy talks to the instrument (its scroll bar applies it),
    // besides what the read-out timer may have read meanwhile.
    QList<QByteArray> commands = meter.received();
    commands.removeAll(":READ?");
    EXPECT_EQ(commands, QList<QByteArray>{"SENSe:VOLTage:NPLCycles 10"});
}

TEST_F(DeviceSettingsTest, ClampedValuesAndTheirLogLines) {
    // Ties round to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. 0.4 ends at the lower
    // limit 1 and 250 at the upper limit 100, each with a line naming the value asked for. An
    // attenuation loses its sign silently (-40 becomes 40), 20 is kept but warned about, and 200
    // is cut to 144.
    struct Case {
        const char *name;
        std::function<void(clsDevice *)> let;
        std::function<float(clsDevice *)> get;
        float stored;
        // Empty means that the let must log nothing at all.
        QString line;
    } cases[] = {
        {"factor 2.5", [](clsDevice *d) { d->setFeedbackFactor2(2.5f); }, [](clsDevice *d) { return d->FeedbackFactor2(); },
         2, ""},
        {"factor 3.5", [](clsDevice *d) { d->setFeedbackFactor2(3.5f); }, [](clsDevice *d) { return d->FeedbackFactor2(); },
         4, ""},
        {"factor 0.4", [](clsDevice *d) { d->setFeedbackFactor2(0.4f); }, [](clsDevice *d) { return d->FeedbackFactor2(); },
         1, "Feedback factor < 1 is useless; =1 used instead of required 0.4"},
        {"factor 250", [](clsDevice *d) { d->setFeedbackFactor(250); },
         [](clsDevice *d) { return float(d->FeedbackFactor()); }, 100,
         "Feedback factor > 100 is useless; =100 used instead of required 250"},
        {"attenuation -40", [](clsDevice *d) { d->setFeedbackStartAttenuation(-40); },
         [](clsDevice *d) { return d->FeedbackStartAttenuation(); }, 40, ""},
        {"attenuation 20", [](clsDevice *d) { d->setFeedbackStartAttenuation(20); },
         [](clsDevice *d) { return d->FeedbackStartAttenuation(); }, 20,
         "SMT_P start attenuation seems to be not safe enough. Check, if RF amp gain is low enough.20"},
        {"attenuation 200", [](clsDevice *d) { d->setFeedbackStartAttenuation(200); },
         [](clsDevice *d) { return d->FeedbackStartAttenuation(); }, 144,
         "SMT_P start attenuation too big. 144 used instead of required 200"},
    };
    clsDevice *d = add("G1", mod_GeneratorV);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The log is compared as a whole, so lines from adding the device or from the previous
        // case have to go first.
        clearLog();
        c.let(d);
        EXPECT_EQ(c.get(d), c.stored);
        EXPECT_EQ(log(), c.line.isEmpty() ? QStringList() : QStringList{c.line});
    }
    // The last case asked for 200; the panel must hold the clamped value and not the one asked
    // for.
    EXPECT_EQ(panelOf(d)->FeedbackStartAttenuation().toFloat(), 144.0f);
}

TEST_F(DeviceSettingsTest, RepeatCountBelowOneIsOne) {
    clsDevice *d = add("M1");
    for (qint16 asked : {qint16(0), qint16(-3)}) {
        // The setter writes the corrected count back into its argument, so it needs a variable: 0
        // and -3 both come back as 1.
        qint16 count = asked;
        d->setRepeatCount(count);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(d->RepeatCount(), 1);
        EXPECT_EQ(caption(option(d, devopt_RepeatCount)), "Repeat measurement 1 time(s)");
        // A single measurement counts as no repeat, so the option is unchecked at 1 and checked at
        // 3.
        EXPECT_FALSE(checked(option(d, devopt_RepeatCount)));
    }
    qint16 three = 3;
    d->setRepeatCount(three);
    EXPECT_TRUE(checked(option(d, devopt_RepeatCount)));
    EXPECT_TRUE(enabled(option(d, devopt_RepeatReturnValue)));
}

TEST_F(DeviceSettingsTest, NrvdChannelAndItsLabel) {
    clsDevice *d = add("NRVD_F", mod_Pmeter, dev_NRVD, units_PowerW);
    auto *label = ctl(d, "lblChannelNRVD");
    d->setEMCChannelNRVD(channrvd_A_Forward);
    EXPECT_EQ(caption(label), "A");
    d->setEMCChannelNRVD(channrvd_Toggle);
    EXPECT_EQ(d->EMCChannelNRVD(), channrvd_Toggle);
    // The toggle label starts with the channel chosen before it: A and then toggle shows "A,B,..",
    // B and then toggle shows "B,A,..".
    EXPECT_EQ(caption(label), "A,B,..");
    EXPECT_TRUE(checked(option(d, devopt_EMCchannel_Toggle)));
    EXPECT_FALSE(checked(option(d, devopt_EMCchannel_A_Forward)));
    d->setEMCChannelNRVD(channrvd_B_Reverse);
    EXPECT_EQ(caption(label), "B");
    d->setEMCChannelNRVD(channrvd_Toggle);
    EXPECT_EQ(caption(label), "B,A,..");
    // The channel chosen last is kept for the next explicit choice.
    d->setEMCChannelNRVD(enumNRVDchannels(7));
    // The raw number 7 leaves toggling in force, and GetOption still reports it as on.
    EXPECT_EQ(d->EMCChannelNRVD(), channrvd_Toggle);
    EXPECT_EQ(d->GetOption(devopt_EMCchannel_Toggle).toInt(), 1);
    EXPECT_TRUE(visible(label));
}

TEST_F(DeviceSettingsTest, FeedbackMetersOfTheSameUnit) {
    clsDevice *gen = add("SMT_P", mod_generatorP, dev_SMT, units_PowerW);
    add("NRVD_F", mod_Pmeter, dev_NRVD, units_PowerW);
    add("NRVD_R", mod_Pmeter, dev_NRVD, units_PowerW);
    // A voltmeter does not share the generator's power unit, so it must stay out of the menu
    // checked below.
    add("V1", mod_Voltmeter);
    const QList<QObject *> entries = kx::ctrlArray(gen->Form(), "mnuOptions_FeedbackMeter");
    QStringList shown;
    for (QObject *e : entries)
        if (visible(e))
            shown << caption(e);
    EXPECT_EQ(shown, (QStringList{"(None)", "NRVD_F", "NRVD_R"}));
    EXPECT_FALSE(visible(ctl(gen, "txtTolerance")));
    gen->setFeedbackMeterId("NRVD_R");
    EXPECT_EQ(gen->FeedbackMeterId(), "NRVD_R");
    EXPECT_TRUE(visible(ctl(gen, "txtTolerance")));
    EXPECT_TRUE(visible(ctl(gen, "txtStartAttn")));
    // Entry 0 is "(None)", so index 2 is the second power meter, NRVD_R.
    EXPECT_TRUE(checked(entries[2]));
    EXPECT_EQ(caption(option(gen, devopt_FeedbackMeter)), "FeedBackMeter = NRVD_R");
    // A chosen meter that leaves the rack is forgotten.
    rack.Remove("NRVD_R");
    EXPECT_EQ(gen->FeedbackMeterId(), "");
    EXPECT_FALSE(visible(ctl(gen, "txtTolerance")));
    // The menu's text for no meter is taken as an empty id, not as the name of a device.
    gen->setFeedbackMeterId("(None)");
    EXPECT_EQ(gen->FeedbackMeterId(), "");
    EXPECT_EQ(caption(option(gen, devopt_FeedbackMeter)), "FeedBackMeter = (None)");
}

TEST_F(DeviceSettingsTest, TheFeedbackMenuGrowsWithTheMeters) {
    for (int i = 0; i < 12; ++i)
        add(QStringLiteral("M%1").arg(i), mod_Voltmeter);
    clsDevice *d = rack.Item("M0");
    int shown = 0;
    for (QObject *e : kx::ctrlArray(d->Form(), "mnuOptions_FeedbackMeter"))
        shown += visible(e);
    // Twelve meters and the "(None)" entry make 13, so M0's own id is among those shown.
    EXPECT_EQ(shown, 13);
}

TEST_F(DeviceSettingsTest, SuppressLogFollowsTheCoreWithoutEcho) {
    clsDevice *a = add("A");
    clsDevice *b = add("B");
    clearLog();
    a->setSuppressLog(true);
    EXPECT_TRUE(core.SuppressLog());
    EXPECT_TRUE(b->SuppressLog());
    EXPECT_TRUE(checked(option(b, devopt_SuppressLog)));
    // The core passes the change on to its devices, including the one that started it; a second
    // line from A would mean that it had handled its own change twice.
    EXPECT_EQ(log().filter("Device A:").size(), 1);
    EXPECT_EQ(log().first(), "Device A: Log suppressed by setting SuppressLog=True");
    // Set at the core instead of at a device, the change must reach both devices just the same.
    core.setSuppressLog(false);
    EXPECT_FALSE(a->SuppressLog());
    EXPECT_FALSE(b->SuppressLog());
    a->logentry("hello");
    EXPECT_EQ(log().last(), "DeviceId=A: hello");
}

TEST_F(DeviceSettingsTest, OptionListTexts) {
    clsDevice *d = add("M1");
    qint16 three = 3;
    d->setRepeatCount(three);
    d->setInitFetchMode(true);
    const QString all = d->GetOptionList().toString();
    const QStringList lines = all.split("\r\n");
    // The full list has no line break after its last entry; a trailing one would make this 15.
    ASSERT_EQ(lines.size(), 14);
    EXPECT_EQ(lines[0], "0:Initiate Fetch readout method,True");
    // This caption contains a comma itself, so splitting a line at its commas does not give fixed
    // fields.
    EXPECT_EQ(lines[10], "10:Toggle channels A,B,False");
    EXPECT_EQ(lines[11], "11:Repeat measurement 3 time(s),True,3");
    // An entry is number, caption and state, and some add a value: here the count 3 follows the
    // True.
    EXPECT_EQ(lines[12], "12:Return Value,False,0");
    EXPECT_EQ(lines[13], "13:FeedBackMeter = (None),False,");
    EXPECT_EQ(d->GetOptionList(devopt_WaitForKey).toString(), "5:Wait for key press,False");
    // A voltmeter offers 0, 1, 3 and 11 and the options of every mode; 12 follows the repeat.
    QStringList indexes;
    for (const QString &l : d->GetOptionList(devopt_ListEnabledOnly).toString().split("\r\n"))
        indexes << l.section(':', 0, 0);
    // Unlike the full list, the enabled-only list ends with a line break, which leaves the empty
    // last element after the split.
    EXPECT_EQ(indexes, (QStringList{"0", "1", "2", "3", "5", "6", "7", "11", "12", ""}));
    // The count is larger than the 14 lines of the list, so it cannot be used as the number of
    // lines to expect.
    EXPECT_EQ(d->GetOptionCount(), QVariant(qint32(18)));
}

TEST_F(DeviceSettingsTest, OptionListRoundTrip) {
    clsDevice *a = add("A", mod_Pmeter, dev_NRVD, units_PowerW);
    qint16 four = 4;
    a->setRepeatCount(four);
    enumDeviceOptionsRepeat maximum = devoptrep_Maximum;
    a->setRepeatReturnMode(maximum);
    // Channel B is chosen before toggling so that the source device does not toggle from A, the
    // channel an untouched device reads as.
    a->setEMCChannelNRVD(channrvd_B_Reverse);
    a->setEMCChannelNRVD(channrvd_Toggle);
    a->setAutoRangeMode(true);
    clsDevice *b = add("B", mod_Pmeter, dev_NRVD, units_PowerW);
    b->SetOptionList(a->GetOptionList().toString());
    // Comparing the whole text covers every listed option at once; the getters below then show
    // that the values really arrived in the device.
    EXPECT_EQ(b->GetOptionList().toString(), a->GetOptionList().toString());
    EXPECT_EQ(b->RepeatCount(), 4);
    EXPECT_EQ(b->RepeatReturnMode(), devoptrep_Maximum);
    EXPECT_EQ(b->EMCChannelNRVD(), channrvd_Toggle);
    EXPECT_TRUE(b->AutoRangeMode());
}

// The feedback meter of a power generator comes back through the list text
// whatever its id, one entry per line; an id as ids usually are is listed as it
// stands, as a list written before has it, and such a list reads as it did.
TEST_F(DeviceSettingsTest, AFeedbackMeterIdComesBackThroughTheOptionList) {
    // An id with a comma, outer spaces or line breaks is written as the marker #ID# and a
    // percent-encoded field, so "NRVD,F" becomes "#ID#,NRVD%2CF". Without the marker the field is
    // taken literally: "50%2C" is listed and read back unchanged. The id "#ID#" itself stands
    // alone with no field after it, which tells it from the marker. The caption keeps the readable
    // id, with each line break character shown as a space, and the state stays False although a
    // meter is chosen; the last field carries the id.
    const struct {
        const char *id;
        const char *entry;  // entry 13 of a's list
    } cases[] = {
        {"NRVD_F", "13:FeedBackMeter = NRVD_F,False,NRVD_F"},
        {"NRVD,F", "13:FeedBackMeter = NRVD,F,False,#ID#,NRVD%2CF"},
        {" NRVD ", "13:FeedBackMeter =  NRVD ,False,#ID#,%20NRVD%20"},
        {"x\r\n2:y,True", "13:FeedBackMeter = x  2:y,True,False,#ID#,x%0D%0A2:y%2CTrue"},
        {"5%, say \"x\"", "13:FeedBackMeter = 5%, say \"x\",False,#ID#,5%25%2C%20say%20\"x\""},
        {"50%2C", "13:FeedBackMeter = 50%2C,False,50%2C"},
        {"#ID#", "13:FeedBackMeter = #ID#,False,#ID#"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        const QString id = QString::fromUtf8(c.id);
        // The meter joins the rack under the tested id before the generators, so that both have it
        // to choose from.
        add(id, mod_Pmeter, dev_NRVD, units_PowerW);
        clsDevice *a = add("A", mod_generatorP, dev_SMT, units_PowerW);
        clsDevice *b = add("B", mod_generatorP, dev_SMT, units_PowerW);
        a->SetOption(devopt_FeedbackMeter, true, id);
        ASSERT_EQ(a->FeedbackMeterId(), id);
        const QStringList lines = a->GetOptionList().toString().split("\r\n");
        // An id with a raw line break would split its entry and raise this count.
        ASSERT_EQ(lines.size(), 14);
        EXPECT_EQ(lines.last(), QString::fromUtf8(c.entry));
        b->SetOptionList(a->GetOptionList().toString());
        EXPECT_EQ(b->FeedbackMeterId(), id);
        EXPECT_EQ(b->GetOptionList().toString().split("\r\n").last(), lines.last());
        // The plain entry with an empty last field must clear the meter, also when the id before
        // it was an encoded one.
        b->SetOptionList(QStringLiteral("13:FeedBackMeter = (None),False,"));
        EXPECT_EQ(b->FeedbackMeterId(), "");
        for (const QString &gone : {QStringLiteral("A"), QStringLiteral("B"), id})
            rack.Remove(gone);
        // The removed devices are deleted by the event loop; ending them here keeps them from
        // lingering while the next case reuses the ids A and B.
        endDeferred();
    }
}

TEST_F(DeviceSettingsTest, ABadLineStopsTheListAfterTheLinesBeforeIt) {
    clsDevice *d = add("M1");
    // Lines are applied one after another with no roll-back: option 0 is set, "Maybe" is no truth
    // value and raises the error, and option 5 is never reached. The captions x, y and z match no
    // real option, so only the number decides.
    EXPECT_EQ(test::errorOf([&] { d->SetOptionList("0:x,True\r\n1:y,Maybe\r\n5:z,True"); }), errTypeMismatch);
    EXPECT_TRUE(d->InitFetchMode());
    EXPECT_FALSE(d->AutoRangeMode());
    EXPECT_FALSE(d->WaitForKey());
    EXPECT_EQ(test::errorOf([&] { d->SetOptionList("x:no index,True"); }), errTypeMismatch);
    // An empty line ends the list; empty text does nothing.
    d->SetOptionList("4:a,True\r\n\r\n5:b,True");
    EXPECT_TRUE(d->ExternalCallBackEnabled());
    EXPECT_FALSE(d->WaitForKey());
    d->SetOptionList("");
}

TEST_F(DeviceSettingsTest, SetOptionAndGetOption) {
    clsDevice *d = add("N1", mod_Pmeter, dev_NRVD, units_PowerW);
    // Turning a channel off chooses no other one; only a true state selects, and the null state
    // further down changes nothing either.
    d->SetOption(devopt_EMCchannel_B_Reverse, false, QVariant());
    // A channel never chosen is A, as the device reads it.
    EXPECT_EQ(d->EMCChannelNRVD(), channrvd_A_Forward);
    d->SetOption(devopt_EMCchannel_A_Forward, true, QVariant());
    EXPECT_EQ(d->EMCChannelNRVD(), channrvd_A_Forward);
    d->SetOption(devopt_EMCchannel_B_Reverse, kx::nullValue(), QVariant());
    EXPECT_EQ(d->EMCChannelNRVD(), channrvd_A_Forward);
    // A count given through the option is corrected as in the setter, so 0 becomes 1.
    d->SetOption(devopt_RepeatCount, true, 0);
    EXPECT_EQ(d->RepeatCount(), 1);
    d->SetOption(devopt_FeedbackMeter, true, "(None)");
    EXPECT_EQ(d->FeedbackMeterId(), "");
    // Text values may carry a unit prefix: "5m" is five thousandths, 0.005.
    d->SetOption(devopt_FeedbackTolerance, true, "5m");
    EXPECT_FLOAT_EQ(d->FeedBackTolerance().toFloat(), 0.005f);
    d->SetOption(devopt_FeedbackStartAttenuation, true, 50);
    EXPECT_EQ(d->GetOption(devopt_FeedbackStartAttenuation).toFloat(), 50.0f);
    d->SetOption(devopt_FeedbackFactor, true, 7);
    // The factor does not follow its option number: the 7 is ignored and the starting value 2
    // stays.
    EXPECT_EQ(d->FeedbackFactor(), 2);
    // Numbers that stand for no option are accepted silently when set, and reading them gives an
    // invalid variant instead of an error.
    for (int i : {-2, -1, 15, 16, 18, 99}) {
        d->SetOption(enumDeviceOptions(i), true, 1);
        EXPECT_FALSE(d->GetOption(enumDeviceOptions(i)).isValid()) << i;
    }
    EXPECT_EQ(caption(ctl(d, "lblTolerance")), "%");
}

TEST_F(DeviceSettingsTest, PassThroughToTheCore) {
    bus.instrument(5).reply("*IDN?", "ACME\n");
    clsDevice *d = add("M1", mod_Voltmeter, dev_Generic, units_DC, 5);
    d->GPIBWrite("VOLT 1");
    // The instrument's answer ends in a line feed, which the read strips.
    EXPECT_EQ(d->GPIBRead("*IDN?"), QVariant("ACME"));
    // Both texts arrive unchanged and in order, with no set-up commands in between although this
    // device was never configured.
    EXPECT_EQ(bus.instrument(5).received(), (QList<QByteArray>{"VOLT 1", "*IDN?"}));
}

TEST_F(DeviceSettingsTest, OnlyASwitchUnitActsOnTheSweepersStates) {
    clsDevice *d = add("M1");
    for (int s = swp_Idle; s <= swp_ReturnToZero; ++s)
        d->SweeperStatusReport(enumSweepStatus(s));
    // The bus calls were last cleared before the device was added, so this also shows that adding
    // a voltmeter does not touch the bus.
    EXPECT_TRUE(bus.niCalls.isEmpty());
}
