// The rack's device file: devices saved with their record, sections, options
// and ranges and loaded back as they were; the reader's questions and messages.
#include "DeviceTestSupport.h"
#include "kxFullDisk.h"
#include "kxTestFiles.h"

#include "core/runtime/kxClockTimer.h"
#include "kxClock.h"
#include "kxTextFile.h"
#include "gpib/rack/frmDevices.h"
#include "SimGpibInstruments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <functional>

using namespace kx;
using kx::test::fileBytes;
using kx::test::goldenPath;
using kx::test::writeBytes;

namespace {

// Everything of a device that the file keeps, as one text per item.
QStringList record(clsDevice *d) {
    auto name = [](QObject *c) { return c ? kxGlobals::DescribeCtrlParent(c) + '.' + kxGlobals::DescribeCtrl(c) : "-"; };
    return {d->DeviceId(),
            d->DeviceName(),
            QString::number(d->DeviceType()),
            QString::number(d->Accuracy()),
            QString::number(d->GPIBAdr()),
            QString::number(d->mode()),
            QString::number(d->Units()),
            QString::number(d->InitFetchMode()),
            QString::number(d->AutoRangeMode()),
            QString::number(d->SuppressLog()),
            QString::number(d->AutoReadOutEnabled()),
            QString::number(d->AutoReadOutPeriod()),
            QString::number(d->ExternalCallBackEnabled()),
            name(d->GenericSourceControl()),
            name(d->GenericTargetControl()),
            QString::number(d->WaitForKey()),
            QString::number(d->EnableOutOfRangeMessage()),
            QString::number(d->EMCChannelNRVD()),
            QString::number(d->GeneratorFModulationType()),
            QString::number(d->GeneratorFModulationFrequency()),
            QString::number(d->GeneratorFModulationDepth()),
            d->FeedBackTolerance().toString(),
            QString::number(d->FeedBackTolerancePercent().toBool()),
            QString::number(d->FeedbackFactor()),
            QString::number(double(d->FeedbackStartAttenuation())),
            d->GPIBDirectMeterCommand(),
            d->GPIBDirectGeneratorCommand(),
            d->GetOptionList(devopt_ListEnabledOnly).toString(),
            d->Ranges()->ListRanges(rangelistmode_Normal).toString()};
}

// The file without its first line, which carries the time of writing.
QByteArray withoutStamp(const QByteArray &file) { return file.mid(file.indexOf("\r\n")); }

// The host's window "frmHost" with a box txtIn and the array txtOut(0..2),
// the host's only window while it lives.
struct HostForm {
    HostForm() {
        kx::markForm(&form, "frmHost");
        in = new QLineEdit(&form);
        in->setObjectName("txtIn");
        for (int i = 0; i < 3; ++i) {
            auto *e = new QLineEdit(&form);
            e->setObjectName("txtOut");
            kx::setCtrlIndex(e, i);
        }
        kx::setHostForms([this] { return QList<QWidget *>{&form}; });
    }
    ~HostForm() { kx::setHostForms({}); }
    QObject *out(int i) { return kx::ctrlArrayElement(&form, "txtOut", i); }

    QWidget form;
    QLineEdit *in = nullptr;
};

struct DeviceFileTest : test::DeviceTest {
    void SetUp() override {
        DeviceTest::SetUp();
        // Every address has an instrument that listens, as a bench that is switched on.
        for (int adr = 1; adr <= 30; ++adr)
            bus.instrument(adr);
        QObject::connect(&rack, &colGPIBDevices::Message, &rack, [this](const QString &what, const QVariant &on) {
            messages << what + ' ' + on.toString();
        });
    }

    // A bench with one device of every kind the file has a section for.
    void buildBench() {
        clsDevice *v1 = rack.Add(&core, mod_Voltmeter, "V1", 22, acc_Medium, "Meter, left: \"A\"", dev_Generic,
                                 units_AC);
        v1->SetOption(devopt_Autorange, true, QVariant());
        v1->SetOption(devopt_EnableOutOfRangeMessage, true, QVariant());
        v1->Ranges()->AddList("R1:Too high, 2, [0..5], False");
        v1->Ranges()->AddList("R2:Low, 0, [-1..0.5], False");
        clsDevice *p = rack.Add(&core, mod_generatorP, "P1", 7, acc_Slow, "Power", dev_SMT, units_PowerdB);
        p->setFeedBackTolerance(QStringLiteral("0.5"));
        p->setFeedBackTolerancePercent(true);
        p->setFeedbackFactor(10);
        p->setFeedbackStartAttenuation(20.5f);
        clsDevice *m = rack.Add(&core, mod_GPIBDirectMeter, "M1", 9, acc_Fast, "  as typed  ", dev_Auxiliary);
        m->setGPIBDirectMeterCommand("MEAS:VOLT? 10,0.001");
        clsDevice *g = rack.Add(&core, mod_GPIBDirectGenerator, "G1", 10, acc_Slow, "Direct", dev_Keithley2400);
        g->setGPIBDirectGeneratorCommand(":SENS:FUNC \"VOLT\"; :SOUR:VOLT {0}");
        clsDevice *f = rack.Add(&core, mod_GeneratorF, "F1", 28, acc_Slow, "RF", dev_SMT, units_Freq);
        f->setGeneratorFModulationType(enumSMTmodulations(1));
        f->setGeneratorFModulationFrequency(1000);
        f->setGeneratorFModulationDepth(30);
        // A new device has no repeat count yet; loaded, it has one.
        for (clsDevice *d : rack.NewEnum()) {
            qint16 once = 1;
            d->setRepeatCount(once);
        }
    }
    QList<QStringList> records() {
        QList<QStringList> out;
        for (clsDevice *d : rack.NewEnum())
            out << record(d);
        return out;
    }
    void emptyRack() {
        while (rack.Count() > 0)
            rack.Remove(1);
        endDeferred();
        host.listChanged = 0;
        messages.clear();
        prompter.clear();
    }
    QString save(const QString &name) {
        const QString path = tempPath(name);
        rack.SaveDevices(path);
        return path;
    }
    // A file of head lines and the given device lines.
    QString file(const QString &name, const QString &devices) {
        const QString path = tempPath(name);
        writeBytes(path, kx::toAnsi(QStringLiteral("\"[kxLib Device Configuration]:1.2.2024\"\r\n"
                                                   "\"[DESCRIPTION]:Bench\"\r\n\"[DATA]:\"\r\n")
                                    + devices));
        return path;
    }
    static QString device(const QString &id, const QString &rest = QString()) {
        return QStringLiteral("\"[BEGIN DEVICE]\"\r\n\"%1\",\"\",0,0,5,0,0,#FALSE#,#FALSE#,#FALSE#,#FALSE#,0,#FALSE#,"
                              "\"Nothing\",\"Nothing\",\"Nothing\",\"Nothing\",#FALSE#,#FALSE#,0\r\n%2"
                              "\"[END DEVICE]\"\r\n")
            .arg(id, rest);
    }
    QStringList ids() const {
        QStringList out;
        for (clsDevice *d : rack.NewEnum())
            out << d->DeviceId();
        return out;
    }

    QStringList messages;
};

} // namespace

