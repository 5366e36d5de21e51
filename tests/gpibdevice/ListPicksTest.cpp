// What users have of the device panel's lists: a click on an entry of the open
// drop-down, the arrow keys and Enter make the entry the device's. The address
// list moves the device and asks the instrument there who it is; the switch
// unit's lists set its instruments' addresses; the modulation frequency list
// sets the generator's frequency.
#include "DeviceIoSupport.h"
#include "kxUserHand.h"

#include <QComboBox>
#include <QSignalSpy>
#include <functional>

using namespace kx;
using namespace kx::test;

namespace {

using DeviceListPicks = DeviceIoTest;
using hand::Way;

} // namespace

TEST_F(DeviceListPicks, AnAddressPickedOrEnteredMovesTheDevice) {
    for (int adr : {3, 4, 6, 8, 9})
        bus.instrument(adr).reply("*IDN?", QStringLiteral("SIM,DMM%1,0,1\n").arg(adr).toLatin1());
    clsDevice *d = add("V1");
    ASSERT_TRUE(hand::activate(rack.Container()));
    auto *list = ctl<QComboBox>(d, "cmbGPIBAdr");
    const Way ways[] = {
        {"a click on 8", [&] { hand::pickWithMouse(list, list->findText("8")); }, 8},
        {"the down arrow", [&] { hand::pickWithArrow(list, Qt::Key_Down); }, 9},
        {"4 and Enter", [&] { hand::typeEnter(list, "4"); }, 4},
        {"the up arrow", [&] { hand::pickWithArrow(list, Qt::Key_Up); }, 3},
        {"6 and Enter", [&] { hand::typeEnter(list, "6"); }, 6},
    };
    for (const Way &w : ways) {
        SCOPED_TRACE(w.what);
        for (int adr = 0; adr <= 30; ++adr)
            bus.instrument(adr).clearReceived();
        w.act();
        EXPECT_EQ(d->GPIBAdr(), w.value);
        EXPECT_EQ(list->currentText(), QString::number(w.value));
        EXPECT_EQ(bus.instrument(w.value).received(), QList<QByteArray>({"*IDN?"}));
        EXPECT_EQ(d->Form()->windowTitle(), QStringLiteral("SIM,DMM%1,0,1").arg(w.value));
    }
}

TEST_F(DeviceListPicks, ASwitchUnitAddressPickedOrEntered) {
    clsDevice *unit = add("SW", mod_SwitchUnit, dev_SWITCH, units_DC, 0);
    ASSERT_TRUE(hand::activate(rack.Container()));
    frmDevice *p = panelOf(unit);
    const enumHP34970channels channels[] = {HP34970Channel_MainsSMTGenerator, HP34970Channel_MainsAmp,
                                            HP34970Channel_MainsNRVDPmeter};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto *list = ctl<QComboBox>(unit, "cmbGPIBAdrSwitch", i);
        const Way ways[] = {
            {"a click on 12", [&] { hand::pickWithMouse(list, list->findText("12")); }, 12},
            {"the down arrow", [&] { hand::pickWithArrow(list, Qt::Key_Down); }, 13},
            {"20 and Enter", [&] { hand::typeEnter(list, "20"); }, 20},
        };
        for (const Way &w : ways) {
            SCOPED_TRACE(w.what);
            w.act();
            EXPECT_EQ(p->GetGPIBAdrSwitch(channels[i]).toInt(), w.value);
            EXPECT_EQ(list->currentText(), QString::number(w.value));
        }
    }
}

TEST_F(DeviceListPicks, AModulationFrequencyPickedOrEnteredIsApplied) {
    bus.instrument(5);
    clsDevice *d = add("F1", mod_GeneratorF, dev_SMT, units_Freq);
    ASSERT_TRUE(hand::activate(rack.Container()));
    auto *type = ctl<QComboBox>(d, "cmbModulation");
    auto *frequency = ctl<QComboBox>(d, "cmbGenValueModF");
    hand::pickWithMouse(type, type->findText("AM"));
    ASSERT_EQ(d->GeneratorFModulationType(), smtmodul_AM);
    const Way ways[] = {
        {"a click on 3k", [&] { hand::pickWithMouse(frequency, frequency->findText("3k")); }, 3000},
        {"a click on 15k", [&] { hand::pickWithMouse(frequency, frequency->findText("15k")); }, 15000},
        {"the up arrow", [&] { hand::pickWithArrow(frequency, Qt::Key_Up); }, 3000},
        {"0.4k and Enter", [&] { hand::typeEnter(frequency, "0.4k"); }, 400},
    };
    for (const Way &w : ways) {
        SCOPED_TRACE(w.what);
        bus.instrument(5).clearReceived();
        w.act();
        EXPECT_EQ(d->GeneratorFModulationFrequency(), w.value);
        EXPECT_FALSE(bus.instrument(5).received().isEmpty());
    }
}

namespace {

QStringList entriesOf(const QComboBox *list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->itemText(i);
    return out;
}

QStringList theAddresses() {
    QStringList all;
    for (int n = 0; n <= 30; ++n)
        all << QString::number(n);
    return all;
}

// Enter on a text typed into an address list: the address it names however it
// is written, or -1 for a text the list refuses.
struct Entered {
    const char *typed;
    int address;
};

const Entered kEntered[] = {
    {"07", 7}, {" 9", 9}, {"9", 9}, {"12", 12}, {"31", -1}, {"x", -1}, {"", -1}, {"-1", -1},
};

} // namespace

