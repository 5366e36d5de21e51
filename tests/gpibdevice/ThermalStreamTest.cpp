// The TS2500 and TP04310A drivers against their simulated instruments on the
// virtual clock: exact command strings, the pause between commands, the
// sensor label of the owning device's panel and replies that give no reading.
#include "DeviceTestSupport.h"

#include "SimThermalStreams.h"
#include "gpib/drivers/clsTP04310A.h"
#include "gpib/drivers/clsTS2500.h"
#include "kxLocales.h"

#include <QLabel>

using namespace kx;

namespace {

// Simulated instruments sit on the bus and record what reaches them, while a driver built by hand,
// or a whole device, sends commands and reads replies. A test then compares the recorded commands,
// their arrival times, the returned text, the panel label and the log. A driver made by hand has
// to be given a parent device, because its label and the id in its log entries come from there.
// Time is virtual, so pauses are compared as exact numbers of milliseconds.
constexpr qint16 kAdr = 7;

struct ThermalStreamTest : test::DeviceTest {
    void SetUp() override {
        DeviceTest::SetUp();
        useVirtualClock();
        device = add("T1", mod_ThermoMeter, dev_TS2500, units_T, kAdr);
        // A fatal failure in SetUp keeps the test body from running, so the tests use the device
        // without checking it for null.
        ASSERT_NE(device, nullptr);
    }
    // The label belongs to the fixture's device, so a TP04310A driver shows its sensor here too
    // once that device is its parent.
    QString label() { return caption(ctl(device, "lblTempControl")); }
    // Latin-1 maps each byte to one character, so a line ending, or the lack of one, still counts
    // in the comparison.
    static QStringList asText(const QList<QByteArray> &bytes) {
        QStringList out;
        for (const QByteArray &b : bytes)
            out << QString::fromLatin1(b);
        return out;
    }

    clsDevice *device = nullptr;
};

} // namespace

TEST_F(ThermalStreamTest, Ts2500SetPoints) {
    sim::SimTs2500 ts(bus, kAdr);
    clsTS2500 driver;
    driver.SetParentDevice(device);
    // The values lie on both sides of each change of command: 25 gives AF, -40 to 30 otherwise
    // give TC, and 30.5 and 85 give TH. "40m" is 40 thousandths, hence 0.04. A text without a
    // number and an empty variant are sent as 0 rather than left out.
    const struct {
        QVariant value;
        QByteArray sent;
    } cases[] = {
        {25, "AF\r\n"},          {30, "TC30AC\r\n"},   {30.5, "TH30.5AH\r\n"}, {-40, "TC-40AC\r\n"},
        {0.5, "TC0.5AC\r\n"},    {85, "TH85AH\r\n"},   {"2.5E1", "AF\r\n"},    {"40m", "TC0.04AC\r\n"},
        {"hot", "TC0AC\r\n"},    {QVariant(), "TC0AC\r\n"},
    };
    // The instrument takes "." in every locale, and a set point in exponent
    // form reads alike.
    for (const QLocale &locale : test::numberLocales()) {
        const test::UserLocale user(locale);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.value.toString().toStdString() + " in " + locale.name().toStdString());
            ts.clear();
            driver.SetTemperature(core, kAdr, c.value);
            // A set point is exactly one message, line ending included; a second command would
            // fail the comparison.
            EXPECT_EQ(ts.received(), QList<QByteArray>({c.sent}));
        }
    }
    EXPECT_TRUE(ts.tooSoon().isEmpty()) << ts.tooSoon().join(", ").toStdString();
}

TEST_F(ThermalStreamTest, Ts2500ReadsTheSensorInControl) {
    sim::SimTs2500 ts(bus, kAdr);
    clsTS2500 driver;
    driver.SetParentDevice(device);

    ts.setDutTemperature("-40.25");
    // The reply is rounded to one decimal with a half going away from zero, so -40.25 becomes
    // -40.3 and not -40.2.
    EXPECT_EQ(driver.ReadTemperature(core, kAdr), "-40.3");
    // The raw bytes show that the mode query RR goes out without a line ending, while the reading
    // command that follows it has one.
    EXPECT_EQ(asText(ts.received()), QStringList({"RR", "RD\r\n"}));
    EXPECT_EQ(label(), "DUT sensor");

    ts.clear();
    ts.setMode("A");
    // The trailing carriage return must not spoil the number: "23\r" still reads as 23.0.
    ts.setAirTemperature("23\r");
    EXPECT_EQ(driver.ReadTemperature(core, kAdr), "23.0");
    EXPECT_EQ(asText(ts.received()), QStringList({"RR", "RA\r\n"}));
    EXPECT_EQ(label(), "Air sensor");
    EXPECT_TRUE(ts.tooSoon().isEmpty()) << ts.tooSoon().join(", ").toStdString();
}