TEST_F(DeviceFileTest, ABenchComesBackAsItWasSaved) {
    buildBench();
    prompter.answerInput("Bench: A, \"B\"");
    static_cast<frmDevices *>(rack.Container())->mnuDevices_Description->trigger();
    const QList<QStringList> saved = records();
    const QString path = save("bench.kxD");
    const QByteArray written = fileBytes(path);
    emptyRack();

    rack.LoadDevices(path);
    EXPECT_EQ(prompter.asked().size(), 0) << prompter.msgBoxTexts().join('|').toStdString();
    ASSERT_EQ(rack.Count(), saved.size());
    const QList<QStringList> loaded = records();
    for (int i = 0; i < saved.size(); ++i)
        EXPECT_EQ(loaded[i], saved[i]) << i;
    EXPECT_EQ(host.listChanged, 1);
    EXPECT_EQ(messages, QStringList({"LOADING true", "LOADING true", "LOADING true", "LOADING true", "LOADING true",
                                     "LOADING true", "LOADING false"}));
    EXPECT_EQ(rack.Container()->windowTitle(), "5 Bench: A, \"B\"");
    for (clsDevice *d : rack.NewEnum()) {
        EXPECT_EQ(d->Form()->parentWidget(), static_cast<frmDevices *>(rack.Container())->panelArea());
        EXPECT_TRUE(d->Form()->isVisible()) << d->DeviceId().toStdString();
    }
    EXPECT_EQ(static_cast<frmDevices *>(rack.Container())->LastFileSpec, path);
    // Written again, the file is the same but for the time it was written.
    const QString again = save("again.kxD");
    EXPECT_EQ(withoutStamp(fileBytes(again)).toStdString(), withoutStamp(written).toStdString());
}

// A file marked UTF-8 by an editor that kept a code-page letter as it was, or
// marked twice, loads whole with its letters.
TEST_F(DeviceFileTest, AMarkedFileWithAStrayByteOrASecondMarkLoads) {
    rack.Add(&core, mod_Voltmeter, "V1", 22, acc_Medium, QStringLiteral("Voltm\u00e8tre \u00b5V"), dev_Generic,
             units_AC);
    for (clsDevice *d : rack.NewEnum()) {
        qint16 once = 1;
        d->setRepeatCount(once);
    }
    const QList<QStringList> saved = records();
    const QString path = save("bench.kxD");
    const QByteArray plain = fileBytes(path);
    ASSERT_TRUE(plain.contains("Voltm\xe8tre \xb5V"));
    const QByteArray mark("\xEF\xBB\xBF");
    for (const QByteArray &bytes : {mark + plain, mark + mark + plain}) {
        ASSERT_NO_FATAL_FAILURE(writeBytes(path, bytes));
        emptyRack();
        rack.LoadDevices(path);
        EXPECT_EQ(prompter.asked().size(), 0) << prompter.msgBoxTexts().join('|').toStdString();
        EXPECT_EQ(records(), saved);
    }
}

TEST_F(DeviceFileTest, NamesBeyondTheCodePageComeBack) {
    rack.Add(&core, mod_Voltmeter, "V1", 22, acc_Medium, QStringLiteral("Вольтметр \u03a9"), dev_Generic, units_AC);
    clsDevice *m = rack.Add(&core, mod_GPIBDirectMeter, "M1", 9, acc_Fast, QStringLiteral("測定器"), dev_Auxiliary);
    m->setGPIBDirectMeterCommand("MEAS:VOLT?");
    for (clsDevice *d : rack.NewEnum()) {
        qint16 once = 1;
        d->setRepeatCount(once);
    }
    prompter.answerInput(QStringLiteral("Стенд 1"));
    static_cast<frmDevices *>(rack.Container())->mnuDevices_Description->trigger();
    const QList<QStringList> saved = records();
    const QString path = save("bench.kxD");
    EXPECT_TRUE(fileBytes(path).startsWith("\xEF\xBB\xBF\"[kxLib Device Configuration]:"));
    emptyRack();

    rack.LoadDevices(path);
    EXPECT_EQ(prompter.asked().size(), 0) << prompter.msgBoxTexts().join('|').toStdString();
    EXPECT_EQ(records(), saved);
    EXPECT_EQ(rack.Container()->windowTitle(), QStringLiteral("2 Стенд 1"));
}

// A power meter reads the channel it read before it was saved: one whose
// channel was never chosen reads A, then and after a load, and is not taken for
// one that toggles (both are written as 0).
TEST_F(DeviceFileTest, APowerMeterReadsTheSameChannelsAfterASaveAndLoad) {
    sim::SimNrvd nrvd{bus, 2};
    const auto channelsRead = [&nrvd](clsDevice *d) {
        nrvd.clearCommands();
        for (int i = 0; i < 4; ++i)
            d->ReadValue();
        QString channels;
        for (const QString &c : nrvd.commands())
            if (c.startsWith(QLatin1String("INP:NSEL ")))
                channels += c.back();
        return channels;
    };
    const struct {
        const char *name;
        std::optional<enumNRVDchannels> chosen;
        const char *channels;
    } cases[] = {
        {"never chosen", std::nullopt, "1111"},
        {"A", channrvd_A_Forward, "1111"},
        {"B", channrvd_B_Reverse, "2222"},
        {"toggling", channrvd_Toggle, "1212"},
    };
    int files = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        emptyRack();
        clsDevice *d = rack.Add(&core, mod_Pmeter, "P", 2, acc_Slow, QString(), dev_NRVD, units_PowerW);
        if (c.chosen)
            d->setEMCChannelNRVD(*c.chosen);
        EXPECT_EQ(channelsRead(d), QLatin1String(c.channels));
        const QString path = save(QStringLiteral("nrvd%1.kxD").arg(++files));
        emptyRack();
        rack.LoadDevices(path);
        ASSERT_EQ(rack.Count(), 1);
        EXPECT_EQ(channelsRead(rack.Item(1)), QLatin1String(c.channels));
    }
}

// A new power meter shows the channel it reads, as a loaded one does, so a
// save, a load and a save give the same file.
TEST_F(DeviceFileTest, ANewPowerMeterShowsItsChannelAndSavesAsItLoads) {
    const struct {
        const char *name;
        std::function<clsDevice *()> create;
    } cases[] = {
        {"added as a power meter",
         [this] { return rack.Add(&core, mod_Pmeter, "P", 2, acc_Slow, QString(), dev_NRVD, units_PowerW); }},
        {"a meter given the NRVD type", [this] {
             clsDevice *d = add("P");
             d->setDeviceType(dev_NRVD);
             return d;
         }},
    };
    const auto channelShown = [](clsDevice *d) {
        QString shown = caption(ctl(d, "lblChannelNRVD"));
        for (int i = devopt_EMCchannel_A_Forward; i <= devopt_EMCchannel_Toggle; ++i)
            shown += checked(option(d, i)) ? QStringLiteral(" %1").arg(i) : QString();
        return shown;
    };
    int files = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        emptyRack();
        clsDevice *d = c.create();
        ASSERT_EQ(d->mode(), mod_Pmeter);
        EXPECT_TRUE(visible(ctl(d, "lblChannelNRVD")));
        EXPECT_EQ(channelShown(d), "A 8");
        // A new device has no repeat count yet; loaded, it has one.
        qint16 once = 1;
        d->setRepeatCount(once);
        const QString first = save(QStringLiteral("new%1.kxD").arg(++files));
        emptyRack();
        rack.LoadDevices(first);
        ASSERT_EQ(rack.Count(), 1);
        EXPECT_EQ(channelShown(rack.Item(1)), "A 8");
        const QString again = save(QStringLiteral("again%1.kxD").arg(files));
        EXPECT_EQ(withoutStamp(fileBytes(again)).toStdString(), withoutStamp(fileBytes(first)).toStdString());
    }
}

