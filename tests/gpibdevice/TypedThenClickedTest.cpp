// The device panel worked as a user works it: the rack's window active, a
// click into a list's edit line, text typed or not, then a mouse click on
// another box or a button. Leaving a list applies nothing: no command reaches
// an instrument and the device keeps its value; the list shows a typed value
// in red until Enter or a pick makes it the device's. Enter still applies it.
#include "DeviceIoSupport.h"
#include "kxUserHand.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace kx;
using namespace kx::test;

namespace {

class TypedThenClickedDevice : public DeviceIoTest {
protected:
    bool activateRack() { return hand::activate(rack.Container()); }
    // Every command any instrument received since the last call, "adr: command".
    QStringList takeReceived() {
        QStringList out;
        for (int adr = 0; adr <= 30; ++adr) {
            for (const QByteArray &c : bus.instrument(adr).received())
                out << QStringLiteral("%1: %2").arg(adr).arg(QString::fromLatin1(c));
            bus.instrument(adr).clearReceived();
        }
        return out;
    }
    static bool red(QWidget *w) { return getCtrlProperty(w, QStringLiteral("ForeColor")).toInt() == vbRed; }
    static QPushButton *visibleRead(clsDevice *d) {
        for (QObject *o : kx::ctrlArray(d->Form(), QStringLiteral("cmdRead")))
            if (auto *b = qobject_cast<QPushButton *>(o); b && b->isVisible())
                return b;
        return nullptr;
    }
};

struct Typed {
    const char *text;
    bool nothing;
};

} // namespace

// A modulation frequency typed into the F-generator's list, then a click into
// the depth box or on another box: nothing is sent, the frequency stays, the
// typed text stays red. Enter applies it.
TEST_F(TypedThenClickedDevice, ModulationFrequencyTypedThenLeftIsNotApplied) {
    bus.instrument(5);  // the generator listens
    clsDevice *d = add("F1", mod_GeneratorF, dev_SMT, units_Freq);
    ASSERT_TRUE(activateRack());
    auto *type = ctl<QComboBox>(d, "cmbModulation");
    auto *frequency = ctl<QComboBox>(d, "cmbGenValueModF");
    auto *depth = ctl<QLineEdit>(d, "txtGenValueModProc");
    auto *value = ctl<QLineEdit>(d, "txtGenValueF");
    hand::pickWithMouse(type, type->findText("AM"));
    ASSERT_EQ(d->GeneratorFModulationType(), smtmodul_AM);
    ASSERT_EQ(d->GeneratorFModulationFrequency(), 1000);
    ASSERT_FALSE(takeReceived().isEmpty());

    const Typed cases[] = {{"", true}, {"3k", false}, {"3K", false}, {"15k", false}, {"7k", false}, {"2000", false}};
    for (QWidget *elsewhere : {static_cast<QWidget *>(depth), static_cast<QWidget *>(value)}) {
        for (const Typed &t : cases) {
            SCOPED_TRACE(std::string("\"") + t.text + "\", then a click into " + elsewhere->objectName().toStdString());
            const bool redBefore = red(frequency);
            hand::typeInto(frequency, QLatin1String(t.text), t.nothing);
            const QString typed = frequency->currentText();
            hand::click(elsewhere);
            EXPECT_TRUE(elsewhere->hasFocus());
            EXPECT_EQ(takeReceived(), QStringList());
            EXPECT_EQ(d->GeneratorFModulationFrequency(), 1000);
            EXPECT_EQ(d->GeneratorFModulationType(), smtmodul_AM);
            EXPECT_EQ(frequency->currentText(), typed);
            EXPECT_EQ(red(frequency), t.nothing ? redBefore : true);
        }
    }

    // Enter applies what is typed, an entry or not, and the list turns black.
    for (const auto &[typed, hz] : {std::pair{"3k", 3000}, {"400", 400}, {"15K", 15000}}) {
        SCOPED_TRACE(std::string("\"") + typed + "\" and Enter");
        hand::typeEnter(frequency, QLatin1String(typed));
        EXPECT_EQ(d->GeneratorFModulationFrequency(), hz);
        EXPECT_EQ(frequency->currentText(), QString::number(hz));
        EXPECT_FALSE(takeReceived().isEmpty());
        EXPECT_FALSE(red(frequency));
    }
}

// An address typed into the address list, then Read: the device reads at its
// own address, asks no other instrument who it is, and the list shows the
// typed text in red. Enter moves the device.
TEST_F(TypedThenClickedDevice, AddressTypedThenReadReadsAtTheDevicesAddress) {
    sim::SimDmm dmm(bus, 5);
    dmm.setReadings({"1.5"});
    bus.instrument(7).reply("*IDN?", "SIM,DMM7,0,1\n");
    clsDevice *d = add("V1");
    ASSERT_TRUE(activateRack());
    auto *list = ctl<QComboBox>(d, "cmbGPIBAdr");
    QPushButton *read = visibleRead(d);
    ASSERT_TRUE(read);
    const QString caption = d->Form()->windowTitle();
    // What a Read sends with nothing typed (once it has configured the meter).
    hand::click(read);
    takeReceived();
    hand::click(read);
    const QStringList readAlone = takeReceived();
    ASSERT_FALSE(readAlone.isEmpty());

    const struct {
        const char *text;
        bool nothing;
        bool red;
    } cases[] = {{"", true, false}, {"7", false, true}, {"07", false, true}, {"31", false, true},
                 {"x", false, true}, {"5", false, false}, {"05", false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        list->setEditText(QStringLiteral("5"));
        hand::typeInto(list, QLatin1String(c.text), c.nothing);
        const QString typed = list->currentText();
        prompter.clear();
        hand::click(read);
        EXPECT_EQ(d->GPIBAdr(), 5);
        EXPECT_EQ(takeReceived(), readAlone);
        EXPECT_EQ(d->Form()->windowTitle(), caption);
        EXPECT_EQ(list->currentText(), typed);
        EXPECT_EQ(red(list), c.red);
        EXPECT_EQ(prompter.asked().size(), 0);
    }

    // Enter makes the typed address the device's: it asks the instrument
    // there, and the list is black.
    hand::typeEnter(list, QStringLiteral("7"));
    EXPECT_EQ(d->GPIBAdr(), 7);
    EXPECT_EQ(takeReceived(), QStringList({"7: *IDN?"}));
    EXPECT_EQ(d->Form()->windowTitle(), "SIM,DMM7,0,1");
    EXPECT_FALSE(red(list));
}
