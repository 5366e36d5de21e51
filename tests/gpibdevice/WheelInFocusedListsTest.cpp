// The wheel in the device panel's lists that the user works with, as users
// have it: focused by a click, the address list moves the device to the
// address turned to, the modulation lists set the generator's modulation; an
// open drop-down scrolls its entries; the accuracy bar takes the turn focused
// or not. The turns are sent to the widget under the pointer.
#include "DevicePanelListsRig.h"
#include "kxFocusByClick.h"
#include "kxWheel.h"

using namespace kx;
using namespace kx::test;

namespace {

class WheelInFocusedDevicePanelLists : public DevicePanelListsRig {};

void sentTurn(QWidget *w, int notches) { turnWheel(w, notches); }

} // namespace

TEST_F(WheelInFocusedDevicePanelLists, TheAddressListMovesTheDeviceToTheAddressTurnedTo) {
    expectTheAddressListMovesTheDeviceTurnedTo(showMeterOn5(), sentTurn);
}

TEST_F(WheelInFocusedDevicePanelLists, TheModulationListsSetTheModulationTurnedTo) {
    clsDevice *d = showGeneratorOnAm1k();
    watchModulation(d);
    expectTheModulationListsSetTheModulationTurnedTo(d, sentTurn);
}

TEST_F(WheelInFocusedDevicePanelLists, AnOpenDropDownScrollsItsEntries) { expectAnOpenDropDownScrolls(sentTurn); }

TEST_F(WheelInFocusedDevicePanelLists, TheAccuracyBarTakesTheTurn) { expectTheAccuracyBarTakesTheTurn(sentTurn); }
