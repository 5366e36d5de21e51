// The device panel's own controls, clicked offscreen: the switch-unit boxes,
// the address lists, the value boxes with their Enter and edit marks, the link
// boxes, the tolerance label; and the device's handling of the panel's events.
#include "DeviceTestSupport.h"

#include "core/runtime/UtiLib.h"
#include "kxControlDragDrop.h"
#include "core/runtime/kxDragDropShared.h"
#include "core/services/kxGlobals.h"
#include "core/runtime/kxVariant.h"
#include "kxImageList.h"
#include "kxLocales.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

using namespace kx;

namespace {

// What the panel raised, one line per event.
struct PanelEvents : QObject {
    // Handlers run inside the emit, so a line is recorded before the click or key press that
    // caused it returns. The recorder is the context of its connections, which end when it goes
    // out of scope.
    explicit PanelEvents(frmDevice *p) {
        connect(p, &frmDevice::SwitchChanged, this, [this](bool on, enumHP34970channels ch) {
            // The line ends with the clock's milliseconds, so on the virtual clock a test can tell
            // a switching at 0 from one after a wait, as in "Switch 8 1 @500".
            lines << QStringLiteral("Switch %1 %2 @%3").arg(int(ch)).arg(on).arg(currentClock().nowMs());
        });
        connect(p, &frmDevice::GeneratedValueChanged, this, [this](const QVariant &v, float limit) {
            lines << QStringLiteral("Value %1 %2").arg(UtiLib::XToCInvariant(v), UtiLib::XToCInvariant(limit));
        });
        connect(p, &frmDevice::GeneratorFParametersChanged, this, [this](qint32 t, qint32 f, qint32 d) {
            lines << QStringLiteral("Modulation %1 %2 %3").arg(t).arg(f).arg(d);
        });
        connect(p, &frmDevice::OptionChanged, this, [this](qint32 i, bool v, const QVariant &par) {
            // Empty and null are told apart by name, before the conversion to text, so that a
            // missing parameter cannot pass for a value.
            lines << QStringLiteral("Option %1 %2 %3")
                         .arg(i)
                         .arg(v)
                         .arg(isEmptyValue(par)  ? QStringLiteral("Empty")
                              : isNullValue(par) ? QStringLiteral("Null")
                                                 : UtiLib::XToCInvariant(par));
        });
        // The third argument is the answer, passed by reference. The recorder leaves it alone, so
        // what the device puts there reaches the code that raised the event.
        connect(p, &frmDevice::GPIBDirectRequest, this,
                [this](qint32 mode, const QString &cmd, QString &) { lines << QStringLiteral("Direct %1 %2").arg(mode).arg(cmd); });
        connect(p, &frmDevice::NewSourceControlDropped, this, [this](QObject *c) {
            // A null control is recorded as "none", which is how a released link shows in the
            // lists.
            lines << QStringLiteral("Source ") + (c ? c->objectName() : QStringLiteral("none"));
        });
        connect(p, &frmDevice::NewTargetControlDropped, this, [this](QObject *c) {
            lines << QStringLiteral("Target ") + (c ? c->objectName() : QStringLiteral("none"));
        });
        connect(p, &frmDevice::NewReadRequest, this, [this] { lines << QStringLiteral("Read"); });
    }
    // Hands over the recorded lines and leaves the list empty, so the next check sees what was
    // raised since this call and nothing older.
    QStringList take() { return std::exchange(lines, {}); }
    QStringList lines;
};

// A window of the host program with a field to link.
struct HostWindow : QWidget {
    // The window's title and the field's tool tip make up the text of a linked source box,
    // "Commander/Motor speed". The object name is what the recorded events show.
    HostWindow() {
        setWindowTitle(QStringLiteral("Commander"));
        field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("txtSpeed"));
        field->setToolTip(QStringLiteral("Motor speed"));
        // Picking a field up puts it into the library's holder, as a drag does.
        field->installEventFilter(this);
    }
    // Returns false so that the field still gets its own mouse press after the holder has taken
    // it.
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::MouseButtonPress)
            ControlDragDrop::holdDragged(o, false);
        return false;
    }
    QLineEdit *field;
};

// QTest sends the key straight to the widget, so the box needs no focus.
void pressEnter(QWidget *w) { QTest::keyClick(w, Qt::Key_Return); }

// On the check mark: a box wider than its caption takes clicks there only.
void click(QCheckBox *b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }

