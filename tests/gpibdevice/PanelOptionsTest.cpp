// The device panel's options menu with its two dialogs, the Return Value
// submenu, the read-out timer on the virtual clock, and the range editor.
#include "DeviceTestSupport.h"
#include "kxUserHand.h"

#include "clsRange.h"
#include "core/runtime/UtiLib.h"
#include "core/runtime/kxClockTimer.h"
#include "core/runtime/kxVariant.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace kx;

namespace {

// The options the panel raised, with the check mark the entry had meanwhile.
struct OptionEvents : QObject {
    // Turns each OptionChanged into one line such as "3 1 500 (mark 1)": entry, new state,
    // parameter and check mark. Qt calls slots in the order of their connection, so with a device
    // already attached to the panel the mark is read after the device has reacted. Being the
    // context object, the recorder ends the connection when it goes.
    explicit OptionEvents(frmDevice *p) {
        connect(p, &frmDevice::OptionChanged, this, [this, p](qint32 i, bool v, const QVariant &par) {
            auto *entry = qobject_cast<QAction *>(ctrlArrayElement(p, QStringLiteral("mnuOptions"), i));
            // Empty and Null are told apart on purpose: an option switched off carries Empty, a
            // plain toggle carries Null, and comparing plain text would merge the two.
            lines << QStringLiteral("%1 %2 %3 (mark %4)")
                         .arg(i)
                         .arg(v)
                         .arg(isEmptyValue(par)  ? QStringLiteral("Empty")
                              : isNullValue(par) ? QStringLiteral("Null")
                                                 : UtiLib::XToCInvariant(par))
                         .arg(entry && entry->isChecked());
        });
    }
    // Hands over the lines and empties the list, so each check sees only the events since the last
    // one.
    QStringList take() { return std::exchange(lines, {}); }
    QStringList lines;
};

// A prompter that runs a step of the test while its input box is open.
class PromptingHook final : public Prompter {
public:
    // Makes itself the current prompter at once. It lives only within a block of the test, which
    // then has to set the fixture's prompter again.
    PromptingHook(std::function<void()> whileOpen, QString answer)
        : m_whileOpen(std::move(whileOpen)), m_answer(std::move(answer)) {
        setPrompter(this);
    }
    int msgBox(const QString &, int, const QString &) override { return vbOK; }
    QString inputBox(const QString &, const QString &, const QString &, bool *cancelled) override {
        // Counted before the step runs, so that a second box opened from within the step would be
        // counted too.
        ++asked;
        m_whileOpen();
        if (cancelled)
            *cancelled = false;
        return m_answer;
    }
    // The file and print dialogs answer as if the user had cancelled them.
    QString fileDialog(const FileDialogRequest &) override { return QString(); }
    bool printDialog(QPrinter &, const QString &) override { return false; }
    int asked = 0;

private:
    std::function<void()> m_whileOpen;
    QString m_answer;
};

} // namespace

// Shorthands for the panel's controls with their types. The index of a range entry is the number
// of its range, and entry 0 closes the range editor.
class PanelOptionsTest : public test::DeviceTest {
protected:
    static QAction *returnEntry(clsDevice *d, int k) { return ctl<QAction>(d, "mnuOptions_return", k); }
    static QAction *rangeEntry(clsDevice *d, int i) { return ctl<QAction>(d, "mnuRanges", i); }
    static QLineEdit *edit(clsDevice *d, const char *name) { return ctl<QLineEdit>(d, name); }
    static ClockTimer *timer(clsDevice *d) { return ctl<ClockTimer>(d, "tmrReadOut"); }
};

// ---- Options menu -------------------------------------------------------------------------------

