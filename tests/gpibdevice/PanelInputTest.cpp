// What a user can type into the device panel: every box with texts that are
// no value or none the instrument can take, the address lists, positions from a
// host beyond the integers, and the range editor when the focus leaves a docked
// panel.
#include "DeviceIoSupport.h"

#include "colRanges.h"
#include "core/runtime/kxVariant.h"
#include "gpib/rack/frmDevices.h"
#include "kxTwips.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <cmath>
#include <limits>

using namespace kx;
using namespace kx::test;

namespace {

const QStringList kBadTexts{"", "abc", "1e309", "-0", "65539"};

// Types a text into a box (a combo box's line edit) and presses Enter.
void typeAndEnter(QWidget *box, const QString &text) {
    auto *line = qobject_cast<QLineEdit *>(box);
    if (auto *c = qobject_cast<QComboBox *>(box))
        line = c->lineEdit();
    ASSERT_TRUE(line) << box->objectName().toStdString();
    line->selectAll();
    QTest::keyClicks(line, text);
    if (text.isEmpty())
        line->clear();
    QTest::keyClick(line, Qt::Key_Return);
}

} // namespace

class PanelInputTest : public DeviceIoTest {
protected:
    // Every command any instrument received is plain text an instrument can take.
    void expectOnlyPlainCommands() {
        static const QRegularExpression notANumber(QStringLiteral("(^|[\\s,])[-+]?(inf|nan)([\\s,]|$)"),
                                                   QRegularExpression::CaseInsensitiveOption);
        for (int adr = 1; adr <= 30; ++adr)
            for (const QByteArray &c : bus.instrument(adr).received())
                EXPECT_FALSE(notANumber.match(QString::fromLatin1(c)).hasMatch()) << adr << ": " << c.constData();
    }
};

// The address lists take a GPIB primary address, 0 to 30, and nothing else: a
// text that is none is refused with a message and the list keeps its address.
TEST_F(PanelInputTest, AddressListsTakeOnlyPrimaryAddresses) {
    clsDevice *meter = add("V1", mod_Voltmeter, dev_Generic, units_DC, 5);
    clsDevice *unit = add("SW", mod_SwitchUnit, dev_SWITCH, units_DC, 0);
    struct Box {
        const char *name;
        int index;
        clsDevice *device;
        std::function<int()> address;
        int before;
    };
    const Box boxes[] = {
        {"cmbGPIBAdr", -1, meter, [meter] { return int(meter->GPIBAdr()); }, 5},
        {"cmbGPIBAdrSwitch", 0, unit,
         [unit] { return panelOf(unit)->GetGPIBAdrSwitch(HP34970Channel_MainsSMTGenerator).toInt(); }, 3},
        {"cmbGPIBAdrSwitch", 1, unit,
         [unit] { return panelOf(unit)->GetGPIBAdrSwitch(HP34970Channel_MainsAmp).toInt(); }, 1},
        {"cmbGPIBAdrSwitch", 2, unit,
         [unit] { return panelOf(unit)->GetGPIBAdrSwitch(HP34970Channel_MainsNRVDPmeter).toInt(); }, 2},
    };
    for (const Box &b : boxes) {
        auto *list = ctl<QComboBox>(b.device, b.name, b.index);
        ASSERT_TRUE(list) << b.name;
        for (const QString &text : kBadTexts + QStringList{"31", "-1", " 2x"}) {
            SCOPED_TRACE(std::string(b.name) + '(' + std::to_string(b.index) + ") '" + text.toStdString() + '\'');
            prompter.clear();
            typeAndEnter(list, text);
            if (text == QLatin1String("-0")) {
                // Minus zero is the address 0 (none).
                EXPECT_EQ(b.address(), 0);
                EXPECT_EQ(prompter.asked().size(), 0);
                typeAndEnter(list, QString::number(b.before));
                continue;
            }
            EXPECT_EQ(b.address(), b.before);
            ASSERT_EQ(prompter.msgBoxTexts().size(), 1);
            EXPECT_EQ(prompter.msgBoxTexts().first(),
                      QStringLiteral("The GPIB address must be a whole number from 0 to 30; it stays %1.").arg(b.before));
            EXPECT_EQ(list->currentText(), QString::number(b.before));
            // The refused text does not stay in the list.
            EXPECT_EQ(list->findText(text), -1);
        }
    }
    // A good address is taken.
    typeAndEnter(ctl<QComboBox>(meter, "cmbGPIBAdr"), "17");
    EXPECT_EQ(meter->GPIBAdr(), 17);
    typeAndEnter(ctl<QComboBox>(unit, "cmbGPIBAdrSwitch", 1), "12");
    EXPECT_EQ(panelOf(unit)->GetGPIBAdrSwitch(HP34970Channel_MainsAmp).toInt(), 12);
}

