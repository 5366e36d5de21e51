// Readings of a device from the simulated instruments: the command sequences by
// type and mode, repeats, ranges and colours, and readings that fail.
#include "DeviceIoSupport.h"

#include "core/runtime/UtiLib.h"
#include "kxLocales.h"

using namespace kx;
using namespace kx::test;

// The tests script a simulated instrument's replies, add a device at its address and call
// ReadValue. They then compare results that can differ from each other: the value returned, the
// commands the instrument received, and the NewValue lines the base fixture gathers in reported.
// Where only the reading's own traffic matters, the command list or the log is cleared after the
// set-up. The fixture adds nothing to its base, so clock, rack and bus are the inherited ones.
class DeviceReadOutTest : public DeviceIoTest {};

// The first reading sends the set-up and then :READ?, a later one :READ? alone. The single
// scripted reply serves both readings, and 1.23456789 becomes 1.234568 at six decimals.
TEST_F(DeviceReadOutTest, GenericVoltmeterConfiguresOnceAndRoundsToSixDecimals) {
    sim::SimDmm dmm(bus, 5);
    dmm.setReadings({"1.23456789"});
    clsDevice *d = add("V1");
    EXPECT_EQ(d->ReadValue(), QVariant(1.234568f));
    EXPECT_EQ(dmm.commands(), (QStringList{":CONFigure:VOLTage:DC def,def", ":INPut:IMPedance:AUTO ON",
                                           ":VOLTage:RANGe:AUTO OFF", "SENSe:VOLTage:DC:RESolution MINimum",
                                           "SENSe:VOLTage:NPLCycles 100", ":READ?"}));
    // Without this the set-up of the first reading would still be in the list, and a second set-up
    // could not be told from it.
    dmm.clearCommands();
    d->ReadValue();
    EXPECT_EQ(dmm.commands(), QStringList{":READ?"});
    // An unchanged value is reported again: NewValue stands for a reading, not for a change.
    EXPECT_EQ(reported, (QStringList{"V1 1.234568", "V1 1.234568"}));
    EXPECT_EQ(d->LastValue(), QVariant(1.234568f));
}

TEST_F(DeviceReadOutTest, MeterSetUpByModeUnitAccuracyAndAutoRange) {
    // The rows fix the order of the set-up: configure, input impedance for the voltmeter only,
    // auto range, resolution where sent, then the integration cycles. Fast, Medium and Slow give
    // 0.2, 10 and 100 cycles.
    const struct {
        enumMode mode;
        enumUnits units;
        enumAccuracy accuracy;
        bool autoRange;
        QStringList commands;
    } cases[] = {
        {mod_Voltmeter, units_Freq, acc_Medium, true,
         {":CONFigure:VOLTage: def,def", ":INPut:IMPedance:AUTO ON", ":VOLTage:RANGe:AUTO ON",
          "SENSe:VOLTage:NPLCycles 10", ":READ?"}},
        {mod_Voltmeter, units_Ratio, acc_Fast, false,
         {":CONFigure:VOLTage:DC:RATio def,def", ":INPut:IMPedance:AUTO ON", ":VOLTage:RANGe:AUTO OFF",
          "SENSe:VOLTage:DC:RESolution MAXimum", "SENSe:VOLTage:NPLCycles 0.2", ":READ?"}},
        {mod_Ammeter, units_AC, acc_Slow, false,
         {":CONFigure:CURRent:AC def,def", ":CURRent:RANGe:AUTO OFF", "SENSe:CURRent:DC:RESolution MINimum",
          "SENSe:CURRent:NPLCycles 100", ":READ?"}},
        {mod_Ammeter, units_DC, acc_Fast, true,
         {":CONFigure:CURRent:DC def,def", ":CURRent:RANGe:AUTO ON", "SENSe:CURRent:DC:RESolution MAXimum",
          "SENSe:CURRent:NPLCycles 0.2", ":READ?"}},
    };
    // Devices of earlier rounds stay in the rack, so n gives each a new id, M1 to M4, and names
    // the row in a failure message.
    int n = 0;
    for (const auto &c : cases) {
        sim::SimDmm dmm(bus, 5);
        dmm.clearCommands();
        dmm.setReadings({"1.23456789"});
        clsDevice *d = add(QStringLiteral("M%1").arg(++n), c.mode, dev_Generic);
        d->setUnits(c.units);
        // The expected commands depend on the unit, so the test ends here if the device did not
        // take it.
        ASSERT_EQ(d->Units(), c.units);
        d->setAccuracy(c.accuracy);
        d->setAutoRangeMode(c.autoRange);
        dmm.clearCommands();  // the accuracy's scroll bar applied it already
        const QVariant v = d->ReadValue();
        EXPECT_EQ(dmm.commands(), c.commands) << n;
        // Only the voltmeter rounds.
        EXPECT_EQ(v, QVariant(c.mode == mod_Voltmeter ? 1.234568f : UtiLib::XValEng("1.23456789"))) << n;
    }
}

