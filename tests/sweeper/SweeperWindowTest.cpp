// The sweeper window offscreen through its public class: windows made and
// replaced, its boxes, menus and buttons clicked, its settings and presets, the
// grid's column formats, and a sweep run from the window on the virtual clock.
#include "SweepTestSupport.h"
#include "kxFullDisk.h"
#include "kxLocales.h"
#include "kxTestFiles.h"

#include "RunHaltCtrl.h"
#include "clsSaveLoadSettings.h"
#include "clsSweeper.h"
#include "kxTextFile.h"
#include "kxControls.h"
#include "kxCtrlProps.h"
#include "sweeper/SweepFormats.h"
#include "sweeper/frmSweeper.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlTableModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <iterator>

using namespace sweeptest;

namespace {

// Shared fixture: a simulated bus, a device core, a rack and the sweeper facade, made anew for
// each test. Members are destroyed in reverse order of declaration, so the scripted instruments,
// which are built on the rack, go before it. A new member that refers to another belongs below it.
class SweeperWindow : public kx::test::KxTest {
protected:
    kx::sim::SimGpibBus bus;
    clsGPIBCore core;
    colGPIBDevices rack;
    std::unique_ptr<clsSweeper> sweeper;
    // The engine gets this as a raw pointer from init(), so the fixture keeps the object alive for
    // as long as a window may still run a sweep or report its end.
    std::unique_ptr<ScriptedInstruments> instruments;

    // The virtual clock is switched on before the facade exists, so the window and its engine are
    // created under it. The core is initialised before the rack, which takes a pointer to it.
    void SetUp() override {
        useVirtualClock();
        core.GPIBInit();
        rack.Init(&core);
        sweeper = std::make_unique<clsSweeper>();
    }
    void TearDown() override {
        // The facade goes first, while core, rack and instruments are still alive, because
        // unloading a window can write its settings and cancel its sweep. The deferred deletes are
        // then flushed so no widget outlives the test.
        sweeper.reset();
        endDeferred();
    }
    // Objects released with deleteLater() wait for an event loop that the test body never returns
    // to. Sending the DeferredDelete events by hand destroys them at a known point.
    static void endDeferred() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Makes a window in the test's temporary folder and swaps the engine's instruments for
    // scripted ones that log their calls. Tests that call SweeperInit directly skip the swap, so a
    // sweep in such a window would not be logged. Returns null when the facade has no window.
    frmSweeper *init(bool visible = true) {
        sweeper->SweeperInit(&core, &rack, visible, tempDir.path());
        frmSweeper *w = current();
        if (w && w->Engine()) {
            instruments = std::make_unique<ScriptedInstruments>(rack);
            w->Engine()->SetInstruments(instruments.get());
        }
        return w;
    }
    // Meters A and B in the rack and in the table, which holds one row.
    frmSweeper *twoMetersWithARow() {
        // The meters enter the rack before the window is made, so the selectors already list them.
        // Choosing each one then adds its results column, and only after that can the row with
        // values for A and B be appended.
        rack.Add(&core, mod_Voltmeter, "A", 5);
        rack.Add(&core, mod_Voltmeter, "B", 6);
        frmSweeper *w = init();
        choose(ctl<QComboBox>(w, "cmbY"), "A");
        choose(ctl<QComboBox>(w, "cmbY"), "B");
        EXPECT_TRUE(w->Results()->AppendRow({{"A", "1"}, {"B", "2"}}));
        return w;
    }
    frmSweeper *current() const { return frmSweeper::of(*sweeper); }
    // With a negative index the control is found by its object name, otherwise as an element of a
    // control array, such as txtStart with 0 for the outer cycle and 1 for the inner one. A
    // missing control or one of another type gives null.
    template <typename T = QWidget>
    static T *ctl(frmSweeper *w, const char *name, int index = -1) {
        QObject *o = index < 0 ? w->findChild<QObject *>(QLatin1String(name))
                               : kx::ctrlArrayElement(w, QLatin1String(name), index);
        return qobject_cast<T *>(o);
    }
    static QAction *option(frmSweeper *w, int i) { return ctl<QAction>(w, "mnuOptions", i); }
    // Selecting the old text first makes the keys replace it. Real key presses also raise
    // textEdited, which setText() does not, so this takes the same path as a user's typing.
    static void type(QLineEdit *box, const QString &text) {
        box->selectAll();
        QTest::keyClicks(box, text);
    }
    static qint32 foreColor(QObject *c) { return kx::getCtrlProperty(c, "ForeColor").toInt(); }
    // Picks a device in a selector as a user does, by the keyboard.
    static void choose(QComboBox *selector, const QString &id) {
        const int i = selector->findText(id);
        // A fatal assertion leaves only this helper, not the test that called it. Tests that
        // cannot go on without the choice check HasFailure() afterwards.
        ASSERT_GE(i, 0) << id.toStdString();
        selector->setFocus();
        // Starts one entry above the target and lets the Down key make the last move, since a
        // change by key emits activated() while setCurrentIndex() alone does not. For an entry at
        // 1 the index goes to 0 and the key to 1; for the first entry it starts at -1, nothing
        // selected.
        selector->setCurrentIndex(i - 1);
        QTest::keyClick(selector, Qt::Key_Down);
        ASSERT_EQ(selector->currentText(), id);
    }
    QStringList fields(frmSweeper *w) const { return w->Results()->Fields(); }
    // Reads the rows through the database connection, not through the grid, so the checks hold for
    // what is stored. The id column is left out: a table with id and A gives one value per row.
    QList<QStringList> rows(frmSweeper *w) const { return rowsOf(w->Database()->Conn()); }
    // The settings file a window writes when it unloads. The leading dot makes it a hidden file on
    // Unix, so directory listings need QDir::Hidden to see it.
    QString defaultFile() const { return tempPath(".frmSweeper_default.kxC"); }
    // The inner generator Gi stepped from 0 to 9 with the meter M, started on the window's engine.
    frmSweeper *startInnerSweep() {
        rack.Add(&core, mod_GeneratorV, "Gi", 6);
        rack.Add(&core, mod_Voltmeter, "M", 7);
        frmSweeper *w = init();
        choose(ctl<QComboBox>(w, "cmbSrc", 1), "Gi");
        choose(ctl<QComboBox>(w, "cmbY"), "M");
        // With the default start 0 and step 1 this gives ten points, enough for a test to
        // interrupt the sweep after one or two readings and still find it running.
        ctl<QLineEdit>(w, "txtFinish", 1)->setText("9");
        // Started on the engine directly, without the run button, so the caller gets the window
        // back with the sweep already begun.
        w->Engine()->Run();
        return w;
    }
};

} // namespace