// Line breaks in the texts (a command's usual terminator among them) come back
// as the devices held them: every record stays on its line, no device is
// added, no syntax message shows, and the file written again is the same.
TEST_F(DeviceFileTest, TextsWithLineBreaksComeBackAsTheyWere) {
    clsDevice *m = rack.Add(&core, mod_GPIBDirectMeter, "M1", 9, acc_Fast, "Meter\nleft", dev_Auxiliary);
    m->setGPIBDirectMeterCommand("MEAS:VOLT?\n");
    clsDevice *g = rack.Add(&core, mod_GPIBDirectGenerator, "G1", 10, acc_Slow, "\r\n\"Direct\"\r", dev_Keithley2400);
    g->setGPIBDirectGeneratorCommand(":SOUR:VOLT {0}\r\n");
    clsDevice *v = rack.Add(&core, mod_Voltmeter, "V\n1", 22, acc_Medium, "#LF#", dev_Generic, units_AC);
    v->Ranges()->AddList("R1:Too high, 2, [0..5], False");
    for (clsDevice *d : rack.NewEnum()) {
        qint16 once = 1;
        d->setRepeatCount(once);
    }
    prompter.answerInput("Bench\r\nsecond line");
    static_cast<frmDevices *>(rack.Container())->mnuDevices_Description->trigger();
    const QList<QStringList> saved = records();
    const QString path = save("breaks.kxD");
    const QByteArray written = fileBytes(path);
    EXPECT_TRUE(written.contains("\"M1\",\"Meter\"#LF#\"left\",")) << written.toStdString();
    emptyRack();

    rack.LoadDevices(path);
    EXPECT_EQ(prompter.asked().size(), 0) << prompter.msgBoxTexts().join('|').toStdString();
    ASSERT_EQ(ids(), QStringList({"M1", "G1", "V\n1"}));
    EXPECT_EQ(records(), saved);
    EXPECT_EQ(rack.Item("M1")->GPIBDirectMeterCommand(), "MEAS:VOLT?\n");
    EXPECT_EQ(rack.Container()->windowTitle(), "3 Bench\r\nsecond line");
    EXPECT_EQ(host.listChanged, 1);
    const QString again = save("breaks_again.kxD");
    EXPECT_EQ(withoutStamp(fileBytes(again)).toStdString(), withoutStamp(written).toStdString());
}

// A power generator in watts keeps the meter that closes its loop, whether the
// meter comes before or after it in the file (a rack usually has its
// generators first); a meter the file does not hold is forgotten at its end.
TEST_F(DeviceFileTest, APowerGeneratorKeepsItsFeedbackMeter) {
    const auto meterShown = [](clsDevice *d) {
        QString shown;
        for (QObject *e : kx::ctrlArray(d->Form(), "mnuOptions_FeedbackMeter"))
            if (visible(e))
                shown += (checked(e) ? "*" : "") + caption(e) + ' ';
        return shown + (visible(ctl(d, "txtTolerance")) ? "tolerance" : "-");
    };
    int files = 0;
    for (bool generatorFirst : {true, false}) {
        SCOPED_TRACE(generatorFirst ? "generator first" : "meter first");
        emptyRack();
        const auto addMeter = [this] { rack.Add(&core, mod_Pmeter, "NRVD_F", 2, acc_Slow, "Forward", dev_NRVD, units_PowerW); };
        if (!generatorFirst)
            addMeter();
        clsDevice *p = rack.Add(&core, mod_generatorP, "SMT_P", 3, acc_Slow, "Power", dev_SMT, units_PowerW);
        if (generatorFirst)
            addMeter();
        p->SetOption(devopt_FeedbackMeter, true, "NRVD_F");
        p->setFeedBackTolerance(QStringLiteral("5"));
        p->setFeedBackTolerancePercent(true);
        p->setFeedbackStartAttenuation(40);
        ASSERT_EQ(p->FeedbackMeterId(), "NRVD_F");
        for (clsDevice *d : rack.NewEnum()) {
            qint16 once = 1;
            d->setRepeatCount(once);
        }
        const QList<QStringList> saved = records();
        const QString path = save(QStringLiteral("loop%1.kxD").arg(++files));
        emptyRack();

        rack.LoadDevices(path);
        EXPECT_EQ(prompter.asked().size(), 0) << prompter.msgBoxTexts().join('|').toStdString();
        ASSERT_TRUE(rack.Exists("SMT_P"));
        clsDevice *loaded = rack.Item("SMT_P");
        EXPECT_EQ(loaded->FeedbackMeterId(), "NRVD_F");
        EXPECT_EQ(caption(option(loaded, devopt_FeedbackMeter)), "FeedBackMeter = NRVD_F");
        EXPECT_EQ(meterShown(loaded), "(None) *NRVD_F tolerance");
        EXPECT_EQ(records(), saved);
        EXPECT_EQ(host.listChanged, 1);
        const QString again = save(QStringLiteral("loop%1_again.kxD").arg(files));
        EXPECT_EQ(withoutStamp(fileBytes(again)).toStdString(), withoutStamp(fileBytes(path)).toStdString());

        // The same file without the meter's block: the generator forgets it.
        QByteArray content = fileBytes(path);
        const qsizetype begin = content.indexOf("\"[BEGIN DEVICE]\"\r\n\"NRVD_F\"");
        ASSERT_GE(begin, 0);
        const QByteArray end = "\"[END DEVICE]\"\r\n";
        content.remove(begin, content.indexOf(end, begin) + end.size() - begin);
        const QString without = tempPath(QStringLiteral("nometer%1.kxD").arg(files));
        writeBytes(without, content);
        emptyRack();
        rack.LoadDevices(without);
        EXPECT_EQ(ids(), QStringList{"SMT_P"});
        EXPECT_EQ(rack.Item("SMT_P")->FeedbackMeterId(), "");
        EXPECT_EQ(caption(option(rack.Item("SMT_P"), devopt_FeedbackMeter)), "FeedBackMeter = (None)");
        EXPECT_EQ(meterShown(rack.Item("SMT_P")), "(None) -");
    }
}

