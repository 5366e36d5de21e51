// The device panel's layout by device type, mode and unit, and the device's
// handling of the panel's mode, unit and type requests.
#include "DeviceTestSupport.h"

#include "core/services/kxGlobals.h"
#include "kxImageList.h"

#include <QComboBox>
#include <QGroupBox>
#include <QSignalSpy>

using namespace kx;

namespace {

// Only frames listed here are looked at by shownFrame, and their order is the order of its result.
// A frame missing from this list could show next to the expected one without any test noticing, so
// a new frame of the panel has to be added here as well. The range editor's frRanges is not among
// them; tests ask for it by name.
const char *const kFrames[] = {"frMeter", "frGenericMeter", "frGenerator", "frGeneratorF", "frTP042A",
                               "frGPIBDirectRead", "frGPIBDirectWrite", "frStopWatch", "frSwitchUnit",
                               "frBinValueGenerator"};

} // namespace

// The static helpers turn the state of named controls on the device's form into strings, lists and
// numbers, so that a test can compare a whole menu or the whole set of frames with one expected
// value.
class PanelLayoutTest : public test::DeviceTest {
protected:
    // Joins the names of the visible frames with commas. Comparing the result with a single name
    // therefore proves two things: that frame shows, and no other listed one does. Two frames at
    // once would give "frMeter,frGenerator", and none gives an empty string.
    static QString shownFrame(clsDevice *d) {
        QStringList shown;
        for (const char *f : kFrames)
            if (visible(ctl(d, f)))
                shown << f;
        return shown.join(',');
    }
    // Collects the entries' own indexes, not their positions in the array, because the arrays
    // stand for enum values and the tests compare with those. The comparison is by order too, so
    // the expected lists follow the order of ctrlArray.
    static QList<int> enabledEntries(clsDevice *d, const char *array) {
        QList<int> out;
        for (QObject *e : kx::ctrlArray(d->Form(), array))
            if (enabled(e))
                out << kx::ctrlIndex(e);
        return out;
    }
    // Stops at the first checked entry and gives -1 when none is checked, a value that no expected
    // entry uses.
    static int checkedEntry(clsDevice *d, const char *array) {
        for (QObject *e : kx::ctrlArray(d->Form(), array))
            if (checked(e))
                return kx::ctrlIndex(e);
        return -1;
    }
};