// The facade follows its current window only; the one it let go is released.
TEST_F(SweeperWindow, SecondInitReplacesTheFirstWindow) {
    // The spy watches the facade from before the first window exists, so a request raised while
    // one window replaces the other would be counted too.
    QSignalSpy unload(sweeper.get(), &clsSweeper::UnloadRequest);
    sweeper->SweeperInit(&core, &rack, true, tempDir.path());
    // QPointer turns null when its object is destroyed, which lets the test see that the replaced
    // window is really gone and not merely hidden.
    QPointer<frmSweeper> first = current();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    sweeper->SweeperInit(&core, &rack, false, tempDir.path());
    endDeferred();
    EXPECT_FALSE(first);
    frmSweeper *second = current();
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->isVisible());  // shown once, hidden again
    EXPECT_EQ(unload.count(), 0);

    sweeper->SweeperShow();
    EXPECT_TRUE(second->isVisible());
    // The close box hides and asks once; the window stays, its settings unwritten.
    QFile::remove(defaultFile());  // the first window's, written when it unloaded
    // close() returns false because the window refuses the close event: it hides itself and leaves
    // the decision to unload to whoever listens to UnloadRequest.
    EXPECT_FALSE(second->close());
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(unload.count(), 1);
    endDeferred();
    EXPECT_EQ(current(), second);
    EXPECT_FALSE(QFile::exists(defaultFile()));
    sweeper->SweeperShow();
    sweeper->SweeperHide();
    EXPECT_FALSE(second->isVisible());
}

TEST_F(SweeperWindow, ControlsAndDefaults) {
    frmSweeper *w = init();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "kxLib - Sweeper");
    EXPECT_TRUE(QFile::exists(tempPath("Sweeper.db")));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(ctl<QLineEdit>(w, "txtStart", i)->text(), "0");
        EXPECT_EQ(ctl<QLineEdit>(w, "txtStep", i)->text(), "1");
        EXPECT_EQ(ctl<QLineEdit>(w, "txtFinish", i)->text(), "1");
    }
    EXPECT_TRUE(ctl<QCheckBox>(w, "chkSingleSweep")->isChecked());
    EXPECT_TRUE(ctl<QCheckBox>(w, "chkClearBeforeStart")->isChecked());
    EXPECT_FALSE(ctl<QCheckBox>(w, "chkForever")->isChecked());
    // The doubled ampersand is how Qt writes a literal one in a button text; a single one would
    // mark a shortcut key. text() returns it still doubled.
    EXPECT_EQ(ctl<QPushButton>(w, "cmdSweeper", 4)->text(), "Record && next sweep");
    EXPECT_EQ(ctl<QComboBox>(w, "cmbPreset")->count(), 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(option(w, i)->isChecked());
    // This entry depends on one of the two before it. Both are unchecked in a new window, so it
    // starts disabled.
    EXPECT_FALSE(option(w, 2)->isEnabled());
    EXPECT_EQ(ctl<QLineEdit>(w, "txtDelay")->text(), "200");
    EXPECT_EQ(ctl<QLineEdit>(w, "txtDelayNextSweep")->text(), "100");
    EXPECT_EQ(prompter.count(Asked::MsgBox), 0);
}

TEST_F(SweeperWindow, DelaysResetOverTheSettingsFileWhileOtherBoxesComeBack) {
    frmSweeper *w = init();
    ctl<QLineEdit>(w, "txtDelay")->setText("500");
    ctl<QLineEdit>(w, "txtDelayNextSweep")->setText("7");
    ctl<QLineEdit>(w, "txtRepeatValueList")->setText("1 2 3");
    // Destroying the facade unloads the window, and that is the moment the settings are written.
    // The next window reads the same folder: the repeat list returns as "1 2 3", while 500 and 7
    // give way to the defaults 200 and 100.
    sweeper.reset();  // unloads: the settings go to the default file
    endDeferred();
    ASSERT_TRUE(QFile::exists(defaultFile()));
    sweeper = std::make_unique<clsSweeper>();
    w = init();
    EXPECT_EQ(ctl<QLineEdit>(w, "txtDelay")->text(), "200");
    EXPECT_EQ(ctl<QLineEdit>(w, "txtDelayNextSweep")->text(), "100");
    EXPECT_EQ(ctl<QLineEdit>(w, "txtRepeatValueList")->text(), "1 2 3");
}

TEST_F(SweeperWindow, ValueBoxesRedUntilEnter) {
    frmSweeper *w = init();
    auto *start = ctl<QLineEdit>(w, "txtStart", 1);
    EXPECT_EQ(foreColor(start), kx::vbWindowText);
    // Typed text is only a proposal and shows red. Return parses it, writes back the plain number
    // and restores the colour: "1k" becomes 1000.
    type(start, "1k");
    EXPECT_EQ(foreColor(start), kx::vbRed);
    QTest::keyClick(start, Qt::Key_Return);
    EXPECT_EQ(start->text(), "1000");
    EXPECT_EQ(foreColor(start), kx::vbWindowText);
    struct Case { const char *typed, *confirmed; };
    // Covers how the parser reads a box. In "2m5" the prefix stands where the decimal point would,
    // so it is 2.5 times 0.001, or 0.0025. A comma counts as a decimal mark, and text without a
    // number becomes 0 instead of keeping the old value.
    for (const Case &c : {Case{"2m5", "0.0025"}, Case{"-3.5e-3", "-0.0035"}, Case{"volt", "0"}, Case{"1,5", "1.5"}}) {
        auto *step = ctl<QLineEdit>(w, "txtStep", 1);
        type(step, c.typed);
        QTest::keyClick(step, Qt::Key_Return);
        EXPECT_EQ(step->text(), c.confirmed) << c.typed;
    }
    // A step the sweep writes is unconfirmed too.
    w->SetStepText(1, "-0.5");
    EXPECT_EQ(foreColor(ctl<QLineEdit>(w, "txtStep", 1)), kx::vbRed);
}

TEST_F(SweeperWindow, RepeatValuesSwitchTheTopCycleBoxes) {
    frmSweeper *w = init();
    auto *repeat = ctl<QCheckBox>(w, "chkSingleSweep");
    auto *list = ctl<QLineEdit>(w, "txtRepeatValueList");
    EXPECT_TRUE(list->isEnabled());
    EXPECT_FALSE(ctl<QLineEdit>(w, "txtStart", 0)->isEnabled());
    // A check box reacts only over its indicator and label, not over the empty rest of its width.
    // The click therefore goes near the left edge, where the indicator is, and not to the centre,
    // which is the default.
    QTest::mouseClick(repeat, Qt::LeftButton, {}, QPoint(5, repeat->height() / 2));
    EXPECT_FALSE(repeat->isChecked());
    EXPECT_FALSE(list->isEnabled());
    for (const char *name : {"txtStart", "txtStep", "txtFinish"})
        EXPECT_TRUE(ctl<QLineEdit>(w, name, 0)->isEnabled()) << name;
    // Index 1 is the inner cycle, which the repeat list does not replace, so its boxes stay
    // enabled whichever way the check box stands.
    EXPECT_TRUE(ctl<QLineEdit>(w, "txtStart", 1)->isEnabled());
}