// Enter on an address moves the device once, written as its entry or
// otherwise; a text that is no address is refused with one box. The list keeps
// its entries "0" to "30", and the arrow keys step on from the device's address.
TEST_F(DeviceListPicks, EnterOnAnAddressMovesTheDeviceOnceAndTheListKeepsItsEntries) {
    for (int adr = 0; adr <= 30; ++adr)
        bus.instrument(adr).reply("*IDN?", QStringLiteral("SIM,DMM%1,0,1\n").arg(adr).toLatin1());
    clsDevice *d = add("V1");
    ASSERT_TRUE(hand::activate(rack.Container()));
    auto *list = ctl<QComboBox>(d, "cmbGPIBAdr");
    QSignalSpy raised(panelOf(d), &frmDevice::GPIBAdrChanged);
    for (const Entered &e : kEntered) {
        SCOPED_TRACE(std::string("\"") + e.typed + "\"");
        const int from = d->GPIBAdr();
        const int to = e.address < 0 ? from : e.address;
        for (int adr = 0; adr <= 30; ++adr)
            bus.instrument(adr).clearReceived();
        raised.clear();
        prompter.clear();
        hand::typeEnter(list, QLatin1String(e.typed));
        EXPECT_EQ(d->GPIBAdr(), to);
        EXPECT_EQ(list->currentText(), QString::number(to));
        EXPECT_EQ(list->currentIndex(), to);
        EXPECT_EQ(entriesOf(list), theAddresses());
        EXPECT_EQ(raised.count(), to == from ? 0 : 1);
        EXPECT_EQ(bus.instrument(to).received(), to == from ? QList<QByteArray>() : QList<QByteArray>({"*IDN?"}));
        EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), e.address < 0 ? 1 : 0);
        // The arrow keys step from the device's address.
        hand::key(Qt::Key_Up);
        EXPECT_EQ(d->GPIBAdr(), to - 1);
        hand::key(Qt::Key_Down);
        EXPECT_EQ(d->GPIBAdr(), to);
    }
}

TEST_F(DeviceListPicks, EnterOnASwitchUnitAddressSetsItOnceAndTheListKeepsItsEntries) {
    clsDevice *unit = add("SW", mod_SwitchUnit, dev_SWITCH, units_DC, 0);
    ASSERT_TRUE(hand::activate(rack.Container()));
    frmDevice *p = panelOf(unit);
    QSignalSpy raised(p, &frmDevice::GPIBAdrChangedSwitch);
    const enumHP34970channels channels[] = {HP34970Channel_MainsSMTGenerator, HP34970Channel_MainsAmp,
                                            HP34970Channel_MainsNRVDPmeter};
    for (int i = 0; i < 3; ++i) {
        auto *list = ctl<QComboBox>(unit, "cmbGPIBAdrSwitch", i);
        for (const Entered &e : kEntered) {
            SCOPED_TRACE(std::to_string(i) + " \"" + e.typed + "\"");
            const int from = p->GetGPIBAdrSwitch(channels[i]).toInt();
            const int to = e.address < 0 ? from : e.address;
            raised.clear();
            prompter.clear();
            hand::typeEnter(list, QLatin1String(e.typed));
            EXPECT_EQ(p->GetGPIBAdrSwitch(channels[i]).toInt(), to);
            EXPECT_EQ(list->currentText(), QString::number(to));
            EXPECT_EQ(entriesOf(list), theAddresses());
            EXPECT_EQ(raised.count(), to == from ? 0 : 1);
            EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), e.address < 0 ? 1 : 0);
            hand::key(Qt::Key_Up);
            EXPECT_EQ(p->GetGPIBAdrSwitch(channels[i]).toInt(), to - 1);
            hand::key(Qt::Key_Down);
            EXPECT_EQ(p->GetGPIBAdrSwitch(channels[i]).toInt(), to);
        }
    }
}

// A look at the drop-down picks nothing: an address typed, the list's arrow
// clicked and the drop-down closed with Escape leave the device where it was
// and the typed text in red.
TEST_F(DeviceListPicks, OpeningTheDropDownOverATypedAddressMovesNothing) {
    clsDevice *d = add("V1");
    ASSERT_TRUE(hand::activate(rack.Container()));
    auto *list = ctl<QComboBox>(d, "cmbGPIBAdr");
    QSignalSpy raised(panelOf(d), &frmDevice::GPIBAdrChanged);
    for (const char *typed : {"7", "07", "31", "x"}) {
        SCOPED_TRACE(typed);
        hand::typeInto(list, QLatin1String(typed));
        hand::openWithArrow(list);
        ASSERT_TRUE(list->view()->isVisible());
        hand::keyToTheWindow(list, Qt::Key_Escape);
        EXPECT_FALSE(list->view()->isVisible());
        hand::activeAgainAfterTheDropDown(list);
        EXPECT_EQ(d->GPIBAdr(), 5);
        EXPECT_EQ(raised.count(), 0);
        EXPECT_EQ(list->currentText(), QLatin1String(typed));
        EXPECT_EQ(list->currentIndex(), 5);
        EXPECT_EQ(foreColor(d, "cmbGPIBAdr").toInt(), 255);
        EXPECT_EQ(prompter.asked().size(), 0);
    }
}