TEST_F(ThermalStreamTest, Ts2500UnknownModeGivesNoReading) {
    sim::SimTs2500 ts(bus, kAdr);
    clsTS2500 driver;
    driver.SetParentDevice(device);
    ts.setMode("X");
    clearLog();
    EXPECT_EQ(driver.ReadTemperature(core, kAdr), "");
    // After a mode it doesn't know, the driver sends FX in place of RD or RA, so no temperature is
    // asked for.
    EXPECT_EQ(ts.commands(), QStringList({"RR", "FX"}));
    EXPECT_EQ(ts.stops(), 1);
    EXPECT_TRUE(log().contains("DeviceId=T1: TS2500: Unknown response. Command=RR Response=X"))
        << log().join("\n").toStdString();

    // In deferred mode nothing answers: the same, with an empty response.
    core.setDefferedMode(true);
    clearLog();
    EXPECT_EQ(driver.ReadTemperature(core, kAdr), "");
    // The list is searched for a whole entry, so one ending in "Response=X" would not satisfy this
    // check.
    EXPECT_TRUE(log().contains("DeviceId=T1: TS2500: Unknown response. Command=RR Response="));
}

TEST_F(ThermalStreamTest, PauseBetweenCommandsOnTheClock) {
    // Two reads in a row: the second starts 100 ms after the last command of
    // the first, also across the wrap of a 32-bit millisecond tick.
    for (double start : {0.0, 4294967296.0 - 150.0}) {
        SCOPED_TRACE(start);
        // 4294967296 is 2^32, so the second pass begins 150 ms before a 32-bit tick returns to 0.
        // The simulator and the driver are built anew for each start, after the clock has been
        // set.
        vclock->setMs(start);
        sim::SimTs2500 ts(bus, kAdr);
        // With no reply time, the gaps between arrivals are the driver's own pauses.
        ts.setResponseMs(0);
        clsTS2500 driver;
        driver.SetParentDevice(device);
        driver.ReadTemperature(core, kAdr);
        driver.ReadTemperature(core, kAdr);
        // Two reads of two commands each make four arrivals. The next check indexes the list, so a
        // wrong count has to end the test here.
        ASSERT_EQ(ts.arrivalsMs().size(), 4);
        EXPECT_EQ(ts.arrivalsMs()[2] - ts.arrivalsMs()[1], 100.0);
        // Within one read the driver does not pause: the instrument's reply time does.
        EXPECT_EQ(ts.tooSoon(), QStringList({"RD", "RD"}));
        // A wait miscalculated at the wrap would show up as a large jump of the virtual clock.
        EXPECT_LT(vclock->nowMs() - start, 1000.0);
    }
}

TEST_F(ThermalStreamTest, Ts2500LabelMissingReachesTheCaller) {
    sim::SimTs2500 ts(bus, kAdr);
    clsTS2500 driver;
    driver.SetParentDevice(device);
    // The control still exists, but the driver looks it up by name and no longer finds it.
    ctl(device, "lblTempControl")->setObjectName("lblRenamed");
    EXPECT_EQ(test::errorOf([&] { driver.ReadTemperature(core, kAdr); }), errNoSuchMember);

    // The TP04310A passes over the failing label and still reads.
    sim::SimTp04310a tp(bus, kAdr + 1);
    // This driver shares the device whose label has just been renamed, so it meets the same failed
    // lookup.
    clsTP04310A tpDriver;
    tpDriver.SetParentDevice(device);
    EXPECT_EQ(tpDriver.ReadTemperature(core, kAdr + 1), "25.0");
}

