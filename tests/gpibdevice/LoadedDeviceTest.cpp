// A device loaded from its file is the device the user made by hand: for every
// mode of every instrument type, the same panel, its instrument in the same
// state, and afterwards the same commands, waits and range reports for the
// same actions in the panel. Changing a device's name or its log switch keeps
// what its panel holds.
#include "DeviceIoSupport.h"
#include "kxTestFiles.h"

#include "SimGpibInstruments.h"
#include "SimThermalStreams.h"
#include "core/services/kxGlobals.h"
#include "kxControls.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <optional>

using namespace kx;
using namespace kx::test;
using kx::test::fileBytes;

namespace {

// The modes each instrument type takes and the units it offers for them.
struct TypeModes {
    enumSupportedDevices type;
    qint16 address;
    QList<enumMode> modes;
    QList<enumUnits> units;  // empty: the type has none
};

const QList<TypeModes> &typeModes() {
    static const QList<TypeModes> table{
        {dev_Generic, 5, {mod_Voltmeter, mod_Ammeter, mod_GeneratorV, mod_GeneratorI}, {units_DC, units_AC, units_Ratio}},
        {dev_Keithley2400, 24,
         {mod_Voltmeter, mod_Ammeter, mod_GeneratorV, mod_GeneratorI, mod_GPIBDirectMeter, mod_GPIBDirectGenerator},
         {units_DC, units_AC}},
        {dev_NRVD, 2, {mod_Pmeter}, {units_PowerW, units_PowerdB}},
        {dev_SMT, 3, {mod_GeneratorF, mod_generatorP}, {}},
        {dev_SWITCH, 4, {mod_SwitchUnit}, {}},
        {dev_Auxiliary, 5,
         {mod_StopWatch, mod_BinValueGenerator, mod_GenericMeter, mod_GPIBDirectMeter, mod_GPIBDirectGenerator}, {}},
        {dev_TS2500, 11, {mod_ThermoGenerator, mod_ThermoMeter}, {units_T}},
        {dev_TP04310A, 12, {mod_ThermoGenerator, mod_ThermoMeter}, {units_T}},
        {dev_TP042AKelpo, 13, {mod_TstreamerDirect}, {units_T}},
    };
    return table;
}

struct Row {
    enumSupportedDevices type;
    enumMode mode;
    enumUnits units;
    qint16 address;
    bool guarded;  // waits for the key, has a range and reports a violation once

    std::string name() const {
        return "type " + std::to_string(type) + ", mode " + std::to_string(mode) + ", units " + std::to_string(units)
            + (guarded ? ", keyed and guarded" : "");
    }
};

// Every mode of every type, in each unit the type offers for it (the SMT's by
// its mode), plain and keyed and guarded.
QList<Row> rows() {
    QList<Row> out;
    for (const TypeModes &t : typeModes()) {
        for (enumMode m : t.modes) {
            QList<enumUnits> units = t.units;
            if (t.type == dev_SMT)
                units = m == mod_GeneratorF ? QList<enumUnits>{units_Freq} : QList<enumUnits>{units_PowerdB, units_PowerW};
            if (units.isEmpty())
                units = {units_DC};
            for (enumUnits u : units)
                for (bool guarded : {false, true})
                    out << Row{t.type, m, u, t.address, guarded};
        }
    }
    return out;
}

// The box in which the user types a set-point and presses Enter, by mode.
const char *valueBox(enumMode m) {
    switch (m) {
    case mod_GeneratorV:
    case mod_GeneratorI:
    case mod_generatorP:
    case mod_ThermoGenerator: return "txtGenValue";
    case mod_GeneratorF: return "txtGenValueF";
    case mod_BinValueGenerator: return "txtGenBinVal";
    case mod_GPIBDirectGenerator: return "txtGPIBDirectGeneratorValue";
    case mod_TstreamerDirect: return "txtTP042Value";
    default: return nullptr;
    }
}

// The instruments of the bench, made anew for each rack so that both racks
// start with instruments in the same state.
struct Bench {
    explicit Bench(sim::SimGpibBus &bus) : dmm(bus, 5), smu(bus, 24), nrvd(bus, 2, &smt), smt(bus, 3), sw(bus, 4),
                                          ts(bus, 11), tp(bus, 12) {
        dmm.setReadings({"1.5", "20", "0.5"});
        for (int adr = 1; adr <= 30; ++adr)
            bus.instrument(adr).clearReceived();
    }
    sim::SimDmm dmm;
    sim::SimKeithley2400 smu;
    sim::SimNrvd nrvd;
    sim::SimSmt smt;
    sim::SimHp34970 sw;
    sim::SimTs2500 ts;
    sim::SimTp04310a tp;
};

// The host's window "frmHost": a box a generic meter reads and one a generic
// generator writes.
struct HostForm {
    HostForm() {
        kx::markForm(&form, "frmHost");
        in = new QLineEdit(&form);
        in->setObjectName("txtIn");
        in->setText("1.25");
        out = new QLineEdit(&form);
        out->setObjectName("txtOut");
        kx::setHostForms([this] { return QList<QWidget *>{&form}; });
    }
    ~HostForm() { kx::setHostForms({}); }