// Each row asks for a mode and unit and states the ones the device settles on, since a type may
// refuse what it is given. For example dev_SMT asked for mod_Voltmeter in units_DC ends in
// mod_GeneratorF with units_Freq, and every later check of the row is about that final state.
TEST_F(PanelLayoutTest, TypesModesAndUnits) {
    struct Case {
        const char *name;
        enumSupportedDevices type;
        enumMode mode;
        enumUnits unit;
        // After the set-up:
        enumMode mode2;
        // Differs from the requested unit even where the mode is kept: dev_SMT in mod_generatorP
        // with units_DC moves on to units_PowerdB.
        enumUnits unit2;
        const char *frame;
        QList<int> modesEnabled, unitsEnabled;
        // Not always an entry that is enabled, nor one to be derived from the mode alone: the
        // Keithley row expects entry 12 checked while only 0, 1, 5 and 6 are enabled, and
        // mod_ThermoGenerator and mod_TstreamerDirect both expect entry 10.
        int modeChecked;
        QString unitCaption;  // of the mode's unit label
        bool accuracyShown;
    };
    const Case cases[] = {
        {"generic voltmeter AC", dev_Generic, mod_Voltmeter, units_AC, mod_Voltmeter, units_AC, "frMeter",
         {0, 1, 5, 6}, {0, 1, 2}, 0, "[~V]", true},
        {"Keithley voltmeter", dev_Keithley2400, mod_Voltmeter, units_DC, mod_Voltmeter, units_DC, "frMeter",
         {0, 1, 5, 6}, {0, 1}, 0, "[=V]", false},
        {"Keithley keeps GPIB direct read", dev_Keithley2400, mod_GPIBDirectMeter, units_DC, mod_GPIBDirectMeter,
         units_DC, "frGPIBDirectRead", {0, 1, 5, 6}, {0, 1}, 12, "", false},
        {"SMT power generator in DC", dev_SMT, mod_generatorP, units_DC, mod_generatorP, units_PowerdB, "frGenerator",
         {8, 9}, {4, 5}, 9, "[dB]", false},
        {"SMT frequency generator in DC", dev_SMT, mod_GeneratorF, units_DC, mod_GeneratorF, units_Freq,
         "frGeneratorF", {8, 9}, {3}, 8, "[Hz]", false},
        {"SMT in a meter mode", dev_SMT, mod_Voltmeter, units_DC, mod_GeneratorF, units_Freq, "frGeneratorF", {8, 9},
         {3}, 8, "[Hz]", false},
        {"NRVD", dev_NRVD, mod_Pmeter, units_DC, mod_Pmeter, units_PowerW, "frMeter", {3}, {4, 5}, 3, "[W]", false},
        {"switch unit", dev_SWITCH, mod_SwitchUnit, units_AC, mod_SwitchUnit, units_AC, "frSwitchUnit", {13}, {}, 13,
         "", false},
        {"special device", dev_Auxiliary, mod_StopWatch, units_T, mod_StopWatch, units_T, "frStopWatch",
         {2, 7, 11, 12, 15}, {}, 11, "", false},
        {"thermal stream", dev_TS2500, mod_Voltmeter, units_DC, mod_ThermoGenerator, units_T, "frGenerator", {4, 10},
         {6}, 10, "[C]", false},
        // Entry 14 is hidden, and a hidden menu entry is never enabled.
        {"TP042A in its direct mode", dev_TP042AKelpo, mod_TstreamerDirect, units_T, mod_TstreamerDirect, units_T,
         "frTP042A", {}, {6}, 10, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clsDevice *d = add("D", c.mode, c.type, c.unit);
        frmDevice *p = panelOf(d);
        // The device and its panel each answer for mode and units. Both are asked, because a
        // request that was corrected during the set-up has to reach both sides.
        EXPECT_EQ(d->mode(), c.mode2);
        EXPECT_EQ(d->Units(), c.unit2);
        EXPECT_EQ(p->Mode(), c.mode2);
        EXPECT_EQ(p->Units(), c.unit2);
        EXPECT_EQ(shownFrame(d), c.frame);
        EXPECT_EQ(enabledEntries(d, "mnuModes"), c.modesEnabled);
        EXPECT_EQ(enabledEntries(d, "mnuUnits"), c.unitsEnabled);
        EXPECT_EQ(checkedEntry(d, "mnuModes"), c.modeChecked);
        // The entries of the device menu are numbered by the type's enum value, so the cast gives
        // the expected index directly.
        EXPECT_EQ(checkedEntry(d, "mnuDevices"), int(c.type));
        // The unit label depends on the frame in use. The frequency generator is asked for first
        // because it has a label of its own, apart from the one the other generators share.
        const char *unitLabel = c.mode2 == mod_GeneratorF ? "lblGenUnitsF"
            : d->IsGenerator()                            ? "lblGenUnits"
                                                          : "lblMeterUnits";
        // With an empty expected caption the label is not looked at, as modes such as the stop
        // watch have no unit label to compare. The device's own literal below is still required to
        // be empty.
        if (!c.unitCaption.isEmpty()) {
            EXPECT_EQ(caption(ctl(d, unitLabel)), c.unitCaption);
        }
        EXPECT_EQ(d->GetUnitsLiteral(), c.unitCaption);
        EXPECT_EQ(visible(ctl(d, "scrlAccuracy")), c.accuracyShown);
        EXPECT_EQ(visible(ctl(d, "txtAccuracy")), c.accuracyShown);
        // Every row uses the id "D" again, so the device has to leave the rack before the next
        // add. Running the events here keeps what the removal left queued out of the next row.
        rack.Remove("D");
        processEvents();
    }
}

// A correction made by the set-up is raised as a request of 100 plus the wanted value, which tells
// it apart from a menu's plain value. For dev_SMT in mod_Voltmeter the panel raises NextMode(108),
// mode 8, and then NextMeterUnits(103), unit 3.
TEST_F(PanelLayoutTest, SetUpRequestsCarryOneHundredAndTheValue) {
    struct Case {
        enumSupportedDevices type;
        enumMode mode;
        enumUnits unit;
        // The requests expected in the order raised. An empty list means that the type takes the
        // given value as it is, and a repeated request would fail the comparison as well.
        QList<qint32> nextMode, nextUnits;
    } cases[] = {
        {dev_SMT, mod_generatorP, units_DC, {}, {105}},
        {dev_SMT, mod_GeneratorF, units_DC, {}, {103}},
        {dev_SMT, mod_Voltmeter, units_DC, {108}, {103}},
        {dev_Keithley2400, mod_GPIBDirectMeter, units_DC, {}, {}},
        {dev_SWITCH, mod_SwitchUnit, units_AC, {}, {}},
        {dev_Auxiliary, mod_Voltmeter, units_DC, {107}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.type));
        // The device starts as a plain voltmeter so that its panel exists and can be listened to
        // before the set-up under test. Requests raised within add itself would come too early for
        // the connections below.
        clsDevice *d = add("D", mod_Voltmeter, dev_Generic);
        frmDevice *p = panelOf(d);
        QList<qint32> modes, units;
        // The panel is the context object, so the connections end with it.
        QObject::connect(p, &frmDevice::NextMode, p, [&](qint32 n) { modes << n; });
        QObject::connect(p, &frmDevice::NextMeterUnits, p, [&](qint32 n) { units << n; });
        // Runs the set-up a second time on the same device, now with the row's type, mode and
        // unit. The lists hold only what this call raises.
        d->Init(nullptr, nullptr, c.mode, "D", 5, acc_Slow, "D", c.type, c.unit);
        EXPECT_EQ(modes, c.nextMode);
        EXPECT_EQ(units, c.nextUnits);
        rack.Remove("D");
        processEvents();
    }
}