// An EMC rack as it is usually set up: the power generator with a range and the
// meter that closes its loop, a source that waits for the key, one that reports
// its range once, and a voltmeter with ranges; generators before or after their
// meters. The load brings every device and link back; each instrument gets
// what it got when its device was made by hand (a generator its start output,
// a meter its own set-up) and nothing more. No event of a set-point is raised
// and no range triggered; afterwards the user's set-points go as on the rack
// made by hand.
TEST_F(DeviceFileTest, AnEmcRackComesBackWithItsLinksAndGeneratesNothingWhileItLoads) {
    sim::SimSmt smt{bus, 3};
    sim::SimNrvd nrvd{bus, 2, &smt};
    const QList<int> addresses{2, 3, 5, 6, 22};
    const auto clearInstruments = [&] {
        for (int adr : addresses)
            bus.instrument(adr).clearReceived();
    };
    const auto build = [&](bool generatorsFirst) {
        const auto generators = [&] {
            clsDevice *p = rack.Add(&core, mod_generatorP, "SMT_P", 3, acc_Slow, "Power", dev_SMT, units_PowerW);
            p->Ranges()->AddList("R1:Too high, 2, [0..0.01], False");
            p->setFeedBackTolerance(QStringLiteral("5"));
            p->setFeedBackTolerancePercent(true);
            p->setFeedbackStartAttenuation(40);
            clsDevice *g = rack.Add(&core, mod_GeneratorV, "G", 5, acc_Slow, "Keyed", dev_Generic, units_DC);
            g->Ranges()->AddList("R1:Limit, 2, [-10..10], False");
            g->SetOption(devopt_WaitForKey, true, QVariant());
            clsDevice *h = rack.Add(&core, mod_GeneratorV, "H", 6, acc_Slow, "Guarded", dev_Generic, units_DC);
            h->Ranges()->AddList("R1:Safe, 2, [1..2], False");
            h->SetOption(devopt_EnableOutOfRangeMessage, true, QVariant());
            h->SetOption(devopt_SingleOutOfRangeMessage, true, QVariant());
        };
        const auto meters = [&] {
            rack.Add(&core, mod_Pmeter, "NRVD_F", 2, acc_Slow, "Forward", dev_NRVD, units_PowerW);
            clsDevice *v = rack.Add(&core, mod_Voltmeter, "V1", 22, acc_Medium, "Meter", dev_Generic, units_DC);
            v->Ranges()->AddList("R1:Too high, 2, [0..5], False");
        };
        if (generatorsFirst) {
            generators();
            meters();
        } else {
            meters();
            generators();
        }
        rack.Item("SMT_P")->SetOption(devopt_FeedbackMeter, true, "NRVD_F");
        for (clsDevice *d : rack.NewEnum()) {
            qint16 once = 1;
            d->setRepeatCount(once);
        }
    };
    // The user's set-points: a keyed one, one refused twice and reported once,
    // one in range, and a power the loop settles on its meter.
    const auto session = [&] {
        host.events.clear();
        clearInstruments();
        clsDevice *g = rack.Item("G");
        g->SetGeneratedValue(1.5);
        g->SetGeneratedValue(1.5, 0, false, false, true);
        clsDevice *h = rack.Item("H");
        for (double v : {5.0, 6.0, 1.5})
            h->SetGeneratedValue(v);
        rack.Item("SMT_P")->SetGeneratedValue(0.000001);
        QStringList out = host.events;
        for (int adr : addresses)
            for (const QByteArray &c : bus.instrument(adr).received())
                out << QString::number(adr) + ": " + QString::fromLatin1(c);
        return out;
    };
    const QRegularExpression setPointEvent(QStringLiteral("^(NewValue|DeviceIsWaitingForKey|OutOfRangeMessage|BackInRange)"));
    int files = 0;
    for (bool generatorsFirst : {false, true}) {
        SCOPED_TRACE(generatorsFirst ? "generators first" : "meters first");
        emptyRack();
        clearInstruments();
        build(generatorsFirst);
        // What the instruments got when their devices were made: the meters
        // their own set-up, the generators their start output.
        QMap<int, QList<QByteArray>> setUps;
        for (int adr : addresses)
            setUps[adr] = bus.instrument(adr).received();
        ASSERT_FALSE(setUps[2].isEmpty());
        ASSERT_EQ(setUps[3], QList<QByteArray>{":POW -100"});
        const QList<QStringList> saved = records();
        const QStringList order = ids();
        const QString path = save(QStringLiteral("emc%1.kxD").arg(++files));
        const QStringList byHand = session();
        ASSERT_TRUE(byHand.contains("NewValue SMT_P 1e-06")) << byHand.join('|').toStdString();
        ASSERT_TRUE(byHand.contains("DeviceIsWaitingForKey G 1")) << byHand.join('|').toStdString();
        ASSERT_EQ(byHand.filter("OutOfRangeMessage").size(), 1) << byHand.join('|').toStdString();
        emptyRack();
        clearInstruments();
        host.events.clear();

        rack.LoadDevices(path);
        EXPECT_EQ(prompter.asked().size(), 0) << prompter.msgBoxTexts().join('|').toStdString();
        ASSERT_EQ(ids(), order);
        EXPECT_EQ(records(), saved);
        EXPECT_EQ(rack.Item("SMT_P")->FeedbackMeterId(), "NRVD_F");
        EXPECT_EQ(host.listChanged, 1);
        EXPECT_EQ(host.events.filter(setPointEvent), QStringList());
        for (int adr : addresses)
            EXPECT_EQ(bus.instrument(adr).received(), setUps.value(adr)) << adr;
        for (clsDevice *d : rack.NewEnum())
            for (clsRange *r : d->Ranges()->NewEnum())
                EXPECT_FALSE(r->Triggered()) << d->DeviceId().toStdString();
        EXPECT_EQ(session(), byHand);

        // The file loaded again, the devices kept and each one reloaded under its id.
        prompter.clear();
        prompter.answerMsgBox(kx::vbYes);
        for (const QString &id : order)
            prompter.answerInput(id);
        clearInstruments();
        host.events.clear();
        rack.LoadDevices(path);
        EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::InputBox), order.size());
        EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 1);
        EXPECT_EQ(ids(), order);
        EXPECT_EQ(records(), saved);
        EXPECT_EQ(rack.Item("SMT_P")->FeedbackMeterId(), "NRVD_F");
        EXPECT_EQ(host.events.filter(setPointEvent), QStringList());
        for (int adr : addresses)
            EXPECT_EQ(bus.instrument(adr).received(), setUps.value(adr)) << adr;
        EXPECT_EQ(session(), byHand);
    }
}

// The meter that closes a power loop comes back whatever its id holds (commas,
// blanks at its ends, quotes, line breaks), and the file written again is the
// same. An id as ids usually are is written as ever, and an option list
// written before reads as it did.
TEST_F(DeviceFileTest, AFeedbackMeterComesBackWhateverItsId) {
    const QStringList meterIds{"NRVD_F", "NRVD,F",  " NRVD", "NRVD ", "  ",   "say \"F\", \"G\"", "x\r\ny",
                               "a\nb",   "50%2C", "50%",   "#ID#",  "True,x", "a, True, b",        "13:x,True,y"};
    int files = 0;
    for (const QString &id : meterIds) {
        SCOPED_TRACE(id.toStdString());
        emptyRack();
        clsDevice *p = rack.Add(&core, mod_generatorP, "SMT_P", 3, acc_Slow, "Power", dev_SMT, units_PowerW);
        rack.Add(&core, mod_Pmeter, id, 2, acc_Slow, "Forward", dev_NRVD, units_PowerW);
        p->SetOption(devopt_FeedbackMeter, true, id);
        p->setFeedBackTolerance(QStringLiteral("5"));
        ASSERT_EQ(p->FeedbackMeterId(), id);
        for (clsDevice *d : rack.NewEnum()) {
            qint16 once = 1;
            d->setRepeatCount(once);
        }
        const QList<QStringList> saved = records();
        const QString path = save(QStringLiteral("meter%1.kxD").arg(++files));
        if (id == "NRVD_F") {
            EXPECT_TRUE(fileBytes(path).contains("\r\n13:FeedBackMeter = NRVD_F,False,NRVD_F\"\r\n"));
        }
        emptyRack();

        rack.LoadDevices(path);
        EXPECT_EQ(prompter.asked().size(), 0) << prompter.msgBoxTexts().join('|').toStdString();
        ASSERT_EQ(ids(), QStringList({"SMT_P", id}));
        clsDevice *loaded = rack.Item("SMT_P");
        EXPECT_EQ(loaded->FeedbackMeterId(), id);
        EXPECT_EQ(caption(option(loaded, devopt_FeedbackMeter)), "FeedBackMeter = " + id);
        EXPECT_EQ(records(), saved);
        const QString again = save(QStringLiteral("meter%1_again.kxD").arg(files));
        EXPECT_EQ(withoutStamp(fileBytes(again)).toStdString(), withoutStamp(fileBytes(path)).toStdString());
    }

    // Written before: the id as it stood, the list item closed on its last line.
    emptyRack();
    const QString meter = QStringLiteral("\"[BEGIN DEVICE]\"\r\n\"%1\",\"Forward\",2,0,2,3,4,#FALSE#,#FALSE#,#FALSE#,"
                                         "#FALSE#,0,#FALSE#,\"Nothing\",\"Nothing\",\"Nothing\",\"Nothing\",#FALSE#,"
                                         "#FALSE#,1\r\n\"[END DEVICE]\"\r\n");
    const QString generator = QStringLiteral(
        "\"[BEGIN DEVICE]\"\r\n\"SMT_P\",\"Power\",3,0,3,9,4,#FALSE#,#FALSE#,#FALSE#,#FALSE#,0,#FALSE#,\"Nothing\","
        "\"Nothing\",\"Nothing\",\"Nothing\",#FALSE#,#FALSE#,0\r\n\"[BEGIN OPTIONS]\"\r\n"
        "\"2:Suppress WinQuill,False\r\n13:FeedBackMeter = %1,False,%1\"\r\n\"[END OPTIONS]\"\r\n\"[END DEVICE]\"\r\n");
    for (const char *id : {"NRVD_F", "50%2C", "#ID#"}) {
        SCOPED_TRACE(id);
        emptyRack();
        rack.LoadDevices(file("before.kxD", generator.arg(QLatin1String(id)) + meter.arg(QLatin1String(id))));
        EXPECT_EQ(prompter.asked().size(), 0) << prompter.msgBoxTexts().join('|').toStdString();
        ASSERT_TRUE(rack.Exists("SMT_P"));
        EXPECT_EQ(rack.Item("SMT_P")->FeedbackMeterId(), QLatin1String(id));
    }
}