TEST_F(SweeperWindow, RecordOptionsExcludeEachOtherAndCarryTheRangeColumns) {
    rack.Add(&core, mod_Voltmeter, "A", 5);
    rack.Add(&core, mod_GeneratorV, "G", 6);
    frmSweeper *w = init();
    choose(ctl<QComboBox>(w, "cmbY"), "A");
    choose(ctl<QComboBox>(w, "cmbSrc", 1), "G");
    ASSERT_EQ(fields(w), (QStringList{"id", "A", "G"}));

    // Switching on either of the first two entries adds one Range_ column for each device column,
    // after the existing ones. Moving from one entry to the other keeps these columns, since both
    // need them.
    option(w, 0)->trigger();
    EXPECT_TRUE(option(w, 0)->isChecked());
    EXPECT_TRUE(option(w, 2)->isEnabled());
    EXPECT_EQ(fields(w), (QStringList{"id", "A", "G", "Range_A", "Range_G"}));
    option(w, 1)->trigger();
    EXPECT_FALSE(option(w, 0)->isChecked());
    EXPECT_TRUE(option(w, 1)->isChecked());
    EXPECT_TRUE(option(w, 2)->isEnabled());
    EXPECT_EQ(fields(w), (QStringList{"id", "A", "G", "Range_A", "Range_G"}));
    // Triggering the checked entry clears it, so the pair may both be off, unlike a radio group.
    // With neither on, the dependent third entry is disabled again and the Range_ columns are
    // dropped.
    option(w, 1)->trigger();
    EXPECT_FALSE(option(w, 1)->isChecked());
    EXPECT_FALSE(option(w, 2)->isEnabled());
    EXPECT_EQ(fields(w), (QStringList{"id", "A", "G"}));

    // SetOption sets the mark and nothing else.
    w->SetOption(swpopt_LastInRangeOnly, true);
    EXPECT_TRUE(option(w, 1)->isChecked());
    EXPECT_EQ(fields(w), (QStringList{"id", "A", "G"}));
    w->SetOption(swpopt_RecordAtLeastLast, true);
    EXPECT_FALSE(option(w, 2)->isChecked());
}

TEST_F(SweeperWindow, UnloadAndNewInitKeepRowsAndColumns) {
    // The space in the name is deliberate: the name goes into the settings file without quotes and
    // still has to come back as one column.
    rack.Add(&core, mod_Voltmeter, "U 1", 5);
    frmSweeper *w = init();
    choose(ctl<QComboBox>(w, "cmbY"), "U 1");
    ASSERT_TRUE(w->Results()->AppendRow({{"U 1", "1.5"}}));
    ASSERT_TRUE(w->Results()->AppendRow({{"U 1", "2.5"}}));
    sweeper->SweeperInit(&core, &rack, true, tempDir.path());  // the first window unloads
    endDeferred();
    w = current();
    ASSERT_TRUE(w);
    EXPECT_EQ(fields(w), (QStringList{"id", "U 1"}));
    EXPECT_EQ(rows(w), (QList<QStringList>{{"1.5"}, {"2.5"}}));
    const QStringList file = kx::splitLines(kx::readAnsiFile(defaultFile()));
    const qsizetype at = file.indexOf("[#dgrSweeper]");
    ASSERT_GE(at, 0);
    // The four lines are the section's header, one line for each column including id, and the
    // empty line that closes the section. The name is everything between ADD COLUMN and the type,
    // so "U 1" needs no quoting.
    EXPECT_EQ(file.mid(at, 4), (QStringList{"[#dgrSweeper]", "ALTER TABLE GraphData ADD COLUMN id TEXT(25)",
                                            "ALTER TABLE GraphData ADD COLUMN U 1 TEXT(25)", ""}));
}

TEST_F(SweeperWindow, GridSectionLinesOnlyNameColumns) {
    init();
    // The window has to be gone before the test edits its database and settings file; unloading is
    // also what writes the settings file that is edited below.
    sweeper.reset();
    endDeferred();
    {
        // The block ends this second connection before a new window opens the same database.
        // Execute() returns a valid value when something went wrong, hence the checks for an
        // invalid one.
        clsDB db;
        db.Init(tempDir.path());
        ASSERT_FALSE(db.Execute("ALTER TABLE GraphData ADD COLUMN A TEXT(25)").isValid());
        ASSERT_FALSE(db.Execute("INSERT INTO GraphData (A) VALUES ('kept')").isValid());
    }
    QStringList file = kx::splitLines(kx::readAnsiFile(defaultFile()));
    const qsizetype at = file.indexOf("[#dgrSweeper]");
    ASSERT_GE(at, 0);
    // The section last in the file, its last line without an empty one after it.
    file = file.mid(0, at + 1);
    // The section looks like SQL but is only read as a list of column names. B is accepted in
    // lower case, with extra spaces and another size, and quotes may be part of a name. The DROP
    // and DELETE lines do nothing, and the C line is refused whole because a second statement
    // follows it.
    const QStringList section = {"ALTER TABLE GraphData ADD COLUMN id TEXT(25)",
                                 "alter table graphdata add column  B  text(40)", "DROP TABLE GraphData",
                                 "ALTER TABLE GraphData ADD COLUMN C TEXT(25); DROP TABLE FormatData",
                                 "DELETE FROM GraphData", "ALTER TABLE GraphData ADD COLUMN it's \"D\" TEXT(25)"};
    ASSERT_TRUE(kx::writeAnsiFileAtomic(defaultFile(), kx::joinLines(file + section, false)).ok);
    sweeper = std::make_unique<clsSweeper>();
    frmSweeper *w = init();
    ASSERT_TRUE(w);
    // Column A is not named in the section but was in the table already, so it stays with its row.
    // The new columns are added after it and are empty in that row.
    EXPECT_EQ(fields(w), (QStringList{"id", "A", "B", "it's \"D\""}));
    EXPECT_EQ(rows(w), (QList<QStringList>{{"kept", "", ""}}));
    EXPECT_TRUE(w->Database()->HasTable("FormatData"));
}

TEST_F(SweeperWindow, PresetsAreFilePairsAndCancelledDialogsChangeNothing) {
    rack.Add(&core, mod_Voltmeter, "M", 5);
    frmSweeper *w = init();
    // Forgets the boxes and dialogs recorded so far, so the counts below start from zero. With no
    // answer queued, a file dialog counts as cancelled.
    prompter.clear();
    choose(ctl<QComboBox>(w, "cmbY"), "M");
    ctl<QLineEdit>(w, "txtRepeatValueList")->setText("4 5");

    // Cancelled: no file, no change.
    ctl<QAction>(w, "mnuSweeper_Save")->trigger();
    ctl<QAction>(w, "mnuSweeper_Load")->trigger();
    EXPECT_EQ(prompter.count(Asked::FileDialog), 2);
    EXPECT_EQ(prompter.count(Asked::MsgBox), 0);
    EXPECT_EQ(ctl<QComboBox>(w, "cmbY")->count(), 1);
    // Hidden files are listed on purpose: they would include the default settings file, which does
    // not exist yet because no window has unloaded.
    EXPECT_TRUE(QDir(tempDir.path()).entryList({"*.kxC", "*.kxD"}, QDir::Files | QDir::Hidden).isEmpty());

    // Saved: the window's file under the chosen name; the rack's file beside it.
    prompter.answerFile(tempPath("bench"));
    ctl<QAction>(w, "mnuSweeper_Save")->trigger();
    ASSERT_TRUE(QFile::exists(tempPath("bench.kxC")));
    // Remembered as a base for the later counts, because the rack either writes its file or
    // reports in one box that it could not, and the test accepts both.
    const int boxesAfterSave = prompter.count(Asked::MsgBox);
    EXPECT_TRUE(QFile::exists(tempPath("bench.kxD")) || boxesAfterSave == 1);

    // Loaded into a table with rows: asked first; Cancel keeps everything.
    ASSERT_TRUE(w->Results()->AppendRow({{"M", "9"}}));
    ctl<QLineEdit>(w, "txtRepeatValueList")->setText("changed");
    prompter.answerFile(tempPath("bench.kxC"));
    // Answers are queued before the action, since the question is raised and answered while
    // trigger() is still running.
    prompter.answerMsgBox(kx::vbCancel);
    ctl<QAction>(w, "mnuSweeper_Load")->trigger();
    ASSERT_EQ(prompter.count(Asked::MsgBox), boxesAfterSave + 1);
    // The second button of OK and Cancel is Cancel, so pressing Enter without reading keeps the
    // table and its rows.
    EXPECT_EQ(prompter.last()->style, kx::vbOKCancel | kx::vbQuestion | kx::vbDefaultButton2);
    EXPECT_EQ(ctl<QLineEdit>(w, "txtRepeatValueList")->text(), "changed");
    EXPECT_EQ(rows(w).size(), 1);

    // OK: the controls come back and the table is rebuilt with the preset's columns.
    QFile::remove(tempPath("bench.kxD"));
    prompter.answerFile(tempPath("bench.kxC"));
    prompter.answerMsgBox(kx::vbOK);
    ctl<QAction>(w, "mnuSweeper_Load")->trigger();
    EXPECT_EQ(ctl<QLineEdit>(w, "txtRepeatValueList")->text(), "4 5");
    EXPECT_EQ(fields(w), (QStringList{"id", "M"}));
    EXPECT_TRUE(rows(w).isEmpty());
    // Asked again (the rows were kept), and the rack reports its missing file in one box.
    ASSERT_EQ(prompter.count(Asked::MsgBox), boxesAfterSave + 3) << prompter.msgBoxTexts().join('|').toStdString();
    EXPECT_EQ(prompter.last()->prompt, "53: File not found");
    EXPECT_EQ(prompter.last()->title, "colGPIBDevices/LoadDevices\r\n" + tempPath("bench.kxD"));
}