// One device goes through all the rows in turn, so a row also shows that the menus and the address
// box come back or go away after the mode before it. The units menu, for instance, shows for
// mod_Voltmeter, is hidden for mod_GenericMeter and has to return for mod_Pmeter.
TEST_F(PanelLayoutTest, WhatEachModeShows) {
    struct Case {
        enumMode mode;
        QList<int> options;
        QStringList extra;  // extra controls shown
        bool unitsMenu, rangesMenu, address;
        const char *icon;
    } cases[] = {
        {mod_Voltmeter, {0, 1, 2, 3, 5, 6, 7, 11}, {}, true, true, true, "sinewave"},
        {mod_GenericMeter, {0, 2, 3, 4, 5, 6, 7, 11}, {}, false, true, false, "sinewave"},
        {mod_Pmeter, {0, 2, 3, 5, 6, 7, 8, 9, 11}, {"lblChannelNRVD"}, true, true, true, "emc"},
        {mod_ThermoMeter, {0, 2, 3, 5, 6, 7, 11}, {"lblTempControl"}, true, true, true, "Temperature"},
        {mod_GeneratorV, {1, 2, 5, 6, 7, 13}, {"txtLimit", "lblLimit"}, false, true, true, "sinewave"},
        // The tolerance boxes show only with a feedback meter chosen.
        {mod_generatorP, {2, 5, 6, 7, 13}, {}, true, true, true, "emc"},
        {mod_StopWatch, {2, 5, 6, 7}, {}, false, false, false, "stopwatch"},
        {mod_GPIBDirectMeter, {2, 5, 6, 7, 11}, {}, false, true, true, "GPIB"},
        {mod_SwitchUnit, {2, 5, 6, 7}, {}, false, false, true, "mainsON"},
        {mod_GPIBDirectGenerator, {2, 5, 6, 7, 13}, {}, false, true, true, "GPIB"},
    };
    // A type without a table row keeps whatever mode it is given.
    clsDevice *d = add("D", mod_Voltmeter, enumSupportedDevices(9));
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.mode));
        d->setMode(c.mode);
        // The option list leaves out the hidden tolerance entry (14).
        QList<int> options = enabledEntries(d, "mnuOptions");
        // The entry for the returned value is taken out too, as the table makes no statement about
        // it.
        options.removeAll(devopt_RepeatReturnValue);
        options.removeAll(devopt_FeedbackTolerance);
        EXPECT_EQ(options, c.options);
        // Only the presence of the named controls is checked here.
        for (const QString &name : c.extra)
            EXPECT_TRUE(visible(ctl(d, name.toLatin1()))) << name.toStdString();
        EXPECT_EQ(visible(ctl(d, "mnuUnit")), c.unitsMenu);
        EXPECT_EQ(visible(ctl(d, "mnuRange")), c.rangesMenu);
        EXPECT_EQ(visible(ctl(d, "cmbGPIBAdr")), c.address);
        // The icon is compared as an image, since a window icon does not tell under which key it
        // was taken from the list. QImage compares size and pixels, so the picture has to pass
        // through the icon unscaled.
        const QImage icon = d->Form()->windowIcon().pixmap(16, 16).toImage();
        EXPECT_EQ(icon, kxGlobals::GetIconImageList().picture(QLatin1String(c.icon)).toImage());
    }
    // A mode that none of the rows uses: the panel then shows no frame at all and hides both
    // menus, instead of keeping those of the last row.
    d->setMode(enumMode(16));
    EXPECT_EQ(shownFrame(d), "");
    EXPECT_FALSE(visible(ctl(d, "mnuUnit")));
    EXPECT_FALSE(visible(ctl(d, "mnuRange")));
}