TEST_F(PanelOptionsTest, AutoReadoutAsksForItsPeriod) {
    clsDevice *d = add("V1");
    OptionEvents events(panelOf(d));
    QAction *entry = option(d, devopt_AutoReadOut);

    // A cancelled box is still reported, as the option switched off without a parameter. The
    // caption then has nothing to put before "ms".
    prompter.cancelInput();
    entry->trigger();
    ASSERT_NE(prompter.last(), nullptr);
    EXPECT_EQ(prompter.last()->prompt, "Auto Readout period [ms]");
    EXPECT_EQ(prompter.last()->title, "V1");
    EXPECT_EQ(events.take(), QStringList({"3 0 Empty (mark 0)"}));
    EXPECT_FALSE(entry->isChecked());
    EXPECT_EQ(entry->text(), "Auto Readout every ms");

    // An accepted answer travels from the panel's event to the device, which stores the period and
    // starts the timer with it. The checks follow that path from the event to the running timer.
    prompter.answerInput("500");
    entry->trigger();
    EXPECT_EQ(events.take(), QStringList({"3 1 500 (mark 1)"}));
    EXPECT_TRUE(entry->isChecked());
    EXPECT_EQ(entry->text(), "Auto Readout every 500ms");
    EXPECT_TRUE(d->AutoReadOutEnabled());
    EXPECT_EQ(d->AutoReadOutPeriod(), 500);
    EXPECT_EQ(timer(d)->interval(), 500);
    EXPECT_TRUE(timer(d)->isActive());

    // Switching it off asks nothing.
    prompter.clear();
    entry->trigger();
    // Only boxes opened since the prompter was cleared are counted, so 0 means that switching off
    // asked nothing.
    EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::InputBox), 0);
    EXPECT_EQ(events.take(), QStringList({"3 0 Empty (mark 0)"}));
    EXPECT_FALSE(timer(d)->isActive());
}

// The accepted numbers are 1 to 32767, the positive range of a 16-bit integer. The answers try one
// just too large for it, a negative one and one in exponent form.
TEST_F(PanelOptionsTest, ANumberOutsideSixteenBitsIsRefusedAndTheOptionStays) {
    clsDevice *d = add("V1");
    OptionEvents events(panelOf(d));
    // A period set beforehand makes it visible that a refused answer leaves the old value alone.
    d->setAutoReadOutPeriod(250);
    for (const char *answer : {"40000", "-5", "1E9"}) {
        prompter.clear();
        prompter.answerInput(answer);
        option(d, devopt_AutoReadOut)->trigger();
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList({"The Auto Readout period [ms] must be a number from 1 to 32767."}))
            << answer;
        EXPECT_FALSE(option(d, devopt_AutoReadOut)->isChecked()) << answer;
    }
    // A refused number raises no event at all, unlike a cancelled box, which reports the option as
    // off.
    EXPECT_TRUE(events.take().isEmpty());
    EXPECT_EQ(d->AutoReadOutPeriod(), 250);
    EXPECT_FALSE(d->AutoReadOutEnabled());

    qint16 three = 3;
    // A count above 1 also checks the option, so the first of the two clicks below switches it off
    // and only the second asks.
    d->setRepeatCount(three);
    prompter.clear();
    prompter.answerInput("40000");
    option(d, devopt_RepeatCount)->trigger();  // checked: switches it off, asks nothing
    option(d, devopt_RepeatCount)->trigger();
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList({"The number of measurements must be a number from 1 to 32767."}));
    // The 1 comes from switching the option off. The refused 40000 changed nothing after that.
    EXPECT_EQ(d->RepeatCount(), 1);
    EXPECT_FALSE(option(d, devopt_RepeatCount)->isChecked());
}

// A count of 1 is an ordinary single measurement, so it leaves the option off. The answers 0,
// "abc" and an empty text all end at 1 in the same way. Only 5 switches the option on, with 5 as
// the event's parameter and as the device's count.
TEST_F(PanelOptionsTest, RepeatCountAnswers) {
    const struct {
        const char *answer;
        const char *event;
        const char *caption;
        qint16 stored;
    } cases[] = {
        {"0", "11 0 1 (mark 0)", "Repeat measurement 1 time(s)", 1},
        {"1", "11 0 1 (mark 0)", "Repeat measurement 1 time(s)", 1},
        {"5", "11 1 5 (mark 1)", "Repeat measurement 5 time(s)", 5},
        {"abc", "11 0 1 (mark 0)", "Repeat measurement 1 time(s)", 1},
        {"", "11 0 1 (mark 0)", "Repeat measurement 1 time(s)", 1},
    };
    clsDevice *d = add("V1");
    OptionEvents events(panelOf(d));
    for (const auto &c : cases) {
        prompter.clear();
        prompter.answerInput(c.answer);
        option(d, devopt_RepeatCount)->trigger();
        EXPECT_EQ(events.take(), QStringList({c.event})) << c.answer;
        EXPECT_EQ(option(d, devopt_RepeatCount)->text(), c.caption) << c.answer;
        EXPECT_EQ(d->RepeatCount(), c.stored) << c.answer;
        ASSERT_NE(prompter.last(), nullptr);
        EXPECT_EQ(prompter.last()->prompt, "How many times to repeat measurement before returning the result:");
        // Off again for the next case.
        if (option(d, devopt_RepeatCount)->isChecked()) {
            // A click on a checked entry switches it off without asking. Left checked, it would
            // make the next row's click do that instead of opening the box.
            option(d, devopt_RepeatCount)->trigger();
            EXPECT_EQ(events.take(), QStringList({"11 0 Empty (mark 0)"}));
        }
    }
}