TEST_F(ThermalStreamTest, Tp04310aSetPoints) {
    sim::SimTp04310a tp(bus, kAdr);
    clsTP04310A driver;
    driver.SetParentDevice(device);
    // The slot follows the temperature: 30.25 and above use SETN 0, 25 uses SETN 1, and 10 and
    // below use SETN 2. The set point is padded with zeros to five characters, sign included, so
    // -5 becomes -05.0; 1500 needs six and is not cut.
    const struct {
        QVariant value;
        QString slot, setPoint;
    } cases[] = {
        {25, "SETN 1", "SETP 025.0"},   {-5, "SETN 2", "SETP -05.0"},  {0, "SETN 2", "SETP 000.0"},
        {85, "SETN 0", "SETP 085.0"},   {10, "SETN 2", "SETP 010.0"},  {-40, "SETN 2", "SETP -40.0"},
        {"30.25", "SETN 0", "SETP 030.3"}, {150.04, "SETN 0", "SETP 150.0"},
        // A text that is no plain number goes out as the temperature it reads as.
        {"40m", "SETN 2", "SETP 000.0"}, {"warm", "SETN 2", "SETP 000.0"},
        // A text is one number for the slot and the set point: "," is a
        // decimal mark, as in every reading of engineering notation.
        {"1,234", "SETN 2", "SETP 001.2"}, {"1.234", "SETN 2", "SETP 001.2"}, {"30,25", "SETN 0", "SETP 030.3"},
        {"-5,5", "SETN 2", "SETP -05.5"},  {"2,5E1", "SETN 1", "SETP 025.0"}, {"1,5k", "SETN 0", "SETP 1500.0"},
        {true, "SETN 2", "SETP 000.0"},
    };
    test::inEveryLocale([&](const std::string &where) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.value.toString().toStdString() + " in " + where);
            tp.clear();
            driver.SetTemperature(core, kAdr, c.value);
            // The order counts as well: the slot is selected first and the set point follows.
            EXPECT_EQ(tp.commands(), QStringList({c.slot, c.setPoint}));
            // Inside the lambda a failed ASSERT leaves just this call, so the remaining cases of
            // one locale are skipped but the test goes on.
            ASSERT_EQ(tp.arrivalsMs().size(), 2);
            EXPECT_EQ(tp.arrivalsMs()[1] - tp.arrivalsMs()[0], 200.0);
            EXPECT_TRUE(tp.tooSoon().isEmpty()) << tp.tooSoon().join(", ").toStdString();
        }
    });
    // This is the slot of the table's last row; a new last row with another slot changes the
    // expected number.
    EXPECT_EQ(tp.setPointNumber(), 2);
}

TEST_F(ThermalStreamTest, Tp04310aReads) {
    sim::SimTp04310a tp(bus, kAdr);
    clsTP04310A driver;
    driver.SetParentDevice(device);
    // "2.5" counts as sensor 2. An unlisted number such as 3 leaves the label without a type,
    // while an empty reply is shown like sensor 0, with a question mark.
    const struct {
        QByteArray sensor;
        QString label;
    } sensors[] = {{"0", "DUT sensor ?"}, {"1", "DUT sensor T"}, {"2", "DUT sensor K"}, {"2.5", "DUT sensor K"},
                   {"3", "DUT sensor "}, {"", "DUT sensor ?"}};
    // Set once for all sensors: clear() empties the recorded commands but leaves the temperature
    // in place.
    tp.setTemperature("-12.04");
    for (const auto &s : sensors) {
        SCOPED_TRACE(s.sensor.toStdString());
        tp.clear();
        tp.setSensor(s.sensor);
        EXPECT_EQ(driver.ReadTemperature(core, kAdr), "-12.0");
        EXPECT_EQ(tp.commands(), QStringList({"DUTM?", "TEMP?", "DSNS?"}));
        EXPECT_EQ(label(), s.label);
        EXPECT_TRUE(tp.tooSoon().isEmpty()) << tp.tooSoon().join(", ").toStdString();
    }

    tp.clear();
    tp.setDutMode("0");
    tp.setTemperature("85.0");
    EXPECT_EQ(driver.ReadTemperature(core, kAdr), "85.0");
    // In air mode the sensor type is not asked for, so DSNS? is missing from the list.
    EXPECT_EQ(tp.commands(), QStringList({"DUTM?", "TEMP?"}));
    EXPECT_EQ(label(), "Air sensor");

    // An unknown mode: logged, reset, no reading.
    tp.clear();
    tp.setDutMode("X");
    clearLog();
    EXPECT_EQ(driver.ReadTemperature(core, kAdr), "");
    // The reset takes the place of TEMP?, so an unknown mode never leads to a temperature query.
    EXPECT_EQ(tp.commands(), QStringList({"DUTM?", "*RST"}));
    EXPECT_EQ(tp.resets(), 1);
    EXPECT_TRUE(log().contains("DeviceId=T1: TP04310A: Unknown response. Command=DUTM? Response=X"));
    EXPECT_TRUE(tp.tooSoon().isEmpty()) << tp.tooSoon().join(", ").toStdString();
}