// StartMeasurement sends :INITiate, the next ReadValue collects that result with :FETCH?, and the
// one after is an ordinary :READ? again.
TEST_F(DeviceReadOutTest, TriggeredMeasurementFetchesOnceThenReadsAgain) {
    sim::SimDmm dmm(bus, 5);
    dmm.setReadings({"1", "2", "3"});
    clsDevice *d = add("V1");
    d->StartMeasurement();  // without the option: nothing
    EXPECT_TRUE(dmm.commands().isEmpty());
    // Takes the reply "1" and gets the set-up commands out of the way, so the fetch below returns
    // 2 and the reading after it 3.
    d->ReadValue();
    d->setInitFetchMode(true);
    dmm.clearCommands();
    d->StartMeasurement();
    // The value is red from the start of the measurement, before its result is fetched.
    EXPECT_EQ(foreColor(d, "txtValue"), QVariant(vbRed));
    EXPECT_EQ(d->ReadValue(), QVariant(2.0f));
    EXPECT_EQ(d->ReadValue(), QVariant(3.0f));
    EXPECT_EQ(dmm.commands(), (QStringList{":INITiate", ":FETCH?", ":READ?"}));
}

// Two devices share the instrument at address 24 and pick their field from the same record
// "1.5,2E-3,3,4,5": the voltmeter the first, 1.5, the ammeter the second, 0.002. Unlike the
// generic meter, the set-up goes out before each :READ?, so the ammeter does not read with the
// voltmeter's function still set.
TEST_F(DeviceReadOutTest, KeithleyMeterReadsItsFieldEveryTimeAndGoesLocal) {
    sim::SimKeithley2400 smu(bus, 24);
    smu.setRecords({"1.5,2E-3,3,4,5", "1.5,2E-3,3,4,5", "1.5,2E-3,3,4,5"});
    clsDevice *v = add("KV", mod_Voltmeter, dev_Keithley2400, units_DC, 24);
    clsDevice *i = add("KI", mod_Ammeter, dev_Keithley2400, units_DC, 24);
    EXPECT_EQ(v->ReadValue(), QVariant(1.5f));
    // With false the reading leaves out :SYSTem:LOCal: in the list below, the second :READ? is
    // followed directly by the ammeter's set-up.
    EXPECT_EQ(v->ReadValue(false), QVariant(1.5f));
    EXPECT_EQ(i->ReadValue(), QVariant(2e-3f));
    EXPECT_EQ(smu.commands(),
              (QStringList{":CONFigure:VOLTage:DC", ":VOLTage:RANGe:AUTO OFF", ":READ?", ":SYSTem:LOCal",
                           ":CONFigure:VOLTage:DC", ":VOLTage:RANGe:AUTO OFF", ":READ?", ":CONFigure:CURRent:DC",
                           "CURRent:RANGe:AUTO OFF", ":READ?", ":SYSTem:LOCal"}));
}

