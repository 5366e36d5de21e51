// Generated values on the simulated instruments: the command sequences by type
// and mode, the wait for a key, refused values, links to controls of other
// windows, and the power feedback loop on the virtual clock.
#include "DeviceIoSupport.h"

#include "kxHostWindow.h"

using namespace kx;
using namespace kx::test;

// Adds one filter to the shared I/O fixture. FeedbackLoopTest below derives from it, so a change
// here reaches the loop tests too.
class DeviceGenerationTest : public DeviceIoTest {
protected:
    // Reports are texts of the form "id value". The blank after the id keeps "K" from also
    // matching "K2 ...". The id enters the pattern unescaped, so it must not hold characters with
    // a meaning in regular expressions.
    QStringList reportedBy(const QString &id) const { return reported.filter(QRegularExpression('^' + id + ' ')); }
};

TEST_F(DeviceGenerationTest, KeithleySourceIsConfiguredOnceThenOnlySetsItsLevel) {
    sim::SimKeithley2400 smu(bus, 24);
    // Adding the device already runs Init, so the whole sequence below comes from this one call.
    // As the source drives a current, the limitation is a voltage (":SENS:VOLT:PROT").
    clsDevice *d = add("K", mod_GeneratorI, dev_Keithley2400, units_DC, 24);
    // The start value of Init is the first output, with a reset.
    EXPECT_EQ(smu.commands(), (QStringList{"*RST", ":SOURce:FUNC CURR", ":SOURce:CURR:MODE FIXED",
                                           ":SENS:FUNC \"VOLT\"", ":SENS:VOLT:PROT 0.1", ":OUTP ON", "*OPC?",
                                           ":SENS:VOLT:RANG:AUTO OFF", ":SOURce:CURR:RANG:AUTO OFF",
                                           ":SOURce:CURR:LEV 0", ":OUTPut ON", "*OPC?", "SYSTem:LOCal"}));
    smu.clearCommands();
    // The limit 0.1 equals the one set up by Init, so the configuring block from "*RST" to the
    // first "*OPC?" is left out and only the six output commands follow.
    d->SetGeneratedValue(0.001, 0.1f);
    EXPECT_EQ(smu.commands(), (QStringList{":SENS:VOLT:RANG:AUTO OFF", ":SOURce:CURR:RANG:AUTO OFF",
                                           ":SOURce:CURR:LEV 0.001", ":OUTPut ON", "*OPC?", "SYSTem:LOCal"}));
    EXPECT_EQ(smu.level(), 0.001);
    EXPECT_EQ(reportedBy("K").last(), "K 0.001");
    // A new limitation configures again.
    smu.clearCommands();
    d->SetGeneratedValue(0.002, 0.5f);
    EXPECT_TRUE(smu.commands().contains(":SENS:VOLT:PROT 0.5"));
    EXPECT_EQ(smu.protection(), 0.5);

    // A Keithley that reports its operation unfinished is logged once per set-up.
    sim::SimKeithley2400 late(bus, 25);
    // Must precede add(), because the set-up asks "*OPC?" while the device is being added.
    late.setOpcAnswer("0");
    add("K2", mod_GeneratorV, dev_Keithley2400, units_DC, 25);
    EXPECT_EQ(linesWith("Device K2: !!! Keithley doesn't set OPC=1").size(), 1);
    EXPECT_EQ(late.sourceFunction(), "VOLT");
}

TEST_F(DeviceGenerationTest, SmtLimitsAndHandsBackWhatItSent) {
    sim::SimSmt smt(bus, 3);
    clsDevice *f = add("F", mod_GeneratorF, dev_SMT, units_Freq, 3);
    clsDevice *p = add("P", mod_generatorP, dev_SMT, units_PowerdB, 3);
    // Both devices talk to the one simulator at address 3, so their start values are dropped
    // together, and the list below shows the frequency and power commands in the order of the
    // calls.
    smt.clearCommands();
    // Below the lower limit: 500 goes out as 1000. In the same way the power 20 further down is
    // cut to 16, while values inside the limits pass unchanged.
    f->SetGeneratedValue(500);
    f->SetGeneratedValue(123456789);
    f->SetGeneratedValue("1k5");
    p->SetGeneratedValue(20);
    p->SetGeneratedValue("-10.5");
    EXPECT_EQ(smt.commands(), (QStringList{":FREQ 1000", ":FREQ 123456789", ":FREQ 1500", ":POW 16", ":POW -10.5"}));
    // Only the last five reports are compared, since the list was not cleared after the devices
    // were added. They carry the limited numbers, so the rack hears what was sent and not what was
    // asked for.
    EXPECT_EQ(reported.mid(reported.size() - 5), (QStringList{"F 1000", "F 123456789", "F 1500", "P 16", "P -10.5"}));
    // The last value is the parsed number: "1k5" is kept as 1500.
    EXPECT_EQ(f->LastValue().toDouble(), 1500);
}