// A device keeps the read-out interval it had: its panel's own while its period
// was never set, so Auto Readout switched on later reads at that pace.
TEST_F(DeviceFileTest, TheReadOutIntervalComesBackAsTheDeviceHadIt) {
    const auto interval = [](clsDevice *d) { return ctl<kx::ClockTimer>(d, "tmrReadOut")->interval(); };
    add("never set");
    add("set")->setAutoReadOutPeriod(250);
    clsDevice *running = add("running");
    running->setAutoReadOutPeriod(1000);
    running->setAutoReadOutEnabled(true);
    QList<int> intervals;
    for (clsDevice *d : rack.NewEnum()) {
        qint16 once = 1;
        d->setRepeatCount(once);
        intervals << interval(d);
    }
    ASSERT_EQ(intervals, (QList<int>{65356, 250, 1000}));
    const QList<QStringList> saved = records();
    const QString path = save("readout.kxD");
    emptyRack();

    rack.LoadDevices(path);
    EXPECT_EQ(records(), saved);
    for (clsDevice *d : rack.NewEnum())
        EXPECT_EQ(interval(d), intervals.takeFirst()) << d->DeviceId().toStdString();
    EXPECT_TRUE(ctl<kx::ClockTimer>(rack.Item("running"), "tmrReadOut")->isActive());
    clsDevice *never = rack.Item("never set");
    never->SetOption(devopt_AutoReadOut, true, QVariant());
    auto *timer = ctl<kx::ClockTimer>(never, "tmrReadOut");
    EXPECT_TRUE(timer->isActive());
    EXPECT_GT(timer->dueNs() - currentClock().nowNs(), 65000LL * 1000000);
}

TEST_F(DeviceFileTest, TheGoldenFileReadsAndWritesByteForByte) {
    const QString golden = goldenPath("bench.kxD");
    rack.LoadDevices(golden);
    EXPECT_EQ(prompter.asked().size(), 0) << prompter.msgBoxTexts().join('|').toStdString();
    ASSERT_EQ(ids(), QStringList({"V1", "P1", "M1", "G1", "F1"}));
    EXPECT_EQ(rack.Item("V1")->DeviceName(), "Meter, left: \"A\"");
    EXPECT_EQ(rack.Item("V1")->GPIBAdr(), 22);
    EXPECT_EQ(rack.Item("M1")->DeviceName(), "  as typed  ");
    EXPECT_EQ(rack.Item("M1")->GPIBDirectMeterCommand(), "MEAS:VOLT? 10,0.001");
    EXPECT_EQ(rack.Item("G1")->GPIBDirectGeneratorCommand(), ":SENS:FUNC \"VOLT\"; :SOUR:VOLT {0}");
    EXPECT_FLOAT_EQ(rack.Item("P1")->FeedbackStartAttenuation(), 20.5f);
    EXPECT_EQ(rack.Item("P1")->FeedBackTolerancePercent().toBool(), true);
    EXPECT_EQ(rack.Item("V1")->Ranges()->Count(), 2);
    EXPECT_TRUE(rack.Item("V1")->AutoRangeMode());
    EXPECT_EQ(rack.Item("F1")->GeneratorFModulationDepth(), 30);
    const QString path = save("golden_again.kxD");
    EXPECT_EQ(withoutStamp(fileBytes(path)).toStdString(), withoutStamp(fileBytes(golden)).toStdString());
}

TEST_F(DeviceFileTest, ControlsAreBoundByWindowNameAndIndex) {
    HostForm window;
    QLineEdit *plain = window.in;
    clsDevice *m = rack.Add(&core, mod_GenericMeter, "S1", 1);
    m->setGenericSourceControl(plain);
    clsDevice *g = rack.Add(&core, mod_GeneratorV, "T1", 2);
    g->setGenericTargetControl(window.out(2));
    const QString path = save("bound.kxD");
    EXPECT_TRUE(fileBytes(path).contains("\"frmHost\",\"txtIn\",\"Nothing\",\"Nothing\""));
    EXPECT_TRUE(fileBytes(path).contains("\"Nothing\",\"Nothing\",\"frmHost\",\"txtOut(2)\""));
    emptyRack();

    rack.LoadDevices(path);
    EXPECT_EQ(prompter.asked().size(), 0);
    EXPECT_EQ(rack.Item("S1")->GenericSourceControl(), plain);
    EXPECT_EQ(rack.Item("T1")->GenericTargetControl(), window.out(2));
    emptyRack();

    // A window the program no longer has: the device comes unbound, once told.
    kx::setHostForms({});
    rack.LoadDevices(path);
    ASSERT_EQ(rack.Count(), 2);
    EXPECT_EQ(rack.Item("S1")->GenericSourceControl(), nullptr);
    EXPECT_EQ(rack.Item("T1")->GenericTargetControl(), nullptr);
    ASSERT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 2);
    const auto &box = prompter.asked().first();
    EXPECT_EQ(box.title, "colGPIBDevices/LoadDevices");
    EXPECT_TRUE(box.prompt.contains("\r\nDevice is asociated with unknown user object\r\nForm:   frmHost\r\n"
                                    "Control:txtIn\r\nDevice will be loaded unbound."))
        << box.prompt.toStdString();
    EXPECT_EQ(host.listChanged, 1);
}

// The unbound-control box shows in the middle of a load; its modal loop lets
// the user act on the device being loaded or on the rack. The load goes on with
// what is left, and whatever was closed or removed ends once it has returned.
TEST_F(DeviceFileTest, ActionsWhileTheUnboundControlBoxIsOpen) {
    QString path;
    {
        HostForm window;
        rack.Add(&core, mod_GenericMeter, "S1", 1)->setGenericSourceControl(window.in);
        rack.Add(&core, mod_GeneratorV, "T1", 2);
        path = save("bound.kxD");
        emptyRack();
    }
    for (const test::Leaving &c : test::waysToLeave("S1")) {
        SCOPED_TRACE(c.name);
        emptyRack();
        QPointer<clsDevice> loading;
        prompter.whileNextBoxIsOpen([&] {
            ASSERT_TRUE(rack.Exists("S1"));
            loading = rack.Item("S1");
            c.act(rack);
            endDeferred();
            EXPECT_FALSE(loading.isNull()) << "the device ended inside its own set-up";
        });
        rack.LoadDevices(path);
        EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 1);
        endDeferred();
        EXPECT_TRUE(loading.isNull());
        EXPECT_FALSE(rack.Exists("S1"));
        ASSERT_TRUE(rack.Exists("T1"));
        EXPECT_EQ(rack.Item("T1")->GPIBAdr(), 2);
    }
}