    QWidget form;
    QLineEdit *in = nullptr;
    QLineEdit *out = nullptr;
};

// The lines of one that the other lacks, and the other way round.
void expectSameLines(const QStringList &loaded, const QStringList &made, const char *what) {
    if (loaded == made)
        return;
    QStringList onlyLoaded = loaded, onlyMade = made;
    for (const QString &l : made)
        onlyLoaded.removeOne(l);
    for (const QString &l : loaded)
        onlyMade.removeOne(l);
    qsizetype first = 0;
    while (first < loaded.size() && first < made.size() && loaded[first] == made[first])
        ++first;
    ADD_FAILURE() << what << ": the loaded device differs from line " << first << " on ("
                  << made.value(first).toStdString() << ")\n  only loaded: " << onlyLoaded.join(" | ").toStdString()
                  << "\n  only made by hand: " << onlyMade.join(" | ").toStdString();
}

// The file without its first line, which carries the time of writing.
QByteArray withoutStamp(const QByteArray &file) { return file.mid(file.indexOf("\r\n")); }

QString describe(QObject *o) {
    const QVariant index = o->property("index");
    return o->objectName() + (index.isValid() ? QStringLiteral("(%1)").arg(index.toInt()) : QString());
}

} // namespace

class LoadedDeviceTest : public DeviceIoTest {
protected:
    // What the panel shows: every box, list, label, check box, frame and menu
    // item with its text, state and whether it shows. The time of day that the
    // stop watch shows is the clock's, not the device's.
    static QStringList panelTexts(clsDevice *d) {
        QWidget *p = d->Form();
        QStringList out{"window: " + p->windowTitle()};
        for (QObject *o : p->findChildren<QObject *>()) {
            QString shown;
            if (auto *w = qobject_cast<QWidget *>(o))
                shown = w->isVisibleTo(p) ? QStringLiteral("shown") : QStringLiteral("hidden");
            if (auto *e = qobject_cast<QLineEdit *>(o)) {
                if (!e->parent() || qobject_cast<QComboBox *>(e->parent()))
                    continue;
                const QString text = o->objectName() == QLatin1String("txtStopWatchNow") ? QStringLiteral("(time)") : e->text();
                out << describe(o) + ": " + text + ' ' + shown;
            } else if (auto *c = qobject_cast<QComboBox *>(o)) {
                out << describe(o) + ": " + c->currentText() + " of " + QString::number(c->count()) + ' ' + shown;
            } else if (auto *l = qobject_cast<QLabel *>(o)) {
                out << describe(o) + ": " + l->text() + ' ' + shown;
            } else if (auto *b = qobject_cast<QAbstractButton *>(o)) {
                out << describe(o) + ": " + b->text() + (b->isChecked() ? " on " : " off ") + shown;
            } else if (auto *g = qobject_cast<QGroupBox *>(o)) {
                out << describe(o) + ": " + g->title() + ' ' + shown;
            } else if (auto *a = qobject_cast<QAction *>(o)) {
                if (a->isSeparator())
                    continue;
                out << describe(o) + ": " + a->text() + (a->isChecked() ? " on" : " off")
                        + (a->isEnabled() ? " enabled" : " disabled") + (a->isVisible() ? " shown" : " hidden");
            }
        }
        return out;
    }

    // Every command each instrument received, by address.
    QStringList commands() {
        QStringList out;
        for (int adr = 1; adr <= 30; ++adr)
            for (const QByteArray &c : bus.instrument(adr).received())
                out << QString::number(adr) + ": " + QString::fromLatin1(c).trimmed();
        return out;
    }
    void clearCommands() {
        for (int adr = 1; adr <= 30; ++adr)
            bus.instrument(adr).clearReceived();
    }

    // An empty rack on a core in normal mode (a switch unit leaves it deferred).
    void emptyRack() {
        while (rack.Count() > 0)
            rack.Remove(1);
        endDeferred();
        core.GPIBInit(false, false);
        host.events.clear();
        prompter.clear();
    }