// An entry of the Return Value submenu is reported under option 12 with the chosen entry as the
// parameter, so "12 1 1" means on, with the minimum. Option 12 itself gets no mark.
TEST_F(PanelOptionsTest, ReturnValueAndPlainToggles) {
    clsDevice *d = add("V1");
    OptionEvents events(panelOf(d));
    returnEntry(d, devoptrep_Minimum)->trigger();
    EXPECT_EQ(events.take(), QStringList({"12 1 1 (mark 0)"}));
    // The choice is exclusive: exactly one of the three entries carries the mark.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(returnEntry(d, k)->isChecked(), k == devoptrep_Minimum);
    EXPECT_EQ(d->RepeatReturnMode(), devoptrep_Minimum);

    // The device sets the mark of a plain toggle ...
    d->setAutoRangeMode(true);
    // The device had set the mark, so this click asks for off, and the mark is already gone when
    // the event is recorded.
    option(d, devopt_Autorange)->trigger();
    EXPECT_EQ(events.take(), QStringList({"1 0 Null (mark 0)"}));
    EXPECT_FALSE(d->AutoRangeMode());
    option(d, devopt_WaitForKey)->trigger();
    EXPECT_EQ(events.take(), QStringList({"5 1 Null (mark 1)"}));
    EXPECT_TRUE(d->WaitForKey());

    // ... the panel leaves it as it was.
    frmDevice bare;
    // A panel without a device shows which side does what: the click is reported in the same way,
    // but nobody answers by changing the mark.
    OptionEvents bareEvents(&bare);
    bare.SetOption(devopt_Autorange, true);
    auto *entry = qobject_cast<QAction *>(ctrlArrayElement(&bare, "mnuOptions", devopt_Autorange));
    entry->trigger();
    // A single line: SetOption itself raised no event, so code that sets a mark does not set off
    // the option.
    EXPECT_EQ(bareEvents.take(), QStringList({"1 0 Null (mark 1)"}));
    EXPECT_TRUE(entry->isChecked());
}

// The input box is open inside the handling of a click, so further clicks can arrive before it has
// finished. Both the same entry and another one are tried. A second box would call the step again
// and raise the count above 1.
TEST_F(PanelOptionsTest, AClickWhileTheDialogIsOpenDoesNothing) {
    clsDevice *d = add("V1");
    OptionEvents events(panelOf(d));
    {
        PromptingHook hook(
            [&] {
                option(d, devopt_AutoReadOut)->trigger();
                option(d, devopt_Autorange)->trigger();
            },
            QStringLiteral("750"));
        option(d, devopt_AutoReadOut)->trigger();
        EXPECT_EQ(hook.asked, 1);
    }
    // The hook is gone with its block, so the fixture's prompter takes its place again.
    setPrompter(&prompter);
    // One event for three clicks, with the answer of the only box.
    EXPECT_EQ(events.take(), QStringList({"3 1 750 (mark 1)"}));
    EXPECT_FALSE(option(d, devopt_Autorange)->isChecked());
    EXPECT_EQ(d->AutoReadOutPeriod(), 750);
}

// ---- Read-out timer -------------------------------------------------------------------------------