TEST_F(SweeperWindow, APresetWithADeviceNamedBeyondTheCodePageComesBack) {
    // A Cyrillic word together with a Greek letter, chosen so that the name does not fit the code
    // page.
    const QString meter = QStringLiteral("Напряжение \u03a9");
    rack.Add(&core, mod_Voltmeter, meter, 5);
    frmSweeper *w = init();
    choose(ctl<QComboBox>(w, "cmbY"), meter);
    const QString folder = tempPath(QStringLiteral("Измерения"));
    ASSERT_TRUE(QDir().mkpath(folder));
    prompter.clear();
    prompter.answerFile(folder + "/bench");
    ctl<QAction>(w, "mnuSweeper_Save")->trigger();
    EXPECT_EQ(prompter.count(Asked::MsgBox), 0) << prompter.msgBoxTexts().join('|').toStdString();
    // Both files switch to UTF-8 and begin with its byte order mark, EF BB BF, when a name needs
    // it. With plain names they start directly with their header, as the full disk test shows.
    EXPECT_TRUE(kx::test::fileBytes(folder + "/bench.kxC").startsWith("\xEF\xBB\xBF[kxLib Form Settings"));
    EXPECT_TRUE(kx::test::fileBytes(folder + "/bench.kxD").startsWith("\xEF\xBB\xBF\"[kxLib Device Configuration]"));

    // Into a bench without the device (its column dropped as asked): the
    // rack's file brings it back, the window's file its column.
    prompter.answerMsgBox(kx::vbOK);
    rack.Remove(1);
    endDeferred();
    ASSERT_EQ(fields(w), QStringList{"id"});
    prompter.clear();
    prompter.answerFile(folder + "/bench.kxC");
    ctl<QAction>(w, "mnuSweeper_Load")->trigger();
    // No question is expected this time: the table holds no rows that loading could destroy.
    EXPECT_EQ(prompter.count(Asked::MsgBox), 0) << prompter.msgBoxTexts().join('|').toStdString();
    ASSERT_EQ(rack.Count(), 1);
    EXPECT_EQ(rack.Item(1)->DeviceId(), meter);
    EXPECT_EQ(fields(w), (QStringList{"id", meter}));
}

// A preset's two files lie side by side whatever its folders are called: only
// the settings file's extension gives way to the rack's.
TEST_F(SweeperWindow, APresetInAFolderNamedLikeASettingsFile) {
    rack.Add(&core, mod_Voltmeter, "M", 5);
    frmSweeper *w = init();
    choose(ctl<QComboBox>(w, "cmbY"), "M");
    const QString folder = tempPath("presets.kxC.d");
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct {
        const char *chosen, *settings, *devices;
    } cases[] = {
        {"bench", "bench.kxC", "bench.kxD"},
        {"Bench.KXC", "Bench.KXC", "Bench.kxD"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen);
        prompter.clear();
        prompter.answerFile(folder + '/' + c.chosen);
        ctl<QAction>(w, "mnuSweeper_Save")->trigger();
        EXPECT_EQ(prompter.count(Asked::MsgBox), 0) << prompter.msgBoxTexts().join('|').toStdString();
        EXPECT_TRUE(QFile::exists(folder + '/' + c.settings));
        EXPECT_TRUE(kx::test::fileBytes(folder + '/' + c.devices).startsWith("\"[kxLib Device Configuration]"));
        // Replacing .kxC anywhere in the path would turn the folder presets.kxC.d into
        // presets.kxD.d. This folder must not appear.
        EXPECT_FALSE(QFile::exists(tempPath("presets.kxD.d")));

        // Into a bench without the device (its column dropped as asked): the
        // device file beside the settings file brings it back.
        prompter.answerMsgBox(kx::vbOK);
        rack.Remove(1);
        endDeferred();
        prompter.clear();
        prompter.answerFile(folder + '/' + c.settings);
        ctl<QAction>(w, "mnuSweeper_Load")->trigger();
        EXPECT_EQ(prompter.count(Asked::MsgBox), 0) << prompter.msgBoxTexts().join('|').toStdString();
        ASSERT_EQ(rack.Count(), 1);
        EXPECT_EQ(rack.Item(1)->DeviceId(), "M");
        EXPECT_EQ(fields(w), (QStringList{"id", "M"}));
    }
}

TEST_F(SweeperWindow, APresetSavedOnAFullDiskKeepsTheOldFiles) {
    rack.Add(&core, mod_Voltmeter, "M", 5);
    frmSweeper *w = init();
    kx::test::FullDisk disk(tempPath("disk"));
    ctl<QLineEdit>(w, "txtRepeatValueList")->setText("4 5");
    // A first save with room on the disk gives the reference contents that the failed save must
    // leave untouched.
    prompter.answerFile(disk.path("bench"));
    ctl<QAction>(w, "mnuSweeper_Save")->trigger();
    const QByteArray settingsBefore = kx::test::fileBytes(disk.path("bench.kxC"));
    const QByteArray devicesBefore = kx::test::fileBytes(disk.path("bench.kxD"));
    ASSERT_TRUE(settingsBefore.startsWith("[kxLib Form Settings Configuration File]"));
    ASSERT_TRUE(devicesBefore.startsWith("\"[kxLib Device Configuration]"));

    ctl<QLineEdit>(w, "txtRepeatValueList")->setText("changed");
    prompter.clear();
    prompter.answerFile(disk.path("bench.kxC"));
    disk.whileFull([&] { ctl<QAction>(w, "mnuSweeper_Save")->trigger(); });
    // One box for the whole preset: the failed settings file is reported, and no second box
    // follows for the rack's file. Both old files must then be unchanged byte for byte, so the
    // pair still belongs together.
    ASSERT_EQ(prompter.count(Asked::MsgBox), 1) << prompter.msgBoxTexts().join('|').toStdString();
    EXPECT_EQ(prompter.last()->prompt, "ERROR (75) \r\nPath/File access error (" + disk.reason() + ")");
    EXPECT_EQ(prompter.last()->style, kx::vbOKOnly | kx::vbCritical);
    EXPECT_EQ(kx::test::fileBytes(disk.path("bench.kxC")), settingsBefore);
    EXPECT_EQ(kx::test::fileBytes(disk.path("bench.kxD")), devicesBefore);
}