    // The device as the user makes it: added to the rack, then its settings.
    clsDevice *makeByHand(const Row &r, const QString &id = QStringLiteral("D")) {
        clsDevice *d = rack.Add(&core, r.mode, id, r.address, acc_Medium, QString(), r.type, r.units);
        if (r.mode == mod_GPIBDirectMeter)
            d->setGPIBDirectMeterCommand(":READ?");
        if (r.mode == mod_GPIBDirectGenerator)
            d->setGPIBDirectGeneratorCommand("VOLT [VALUE]");
        if (r.mode == mod_GenericMeter)
            d->setGenericSourceControl(hostForm.in);
        if (r.mode == mod_BinValueGenerator)
            d->setGenericTargetControl(hostForm.out);
        if (r.guarded) {
            d->Ranges()->AddList("R1:Limit, 2, [-10..10], False");
            d->SetOption(devopt_WaitForKey, true, QVariant());
            d->SetOption(devopt_EnableOutOfRangeMessage, true, QVariant());
            d->SetOption(devopt_SingleOutOfRangeMessage, true, QVariant());
            if (enabled(option(d, devopt_Autorange)))
                d->SetOption(devopt_Autorange, true, QVariant());
            if (enabled(option(d, devopt_RepeatCount))) {
                d->SetOption(devopt_RepeatCount, true, 3);
                d->SetOption(devopt_RepeatReturnValue, true, devoptrep_Maximum);
            }
        }
        return d;
    }

    // A new name and the log switch, each changed where the user changes it:
    // the panel holds what it held, but for the name in its title. A switch
    // unit keeps the addresses the user gave its instruments.
    void renameAndSwitchTheLog(clsDevice *d) {
        if (d->mode() == mod_SwitchUnit) {
            const char *addresses[] = {"7", "8", "9"};
            for (int i = 0; i < 3; ++i) {
                auto *list = ctl<QComboBox>(d, "cmbGPIBAdrSwitch", i);
                list->setCurrentIndex(list->findText(addresses[i]));
            }
        }
        const auto withoutTitle = [](QStringList texts) {
            texts.removeFirst();
            return texts;
        };
        const QStringList before = panelTexts(d);
        d->setDeviceName("Renamed");
        EXPECT_EQ(d->Form()->windowTitle(), "Renamed");
        expectSameLines(withoutTitle(panelTexts(d)), withoutTitle(before), "panel after a new name");
        const bool suppressed = d->SuppressLog();
        option(d, devopt_SuppressLog)->trigger();
        ASSERT_EQ(d->SuppressLog(), !suppressed);
        QStringList logged = before;
        const QString item = QStringLiteral("mnuOptions(2): Suppress WinQuill ");
        logged.replaceInStrings(item + (suppressed ? "on" : "off"), item + (suppressed ? "off" : "on"));
        expectSameLines(withoutTitle(panelTexts(d)), withoutTitle(logged), "panel after the log switch");
        option(d, devopt_SuppressLog)->trigger();
        if (d->mode() == mod_SwitchUnit) {
            const frmDevice *p = panelOf(d);
            EXPECT_EQ(p->GetGPIBAdrSwitch(HP34970Channel_MainsSMTGenerator).toInt(), 7);
            EXPECT_EQ(p->GetGPIBAdrSwitch(HP34970Channel_MainsAmp).toInt(), 8);
            EXPECT_EQ(p->GetGPIBAdrSwitch(HP34970Channel_MainsNRVDPmeter).toInt(), 9);
        }
    }

    // What the user does with the device afterwards, and what comes of it: the
    // panel, the commands, the rack's events and the boxes after each step.
    QStringList session(clsDevice *d) {
        QStringList out;
        const auto note = [&](const QString &step) {
            out << "== " + step;
            out << commands() << host.events << prompter.msgBoxTexts() << panelTexts(d);
            clearCommands();
            host.events.clear();
            prompter.clear();
        };
        clearCommands();
        host.events.clear();
        prompter.clear();
        // A step of a sweep, then the user's set-point by Enter in the value box.
        d->SetGeneratedValue(2);
        note("step");
        if (const char *name = valueBox(d->mode())) {
            auto *box = ctl<QLineEdit>(d, name);
            EXPECT_TRUE(box) << name;
            if (box) {
                box->selectAll();
                QTest::keyClicks(box, "1.5");
                QTest::keyClick(box, Qt::Key_Return);
            }
            note("Enter");
        }
        if (d->mode() == mod_SwitchUnit) {
            // The amplifier's mains on and off again from the panel.
            for (int i = 0; i < 2; ++i)
                ctl<QCheckBox>(d, "chkSwitch", 1)->click();
            note("switched");
        }
        // Two steps beyond the range, then one back in it.
        for (double v : {50.0, 60.0, 3.0})
            d->SetGeneratedValue(v);
        note("beyond the range");
        // Read-outs: the panel's button where it has one.
        for (int i = 0; i < 2; ++i) {
            QAbstractButton *read = nullptr;
            for (auto *b : d->Form()->findChildren<QPushButton *>())
                if ((b->objectName() == "cmdRead" || b->objectName() == "cmdGPIBDirectRead") && b->isVisibleTo(d->Form()))
                    read = b;
            if (read)
                read->click();
            else
                d->ReadValue();
        }
        note("read-out");
        return out;
    }

