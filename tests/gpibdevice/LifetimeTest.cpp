// Devices, the rack and the core while one of their calls waits for a slow
// instrument (replies that take 300 ms of the clock, during which events run):
// clicks, closes, removals and releases that arrive meanwhile take effect once
// the call has returned, and nothing is ended under its own code.
#include "DeviceIoSupport.h"
#include "kxTestFiles.h"
#include "kxUserHand.h"

#include <QComboBox>
#include <QPushButton>

using namespace kx;
using namespace kx::test;

class LifetimeTest : public DeviceIoTest {
protected:
    // The bus stands in for the whole back end: the instruments alone decide.
    LifetimeTest() { bus.standInForBackEnds(true); }

    void SetUp() override {
        DeviceIoTest::SetUp();
        dmm.setReadings({"1.5\n"});
    }

    // A voltmeter whose set-up is done, so that a reading is one slow query.
    clsDevice *slowMeter(const QString &id, qint16 adr = 5) {
        clsDevice *d = add(id, mod_Voltmeter, dev_Generic, units_DC, adr);
        DeviceInternals::configure(*d);
        return d;
    }
    // Runs fn once the clock has moved on by ms, inside whatever waits then.
    void after(double ms, std::function<void()> fn) { vclock->at(nowMs() + ms, std::move(fn)); }
    static void runEventLoop() {
        endDeferred();
        QCoreApplication::processEvents();
        endDeferred();
    }

    sim::SimDmm dmm{bus, 5};
};

TEST_F(LifetimeTest, ADeviceRemovedDuringItsReadingEndsAfterIt) {
    struct Case {
        const char *name;
        std::function<void(clsDevice *)> during;
    };
    const Case cases[] = {
        {"its panel is closed", [](clsDevice *d) { d->Form()->close(); }},
        {"the rack removes it", [this](clsDevice *d) { rack.Remove(d->DeviceId()); }},
        {"a device file replaces it", [](clsDevice *d) { d->Destroy(); }},
    };
    dmm.setResponseMs(300);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<clsDevice> d = slowMeter("M");
        QPointer<QWidget> panel = d->Form();
        after(100, [&] {
            c.during(d);
            // The loop of the wait runs what was asked for.
            endDeferred();
        });
        EXPECT_EQ(d->ReadValue(), QVariant(1.5f));
        ASSERT_TRUE(d) << "the device ended inside its own reading";
        if (rack.Exists("M"))
            rack.Remove("M");
        runEventLoop();
        EXPECT_TRUE(d.isNull());
        EXPECT_TRUE(panel.isNull());
    }
}

TEST_F(LifetimeTest, ATypeSetDuringAReadingTakesEffectForTheNextOne) {
    dmm.setResponseMs(300);
    QPointer<clsDevice> d = slowMeter("M");
    after(100, [&] { d->setDeviceType(dev_Keithley2400); });
    EXPECT_EQ(d->ReadValue(), QVariant(1.5f));
    ASSERT_TRUE(d);
    // The reading began as a generic meter's; its release is the 2400's.
    EXPECT_EQ(dmm.commands(), QStringList({":READ?", ":SYSTem:LOCal"}));
    dmm.clearCommands();
    dmm.setResponseMs(0);
    d->ReadValue();
    EXPECT_EQ(dmm.commands().mid(0, 2), QStringList({":CONFigure:VOLTage:DC", ":VOLTage:RANGe:AUTO OFF"}));
}

TEST_F(LifetimeTest, ClicksAndAClosedPanelDuringAReadFromItsOwnButton) {
    dmm.setResponseMs(300);
    QPointer<clsDevice> d = slowMeter("M");
    QPointer<QWidget> panel = d->Form();
    auto *read = ctl<QPushButton>(d, "cmdRead", 0);
    ASSERT_TRUE(read);
    after(100, [&] {
        // A second click while the reading waits: the bus is busy, no second reading.
        read->click();
        panel->close();
        endDeferred();
    });
    read->click();
    ASSERT_TRUE(d) << "the device ended inside its own reading";
    EXPECT_FALSE(rack.Exists("M"));
    EXPECT_EQ(dmm.reads(), 1);
    runEventLoop();
    EXPECT_TRUE(d.isNull());
    EXPECT_TRUE(panel.isNull());
}

