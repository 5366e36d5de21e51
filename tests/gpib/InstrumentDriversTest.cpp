// The command drivers of the Keithley 2400, the SMT generator and the NRVD power
// meter against their simulated instruments.
#include "GpibTestSupport.h"

#include "SimGpibInstruments.h"
#include "gpib/drivers/NRVD.h"
#include "gpib/drivers/SMT.h"
#include "gpib/drivers/clsKeithley2400.h"
#include "core/runtime/UtiLib.h"
#include "core/runtime/kxVariant.h"
#include "kxLocales.h"

using namespace kx;

namespace {

// Keeps the lines holding part as a case-sensitive substring, in their order, so a test can count
// one kind of log message whatever else was logged.
QStringList linesWith(const QStringList &lines, const QString &part) {
    QStringList out;
    for (const QString &l : lines)
        if (l.contains(part))
            out << l;
    return out;
}

} // namespace

class InstrumentDriversTest : public test::GpibTest {
protected:
    // The base set-up runs first, then the clock is made virtual for each test here. The timing
    // checks below read vclock, so they don't depend on the machine's speed.
    void SetUp() override {
        GpibTest::SetUp();
        useVirtualClock();
    }
    clsKeithley2400 keithley;
};

TEST_F(InstrumentDriversTest, KeithleyRangesLeaveFivePercentHeadRoom) {
    const struct {
        float value, voltageRange;
    } voltage[] = {{0, 20}, {0.1f, 0.2f}, {-1, 2}, {2.1f, 20}, {209, 200}, {210, 0}, {-0.2f, 0.2f}, {0.21f, 2}};
    for (const auto &c : voltage)
        EXPECT_EQ(keithley.GetVoltageRangeCompliance(c.value), c.voltageRange) << c.value;
    // The same five percent apply here: 1.04 stays in the 1 A range, and 1.05e-6 has just left
    // 1e-6 for 1e-5. Zero gets 0.1, not the smallest range, and 2 is beyond the last one and gets
    // 0.
    const struct {
        float value, currentRange;
    } current[] = {{0, 0.1f}, {5e-7f, 1e-6f}, {1.05e-6f, 1e-5f}, {0.5f, 1}, {2, 0}, {-0.05f, 0.1f}, {1.04f, 1}};
    for (const auto &c : current) {
        const QVariant r = keithley.GetCurrentRangeCompliance(c.value);
        // The type is checked on its own because toFloat() below would also convert a double or a
        // text and hide a change of type.
        EXPECT_EQ(r.typeId(), QMetaType::Float);
        EXPECT_EQ(r.toFloat(), c.currentRange) << c.value;
    }
}

TEST_F(InstrumentDriversTest, KeithleyRecordFields) {
    const struct {
        const char *record, *item;
        float value;
    } cases[] = {
        {"1.5,2E-3,3,4,5", "V", 1.5f},
        {"1.5,2E-3,3,4,5", "I", 2e-3f},
        {"1.5,2E-3,3,4,5", "3", 3.0f},
        {"+1.0E+00,-2.5E-01,+9.9E37,+4.0E+02", "4", 400.0f},
        {"1.5,2E-3,3,4,5", "v", 0.0f},     // the field name is compared exactly
        {"1.5,2E-3,3,4,5", "X", 0.0f},
        {"7.25", "V", 0.0f},               // no comma: no voltage field
        {"7.25", "I", 0.0f},
        {"1,2", "3", 0.0f},
        {"1,2,3", "4", 0.0f},
        {"OVLD,1", "V", 0.0f},             // no number
        {"", "I", 0.0f},
    };
    // The record is the instrument's, with "." in every locale.
    for (const QLocale &locale : test::numberLocales()) {
        // Lives for one pass of the loop, so the whole table is read once under each locale. Under
        // a decimal comma, a conversion that followed the user's locale would misread "1.5".
        const test::UserLocale user(locale);
        for (const auto &c : cases)
            EXPECT_EQ(keithley.GetValueFromStream(c.record, c.item), c.value)
                << c.record << " " << c.item << " in " << locale.name().toStdString();
    }
}