// Types key by key, as a user does, so the box marks itself as edited. Tests that call setText
// instead fill a box without the user's edit and without Enter. An empty text sends no key except
// Enter.
void typeAndEnter(QLineEdit *box, const QString &text) {
    box->clear();
    QTest::keyClicks(box, text);
    pressEnter(box);
}

} // namespace

// Fixture with short forms for looking up a device's panel controls. An index of -1 means a single
// control; other indexes pick a member of a control array, such as chkSwitch 0 to 2 or chkRF 101.
class PanelControlsTest : public test::DeviceTest {
protected:
    QCheckBox *box(clsDevice *d, const char *name, int index = -1) { return ctl<QCheckBox>(d, name, index); }
    QLineEdit *edit(clsDevice *d, const char *name) { return ctl<QLineEdit>(d, name); }
    static qint32 foreColor(QObject *c) { return prop(c, "ForeColor").toInt(); }
    // Icons have no comparison of their own, so both are drawn at 16 by 16 and compared as
    // pictures.
    static QImage image(const QIcon &icon) { return icon.pixmap(16, 16).toImage(); }
    // A switch unit on the virtual clock, its panel's part alone: the device's
    // switching takes the clock's time of its instrument sequences (tested with
    // the switch unit itself).
    clsDevice *switchUnitPanelOnly() {
        useVirtualClock();
        clsDevice *d = add("S1", mod_SwitchUnit, dev_SWITCH);
        // With no slot given, this removes whatever connections run from the signal to the device.
        // Other receivers, such as a PanelEvents made later, still get it.
        QObject::disconnect(panelOf(d), &frmDevice::SwitchChanged, d, nullptr);
        return d;
    }
};

// ---- Switch unit ---------------------------------------------------------------------------

TEST_F(PanelControlsTest, MainsSwitchesTheSuppliesOnInOrderAndOffInReverse) {
    clsDevice *d = switchUnitPanelOnly();
    PanelEvents events(panelOf(d));
    QCheckBox *mains = box(d, "chkMains");

    click(mains);
    // Box 0 raises channel 3, box 1 channel 1 and box 2 channel 2, so this is the order of the
    // boxes, not of the channel numbers. Switching off runs through boxes 2, 1, 0.
    EXPECT_EQ(events.take(), QStringList({"Switch 3 1 @0", "Switch 1 1 @0", "Switch 2 1 @0"}));
    EXPECT_TRUE(mains->isChecked());
    EXPECT_EQ(image(d->Form()->windowIcon()), image(kxGlobals::GetIconImageList().icon("mainsON")));

    click(mains);
    EXPECT_EQ(events.take(), QStringList({"Switch 2 0 @0", "Switch 1 0 @0", "Switch 3 0 @0"}));
    EXPECT_EQ(image(d->Form()->windowIcon()), image(kxGlobals::GetIconImageList().icon("mainsOFF")));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(box(d, "chkSwitch", i)->isChecked());
}

TEST_F(PanelControlsTest, MainsFollowsTheThirdSupplyAndItsClearingSwitchesNothingElse) {
    clsDevice *d = switchUnitPanelOnly();
    PanelEvents events(panelOf(d));
    QCheckBox *mains = box(d, "chkMains");
    // Two supplies out of three leave the mains box unchecked. They are clicked out of order, so
    // the result cannot depend on the sequence.
    for (int i : {2, 0}) {
        click(box(d, "chkSwitch", i));
        EXPECT_FALSE(mains->isChecked());
    }
    click(box(d, "chkSwitch", 1));
    EXPECT_TRUE(mains->isChecked());
    // Three clicks give three lines: the mains box checking itself adds no request of its own.
    EXPECT_EQ(events.take(), QStringList({"Switch 2 1 @0", "Switch 3 1 @0", "Switch 1 1 @0"}));

    // The mains box clears because one supply went off. Were that taken for a user's click on it,
    // the other two would be switched off as well, giving more lines than the one expected.
    click(box(d, "chkSwitch", 0));
    EXPECT_FALSE(mains->isChecked());
    EXPECT_EQ(events.take(), QStringList({"Switch 3 0 @0"}));
    EXPECT_TRUE(box(d, "chkSwitch", 1)->isChecked());
    EXPECT_TRUE(box(d, "chkSwitch", 2)->isChecked());
}