TEST_F(LifetimeTest, ASwitchUnitRemovedDuringItsWarmUpEndsAfterIt) {
    sim::SimHp34970 sw{bus, 4};
    sim::SimNrvd nrvd{bus, 2};
    add("NRVD_F", mod_Pmeter, dev_NRVD, units_PowerW, 2);
    add("NRVD_R", mod_Pmeter, dev_NRVD, units_PowerW, 2);
    QPointer<clsDevice> unit = add("SW", mod_SwitchUnit, dev_SWITCH, units_DC, 0);
    for (const bool byPanel : {false, true}) {
        SCOPED_TRACE(byPanel ? "its panel closed" : "removed by the rack");
        if (!unit)
            unit = add("SW", mod_SwitchUnit, dev_SWITCH, units_DC, 0);
        // In the power meter's 10 s warm-up.
        after(2000, [&] {
            if (byPanel)
                unit->Form()->close();
            else
                rack.Remove("SW");
            endDeferred();
        });
        unit->SwitchOnOff(HP34970Channel_MainsNRVDPmeter, true);
        ASSERT_TRUE(unit);
        EXPECT_FALSE(rack.Exists("SW"));
        runEventLoop();
        EXPECT_TRUE(unit.isNull());
    }
}

TEST_F(LifetimeTest, FeedbackLoopWhoseGeneratorOrMeterLeavesTheRack) {
    sim::SimSmt smt{bus, 3};
    sim::SimNrvd nrvd{bus, 2, &smt};
    nrvd.setAttenuationDb(0);
    nrvd.setResponseMs(300);
    for (const char *leaving : {"SMT_P", "NRVD_F"}) {
        SCOPED_TRACE(leaving);
        QPointer<clsDevice> meter = add("NRVD_F", mod_Pmeter, dev_NRVD, units_PowerW, 2);
        meter->setEMCChannelNRVD(channrvd_A_Forward);
        QPointer<clsDevice> generator = add("SMT_P", mod_generatorP, dev_SMT, units_PowerW, 3);
        generator->setFeedbackMeterId("NRVD_F");
        generator->setFeedBackTolerance(5);
        generator->setFeedBackTolerancePercent(true);
        generator->setFeedbackStartAttenuation(40);
        reported.clear();
        after(400, [&] {
            rack.Item(QString::fromLatin1(leaving))->Form()->close();
            endDeferred();
        });
        const bool meterLeaves = QLatin1String(leaving) == QLatin1String("NRVD_F");
        // Without its meter the loop ends with the rack's look-up error and
        // reports nothing.
        EXPECT_EQ(test::errorOf([&] { generator->SetGeneratedValue(1e-3); }), meterLeaves ? int(errObjectNotSet) : 0);
        ASSERT_TRUE(generator);
        ASSERT_TRUE(meter);
        EXPECT_FALSE(rack.Exists(QString::fromLatin1(leaving)));
        if (meterLeaves) {
            EXPECT_TRUE(reported.filter("SMT_P").isEmpty());
        }
        while (rack.Count() > 0)
            rack.Remove(1);
        runEventLoop();
        EXPECT_TRUE(generator.isNull());
        EXPECT_TRUE(meter.isNull());
    }
}