TEST_F(SweeperWindow, ResultButtonsAndColumnRemoval) {
    frmSweeper *w = twoMetersWithARow();
    // The assertions inside the helpers end only those helpers, so the test checks here whether
    // the setup worked before it uses the window.
    ASSERT_FALSE(HasFailure());
    QTest::mouseClick(ctl<QPushButton>(w, "cmdSweeper", 1), Qt::LeftButton);
    // The header gives each name with its unit in brackets, the fields are separated by tabs and
    // each line ends in CRLF. The id column is not copied.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "A [=V]\tB [=V]\r\n1\t2\r\n");
    QTest::mouseClick(ctl<QPushButton>(w, "cmdSweeper", 2), Qt::LeftButton);
    EXPECT_TRUE(rows(w).isEmpty());
    EXPECT_EQ(fields(w), (QStringList{"id", "A", "B"}));
    EXPECT_EQ(ctl<QPushButton>(w, "cmdSweeper", 2)->text(), "Clear Records");

    // A header click asks; Cancel keeps the column, OK drops it.
    auto *grid = ctl<QTableView>(w, "dgrSweeper");
    prompter.clear();
    // The answers are used up in order: the first header click gets Cancel, the second gets OK.
    prompter.answerMsgBox(kx::vbCancel);
    prompter.answerMsgBox(kx::vbOK);
    for (int i = 0; i < 2; ++i) {
        QHeaderView *header = grid->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(2) + header->sectionSize(2) / 2, header->height() / 2));
    }
    ASSERT_EQ(prompter.count(Asked::MsgBox), 2);
    EXPECT_EQ(prompter.last()->prompt, "Column B will be removed from table");
    EXPECT_EQ(fields(w), (QStringList{"id", "A"}));

    QTest::mouseClick(ctl<QPushButton>(w, "cmdSweeper", 3), Qt::LeftButton);
    EXPECT_EQ(fields(w), QStringList{"id"});
}

// A column the user kept after its device left the rack still goes to the
// clipboard, its unit left empty.
TEST_F(SweeperWindow, CopyToClipboardWithAColumnWhoseDeviceLeft) {
    frmSweeper *w = twoMetersWithARow();
    ASSERT_FALSE(HasFailure());
    prompter.clear();
    // Removing the device asks whether to drop its column. Cancel leaves A in the table without a
    // device that could tell its unit.
    prompter.answerMsgBox(kx::vbCancel);
    rack.Remove("A");
    endDeferred();
    ASSERT_EQ(fields(w), (QStringList{"id", "A", "B"}));
    ASSERT_EQ(prompter.count(Asked::MsgBox), 1);

    auto *copy = ctl<QPushButton>(w, "cmdSweeper", 1);
    const QString caption = copy->text();
    QGuiApplication::clipboard()->setText("before");
    // Copying twice shows that the first copy left the button usable. For A the header holds the
    // name and the separating space with nothing after it; the values are copied as usual.
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(copy, Qt::LeftButton);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "A \tB [=V]\r\n1\t2\r\n") << i;
    }
    EXPECT_EQ(prompter.count(Asked::MsgBox), 1) << prompter.msgBoxTexts().join('|').toStdString();
    EXPECT_EQ(copy->text(), caption);
}

TEST_F(SweeperWindow, ColumnFormatMode) {
    rack.Add(&core, mod_Voltmeter, "A", 5);
    frmSweeper *w = init();
    choose(ctl<QComboBox>(w, "cmbY"), "A");
    ASSERT_TRUE(w->Results()->AppendRow({{"A", "1.5"}}));
    w->Results()->Requery();
    auto *grid = ctl<QTableView>(w, "dgrSweeper");
    // A double click on the grid toggles between the results and their formats.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(w->FormatMode());
    // In format mode the grid shows another model, a table whose single row of interest holds one
    // format per results column. The index is looked up by name because the column order of that
    // table is not assumed.
    auto *formats = qobject_cast<QSqlTableModel *>(grid->model());
    ASSERT_TRUE(formats);
    const int column = formats->record().indexOf("A");
    ASSERT_GE(column, 0);
    ASSERT_TRUE(formats->setData(formats->index(0, column), "0.000 V"));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_FALSE(w->FormatMode());
    EXPECT_EQ(w->ColumnFormat("A"), "0.000 V");
    // Taken after the toggle, because the grid has its results model back and indexes of the
    // format model no longer apply. Column 0 is id, so A is at 1.
    const QModelIndex cell = grid->model()->index(0, 1);
    auto *d = dynamic_cast<SweepFormats::ColumnDelegate *>(grid->itemDelegateForIndex(cell));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->displayText(grid->model()->data(cell), QLocale::c()), "1.500 V");
    // Each toggle leaves one format per results column, none behind.
    for (int i = 0; i < 4; ++i)
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_FALSE(w->FormatMode());
    int columnFormats = 0;
    for (QObject *child : grid->children())
        columnFormats += dynamic_cast<SweepFormats::ColumnDelegate *>(child) ? 1 : 0;
    EXPECT_EQ(columnFormats, grid->model()->columnCount());
    EXPECT_TRUE(grid->itemDelegate());  // the grid's own delegate stays
    // The format survives a new window.
    sweeper->SweeperInit(&core, &rack, true, tempDir.path());
    endDeferred();
    EXPECT_EQ(current()->ColumnFormat("A"), "0.000 V");
}

