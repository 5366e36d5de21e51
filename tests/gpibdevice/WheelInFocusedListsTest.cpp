// The wheel in the device panel's lists that the user works with, as users
// have it: focused by a click, the address list moves the device to the
// address turned to, the modulation lists set the generator's modulation; an
// open drop-down scrolls its entries; the accuracy bar takes the turn focused
// or not. The turns are sent to the widget under the pointer.
#include "DevicePanelListsRig.h"
#include "kxFocusByClick.h"
#include "kxWheel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>

using namespace kx;
using namespace kx::test;

namespace {

class WheelInFocusedDevicePanelLists : public DevicePanelListsRig {};

} // namespace

TEST_F(WheelInFocusedDevicePanelLists, TheAddressListMovesTheDeviceToTheAddressTurnedTo) {
    bus.instrument(6).reply("*IDN?", "SIM,DMM6,0,1\n");
    clsDevice *d = showDevice("V1", mod_Voltmeter, dev_Generic, units_DC);
    auto *address = ctl<QComboBox>(d, "cmbGPIBAdr");
    address->setCurrentIndex(address->findText("5"));
    ASSERT_NO_FATAL_FAILURE(focusByClick(address));
    turnWheel(address, 1);
    EXPECT_EQ(address->currentText(), "6");
    EXPECT_EQ(d->GPIBAdr(), 6);
    EXPECT_EQ(bus.instrument(6).received(), QList<QByteArray>({"*IDN?"}));
    EXPECT_EQ(d->Form()->windowTitle(), "SIM,DMM6,0,1");
}

TEST_F(WheelInFocusedDevicePanelLists, TheModulationListsSetTheModulationTurnedTo) {
    clsDevice *d = showGeneratorOnAm1k();
    auto *type = ctl<QComboBox>(d, "cmbModulation");
    auto *frequency = ctl<QComboBox>(d, "cmbGenValueModF");
    watchModulation(d);
    ASSERT_NO_FATAL_FAILURE(focusByClick(frequency));
    turnWheel(frequency, 1);
    EXPECT_EQ(modulationAsked, QStringList({"2 3000 80"}));
    EXPECT_EQ(d->GeneratorFModulationFrequency(), 3000);
    ASSERT_NO_FATAL_FAILURE(focusByClick(type));
    turnWheel(type, -1);
    EXPECT_EQ(type->currentText(), "CW");
    EXPECT_EQ(d->GeneratorFModulationType(), smtmodul_CW);
}

TEST_F(WheelInFocusedDevicePanelLists, AnOpenDropDownScrollsItsEntries) {
    expectAnOpenDropDownScrolls([](QWidget *w, int notches) { turnWheel(w, notches); });
}

TEST_F(WheelInFocusedDevicePanelLists, TheAccuracyBarTakesTheTurn) {
    expectTheAccuracyBarTakesTheTurn([](QWidget *w, int notches) { turnWheel(w, notches); });
}
