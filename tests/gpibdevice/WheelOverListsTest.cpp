// The wheel over the device panel's lists, turned as the window system turns
// it, the panel active and the user working in another box: the address list
// leaves the device at its address and asks no other instrument, the
// modulation lists change nothing on the generator. Focused by a click, each
// list takes the turn as its pick; an open drop-down scrolls its entries; the
// accuracy bar takes the turn as it always did.
#include "DeviceTestSupport.h"
#include "QtPrinters.h"
#include "kxWheelOverLists.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>

using namespace kx;
using namespace kx::test;

namespace {

class WheelOverDevicePanelLists : public DeviceTest {
protected:
    // The device at address 5, its panel in the rack's window.
    clsDevice *showDevice(const QString &id, enumMode mode, enumSupportedDevices type, enumUnits units) {
        clsDevice *d = add(id, mode, type, units);
        rack.DisplayDevices();
        // Outside the main window the rack's window opens smaller than its
        // panel here; the program shows it in the main window, with room.
        QWidget *window = rack.Container()->window();
        window->resize(window->size().expandedTo(window->minimumSizeHint()));
        processEvents();
        bus.clearCalls();
        return d;
    }
    // Every command that reached an instrument of the bus.
    QStringList sent() {
        QStringList out;
        for (int adr = 0; adr <= 30; ++adr)
            for (const QByteArray &c : bus.instrument(adr).received())
                out << QStringLiteral("%1: %2").arg(adr).arg(QString::fromLatin1(c));
        return out;
    }
};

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
    clsDevice *d = showDevice("F1", mod_GeneratorF, dev_SMT, units_Freq);
    auto *type = ctl<QComboBox>(d, "cmbModulation");
    auto *frequency = ctl<QComboBox>(d, "cmbGenValueModF");
    QLineEdit *depth = ctl<QLineEdit>(d, "txtGenValueModProc");
    type->setCurrentIndex(type->findText("AM"));
    frequency->setCurrentIndex(1);
    emit frequency->activated(1);
    ASSERT_EQ(d->GeneratorFModulationType(), smtmodul_AM);
    ASSERT_EQ(d->GeneratorFModulationFrequency(), 1000);
    QStringList raised;
    QObject::connect(panelOf(d), &frmDevice::GeneratorFParametersChanged, panelOf(d),
                     [&](qint32 t, qint32 f, qint32 p) { raised << QStringLiteral("%1 %2 %3").arg(t).arg(f).arg(p); });
    const QStringList before = sent();
    ASSERT_NO_FATAL_FAILURE(workIn(depth));
    for (QComboBox *list : {type, frequency}) {
        SCOPED_TRACE(list->objectName().toStdString());
        expectTurnsPassOver(list, depth, [&] {
            EXPECT_EQ(raised, QStringList());
            EXPECT_EQ(d->GeneratorFModulationType(), smtmodul_AM);
            EXPECT_EQ(d->GeneratorFModulationFrequency(), 1000);
            EXPECT_EQ(sent(), before);
        });
    }

    ASSERT_NO_FATAL_FAILURE(focusByClick(frequency));
    turnWheelOver(frequency, 1);
    EXPECT_EQ(raised, QStringList({"2 3000 80"}));
    EXPECT_EQ(d->GeneratorFModulationFrequency(), 3000);
    ASSERT_NO_FATAL_FAILURE(focusByClick(type));
    turnWheelOver(type, -1);
    EXPECT_EQ(type->currentText(), "CW");
    EXPECT_EQ(d->GeneratorFModulationType(), smtmodul_CW);
}

// The open drop-down of the address list shows ten of its addresses: the
// wheel over it scrolls them and picks none.
TEST_F(WheelOverDevicePanelLists, AnOpenDropDownScrollsItsEntries) {
    clsDevice *d = showDevice("V1", mod_Voltmeter, dev_Generic, units_DC);
    auto *address = ctl<QComboBox>(d, "cmbGPIBAdr");
    ASSERT_NO_FATAL_FAILURE(focusByClick(address));
    QAbstractItemView *entries = openDropDown(address);
    ASSERT_TRUE(entries);
    QScrollBar *bar = entries->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(0);
    turnWheelOver(entries->viewport(), 1);
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(address->currentText(), "5");
    EXPECT_EQ(d->GPIBAdr(), 5);
    address->hidePopup();
}

// A scroll bar is no list: the wheel over it moves it, focused or not.
TEST_F(WheelOverDevicePanelLists, TheAccuracyBarTakesTheTurn) {
    clsDevice *d = showDevice("V1", mod_Voltmeter, dev_Generic, units_DC);
    auto *accuracy = ctl<QScrollBar>(d, "scrlAccuracy");
    QLineEdit *value = ctl<QLineEdit>(d, "txtValue");
    ASSERT_EQ(d->Accuracy(), acc_Slow);
    ASSERT_NO_FATAL_FAILURE(workIn(value));
    expectUnderThePointer(accuracy);
    turnWheelOver(accuracy, 1);
    EXPECT_GT(accuracy->value(), int(acc_Slow));
    EXPECT_EQ(d->Accuracy(), enumAccuracy(accuracy->value()));
    EXPECT_TRUE(value->hasFocus());
}
