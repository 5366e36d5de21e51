#pragma once
// A device on the simulated bus with its panel in the rack's window, and what
// reached the instruments.
#include "DeviceTestSupport.h"
#include "kxFocusByClick.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QWidget>
#include <functional>

namespace kx::test {

class DevicePanelListsRig : public DeviceTest {
protected:
    // A turn of the wheel over a widget: notches down (> 0) or up.
    using Turn = std::function<void(QWidget *, int)>;

    // The device at address 5, its panel in the rack's window.
    clsDevice *showDevice(const QString &id, enumMode mode, enumSupportedDevices type, enumUnits units) {
        clsDevice *d = add(id, mode, type, units);
        rack.DisplayDevices();
        // Shown on its own, the rack's window opens lower than its panel in
        // these tests: it is given the room its contents ask for.
        QWidget *window = rack.Container()->window();
        window->resize(window->size().expandedTo(window->minimumSizeHint()));
        processEvents();
        bus.clearCalls();
        return d;
    }
    // A meter at address 5, the entry of its address list the address the
    // user picked last; the instrument at 6 answers who it is.
    clsDevice *showMeterOn5() {
        bus.instrument(6).reply("*IDN?", "SIM,DMM6,0,1\n");
        clsDevice *d = showDevice("V1", mod_Voltmeter, dev_Generic, units_DC);
        auto *address = ctl<QComboBox>(d, "cmbGPIBAdr");
        EXPECT_EQ(address->currentText(), "5");
        address->setCurrentIndex(address->findText("5"));
        return d;
    }
    // The address list focused by a click: a turn down moves the meter to 6,
    // which is asked who it is.
    void expectTheAddressListMovesTheDeviceTurnedTo(clsDevice *d, const Turn &turn) {
        auto *address = ctl<QComboBox>(d, "cmbGPIBAdr");
        ASSERT_NO_FATAL_FAILURE(focusByClick(address));
        turn(address, 1);
        EXPECT_EQ(address->currentText(), "6");
        EXPECT_EQ(d->GPIBAdr(), 6);
        EXPECT_EQ(bus.instrument(6).received(), QList<QByteArray>({"*IDN?"}));
        EXPECT_EQ(d->Form()->windowTitle(), "SIM,DMM6,0,1");
    }
    // An F-generator modulating AM at 1 kHz, as the user chose it.
    clsDevice *showGeneratorOnAm1k() {
        clsDevice *d = showDevice("F1", mod_GeneratorF, dev_SMT, units_Freq);
        auto *type = ctl<QComboBox>(d, "cmbModulation");
        auto *frequency = ctl<QComboBox>(d, "cmbGenValueModF");
        type->setCurrentIndex(type->findText("AM"));
        frequency->setCurrentIndex(1);
        emit frequency->activated(1);
        EXPECT_EQ(d->GeneratorFModulationType(), smtmodul_AM);
        EXPECT_EQ(d->GeneratorFModulationFrequency(), 1000);
        return d;
    }
    // What the panel asked of the generator's modulation since watchModulation.
    QStringList modulationAsked;
    void watchModulation(clsDevice *d) {
        QObject::connect(panelOf(d), &frmDevice::GeneratorFParametersChanged, panelOf(d),
                         [this](qint32 type, qint32 frequency, qint32 depth) {
                             modulationAsked << QStringLiteral("%1 %2 %3").arg(type).arg(frequency).arg(depth);
                         });
    }
    // The modulation lists, each focused by a click: a turn sets the
    // generator's modulation frequency, then its type, to the entry turned to.
    void expectTheModulationListsSetTheModulationTurnedTo(clsDevice *d, const Turn &turn) {
        auto *type = ctl<QComboBox>(d, "cmbModulation");
        auto *frequency = ctl<QComboBox>(d, "cmbGenValueModF");
        ASSERT_NO_FATAL_FAILURE(focusByClick(frequency));
        turn(frequency, 1);
        EXPECT_EQ(modulationAsked, QStringList({"2 3000 80"}));
        EXPECT_EQ(d->GeneratorFModulationFrequency(), 3000);
        ASSERT_NO_FATAL_FAILURE(focusByClick(type));
        turn(type, -1);
        EXPECT_EQ(type->currentText(), "CW");
        EXPECT_EQ(d->GeneratorFModulationType(), smtmodul_CW);
    }
    // The open drop-down of the address list shows ten of its addresses: the
    // wheel over it scrolls them and picks none.
    void expectAnOpenDropDownScrolls(const Turn &turn) {
        clsDevice *d = showDevice("V1", mod_Voltmeter, dev_Generic, units_DC);
        auto *address = ctl<QComboBox>(d, "cmbGPIBAdr");
        ASSERT_NO_FATAL_FAILURE(focusByClick(address));
        QAbstractItemView *entries = openDropDown(address);
        ASSERT_TRUE(entries);
        QScrollBar *bar = entries->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        bar->setValue(0);
        turn(entries->viewport(), 1);
        EXPECT_GT(bar->value(), 0);
        EXPECT_EQ(address->currentText(), "5");
        EXPECT_EQ(d->GPIBAdr(), 5);
        address->hidePopup();
    }
    // A scroll bar is no list: the wheel over it moves it, focused or not.
    void expectTheAccuracyBarTakesTheTurn(const Turn &turn) {
        clsDevice *d = showDevice("V1", mod_Voltmeter, dev_Generic, units_DC);
        auto *accuracy = ctl<QScrollBar>(d, "scrlAccuracy");
        QLineEdit *value = ctl<QLineEdit>(d, "txtValue");
        ASSERT_EQ(d->Accuracy(), acc_Slow);
        ASSERT_NO_FATAL_FAILURE(workIn(value));
        expectUnderThePointer(accuracy);
        turn(accuracy, 1);
        EXPECT_GT(accuracy->value(), int(acc_Slow));
        EXPECT_EQ(d->Accuracy(), enumAccuracy(accuracy->value()));
        EXPECT_TRUE(value->hasFocus());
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

} // namespace kx::test