TEST_F(PanelControlsTest, RFWithTheAmplifierOffPowersItFirstAndWaitsHalfASecond) {
    clsDevice *d = switchUnitPanelOnly();
    // Boxes 0 and 2 go on before the recorder exists, so their events stay out of the list. Box 1,
    // the amplifier's channel 1, is the one left off.
    click(box(d, "chkSwitch", 0));
    click(box(d, "chkSwitch", 2));
    PanelEvents events(panelOf(d));

    QCheckBox *rf = box(d, "chkRF", 101);
    click(rf);
    // The missing supply goes on at 0 and RF, channel 8, follows 500 ms later on the virtual
    // clock. Being the third supply, it also checks the mains box.
    EXPECT_EQ(events.take(), QStringList({"Switch 1 1 @0", "Switch 8 1 @500"}));
    EXPECT_TRUE(rf->isChecked());
    EXPECT_TRUE(box(d, "chkMains")->isChecked());
    // No override cursor may be left behind once the wait is over.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // With every supply on, RF goes at once; and off again.
    click(rf);
    click(rf);
    // Both lines carry 500 because the clock has not moved since the first wait: no further delay
    // is added.
    EXPECT_EQ(events.take(), QStringList({"Switch 8 0 @500", "Switch 8 1 @500"}));
}

TEST_F(PanelControlsTest, ClicksWhileTheRFBoxWaitsDoNothing) {
    clsDevice *d = switchUnitPanelOnly();
    PanelEvents events(panelOf(d));
    QCheckBox *rf = box(d, "chkRF", 101);
    // The second click is set for 250 ms, halfway through the wait from 0 to 500, so it arrives
    // while the first click is still being handled. If it were taken, the box would end unchecked
    // or RF would be switched more than once.
    vclock->at(250, [&] { click(rf); });
    click(rf);
    // All supplies were off here, so the RF click powers the three in the order of the mains box,
    // then waits before channel 8.
    EXPECT_EQ(events.take(), QStringList({"Switch 3 1 @0", "Switch 1 1 @0", "Switch 2 1 @0", "Switch 8 1 @500"}));
    EXPECT_TRUE(rf->isChecked());
}

TEST_F(PanelControlsTest, TheDevicesStatesAreShownWithoutRequests) {
    clsDevice *d = add("S1", mod_SwitchUnit, dev_SWITCH);
    PanelEvents events(panelOf(d));
    // The array is indexed by channel and starts as zeros, so channels not named below are off.
    std::array<qint32, 11> states{};
    states[HP34970Channel_MainsAmp] = states[HP34970Channel_MainsNRVDPmeter] = 1;
    states[HP34970Channel_MainsSMTGenerator] = states[HP34970Channel_RFVirtual] = 1;
    // Showing a state changes the check boxes from code. Those changes must not go out as
    // requests, or the device would be told to switch what it has just reported.
    panelOf(d)->ShowSwitchStates(states);
    EXPECT_TRUE(events.take().isEmpty());
    EXPECT_TRUE(box(d, "chkMains")->isChecked());
    EXPECT_TRUE(box(d, "chkRF", 101)->isChecked());
    EXPECT_EQ(image(d->Form()->windowIcon()), image(kxGlobals::GetIconImageList().icon("mainsON")));
}

// ---- The device's handling of the panel's events -------------------------------------------------

TEST_F(PanelControlsTest, NestedModeRequestsPassOnlyFromTheSetUp) {
    clsDevice *d = add("V1");
    frmDevice *p = panelOf(d);
    bool nested = false;
    // While the mode change is handled, the rack reports the new type.
    QObject::connect(&rack, &colGPIBDevices::DeviceListChanged, p, [&] {
        if (nested)
            return;
        // Set before the requests below, because a request that is taken reports through this same
        // signal and would otherwise enter the handler again without end.
        nested = true;
        // Of the two requests made inside the change, the second decides the result: the device
        // ends in mod_GeneratorI, neither in 99 nor in the mod_GeneratorV asked for outside.
        emit p->NextMode(99);
        emit p->NextMode(3);
    });
    emit p->NextMode(mod_GeneratorV);
    EXPECT_TRUE(nested);
    EXPECT_EQ(d->mode(), mod_GeneratorI);
}

TEST_F(PanelControlsTest, NextValuesWrapAround) {
    // The device starts in units_T, which differs from the expected units_DC, so a request that
    // was simply ignored would fail. The second half starts from dev_TP042AKelpo for the same
    // reason.
    clsDevice *watch = add("W1", mod_StopWatch, dev_Auxiliary, units_T);
    emit panelOf(watch)->NextMeterUnits(-1);
    EXPECT_EQ(watch->Units(), units_DC);

    clsDevice *stream = add("T1", mod_TstreamerDirect, dev_TP042AKelpo, units_T);
    emit panelOf(stream)->NextDeviceType(-1);
    EXPECT_EQ(stream->DeviceType(), dev_Generic);
}