TEST_F(PanelOptionsTest, TheTimerReadsOnlyWhileAutoReadoutIsOn) {
    // The clock is changed before the panel and its timer are made.
    useVirtualClock();
    clsDevice *d = add("V1");
    EXPECT_FALSE(timer(d)->isActive());  // a new panel reads nothing unasked
    // The reading below stands for the device's own.
    QObject::disconnect(panelOf(d), &frmDevice::NewReadRequest, d, nullptr);
    QList<double> reads;
    bool switchOff = false;
    QObject::connect(panelOf(d), &frmDevice::NewReadRequest, panelOf(d), [&] {
        // The time at which a reading starts, on the same clock that drives the timer.
        reads << currentClock().nowMs();
        // A reading that takes 100 ms: the next interval starts after it.
        UtiLib::WAITMS(100);
        // Switches the option off from within a reading, while the timer's own signal is still
        // being handled.
        if (switchOff)
            d->setAutoReadOutEnabled(false);
    });
    d->setAutoReadOutPeriod(500);
    d->setAutoReadOutEnabled(true);
    // The condition never holds, so the wait lasts its full time.
    const auto wait = [](int ms) { waitUntil([] { return false; }, ms); };
    wait(1750);
    // The period of 500 ms counts from the end of a reading: the first starts at 500 and ends at
    // 600, the next at 1100, then 1700. A timer that kept its beat through the reading would give
    // 500, 1000 and 1500.
    EXPECT_EQ(reads, QList<double>({500, 1100, 1700}));

    switchOff = true;
    wait(2000);
    // The wait leaves time for several more readings, but the fourth one switches the option off,
    // and no other may follow it.
    EXPECT_EQ(reads.size(), 4);
    EXPECT_FALSE(timer(d)->isActive());
}

// ---- Range editor ---------------------------------------------------------------------------------

TEST_F(PanelOptionsTest, ARangeChosenForTheFirstTimeIsCreatedAndAnEmptyOneGoesAtTheCommit) {
    clsDevice *d = add("V1");
    auto *editor = ctl<QGroupBox>(d, "frRanges");
    // Range 2 does not exist yet. Choosing its entry creates it under the key "2" with a default
    // description, severity 0 and both limits 0, and the editor shows these values.
    rangeEntry(d, 2)->trigger();
    EXPECT_TRUE(editor->isVisible());
    ASSERT_EQ(d->Ranges()->Count(), 1);
    const clsRange *r = d->Ranges()->Item(QStringLiteral("2"));
    EXPECT_EQ(r->RangeDescription(), "1st impact");
    EXPECT_EQ(r->RangeSeverity(), enumRangeSeverity(0));
    EXPECT_EQ(ctl<QComboBox>(d, "cmbRangeSeverity")->currentText(), "Continue");
    EXPECT_EQ(edit(d, "txtRangeLowLimit")->text(), "0");
    EXPECT_EQ(edit(d, "txtRangeHighLimit")->text(), "0");

    // Entry 0 closes the editor and commits. A range whose limits are both still 0 counts as
    // unused, so it is removed and its entry shows the placeholder again.
    rangeEntry(d, 0)->trigger();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(d->Ranges()->Count(), 0);
    EXPECT_EQ(rangeEntry(d, 2)->text(), "2:(not used)");
}

// The editor has no button to store with in this test: the values typed for range 1 reach the
// range when another entry is chosen.
TEST_F(PanelOptionsTest, ChoosingAnotherRangeStoresTheShownOne) {
    clsDevice *d = add("V1");
    rangeEntry(d, 1)->trigger();
    edit(d, "txtRangeLowLimit")->setText("1");
    edit(d, "txtRangeHighLimit")->setText("5");
    auto *description = ctl<QComboBox>(d, "cmbRangeDescription");
    // A text that is not among the list's entries, as a user would type it.
    description->setEditText("Too hot");
    rangeEntry(d, 2)->trigger();
    const clsRange *one = d->Ranges()->Item(QStringLiteral("1"));
    EXPECT_EQ(one->RangeLowLimit().toDouble(), 1);
    EXPECT_EQ(one->RangeHighLimit().toDouble(), 5);
    EXPECT_EQ(one->RangeDescription(), "Too hot");
    EXPECT_EQ(rangeEntry(d, 1)->text(), one->ListRange(rangelistmode_Literal, true));

    // The typed description joins the list once, however often the range is shown.
    for (int i = 0; i < 3; ++i) {
        // Each turn shows range 1 and stores it again, which would add the text to the list once
        // more if it were not looked for first.
        rangeEntry(d, 1)->trigger();
        rangeEntry(d, 2)->trigger();
    }
    rangeEntry(d, 1)->trigger();
    EXPECT_EQ(description->currentText(), "Too hot");
    int found = 0;
    for (int i = 0; i < description->count(); ++i)
        found += description->itemText(i) == "Too hot";
    EXPECT_EQ(found, 1);
    // The tool tip is the list of all ranges on one line, with " | " in place of the line breaks.
    EXPECT_EQ(ctl<QComboBox>(d, "cmbRange")->toolTip(),
              UtiLib::StrTran(d->Ranges()->ListRanges().toString(), "\r\n", " | "));
}