TEST_F(DeviceGenerationTest, GenericSourceAndDirectGeneratorCommands) {
    sim::SimGpibInstrument &source = bus.instrument(5);
    clsDevice *g = add("G", mod_GeneratorV);
    // The load setting goes out once with the start value; the two later outputs consist of the
    // APPL line alone.
    EXPECT_EQ(source.received(), (QList<QByteArray>{"OUTPut:LOAD INFinity", "APPL:DC 0.1 HZ, 0.1 VPP, 0 V"}));
    source.clearReceived();
    // Six significant digits reach the instrument: 1.234567 becomes 1.23457.
    g->SetGeneratedValue(1.234567);
    g->SetGeneratedValue("2m");  // a value's text is read in engineering notation
    EXPECT_EQ(source.received(),
              (QList<QByteArray>{"APPL:DC 0.1 HZ, 0.1 VPP, 1.23457 V", "APPL:DC 0.1 HZ, 0.1 VPP, 0.002 V"}));

    sim::SimGpibInstrument &direct = bus.instrument(9);
    clsDevice *t = add("T", mod_GPIBDirectGenerator, dev_Auxiliary, units_DC, 9);
    // Both spellings, [value] and [Value], are replaced, and [crlf] becomes a line break inside
    // the command.
    t->setGPIBDirectGeneratorCommand("volt [value][crlf]:outp [Value]");
    t->SetGeneratedValue(1.5);
    // The line break does not split the command: both parts travel in a single write. The
    // assertion also protects first() from an empty list.
    ASSERT_EQ(direct.received().size(), 1);
    // Only the start is compared, which leaves open what follows the second value.
    EXPECT_TRUE(direct.received().first().startsWith("volt 1.5\r\n:outp 1.5"));
    EXPECT_EQ(reportedBy("T"), QStringList{"T 1.5"});
}

TEST_F(DeviceGenerationTest, WaitForKeyHoldsTheValueUntilTheKey) {
    sim::SimGpibInstrument &source = bus.instrument(5);
    clsDevice *g = add("G", mod_GeneratorV);
    source.clearReceived();
    reported.clear();
    g->setWaitForKey(true);
    // Both ways of releasing the value run on the same device, so the second round also shows that
    // the first release left no value pending and that the next value is held again.
    for (bool suppress : {true, false}) {
        host.events.clear();
        g->SetGeneratedValue(1.5);
        EXPECT_TRUE(source.received().isEmpty());
        // While held, the value is visible in the panel's box, although neither the instrument nor
        // the rack has seen it.
        EXPECT_EQ(prop(ctl(g, "txtGenValue"), "Text"), QVariant("1.5"));
        EXPECT_EQ(host.events, QStringList{"DeviceIsWaitingForKey G 1"});
        EXPECT_TRUE(reported.isEmpty());
        // The key: the panel hands the value back with the wait suppressed; a
        // second call without it sends as well, as a value was waiting.
        g->SetGeneratedValue(1.5, 0, false, false, suppress);
        EXPECT_EQ(source.received(), QList<QByteArray>{"APPL:DC 0.1 HZ, 0.1 VPP, 1.5 V"});
        // Filtered, because sending may add other host events. The closing 0 has to come exactly
        // once for each held value.
        EXPECT_EQ(host.events.filter("Waiting"), (QStringList{"DeviceIsWaitingForKey G 1", "DeviceIsWaitingForKey G 0"}));
        EXPECT_EQ(reported, QStringList{"G 1.5"});
        source.clearReceived();
        reported.clear();
    }
}