TEST_F(InstrumentDriversTest, KeithleyWaitsFiftyMillisecondsForOperationComplete) {
    sim::SimKeithley2400 smu(bus, 24);
    initOn(typGPIB_NI);
    // Finished at once: one question.
    EXPECT_EQ(keithley.WaitForOPC(*core, 24), "1");
    EXPECT_EQ(smu.commands(), QStringList{"*OPC?"});

    // Never finished: asked again until the 50 ms have passed, on the clock.
    smu.clearCommands();
    // With "0" as the standing answer only the deadline can end the wait, and the last answer is
    // what comes back.
    smu.setOpcAnswer("0");
    const double start = vclock->nowMs();
    EXPECT_EQ(keithley.WaitForOPC(*core, 24), "0");
    EXPECT_GE(vclock->nowMs() - start, 50.0);
    // The upper bound leaves 10 ms for the question that runs past the deadline; a wait that added
    // a further long pause would fail here.
    EXPECT_LT(vclock->nowMs() - start, 60.0);
    EXPECT_GT(smu.commands().size(), 2);

    // A late answer that is in progress at the deadline completes first.
    smu.clearCommands();
    // The answer takes 70 ms, longer than the 50 ms allowed. The deadline therefore may only be
    // checked between questions: one command is sent and its "1" still counts.
    smu.setOpcAnswer("1", 70);
    EXPECT_EQ(keithley.WaitForOPC(*core, 24), "1");
    EXPECT_EQ(smu.commands().size(), 1);

    // No answer at all (deferred mode) ends the wait at once.
    core->setDefferedMode(true);
    const double deferredStart = vclock->nowMs();
    EXPECT_EQ(keithley.WaitForOPC(*core, 24), "");
    // Exact equality is meant: an empty answer must return before any pause moves the virtual
    // clock.
    EXPECT_EQ(vclock->nowMs(), deferredStart);
}