TEST_F(DeviceFileTest, AControlIndexBeyondAnIntegerIsASyntaxError) {
    HostForm window;
    const QString syntax = QStringLiteral("Syntax error in %1\r\nFile was probably saved with older version of \r\n"
                                          "Check all options after devices are loaded and resave the file");
    const struct {
        const char *item;
        int boundIndex;  // -1: none bound, the syntax message shown
    } cases[] = {
        {"txtOut(2)", 2},
        {"txtOut(32767)", -2},  // an Integer, but no such element: the unbound message
        {"txtOut(32768)", -1},
        {"txtOut(65536)", -1},
        {"txtOut(-40000)", -1},
        {"txtOut(99999999999)", -1},
        {"txtOut(100000.5)", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        const QString path = file("index.kxD", QStringLiteral("\"[BEGIN DEVICE]\"\r\n\"T\",\"\",0,0,5,5,0,#FALSE#,#FALSE#,"
                                                              "#FALSE#,#FALSE#,0,#FALSE#,\"Nothing\",\"Nothing\","
                                                              "\"frmHost\",\"%1\",#FALSE#,#TRUE#,0\r\n"
                                                              "\"[END DEVICE]\"\r\n")
                                                   .arg(QLatin1String(c.item)));
        rack.LoadDevices(path);
        ASSERT_EQ(ids(), QStringList{"T"});
        clsDevice *t = rack.Item("T");
        if (c.boundIndex >= 0) {
            EXPECT_EQ(t->GenericTargetControl(), window.out(c.boundIndex));
            EXPECT_EQ(prompter.asked().size(), 0);
        } else {
            EXPECT_EQ(t->GenericTargetControl(), nullptr);
            if (c.boundIndex == -1)
                EXPECT_EQ(prompter.msgBoxTexts(), QStringList{syntax.arg(path)});
            else
                EXPECT_TRUE(prompter.msgBoxTexts().value(0).contains("Device is asociated with unknown user object"));
        }
        // The rest of the record still loads.
        EXPECT_TRUE(t->EnableOutOfRangeMessage());
        emptyRack();
    }
}

TEST_F(DeviceFileTest, FilesThatAreNoDeviceFiles) {
    struct Case {
        const char *name;
        QByteArray content;
        QString message;
    } cases[] = {
        {"text", "just some text\r\nand more\r\n", "This is not kxLib Device configuration file."},
        {"format line last", "\"[kxLib Device Configuration]:x\"\r\n", "This is not kxLib Device configuration file."},
        {"no description", "\"[kxLib Device Configuration]:x\"\r\n\"[DATA]:\"\r\n\r\n",
         "Incorrect file format. Section [DESCRIPTION] is missing."},
        {"no data", "\"[kxLib Device Configuration]:x\"\r\n\"[DESCRIPTION]:d\"\r\n\"[COLUMNS]:\"\r\n",
         "Incorrect file format. Section [DATA] is missing\r\nor device rack is empty."},
        {"empty rack", "\"[kxLib Device Configuration]:x\"\r\n\"[DESCRIPTION]:d\"\r\n\"[DATA]:\"\r\n",
         "Incorrect file format. Section [DATA] is missing\r\nor device rack is empty."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        messages.clear();
        const QString path = tempPath("bad.kxD");
        writeBytes(path, c.content);
        rack.LoadDevices(path);
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList{c.message});
        EXPECT_EQ(rack.Count(), 0);
        EXPECT_EQ(host.listChanged, 0);
        EXPECT_EQ(messages, QStringList({"LOADING true", "LOADING false"}));
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    // A file saved from an empty rack is one of them.
    const QString path = save("empty.kxD");
    prompter.clear();
    rack.LoadDevices(path);
    EXPECT_EQ(prompter.msgBoxTexts(),
              QStringList{"Incorrect file format. Section [DATA] is missing\r\nor device rack is empty."});
}

TEST_F(DeviceFileTest, AMissingFile) {
    rack.LoadDevices(tempPath("none.kxD"));
    ASSERT_NE(prompter.last(), nullptr);
    EXPECT_EQ(prompter.last()->prompt, "53: File not found");
    EXPECT_EQ(prompter.last()->title, "colGPIBDevices/LoadDevices\r\n" + tempPath("none.kxD"));
    // The default file of a program that never saved one goes to the log only.
    prompter.clear();
    clearLog();
    rack.LoadDevices(tempPath("bench.default.kxD"));
    EXPECT_TRUE(prompter.asked().isEmpty());
    EXPECT_EQ(log().mid(log().size() - 3),
              QStringList({"53: File not found", "colGPIBDevices/LoadDevices", tempPath("bench.default.kxD")}));
    EXPECT_EQ(host.listChanged, 0);
}

// A file that is there but cannot be read (the kernel's memory file of the
// process fails its first read, for root too) says why, as a save does; the
// default file says it in the log.
TEST_F(DeviceFileTest, AFileThatCannotBeReadSaysWhy) {
    const QString unreadable = QStringLiteral("/proc/self/mem");
    QByteArray bytes;
    ASSERT_FALSE(kx::readFileBytes(unreadable, &bytes).ok) << "a file that reads after all";
    const QString reason = QStringLiteral("75: Path/File access error (%1)").arg(QString::fromLocal8Bit(std::strerror(EIO)));
    rack.LoadDevices(unreadable);
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList{reason});
    ASSERT_NE(prompter.last(), nullptr);
    EXPECT_EQ(prompter.last()->title, "colGPIBDevices/LoadDevices\r\n" + unreadable);
    EXPECT_EQ(rack.Count(), 0);

    const QString defaultFile = tempPath("bench.default.kxD");
    ASSERT_TRUE(QFile::link(unreadable, defaultFile));
    prompter.clear();
    clearLog();
    rack.LoadDevices(defaultFile);
    EXPECT_TRUE(prompter.asked().isEmpty());
    EXPECT_EQ(log().mid(log().size() - 3), QStringList({reason, "colGPIBDevices/LoadDevices", defaultFile}));
    EXPECT_EQ(host.listChanged, 0);
}

// A file that cannot be reached (a loop of links, a path through a file) is no
// missing file: the load says why, in its box or, for the default file, in the
// log. A link to nothing is a file that is not there.
TEST_F(DeviceFileTest, AFileThatCannotBeReachedIsNotMissing) {
    for (const char *name : {"bench.kxD", "bench.default.kxD"}) {
        const bool byDefault = QString::fromLatin1(name).contains(".default.");
        std::vector<test::UnreachableFile> paths = test::unreachableFiles(tempDir.path(), QLatin1String(name));
        const QString dangling = tempPath(QStringLiteral("gone-") + QLatin1String(name));
        ASSERT_TRUE(QFile::link(tempPath("nothing"), dangling));
        paths.push_back({"a link to nothing", dangling, QString()});
        for (const test::UnreachableFile &p : paths) {
            SCOPED_TRACE(std::string(p.what) + ' ' + name);
            prompter.clear();
            clearLog();
            rack.LoadDevices(p.path);
            const QString said = p.reason.isEmpty() ? QStringLiteral("53: File not found")
                                                    : QStringLiteral("75: Path/File access error (%1)").arg(p.reason);
            if (byDefault) {
                EXPECT_TRUE(prompter.asked().isEmpty());
                EXPECT_EQ(log().mid(log().size() - 3), QStringList({said, "colGPIBDevices/LoadDevices", p.path}));
            } else {
                EXPECT_EQ(prompter.msgBoxTexts(), QStringList{said});
            }
            EXPECT_EQ(rack.Count(), 0);
        }
    }
}

// A FIFO would hold the load for ever and a device would feed it without end:
// the load refuses anything but a regular file (a link followed) at once.
TEST_F(DeviceFileTest, ALoadRefusesWhatIsNoRegularFile) {
    const QString fifo = tempPath("pipe.kxD");
    const QString defaultFifo = tempPath("bench.default.kxD");
    for (const QString &path : {fifo, defaultFifo})
        ASSERT_NO_FATAL_FAILURE(test::makeFifo(path));
    ASSERT_TRUE(QFile::link(fifo, tempPath("to-pipe.kxD")));
    ASSERT_TRUE(QDir(tempDir.path()).mkdir("folder.kxD"));
    const test::FifoUnblocker release({{"a FIFO", fifo}, {"a default-named FIFO", defaultFifo}});
    const QString refused = "75: Path/File access error (Not a regular file)";
    for (const QString &path : {fifo, tempPath("to-pipe.kxD"), tempPath("folder.kxD"), QStringLiteral("/dev/null")}) {
        SCOPED_TRACE(path.toStdString());
        prompter.clear();
        messages.clear();
        rack.LoadDevices(path);
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList{refused});
        ASSERT_NE(prompter.last(), nullptr);
        EXPECT_EQ(prompter.last()->title, "colGPIBDevices/LoadDevices\r\n" + path);
        EXPECT_EQ(messages, QStringList({"LOADING true", "LOADING false"}));
        EXPECT_EQ(rack.Count(), 0);
        EXPECT_EQ(host.listChanged, 0);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    // The default file goes to the log, as a missing one does.
    prompter.clear();
    clearLog();
    rack.LoadDevices(defaultFifo);
    EXPECT_TRUE(prompter.asked().isEmpty());
    EXPECT_EQ(log().mid(log().size() - 3), QStringList({refused, "colGPIBDevices/LoadDevices", defaultFifo}));
    EXPECT_EQ(test::kindAt(fifo), "fifo");

    // The box lets events run inside the load: a second load started in it
    // is refused, as while any load runs.
    const QString good = file("good.kxD", device("A"));
    prompter.clear();
    prompter.whileNextBoxIsOpen([&] { rack.LoadDevices(good); });
    rack.LoadDevices(tempPath("folder.kxD"));
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList{refused});
    EXPECT_EQ(rack.Count(), 0);
    EXPECT_EQ(host.listChanged, 0);
    rack.LoadDevices(good);
    EXPECT_EQ(ids(), QStringList{"A"});
}