TEST_F(DeviceReadOutTest, NrvdWithToggleReadsTheChannelsInTurn) {
    sim::SimSmt smt(bus, 3);
    sim::SimNrvd nrvd(bus, 2, &smt);
    clsDevice *d = add("P", mod_Pmeter, dev_NRVD, units_PowerW, 2);
    d->setEMCChannelNRVD(channrvd_A_Forward);
    d->setEMCChannelNRVD(channrvd_Toggle);
    // Drops whatever choosing the channels has sent, so that the list below holds the four
    // readings alone.
    nrvd.clearCommands();
    nrvd.setReplies({"1E-3;2E-4", "1E-3;2E-4", "1E-3;2E-4", "1E-3;2E-4"});
    // The reply is the same each time, "1E-3;2E-4"; the input selected decides which half is the
    // value, so the results alternate.
    const QList<float> expected{1e-3f, 2e-4f, 1e-3f, 2e-4f};
    for (float e : expected)
        EXPECT_EQ(d->ReadValue(), QVariant(e));
    EXPECT_EQ(nrvd.commands(), (QStringList{"INP:NSEL 1", "*TRG", "INP:NSEL 2", "*TRG", "INP:NSEL 1", "*TRG",
                                            "INP:NSEL 2", "*TRG"}));
    // The readings switch the instrument between inputs 1 and 2, but the device's setting stays on
    // toggle.
    EXPECT_EQ(d->EMCChannelNRVD(), channrvd_Toggle);
}

// Each ReadValue takes three readings and gives one result. In the fourth row OVLD drops out of
// both sum and divisor, (2 + 4) / 2 = 3; with no good reading left, as in the fifth, the result is
// invalid.
TEST_F(DeviceReadOutTest, RepeatsCombineTheGoodReadings) {
    const struct {
        QList<QByteArray> replies;
        enumDeviceOptionsRepeat mode;
        QVariant expected;
    } cases[] = {
        {{"1", "2", "6"}, devoptrep_Average, 3.0f},
        {{"1", "2", "6"}, devoptrep_Minimum, 1.0f},
        {{"1", "2", "6"}, devoptrep_Maximum, 6.0f},
        {{"2", "OVLD", "4"}, devoptrep_Average, 3.0f},  // a reply that is no number is no reading
        {{"OVLD"}, devoptrep_Average, QVariant()},
    };
    int n = 0;
    for (const auto &c : cases) {
        sim::SimDmm dmm(bus, 5);
        dmm.setReadings(c.replies);
        clsDevice *d = add(QStringLiteral("R%1").arg(++n), mod_Ammeter);
        qint16 count = 3;
        d->setRepeatCount(count);
        enumDeviceOptionsRepeat mode = c.mode;
        d->setRepeatReturnMode(mode);
        EXPECT_EQ(d->ReadValue(), c.expected) << n;
        // A bad reply uses up its turn: it is neither read again nor does it end the series.
        EXPECT_EQ(dmm.reads(), 3) << n;
    }
    // NewValue comes once for the combined result, not for each repeat, and R5 has no line because
    // it had no good reading.
    EXPECT_EQ(reported, (QStringList{"R1 3", "R2 1", "R3 6", "R4 3"}));
    // The setter writes the count it accepted back into its argument, so it needs a variable here:
    // 0 comes back as 1.
    qint16 none = 0;
    clsDevice *d = rack.Item("R1");
    d->setRepeatCount(none);
    EXPECT_EQ(none, 1);
}

// The user's command goes out as it is. The return value is the reply as a number, while NewValue
// carries the reply's text.
TEST_F(DeviceReadOutTest, GpibDirectMeterReportsTheRawReply) {
    bus.instrument(7).reply("MEAS?", "0.0015\r\n");
    clsDevice *d = add("G", mod_GPIBDirectMeter, dev_Auxiliary, units_DC, 7);
    d->setGPIBDirectMeterCommand("MEAS?");
    EXPECT_EQ(d->ReadValue(), QVariant(0.0015f));
    EXPECT_EQ(bus.instrument(7).received(), QList<QByteArray>{"MEAS?"});
    ASSERT_EQ(reported.size(), 1);
    // Comparing only the start leaves open what the report keeps of the reply's line end.
    EXPECT_TRUE(reported.first().startsWith("G 0.0015")) << reported.first().toStdString();
    // A reply that is no number still is the instrument's answer.
    bus.instrument(7).clearRules();
    bus.instrument(7).reply("MEAS?", "OVLD\n");
    // The result here is a valid 0, where the other meters return an invalid value for such a
    // reply; the text itself is in NewValue.
    EXPECT_EQ(d->ReadValue(), QVariant(0.0f));
    EXPECT_EQ(reported.last(), "G OVLD");
}