TEST_F(InstrumentDriversTest, SmtCommandTexts) {
    // The value is ignored for the two output commands, so "5" leaves no trace in OUTPUT:STATE ON.
    // An empty level or level limit becomes -144, the lowest level, but an empty frequency is
    // passed on as it is. An unknown command number gives an invalid QVariant, not an empty text.
    const struct {
        int command;
        const char *value;
        QVariant text;
    } cases[] = {
        {cmdsmt_RFOFF, "", "OUTPUT:STATE OFF"},
        {cmdstm_RFON, "5", "OUTPUT:STATE ON"},
        {cmdsmt_RFFrequency, "1000000", ":FREQ 1000000"},
        {cmdsmt_RFFrequency, "", ":FREQ "},
        {cmdsmt_RFLevel, "-10.5", ":POW -10.5"},
        {cmdsmt_RFLevel, "", ":POW -144"},
        {cmdsmt_RFlevelLimit, "3", ":POW:LIM 3"},
        {cmdsmt_RFlevelLimit, "", ":POW:LIM -144"},
        {7, "1", QVariant()},
        {-1, "", QVariant()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SMT::GetSMTCommandString(c.command, c.value), c.text) << c.command << " " << c.value;
}

TEST_F(InstrumentDriversTest, SmtLimits) {
    // The unit selects the limits: 3 holds a value within 1000 to 1e9, 4 caps it at 5, and 5 holds
    // it within -144 to 16. With the other units tried (0, 1 and 6) the value passes unchanged,
    // even -1e12. A limit itself is allowed, and a numeric text is judged by its number, so "-200"
    // with unit 5 becomes -144.
    const struct {
        QVariant value;
        int unit;
        double limited;
    } cases[] = {
        {500, 3, 1000}, {1000, 3, 1000}, {1000.5, 3, 1000.5}, {2e9, 3, 1e9},
        {6, 4, 5}, {-10, 4, -10}, {5, 4, 5},
        {20, 5, 16}, {-150, 5, -144}, {-20.5, 5, -20.5},
        {20, 0, 20}, {-1e12, 1, -1e12}, {2e9, 6, 2e9},
        {QStringLiteral("-200"), 5, -144},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kx::toNumber(SMT::LimitSMTValue(c.value, c.unit)), c.limited) << c.value.toString().toStdString() << " " << c.unit;
    // A value inside the limits comes back as it was given.
    EXPECT_EQ(SMT::LimitSMTValue(QStringLiteral("2E3"), 3), QVariant(QStringLiteral("2E3")));
    // A text that is no number raises an error instead of being passed through or replaced by a
    // limit.
    EXPECT_EQ(test::errorOf([] { SMT::LimitSMTValue(QStringLiteral("OVLD"), 5); }), errTypeMismatch);
}

TEST_F(InstrumentDriversTest, SmtModulationCorrectsFrequencyAndDepth) {
    sim::SimSmt smt(bus, 3);
    initOn(typGPIB_NI);
    // Frequency and depth are corrected separately before they are sent. 2000 and 0 are replaced
    // by 1000, while 400, 3000 and 15000 are kept; a depth outside 0 to 100 becomes 80, so 101
    // does too, and both ends stay. CW only switches AM off and leaves both numbers alone, and
    // modulation 0 sends nothing.
    const struct {
        int modulation;
        qint32 frequency, depth;
        QStringList commands;
        qint32 frequencyAfter, depthAfter;
    } cases[] = {
        {smtmodul_AM, 2000, 120, {"AM:SOUR INT1;INT1:FREQ 1000", "AM 80PCT", "AM:STAT ON"}, 1000, 80},
        {smtmodul_AM, 15000, 100, {"AM:SOUR INT1;INT1:FREQ 15000", "AM 100PCT", "AM:STAT ON"}, 15000, 100},
        {smtmodul_AM, 400, 0, {"AM:SOUR INT1;INT1:FREQ 400", "AM 0PCT", "AM:STAT ON"}, 400, 0},
        {smtmodul_AM, 0, -1, {"AM:SOUR INT1;INT1:FREQ 1000", "AM 80PCT", "AM:STAT ON"}, 1000, 80},
        {smtmodul_AM, 3000, 101, {"AM:SOUR INT1;INT1:FREQ 3000", "AM 80PCT", "AM:STAT ON"}, 3000, 80},
        {smtmodul_CW, 2000, 120, {"AM:STAT OFF"}, 2000, 120},
        {0, 2000, 120, {}, 2000, 120},
    };
    for (const auto &c : cases) {
        smt.clearCommands();
        // Copies are needed because the call takes both by reference and writes the corrected
        // values back.
        qint32 frequency = c.frequency, depth = c.depth;
        SMT::SetSMTModulation(*core, 3, c.modulation, frequency, depth);
        EXPECT_EQ(smt.commands(), c.commands) << c.modulation << " " << c.frequency << " " << c.depth;
        EXPECT_EQ(frequency, c.frequencyAfter);
        EXPECT_EQ(depth, c.depthAfter);
    }
}

TEST_F(InstrumentDriversTest, NrvdInitialisesBothChannelsInOrder) {
    sim::SimNrvd nrvd(bus, 2);
    initOn(typGPIB_NI);
    NRVD::InitNRVD(*core, 2);
    // INP:NSEL selects the channel that the commands after it apply to, so each setting has to
    // follow its own select. The whole list is compared because a swapped pair would set up the
    // wrong channel without any error.
    EXPECT_EQ(nrvd.commands(), (QStringList{"DISP:ANN:AMPL DUAL", "INP:NSEL 1", "FUNC \"POW:AC\"", "INP:NSEL 2",
                                            "FUNC \"POW:AC\"", "INP:NSEL 1", "AMPL:ATT 40", "INP:NSEL 2", "AMPL:ATT 40",
                                            "INP:NSEL 1", "AMPL:UNIT W", "INP:NSEL 2", "AMPL:UNIT W"}));
}

TEST_F(InstrumentDriversTest, NrvdReadsTheChannelsField) {
    sim::SimNrvd nrvd(bus, 2);
    // Each reply carries both channels, separated by a semicolon. The forward reading takes the
    // first field and the reverse reading the second, and each needs one reply.
    nrvd.setReplies({"1.5E-03;2.5E-05", "1.5E-03;2.5E-05"});
    initOn(typGPIB_NI);
    EXPECT_EQ(NRVD::ReadNRVDForward(*core, 2), QVariant(QStringLiteral("1.5E-03")));
    EXPECT_EQ(nrvd.channel(), 1);
    EXPECT_EQ(NRVD::ReadNRVDReverse(*core, 2), QVariant(QStringLiteral("2.5E-05")));
    EXPECT_EQ(nrvd.channel(), 2);
    // The channel is selected before each trigger, also when it was the one used last time or the
    // meter's initial one.
    EXPECT_EQ(nrvd.commands(), (QStringList{"INP:NSEL 1", "*TRG", "INP:NSEL 2", "*TRG"}));
    EXPECT_EQ(NRVD::GetNRVDFirstField("1.5E-03;2.5E-05"), "1.5E-03");
    EXPECT_EQ(NRVD::GetNRVDFirstField(""), "");
}

TEST_F(InstrumentDriversTest, NrvdWithoutValidMeasurementGivesNoReading) {
    sim::SimNrvd nrvd(bus, 2);
    // One reply for each of the five attempts. After the fifth invalid one the reading is given up
    // and an invalid QVariant returned.
    nrvd.setReplies(QList<QByteArray>(5, "9.9E37;9.9E37"));
    initOn(typGPIB_NI);
    const double start = vclock->nowMs();
    EXPECT_FALSE(NRVD::ReadNRVDForward(*core, 2).isValid());
    EXPECT_EQ(nrvd.triggers(), 5);
    // Five pauses of 50 ms make 250 ms, so the pause also follows the last attempt.
    EXPECT_GE(vclock->nowMs() - start, 250.0);
    EXPECT_EQ(linesWith(log(), "NRVD returned"),
              QStringList(5, "Device 2 NRVD returned 9.9E37. Measurement is to be repeated in 50ms"));

    // A valid measurement after two invalid ones is the reading.
    clearLog();
    // 1E37 already counts as invalid, not just the 9.9E37 of the replies above. Only the channel's
    // own field is judged.
    nrvd.setReplies({"1E37;0", "9.9E37;0", "2.0E-03;1E-05"});
    EXPECT_EQ(NRVD::ReadNRVDForward(*core, 2), QVariant(QStringLiteral("2.0E-03")));
    EXPECT_EQ(linesWith(log(), "NRVD returned").size(), 2);
}

TEST_F(InstrumentDriversTest, NrvdRepliesOfAnyText) {
    sim::SimNrvd nrvd(bus, 2);
    initOn(typGPIB_NI);
    // A field that is no number cannot be judged: a conversion error.
    nrvd.setReplies({"OVLD;1"});
    EXPECT_EQ(test::errorOf([&] { NRVD::ReadNRVDForward(*core, 2); }), errTypeMismatch);
    // A reply without the channel's field is no reading, and so is deferred mode.
    nrvd.setReplies({"1E-3"});
    EXPECT_FALSE(NRVD::ReadNRVDReverse(*core, 2).isValid());
    core->setDefferedMode(true);
    EXPECT_FALSE(NRVD::ReadNRVDForward(*core, 2).isValid());
    // None of the three cases above is treated as an invalid measurement, so no repeat is logged
    // for them.
    EXPECT_TRUE(linesWith(log(), "NRVD returned").isEmpty());
}

TEST_F(InstrumentDriversTest, NrvdFollowsTheGeneratorThroughTheAttenuation) {
    sim::SimSmt smt(bus, 3);
    // The meter is given the generator's address, so smt is declared first and, being destroyed in
    // reverse order, outlives it.
    sim::SimNrvd nrvd(bus, 2, &smt);
    nrvd.setAttenuationDb(30);
    initOn(typGPIB_NI);
    core->GPIBWrite(3, SMT::GetSMTCommandString(cmdsmt_RFLevel, "20").toString());
    // 20 dBm less 30 dB of attenuation is -10 dBm, which is 0.1 mW or 1e-4 W.
    EXPECT_NEAR(UtiLib::XValEng(NRVD::ReadNRVDForward(*core, 2).toString()), 1e-4, 1e-9);
}