// These are static functions on plain numbers and need no device. In modes 0 and 1 the unit picks
// the caption, and one that does not fit gives an empty text, as {0, 3} does. Modes 4 and 8 have a
// fixed caption whatever the unit: {8, 1} is "[Hz]". An unknown mode such as -1 gives an empty
// text.
TEST_F(PanelLayoutTest, UnitCaptions) {
    struct Case {
        int mode, unit;
        QString caption;
    } cases[] = {
        {0, 0, "[=V]"}, {0, 1, "[~V]"}, {0, 2, "[%V]"}, {0, 3, ""},    {1, 0, "[=A]"},  {1, 2, "[%A]"},
        {3, 0, ""},     {3, 4, "[W]"},  {9, 5, "[dB]"}, {4, 0, "[C]"}, {10, 6, "[C]"}, {8, 1, "[Hz]"},
        {5, 0, ""},     {12, 0, ""},    {-1, 0, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(frmDevice::GetUnitsCaption(c.mode, c.unit), c.caption) << c.mode << ' ' << c.unit;
    // The first argument is the value looked for and the rest are the candidates: 7 is found among
    // 1 and 7, but not among 1 to 6.
    EXPECT_TRUE(frmDevice::IsInShortList(7, 1, 7));
    EXPECT_FALSE(frmDevice::IsInShortList(7, 1, 2, 3, 4, 5, 6));
    EXPECT_TRUE(frmDevice::IsInList(12, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12));
}

// Adding the device fills the address lists once, and the renames make the panel set itself up
// again. Lists filled without being emptied first would grow by 31 each time, to 62 after the
// first repeat. The 31 entries are the GPIB primary addresses 0 to 30.
TEST_F(PanelLayoutTest, AddressListsHoldThirtyOneEntriesAfterRepeatedSetUps) {
    clsDevice *d = add("D");
    for (int i = 0; i < 3; ++i)
        d->setDeviceName(QStringLiteral("Name %1").arg(i));
    QList<QObject *> lists{ctl(d, "cmbGPIBAdr")};
    lists += kx::ctrlArray(d->Form(), "cmbGPIBAdrSwitch");
    // One list for the device's own address and three for the switch unit.
    ASSERT_EQ(lists.size(), 4);
    for (QObject *l : lists) {
        // An ASSERT, because entry 30 is read below and exists only in a full list.
        ASSERT_EQ(kx::listCount(l), 31);
        EXPECT_EQ(kx::getCtrlProperty(l, "List", 0).toString(), "0");
        EXPECT_EQ(kx::getCtrlProperty(l, "List", 30).toString(), "30");
    }
}

// The setter takes the address first and then the channel, and the channel decides the box:
// address 3 for the SMT generator's mains shows in box 0, address 1 for the amplifier's in box 1.
// HP34970Channel_RFVirtual has no box, so the 9 set for it is dropped and reading it back gives 0.
TEST_F(PanelLayoutTest, SwitchAddressBoxesByChannel) {
    clsDevice *d = add("SW", mod_SwitchUnit, dev_SWITCH);
    frmDevice *p = panelOf(d);
    p->SetGPIBAdrSwitch(3, HP34970Channel_MainsSMTGenerator);
    p->SetGPIBAdrSwitch(1, HP34970Channel_MainsAmp);
    p->SetGPIBAdrSwitch(2, HP34970Channel_MainsNRVDPmeter);
    p->SetGPIBAdrSwitch(9, HP34970Channel_RFVirtual);
    EXPECT_EQ(prop(ctl(d, "cmbGPIBAdrSwitch", 0), "Text").toString(), "3");
    EXPECT_EQ(prop(ctl(d, "cmbGPIBAdrSwitch", 1), "Text").toString(), "1");
    EXPECT_EQ(p->GetGPIBAdrSwitch(HP34970Channel_MainsNRVDPmeter).toInt(), 2);
    EXPECT_EQ(p->GetGPIBAdrSwitch(HP34970Channel_RFVirtual).toInt(), 0);
}

// The three requests share one rule: a value from 0 up is taken as it is, and -1 steps on from the
// current one. The steps build on each other, so their order matters. From units_T the next unit
// is units_DC, which shows that the stepping goes round to the start.
TEST_F(PanelLayoutTest, MenuRequestsStepModesUnitsAndTypes) {
    // Taken before the device is added, so that the record at address 5 covers the whole test.
    sim::SimGpibInstrument &instrument = bus.instrument(5);
    clsDevice *d = add("D", mod_StopWatch, dev_Auxiliary, units_T);
    frmDevice *p = panelOf(d);
    // From the menu: the entry's value.
    ctl<QAction>(d, "mnuModes", mod_GPIBDirectMeter)->trigger();
    EXPECT_EQ(d->mode(), mod_GPIBDirectMeter);
    // For this type the device's name changes along with the mode.
    EXPECT_EQ(d->DeviceName(), "GPIB Direct Meter");
    // -1 is the next value in turn.
    emit p->NextMeterUnits(-1);
    EXPECT_EQ(d->Units(), units_DC);
    // A change of type brings its own mode with it. The step after dev_TP042AKelpo goes round to
    // dev_Generic and so to mod_Voltmeter, and dev_NRVD brings mod_Pmeter in watts.
    d->setDeviceType(dev_TP042AKelpo);
    EXPECT_EQ(d->mode(), mod_TstreamerDirect);
    emit p->NextDeviceType(-1);
    EXPECT_EQ(d->DeviceType(), dev_Generic);
    EXPECT_EQ(d->mode(), mod_Voltmeter);
    ctl<QAction>(d, "mnuDevices", dev_NRVD)->trigger();
    EXPECT_EQ(d->DeviceType(), dev_NRVD);
    EXPECT_EQ(d->mode(), mod_Pmeter);
    EXPECT_EQ(d->Units(), units_PowerW);
    // Nothing went to the instrument but the power meter's set-up.
    ASSERT_EQ(instrument.received().size(), 13);
    // The count is asserted before this line because first() needs a list that is not empty.
    EXPECT_EQ(instrument.received().first(), "DISP:ANN:AMPL DUAL");
}

// While the device handles one mode request it drops a plain second one, but accepts one that
// carries the set-up's mark of 100. Here 99 is 100 plus -1, "the next mode": the request for
// mod_Pmeter is under way, mod_GeneratorV is dropped, and 99 moves on to mod_ThermoMeter.
TEST_F(PanelLayoutTest, NestedModeRequestsNeedTheSetUpMark) {
    // A type without a table row keeps the modes it is given.
    clsDevice *d = add("D", mod_Voltmeter, enumSupportedDevices(9));
    frmDevice *p = panelOf(d);
    QList<int> modes;
    bool once = false;
    // The rack hears of the mode change while the device handles the request.
    QObject::connect(&rack, &colGPIBDevices::DeviceListChanged, p, [&] {
        // Every mode seen on the way is kept, so that even a short visit to mod_GeneratorV would
        // show up, not just a wrong final mode.
        modes << d->mode();
        // The accepted request changes the mode and so leads back into this handler. The flag is
        // set before the requests go out, which keeps them from being raised again without end.
        if (!once) {
            once = true;
            emit p->NextMode(mod_GeneratorV);  // ignored
            emit p->NextMode(99);              // the next mode, from the set-up
        }
    });
    // The signal is delivered directly, so the nested requests are done when this line returns.
    emit p->NextMode(mod_Pmeter);
    EXPECT_FALSE(modes.contains(mod_GeneratorV));
    EXPECT_EQ(d->mode(), mod_ThermoMeter);
    EXPECT_EQ(p->Mode(), mod_ThermoMeter);
}

// The icon list is shared by the whole program. It is replaced by an empty one just for the add
// and put back before the first check, so that a failed expectation leaves the other tests their
// icons.
TEST_F(PanelLayoutTest, AMissingIconEndsTheSetUpWithAnError) {
    kx::ImageList &icons = kxGlobals::GetIconImageList();
    const kx::ImageList saved = icons;
    icons = kx::ImageList();
    long err = test::errorOf([&] { add("D"); });
    icons = saved;
    EXPECT_EQ(err, 35601);
    // The device that could not be set up is not kept under its id.
    EXPECT_FALSE(rack.Exists("D"));
    // The same id can be used again at once, and the count of 1 shows that the failed attempt left
    // no entry behind.
    ASSERT_NE(add("D"), nullptr);
    EXPECT_EQ(rack.Count(), 1);
}

// The key given to Add is the number of the menu entry: range "2" fills entry 2, while entry 1
// keeps its placeholder. Setting both limits to 0 makes the range an empty one, and after Flush it
// is gone from the collection and from the menu.
TEST_F(PanelLayoutTest, RangesMenuFollowsTheRanges) {
    clsDevice *d = add("D");
    d->Ranges()->Add("2", "Out of spec", rangeseverity_RegisterAndNextSweep, 0, 5, false);
    EXPECT_EQ(caption(ctl(d, "mnuRanges", 1)), "1:(not used)");
    EXPECT_EQ(caption(ctl(d, "mnuRanges", 2)), "2:Out of spec, RegisterAndNextSweep, [0..5], False, Triggered=False");
    d->Ranges()->Item("2")->SetLimits(0, 0);
    d->Flush();
    EXPECT_EQ(d->Ranges()->Count(), 0);
    EXPECT_EQ(caption(ctl(d, "mnuRanges", 2)), "2:(not used)");
    // Changing ranges from code does not open the editor.
    EXPECT_FALSE(visible(ctl(d, "frRanges")));
}

// The range editor lies over the device's frame: none of the frame's controls
// may show through it.
TEST_F(PanelLayoutTest, RangeEditorHidesWhatLiesUnderIt) {
    clsDevice *d = add("D");
    frmDevice *p = panelOf(d);
    // The panel has to be on show, since isVisible is false for a child of a hidden window.
    p->show();
    p->ShowRangeEditor(true);
    auto *editor = p->findChild<QGroupBox *>(QStringLiteral("frRanges"));
    ASSERT_TRUE(editor && editor->isVisible());
    // The focus in the editor, where hiding what lies under it cannot move it.
    editor->findChild<QComboBox *>(QStringLiteral("cmbRangeDescription"))->setFocus();
    QCoreApplication::processEvents();
    // What the user sees there: the editor's parent painted with all its children.
    auto seen = [editor] { return editor->parentWidget()->grab(editor->geometry()).toImage(); };
    // The first picture, taken with the frame's controls still in place under the editor.
    const QImage over = seen();

    // The same editor with nothing under it.
    QList<QWidget *> hidden;
    // Siblings share the parent's coordinates, so their rectangles can be compared directly. Only
    // controls that are visible now are hidden and remembered, which lets the end of the test show
    // just these again.
    for (QObject *o : editor->parentWidget()->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (w && w != editor && w->isVisible() && w->geometry().intersects(editor->geometry())) {
            w->hide();
            hidden << w;
        }
    }
    // Without an overlap both pictures would be the same for no reason, and the comparison below
    // would prove nothing.
    ASSERT_FALSE(hidden.isEmpty()) << "nothing lies under the editor";
    QCoreApplication::processEvents();
    EXPECT_EQ(seen(), over);
    for (QWidget *w : hidden)
        w->show();
    p->ShowRangeEditor(false);
}
