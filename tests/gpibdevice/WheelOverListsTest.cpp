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

void windowSystemTurn(QWidget *w, int notches) { turnWheelOver(w, notches); }

} // namespace

TEST_F(WheelOverDevicePanelLists, TheAddressListMovesTheDeviceOnlyWhenTheUserWorksWithIt) {
    clsDevice *d = showMeterOn5();
    QLineEdit *value = ctl<QLineEdit>(d, "txtValue");
    const QStringList before = sent();
    ASSERT_NO_FATAL_FAILURE(workIn(value));
    expectTurnsPassOver(ctl<QComboBox>(d, "cmbGPIBAdr"), value, [&] {
        EXPECT_EQ(d->GPIBAdr(), 5);
        EXPECT_EQ(sent(), before);
        EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    });

    expectTheAddressListMovesTheDeviceTurnedTo(d, windowSystemTurn);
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

    expectTheModulationListsSetTheModulationTurnedTo(d, windowSystemTurn);
}

TEST_F(WheelOverDevicePanelLists, AnOpenDropDownScrollsItsEntries) {
    expectAnOpenDropDownScrolls(windowSystemTurn);
}

TEST_F(WheelOverDevicePanelLists, TheAccuracyBarTakesTheTurn) {
    expectTheAccuracyBarTakesTheTurn(windowSystemTurn);
}