// A reading stored as the user's locale wrote it ("1,234" with a decimal comma)
// shows its value in a formatted column, in every locale and whichever locale
// stored it, with the marks of the locale the grid shows it in ("1.234,50" for
// "#,##0.00" in German, as the system's number format writes it); the table
// keeps the stored text, which an unformatted column shows as it is.
TEST_F(SweeperWindow, FormattedReadingsShowTheirValueInEveryLocale) {
    rack.Add(&core, mod_Voltmeter, "A", 5);
    rack.Add(&core, mod_Voltmeter, "B", 6);
    rack.Add(&core, mod_Voltmeter, "C", 7);
    frmSweeper *w = init();
    choose(ctl<QComboBox>(w, "cmbY"), "A");
    choose(ctl<QComboBox>(w, "cmbY"), "B");
    choose(ctl<QComboBox>(w, "cmbY"), "C");
    // What each column shows in the C locale; a number's "." and "," are the
    // locale's decimal mark and grouping elsewhere.
    struct Case { const char *stored, *shownA, *shownB; bool number; };
    // A single comma or dot counts as the decimal mark, so "1,234" is 1.234 and never 1234. With
    // both marks, as in "1.000,5", the text is not taken as a number and is shown as stored. The
    // value 12.125 gives "12.13", so a half is rounded away from zero.
    const Case cases[] = {
        {"1,234", "1.234 V", "1.23", true},     {"1.234", "1.234 V", "1.23", true},
        {"12,125", "12.125 V", "12.13", true},  {"0,5", "0.500 V", "0.50", true},
        {"0.5", "0.500 V", "0.50", true},       {"-2,5", "-2.500 V", "-2.50", true},
        {"1,5E-07", "0.000 V", "0.00", true},   {"1234,5", "1234.500 V", "1,234.50", true},
        {"-1234567.5", "-1234567.500 V", "-1,234,567.50", true},
        {"3E+20", "300000000000000000000.000 V", "300,000,000,000,000,000,000.00", true},
        {"1.000,5", "1.000,5", "1.000,5", false}, {"abc", "abc", "abc", false},
    };
    // The same text goes into three columns: A and B get different formats below, while C stays
    // without one for comparison.
    for (const Case &c : cases)
        ASSERT_TRUE(w->Results()->AppendRow({{"A", c.stored}, {"B", c.stored}, {"C", c.stored}})) << c.stored;
    w->Results()->Requery();
    auto *grid = ctl<QTableView>(w, "dgrSweeper");
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(w->FormatMode());
    auto *formats = qobject_cast<QSqlTableModel *>(grid->model());
    ASSERT_TRUE(formats);
    ASSERT_TRUE(formats->setData(formats->index(0, formats->record().indexOf("A")), "0.000 V"));
    ASSERT_TRUE(formats->setData(formats->index(0, formats->record().indexOf("B")), "#,##0.00"));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_FALSE(w->FormatMode());
    for (const QLocale &locale : kx::test::numberLocales()) {
        // The locale is in force while this object lives, so it has to exist before the window is
        // made and covers the rest of the pass.
        const kx::test::UserLocale user(locale);
        // The window as a user of that locale opens it.
        sweeper->SweeperInit(&core, &rack, true, tempDir.path());
        endDeferred();
        w = current();
        ASSERT_TRUE(w);
        // The old grid went with the replaced window, so the pointer must be fetched again. The
        // check after it makes sure the new grid really took the locale; otherwise the comparisons
        // would say nothing about it.
        grid = ctl<QTableView>(w, "dgrSweeper");
        ASSERT_EQ(grid->locale().decimalPoint(), locale.decimalPoint());
        // Turns an expected C text into the locale's: "1,234.50" becomes "1.234,50" in German. It
        // maps character by character, because two replacements one after the other would change
        // some marks twice.
        const auto marked = [&locale](const char *shown) {
            QString out;
            for (const QChar ch : QString::fromLatin1(shown))
                out += ch == '.' ? locale.decimalPoint() : ch == ',' ? locale.groupSeparator() : QString(ch);
            return out;
        };
        for (int row = 0; row < int(std::size(cases)); ++row) {
            const Case &c = cases[row];
            const std::string where = std::string(c.stored) + " in " + locale.name().toStdString();
            const QModelIndex a = grid->model()->index(row, 1);
            const QModelIndex b = grid->model()->index(row, 2);
            const QModelIndex plain = grid->model()->index(row, 3);
            // The model still hands out the stored text. Formatting happens only in the delegate,
            // at display time.
            EXPECT_EQ(grid->model()->data(a).toString(), c.stored) << where;
            auto *da = dynamic_cast<SweepFormats::ColumnDelegate *>(grid->itemDelegateForIndex(a));
            auto *db = dynamic_cast<SweepFormats::ColumnDelegate *>(grid->itemDelegateForIndex(b));
            ASSERT_TRUE(da && db);
            EXPECT_EQ(da->displayText(grid->model()->data(a), grid->locale()),
                      c.number ? marked(c.shownA) : QString::fromLatin1(c.shownA)) << where;
            EXPECT_EQ(db->displayText(grid->model()->data(b), grid->locale()),
                      c.number ? marked(c.shownB) : QString::fromLatin1(c.shownB)) << where;
            auto *dplain = qobject_cast<QStyledItemDelegate *>(grid->itemDelegateForIndex(plain));
            ASSERT_TRUE(dplain);
            EXPECT_EQ(dplain->displayText(grid->model()->data(plain), grid->locale()), c.stored) << where;
        }
    }
}

// The grid's caption is shown above it and names what the grid holds.
TEST_F(SweeperWindow, GridCaptionIsShownAndFollowsTheFormatMode) {
    rack.Add(&core, mod_Voltmeter, "A", 5);
    frmSweeper *w = init();
    auto *grid = ctl<QTableView>(w, "dgrSweeper");
    // Collects visible labels whose buddy is the grid. Returning a list lets one comparison catch
    // a missing caption, a hidden one and a second one alike.
    auto shownCaption = [&] {
        QStringList shown;
        for (QLabel *l : w->findChildren<QLabel *>())
            if (l->isVisible() && l->buddy() == grid)
                shown << l->text();
        return shown;
    };
    EXPECT_EQ(shownCaption(), QStringList{"Sweep results"});
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(w->FormatMode());
    EXPECT_EQ(shownCaption(), QStringList{"Column formats"});
    EXPECT_EQ(grid->accessibleName(), "Column formats");
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    // The caption set on leaving format mode is worded differently from the one the window opens
    // with, so the two expected texts are not interchangeable.
    EXPECT_EQ(shownCaption(), QStringList{"Sweeper Results"});
    EXPECT_EQ(grid->accessibleName(), "Sweeper Results");
    // Above the grid, over its width.
    QLabel *caption = nullptr;
    for (QLabel *l : w->findChildren<QLabel *>())
        if (l->buddy() == grid)
            caption = l;
    ASSERT_TRUE(caption);
    // Both geometries are relative to the parent, so the comparison relies on the caption and the
    // grid sharing one.
    EXPECT_LE(caption->geometry().bottom(), grid->geometry().top());
    EXPECT_GE(caption->width(), grid->width() / 2);
}

// A stored text as a results column with the picture shows it in the locale.
static QString formatted(const char *stored, const char *picture, const QLocale &locale) {
    // The delegate needs no grid or model here: the result depends on the picture, the stored text
    // and the locale passed in.
    SweepFormats::ColumnDelegate column;
    column.picture = QString::fromLatin1(picture);
    return column.displayText(QString::fromLatin1(stored), locale);
}

