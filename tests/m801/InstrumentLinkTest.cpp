// The I2C commander driven by the instrument rack: values by device name,
// fields as generator targets and meter sources, and the drags that link them;
// what reaches the simulated chip and what is refused.
#include "M801TestSupport.h"

#include "InstrumentLink.h"
#include "PtyPeer.h"
#include "SimGpibBus.h"
#include "clsCOMport.h"
#include "clsDragDrop.h"
#include "clsGPIBCore.h"
#include "clskxUtiLib.h"
#include "colGPIBDevices.h"
#include "kxCtrlProps.h"
#include "kxError.h"
#include "kxHostWindow.h"
#include "kxUtiLib.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScopeGuard>
#include <functional>

using namespace kx::test;

namespace {

class LinkTest : public M801Test {
public:
    void SetUp() override {
        M801Test::SetUp();
        chip->slave().clearTrace();
        prompter.clear();
    }
    kxgui::InstrumentLink &link() const { return window->link(); }
    QStringList boxes() const { return prompter.msgBoxTexts(); }
    void expectFrame(const char *frame, const char *name) const {
        const QStringList frames = busFrames();
        if (!frame) {
            EXPECT_TRUE(frames.isEmpty()) << name << ": " << frames.join('|').toStdString();
            return;
        }
        ASSERT_EQ(frames.size(), 1) << name << ": " << frames.join('|').toStdString();
        EXPECT_TRUE(frames.first().startsWith(QLatin1String(frame))) << name << ": " << frames.first().toStdString();
    }
};

// ---- By name ----------------------------------------------------------------------------

struct NamedCase {
    const char *name;
    const char *deviceId;
    QVariant value;
    int field;
    int barAfter;                // the field's bar afterwards
    const char *frame;           // the one write frame on the bus (its start), or nullptr
    const char *message;         // start of the one box, or nullptr for none
    std::function<bool(const kx::sim::Sim5180xChip &)> chipCheck = nullptr;
};

class NamedTable : public LinkTest, public ::testing::WithParamInterface<NamedCase> {};

TEST_P(NamedTable, ValueGoesIntoItsFieldAndCommand) {
    const NamedCase &c = GetParam();
    window->mvarDevices_NewValue(QLatin1String(c.deviceId), c.value);
    EXPECT_EQ(bar(c.field)->value(), c.barAfter) << c.name;
    expectFrame(c.frame, c.name);
    if (c.message) {
        ASSERT_EQ(boxes().size(), 1) << c.name;
        EXPECT_TRUE(boxes().first().startsWith(QLatin1String(c.message))) << c.name << ": " << boxes().first().toStdString();
    } else {
        EXPECT_TRUE(boxes().isEmpty()) << c.name << ": " << boxes().join('|').toStdString();
    }
    if (c.chipCheck) {
        EXPECT_TRUE(c.chipCheck(*chip)) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Link, NamedTable,
    ::testing::Values(
        NamedCase{"Irun in any case, rounded", "irun", 7.5, 1137, 8, "C0 89", nullptr,
                  [](const auto &chip) { return chip.motorParam().irun == 8; }},
        NamedCase{"a text value", "IRUN", QStringLiteral("6"), 1137, 6, "C0 89", nullptr,
                  [](const auto &chip) { return chip.motorParam().irun == 6; }},
        NamedCase{"beyond the bar: nothing sent", "Irun", 16, 1137, 9, nullptr,
                  "380:Invalid property value\r\nmvarDevices_NewValue(Irun,16)"},
        NamedCase{"an id that only begins with one", "IrunX", 5, 1137, 9, nullptr, nullptr},
        NamedCase{"not a number", "Irun", QStringLiteral("x"), 1137, 9, nullptr, "13:"},
        NamedCase{"Position is half the position", "Position", 1000, 2139, 1000, "C0 8B FF FF 07 D0 FF FF", nullptr,
                  [](const auto &chip) { return chip.targetPosition() == 2000; }},
        NamedCase{"Position beyond 16 bits", "Position", 40000, 2139, 0x446E / 2, nullptr, "6:"},
        NamedCase{"PositionL with the high byte as it stands", "positionl", 0x10, 139, 0x10,
                  "C0 8B FF FF 44 10 FF FF", nullptr},
        NamedCase{"a dual-positioning field", "Tag17", 0x34, 5136, 0x34, "C0 88", nullptr}));

// The link's own box runs events while it is open: the commander may be
// unloaded and deleted in it (a close of the program), and nothing of the
// link is touched after the box.
TEST_F(LinkTest, TheCommanderMayGoWhileTheLinksBoxIsOpen) {
    const struct {
        const char *name;
        std::function<void(kxgui::frmM801Commands &)> call;
    } cases[] = {
        {"a value beyond its bar", [](kxgui::frmM801Commands &w) { w.mvarDevices_NewValue(QStringLiteral("Irun"), 16); }},
        {"a meter source that is no answer box",
         [](kxgui::frmM801Commands &w) {
             QObject *source = w.findChild<QObject *>(QStringLiteral("cmbI2CAdr"));
             w.GenericMeterReadout(source);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!window)
            makeWindow();
        prompter.clear();
        prompter.whileNextBoxIsOpen([&] {
            window->Unload();
            window.reset();
        });
        c.call(*window);
        EXPECT_FALSE(window);
        EXPECT_EQ(prompter.msgBoxTexts().size(), 1);
    }
}

// ---- As generator target ------------------------------------------------------------------

struct GeneratedCase {
    const char *name;
    const char *control;
    int index;
    QVariant value;
    long error;                  // 0: none reaches the device
    const char *textAfter;
    const char *frame;
    std::function<bool(LinkTest &)> check = nullptr;
};

class GeneratedTable : public LinkTest, public ::testing::WithParamInterface<GeneratedCase> {};

TEST_P(GeneratedTable, WritesTheControlAndSendsItsCommand) {
    const GeneratedCase &c = GetParam();
    QObject *target = ctl<QObject>(c.control, c.index);
    ASSERT_NE(target, nullptr) << c.name;
    long error = 0;
    try {
        // As a device calls it: through the control's window.
        kx::hostWindowOf(target).SetGeneratedValue(target, c.value);
    } catch (const kx::Error &e) {
        error = e.number();
    }
    EXPECT_EQ(error, c.error) << c.name;
    if (c.textAfter) {
        EXPECT_EQ(kx::getCtrlProperty(target, QStringLiteral("Text")).toString(), QLatin1String(c.textAfter)) << c.name;
    }
    expectFrame(c.frame, c.name);
    if (c.check) {
        EXPECT_TRUE(c.check(*this)) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Link, GeneratedTable,
    ::testing::Values(
        GeneratedCase{"a value the bar refuses comes back to the device", "txtCmd", 1137, 300, 380, "09", nullptr,
                      [](LinkTest &t) { return t.bar(1137)->value() == 9; }},
        GeneratedCase{"a field in range", "txtCmd", 1137, QStringLiteral("7"), 0, "07", "C0 89",
                      [](LinkTest &t) { return t.chip->motorParam().irun == 7 && !LinkTest::red(t.txt(1137)); }},
        GeneratedCase{"the position modulo 65536", "txtCmd", 2139, 70000, 0, "1170", "C0 8B FF FF 11 70 FF FF",
                      [](LinkTest &t) {
                          return t.bar(2139)->value() == 0x8B8 && t.txt(1139)->text() == "11" &&
                                 t.txt(139)->text() == "70" && t.chip->targetPosition() == 0x1170;
                      }},
        GeneratedCase{"an odd position", "txtCmd", 2139, 1001, 0, "03E9", "C0 8B FF FF 03 E9 FF FF",
                      [](LinkTest &t) { return t.chip->targetPosition() == 0x3E9; }},
        GeneratedCase{"SecPos modulo 2048", "txtCmd", 9137, 2049, 0, "001", "C0 89",
                      [](LinkTest &t) { return t.bar(9137)->value() == 1 && t.chip->motorParam().secPos == 1; }},
        GeneratedCase{"a negative value keeps its last digits", "txtCmd", 5136, -1, 0, "FF", "C0 88",
                      [](LinkTest &t) { return t.bar(5136)->value() == 255; }},
        GeneratedCase{"a check box set by a positive value", "chkCmd", 5137, 3, 0, nullptr, "C0 89", [](LinkTest &t) { return t.chk(5137)->isChecked(); }},
        GeneratedCase{"a check box cleared by a negative value", "chkCmd", 7137, -2, 0, nullptr, "C0 89", [](LinkTest &t) { return !t.chk(7137)->isChecked(); }},
        GeneratedCase{"the address box sends nothing", "txtI2CAdr", -1, 33, 0, "01", nullptr,
                      [](LinkTest &t) { return t.ctl<QComboBox>("cmbI2CAdr")->currentText() == "1"; }},
        GeneratedCase{"a value that is no number", "txtCmd", 1137, QStringLiteral("abc"), 13, "09", nullptr},
        GeneratedCase{"the OTP address follows in its list; the zap asks first", "txtOTPAdr", 144, 13, 0, "5", nullptr,
                      [](LinkTest &t) {
                          return t.ctl<QComboBox>("cmbOTPAdr", 144)->currentText() == "5" &&
                                 t.boxes().size() == 1 &&
                                 t.boxes().first().startsWith("Are you sure you want to zap OTPs");
                      }},
        GeneratedCase{"an answer box takes the value, its command answers", "txtCmd", 129, 5, 0, nullptr, "C0 81"}));

// ---- As meter source ------------------------------------------------------------------------

TEST_F(LinkTest, MeterReadoutSendsOnlyReadCommands) {
    QObject *status = txt(129);
    kx::hostWindowOf(status).GenericMeterReadout(status);
    EXPECT_EQ(busFrames(), QStringList{"C0 81"});
    EXPECT_TRUE(txt(129)->text().startsWith("81 ")) << txt(129)->text().toStdString();
    EXPECT_TRUE(boxes().isEmpty());

    // A parameter field or any other control would write the chip on every reading.
    for (QObject *source : {static_cast<QObject *>(txt(2139)), static_cast<QObject *>(ctl<QComboBox>("cmbI2CAdr"))}) {
        chip->slave().clearTrace();
        prompter.clear();
        window->GenericMeterReadout(source);
        EXPECT_TRUE(busFrames().isEmpty());
        EXPECT_EQ(boxes(), QStringList{"Invalid source control for generic meter readout:\r\nfrmM801Commands/" +
                                       source->objectName()});
    }
}

// ---- Dragging -------------------------------------------------------------------------------

class DragTest : public LinkTest {
public:
    // Drag events as Qt delivers them while the held control is dragged.
    // The enter makes the accepting widget the drop target, as in a real drag.
    void dragOver(QWidget *w) {
        QMimeData mime;
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(w, &enter);
    }
    void drop(QWidget *w) {
        QMimeData mime;
        QDropEvent ev(QPointF(2, 2), Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(w, &ev);
    }
    clsDragDrop &holder() const { return *kxgui::utiLib().DragDrop(); }
};

TEST_F(DragTest, CheckBoxInvertsOncePerPassOverTheBackground) {
    QLineEdit *dragged = txt(3137);
    holder().DragDropSet(dragged);
    QCheckBox *a = chk(5137), *b = chk(7137);
    ASSERT_FALSE(a->isChecked());
    ASSERT_FALSE(b->isChecked());

    dragOver(a);
    dragOver(a);
    dragOver(b);
    EXPECT_TRUE(a->isChecked());
    EXPECT_FALSE(b->isChecked());
    EXPECT_TRUE(link().chkDragToggled());

    // Over the background the dragged control is held again and the flag clears.
    holder().DragDropClear();
    dragOver(window.get());
    EXPECT_EQ(holder().DragDropCtrl(), nullptr);  // nothing was dragged that the window knows of
    holder().DragDropSet(dragged);
    dragOver(window.get());
    EXPECT_EQ(holder().DragDropCtrl(), dragged);
    EXPECT_FALSE(link().chkDragToggled());
    dragOver(b);
    EXPECT_TRUE(b->isChecked());

    // A drop inverts again: the drag over and the drop leave the box as it was.
    drop(b);
    EXPECT_FALSE(b->isChecked());
    EXPECT_TRUE(busFrames().isEmpty());
}

TEST_F(DragTest, DropOnATextBoxChangesNothing) {
    holder().DragDropSet(txt(3137));
    QLineEdit *box = txt(1137);
    const QString before = box->text();
    dragOver(box);
    drop(box);
    EXPECT_EQ(box->text(), before);
    EXPECT_TRUE(busFrames().isEmpty());
}

// A field dragged across the window is held by the library's one holder; the
// device panel's target box takes it, and the device's values reach the chip
// through the window.
TEST_F(DragTest, FieldDroppedOnADevicePanelTakesTheDevicesValues) {
    kx::sim::SimGpibBus gpib;
    clsGPIBCore core;
    core.GPIBInit();
    colGPIBDevices rack;
    rack.Init(&core);
    clsDevice *gen =
        rack.Add(&core, mod_BinValueGenerator, QStringLiteral("G1"), 6, acc_Slow, QString(), dev_Auxiliary);
    ASSERT_NE(gen, nullptr);
    ASSERT_EQ(gen->mode(), mod_BinValueGenerator);
    gen->setExternalCallBackEnabled(true);

    dragOver(window.get());  // nothing held: nothing happens
    EXPECT_EQ(holder().DragDropCtrl(), nullptr);
    window->link().Form_DragOver(txt(4137));
    auto *box = gen->Form()->findChild<QLineEdit *>(QStringLiteral("txtBinValTarget"));
    ASSERT_NE(box, nullptr);
    dragOver(box);
    drop(box);
    ASSERT_EQ(gen->GenericTargetControl(), txt(4137));

    prompter.clear();
    chip->slave().clearTrace();
    gen->SetGeneratedValue(2);
    EXPECT_EQ(busFrames().size(), 1);
    EXPECT_EQ(chip->motorParam().vmin, 2);
    EXPECT_EQ(txt(4137)->text(), "02");
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('|').toStdString();
}

// ---- Devices of the rack --------------------------------------------------------------------

// A rack on the simulated GPIB bus, followed by the window. The linked devices
// are auxiliary ones: a generic instrument takes neither generator nor generic
// meter mode, and its panel's set-up puts it back to a voltmeter.
class RackTest : public LinkTest {
public:
    kx::sim::SimGpibBus gpib;
    clsGPIBCore core;
    colGPIBDevices rack;

    void SetUp() override {
        LinkTest::SetUp();
        core.GPIBInit();
        rack.Init(&core);
        window->Init(master.get(), &core, &rack, nullptr);
    }
    void TearDown() override {
        kx::setHostForms({});
        window->Init(master.get(), nullptr, nullptr, nullptr);
        LinkTest::TearDown();
    }
    // A device whose target (generator) or source (generic meter) is the
    // control, calling the control's window back.
    clsDevice *linked(enumMode mode, QObject *control) {
        clsDevice *d = rack.Add(&core, mode, QStringLiteral("G1"), 6, acc_Slow, QString(), dev_Auxiliary);
        if (!d || d->mode() != mode)
            return nullptr;
        d->setExternalCallBackEnabled(true);
        if (mode == mod_BinValueGenerator)
            d->setGenericTargetControl(control);
        else
            d->setGenericSourceControl(control);
        chip->slave().clearTrace();
        prompter.clear();
        return d;
    }
    QLineEdit *panelBox(clsDevice *d, const char *name) const {
        return d->Form()->findChild<QLineEdit *>(QLatin1String(name));
    }
    static bool panelRed(const QWidget *box) {
        return kx::getCtrlProperty(box, QStringLiteral("ForeColor")).toInt() == kx::vbRed;
    }
};

struct DeviceCase {
    const char *name;
    const char *control;
    int index;
    QVariant value;
    const char *textAfter;       // nullptr: a check box
    const char *frame;           // the one write frame on the bus (its start), or nullptr
    const char *message;         // the device's one box, or nullptr for none
    std::function<bool(RackTest &)> check = nullptr;
};

class DeviceGenerates : public RackTest, public ::testing::WithParamInterface<DeviceCase> {};

// The generator writes the value into the field and the window sends the
// field's command; a value the window refuses is reported by the device, which
// then tells the rack of no new value.
TEST_P(DeviceGenerates, TheLinkedControlsWindowAppliesTheValue) {
    const DeviceCase &c = GetParam();
    QObject *target = ctl<QObject>(c.control, c.index);
    ASSERT_NE(target, nullptr) << c.name;
    clsDevice *gen = linked(mod_BinValueGenerator, target);
    ASSERT_NE(gen, nullptr) << c.name;
    QStringList newValues;
    QObject::connect(&rack, &colGPIBDevices::NewValue,
                     [&](const QString &id, const QVariant &v) { newValues << id + '=' + v.toString(); });

    gen->SetGeneratedValue(c.value);

    if (c.textAfter) {
        EXPECT_EQ(kx::getCtrlProperty(target, QStringLiteral("Text")).toString(), QLatin1String(c.textAfter)) << c.name;
    }
    expectFrame(c.frame, c.name);
    if (c.message) {
        ASSERT_EQ(boxes(), QStringList{QLatin1String(c.message)}) << c.name;
        EXPECT_EQ(prompter.last()->title, "G1") << c.name;
        EXPECT_TRUE(newValues.isEmpty()) << c.name << ": " << newValues.join('|').toStdString();
        EXPECT_TRUE(panelRed(panelBox(gen, "txtGenBinVal"))) << c.name;
    } else {
        EXPECT_TRUE(boxes().isEmpty()) << c.name << ": " << boxes().join('|').toStdString();
        EXPECT_EQ(newValues.size(), 1) << c.name << ": " << newValues.join('|').toStdString();
        EXPECT_FALSE(panelRed(panelBox(gen, "txtGenBinVal"))) << c.name;
    }
    EXPECT_EQ(gen->GenericTargetControl(), target) << c.name;
    if (c.check) {
        EXPECT_TRUE(c.check(*this)) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Link, DeviceGenerates,
    ::testing::Values(
        DeviceCase{"a value in range sends the field's command", "txtCmd", 4137, 2, "02", "C0 89", nullptr,
                   [](RackTest &t) { return t.chip->motorParam().vmin == 2 && !LinkTest::red(t.txt(4137)); }},
        DeviceCase{"a fraction is rounded by the field", "txtCmd", 1137, 6.5, "06", "C0 89", nullptr,
                   [](RackTest &t) { return t.chip->motorParam().irun == 6 && t.bar(1137)->value() == 6; }},
        DeviceCase{"the position modulo 65536", "txtCmd", 2139, 70000, "1170", "C0 8B FF FF 11 70 FF FF", nullptr,
                   [](RackTest &t) { return t.chip->targetPosition() == 0x1170; }},
        DeviceCase{"a value the field refuses: nothing sent, the field as it was", "txtCmd", 1137, 300, "09",
                   nullptr, "380 Invalid property value",
                   [](RackTest &t) { return t.bar(1137)->value() == 9; }},
        DeviceCase{"a check box", "chkCmd", 5137, 1, nullptr, "C0 89", nullptr,
                   [](RackTest &t) { return t.chk(5137)->isChecked(); }},
        DeviceCase{"a check box refuses what it cannot hold before its window hears of it", "chkCmd", 5137, 3,
                   nullptr, nullptr, "380 Invalid property value",
                   [](RackTest &t) { return !t.chk(5137)->isChecked(); }},
        DeviceCase{"the address box sends nothing", "txtI2CAdr", -1, 33, "01", nullptr, nullptr,
                   [](RackTest &t) { return t.ctl<QComboBox>("cmbI2CAdr")->currentText() == "1"; }}));

// With the bus on the serial port's pins and no port open, the values that
// instruments hand the window say so once, not once each: by name, as
// generator target, as meter source, and four meters reading on their own
// every 200 ms, also while the box stays open and time passes in it. Every
// frame still leaves its lines. A port opened and closed again: said once
// more. A click on a command button says it as ever.
TEST_F(RackTest, WithoutAPortTheInstrumentsSayItOnceUntilAPortOpens) {
    kx::sim::PtyPeer peer;
    ASSERT_TRUE(peer.isOpen());
    peer.mapToPort(1);
    clsCOMport com;
    com.Init(comPort_COM1, nullptr);
    master->COMPort(&com);
    const auto detach = qScopeGuard([this] { master->COMPort(nullptr); });
    QObject::disconnect(master.get(), &clsI2C::I2CEvent, nullptr, nullptr);
    master->setOutputViaCom(true);
    master->SetComPort(0);
    const QString box = QStringLiteral("8018:Operation valid only when the port is open");
    const QString failed = QStringLiteral("!!!'Operation valid only when the port is open");
    const QString counted = QStringLiteral("!1 errors counted during data transfer");
    auto frameLines = [](const QStringList &lines) {
        QStringList out;
        for (const QString &l : lines)
            if (!l.startsWith(QLatin1String("==:")))
                out << l;
        return out;
    };
    QObject *source = txt(129);
    QObject *target = txt(1137);
    for (const char *named : {"Irun", "Vmin"})
        ASSERT_NE(rack.Add(&core, mod_Voltmeter, QLatin1String(named), 5), nullptr);
    log.clear();
    logModel().setLines({});
    prompter.clear();

    window->mvarDevices_NewValue(QStringLiteral("Irun"), 5);
    window->mvarDevices_NewValue(QStringLiteral("Vmin"), 2);
    window->SetGeneratedValue(target, 7);
    window->GenericMeterReadout(source);
    EXPECT_EQ(boxes(), QStringList{box});
    QStringList fourFrames;
    for (int i = 0; i < 4; ++i)
        fourFrames << failed << counted;
    EXPECT_EQ(frameLines(log), fourFrames);
    EXPECT_EQ(frameLines(logLines()), fourFrames);

    // Four meters on their own read-out: the box of the first reading stays
    // open a while, readings come due in it and after it.
    for (const char *id : {"M1", "M2", "M3", "M4"}) {
        clsDevice *m = rack.Add(&core, mod_GenericMeter, QLatin1String(id), 6, acc_Slow, QString(), dev_Auxiliary);
        ASSERT_NE(m, nullptr);
        m->setExternalCallBackEnabled(true);
        m->setGenericSourceControl(source);
        m->setAutoReadOutPeriod(200);
        m->setAutoReadOutEnabled(true);
    }
    master->SetComPort(1);
    master->SetComPort(0);
    prompter.clear();
    log.clear();
    auto idle = [](int ms) { kx::waitUntil([] { return false; }, ms); };
    int readingsInTheBox = 0;
    prompter.whileNextBoxIsOpen([&] {
        const qsizetype before = log.size();
        idle(1000);
        readingsInTheBox = int(log.size() - before);
    });
    idle(2200);
    EXPECT_EQ(boxes(), QStringList{box});
    EXPECT_EQ(readingsInTheBox, 0) << "the master is busy with the first reading";
    // Every meter read several times after the box, each reading logged.
    EXPECT_GE(log.count(failed), 4 * 3) << log.join('|').toStdString();
    EXPECT_EQ(log.count(failed), log.count(counted));
    for (clsDevice *d : {rack.Item("M1"), rack.Item("M2"), rack.Item("M3"), rack.Item("M4")})
        d->setAutoReadOutEnabled(false);

    // A click is the user's own: it says it.
    prompter.clear();
    click(button(129));
    EXPECT_EQ(boxes(), QStringList{box});
}

// The rack's event reaches the window, and the device that sent it no longer
// needs a target control.
TEST_F(RackTest, RackEventDrivesTheFieldAndMarksTheDevice) {
    clsDevice *irun = rack.Add(&core, mod_Voltmeter, QStringLiteral("Irun"), 5);
    ASSERT_NE(irun, nullptr);
    chip->slave().clearTrace();
    prompter.clear();

    rack.Member_NewValue(QStringLiteral("Irun"), 3);
    EXPECT_EQ(bar(1137)->value(), 3);
    EXPECT_EQ(chip->motorParam().irun, 3);
    EXPECT_TRUE(irun->SuppresTargetCtrlCheck());
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('|').toStdString();

    // A named field whose device is not in the rack: the rack's own box, the
    // command still went out.
    chip->slave().clearTrace();
    rack.Member_NewValue(QStringLiteral("Vmin"), 2);
    EXPECT_EQ(chip->motorParam().vmin, 2);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().contains(QLatin1String("Vmin"))) << boxes().first().toStdString();
}

// The user's way: the value typed into the device's panel, or held there until
// Enter when the device waits for a key.
TEST_F(RackTest, ValueEnteredOnThePanelDrivesTheCommander) {
    clsDevice *gen = linked(mod_BinValueGenerator, txt(4137));
    ASSERT_NE(gen, nullptr);
    QLineEdit *value = panelBox(gen, "txtGenBinVal");
    ASSERT_NE(value, nullptr);
    typeEnter(value, QStringLiteral("3"));
    EXPECT_EQ(busFrames().size(), 1);
    EXPECT_EQ(chip->motorParam().vmin, 3);
    EXPECT_EQ(txt(4137)->text(), "03");

    chip->slave().clearTrace();
    gen->setWaitForKey(true);
    gen->SetGeneratedValue(5);
    EXPECT_TRUE(busFrames().isEmpty());
    EXPECT_EQ(value->text(), "5");
    EXPECT_EQ(txt(4137)->text(), "03");
    QTest::keyClick(value, Qt::Key_Return);
    EXPECT_EQ(busFrames().size(), 1);
    EXPECT_EQ(chip->motorParam().vmin, 5);
    EXPECT_EQ(txt(4137)->text(), "05");
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('|').toStdString();
}

// A device file names the field by window, name and index: loaded again, the
// device drives the same field.
TEST_F(RackTest, DeviceFileBindsTheFieldAgain) {
    kx::setHostForms([this] { return QList<QWidget *>{window.get()}; });
    ASSERT_NE(linked(mod_BinValueGenerator, txt(4137)), nullptr);
    const QString path = tempPath(QStringLiteral("link.kxD"));
    rack.SaveDevices(path);
    rack.Remove(1);
    for (int i = 0; i < 2; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    rack.LoadDevices(path);
    clsDevice *gen = rack.Item(QStringLiteral("G1"));
    ASSERT_NE(gen, nullptr);
    EXPECT_EQ(gen->mode(), mod_BinValueGenerator);
    EXPECT_EQ(gen->GenericTargetControl(), txt(4137));
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('|').toStdString();
    chip->slave().clearTrace();
    gen->SetGeneratedValue(2);
    EXPECT_EQ(busFrames().size(), 1);
    EXPECT_EQ(chip->motorParam().vmin, 2);
}

// A generic meter reading an answer box has its read command sent first; a
// parameter field as source sends nothing and is read as it stands.
TEST_F(RackTest, GenericMeterReadsTheAnswerBoxAfterItsCommand) {
    clsDevice *meter = linked(mod_GenericMeter, txt(129));
    ASSERT_NE(meter, nullptr);
    const QVariant reading = meter->ReadValue();
    EXPECT_EQ(busFrames(), QStringList{"C0 81"});
    EXPECT_TRUE(txt(129)->text().startsWith("81 ")) << txt(129)->text().toStdString();
    EXPECT_EQ(reading, QVariant(81.0f));
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('|').toStdString();
}

TEST_F(RackTest, GenericMeterOnAParameterFieldSendsNothing) {
    clsDevice *meter = linked(mod_GenericMeter, txt(4137));
    ASSERT_NE(meter, nullptr);
    const QVariant reading = meter->ReadValue();
    EXPECT_TRUE(busFrames().isEmpty()) << busFrames().join('|').toStdString();
    EXPECT_EQ(boxes(), QStringList{"Invalid source control for generic meter readout:\r\nfrmM801Commands/txtCmd"});
    EXPECT_EQ(reading, QVariant(4.0f));
    EXPECT_EQ(meter->GenericSourceControl(), txt(4137));

    // Once per link, not at every reading.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(meter->ReadValue(), QVariant(4.0f));
    EXPECT_EQ(boxes().size(), 1);
    // Dragged again, the field may be linked anew: its next reading says so again.
    link().Form_DragOver(txt(4137));
    meter->ReadValue();
    meter->ReadValue();
    EXPECT_EQ(boxes().size(), 2);
    EXPECT_TRUE(busFrames().isEmpty()) << busFrames().join('|').toStdString();
}

} // namespace
