// The TP042A-2 unit: set points turned into control voltages by its two tables,
// the wait for its supply current to settle on the virtual clock, and its links
// to the rack's generator and meter.
#include "DeviceTestSupport.h"
#include "kxLocales.h"

#include "SimGpibInstruments.h"
#include "gpib/device/TP042AControl.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <cmath>
#include <limits>

using namespace kx;
namespace tp = kx::tp042a;

namespace {

struct TP042ATest : test::DeviceTest {
    void SetUp() override {
        DeviceTest::SetUp();
        // Every address has an instrument that listens, as a bench that is switched on.
        for (int adr = 1; adr <= 30; ++adr)
            bus.instrument(adr);
    }
    clsDevice *unit() {
        return rack.Add(&core, mod_TstreamerDirect, "T1", 0, acc_Slow, "Chamber", dev_TP042AKelpo, units_T);
    }
    static QComboBox *list(clsDevice *d, const char *name) { return ctl<QComboBox>(d, name); }
    static QStringList entries(QComboBox *c) {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
};

} // namespace

TEST(TP042AVoltage, TheUnitsTables) {
    // In order: each case may change the table chosen for 40 to 50 °C.
    struct Case {
        float T;
        QVariant select;
        float volts;
    } cases[] = {
        {45, QVariant(), 1.35f},  // nothing chosen yet: the high table
        {45, 0, 1.35f},
        {45, 1, -5.1f},
        {45, QVariant(), -5.1f},  // the low table stays chosen
        {42.5f, 1, -5.05f},
        {42.5f, 0, 1.295f},
        {20, 1, -4.4f},  // below 40 the choice does not change
        {45, QVariant(), 1.35f},
        {20, 0, -4.4f},
        {150, 0, 4.75f},
        {155, 0, 4.9f},
        {160, 1, 5.05f},
        {-60, 0, -1.06f},
        {-57, 0, -1.092f},  // truncation picks the segment -55 to -50
        {-70, 0, -0.9f},    // the first segment extended
        {45, 7, 1.35f},     // another choice keeps the table
    };
    tp::Table table = tp::Table::None;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.T << " select " << c.select.toString().toStdString());
        EXPECT_NEAR(tp::controlVoltage(c.T, table, c.select), c.volts, 1e-4);
    }
    // No temperature at all gives no crash and no voltage.
    EXPECT_TRUE(std::isnan(tp::controlVoltage(std::numeric_limits<float>::quiet_NaN(), table)));
    EXPECT_TRUE(std::isfinite(tp::controlVoltage(-1e30f, table)));
}