TEST(SweepFormats, Pictures) {
    struct Case { const char *stored, *picture, *want; };
    // A percent sign multiplies by 100, so 0.256 gives 25.6%. E+ writes the exponent's sign
    // always, E- only when it is negative. For 99999 the mantissa 9.9999 rounds up to 10.0, which
    // carries into the exponent as 1.0E+5. A # drops a zero that a 0 would keep, hence ".5", and
    // five zeros pad 12 to 00012.
    const Case cases[] = {
        {"1.23456", "#0.000", "1.235"},
        {"2", "0.00", "2.00"},
        {"-1.5", "0.0", "-1.5"},
        {"1234567.8", "#,##0", "1,234,568"},
        {"0.256", "0.0%", "25.6%"},
        {"1234", "0.00E+00", "1.23E+03"},
        {"0.00123", "0.0E-0", "1.2E-3"},
        {"99999", "0.0E+0", "1.0E+5"},
        {"0.5", "#.##", ".5"},
        {"3", "0 V", "3 V"},
        {"1.5", "\"U=\"0.00", "U=1.50"},
        {"1.5", "", "1.5"},
        {"1.5", "Fixed", "1.5"},           // a named format is not known here
        {"1.5", "0;(0)", "1.5"},           // nor are sections
        {"abc", "0.00", "abc"},            // a text that is no number stays
        {"", "0.00", ""},
        {"12", "00000", "00012"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatted(c.stored, c.picture, QLocale::c()), c.want) << c.stored << " " << c.picture;
}

// The decimal mark and the grouping of a picture are the locale's: the German
// "1.234,50" and the French "1 234,50" for "#,##0.00". Literal text stays.
TEST(SweepFormats, PicturesInTheLocalesMarks) {
    struct Case { const char *stored, *picture; QString de, fr; };
    const QString nnbsp(QChar(0x202F));
    // In the quoted literal "U=1.5, " the dot and the comma stay as they are in both languages,
    // while the number after it becomes 1,50: only marks that come from the picture are
    // translated.
    const Case cases[] = {
        {"1234,5", "#,##0.00", "1.234,50", "1" + nnbsp + "234,50"},
        {"1234567.8", "#,##0", "1.234.568", "1" + nnbsp + "234" + nnbsp + "568"},
        {"0.256", "0.0%", "25,6%", "25,6%"},
        {"1234", "0.00E+00", "1,23E+03", "1,23E+03"},
        {"1.5", "\"U=1.5, \"0.00", "U=1.5, 1,50", "U=1.5, 1,50"},
        {"abc", "#,##0.00", "abc", "abc"},
    };
    const QLocale german(QLocale::German, QLocale::Germany), french(QLocale::French, QLocale::France);
    // The expected French texts are built with the narrow no-break space. The test stops here if
    // Qt's locale data groups with another character, so the cases below do not fail for that
    // reason.
    ASSERT_EQ(french.groupSeparator(), nnbsp);
    for (const Case &c : cases) {
        EXPECT_EQ(formatted(c.stored, c.picture, german), c.de) << c.stored << " " << c.picture;
        EXPECT_EQ(formatted(c.stored, c.picture, french), c.fr) << c.stored << " " << c.picture;
    }
}

// ---- A sweep from the window -----------------------------------------------------------------------

TEST_F(SweeperWindow, SweepFromTheWindowAndRecordNextSweepDuringIt) {
    rack.Add(&core, mod_GeneratorV, "Gt", 5);
    rack.Add(&core, mod_GeneratorV, "Gi", 6);
    rack.Add(&core, mod_Voltmeter, "M", 7);
    frmSweeper *w = init();
    choose(ctl<QComboBox>(w, "cmbSrc", 0), "Gt");
    choose(ctl<QComboBox>(w, "cmbSrc", 1), "Gi");
    choose(ctl<QComboBox>(w, "cmbY"), "M");
    // This also adds three Range_ columns, one per device, which is why the row checked below ends
    // in three empty values.
    option(w, 0)->trigger();  // only points out of range, or skipped by hand
    ctl<QLineEdit>(w, "txtRepeatValueList")->setText("1 2");
    ctl<QLineEdit>(w, "txtFinish", 1)->setText("3");
    auto *run = ctl<RunHaltCtrl>(w, "cmdCtrlSweep");
    QTest::mouseClick(run->findChildren<QToolButton *>().at(0), Qt::LeftButton);
    ASSERT_TRUE(w->Engine()->Timer1->isActive());
    // Two readings mean the points Gi=0 and Gi=1 are done and none has been recorded, since none
    // was out of range.
    ASSERT_TRUE(kx::waitUntil([&] { return instruments->reads["M"] == 2; }, 60000));
    // The button meant for a running sweep: the next point is recorded and the
    // sweep goes on with the next outer value.
    QTest::mouseClick(ctl<QPushButton>(w, "cmdSweeper", 4), Qt::LeftButton);
    EXPECT_FALSE(w->Engine()->CancelRequest);
    ASSERT_TRUE(kx::waitUntil([&] { return !w->Engine()->Running(); }, 600000));
    EXPECT_EQ(ctl<QLineEdit>(w, "txtStatus")->text(), "Finished.");
    // With Gt=1 the sweep stops after Gi=2, the point recorded by hand, and never sets 3. With
    // Gt=2 it goes through the whole range from 0 to 3.
    EXPECT_EQ(instruments->setCalls(), (QStringList{"set Gt=1", "set Gi=0", "set Gi=1", "set Gi=2", "set Gt=2",
                                                    "set Gi=0", "set Gi=1", "set Gi=2", "set Gi=3"}));
    // The single row is the point recorded by hand: Gt=1, Gi=2 and the third reading of M. The
    // pass with Gt=2 adds none.
    EXPECT_EQ(rows(w), (QList<QStringList>{{"1", "2", "M#3", "", "", ""}}));
    EXPECT_TRUE(run->RunEnabled());
    EXPECT_FALSE(run->StopEnabled());
}

TEST_F(SweeperWindow, ClearRecordsDuringASweepCancelsAndClearsNothing) {
    frmSweeper *w = startInnerSweep();
    ASSERT_TRUE(kx::waitUntil([&] { return instruments->reads["M"] == 2; }, 60000));
    // While a sweep runs this button asks for a cancel and does not clear, so the two points
    // already recorded stay in the table.
    QTest::mouseClick(ctl<QPushButton>(w, "cmdSweeper", 2), Qt::LeftButton);
    ASSERT_TRUE(kx::waitUntil([&] { return !w->Engine()->Running(); }, 60000));
    EXPECT_EQ(ctl<QLineEdit>(w, "txtStatus")->text(), "Canceled.");
    EXPECT_EQ(rows(w).size(), 2);
}

// A click taken while a step is under way (its waits let events run) finds the
// step timer stopped; the sweep is running all the same.
TEST_F(SweeperWindow, ClearRecordsDuringAStepCancelsAndClearsNothing) {
    frmSweeper *w = startInnerSweep();
    // The hook runs inside the engine's own step, right after the second reading, so the click is
    // handled before that step returns. The row of this reading is still written, which makes two.
    instruments->afterRead = [&](const QString &id, int n) {
        if (id == "M" && n == 2)
            QTest::mouseClick(ctl<QPushButton>(w, "cmdSweeper", 2), Qt::LeftButton);
    };
    ASSERT_TRUE(kx::waitUntil([&] { return instruments->reads["M"] >= 2 && !w->Engine()->Running(); }, 60000));
    EXPECT_EQ(ctl<QLineEdit>(w, "txtStatus")->text(), "Canceled.");
    EXPECT_EQ(rows(w).size(), 2);
    EXPECT_EQ(ctl<QPushButton>(w, "cmdSweeper", 2)->text(), "Clear Records");
}

// A Forever sweep starts again at once after each pass; the user can stop
// it on every pass.
TEST_F(SweeperWindow, ForeverSweepCanBeStoppedOnEveryPass) {
    rack.Add(&core, mod_GeneratorV, "Gi", 6);
    rack.Add(&core, mod_Voltmeter, "M", 7);
    frmSweeper *w = init();
    choose(ctl<QComboBox>(w, "cmbSrc", 1), "Gi");
    choose(ctl<QComboBox>(w, "cmbY"), "M");
    ctl<QCheckBox>(w, "chkForever")->setChecked(true);
    auto *run = ctl<RunHaltCtrl>(w, "cmdCtrlSweep");
    QTest::mouseClick(run->findChild<QToolButton *>("cmdRun"), Qt::LeftButton);
    // Counting starts at 2 because the second start report proves that the first pass ended and
    // the sweep began again by itself. On each pass the buttons must be back in their running
    // state, or the user could not stop it.
    for (int pass = 2; pass <= 3; ++pass) {
        ASSERT_TRUE(kx::waitUntil([&] { return instruments->reports.count(swp_Start) == pass; }, 600000));
        EXPECT_FALSE(run->RunEnabled()) << pass;
        EXPECT_TRUE(run->PauseEnabled()) << pass;
        EXPECT_TRUE(run->StopEnabled()) << pass;
    }
    QTest::mouseClick(run->findChild<QToolButton *>("cmdStop"), Qt::LeftButton);
    ASSERT_TRUE(kx::waitUntil([&] { return !w->Engine()->Running(); }, 600000));
    EXPECT_EQ(ctl<QLineEdit>(w, "txtStatus")->text(), "Canceled.");
    EXPECT_EQ(instruments->reports.last(), swp_Canceled);
    EXPECT_TRUE(run->RunEnabled());
}

TEST_F(SweeperWindow, ReplacingAWindowEndsItsSweepThroughCancel) {
    startInnerSweep();
    ASSERT_TRUE(kx::waitUntil([&] { return instruments->reads["M"] == 1; }, 60000));
    ScriptedInstruments *old = instruments.release();
    // Holds the instruments until the test ends, so their log can still be read after the window
    // that used them is gone.
    std::unique_ptr<ScriptedInstruments> keep(old);
    sweeper->SweeperInit(&core, &rack, false, tempDir.path());
    // Checked before the deferred deletes run: the cancel is reported during SweeperInit itself,
    // not at some later event.
    EXPECT_EQ(old->reports, (QList<enumSweepStatus>{swp_Start, swp_Canceled}));
    endDeferred();
    const qsizetype calls = old->calls.size();
    // Five seconds of virtual time are far more than the default delay of 200 between points, so a
    // timer left running would have added calls by now.
    vclock->advanceMs(5000);
    processEvents();
    EXPECT_EQ(old->calls.size(), calls);  // no tick of the old window after it went
}

TEST_F(SweeperWindow, RackChangesRefillTheSelectorsAndAskAboutColumns) {
    rack.Add(&core, mod_Voltmeter, "M", 5);
    frmSweeper *w = init();
    choose(ctl<QComboBox>(w, "cmbY"), "M");
    rack.Add(&core, mod_GeneratorV, "G", 6);
    // The generator appears in both kinds of selector, because its value can be recorded as well
    // as stepped; the voltmeter is offered only in cmbY.
    EXPECT_EQ(ctl<QComboBox>(w, "cmbY")->count(), 2);
    EXPECT_EQ(ctl<QComboBox>(w, "cmbSrc", 0)->count(), 1);
    prompter.clear();
    prompter.answerMsgBox(kx::vbCancel);
    rack.Remove("M");
    ASSERT_EQ(prompter.count(Asked::MsgBox), 1);
    EXPECT_TRUE(prompter.last()->prompt.startsWith("Field M is being removed"));
    EXPECT_EQ(fields(w), (QStringList{"id", "M"}));  // kept on Cancel
    // The selector follows the rack and loses M at once, even though the column was kept.
    EXPECT_EQ(ctl<QComboBox>(w, "cmbY")->count(), 1);
}

// ---- On the real clock -----------------------------------------------------------------------------

namespace {

// As in the product: the tick's timer wakes the event loop itself, also inside
// a wait of a tick.
class SweeperWindowOnTheRealClock : public SweeperWindow {
protected:
    // Replaces the base setup without calling it, because the base would switch on the virtual
    // clock. The remaining steps are repeated in the same order and must be kept in step with it.
    void SetUp() override {
        core.GPIBInit();
        rack.Init(&core);
        sweeper = std::make_unique<clsSweeper>();
    }
};

} // namespace

// A Stop pressed while the last tick waits for the devices' reply (the switch
// unit turning its RF channel off) ends the sweep; the devices hear of the
// cancel, and the result buttons work after it.
TEST_F(SweeperWindowOnTheRealClock, StopWhileTheLastTickWaitsLeavesTheResultButtonsWorking) {
    rack.Add(&core, mod_GeneratorV, "Gi", 6);
    rack.Add(&core, mod_Voltmeter, "M", 7);
    frmSweeper *w = init();
    choose(ctl<QComboBox>(w, "cmbSrc", 1), "Gi");
    choose(ctl<QComboBox>(w, "cmbY"), "M");
    // Real time passes in this test, so both delays are cut to 1 to keep it short.
    ctl<QLineEdit>(w, "txtDelay")->setText("1");
    ctl<QLineEdit>(w, "txtDelayNextSweep")->setText("1");
    auto *run = ctl<RunHaltCtrl>(w, "cmdCtrlSweep");
    // Presses Stop from inside the report of swp_Finished, when the last tick has not returned
    // yet. Other reports are passed over, so the cancel that follows does not press the button
    // again.
    instruments->afterReport = [&](enumSweepStatus s) {
        if (s != swp_Finished)
            return;
        QTest::mouseClick(run->findChild<QToolButton *>("cmdStop"), Qt::LeftButton);
        bool never = false;
        // The condition never becomes true, so this simply lets events run for 30 ms, as a wait
        // for a device's reply would. The engine's timer gets its chance to fire inside the
        // unfinished tick.
        kx::waitUntil([&] { return never; }, 30);
    };
    QTest::mouseClick(run->findChild<QToolButton *>("cmdRun"), Qt::LeftButton);
    ASSERT_TRUE(kx::waitUntil([&] { return instruments->reports.contains(swp_Canceled) && !w->Engine()->Running(); },
                              10000));
    // The finish was already reported when Stop was pressed, so the cancel comes after it and
    // decides the final status text.
    EXPECT_EQ(instruments->reports, (QList<enumSweepStatus>{swp_Start, swp_Finished, swp_Canceled}));
    EXPECT_EQ(ctl<QLineEdit>(w, "txtStatus")->text(), "Canceled.");
    EXPECT_FALSE(w->Engine()->Timer1->isActive());
    // Start 0, step 1 and finish 1 give two points, and both were recorded before the cancel.
    ASSERT_EQ(rows(w).size(), 2);

    // Emptied first, so text left by an earlier copy cannot satisfy the check. The expected last
    // line is the second point: Gi=1 with the second reading of M.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(ctl<QPushButton>(w, "cmdSweeper", 1), Qt::LeftButton);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().endsWith("\r\n1\tM#2\r\n"))
        << QGuiApplication::clipboard()->text().toStdString();
    QTest::mouseClick(ctl<QPushButton>(w, "cmdSweeper", 2), Qt::LeftButton);
    EXPECT_TRUE(rows(w).isEmpty());
    QTest::mouseClick(ctl<QPushButton>(w, "cmdSweeper", 3), Qt::LeftButton);
    EXPECT_EQ(fields(w), QStringList{"id"});
    // A cancel request left standing after the sweep would mean the buttons still treat it as
    // running; it has to be cleared once the sweep is over.
    EXPECT_FALSE(w->Engine()->CancelRequest);
}