// Every value box of every kind of device with texts that are no value: the
// panel stays usable and nothing but plain commands reaches an instrument.
TEST_F(PanelInputTest, ValueBoxesWithTextsThatAreNoValues) {
    for (int adr = 1; adr <= 30; ++adr)
        bus.instrument(adr);
    struct Device {
        const char *id;
        enumMode mode;
        enumSupportedDevices type;
        enumUnits units;
        QStringList boxes;
    };
    const Device devices[] = {
        {"GV", mod_GeneratorV, dev_Generic, units_DC, {"txtGenValue", "txtLimit"}},
        {"GB", mod_BinValueGenerator, dev_Auxiliary, units_DC, {"txtGenBinVal"}},
        {"GF", mod_GeneratorF, dev_SMT, units_Freq, {"txtGenValueF", "cmbGenValueModF", "txtGenValueModProc"}},
        {"GP", mod_generatorP, dev_SMT, units_PowerW, {"txtGenValue", "txtTolerance", "txtStartAttn"}},
        {"DM", mod_GPIBDirectMeter, dev_Auxiliary, units_DC, {"txtGPIBDirectMeterCommand"}},
        {"DG", mod_GPIBDirectGenerator, dev_Auxiliary, units_DC,
         {"txtGPIBDirectGeneratorCommand", "txtGPIBDirectGeneratorValue"}},
        {"TS", mod_ThermoGenerator, dev_TS2500, units_T, {"txtGenValue"}},
        {"TP", mod_TstreamerDirect, dev_TP042AKelpo, units_T, {"txtTP042Value"}},
    };
    qint16 adr = 3;
    for (const Device &dev : devices) {
        clsDevice *d = rack.Add(&core, dev.mode, QLatin1String(dev.id), adr++, acc_Slow, QString(), dev.type, dev.units);
        ASSERT_TRUE(d) << dev.id;
        for (const QString &name : dev.boxes) {
            auto *box = d->Form()->findChild<QWidget *>(name);
            ASSERT_TRUE(box) << name.toStdString();
            for (const QString &text : kBadTexts) {
                SCOPED_TRACE(std::string(dev.id) + ' ' + name.toStdString() + " '" + text.toStdString() + '\'');
                typeAndEnter(box, text);
                ASSERT_TRUE(rack.Exists(QLatin1String(dev.id)));
            }
        }
    }
    expectOnlyPlainCommands();
}

// The range editor's limits with the same texts: a range keeps a text as its
// limit and judges it by the number it stands for; readings go on being judged.
TEST_F(PanelInputTest, RangeLimitsWithTextsThatAreNoValues) {
    clsDevice *d = add("V1");
    d->Ranges()->Add("1", "Out of spec", enumRangeSeverity(2), 1, 9, false);
    for (const char *limit : {"txtRangeLowLimit", "txtRangeHighLimit"}) {
        for (const QString &text : kBadTexts) {
            SCOPED_TRACE(std::string(limit) + " '" + text.toStdString() + '\'');
            ctl<QAction>(d, "mnuRanges", 1)->trigger();
            ctl<QLineEdit>(d, limit)->setText(text);
            // Committed as the editor is left.
            ctl<QAction>(d, "mnuRanges", 0)->trigger();
            EXPECT_EQ(errorOf([&] {
                          d->Ranges()->OutOfRangeId(3.0);
                          d->Ranges()->BackInRange(3.0);
                          d->Ranges()->ListRanges();
                      }),
                      0);
        }
    }
}

// A host places the rack and a device in twips; a value beyond the integers is
// an overflow, never an undefined conversion.
TEST_F(PanelInputTest, PositionsBeyondTheIntegersAreAnOverflow) {
    clsDevice *d = add("V1");
    const QVariant nan = std::numeric_limits<double>::quiet_NaN();
    const QVariant infinite = std::numeric_limits<double>::infinity();
    for (const QVariant &bad : {QVariant(1e30), QVariant(-1e30), QVariant(3e9), infinite, nan}) {
        SCOPED_TRACE(bad.toString().toStdString());
        EXPECT_EQ(errorOf([&] { rack.SetPosition(bad, 0); }), errOverflow);
        EXPECT_EQ(errorOf([&] { rack.SetPosition(0, bad); }), errOverflow);
        EXPECT_EQ(errorOf([&] { d->SetPosition(bad, 0); }), errOverflow);
        EXPECT_EQ(errorOf([&] { d->SetPosition(0, bad); }), errOverflow);
    }
    // Within the integers a position is taken, cut toward zero.
    d->SetPosition(1500.9, 750.9);
    EXPECT_EQ(d->Form()->pos(), QPoint(twipsToPixels(750), twipsToPixels(1500)));
    EXPECT_EQ(errorOf([&] { rack.SetPosition(-2e9, 2e9); }), 0);
}

// A docked panel is never deactivated on its own: the focus leaving it commits
// the range editor as the window's deactivation does.
TEST_F(PanelInputTest, FocusLeavingADockedPanelCommitsItsRangeEditor) {
    clsDevice *a = add("V1");
    clsDevice *b = add("V2");
    QWidget *window = rack.Container()->window();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    a->Ranges()->Add("2", "Too high", enumRangeSeverity(1), 0, 5, false);
    ctl<QAction>(a, "mnuRanges", 2)->trigger();
    auto *high = ctl<QLineEdit>(a, "txtRangeHighLimit");
    high->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), high);
    high->setText("7");

    // Within the panel the editor stays open.
    ctl<QLineEdit>(a, "txtRangeLowLimit")->setFocus();
    EXPECT_FALSE(ctl<QGroupBox>(a, "frRanges")->isHidden());
    EXPECT_EQ(a->Ranges()->Item(QStringLiteral("2"))->RangeHighLimit().toDouble(), 5);

    ctl<QComboBox>(b, "cmbGPIBAdr")->setFocus();
    EXPECT_TRUE(ctl<QGroupBox>(a, "frRanges")->isHidden());
    EXPECT_EQ(a->Ranges()->Item(QStringLiteral("2"))->RangeHighLimit().toDouble(), 7);
}