TEST(TP042ASettling, TheSupplyCurrentOnTheVirtualClock) {
    struct Case {
        const char *name;
        std::function<QVariant(int second)> current;
        bool settled;
        int crossings;
        double endMs;
    } cases[] = {
        {"up 20 % then down 20 %", [](int s) { return s == 1 ? 1.2 : s == 2 ? 0.96 : 1.0; }, true, 2, 2000},
        {"reversed polarity, up then down",
         [](int s) { return s == 1 ? -1.2 : s == 2 ? -0.96 : -1.0; }, true, 2, 2000},
        {"constant", [](int) { return 1.0; }, false, 0, 601000},
        // A negative current's band is a size too: standing still is no swing.
        {"negative constant", [](int) { return -1.0; }, false, 0, 601000},
        {"no current", [](int) { return 0.0; }, false, 0, 601000},
        {"small wobble", [](int s) { return s % 2 ? 1.05 : 1.0; }, false, 0, 601000},
        // A failed reading is no current: it is no swing down and back up.
        {"a failed reading between two equal ones",
         [](int s) { return s == 1 ? QVariant() : QVariant(1.0); }, false, 0, 601000},
        {"failed readings now and then", [](int s) { return s % 2 ? QVariant() : QVariant(1.0); }, false, 0, 601000},
        {"no reading at first, then a swing",
         [](int s) { return s == 0 ? QVariant() : s == 2 ? QVariant(1.2) : s == 3 ? QVariant(0.96) : QVariant(1.0); },
         true, 2, 3000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::VirtualClock clock;
        const tp::Settling s =
            tp::watchSupplyCurrent([&] { return c.current(int(std::lround(clock.nowMs() / 1000))); });
        EXPECT_EQ(s.settled, c.settled);
        EXPECT_EQ(s.crossings, c.crossings);
        EXPECT_NEAR(clock.nowMs(), c.endMs, 1);
    }
}

TEST_F(TP042ATest, LinksFollowTheRack) {
    clsDevice *t = unit();
    add("G1", mod_GeneratorV);
    add("A1", mod_Ammeter);
    add("I1", mod_GeneratorI);
    add("G2", mod_GeneratorV);
    QComboBox *generators = list(t, "cmbTP042AVgen");
    QComboBox *meters = list(t, "cmbTP042AAmeter");
    ASSERT_TRUE(generators && meters);
    EXPECT_EQ(entries(generators), QStringList({"G1", "G2"}));
    EXPECT_EQ(entries(meters), QStringList({"A1"}));
    // Nothing is linked until the user chooses.
    EXPECT_EQ(generators->currentIndex(), -1);
    EXPECT_EQ(meters->currentIndex(), -1);
    generators->setCurrentIndex(1);
    meters->setCurrentIndex(0);
    meters->setToolTip("WARNING! No current sensor linked, control feedback not available");
    add("V9");
    EXPECT_EQ(entries(meters), QStringList({"A1", "V9"}));
    EXPECT_EQ(generators->currentText(), "G2");
    EXPECT_EQ(meters->currentText(), "A1");
    EXPECT_EQ(meters->toolTip(), "Control unit current sensing");
    // The linked generator leaves the rack: no link, and a set point is refused.
    rack.Remove("G2");
    EXPECT_EQ(entries(generators), QStringList({"G1"}));
    EXPECT_EQ(generators->currentIndex(), -1);
    QVariant value = 30;
    qint16 polarity = 0;
    bus.clearCalls();
    DeviceInternals::runTP042AControl(*t, value, polarity);
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_EQ(prompter.last()->prompt, "ERROR: No voltage generator linked\r\nCannot set temperature");
    EXPECT_EQ(prompter.last()->title, "TP042A-2 Control");
    EXPECT_EQ(prompter.last()->style & kx::vbCritical, kx::vbCritical);
    EXPECT_EQ(value, t->LastValue());
    EXPECT_TRUE(bus.niCalls.isEmpty());
}

TEST_F(TP042ATest, SetPointsBeyondTheUnitAreLimited) {
    clsDevice *t = unit();
    add("G1", mod_GeneratorV);
    list(t, "cmbTP042AVgen")->setCurrentIndex(0);
    for (auto [asked, applied] : {std::pair{170, 160}, std::pair{-70, -60}}) {
        QVariant value = asked;
        qint16 polarity = 0;
        DeviceInternals::runTP042AControl(*t, value, polarity);
        EXPECT_EQ(value.toInt(), applied);
    }
}

TEST_F(TP042ATest, TheDevicesTableChoiceLastsAsLongAsTheDevice) {
    clsDevice *t = unit();
    EXPECT_NEAR(DeviceInternals::tp042aVoltage(*t, 45, QVariant()), 1.35f, 1e-4);
    EXPECT_NEAR(DeviceInternals::tp042aVoltage(*t, 45, 1), -5.1f, 1e-4);
    EXPECT_NEAR(DeviceInternals::tp042aVoltage(*t, 45, QVariant()), -5.1f, 1e-4);
}

namespace {

// The unit with its generator and current meter on the bus, set through the
// panel's set-point box as the user does.
struct TP042AOnTheBench : TP042ATest {
    void SetUp() override {
        TP042ATest::SetUp();
        useVirtualClock();
        t = unit();
        add("G1", mod_GeneratorV, dev_Generic, units_DC, 10);
        add("A1", mod_Ammeter, dev_Generic, units_DC, 11);
        list(t, "cmbTP042AVgen")->setCurrentIndex(0);
        list(t, "cmbTP042AAmeter")->setCurrentIndex(0);
        generator.clearCommands();
        host.events.clear();
    }
    void enter(const QString &setPoint, bool reversed = false) {
        kx::setCtrlProperty(ctl(t, "chkTP042Apolarity"), "Value", reversed ? 1 : 0);
        QLineEdit *box = ctl<QLineEdit>(t, "txtTP042Value");
        box->setText(setPoint);
        QTest::keyClick(box, Qt::Key_Return);
    }
    QString shown() { return ctl<QLineEdit>(t, "txtTP042Value")->text(); }
    // The control voltages the generator was given.
    QStringList levels() const {
        QStringList out;
        for (const QString &c : generator.commands())
            if (c.startsWith("APPL:DC 0.1 HZ, 0.1 VPP, "))
                out << c.mid(25);
        return out;
    }
    QStringList unitEvents() const { return host.events.filter(QRegularExpression("^NewValue T1 ")); }

    // A DC source keeps what it is told; the meter answers a current per reading.
    sim::SimDmm generator{bus, 10};
    sim::SimDmm meter{bus, 11};
    clsDevice *t = nullptr;
};

} // namespace

TEST_F(TP042AOnTheBench, SetPointsIntoControlVoltages) {
    // Without a meter nothing is watched: each set point only sets the generator.
    list(t, "cmbTP042AAmeter")->setCurrentIndex(-1);
    struct Case {
        const char *setPoint;
        bool reversed;
        QString volts, applied;
    } cases[] = {
        {"45", false, "1.35 V", "45"},   {"45", true, "5.1 V", "45"},  // checked: the low table, and the sign
        {"42.5", true, "5.05 V", "42.5"}, {"42.5", false, "1.295 V", "42.5"},
        {"20", false, "-4.4 V", "20"},   {"20", true, "4.4 V", "20"},
        {"155", false, "4.9 V", "155"},  {"170", false, "5.05 V", "160"},  // limited and handed back
        {"-57", false, "-1.092 V", "-57"}, {"-70", false, "-1.06 V", "-60"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.setPoint << (c.reversed ? " reversed" : ""));
        generator.clearCommands();
        host.events.clear();
        enter(c.setPoint, c.reversed);
        EXPECT_EQ(levels(), QStringList{c.volts});
        EXPECT_EQ(shown(), c.applied);
        EXPECT_EQ(t->LastValue().toString(), c.applied);
        EXPECT_EQ(unitEvents(), QStringList{"NewValue T1 " + c.applied});
    }
    // The missing meter was told once, as a warning.
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList{"WARNING: No current sensor linked\r\nControl feedback not available"});
    EXPECT_EQ(prompter.asked().first().style & kx::vbExclamation, kx::vbExclamation);
    EXPECT_EQ(meter.reads(), 0);
}