TEST_F(PanelControlsTest, AccuracyIsClampedAndShown) {
    clsDevice *d = add("V1");
    // 5 lies above the range and ends at acc_Fast, -1 lies below and ends at acc_Slow, and 1
    // passes unchanged. Each step asks for a setting other than the one before, so a stale value
    // shows.
    for (const auto &[asked, stored, letter] :
         {std::tuple{5, acc_Fast, "F"}, std::tuple{-1, acc_Slow, "S"}, std::tuple{1, acc_Medium, "M"}}) {
        emit panelOf(d)->AccuracyChanged(asked);
        EXPECT_EQ(d->Accuracy(), stored) << asked;
        EXPECT_EQ(edit(d, "txtAccuracy")->text(), letter);
    }
}

TEST_F(PanelControlsTest, AnAddressChangeAsksTheNewInstrumentOnce) {
    bus.instrument(7).reply("*IDN?", "SIM,DMM7,0,1\n");
    clsDevice *d = add("V1");
    auto *list = ctl<QComboBox>(d, "cmbGPIBAdr");
    // Address 5 is asked for through the list and again by raising the event itself; neither may
    // send a query.
    list->setCurrentIndex(list->findText("5"));
    emit panelOf(d)->GPIBAdrChanged(5);
    EXPECT_TRUE(bus.instrument(5).received().isEmpty());

    list->setCurrentIndex(list->findText("7"));
    EXPECT_EQ(d->GPIBAdr(), 7);
    // One query, although choosing the entry changes both the list and the device. The answer
    // becomes the window title without its line end.
    EXPECT_EQ(bus.instrument(7).received(), QList<QByteArray>({"*IDN?"}));
    EXPECT_EQ(d->Form()->windowTitle(), "SIM,DMM7,0,1");
    EXPECT_EQ(list->currentText(), "7");
}

TEST_F(PanelControlsTest, OptionEventsSetTheDevicesProperties) {
    clsDevice *d = add("P1", mod_Pmeter, dev_NRVD, units_PowerW);
    frmDevice *p = panelOf(d);
    emit p->OptionChanged(devopt_EMCchannel_B_Reverse, true, nullValue());
    ASSERT_EQ(d->EMCChannelNRVD(), channrvd_B_Reverse);
    // The channel follows from the option's number and not from the flag: with false, channel A
    // forward is still selected.
    emit p->OptionChanged(devopt_EMCchannel_A_Forward, false, nullValue());
    EXPECT_EQ(d->EMCChannelNRVD(), channrvd_A_Forward);

    // A repeat count given as empty is stored as 1.
    emit p->OptionChanged(devopt_RepeatCount, true, emptyValue());
    EXPECT_EQ(d->RepeatCount(), 1);
    // The factor is kept as a whole number, so 7.4 becomes 7. The tolerance below is kept as the
    // text it came as: "2m" is not turned into 0.002.
    emit p->OptionChanged(devopt_FeedbackFactor, true, 7.4f);
    EXPECT_EQ(d->FeedbackFactor(), 7);
    emit p->OptionChanged(devopt_FeedbackTolerance, true, QStringLiteral("2m"));
    EXPECT_EQ(d->FeedBackTolerance(), QVariant(QStringLiteral("2m")));

    // A period that does not fit the device's 16 bits is refused with its box.
    emit p->OptionChanged(devopt_AutoReadOut, true, 40000.0f);
    // The largest 16-bit value is 32767, so 40000 ends in error 6. It is shown in a message and
    // does not travel back to the code that raised the event.
    EXPECT_EQ(prompter.msgBoxTexts().last(), "6: Overflow");
}

// ---- Value boxes ------------------------------------------------------------------------------