TEST_F(DeviceGenerationTest, ARefusedValueIsNeitherSentNorReported) {
    sim::SimGpibInstrument &source = bus.instrument(5);
    clsDevice *g = add("G", mod_GeneratorV);
    // Goes out before the range exists and gives the device a last value that the refusals must
    // leave alone.
    g->SetGeneratedValue(0.5);
    // Allows 0 to 1, so both 5 and "1k5" (1500) fall outside.
    g->Ranges()->Add("R1", "Safe", rangeseverity_RegisterAndContinue, 0, 1, false);
    g->setEnableOutOfRangeMessage(true);
    source.clearReceived();
    reported.clear();
    clearLog();
    g->SetGeneratedValue(5);
    g->SetGeneratedValue("1k5");  // a text in engineering notation is judged by its number
    EXPECT_TRUE(source.received().isEmpty());
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(g->LastValue(), QVariant(0.5));
    const QStringList lines = linesWith("DeviceId=G");
    // Two refusals with three lines each; indexes 0 and 2 below belong to the refusal of 5.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines.at(0).endsWith("!!! Value out of range: Target G Value=5"));
    EXPECT_TRUE(lines.at(2).endsWith("    Value not sent to target (displayed red in input textbox)"));
    // The host is told at each refusal, even though the same range is violated twice in a row.
    EXPECT_EQ(host.events.filter("OutOfRangeMessage"),
              (QStringList{"OutOfRangeMessage G R1 0", "OutOfRangeMessage G R1 0"}));
    // The box keeps the text as it was entered, not 1500, so the user can correct it.
    EXPECT_EQ(prop(ctl(g, "txtGenValue"), "Text"), QVariant("1k5"));
    EXPECT_EQ(foreColor(g, "txtGenValue"), QVariant(vbRed));

    // A meter generates nothing: a change of its mode or unit reports nothing.
    clsDevice *m = add("M");
    m->setMode(mod_Ammeter);
    m->setUnits(units_AC);
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_TRUE(source.received().isEmpty());
}