    HostForm hostForm;
};

TEST_F(LoadedDeviceTest, ALoadedDeviceIsTheDeviceMadeByHand) {
    int files = 0;
    for (const Row &r : rows()) {
        SCOPED_TRACE(r.name());
        const QString path = tempPath(QStringLiteral("device%1.kxD").arg(++files));

        emptyRack();
        std::optional<Bench> bench(std::in_place, bus);
        clsDevice *made = makeByHand(r);
        ASSERT_EQ(made->mode(), r.mode);
        ASSERT_EQ(made->Units(), r.units);
        const QStringList madeCommands = commands();
        const QStringList madePanel = panelTexts(made);
        rack.SaveDevices(path);
        const QStringList madeSession = session(made);
        {
            SCOPED_TRACE("made by hand");
            renameAndSwitchTheLog(made);
        }

        emptyRack();
        bench.emplace(bus);
        rack.LoadDevices(path);
        ASSERT_EQ(rack.Count(), 1);
        clsDevice *loaded = rack.Item("D");
        EXPECT_EQ(host.events.filter(QRegularExpression("^(NewValue|DeviceIsWaitingForKey|OutOfRangeMessage)")),
                  QStringList());
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList());
        expectSameLines(commands(), madeCommands, "instruments after the load");
        expectSameLines(panelTexts(loaded), madePanel, "panel after the load");
        expectSameLines(session(loaded), madeSession, "session");
        SCOPED_TRACE("loaded");
        renameAndSwitchTheLog(loaded);
    }
}

// A save after a load with no change writes the same bytes, the time of
// writing aside: a rack of every mode of every type, with ranges, options and
// links to a host's controls, devices read and one never read, and power
// generators whose feedback tolerance was never set, was typed into the panel,
// or was set as a text; loaded and written twice.
TEST_F(LoadedDeviceTest, ASaveAfterALoadWritesTheSameBytes) {
    const Bench bench(bus);
    int n = 0;
    for (const Row &r : rows())
        makeByHand(r, QStringLiteral("D%1").arg(++n));
    rack.Add(&core, mod_Pmeter, "NRVD_F", 2, acc_Slow, "Forward", dev_NRVD, units_PowerW);
    for (const char *id : {"P never set", "P typed", "P as text"}) {
        clsDevice *p = rack.Add(&core, mod_generatorP, id, 3, acc_Slow, "Power", dev_SMT, units_PowerW);
        p->SetOption(devopt_FeedbackMeter, true, "NRVD_F");
        p->Ranges()->AddList("R1:Too high, 2, [0..0.01], False");
    }
    clsDevice *typed = rack.Item("P typed");
    for (const auto &[box, text] : {std::pair{"txtTolerance", "2m5"}, std::pair{"txtStartAttn", "40"}}) {
        auto *edit = ctl<QLineEdit>(typed, box);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    ASSERT_EQ(typed->FeedBackTolerance().toFloat(), 0.0025f);
    rack.Item("P as text")->setFeedBackTolerance(QStringLiteral("5"));
    rack.Item("P as text")->setFeedBackTolerancePercent(true);
    ASSERT_FALSE(rack.Item("P never set")->FeedBackTolerance().isValid());
    // Every device read once, as a bench in use has them; the first of them not.
    for (clsDevice *d : rack.NewEnum().mid(1))
        d->ReadValue();

    QString path = tempPath("rack0.kxD");
    rack.SaveDevices(path);
    const QByteArray first = withoutStamp(fileBytes(path));
    const qsizetype devices = rack.Count();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        emptyRack();
        rack.LoadDevices(path);
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList());
        ASSERT_EQ(rack.Count(), devices);
        path = tempPath(QStringLiteral("rack%1.kxD").arg(round));
        rack.SaveDevices(path);
        expectSameLines(QString::fromLatin1(withoutStamp(fileBytes(path))).split("\r\n"),
                        QString::fromLatin1(first).split("\r\n"), "file written again");
    }
}