TEST_F(PanelControlsTest, GeneratorValueIsNormalisedAndSentWithTheLimit) {
    clsDevice *d = add("G1", mod_GeneratorV);
    PanelEvents events(panelOf(d));
    QLineEdit *value = edit(d, "txtGenValue");
    QLineEdit *limit = edit(d, "txtLimit");
    typeAndEnter(limit, "100m");
    // Enter in the limit box has raised a value event of its own; it is dropped so that the cases
    // below start from an empty list.
    events.take();

    // A suffix can stand in place of the decimal point: "2m5" is 2.5 thousandths, 0.0025. Capital
    // M is a million. Text that is no number, or none at all, gives 0, and a percent sign is
    // dropped without dividing, so "80%" is 80 and not 0.8.
    const struct {
        const char *typed, *shown, *sent;
    } cases[] = {
        {"2m5", "0.0025", "0.0025"}, {"1.5M", "1500000", "1500000"}, {"abc", "0", "0"},
        {"", "0", "0"},              {"80%", "80", "80"},
    };
    for (const auto &c : cases) {
        value->clear();
        QTest::keyClicks(value, c.typed);
        // The empty case types no key, so no edit mark is asked for.
        if (*c.typed) {
            EXPECT_EQ(foreColor(value), vbRed) << c.typed;
        }
        pressEnter(value);
        EXPECT_EQ(value->text(), c.shown) << c.typed;
        // One event for each Enter, with the limit box's "100m" sent along as 0.1.
        EXPECT_EQ(events.take(), QStringList({QStringLiteral("Value %1 0.1").arg(c.sent)})) << c.typed;
    }

    // Enter in the limit box sends the generator box's value again.
    typeAndEnter(value, "3");
    events.take();
    limit->clear();
    QTest::keyClicks(limit, "5");
    // Red marks text that has been typed but not yet entered; Enter brings the normal colour back.
    EXPECT_EQ(foreColor(limit), vbRed);
    pressEnter(limit);
    EXPECT_EQ(events.take(), QStringList({"Value 3 5"}));
    EXPECT_EQ(foreColor(limit), vbWindowText);
}

TEST_F(PanelControlsTest, ModulationFrequencyChosenOrTyped) {
    clsDevice *d = add("F1", mod_GeneratorF, dev_SMT, units_Freq);
    PanelEvents events(panelOf(d));
    auto *type = ctl<QComboBox>(d, "cmbModulation");
    auto *frequency = ctl<QComboBox>(d, "cmbGenValueModF");
    QLineEdit *depth = edit(d, "txtGenValueModProc");
    // AM on a device without modulation: the device starts it at 1 kHz and 80 %.
    type->setCurrentIndex(type->findText("AM"));
    // The event carries zeros for frequency and depth, while the boxes read 1000 and 80
    // afterwards. Those figures therefore come back from the device and are not what the panel
    // sent.
    EXPECT_EQ(events.take(), QStringList({"Modulation 2 0 0"}));
    EXPECT_EQ(d->GeneratorFModulationType(), smtmodul_AM);
    EXPECT_EQ(frequency->currentText(), "1000");
    EXPECT_EQ(depth->text(), "80");

    // A chosen entry is sent as it reads; the list keeps its text until the
    // device shows the value.
    frequency->setCurrentIndex(1);
    // Qt raises activated for a user's choice and not for setCurrentIndex, so the test raises it.
    // The single event expected below also shows that the index change alone sends nothing.
    emit frequency->activated(1);
    EXPECT_EQ(frequency->currentText(), "1k");
    EXPECT_EQ(events.take(), QStringList({"Modulation 2 1000 80"}));
    frequency->setCurrentIndex(3);
    emit frequency->activated(3);
    EXPECT_EQ(events.take(), QStringList({"Modulation 2 15000 80"}));
    EXPECT_EQ(d->GeneratorFModulationFrequency(), 15000);

    // Typing goes to the combo box's inner line edit, but the colour mark is read from the combo
    // box itself. Unlike a chosen entry, typed text is normalised on Enter: "3k" becomes 3000.
    frequency->lineEdit()->clear();
    QTest::keyClicks(frequency->lineEdit(), "3k");
    EXPECT_EQ(foreColor(frequency), vbRed);
    pressEnter(frequency->lineEdit());
    EXPECT_EQ(frequency->currentText(), "3000");
    EXPECT_EQ(events.take(), QStringList({"Modulation 2 3000 80"}));
    EXPECT_EQ(foreColor(frequency), vbWindowText);
    EXPECT_EQ(d->GeneratorFModulationFrequency(), 3000);

    // A depth with a percent sign is no whole number.
    depth->setText("80%");
    pressEnter(frequency->lineEdit());
    // Enter in the frequency box sends type, frequency and depth together. The depth goes out as 0
    // here, whereas the generator value box reads the same "80%" as 80.
    EXPECT_EQ(events.take(), QStringList({"Modulation 2 3000 0"}));
    typeAndEnter(depth, "2.5");
    // The depth is sent as a whole number, and the half does not round up: 2.5 goes out as 2.
    EXPECT_EQ(events.take(), QStringList({"Modulation 2 3000 2"}));
}