TEST_F(ThermalStreamTest, TemperatureTexts) {
    // A value that rounds to zero loses its minus sign, as -0.04 does. Forty nines are about 1e40,
    // beyond the range of a 32-bit float, and give an empty text like a reply without digits.
    const struct {
        QString reply, text;
    } cases[] = {
        {"25", "25.0"},   {"25.04\r\n", "25.0"}, {"-0.04", "0.0"},  {"+125.55", "125.6"}, {" 7,25", "7.3"},
        {"", ""},         {"\r", ""},            {"X", ""},         {"OVLD", ""},         {"-", ""},
        {".5", "0.5"},    {"1k", "1000.0"},  {QString(40, QLatin1Char('9')), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        EXPECT_EQ(ThermalStreamDriver::TemperatureText(c.reply), c.text);
    }
}

TEST_F(ThermalStreamTest, DriverWithoutParentLogsToTheLibrary) {
    sim::SimTs2500 ts(bus, kAdr);
    ts.setMode("?");
    clsTS2500 driver;
    driver.SetParentDevice(device);
    // Setting the parent and then releasing it shows that the driver forgets it: the log entry
    // below must match whole, without a "DeviceId=T1: " prefix.
    driver.ReleaseParentDevice();
    clearLog();
    EXPECT_EQ(driver.ReadTemperature(core, kAdr), "");
    EXPECT_TRUE(log().contains("TS2500: Unknown response. Command=RR Response=?"));
}

TEST_F(ThermalStreamTest, TheDeviceReadsThroughItsDriver) {
    // The instruments are on the bus before their devices, as on a bench switched on.
    sim::SimTs2500 ts(bus, kAdr);
    sim::SimTp04310a tp(bus, kAdr + 1);
    clsDevice *tpDevice = add("T2", mod_ThermoMeter, dev_TP04310A, units_T, kAdr + 1);
    ts.setDutTemperature("31.46");
    tp.setTemperature("-12.04");
    // The device takes over the driver's rounded text, so 31.46 arrives as 31.5.
    EXPECT_FLOAT_EQ(device->ReadValue(true).toFloat(), 31.5f);
    EXPECT_FLOAT_EQ(tpDevice->ReadValue(true).toFloat(), -12.0f);
    EXPECT_EQ(caption(ctl(tpDevice, "lblTempControl")), "DUT sensor T");
    EXPECT_EQ(host.events, QStringList({"NewValue T1 31.5", "NewValue T2 -12"}));

    // A reply that is no temperature is no reading, never 0.0 °C.
    ts.setMode("X");
    // The two devices fail in different ways: the TS2500 reports an unknown mode, while the
    // TP04310A has a valid mode but an empty temperature.
    tp.setTemperature("");
    host.events.clear();
    EXPECT_FALSE(device->ReadValue(true).isValid());
    EXPECT_FALSE(tpDevice->ReadValue(true).isValid());
    EXPECT_TRUE(host.events.isEmpty()) << host.events.join(", ").toStdString();
    // A failed read leaves the last good value standing and raises no event.
    EXPECT_FLOAT_EQ(device->LastValue().toFloat(), 31.5f);
    EXPECT_FLOAT_EQ(tpDevice->LastValue().toFloat(), -12.0f);
    EXPECT_TRUE(ts.tooSoon().isEmpty()) << ts.tooSoon().join(", ").toStdString();
    EXPECT_TRUE(tp.tooSoon().isEmpty()) << tp.tooSoon().join(", ").toStdString();
}

TEST_F(ThermalStreamTest, TheDeviceSetsThroughItsDriver) {
    // The fixture's device already uses kAdr, so these instruments take the next two addresses.
    sim::SimTs2500 ts(bus, kAdr + 1);
    sim::SimTp04310a tp(bus, kAdr + 2);
    clsDevice *tsDevice = add("T2", mod_ThermoGenerator, dev_TS2500, units_T, kAdr + 1);
    clsDevice *tpDevice = add("T3", mod_ThermoGenerator, dev_TP04310A, units_T, kAdr + 2);
    // Whatever adding the devices sent or reported is dropped here, so that the lists below hold
    // the effects of the two set points.
    ts.clear();
    tp.clear();
    host.events.clear();
    tsDevice->SetGeneratedValue(30.5);
    tpDevice->SetGeneratedValue(25);
    EXPECT_EQ(ts.setPoints(), QList<QByteArray>({"TH30.5AH\r\n"}));
    EXPECT_EQ(tp.commands(), QStringList({"SETN 1", "SETP 025.0"}));
    ASSERT_EQ(tp.arrivalsMs().size(), 2);
    EXPECT_EQ(tp.arrivalsMs()[1] - tp.arrivalsMs()[0], 200.0);
    EXPECT_TRUE(tp.tooSoon().isEmpty()) << tp.tooSoon().join(", ").toStdString();
    EXPECT_EQ(host.events, QStringList({"NewValue T2 30.5", "NewValue T3 25"}));
}