TEST_F(DeviceFileTest, LoadingIntoARackThatHoldsDevices) {
    const QString path = file("two.kxD", device("A") + device("B"));
    struct Case {
        const char *name;
        int answer;
        QStringList ids;
        int listChanged;
    } cases[] = {
        {"Cancel keeps the rack", kx::vbCancel, {"X"}, 0},
        {"No replaces it", kx::vbNo, {"A", "B"}, 1},
        {"Yes adds to it", kx::vbYes, {"X", "A", "B"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        emptyRack();
        add("X");
        host.listChanged = 0;
        prompter.answerMsgBox(c.answer);
        rack.LoadDevices(path);
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList{"Current device list is not empty.\r\nPreserve existing devices?"});
        EXPECT_EQ(prompter.last()->style & 7, kx::vbYesNoCancel);
        EXPECT_EQ(ids(), c.ids);
        EXPECT_EQ(host.listChanged, c.listChanged);
    }
}

// A device reloaded under its id takes the place of the one it replaces, in
// the rack and among the panels.
TEST_F(DeviceFileTest, ADeviceIdAlreadyInTheRack) {
    const QString path = file("dup.kxD", device("A", "\"[BEGIN OPTIONS]\"\r\n\"\"\r\n\"[END OPTIONS]\"\r\n") + device("B"));
    struct Case {
        const char *name;
        std::function<void(sim::ScriptedPrompter &)> answer;
        QStringList ids;
        bool oldKept;
    } cases[] = {
        {"the same id reloads it", [](auto &p) { p.answerInput("A"); }, {"A", "Z", "B"}, false},
        {"an empty id skips it", [](auto &p) { p.answerInput(""); }, {"A", "Z", "B"}, true},
        {"cancel skips it", [](auto &p) { p.cancelInput(); }, {"A", "Z", "B"}, true},
        {"another id", [](auto &p) { p.answerInput("A2"); }, {"A", "Z", "A2", "B"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        emptyRack();
        clsDevice *old = add("A");
        old->setDeviceName("old");
        add("Z");
        host.listChanged = 0;
        prompter.answerMsgBox(kx::vbYes);
        c.answer(prompter);
        rack.LoadDevices(path);
        EXPECT_EQ(ids(), c.ids);
        EXPECT_EQ(rack.Item("A")->DeviceName() == "old", c.oldKept);
        // The panels stand one under the other in the rack's order.
        const QList<clsDevice *> devices = rack.NewEnum();
        for (qsizetype i = 1; i < devices.size(); ++i)
            EXPECT_LT(devices[i - 1]->Form()->y(), devices[i]->Form()->y()) << devices[i]->DeviceId().toStdString();
        ASSERT_EQ(prompter.count(sim::ScriptedPrompter::Asked::InputBox), 1);
        const auto &asked = prompter.asked().at(1);
        EXPECT_EQ(asked.prompt, "Device loading error\r\nDevice A already exists.\r\n"
                                "Do you want to reload it/load with different Id?");
        EXPECT_EQ(asked.title, "colGPIBDevices/LoadDevices");
        EXPECT_EQ(host.listChanged, 1);
    }
}

// The question about a duplicate id lets events run: the device it is about
// may leave the rack meanwhile, and the one of the file then takes its place.
TEST_F(DeviceFileTest, ADeviceThatLeavesWhileItsDuplicateIdIsAsked) {
    const QString path = file("dup.kxD", device("A") + device("B"));
    for (const test::Leaving &c : test::waysToLeave("A")) {
        SCOPED_TRACE(c.name);
        emptyRack();
        add("A")->setDeviceName("old");
        host.listChanged = 0;
        prompter.answerMsgBox(kx::vbYes);
        prompter.answerInput("A");
        // The first box is "Preserve existing devices?"; the next one asks for the id.
        prompter.whileNextBoxIsOpen([&] {
            prompter.whileNextBoxIsOpen([&] {
                c.act(rack);
                endDeferred();
            });
        });
        rack.LoadDevices(path);
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList{"Current device list is not empty.\r\nPreserve existing devices?"});
        EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::InputBox), 1);
        EXPECT_EQ(ids(), QStringList({"A", "B"}));
        ASSERT_TRUE(rack.Exists("A"));
        EXPECT_NE(rack.Item("A")->DeviceName(), "old");
        EXPECT_EQ(host.listChanged, 1);
    }
}

// Committing a device's range editor while the rack saves raises the host's
// RangeChanged, whose handler lets events run: devices leave the rack there.
// The save goes on with those that are left, and the file holds only them.
TEST_F(DeviceFileTest, DevicesThatLeaveWhileTheSaveCommitsARangeEditor) {
    const struct {
        const char *name;
        std::function<void(colGPIBDevices &)> act;  // while B's editor is committed
        QStringList saved;
    } cases[] = {
        {"its own panel closed", [](colGPIBDevices &r) { r.Item("B")->Form()->close(); }, {"A", "C"}},
        {"the next one removed", [](colGPIBDevices &r) { r.Remove("C"); }, {"A", "B"}},
        {"the next one's panel closed", [](colGPIBDevices &r) { r.Item("C")->Form()->close(); }, {"A", "B"}},
        {"one already flushed removed", [](colGPIBDevices &r) { r.Remove("A"); }, {"B", "C"}},
        {"the rack emptied", [](colGPIBDevices &r) {
             while (r.Count() > 0)
                 r.Remove(1);
         }, {}},
    };
    const QRegularExpression deviceId(QStringLiteral("\"\\[BEGIN DEVICE\\]\"\r\n\"([^\"]*)\""));
    int files = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        emptyRack();
        for (const char *id : {"A", "B", "C"})
            add(id);
        clsDevice *b = rack.Item("B");
        b->Ranges()->Add("2", "Too high", rangeseverity_RegisterAndContinue, 0, 5, false);
        ctl<QAction>(b, "mnuRanges", 2)->trigger();
        ctl<QLineEdit>(b, "txtRangeHighLimit")->setText("7");
        bool acted = false;
        QObject::connect(b->Ranges(), &colRanges::RangeChanged, &rack, [&] {
            if (std::exchange(acted, true))
                return;
            c.act(rack);
            endDeferred();
        });
        const QString path = save(QStringLiteral("left%1.kxD").arg(++files));
        EXPECT_TRUE(acted);
        QStringList saved;
        for (const auto &m : deviceId.globalMatch(QString::fromLatin1(fileBytes(path))))
            saved << m.captured(1);
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(ids(), c.saved);
    }
}