TEST_F(PanelControlsTest, TheThermalStreamInputsAreLockedWhileItsEventRuns) {
    clsDevice *d = add("T1", mod_TstreamerDirect, dev_TP042AKelpo, units_T);
    frmDevice *p = panelOf(d);
    QLineEdit *setPoint = edit(d, "txtTP042Value");
    QStringList during;
    // The handler runs while the panel is still inside its Enter handling, so it sees the locked
    // state. Qt lets it take just the first of the signal's arguments.
    QObject::connect(p, &frmDevice::GeneratedValueChanged, p, [&](const QVariant &v) {
        during << QStringLiteral("%1 %2 %3 %4 %5")
                      .arg(v.toString())
                      .arg(setPoint->isReadOnly())
                      .arg(box(d, "chkTP042Apolarity")->isEnabled())
                      .arg(ctl<QComboBox>(d, "cmbTP042AVgen")->isEnabled())
                      .arg(ctl<QComboBox>(d, "cmbTP042AAmeter")->isEnabled());
        pressEnter(setPoint);  // a second Enter meanwhile does nothing
    });
    typeAndEnter(setPoint, "25");
    // The value, then read-only on and three inputs disabled. The list has a single entry because
    // the nested Enter raised no second event; otherwise the handler would have added another
    // line.
    EXPECT_EQ(during, QStringList({"25 1 0 0 0"}));
    EXPECT_FALSE(setPoint->isReadOnly());
    EXPECT_TRUE(box(d, "chkTP042Apolarity")->isEnabled());
    EXPECT_TRUE(ctl<QComboBox>(d, "cmbTP042AAmeter")->isEnabled());
}

TEST_F(PanelControlsTest, GPIBDirectBoxes) {
    bus.instrument(5).reply("*IDN?", "SIM\n");
    clsDevice *d = add("D1", mod_GPIBDirectMeter, dev_Auxiliary);
    PanelEvents events(panelOf(d));
    // Drops the calls made while the device was added, so the search for ibrd below covers the
    // command alone.
    bus.clearCalls();
    typeAndEnter(edit(d, "txtGPIBDirectMeterCommand"), "CONF:VOLT");
    // Mode 0 writes without reading: ibrd, the NI-488 read call, must not appear. Mode 1, raised
    // by hand below, writes and then puts the instrument's answer into the response, without its
    // line end.
    EXPECT_EQ(events.take(), QStringList({"Direct 0 CONF:VOLT"}));
    EXPECT_EQ(bus.instrument(5).received(), QList<QByteArray>({"CONF:VOLT"}));
    EXPECT_FALSE(bus.niCalls.join(' ').contains("ibrd")) << bus.niCalls.join('\n').toStdString();
    QString response;
    emit panelOf(d)->GPIBDirectRequest(1, "*IDN?", response);
    EXPECT_EQ(response, "SIM");

    clsDevice *w = add("D2", mod_GPIBDirectGenerator, dev_Auxiliary);
    PanelEvents writes(panelOf(w));
    edit(w, "txtLimit")->setText("1");
    typeAndEnter(edit(w, "txtGPIBDirectGeneratorValue"), "4k7");
    pressEnter(edit(w, "txtGPIBDirectGeneratorCommand"));
    QTest::mouseClick(ctl<QPushButton>(w, "cmdGPIBDirectWrite"), Qt::LeftButton);
    // Enter in the value box, Enter in the command box and the Write button all send the value,
    // "4k7" read as 4700, with the limit 1. Filling the limit box by setText adds no line.
    EXPECT_EQ(writes.take(), QStringList({"Value 4700 1", "Value 4700 1", "Value 4700 1"}));
}

TEST_F(PanelControlsTest, ReadButtonsAskForAReading) {
    // The device reads its meter for each: on the clock of the tests.
    useVirtualClock();
    bus.instrument(5).reply(":READ?", "1\n");
    clsDevice *d = add("V1");
    PanelEvents events(panelOf(d));
    // The array gives three of the four expected lines and the direct-read button the fourth.
    // click() acts on an enabled button even when it is not visible.
    for (QObject *b : kx::ctrlArray(d->Form(), "cmdRead"))
        static_cast<QPushButton *>(b)->click();
    ctl<QPushButton>(d, "cmdGPIBDirectRead")->click();
    EXPECT_EQ(events.take(), QStringList({"Read", "Read", "Read", "Read"}));
}