// A set point that a host or the sweeper hands over as text (the sweeper's
// inner start value as the user typed it) is read as the range check reads
// it: "," a decimal mark, engineering notation, in every locale.
TEST_F(TP042AOnTheBench, SetPointsGivenAsTextReadAsTheRangeCheckReadsThem) {
    list(t, "cmbTP042AAmeter")->setCurrentIndex(-1);
    const struct {
        const char *setPoint;
        QString volts;
    } cases[] = {
        {"42,5", "1.295 V"}, {"42.5", "1.295 V"}, {"1,5E2", "4.75 V"}, {"170,5", "5.05 V"}, {"0,045k", "1.35 V"},
    };
    test::inEveryLocale([&](const std::string &where) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.setPoint) + " in " + where);
            generator.clearCommands();
            t->SetGeneratedValue(QString::fromLatin1(c.setPoint));
            EXPECT_EQ(levels(), QStringList{c.volts});
        }
    });
}

TEST_F(TP042AOnTheBench, SettlesWhenTheCurrentSwingsTwice) {
    meter.setReadings({"1.0", "1.2", "0.96"});
    const double start = vclock->nowMs();
    enter("45");
    EXPECT_EQ(levels(), QStringList({"1.35 V"}));
    EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    EXPECT_EQ(meter.reads(), 3);
    // Two waits of a second, and the meter's own set-up before its first reading.
    EXPECT_GE(vclock->nowMs() - start, 2000);
    EXPECT_LT(vclock->nowMs() - start, 3000);
    EXPECT_EQ(shown(), "45");
    EXPECT_EQ(t->LastValue().toInt(), 45);
    EXPECT_EQ(unitEvents(), QStringList{"NewValue T1 45"});
    EXPECT_TRUE(log().contains(
        "Generator T1: 10% supply current difference = 0.096 crossed 2-times; last current read 0.96"))
        << log().join('\n').toStdString();
}

TEST_F(TP042AOnTheBench, AnUnreachedTemperatureKeepsTheSetPointBefore) {
    meter.setReadings({"1.0", "1.2", "0.96"});
    enter("45");
    ASSERT_EQ(t->LastValue().toInt(), 45);
    struct Case {
        const char *name;
        QByteArray current;
        bool reversed;
        QString volts;
    } cases[] = {
        {"constant", "1.0", false, "-4.4 V"},
        // Reversed polarity: a standing negative current is no swing either.
        {"negative constant", "-1.0", true, "4.4 V"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        generator.clearCommands();
        host.events.clear();
        meter.setReadings({c.current});
        const double start = vclock->nowMs();
        enter("20", c.reversed);
        EXPECT_EQ(levels(), QStringList{c.volts});
        EXPECT_GE(vclock->nowMs() - start, 600000);
        EXPECT_LT(vclock->nowMs() - start, 602000);
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList{"ERROR: Cannot reach temperature\r\nTime out"});
        ASSERT_EQ(prompter.asked().size(), 1);
        EXPECT_EQ(prompter.asked().first().style & kx::vbCritical, kx::vbCritical);
        EXPECT_EQ(prompter.asked().first().title, "TP042A-2 Control");
        // The generator keeps its voltage; the unit's set point is the one before.
        EXPECT_EQ(shown(), "45");
        EXPECT_EQ(t->LastValue().toInt(), 45);
        EXPECT_EQ(unitEvents(), QStringList{"NewValue T1 45"});
    }
}

TEST_F(TP042AOnTheBench, AMeterThatLeavesDuringTheWait) {
    meter.setReadings({"1.0", "1.2", "0.96"});
    enter("45");
    ASSERT_EQ(t->LastValue().toInt(), 45);
    meter.setReadings({"1.0"});
    const int readsBefore = meter.reads();
    const double start = vclock->nowMs();
    vclock->at(start + 1500, [this] { rack.Remove("A1"); });
    enter("30");
    EXPECT_LT(vclock->nowMs() - start, 3000);
    EXPECT_EQ(meter.reads() - readsBefore, 2);
    ASSERT_EQ(prompter.asked().size(), 1) << prompter.msgBoxTexts().join('|').toStdString();
    EXPECT_TRUE(prompter.last()->prompt.startsWith("ERROR: 91\r\n")) << prompter.last()->prompt.toStdString();
    EXPECT_EQ(prompter.last()->title, "TP042A-2 Control");
    EXPECT_EQ(t->LastValue().toInt(), 45);
    EXPECT_EQ(shown(), "45");
}