// Clear works in two steps. The button empties the fields and the range at once, with severity -1
// for none chosen, but the range stays in the collection. Only the commit, here by leaving the
// panel, removes it as unused.
TEST_F(PanelOptionsTest, ClearUpdatesTheRangeAtOnceAndLeavingThePanelCommits) {
    clsDevice *d = add("V1");
    d->Ranges()->Add("3", "Out of spec", enumRangeSeverity(2), 1, 9, true);
    rangeEntry(d, 3)->trigger();
    EXPECT_EQ(edit(d, "txtRangeHighLimit")->text(), "9");
    QTest::mouseClick(ctl<QPushButton>(d, "cmdRangeClear"), Qt::LeftButton);
    EXPECT_EQ(edit(d, "txtRangeLowLimit")->text(), "0");
    EXPECT_EQ(edit(d, "txtRangeHighLimit")->text(), "0");
    const clsRange *r = d->Ranges()->Item(QStringLiteral("3"));
    EXPECT_EQ(r->RangeSeverity(), enumRangeSeverity(-1));
    EXPECT_EQ(r->RangeHighLimit().toDouble(), 0);

    QEvent deactivate(QEvent::WindowDeactivate);
    // The event is sent straight to the form in place of a real change of windows. sendEvent
    // returns after it has been handled, so the result can be checked at once.
    QApplication::sendEvent(d->Form(), &deactivate);
    EXPECT_FALSE(ctl<QGroupBox>(d, "frRanges")->isVisible());
    EXPECT_EQ(d->Ranges()->Count(), 0);
    EXPECT_EQ(rangeEntry(d, 3)->text(), "3:(not used)");
}

// The range editor's lists worked with the mouse in the active window: their
// drop-down, open over the panel, is no leaving of it, so the editor stays
// open, takes the pick and keeps a typed description while the user looks;
// choosing another range stores what was picked.
TEST_F(PanelOptionsTest, TheRangeEditorsDropDownsKeepTheEditorOpen) {
    clsDevice *d = add("V1");
    // The test works with real mouse and key input, and a drop-down takes the activation from an
    // active window only, so there is no point in going on without it.
    ASSERT_TRUE(test::hand::activate(rack.Container()));
    auto *editor = ctl<QGroupBox>(d, "frRanges");
    auto *severity = ctl<QComboBox>(d, "cmbRangeSeverity");
    auto *description = ctl<QComboBox>(d, "cmbRangeDescription");
    rangeEntry(d, 1)->trigger();
    ASSERT_TRUE(editor->isVisible());

    // Picks by the text's position in the list, so the test does not depend on the order of the
    // severities.
    test::hand::pickWithMouse(severity, severity->findText("Stop"));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(severity->currentText(), "Stop");
    test::hand::pickWithMouse(description, description->findText("Out of spec"));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(description->currentText(), "Out of spec");

    test::hand::typeInto(description, QStringLiteral("Too hot"));
    // Opens the list while the typed text is still unsaved. Escape then closes it without a pick,
    // and the text has to outlast both.
    test::hand::openWithArrow(description);
    ASSERT_TRUE(description->view()->isVisible());
    test::hand::keyToTheWindow(description, Qt::Key_Escape);
    // The checks wait until the panel is the active window again, since a commit caused by the
    // drop-down could come as late as that.
    test::hand::activeAgainAfterTheDropDown(description);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(description->currentText(), "Too hot");

    rangeEntry(d, 2)->trigger();
    const clsRange *one = d->Ranges()->Item(QStringLiteral("1"));
    ASSERT_TRUE(one);
    // "Stop" is severity 2. The stored description is the text typed last, not the "Out of spec"
    // picked before it.
    EXPECT_EQ(one->RangeSeverity(), enumRangeSeverity(2));
    EXPECT_EQ(one->RangeDescription(), "Too hot");
}

// The range is added from code with the editor closed, and the menu entry has to follow without a
// click or a Flush. Its text is compared with the range's own literal, so the test does not fix
// the wording.
TEST_F(PanelOptionsTest, TheRangesMenuFollowsChangesOfTheRanges) {
    clsDevice *d = add("V1");
    d->Ranges()->Add("4", "Damage possible", enumRangeSeverity(2), -1, 1, false);
    EXPECT_EQ(rangeEntry(d, 4)->text(), d->Ranges()->Item(QStringLiteral("4"))->ListRange(rangelistmode_Literal, true));
}