TEST_F(PanelControlsTest, ToleranceLabelSwapsPercentAndAbsolute) {
    clsDevice *d = add("P1", mod_generatorP, dev_SMT, units_PowerW);
    PanelEvents events(panelOf(d));
    auto *label = ctl<QLabel>(d, "lblTolerance");
    QLineEdit *tolerance = edit(d, "txtTolerance");
    edit(d, "txtGenValue")->setText("10");
    tolerance->setText("0.5");

    // The tolerance is taken relative to the generator value: 0.5 of 10 is 5 %. The second double
    // click goes back, 5 % of 10 being 0.5.
    QTest::mouseDClick(label, Qt::LeftButton);
    EXPECT_EQ(label->text(), "%");
    EXPECT_EQ(tolerance->text(), "5");
    QTest::mouseDClick(label, Qt::LeftButton);
    EXPECT_EQ(label->text(), "diff");
    EXPECT_EQ(tolerance->text(), "0.5");
    // Option 15 carries the new kind in its flag: 1 for percent, 0 for an absolute difference.
    EXPECT_EQ(events.take(), QStringList({"Option 15 1 0", "Option 15 0 0"}));

    // There is no percentage of zero, so the number stays at 0.5 while the label still changes and
    // the device is told of the new kind.
    edit(d, "txtGenValue")->setText("0");
    QTest::mouseDClick(label, Qt::LeftButton);
    EXPECT_EQ(tolerance->text(), "0.5");
    EXPECT_EQ(label->text(), "%");
    EXPECT_EQ(d->FeedBackTolerancePercent(), QVariant(true));
}

// The tolerance converts with the same figures in every locale, the boxes
// typed with "," or "." and with or without Enter: 0.1 W of 1.234 W is 8.10 %.
// The tolerance box then shows its number with "." as the generator box does,
// and its Enter hands the device that number.
TEST_F(PanelControlsTest, ToleranceConvertsAlikeInEveryLocale) {
    // The two flags say whether Enter follows the typing, as the conversion must read typed text
    // that was never entered. percent is the expected figure.
    struct Case { const char *gen; bool genEnter; const char *tolerance; bool toleranceEnter; double percent; };
    // For example, 0.15 of 1.5 is 10 %, and with "2m5" read as 0.0025 a tolerance of 0.0001 is 4
    // %.
    const Case cases[] = {
        {"1,234", true, "0,1", false, 0.1 / 1.234 * 100}, {"1,234", true, "0,1", true, 0.1 / 1.234 * 100},
        {"1.234", false, "0.1", true, 0.1 / 1.234 * 100}, {"1,5", false, "0,15", false, 10},
        {"10", true, "0,5", true, 5},                     {"2m5", true, "0,0001", true, 4},
    };
    // Counts on across the locales, so each case gets a device with an id of its own.
    int n = 0;
    for (const QLocale &locale : test::numberLocales()) {
        const test::UserLocale user(locale);
        for (const Case &c : cases) {
            const std::string what = locale.name().toStdString() + " " + c.gen + " " + c.tolerance;
            clsDevice *d = add(QStringLiteral("P%1").arg(++n), mod_generatorP, dev_SMT, units_PowerW);
            auto *label = ctl<QLabel>(d, "lblTolerance");
            QLineEdit *gen = edit(d, "txtGenValue");
            QLineEdit *tolerance = edit(d, "txtTolerance");
            gen->clear();
            QTest::keyClicks(gen, QLatin1String(c.gen));
            if (c.genEnter)
                pressEnter(gen);
            tolerance->clear();
            QTest::keyClicks(tolerance, QLatin1String(c.tolerance));
            if (c.toleranceEnter)
                pressEnter(tolerance);

            QTest::mouseDClick(label, Qt::LeftButton);
            ASSERT_EQ(label->text(), "%") << what;
            EXPECT_FALSE(tolerance->text().contains(',')) << what << ": " << tolerance->text().toStdString();
            EXPECT_NEAR(tolerance->text().toDouble(), c.percent, c.percent * 1e-9)
                << what << ": " << tolerance->text().toStdString();
            // Enter hands the device the percentage. It is compared more loosely than the box,
            // 1e-6 against 1e-9, because the device keeps a single-precision number.
            pressEnter(tolerance);
            EXPECT_NEAR(d->FeedBackTolerance().toDouble(), c.percent, c.percent * 1e-6) << what;
            EXPECT_EQ(d->FeedBackTolerancePercent(), QVariant(true)) << what;

            QTest::mouseDClick(label, Qt::LeftButton);
            EXPECT_EQ(label->text(), "diff") << what;
            // The device shows back the single it keeps.
            const double typed = UtiLib::ParseEngValue(QLatin1String(c.tolerance)).toDouble();
            EXPECT_NEAR(tolerance->text().toDouble(), typed, typed * 1e-6)
                << what << ": " << tolerance->text().toStdString();
        }
    }
}

