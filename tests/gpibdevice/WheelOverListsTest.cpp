// The wheel over the device panel's lists, turned as the window system turns
// it, the panel active and the user working in another box: the address list
// leaves the device at its address and asks no other instrument, the
// modulation lists change nothing on the generator. Focused by a click, each
// list takes the turn as its pick; an open drop-down scrolls its entries; the
// accuracy bar takes the turn as it always did.
#include "DevicePanelListsRig.h"
#include "QtPrinters.h"
#include "kxWheelOverLists.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>

using namespace kx;
using namespace kx::test;

namespace {

class WheelOverDevicePanelLists : public DevicePanelListsRig {};

} // namespace

TEST_F(WheelOverDevicePanelLists, TheAddressListMovesTheDeviceOnlyWhenTheUserWorksWithIt) {
    bus.instrument(6).reply("*IDN?", "SIM,DMM6,0,1\n");
    clsDevice *d = showDevice("V1", mod_Voltmeter, dev_Generic, units_DC);
    auto *address = ctl<QComboBox>(d, "cmbGPIBAdr");
    QLineEdit *value = ctl<QLineEdit>(d, "txtValue");
    ASSERT_EQ(address->currentText(), "5");
    // The list's entry is the address the user picked last.
    address->setCurrentIndex(address->findText("5"));
    const QStringList before = sent();
    ASSERT_NO_FATAL_FAILURE(workIn(value));
    expectTurnsPassOver(address, value, [&] {
        EXPECT_EQ(d->GPIBAdr(), 5);
        EXPECT_EQ(sent(), before);
        EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    });

    ASSERT_NO_FATAL_FAILURE(focusByClick(address));
    turnWheelOver(address, 1);
    EXPECT_EQ(address->currentText(), "6");
    EXPECT_EQ(d->GPIBAdr(), 6);
    EXPECT_EQ(bus.instrument(6).received(), QList<QByteArray>({"*IDN?"}));
}

TEST_F(WheelOverDevicePanelLists, TheModulationListsChangeNothingUnlessTheUserWorksWithThem) {
    clsDevice *d = showGeneratorOnAm1k();
    auto *type = ctl<QComboBox>(d, "cmbModulation");
    auto *frequency = ctl<QComboBox>(d, "cmbGenValueModF");
    QLineEdit *depth = ctl<QLineEdit>(d, "txtGenValueModProc");
    watchModulation(d);
    const QStringList before = sent();
    ASSERT_NO_FATAL_FAILURE(workIn(depth));
    for (QComboBox *list : {type, frequency}) {
        SCOPED_TRACE(list->objectName().toStdString());
        expectTurnsPassOver(list, depth, [&] {
            EXPECT_EQ(modulationAsked, QStringList());
            EXPECT_EQ(d->GeneratorFModulationType(), smtmodul_AM);
            EXPECT_EQ(d->GeneratorFModulationFrequency(), 1000);
            EXPECT_EQ(sent(), before);
        });
    }

    ASSERT_NO_FATAL_FAILURE(focusByClick(frequency));
    turnWheelOver(frequency, 1);
    EXPECT_EQ(modulationAsked, QStringList({"2 3000 80"}));
    EXPECT_EQ(d->GeneratorFModulationFrequency(), 3000);
    ASSERT_NO_FATAL_FAILURE(focusByClick(type));
    turnWheelOver(type, -1);
    EXPECT_EQ(type->currentText(), "CW");
    EXPECT_EQ(d->GeneratorFModulationType(), smtmodul_CW);
}

TEST_F(WheelOverDevicePanelLists, AnOpenDropDownScrollsItsEntries) {
    expectAnOpenDropDownScrolls([](QWidget *w, int notches) { turnWheelOver(w, notches); });
}

TEST_F(WheelOverDevicePanelLists, TheAccuracyBarTakesTheTurn) {
    expectTheAccuracyBarTakesTheTurn([](QWidget *w, int notches) { turnWheelOver(w, notches); });
}