// The four readings against the range 0 to 1: 0.5 lies inside, 2 outside with a message, 3 outside
// without a second one, and 0.5 inside again.
TEST_F(DeviceReadOutTest, RangesColourTheValueAndReportOnce) {
    sim::SimDmm dmm(bus, 5);
    dmm.setReadings({"0.5", "2", "3", "0.5"});
    clsDevice *d = add("V1");
    d->Ranges()->Add("R1", "Limit", rangeseverity_RegisterAndContinue, 0, 1, false);
    d->setEnableOutOfRangeMessage(true);
    d->setSingleOutOfRangeMessage(true);
    d->ReadValue();
    EXPECT_EQ(foreColor(d, "txtValue"), QVariant(vbWindowText));
    // Only the lines of the next reading are to be counted.
    clearLog();
    d->ReadValue();
    EXPECT_EQ(foreColor(d, "txtValue"), QVariant(vbMagenta));
    EXPECT_EQ(prop(ctl(d, "txtValue"), "Text"), QVariant("2"));
    const QStringList lines = linesWith("DeviceId=V1");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).endsWith("DeviceId=V1: !!! Value out of range: Source V1 Value=2"));
    EXPECT_TRUE(lines.at(1).contains("DeviceId=V1:     Range violated    : "));
    d->ReadValue();
    // The value 3 violates the range too, but with the single message option on, a range that has
    // reported stays quiet until its triggers are reset.
    EXPECT_EQ(host.events.filter("OutOfRangeMessage").size(), 1);
    // Arms the range again, so that the silence of the next reading is due to its value and not to
    // the earlier message.
    d->Ranges()->ResetTriggers();
    d->ReadValue();  // back in range: no message
    EXPECT_EQ(host.events.filter("OutOfRangeMessage").size(), 1);
    // Values outside the range are reported through NewValue like the others.
    EXPECT_EQ(reported.size(), 4);
}