TEST_F(DeviceFileTest, FieldsOfTheWrongTypeAreReportedOnce) {
    // Address and period are no numbers, a flag is no flag, a mode and a type
    // beyond their lists: the devices load with the rest, the message comes once.
    const QString path = file(
        "syntax.kxD",
        "\"[BEGIN DEVICE]\"\r\n\"A\",\"n\",0,0,xx,0,0,#TRUE#,maybe,#FALSE#,#FALSE#,soon,#FALSE#,"
        "\"Nothing\",\"Nothing\",\"Nothing\",\"Nothing\",#FALSE#,#TRUE#,0\r\n\"[END DEVICE]\"\r\n"
        "\"C\",\"n\",99,-1,5,16,7,#TRUE#,#FALSE#,#FALSE#,#FALSE#,0,#FALSE#,\"Nothing\",\"Nothing\",\"Nothing\",\"Nothing\"\r\n"
            + device("B"));
    rack.LoadDevices(path);
    EXPECT_EQ(ids(), QStringList({"A", "C", "B"}));
    EXPECT_EQ(rack.Item("C")->mode(), mod_Voltmeter);
    EXPECT_EQ(rack.Item("C")->DeviceType(), dev_Generic);
    EXPECT_TRUE(rack.Item("A")->InitFetchMode());
    EXPECT_TRUE(rack.Item("A")->EnableOutOfRangeMessage());
    EXPECT_EQ(prompter.msgBoxTexts(),
              QStringList{"Syntax error in " + path + "\r\nFile was probably saved with older version of \r\n"
                          "Check all options after devices are loaded and resave the file"});
    EXPECT_EQ(host.listChanged, 1);
}

TEST_F(DeviceFileTest, BrokenFilesLoadWhatTheyCan) {
    struct Case {
        const char *name;
        QString devices;
        QStringList ids;
    } cases[] = {
        {"ends after END DEVICE", device("A"), {"A"}},
        {"ends inside a section", device("A") + "\"[BEGIN DEVICE]\"\r\n" + device("B").section("\r\n", 1, 1)
                                      + "\r\n\"[BEGIN OPTIONS]\"\r\n\"1:Autorange,True\r\n",
         {"A", "B"}},
        {"records without BEGIN and END", device("A").section("\r\n", 1, 1) + "\r\n"
                                              + device("B").section("\r\n", 1, 1) + "\r\n",
         {"A", "B"}},
        {"a single line", "\"C\"\r\n", {"C"}},
        {"an unknown section ends the sections", device("A", "\"[BEGIN NOTHING]\"\r\n"), {"A", "[BEGIN NOTHING]"}},
        {"an old modulation line", device("A", "&,2,500,40\r\n"), {"A"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        emptyRack();
        rack.LoadDevices(file("broken.kxD", c.devices));
        EXPECT_EQ(ids(), c.ids);
        EXPECT_EQ(host.listChanged, 1);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(rack.Item("A")->GeneratorFModulationFrequency(), 500);
    EXPECT_EQ(rack.Item("A")->GeneratorFModulationDepth(), 40);
}

TEST_F(DeviceFileTest, TheRacksTargetCheckIsAsBeforeTheLoad) {
    const QString path = file("one.kxD", device("A"));
    for (bool before : {false, true}) {
        emptyRack();
        rack.setSuppresTargetCtrlCheck(before);
        rack.LoadDevices(path);
        EXPECT_TRUE(rack.Item("A")->SuppresTargetCtrlCheck());
        EXPECT_EQ(rack.SuppresTargetCtrlCheck(), before);
    }
}

TEST_F(DeviceFileTest, SavingNamesAndQuestions) {
    add("A");
    // No "." at all: the extension is added.
    rack.SaveDevices(tempPath("plain"));
    EXPECT_TRUE(QFile::exists(tempPath("plain.kxD")));
    EXPECT_TRUE(prompter.asked().isEmpty());
    // An existing file: asked; Cancel keeps it.
    writeBytes(tempPath("kept.kxD"), "old");
    prompter.answerMsgBox(kx::vbCancel);
    rack.SaveDevices(tempPath("kept.kxD"));
    EXPECT_EQ(fileBytes(tempPath("kept.kxD")), QByteArray("old"));
    ASSERT_NE(prompter.last(), nullptr);
    EXPECT_EQ(prompter.last()->prompt, "File exists. Overwrite?\r\n" + tempPath("kept.kxD"));
    EXPECT_EQ(prompter.last()->title, "kxLib Save Devices");
    prompter.answerMsgBox(kx::vbOK);
    rack.SaveDevices(tempPath("kept.kxD"));
    EXPECT_TRUE(fileBytes(tempPath("kept.kxD")).startsWith("\"[kxLib Device Configuration]:"));
    // The default file is overwritten without a question.
    writeBytes(tempPath("bench.default.kxD"), "old");
    prompter.clear();
    rack.SaveDevices(tempPath("bench.default.kxD"));
    EXPECT_TRUE(prompter.asked().isEmpty());
    EXPECT_TRUE(fileBytes(tempPath("bench.default.kxD")).contains("\"A\""));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(DeviceFileTest, AFailedSaveKeepsTheOldFileAndSaysWhy) {
    add("A");
    // A folder that is not there.
    rack.SaveDevices(tempPath("no/such/folder/x.kxD"));
    ASSERT_NE(prompter.last(), nullptr);
    EXPECT_TRUE(prompter.last()->prompt.startsWith("75: Path/File access error")) << prompter.last()->prompt.toStdString();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // An old file whose temporary twin cannot be made (its name is at the
    // longest a folder takes): the old file stays whole.
    const QString longName = QString(251, 'b') + ".kxD";
    const QString path = tempPath(longName);
    ASSERT_NO_FATAL_FAILURE(writeBytes(path, "old"));
    prompter.clear();
    prompter.answerMsgBox(kx::vbOK);
    rack.SaveDevices(path);
    EXPECT_EQ(fileBytes(path), QByteArray("old"));
    ASSERT_EQ(prompter.asked().size(), 2);
    EXPECT_TRUE(prompter.last()->prompt.startsWith("75: ")) << prompter.last()->prompt.toStdString();
    EXPECT_EQ(QDir(tempDir.path()).entryList(QDir::Files), QStringList{longName});
}

TEST_F(DeviceFileTest, ASaveThatCannotBeWrittenLeavesWhatIsThere) {
    add("A");
    // A file where the folder should be, and a folder where the file should be.
    ASSERT_NO_FATAL_FAILURE(writeBytes(tempPath("notafolder"), "a file"));
    QDir(tempDir.path()).mkpath("afolder.kxD/inside");
    for (const char *name : {"notafolder/x.kxD", "afolder.kxD"}) {
        prompter.clear();
        prompter.answerMsgBox(kx::vbOK);
        rack.SaveDevices(tempPath(QLatin1String(name)));
        ASSERT_NE(prompter.last(), nullptr) << name;
        EXPECT_TRUE(prompter.last()->prompt.startsWith("75: Path/File access error (")) << name;
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << name;
    }
    EXPECT_EQ(fileBytes(tempPath("notafolder")), QByteArray("a file"));
    EXPECT_TRUE(QFileInfo(tempPath("afolder.kxD/inside")).isDir());
}

TEST_F(DeviceFileTest, ASaveOnAFullDiskKeepsTheOldFileAndSaysWhy) {
    add("A");
    kx::test::FullDisk disk(tempPath("disk"));
    const QString path = disk.path("x.kxD");
    ASSERT_NO_FATAL_FAILURE(writeBytes(path, "old"));
    prompter.answerMsgBox(kx::vbOK);
    disk.whileFull([&] { rack.SaveDevices(path); });
    EXPECT_EQ(fileBytes(path), QByteArray("old"));
    ASSERT_EQ(prompter.asked().size(), 2);
    EXPECT_EQ(prompter.last()->prompt, "75: Path/File access error (" + disk.reason() + ")");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