// A value that never reached its instrument is not generated: nothing goes to
// the rack, the device keeps its last value, its box stays red and the log says why.
TEST_F(DeviceGenerationTest, AValueTheBusDidNotTakeIsNotReported) {
    // Each case brings about its own obstacle in set() and tries to output 2 on the given
    // generator; the checks after the call are common to all.
    struct Case {
        const char *name;
        std::function<void(clsDevice *)> set;
    };
    sim::SimGpibInstrument &source = bus.instrument(5);
    // The answer takes 300 ms of the virtual clock, which leaves room for the value entered after
    // 100 ms in the second case.
    bus.instrument(8).reply("READ?", "1\n", 300);
    const Case cases[] = {
        {"a switch unit has put the bus in deferred mode",
         [this](clsDevice *g) {
             add("SW", mod_SwitchUnit, dev_SWITCH, units_DC, 0);
             // A failed ASSERT leaves only this lambda; the checks of the loop still run
             // afterwards.
             ASSERT_TRUE(core.DefferedMode());
             g->SetGeneratedValue(2);
         }},
        {"another transfer runs when the value is entered",
         [this](clsDevice *g) {
             // Scheduled beforehand, since GPIBRead returns only when its transfer is over. The
             // clock fires the call while the read is still waiting for its answer.
             vclock->at(vclock->nowMs() + 100, [g] { g->SetGeneratedValue(2); });
             // The refused output must not disturb the running transfer: the read still gets its
             // answer.
             EXPECT_EQ(core.GPIBRead(8, "READ?"), "1");
         }},
        {"the bus is not initialised",
         [this](clsDevice *g) {
             core.GPIBBye();
             g->SetGeneratedValue(2);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Opens the bus for every case, so that a case that closes it can stand anywhere in the
        // table.
        core.GPIBInit(false, false);
        clsDevice *g = add("G", mod_GeneratorV);
        // Has to get through, as it is the last value that the device must still hold after the
        // failed 2.
        g->SetGeneratedValue(0.5);
        source.clearReceived();
        reported.clear();
        clearLog();
        c.set(g);
        EXPECT_TRUE(source.received().isEmpty());
        EXPECT_TRUE(reported.isEmpty()) << reported.join('|').toStdString();
        EXPECT_EQ(linesWith("!!! Value 2 not applied: the instrument did not take it").size(), 1);
        EXPECT_EQ(g->LastValue(), QVariant(0.5));
        EXPECT_EQ(foreColor(g, "txtGenValue"), QVariant(vbRed));
        // The rack counts from 1. Removing the first device until none is left also takes out the
        // switch unit and frees the id "G" for the next round.
        while (rack.Count() > 0)
            rack.Remove(1);
        // Without this the deferred mode of the first case would last into the next one and block
        // its 0.5 as well.
        endDeferred();
    }
}

// In watts without a feedback meter only the start attenuation goes out: the
// requested power is not what the generator gives.
TEST_F(DeviceGenerationTest, PowerInWattsWithoutAFeedbackMeterReportsNothing) {
    sim::SimSmt smt(bus, 3);
    clsDevice *p = add("P", mod_generatorP, dev_SMT, units_PowerW, 3);
    // A positive attenuation stands for a negative level: 40 is sent as ":POW -40".
    p->setFeedbackStartAttenuation(40);
    smt.clearCommands();
    reported.clear();
    clearLog();
    p->SetGeneratedValue(1e-3);
    EXPECT_EQ(smt.commands(), QStringList{":POW -40"});
    EXPECT_TRUE(reportedBy("P").isEmpty());
    EXPECT_EQ(
        linesWith("!!! Value 0.001 not applied: without a feedback meter only the start level -40 dB was set").size(),
        1);
    EXPECT_EQ(foreColor(p, "txtGenValue"), QVariant(vbRed));
    // In dB the value itself goes out and is reported.
    p->setUnits(units_PowerdB);
    // Cleared after the change of unit, so that only the report of the -20 counts.
    reported.clear();
    p->SetGeneratedValue(-20);
    EXPECT_EQ(reportedBy("P"), QStringList{"P -20"});
}

// One output, one report, after the operation-complete answer: each report moves
// a linked field of a commander, which sends a chip command.
TEST_F(DeviceGenerationTest, AKeithleyOutputIsReportedOnceWhenTheInstrumentConfirmedIt) {
    sim::SimKeithley2400 smu(bus, 24);
    for (enumMode mode : {mod_GeneratorV, mod_GeneratorI}) {
        SCOPED_TRACE(mode);
        clsDevice *k = add(QStringLiteral("K%1").arg(mode), mode, dev_Keithley2400, units_DC, 24);
        QStringList sentBeforeReport;
        // Copies the command list at the moment of the report. If the report came too early, the
        // copy would lack the closing "*OPC?" and "SYSTem:LOCal".
        const auto c = QObject::connect(&rack, &colGPIBDevices::NewValue, &rack,
                                        [&](const QString &, const QVariant &) { sentBeforeReport = smu.commands(); });
        reported.clear();
        smu.clearCommands();
        k->SetGeneratedValue(0.01, 0.1f);
        // The handler refers to a list that ends with this round, while the rack lives on. Left
        // connected, it would write to a dead object when the next device reports.
        QObject::disconnect(c);
        // Needed beside the check of the order: a second report would overwrite the copy and could
        // hide an early first one.
        EXPECT_EQ(reported, QStringList{k->DeviceId() + " 0.01"});
        ASSERT_FALSE(sentBeforeReport.isEmpty());
        EXPECT_EQ(sentBeforeReport.mid(sentBeforeReport.size() - 2), (QStringList{"*OPC?", "SYSTem:LOCal"}));
    }
}

// A new unit from the Units menu brings the output to 0 first, as the property does.
TEST_F(DeviceGenerationTest, TheUnitsMenuSetsTheOutputToZeroForANewUnit) {
    sim::SimGpibInstrument &source = bus.instrument(5);
    clsDevice *g = add("G", mod_GeneratorV);
    g->SetGeneratedValue(2);
    const QList<QByteArray> toZero{"APPL:DC 0.1 HZ, 0.1 VPP, 0 V"};
    // A unit change leaves the source to be configured again at its next output.
    const QList<QByteArray> configuredToZero{"OUTPut:LOAD INFinity", "APPL:DC 0.1 HZ, 0.1 VPP, 0 V"};
    // The steps build on each other. Unit 1 is new and sends the 0, unit 1 again changes nothing
    // and sends nothing, and unit 0 is new again and finds the source unconfigured after the first
    // change.
    for (const auto &[unit, sent] :
         {std::pair{1, toZero}, std::pair{1, QList<QByteArray>()}, std::pair{0, configuredToZero}}) {
        SCOPED_TRACE(unit);
        source.clearReceived();
        // Raises the panel's signal directly, in place of a click in the menu.
        emit panelOf(g)->NextMeterUnits(unit);
        EXPECT_EQ(g->Units(), unit);
        EXPECT_EQ(source.received(), sent);
    }
    source.clearReceived();
    // The same change through the property, which must send the same commands as the menu.
    g->setUnits(units_AC);
    EXPECT_EQ(source.received(), configuredToZero);
}

namespace {

// A window that offers both calls and hands the device another control.
class RelinkingHost : public QWidget, public HostWindow {
public:
    // The two boxes already exist here, because member initialisers run before the constructor's
    // body.
    RelinkingHost() {
        markForm(this, QStringLiteral("frmHost"));
        first->setObjectName("txtFirst");
        second->setObjectName("txtSecond");
        second->setText("7");
    }
    // The control comes as a reference to the caller's pointer, so assigning it changes the link
    // that the device holds after the call.
    void SetGeneratedValue(QObject *&control, const QVariant &value) override {
        got = value;
        control = second;
    }
    QVariant GenericMeterReadout(QObject *&control) override {
        // Puts 2.5 into the old box while the new one holds 7. The meter's result therefore tells
        // which of the two was read, and whether before or after the call.
        first->setText("2.5");
        control = second;
        return QVariant();
    }
    // Owned by the window as its parent, which deletes them.
    QLineEdit *first = new QLineEdit(this);
    QLineEdit *second = new QLineEdit(this);
    QVariant got;
};

} // namespace

TEST_F(DeviceGenerationTest, HostWindowsMayReplaceTheLinkedControl) {
    RelinkingHost window;
    clsDevice *g = add("B", mod_BinValueGenerator, dev_Auxiliary);
    g->setGenericTargetControl(window.first);
    g->setExternalCallBackEnabled(true);
    g->SetGeneratedValue(3);
    // The first box still gets the 3, as it is written while it is the linked one; the link moves
    // on only in the window's call.
    EXPECT_EQ(window.first->text(), "3");
    EXPECT_EQ(window.got.toString(), "3");
    EXPECT_EQ(g->GenericTargetControl(), window.second);
    EXPECT_EQ(reportedBy("B"), QStringList{"B 3"});

    clsDevice *m = add("S", mod_GenericMeter, dev_Auxiliary);
    m->setGenericSourceControl(window.first);
    m->setExternalCallBackEnabled(true);
    // 7 and not 2.5: the call returned no value, so the text of the control it handed back is
    // read.
    EXPECT_EQ(m->ReadValue(), QVariant(7.0f));
    EXPECT_EQ(m->GenericSourceControl(), window.second);
}

namespace {

// A window whose calls let events run, in which the linked control ends; the
// device gets the same control back.
class ClosingHost : public QWidget, public HostWindow {
public:
    ClosingHost() { markForm(this, QStringLiteral("frmClosing")); }
    // Leaves the caller's pointer as it was, so on return it points to a deleted object. The
    // device has to notice the end of the control by other means.
    void SetGeneratedValue(QObject *&control, const QVariant &) override { end(control); }
    QVariant GenericMeterReadout(QObject *&control) override {
        end(control);
        return QVariant();
    }
    static void end(QObject *control) {
        // deleteLater() alone would only post the deletion. Sending the deferred deletions at once
        // makes the control end before the call returns.
        control->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

TEST_F(DeviceGenerationTest, AControlThatEndsInsideTheHostWindowsCall) {
    ClosingHost window;
    clsDevice *g = add("B", mod_BinValueGenerator, dev_Auxiliary);
    g->setGenericTargetControl(new QLineEdit(&window));
    g->setExternalCallBackEnabled(true);
    g->SetGeneratedValue(3);
    // The link must be cleared, not left at the address of the deleted box.
    EXPECT_EQ(g->GenericTargetControl(), nullptr);

    clsDevice *m = add("S", mod_GenericMeter, dev_Auxiliary);
    auto *box = new QLineEdit(&window);
    box->setText("5");
    m->setGenericSourceControl(box);
    m->setExternalCallBackEnabled(true);
    // With its source gone the meter has nothing to read.
    EXPECT_FALSE(m->ReadValue().isValid());
    EXPECT_EQ(m->GenericSourceControl(), nullptr);
    EXPECT_TRUE(reportedBy("S").isEmpty());
}

TEST_F(DeviceGenerationTest, AWindowWithoutTheCallsSwitchesTheCallbackOff) {
    QWidget window;
    markForm(&window, QStringLiteral("frmPlain"));
    auto *box = new QLineEdit(&window);
    clsDevice *g = add("B", mod_BinValueGenerator, dev_Auxiliary);
    // No target yet: said once.
    g->SetGeneratedValue(1);
    g->SetGeneratedValue(1);
    // Two values, one message. The assertion also makes sure that last() below has an entry to
    // point to.
    ASSERT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 1);
    EXPECT_EQ(prompter.last()->prompt, "No target defined for generated numeric value.\r\n"
                                       "Drag & drop target textbox to generator target field first, please.");
    EXPECT_EQ(prompter.last()->title, "B");
    EXPECT_TRUE(reportedBy("B").isEmpty());

    g->setGenericTargetControl(box);
    g->setExternalCallBackEnabled(true);
    g->SetGeneratedValue(4);
    // The missing call costs only the callback: the value has still reached the box.
    EXPECT_EQ(box->text(), "4");
    EXPECT_TRUE(prompter.last()->prompt.endsWith("\r\nfrmPlain.SetGeneratedValue(TargetControl,Value)"));
    EXPECT_FALSE(g->ExternalCallBackEnabled());
    // The option on the panel must follow the property, or it would show a callback that is off.
    EXPECT_FALSE(checked(option(g, devopt_ExtCallback)));
    EXPECT_EQ(g->GenericTargetControl(), box);

    clsDevice *m = add("S", mod_GenericMeter, dev_Auxiliary);
    // The generator's box serves as source, so the 4 written above is what the meter reads.
    m->setGenericSourceControl(box);
    m->setExternalCallBackEnabled(true);
    // Switched on so that the failed callback has something to switch off; for a meter it ends the
    // automatic readout too.
    m->setAutoReadOutEnabled(true);
    EXPECT_EQ(m->ReadValue(), QVariant(4.0f));
    EXPECT_TRUE(prompter.last()->prompt.endsWith(
        "\r\nfrmPlain.GenericMeterReadout(SourceControl)\r\n(Auto readout and callback will be disabled.)"));
    EXPECT_FALSE(m->ExternalCallBackEnabled());
    EXPECT_FALSE(m->AutoReadOutEnabled());
}

// A power generator in watts with the NRVD behind it as feedback meter.
class FeedbackLoopTest : public DeviceGenerationTest {
protected:
    // The meter is added before the generator, which refers to it by its id. The assertion on that
    // id stops a test whose loop would have no meter.
    void SetUp() override {
        DeviceGenerationTest::SetUp();
        nrvd.setAttenuationDb(0);
        meter = add("NRVD_F", mod_Pmeter, dev_NRVD, units_PowerW, 2);
        meter->setEMCChannelNRVD(channrvd_A_Forward);
        generator = add("SMT_P", mod_generatorP, dev_SMT, units_PowerW, 3);
        generator->setFeedbackMeterId("NRVD_F");
        ASSERT_EQ(generator->FeedbackMeterId(), "NRVD_F");
        generator->setFeedBackTolerance(5);
        generator->setFeedBackTolerancePercent(true);
        generator->setFeedbackStartAttenuation(40);
        // Taken last, as the start values of the devices also set levels; levels() then returns
        // only what the test itself causes.
        before = smt.levels().size();
        clearLog();
        reported.clear();
    }
    QList<double> levels() const { return smt.levels().mid(before); }
    bool warned() const { return !linesWith("WARNING: Feedback generator non-convergency detected.").isEmpty(); }

    sim::SimSmt smt{bus, 3};
    // Declared after smt because it holds its address: members are built in this order and
    // destroyed in reverse.
    sim::SimNrvd nrvd{bus, 2, &smt};
    clsDevice *meter = nullptr;
    clsDevice *generator = nullptr;
    qsizetype before = 0;
};

TEST_F(FeedbackLoopTest, CorrectionsGrowWithTheFactorUntilSettled) {
    generator->setFeedbackFactor(2);
    // 1 mW is 0 dB here. From -40 half of the 40 missing gives -20, three quarters of 20 give -5,
    // five sixths of 5 give -0.83, and seven eighths of that give -0.1. The last level is about
    // 0.977 mW, 2.3 percent off and inside the 5 percent; -0.83 was still 17 percent off.
    generator->SetGeneratedValue(1e-3);
    // Half the dB deviation, then three quarters, five sixths ...
    EXPECT_EQ(levels(), (QList<double>{-40, -20, -5, -0.83, -0.1}));
    EXPECT_FALSE(warned());
    EXPECT_EQ(linesWith("Generator SMT_P = 0.001; Feedback meter NRVD_F settled to ").size(), 1);
    EXPECT_EQ(linesWith("Pass=1; Feedbackvalue=1E-07[W]; next generated dBValue=-20").size(), 1);
    // The rack gets the wanted power once, not the levels on the way or the measured value.
    EXPECT_EQ(reportedBy("SMT_P"), QStringList{"SMT_P 0.001"});
}

TEST_F(FeedbackLoopTest, LoopsThatDoNotSettleWarnAndReportNothing) {
    // Each row lists the levels sent before the loop gives up. The response turns a level in dB
    // into a reading in watts; with nullptr the meter follows the simulated generator. Overshoot:
    // 1e-8 W is -50 dB, already exceeded by the start at -40. Divergence: the reading jumps from
    // 1e-7 to 3e-3, past the wanted 1e-3. Beyond 16 dB: with 100 dB of loss the reading is -140
    // dB, half the deviation is 70, and the next level of +30 is not sent.
    const struct {
        const char *what;
        int factor;
        double wanted;
        std::function<double(double)> response;
        QList<double> levels;
    } cases[] = {
        {"K = 1: no correction", 1, 1e-3, nullptr, {-40}},
        {"overshoot", 2, 1e-8, nullptr, {-40}},
        {"divergence", 2, 1e-3, [](double level) { return level < -30 ? 1e-7 : 3e-3; }, {-40, -20}},
        {"beyond 16 dB", 2, 1e-3, [](double level) { return std::pow(10.0, (level - 100) / 10) / 1000; }, {-40}},
        {"no reading", 2, 1e-3, [](double) { return 9.9e37; }, {-40}},
    };
    for (const auto &c : cases) {
        clearLog();
        reported.clear();
        // Taken anew for every case, because the simulator keeps the levels of the earlier ones.
        before = smt.levels().size();
        nrvd.setResponse(c.response);
        generator->setFeedbackFactor(c.factor);
        generator->SetGeneratedValue(c.wanted);
        EXPECT_EQ(levels(), c.levels) << c.what;
        EXPECT_TRUE(warned()) << c.what;
        EXPECT_TRUE(reportedBy("SMT_P").isEmpty()) << c.what;
    }
}

TEST_F(FeedbackLoopTest, TheLoopEndsAfterSixtySecondsOfTheClock) {
    // Stays at half the wanted power whatever the level, so the loop can neither settle nor
    // overshoot and only the time limit ends it.
    nrvd.setResponse([](double) { return 0.5e-3; });
    // Virtual time: the minute passes on the simulated clock.
    nrvd.setResponseMs(5000);
    generator->setFeedbackFactor(2);
    const double start = nowMs();
    generator->SetGeneratedValue(1e-3);
    EXPECT_GE(nowMs() - start, 60000);
    // Leaves room for a pass that began just before the limit and still has to finish its reading
    // of 5 s.
    EXPECT_LT(nowMs() - start, 70000);
    EXPECT_TRUE(warned());
    EXPECT_GT(levels().size(), 5);
    // Half the power is about 3 dB short, and a pass adds no more than that. Fewer than 14
    // readings fit into 70 s, so the level climbs from -40 to about 2 at most.
    for (double l : levels())
        EXPECT_LE(l, 16);
}