// The host's handler of the out-of-range message lets events run; the range it
// is about may go meanwhile, and the reading ends without it.
TEST_F(DeviceReadOutTest, ARangeRemovedWhileItsMessageIsHandled) {
    sim::SimDmm dmm(bus, 5);
    dmm.setReadings({"2"});
    const struct {
        const char *name;
        std::function<void(clsDevice *)> act;
    } cases[] = {
        {"the range removed", [](clsDevice *d) { d->Ranges()->Remove("R1"); }},
        {"the range removed and the panel closed", [](clsDevice *d) {
             d->Ranges()->Remove("R1");
             d->Form()->close();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The QPointer becomes null when the device is destroyed, which lets the round check both
        // that it outlives the reading and that it goes afterwards.
        QPointer<clsDevice> d = add("V1");
        d->Ranges()->Add("R1", "Limit", rangeseverity_RegisterAndContinue, 0, 1, false);
        d->setEnableOutOfRangeMessage(true);
        d->setSingleOutOfRangeMessage(true);
        const QMetaObject::Connection handler =
            QObject::connect(&rack, &colGPIBDevices::OutOfRangeMessage, &rack, [&] {
                c.act(d);
                // Lets pending deletions happen while ReadValue is still running, so the range is
                // really gone when the handler returns.
                endDeferred();
            });
        EXPECT_EQ(d->ReadValue(), QVariant(2.0f));
        // The handler captures this round's d and c by reference, so it must not stay connected
        // beyond the round.
        QObject::disconnect(handler);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->Ranges()->Count(), 0);
        // Closing the panel may have taken the device out of the rack already. Either way V1 must
        // be free for the next round.
        if (rack.Exists("V1"))
            rack.Remove("V1");
        endDeferred();
        EXPECT_TRUE(d.isNull());
    }
}

// The reply 1.5 sets the state that has to survive, OVLD is the fetch that fails, and 9 shows that
// the device reads on.
TEST_F(DeviceReadOutTest, AFailedReadingIsNoValue) {
    sim::SimDmm dmm(bus, 5);
    dmm.setReadings({"1.5", "OVLD", "9"});
    clsDevice *d = add("V1");
    d->setInitFetchMode(true);
    d->ReadValue();
    reported.clear();
    clearLog();
    d->StartMeasurement();
    EXPECT_FALSE(d->ReadValue().isValid());
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(d->LastValue(), QVariant(1.5f));
    EXPECT_EQ(prop(ctl(d, "txtValue"), "Text"), QVariant("1.5"));
    // StartMeasurement had turned the value red; a failed fetch has to take that back as a good
    // one would.
    EXPECT_EQ(foreColor(d, "txtValue"), QVariant(vbWindowText));
    EXPECT_EQ(linesWith("No reading").size(), 1);
    // The failed fetch ended the measurement: the next reading reads.
    dmm.clearCommands();
    EXPECT_EQ(d->ReadValue(), QVariant(9.0f));
    EXPECT_EQ(dmm.commands(), QStringList{":READ?"});

    // No reply at all (deferred mode): no reading either.
    core.setDefferedMode(true);
    reported.clear();
    EXPECT_FALSE(d->ReadValue().isValid());
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(d->LastValue(), QVariant(9.0f));
}

TEST_F(DeviceReadOutTest, InstrumentRepliesThatAreNoReading) {
    // The replies fail for different reasons: too few fields, a field that is no number, or a size
    // out of bounds. 9.9E37 would still fit a Single, whose limit is about 3.4E38, yet the power
    // meter's reading is refused.
    const struct {
        enumSupportedDevices type;
        enumMode mode;
        QList<QByteArray> replies;
    } cases[] = {
        {dev_Keithley2400, mod_Voltmeter, {"7.25"}},          // a record without commas
        {dev_Keithley2400, mod_Ammeter, {"1.5"}},
        {dev_Keithley2400, mod_Ammeter, {"1.5,OVLD,3"}},
        {dev_NRVD, mod_Pmeter, {"9.9E37;9.9E37"}},
        {dev_Generic, mod_Voltmeter, {"9.9E37x"}},
        {dev_Generic, mod_Ammeter, {"1000000000000000000000000000000000000000000000"}},  // beyond a Single
    };
    int n = 0;
    for (const auto &c : cases) {
        reported.clear();
        sim::SimSmt smt(bus, 3);
        sim::SimNrvd nrvd(bus, 2, &smt);
        sim::SimKeithley2400 smu(bus, 24);
        QList<QByteArray> many;
        // Five copies leave replies in hand if a device asks more than once for one reading.
        for (int i = 0; i < 5; ++i)
            many << c.replies;
        nrvd.setReplies(many);
        smu.setRecords(many);
        sim::SimDmm dmm(bus, 5);
        dmm.setReadings(c.replies);
        // The simulators are present in each round; the address decides which of them the device
        // talks to.
        const qint16 adr = c.type == dev_NRVD ? 2 : c.type == dev_Keithley2400 ? 24 : 5;
        clsDevice *d = add(QStringLiteral("D%1").arg(++n), c.mode, c.type, units_DC, adr);
        EXPECT_FALSE(d->ReadValue().isValid()) << n;
        EXPECT_TRUE(reported.isEmpty()) << n;
    }
}

// Instruments answer with "." whatever the user's locale: every reply reads as
// the instrument wrote it, in a comma locale as in the C locale.
TEST_F(DeviceReadOutTest, RepliesReadAlikeInEveryLocale) {
    // "1.000" is the telling row: where the point groups thousands it would read as 1000 instead
    // of 1. In the Keithley records the 9.9E37 sits in a field neither mode uses, so it must not
    // spoil the reading.
    const struct {
        enumSupportedDevices type;
        enumMode mode;
        QByteArray reply;
        float value;
    } cases[] = {
        {dev_Generic, mod_Voltmeter, "+1.234000E+00", 1.234f},
        {dev_Generic, mod_Voltmeter, "-4.5E-03", -0.0045f},
        {dev_Generic, mod_Voltmeter, "1.5E3", 1500.0f},
        {dev_Generic, mod_Voltmeter, "1.000", 1.0f},
        {dev_Generic, mod_Ammeter, "+2.5E-01", 0.25f},
        {dev_Keithley2400, mod_Voltmeter, "+1.0E+00,-2.5E-01,+9.9E37,+4.0E+02", 1.0f},
        {dev_Keithley2400, mod_Ammeter, "+1.0E+00,-2.5E-01,+9.9E37,+4.0E+02", -0.25f},
        {dev_NRVD, mod_Pmeter, "1.5E-03;2.0E-03", 0.0015f},
    };
    int n = 0;
    for (const QLocale &locale : numberLocales()) {
        // A named object, so that it lasts through all the readings of this locale; a temporary
        // would end with its own statement.
        const UserLocale user(locale);
        for (const auto &c : cases) {
            sim::SimSmt smt(bus, 3);
            sim::SimNrvd nrvd(bus, 2, &smt);
            sim::SimKeithley2400 smu(bus, 24);
            nrvd.setReplies({c.reply});
            smu.setRecords({c.reply});
            sim::SimDmm dmm(bus, 5);
            dmm.setReadings({c.reply});
            const qint16 adr = c.type == dev_NRVD ? 2 : c.type == dev_Keithley2400 ? 24 : 5;
            // The number runs on across the locales: with eight rows, the second locale starts at
            // D9, and no id comes twice.
            clsDevice *d = add(QStringLiteral("D%1").arg(++n), c.mode, c.type, units_DC, adr);
            EXPECT_EQ(d->ReadValue(), QVariant(c.value)) << c.reply.constData() << " in " << locale.name().toStdString();
        }
    }
}

// Address 0 counts as not set: the user is asked for one, and the reading ends before anything
// goes to the bus.
TEST_F(DeviceReadOutTest, AMeterWithoutAddressAsksForOne) {
    clsDevice *d = add("V1", mod_Voltmeter, dev_Generic, units_DC, 0);
    // Switched on first, so that the check below can see the failed reading switch it off.
    d->setAutoReadOutEnabled(true);
    EXPECT_FALSE(d->ReadValue().isValid());
    // The lines below use the last prompt, so the test ends here if there was none.
    ASSERT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 1);
    EXPECT_EQ(prompter.last()->prompt, "GPIB address not set yet.\r\nAssign GPIB address first.\r\n"
                                       "(Auto readout will be disabled till GPIB address is defined.)");
    EXPECT_EQ(prompter.last()->title, "V1");
    EXPECT_FALSE(panelOf(d)->AutoReadOut());
    EXPECT_TRUE(bus.niCalls.isEmpty());
}