TEST_F(PanelControlsTest, CtrlCCopiesTheWholeReading) {
    clsDevice *d = add("V1");
    QLineEdit *value = edit(d, "txtValue");
    value->setText("1.234567");
    // The old text makes an untouched clipboard visible. Nothing is selected in the box, so the
    // line edit's own copy would leave "old" in place.
    QApplication::clipboard()->setText("old");
    QTest::keyPress(value, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyClick(value, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "1.234567");
}

// ---- Links --------------------------------------------------------------------------------------

TEST_F(PanelControlsTest, APressInTheHostAndAReleaseOverTheSourceBoxLinks) {
    clsDevice *d = add("M1", mod_GenericMeter, dev_Auxiliary);
    PanelEvents events(panelOf(d));
    HostWindow commander;
    commander.show();
    QLineEdit *source = edit(d, "txtGenReadSource");

    // The press puts the field into the holder through the window's event filter, and the release
    // over the box takes it from there. No drag is run.
    QTest::mousePress(commander.field, Qt::LeftButton);
    QTest::mouseRelease(source, Qt::LeftButton);
    EXPECT_EQ(events.take(), QStringList({"Source txtSpeed"}));
    EXPECT_EQ(d->GenericSourceControl(), commander.field);
    EXPECT_EQ(source->text(), "Commander/Motor speed");
    EXPECT_EQ(host.events, QStringList({"ControlDropped M1 txtSpeed"}));

    // A left click on the box alone does nothing, even with a control held.
    QTest::mouseClick(source, Qt::LeftButton);
    EXPECT_TRUE(events.take().isEmpty());

    QTest::mouseDClick(source, Qt::LeftButton);
    // The field may still be in the holder at this point, so the release that ends a double click
    // must not link it again: the one event expected is the unlinking.
    QTest::mouseRelease(source, Qt::LeftButton);
    EXPECT_EQ(events.take(), QStringList({"Source none"}));
    EXPECT_EQ(d->GenericSourceControl(), nullptr);
    EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 0);
}

TEST_F(PanelControlsTest, AnEmptyHolderWarnsOnTheSourceAndReleasesTheTarget) {
    clsDevice *m = add("M1", mod_GenericMeter, dev_Auxiliary);
    clsDevice *g = add("G1", mod_BinValueGenerator, dev_Auxiliary);
    HostWindow commander;
    // Linked beforehand so that its release can be seen, and before the recorder exists so that it
    // adds no line.
    g->setGenericTargetControl(commander.field);
    kxGlobals::SetDragDropCtrl(nullptr);
    PanelEvents meter(panelOf(m)), generator(panelOf(g));

    // Without a control in the holder, a release over the source box shows a message and raises no
    // event. Over the target box below, the same release means unlinking.
    QTest::mouseRelease(edit(m, "txtGenReadSource"), Qt::LeftButton);
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList({"No object dragged under cursor"}));
    EXPECT_TRUE(meter.take().isEmpty());

    QTest::mouseRelease(edit(g, "txtBinValTarget"), Qt::LeftButton);
    EXPECT_EQ(generator.take(), QStringList({"Target none"}));
    EXPECT_EQ(g->GenericTargetControl(), nullptr);
}

TEST_F(PanelControlsTest, DropsOnTheLinkBoxes) {
    clsDevice *m = add("M1", mod_GenericMeter, dev_Auxiliary);
    clsDevice *g = add("G1", mod_BinValueGenerator, dev_Auxiliary);
    HostWindow commander;
    PanelEvents meter(panelOf(m)), generator(panelOf(g));
    const auto drop = [](QLineEdit *target) {
        // The data may live on the stack because sendEvent returns after the event has been
        // handled.
        QMimeData mime;
        mime.setText("txtSpeed");
        // Qt delivers a drop to the widget that took the drag's entry.
        QDragEnterEvent enter(QPoint(5, 5), Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent e(QPointF(5, 5), Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    };
    // A drop from outside the program names no source: the holder's control comes.
    ControlDragDrop::holdDragged(commander.field, false);
    drop(edit(g, "txtBinValTarget"));
    EXPECT_EQ(generator.take(), QStringList({"Target txtSpeed"}));
    EXPECT_EQ(g->GenericTargetControl(), commander.field);

    // The dropped text still reads "txtSpeed", yet nothing is linked: the text does not name a
    // control, and with the holder empty the source box warns as it does for a release.
    kxGlobals::SetDragDropCtrl(nullptr);
    drop(edit(m, "txtGenReadSource"));
    EXPECT_TRUE(meter.take().isEmpty());
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList({"No object dragged under cursor"}));
}