// A device whose panel is closed while a device file sets it up ends after
// that set-up, and the load goes on with the next device: closed while its
// start output waits for the Keithley's slow operation-complete answer, or in
// the box of a field that does not convert. The instrument gets its start
// output as when the device was made by hand.
TEST_F(LifetimeTest, ADeviceFileWhoseDeviceIsClosedWhileItIsSetUp) {
    sim::SimKeithley2400 smu{bus, 24};
    smu.setOpcAnswer("1", 300);
    clsDevice *k = add("K", mod_GeneratorV, dev_Keithley2400, units_DC, 24);
    const QStringList startOutput = smu.commands();
    ASSERT_EQ(startOutput.value(0), "*RST");
    add("V2", mod_Voltmeter, dev_Generic, units_DC, 5);
    const QString path = tempPath(QStringLiteral("bench.kxD"));
    rack.SaveDevices(path);
    // K's read-out period does not convert.
    QByteArray content = test::fileBytes(path);
    const QByteArray period = ",#FALSE#,0,#FALSE#,";
    const qsizetype at = content.indexOf(period, content.indexOf("\"K\","));
    ASSERT_GE(at, 0);
    content.replace(at, period.size(), ",#FALSE#,soon,#FALSE#,");
    ASSERT_NO_FATAL_FAILURE(test::writeBytes(path, content));
    k->Form()->close();
    rack.Remove("V2");
    runEventLoop();
    ASSERT_EQ(rack.Count(), 0);

    struct Case {
        const char *name;
        bool inTheBox;
    } cases[] = {{"while its start output waits", false}, {"in the box of its set-up", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        while (rack.Count() > 0)
            rack.Remove(1);
        runEventLoop();
        smu.clearCommands();
        prompter.clear();
        bool survived = false;
        const auto closeK = [&] {
            if (clsDevice *loading = rack.Exists("K") ? rack.Item("K") : nullptr) {
                const QPointer<clsDevice> k(loading);
                loading->Form()->close();
                endDeferred();
                survived = !k.isNull();
            }
        };
        if (c.inTheBox)
            prompter.whileNextBoxIsOpen(closeK);
        else
            after(100, closeK);
        rack.LoadDevices(path);
        // A device that left the rack while it was made has no use for its lines.
        ASSERT_EQ(prompter.msgBoxTexts().size(), c.inTheBox ? 1 : 0);
        if (c.inTheBox) {
            EXPECT_TRUE(prompter.msgBoxTexts().first().startsWith("Syntax error in "));
        }
        EXPECT_TRUE(survived) << "the device ended inside its own set-up";
        EXPECT_FALSE(rack.Exists("K"));
        ASSERT_TRUE(rack.Exists("V2"));
        EXPECT_EQ(rack.Item("V2")->GPIBAdr(), 5);
        EXPECT_EQ(smu.commands(), startOutput);
        runEventLoop();
        EXPECT_EQ(rack.Count(), 1);
    }
}

TEST_F(LifetimeTest, ALoadThatReplacesADeviceWhileItReads) {
    dmm.setResponseMs(300);
    QPointer<clsDevice> d = slowMeter("M");
    const QString path = tempPath(QStringLiteral("other.kxD"));
    {
        colGPIBDevices other;
        other.Init(&core);
        other.Add(&core, mod_Ammeter, QStringLiteral("A1"), 6);
        other.SaveDevices(path);
    }
    runEventLoop();
    // The load runs from a timer while M waits; "Preserve existing devices?" No.
    after(100, [&] {
        prompter.answerMsgBox(vbNo);
        rack.LoadDevices(path);
        endDeferred();
    });
    EXPECT_EQ(d->ReadValue(), QVariant(1.5f));
    ASSERT_TRUE(d);
    EXPECT_FALSE(rack.Exists("M"));
    EXPECT_TRUE(rack.Exists("A1"));
    runEventLoop();
    EXPECT_TRUE(d.isNull());
}

// A host that lets the rack go while one of its devices reads.
TEST_F(LifetimeTest, ARackReleasedDuringADevicesReading) {
    dmm.setResponseMs(300);
    for (const bool outright : {false, true}) {
        SCOPED_TRACE(outright ? "deleted outright" : "deleteLater");
        QPointer<colGPIBDevices> r = new colGPIBDevices();
        r->Init(&core);
        QPointer<clsDevice> d = r->Add(&core, mod_Voltmeter, QStringLiteral("M"), 5);
        DeviceInternals::configure(*d);
        after(100, [&] {
            if (outright)
                delete r.data();
            else
                r->deleteLater();
            endDeferred();
        });
        EXPECT_EQ(d->ReadValue(), QVariant(1.5f));
        ASSERT_TRUE(d);
        EXPECT_EQ(!r, outright);
        runEventLoop();
        EXPECT_TRUE(r.isNull());
        EXPECT_TRUE(d.isNull());
    }
}

// A host that lets the core go while a device's reading waits on it.
TEST_F(LifetimeTest, ACoreReleasedDuringAReadingEndsAfterIt) {
    QPointer<clsGPIBCore> k = new clsGPIBCore();
    k->GPIBInit(false, false);
    dmm.setResponseMs(300);
    QPointer<clsDevice> d = rack.Add(k, mod_Voltmeter, QStringLiteral("M"), 5);
    DeviceInternals::configure(*d);
    after(100, [&] {
        k->deleteLater();
        endDeferred();
    });
    EXPECT_EQ(d->ReadValue(), QVariant(1.5f));
    ASSERT_TRUE(k);
    runEventLoop();
    EXPECT_TRUE(k.isNull());
    // The device goes on without a bus: no reading, nothing ends.
    EXPECT_FALSE(d->ReadValue().isValid());
}

// An address entered while the instrument there answers slowly, however the
// address is written: the panel closed and the device removed while the
// new instrument is asked who it is end once the pick has returned.
TEST_F(LifetimeTest, APanelClosedWhileAnEnteredAddressAsksItsInstrument) {
    bus.instrument(7).reply("*IDN?", "SIM,DMM7,0,1\n");
    bus.instrument(7).setResponseMs(300);
    for (const char *typed : {"7", "07"}) {
        SCOPED_TRACE(typed);
        QPointer<clsDevice> d = add("M");
        QPointer<QWidget> panel = d->Form();
        ASSERT_TRUE(hand::activate(rack.Container()));
        auto *list = ctl<QComboBox>(d, "cmbGPIBAdr");
        hand::typeInto(list, QLatin1String(typed));
        after(100, [&] {
            panel->close();
            endDeferred();
        });
        hand::key(Qt::Key_Return);
        ASSERT_TRUE(d) << "the device ended inside its own address change";
        EXPECT_FALSE(rack.Exists("M"));
        runEventLoop();
        EXPECT_TRUE(d.isNull());
        EXPECT_TRUE(panel.isNull());
    }
}