TEST_F(DeviceReadOutTest, StopWatchAndSwitchUnitReportTheirTexts) {
    clsDevice *w = add("W", mod_StopWatch, dev_Auxiliary);
    w->ReadValue();
    // The first reading starts the watch at zero and turns on the automatic readout.
    EXPECT_TRUE(w->AutoReadOutEnabled());
    w->setAutoReadOutEnabled(false);  // no reading by the panel's timer meanwhile
    vclock->advanceMs(1000);
    w->ReadValue();
    // The virtual clock moves only by the 1000 ms given, so the lap can be compared to the
    // millisecond.
    EXPECT_EQ(reported, (QStringList{"W 00:00:00.000", "W 00:00:01.000"}));
    EXPECT_EQ(prop(ctl(w, "txtStopWatchLap"), "Text"), QVariant("00:00:01.000"));

    clsDevice *s = add("S", mod_SwitchUnit, dev_SWITCH, units_DC, 4);
    reported.clear();
    s->ReadValue();
    // Nothing has been switched yet, so each channel reads OFF. The blank at the end is part of
    // the reported text.
    EXPECT_EQ(reported, QStringList{"S AMP=OFF NRVD=OFF SMT=OFF CHAN5=OFF CHAN6=OFF CHAN7=OFF "});
}
