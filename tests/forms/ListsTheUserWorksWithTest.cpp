// Every list of every window of both programs, as a user meets it in the
// active window:
// - a wheel turn over a list the user is not working with (the focus is on
//   another control) changes nothing, picks nothing and leaves the focus
//   where it was; in the list the user works with, the turn moves its entry;
// - leaving an editable list by a click elsewhere, with nothing typed, with an
//   entry's text typed (also in other letter case) or with a text no entry
//   has, picks nothing: the list keeps its entry and the text as it was left,
//   or, where its window rewrites the text on leaving, selects the entry the
//   rewritten text is;
// - in an editable list, Enter, opening and closing the drop-down and
//   Backspace change its entries only as its window's own rules say: Enter
//   adds nothing but to a history, opening the drop-down to look picks
//   nothing, and Backspace removes a frame only right after it was picked;
// - what the user types into an editable list stays as typed: no list fills
//   in the rest of an entry, and Enter acts on the typed text;
// - what a window puts into a list, in answer to the user (a pick refused and
//   put back, a pick moved, a history's newest entry) or on its own (an
//   address the device sets, the file just saved, a length rewritten), is the
//   list's selection, and the list shows that entry's text; opening a
//   drop-down leaves what is typed as it is;
// - that selection comes back from the window's settings file.
#include "FormTable.h"
#include "QtPrinters.h"
#include "kxTestFiles.h"
#include "kxTestFixture.h"
#include "kxUserHand.h"
#include "kxWheel.h"

#include "CommanderWindow.h"
#include "clsSaveLoadSettings.h"
#include "gpib/panel/frmDevice.h"
#include "kxCtrlProps.h"
#include "kxTwips.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

namespace {

using namespace kx::forms;
using kx::test::turnWheelOver;

// Lists whose leaving is itself a rule of their window: it rewrites the text.
bool leavingHasARule(const QString &form, const QComboBox *list) {
    return form == QLatin1String("frmW2TAP") && list->objectName() == QLatin1String("cboLength");
}

QString listName(const QComboBox *list) {
    QString name = list->objectName().isEmpty() ? QStringLiteral("(unnamed list)") : list->objectName();
    const QVariant index = list->property("index");
    if (index.isValid())
        name += QStringLiteral("(%1)").arg(index.toInt());
    return name;
}

// The lists a user can reach in the window.
QList<QComboBox *> listsOf(QWidget *window) {
    QList<QComboBox *> out;
    for (QComboBox *list : window->findChildren<QComboBox *>())
        if (list->isVisible() && list->isEnabled() && list->window() == window)
            out << list;
    return out;
}

// A text box of the window, outside every list, that a click gives the focus.
QWidget *anotherField(QWidget *window) {
    for (QLineEdit *box : window->findChildren<QLineEdit *>()) {
        if (!box->isVisible() || !box->isEnabled() || box->window() != window ||
            qobject_cast<QComboBox *>(box->parentWidget()) || !(box->focusPolicy() & Qt::ClickFocus))
            continue;
        return box;
    }
    return nullptr;
}

// Scrolls the list into its window's view, as a user scrolls to reach it;
// false where something else lies over it all the same.
bool bringIntoView(QWidget *window, QComboBox *list) {
    for (QWidget *p = list->parentWidget(); p && p != window; p = p->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(p))
            area->ensureWidgetVisible(list);
    auto *commander = qobject_cast<kxgui::CommanderWindow *>(window);
    if (commander && commander->commandPanel()->isAncestorOf(list)) {
        QScrollBar *bar = commander->scrollBar();
        const int top = list->mapTo(commander->commandPanel(), QPoint()).y() - list->height();
        bar->setValue(kx::pixelsToTwips(std::max(0, top)));
    }
    QCoreApplication::processEvents();
    const QPoint center = list->mapTo(window, QRect(QPoint(), list->size()).center());
    const QWidget *hit = window->childAt(center);
    return hit && (hit == list || list->isAncestorOf(hit));
}

struct Look {
    int index = -1;
    QString text;
    bool operator==(const Look &) const = default;
};

Look lookOf(const QComboBox *list) { return {list->currentIndex(), list->currentText()}; }

std::ostream &operator<<(std::ostream &os, const Look &l) {
    return os << "entry " << l.index << " '" << l.text.toStdString() << "'";
}

// What a list tells its window when the user picks.
struct Picks {
    QSignalSpy activated, changed;
    explicit Picks(QComboBox *list)
        : activated(list, &QComboBox::activated), changed(list, &QComboBox::currentIndexChanged) {}
    int count() const { return int(activated.count() + changed.count()); }
};

// The texts typed into an editable list before leaving it: none, an entry's
// (another than the current one), that entry in other letter case, and one
// that names no entry.
QList<std::pair<QString, std::optional<QString>>> typings(const QComboBox *list) {
    QList<std::pair<QString, std::optional<QString>>> out{{QStringLiteral("nothing typed"), std::nullopt}};
    for (int i = 0; i < list->count(); ++i) {
        const QString entry = list->itemText(i);
        if (i == list->currentIndex() || entry.isEmpty())
            continue;
        out.append({QStringLiteral("an entry"), entry});
        const QString other = entry.toLower() != entry ? entry.toLower() : entry.toUpper();
        if (other != entry)
            out.append({QStringLiteral("an entry in other case"), other});
        break;
    }
    out.append({QStringLiteral("no entry"), QStringLiteral("zq9#")});
    return out;
}

// Lists whose window keeps what Enter leaves in them as an entry: the frame
// boxes' histories, the searches and the console's commands.
bool keepsWhatIsEntered(const QString &form, const QComboBox *list) {
    const QString name = list->objectName();
    return ((form == QLatin1String("frmI2C") || form == QLatin1String("frmLIN")) &&
            name == QLatin1String("cmbPatternToSend")) ||
           (form == QLatin1String("frmFind") && name == QLatin1String("cboFindWhat")) ||
           (form == QLatin1String("frmLogInterpret") && name == QLatin1String("cmbConsole"));
}

// Lists whose Backspace removes the entry the user picked: the frame boxes.
bool backspaceRemovesThePick(const QString &form, const QComboBox *list) {
    return (form == QLatin1String("frmI2C") || form == QLatin1String("frmLIN")) &&
           list->objectName() == QLatin1String("cmbPatternToSend");
}

// The entry the list has selected, as its ListIndex tells.
int listIndex(const QComboBox *list) { return kx::getCtrlProperty(list, QStringLiteral("ListIndex")).toInt(); }

QStringList entriesOf(const QComboBox *list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->itemText(i);
    return out;
}

// An entry to type or pick: another than the current one where there is one.
int anotherEntry(const QComboBox *list) {
    for (int i = 0; i < list->count(); ++i)
        if (i != list->currentIndex() && !list->itemText(i).isEmpty())
            return i;
    return list->count() > 0 && !list->itemText(0).isEmpty() ? 0 : -1;
}

// The user keeps the window's work in a file, through the window's own command
// (a button or a File menu item) and the file dialog: the file joins the
// window's recent files.
void saveAs(kx::sim::ScriptedPrompter &prompter, QComboBox *list, const QString &path) {
    prompter.answerFile(path);
    QWidget *window = list->window();
    if (auto *button = window->findChild<QPushButton *>(QStringLiteral("cmdSaveAs"))) {
        kx::test::hand::click(button);
        return;
    }
    for (QAction *item : window->findChildren<QAction *>())
        if (item->objectName().endsWith(QLatin1String("_Save"))) {
            item->trigger();
            return;
        }
    ADD_FAILURE() << "no Save As in " << window->objectName().toStdString();
}

// The user leaves the list with a click into another box of its window.
void leaveFor(QComboBox *list, const char *box) {
    auto *field = list->window()->findChild<QWidget *>(QLatin1String(box));
    ASSERT_TRUE(field);
    kx::test::hand::click(field);
    EXPECT_FALSE(list->hasFocus());
}

frmDevice *panelOf(QComboBox *list) { return qobject_cast<frmDevice *>(list->window()); }

// The window of a row of the form table, opened in a mode.
OpenedForm openRow(const char *form, const char *mode) {
    const auto row = std::find_if(formTable().begin(), formTable().end(),
                                  [&](const FormRow &f) { return f.name == QLatin1String(form); });
    if (row == formTable().end()) {
        ADD_FAILURE() << "no row " << form;
        return {};
    }
    return row->open(QLatin1String(mode));
}

// The list of that name (and index in its control array, -1 for none) in the window.
QComboBox *listIn(QWidget *window, const char *name, int index) {
    for (QComboBox *l : window->findChildren<QComboBox *>(QLatin1String(name)))
        if (index < 0 || l->property("index") == QVariant(index))
            return l;
    return nullptr;
}

using Act = std::function<void(QComboBox *)>;

void down(QComboBox *list) { kx::test::hand::pickWithArrow(list, Qt::Key_Down); }

// The device sets a switch unit's instrument address (its set-up, a host).
Act deviceSets(qint16 address) {
    return [address](QComboBox *l) {
        const enumHP34970channels channels[] = {HP34970Channel_MainsSMTGenerator, HP34970Channel_MainsAmp,
                                                HP34970Channel_MainsNRVDPmeter};
        panelOf(l)->SetGPIBAdrSwitch(address, channels[l->property("index").toInt()]);
    };
}

// A text typed into the list, which the user then leaves for another box.
Act typedAndLeft(const char *text, const char *box) {
    return [text, box](QComboBox *l) {
        kx::test::hand::typeInto(l, QLatin1String(text));
        leaveFor(l, box);
    };
}

class ListsTheUserWorksWith : public kx::test::KxTest {
protected:
    // A file of its own for each window, not there before.
    QString fileOf(const char *form, const char *name) const {
        return tempPath(QLatin1String(form) + QLatin1Char('-') + QLatin1String(name) + QStringLiteral(".log"));
    }
    // The user saves the window's work twice, under two names.
    Act savesTwoFiles(const char *form) {
        return [this, form](QComboBox *l) {
            saveAs(prompter, l, fileOf(form, "first"));
            saveAs(prompter, l, fileOf(form, "second"));
        };
    }

    // Opens every row in every mode, shown and active, and runs check on
    // each of its lists with a field to leave it for.
    void forEveryList(const std::function<void(const QString &form, QWidget *window, QComboBox *list,
                                               QWidget *field)> &check) {
        int lists = 0;
        for (const FormRow &row : formTable()) {
            for (const QString &mode : modesOf(row)) {
                SCOPED_TRACE(caseName(row, mode).toStdString());
                OpenedForm form = row.open(mode);
                showSettled(form.window);
                QWidget *window = form.window->window();
                window->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(window));
                QWidget *field = anotherField(window);
                for (QComboBox *list : listsOf(window)) {
                    SCOPED_TRACE(listName(list).toStdString());
                    // A list that another part of the window covers (the range
                    // editor lies over the device's frame) is out of the user's reach.
                    if (!bringIntoView(window, list))
                        continue;
                    check(row.name, window, list, field);
                    ++lists;
                }
                form.keep.reset();
                processEvents();
            }
        }
        EXPECT_GT(lists, 50);
    }
};

TEST_F(ListsTheUserWorksWith, AWheelTurnOverAListTheUserIsNotWorkingWithChangesNothing) {
    forEveryList([](const QString &, QWidget *window, QComboBox *list, QWidget *field) {
        if (field)
            field->setFocus(Qt::MouseFocusReason);
        else
            window->setFocus(Qt::MouseFocusReason);
        QWidget *focus = QApplication::focusWidget();
        const Look before = lookOf(list);
        const Picks picks(list);
        for (int notches : {1, -1, -1, 1}) {
            turnWheelOver(list, notches);
            EXPECT_EQ(lookOf(list), before) << "after a turn of " << notches;
        }
        EXPECT_EQ(picks.count(), 0);
        EXPECT_EQ(QApplication::focusWidget(), focus)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none") << " "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "") << " was "
            << (focus ? focus->metaObject()->className() : "none");

        // The list the user works with: the turn moves its entry. Its window's
        // pick is not what is looked at here.
        if (list->count() < 2)
            return;
        list->setFocus(Qt::TabFocusReason);
        const QSignalBlocker quiet(list);
        const int from = list->currentIndex();
        turnWheelOver(list, from + 1 < list->count() ? 1 : -1);
        EXPECT_NE(list->currentIndex(), from);
    });
}

TEST_F(ListsTheUserWorksWith, LeavingAnEditableListPicksNothing) {
    forEveryList([](const QString &form, QWidget *, QComboBox *list, QWidget *field) {
        if (!list->isEditable() || !field)
            return;
        for (const auto &[what, typed] : typings(list)) {
            SCOPED_TRACE(what.toStdString());
            QTest::mouseClick(list->lineEdit(), Qt::LeftButton);
            ASSERT_TRUE(list->hasFocus());
            if (typed) {
                list->lineEdit()->selectAll();
                QTest::keyClicks(list->lineEdit(), *typed);
            }
            const Look left = lookOf(list);
            const Picks picks(list);
            QTest::mouseClick(field, Qt::LeftButton);
            EXPECT_FALSE(list->hasFocus());
            if (leavingHasARule(form, list)) {
                // The user picked nothing; the text the window's rule writes
                // is the list's selection where it is an entry's.
                EXPECT_EQ(picks.activated.count(), 0);
                const int entry = list->findText(list->currentText());
                EXPECT_EQ(listIndex(list), entry) << list->currentText().toStdString();
                if (entry < 0) {
                    EXPECT_EQ(list->currentIndex(), left.index);
                }
            } else {
                EXPECT_EQ(picks.count(), 0);
                EXPECT_EQ(lookOf(list), left);
            }
        }
    });
}

// What a user does in an editable list, in its active window with the keys
// where the keyboard sends them. Enter on an entry's text, on a new text and on
// one the window refuses adds an entry only where the window keeps a history,
// and a Backspace just after it edits the text alone; opening the drop-down
// with a text typed and closing it with Escape picks nothing and changes
// nothing; Backspace while the user edits removes no entry; Backspace right
// after a pick removes that entry where the window says so, and only there.
TEST_F(ListsTheUserWorksWith, EnterTheDropDownAndBackspaceChangeTheEntriesOnlyByTheWindowsRules) {
    using namespace kx::test;
    int histories = 0, removals = 0, looks = 0, pickedLists = 0;
    forEveryList([&](const QString &form, QWidget *, QComboBox *list, QWidget *) {
        if (!list->isEditable())
            return;
        const bool history = keepsWhatIsEntered(form, list);
        const bool removes = backspaceRemovesThePick(form, list);
        histories += history ? 1 : 0;
        const auto key = [list](Qt::Key k) { hand::keyToTheWindow(list, k); };
        // Each case starts in the active window with a click into the list (a
        // search hides its window on Enter), while the list is in reach (the
        // range editor closes on Enter).
        const auto inReach = [&] {
            EXPECT_TRUE(hand::activate(list));
            return list->isVisible() && list->isEnabled() && bringIntoView(list->window(), list);
        };
        const auto clickInto = [&] {
            QTest::mouseClick(list->lineEdit(), Qt::LeftButton, {}, list->lineEdit()->rect().center());
            return list->hasFocus();
        };
        const auto typeOver = [&](const QString &text) {
            list->lineEdit()->selectAll();
            QTest::keyClicks(QApplication::focusWidget(), text);
        };

        const int some = anotherEntry(list);
        const QString entry = some >= 0 ? list->itemText(some) : QString();
        const QString newText = QLatin1Char('0') + (entry.isEmpty() ? list->currentText() + QLatin1Char('1') : entry);
        for (const QString &typed : {newText, QStringLiteral("zq9#")}) {
            SCOPED_TRACE("Enter on '" + typed.toStdString() + "'");
            const QStringList before = entriesOf(list);
            if (!inReach())
                return;
            ASSERT_TRUE(clickInto());
            typeOver(typed);
            const Picks picks(list);
            key(Qt::Key_Return);
            EXPECT_LE(picks.activated.count(), 1);
            // A history may gain the text (and drop its oldest entries).
            QStringList kept = before;
            if (history) {
                kept = entriesOf(list);
                for (const QString &e : kept)
                    EXPECT_TRUE(e == typed || before.contains(e)) << e.toStdString();
            }
            EXPECT_EQ(entriesOf(list), kept);
            if (!list->window()->isVisible() || !list->hasFocus())
                continue;
            // The frame Enter just kept stays when the user goes on editing.
            key(Qt::Key_End);
            key(Qt::Key_Backspace);
            EXPECT_EQ(entriesOf(list), kept);
            if (removes) {
                EXPECT_EQ(listIndex(list), -1);
            }
        }

        if (some >= 0) {
            SCOPED_TRACE("Enter on the entry '" + entry.toStdString() + "'");
            const QStringList before = entriesOf(list);
            if (!inReach())
                return;
            ASSERT_TRUE(clickInto());
            typeOver(entry);
            const Picks picks(list);
            key(Qt::Key_Return);
            EXPECT_LE(picks.activated.count(), 1);
            EXPECT_EQ(entriesOf(list), before);
            if (removes) {
                EXPECT_EQ(listIndex(list), -1);
                key(Qt::Key_Backspace);
                EXPECT_EQ(entriesOf(list), before);
            }
        }

        {
            const int other = anotherEntry(list);
            const QString typed = other >= 0 ? list->itemText(other) : QStringLiteral("zq9#");
            SCOPED_TRACE("the drop-down opened and closed over '" + typed.toStdString() + "'");
            if (!inReach())
                return;
            ASSERT_TRUE(clickInto());
            typeOver(typed);
            const QStringList before = entriesOf(list);
            const Look left = lookOf(list);
            const Picks picks(list);
            hand::openWithArrow(list);
            // A list of no entries opens none.
            EXPECT_EQ(list->view()->isVisible(), list->count() > 0);
            looks += list->view()->isVisible() ? 1 : 0;
            key(Qt::Key_Escape);
            EXPECT_FALSE(list->view()->isVisible());
            hand::activeAgainAfterTheDropDown(list);
            EXPECT_EQ(picks.count(), 0);
            EXPECT_EQ(entriesOf(list), before);
            // Not even a list whose leaving is a rule of its window has been left.
            EXPECT_EQ(lookOf(list), left);
        }

        {
            SCOPED_TRACE("Backspace while the user edits");
            const QStringList before = entriesOf(list);
            if (!inReach())
                return;
            ASSERT_TRUE(clickInto());
            key(Qt::Key_End);
            hand::keys(QStringLiteral("1"));
            key(Qt::Key_Backspace);
            key(Qt::Key_Backspace);
            EXPECT_EQ(entriesOf(list), before);
        }

        // A pick with the arrow keys (the frame boxes' own table picks with the
        // mouse too).
        [&] {
            if (list->count() == 0)
                return;
            const Qt::Key arrow = list->currentIndex() + 1 < list->count() ? Qt::Key_Down : Qt::Key_Up;
            SCOPED_TRACE(arrow == Qt::Key_Down ? "Backspace right after a pick with Down" : "... with Up");
            if (!inReach())
                return;
            ASSERT_TRUE(clickInto());
            const int picked = list->currentIndex() + (arrow == Qt::Key_Down ? 1 : -1);
            const QString text = list->itemText(picked);
            key(arrow);
            // A pick that the window turns down (a port that does not open, a
            // file that is not there) may be answered by a box; the list is
            // worked on from where the pick left it.
            if (!list->hasFocus() || list->currentText() != text)
                return;
            QStringList expected = entriesOf(list);
            ++pickedLists;
            if (removes) {
                expected.removeAt(list->currentIndex());
                ++removals;
            }
            key(Qt::Key_Backspace);
            EXPECT_EQ(entriesOf(list), expected);
            if (removes) {
                EXPECT_EQ(list->currentText(), text.chopped(1));
            }
        }();
    });
    // The rules were met (frame boxes, searches and console histories), and
    // most lists were picked from and looked into.
    EXPECT_GE(histories, 4);
    EXPECT_GE(removals, 2);
    EXPECT_GT(looks, 50);
    EXPECT_GT(pickedLists, 50);
}

// The frame boxes' history as the user works it in the active window:
// Backspace removes the frame picked from the list just before (with the
// mouse or the arrow keys), and none while the user types or edits, nor the
// one Enter has just kept. Enter keeps a frame once and selects none.
TEST_F(ListsTheUserWorksWith, TheFrameBoxesBackspaceRemovesOnlyTheFramePickedJustBefore) {
    using namespace kx::test;
    for (const char *form : {"frmI2C", "frmLIN"}) {
        SCOPED_TRACE(form);
        const auto row = std::find_if(formTable().begin(), formTable().end(),
                                      [&](const FormRow &r) { return r.name == QLatin1String(form); });
        ASSERT_NE(row, formTable().end());
        OpenedForm opened = row->open(QStringLiteral("Pro"));
        showSettled(opened.window);
        auto *box = opened.window->findChild<QComboBox *>(QStringLiteral("cmbPatternToSend"));
        ASSERT_TRUE(box);
        ASSERT_TRUE(hand::activate(box));
        const auto key = [box](Qt::Key k) { hand::keyToTheWindow(box, k); };
        const auto clickInto = [box] {
            QTest::mouseClick(box->lineEdit(), Qt::LeftButton, {}, box->lineEdit()->rect().center());
        };
        const auto typeEnter = [&](const QString &text) {
            clickInto();
            box->lineEdit()->selectAll();
            hand::keys(text);
            key(Qt::Key_Return);
        };
        const auto pick = [&](const QString &frame) { hand::pickWithMouse(box, box->findText(frame)); };
        const auto red = [box] {
            return box->lineEdit()->palette().color(QPalette::Text) == QColor(255, 0, 0) ||
                   box->palette().color(QPalette::Text) == QColor(255, 0, 0);
        };
        for (const char *frame : {"3C 01 02", "3C 03 04"})
            typeEnter(QLatin1String(frame));
        const QString first = box->itemText(0);

        const struct {
            const char *what;
            std::function<void()> act;
            const char *added, *removed, *text;
            bool red;
        } steps[] = {
            {"a new frame and Enter", [&] { typeEnter(QStringLiteral("3C 05 06")); }, "3C 05 06", nullptr, "3C 05 06", false},
            {"End and Backspace", [&] { key(Qt::Key_End); key(Qt::Key_Backspace); }, nullptr, nullptr, "3C 05 0", true},
            {"Backspace again", [&] { key(Qt::Key_Backspace); }, nullptr, nullptr, "3C 05 ", true},
            {"a pick, typing and Backspace", [&] {
                 pick(QStringLiteral("3C 01 02"));
                 key(Qt::Key_End);
                 hand::keys(QStringLiteral(" 05"));
                 key(Qt::Key_Backspace);
             }, nullptr, nullptr, "3C 01 02 0", true},
            {"a pick, its frame typed over it and Backspace", [&] {
                 pick(QStringLiteral("3C 01 02"));
                 box->lineEdit()->selectAll();
                 hand::keys(QStringLiteral("3C 01 02"));
                 key(Qt::Key_Backspace);
             }, nullptr, nullptr, "3C 01 0", true},
            {"a pick and Backspace", [&] {
                 pick(QStringLiteral("3C 03 04"));
                 key(Qt::Key_Backspace);
             }, nullptr, "3C 03 04", "3C 03 0", true},
            {"Backspace after the removal", [&] { key(Qt::Key_Backspace); }, nullptr, nullptr, "3C 03 ", true},
            {"a kept frame in other letters and Enter, then Backspace", [&] {
                 typeEnter(QStringLiteral("3c 05 06"));
                 key(Qt::Key_Backspace);
             }, nullptr, nullptr, "3c 05 0", true},
            {"the first frame picked with the down arrow, then Backspace", [&] {
                 clickInto();
                 key(Qt::Key_Down);
                 key(Qt::Key_Backspace);
             }, nullptr, "first", nullptr, true},
        };
        QStringList expected = entriesOf(box);
        for (const auto &step : steps) {
            SCOPED_TRACE(step.what);
            step.act();
            if (step.added)
                expected << QLatin1String(step.added);
            if (step.removed) {
                const QString gone = QByteArray(step.removed) == "first" ? first : QLatin1String(step.removed);
                expected.removeAll(gone);
            }
            EXPECT_EQ(entriesOf(box), expected);
            if (step.text) {
                EXPECT_EQ(box->currentText(), QLatin1String(step.text));
            }
            EXPECT_EQ(red(), step.red) << box->currentText().toStdString();
            EXPECT_EQ(listIndex(box), -1);
        }
        opened.keep.reset();
        processEvents();
    }
}

// What the user types into an editable list stays as typed, a part of an
// entry included: no list fills in the rest of the entry, and Enter picks no
// entry that the typed text does not name (a history may keep the text).
TEST_F(ListsTheUserWorksWith, WhatTheUserTypesIntoAListStaysAsTyped) {
    using namespace kx::test;
    int typedParts = 0;
    forEveryList([&](const QString &, QWidget *, QComboBox *list, QWidget *) {
        if (!list->isEditable())
            return;
        EXPECT_FALSE(list->completer());
        // An entry whose text less its last letter names no entry.
        QString part;
        for (int i = 0; i < list->count() && part.isEmpty(); ++i) {
            const QString entry = list->itemText(i).trimmed();
            if (entry.size() >= 2 && list->findText(entry.chopped(1), Qt::MatchFixedString) < 0)
                part = entry.chopped(1);
        }
        if (part.isEmpty())
            return;
        SCOPED_TRACE("typed '" + part.toStdString() + "'");
        ASSERT_TRUE(hand::activate(list));
        QTest::mouseClick(list->lineEdit(), Qt::LeftButton, {}, list->lineEdit()->rect().center());
        ASSERT_TRUE(list->hasFocus());
        list->lineEdit()->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), part);
        EXPECT_EQ(list->currentText(), part);
        EXPECT_FALSE(list->lineEdit()->hasSelectedText());
        ++typedParts;
        QSignalSpy picked(list, &QComboBox::textActivated);
        hand::keyToTheWindow(list, Qt::Key_Return);
        for (const QList<QVariant> &pick : picked)
            EXPECT_EQ(pick.at(0).toString().compare(part, Qt::CaseInsensitive), 0) << pick.at(0).toString().toStdString();
    });
    EXPECT_GT(typedParts, 10);
}

// What a window puts into a list in answer to what the user did there, with
// real keys and clicks in the active window: a pick it refuses and puts back
// (a port that does not open, a text that is no address), a pick it moves,
// a history that selects its newest entry, an entry's text it selects as the
// user types it; and what it puts there on its own: the switch unit's
// addresses, the file just saved or loaded, the OTP address a chip's set-up
// keeps, the length it rewrites. Each is the list's selection: the list shows
// that entry's text, ListIndex, which the settings file saves, reads it, and
// the arrow keys go on from it. What the user types stays no selection, as
// Enter keeps it in a frame box's history, and opening the drop-down leaves it.
TEST_F(ListsTheUserWorksWith, WhatTheWindowPutsIntoAListIsItsSelection) {
    using namespace kx::test;
    const auto typeEnter = [](QComboBox *list, const QString &text) {
        hand::typeInto(list, text);
        hand::keyToTheWindow(list, Qt::Key_Return);
    };
    const auto enter = [&](const char *text) { return [&, text](QComboBox *l) { typeEnter(l, QLatin1String(text)); }; };
    const auto typed = [](const char *text) { return [text](QComboBox *l) { hand::typeInto(l, QLatin1String(text)); }; };
    const auto none = [](QComboBox *) {};
    // The console's history lasts as long as the program: each row starts
    // with the commands it names.
    const auto history = [&](QStringList commands) {
        return [&, commands](QComboBox *l) {
            kx::listClear(l);
            for (const QString &c : commands)
                typeEnter(l, c);
        };
    };
    const auto file = [this](const char *form, const char *name) { return fileOf(form, name); };
    const auto savesBoth = [this](const char *form) { return savesTwoFiles(form); };
    const auto otpPickedThenChip = [](const char *chip) {
        return [chip](QComboBox *l) {
            hand::pickWithMouse(l, l->findText(QStringLiteral("2")));
            hand::click(l->window()->findChild<QRadioButton *>(QLatin1String(chip)));
        };
    };
    const QString noBox = QStringLiteral("Rizira is not responding! Check if RizIra is connected. If necessary, "
                                         "reconnect the device.");
    const QString noAddress = QStringLiteral("The GPIB address must be a whole number from 0 to 30; it stays 12.");
    const struct {
        const char *form, *mode, *list;
        int index;  // in its control array, or -1
        const char *what;
        std::function<void(QComboBox *)> before, act;
        QString text;
        int selected;
        const QString *message;
    } rows[] = {
        {"frmSetRizIra", "", "cmbSetRizIraPort", -1, "USB and Enter, no box", none, enter("USB"), "None", 0, &noBox},
        {"frmSetRizIra", "", "cmbSetRizIraPort", -1, "usb and Enter, no box", none, enter("usb"), "None", 0, &noBox},
        {"frmSetRizIra", "", "cmbSetRizIraPort", -1, "the down arrow, no box", none,
         [](QComboBox *l) { hand::pickWithArrow(l, Qt::Key_Down); }, "None", 0, &noBox},
        {"frmSetRizIra", "", "cmbSetRizIraPort", -1, "a click on USB, no box", none,
         [](QComboBox *l) { hand::pickWithMouse(l, 1); }, "None", 0, &noBox},
        {"frmSetRizIra", "", "cmbSetRizIraPort", -1, "None typed over None and Enter", none, enter("None"), "None", 0,
         nullptr},
        {"frmDevice", "V meter", "cmbGPIBAdr", -1, "x and Enter", enter("12"), enter("x"), "12", 12, &noAddress},
        {"frmDevice", "V meter", "cmbGPIBAdr", -1, "31 and Enter", enter("12"), enter("31"), "12", 12, &noAddress},
        {"frmDevice", "V meter", "cmbGPIBAdr", -1, "its own address typed over it and Enter", enter("12"), enter("12"),
         "12", 12, nullptr},
        {"frmDevice", "V meter", "cmbGPIBAdr", -1, "' 9 ' and Enter", enter("12"), enter(" 9 "), "9", 9, nullptr},
        {"frmDevice", "V meter", "cmbGPIBAdr", -1, "the down arrow", enter("12"),
         [](QComboBox *l) { hand::pickWithArrow(l, Qt::Key_Down); }, "13", 13, nullptr},
        {"frmDevice", "V meter", "cmbGPIBAdr", -1, "x typed, not entered", enter("12"), typed("x"), "x", -1, nullptr},
        {"frmDevice", "Switch unit", "cmbGPIBAdrSwitch", 0, "x and Enter", enter("12"), enter("x"), "12", 12,
         &noAddress},
        {"frmDevice", "Switch unit", "cmbGPIBAdrSwitch", 2, "x and Enter", enter("12"), enter("x"), "12", 12,
         &noAddress},
        {"frmDevice", "Switch unit", "cmbGPIBAdrSwitch", 1, "'07' and Enter", enter("12"), enter("07"), "7", 7,
         nullptr},
        {"frmLogInterpret", "Empty", "cmbConsole", -1, "a first command and Enter", history({}), enter("cmd1"),
         "cmd1", 0, nullptr},
        {"frmLogInterpret", "Empty", "cmbConsole", -1, "a new command and Enter", history({"cmd18"}), enter("cmd1"),
         "cmd1", 0, nullptr},
        {"frmLogInterpret", "Empty", "cmbConsole", -1, "the newest command again and Enter", history({"cmd1"}),
         enter("cmd1"), "cmd1", 0, nullptr},
        {"frmLogInterpret", "Empty", "cmbConsole", -1, "an older command again and Enter", history({"cmd1", "cmd2"}),
         enter("CMD1"), "cmd2", 0, nullptr},
        {"frmLogInterpret", "Empty", "cmbConsole", -1, "a command typed, not entered", history({"cmd1"}),
         typed("cmd1"), "cmd1", -1, nullptr},
        {"frmLogInterpret", "Empty", "cmbSteps", -1, "a count typed", none, typed("5"), "5", -1, nullptr},
        {"frmLogInterpret", "Empty", "cmbSteps", -1, "a count typed, then F5 in the log", none,
         [](QComboBox *l) {
             hand::typeInto(l, QStringLiteral("5"));
             auto *log = l->window()->findChild<QAbstractItemView *>(QStringLiteral("lstLog"));
             QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
             hand::keyToTheWindow(l, Qt::Key_F5);
         },
         "Run", 0, nullptr},
        {"frmM801LiNCommands", "51801", "cmbAssignId", 2, "an entry in other letters typed", none, typed("0a"), "0A",
         10, nullptr},
        {"frmM801LiNCommands", "51801", "cmbAssignId", 2, "its own entry typed", none, typed("01"), "01", 1, nullptr},
        {"frmM801LiNCommands", "51801", "cmbAssignId", 2, "no entry typed", none, typed("0x"), "0x", -1, nullptr},
        {"frmI2C", "Pro", "cmbPatternToSend", -1, "a part of a kept frame and Enter", enter("3C 01 02"),
         enter("3C 01"), "3C 01", -1, nullptr},
        {"frmI2C", "Pro", "cmbPatternToSend", -1, "a click on a kept frame", enter("3C 01 02"),
         [](QComboBox *l) { hand::pickWithMouse(l, l->findText(QStringLiteral("3C 01 02"))); }, "3C 01 02", -2,
         nullptr},
        {"frmLIN", "Pro", "cmbPatternToSend", -1, "a part of a kept frame and Enter", enter("3C 01 02"),
         enter("3C 01"), "3C 01", -1, nullptr},
        // What the program puts into a list on its own: the switch unit's
        // instruments' addresses, the file just saved or loaded, an OTP address
        // kept when the chip changes, a length the window rewrites.
        {"frmDevice", "Switch unit", "cmbGPIBAdrSwitch", 0, "as its set-up shows it", none, none, "3", 3, nullptr},
        {"frmDevice", "Switch unit", "cmbGPIBAdrSwitch", 0, "the down arrow after its set-up", none, down, "4", 4,
         nullptr},
        {"frmDevice", "Switch unit", "cmbGPIBAdrSwitch", 1, "the down arrow after its set-up", none, down, "2", 2,
         nullptr},
        {"frmDevice", "Switch unit", "cmbGPIBAdrSwitch", 2, "an address the device sets", none, deviceSets(7), "7", 7,
         nullptr},
        {"frmDevice", "Switch unit", "cmbGPIBAdrSwitch", 2, "an address the device sets, then the down arrow",
         deviceSets(7), down, "8", 8, nullptr},
        {"frmLogInterpret", "Empty", "cmbFileSpec", -1, "a second file saved", none, savesBoth("log"),
         file("log", "second"), -2, nullptr},
        {"frmLogInterpret", "Empty", "cmbFileSpec", -1, "the first file loaded again", savesBoth("logAgain"),
         [&](QComboBox *l) {
             prompter.answerFile(file("logAgain", "first"));
             hand::click(l->window()->findChild<QPushButton *>(QStringLiteral("cmdLoadFile")));
         },
         file("logAgain", "first"), -2, nullptr},
        {"frmI2C", "Pro", "cmbFileSpec", -1, "a second file saved", none, savesBoth("i2c"), file("i2c", "second"), -2,
         nullptr},
        {"frmLIN", "Pro", "cmbFileSpec", -1, "a second file saved", none, savesBoth("lin"), file("lin", "second"), -2,
         nullptr},
        {"frmM801Commands", "51802", "cmbFileSpec", -1, "a second file saved", none, savesBoth("i2cCommander"),
         file("i2cCommander", "second"), -2, nullptr},
        {"frmM801LiNCommands", "51801", "cmbFileSpec", -1, "a second file saved", none, savesBoth("linCommander"),
         file("linCommander", "second"), -2, nullptr},
        {"frmM801LiNCommands", "51801", "cmbOTPAdr", 138, "2 picked, then another chip clicked", none,
         otpPickedThenChip("optZEPH51803"), "2", 2, nullptr},
        {"frmM801LiNCommands", "51801", "cmbOTPAdr", 138, "2 picked, another chip clicked, then the down arrow",
         otpPickedThenChip("optZEPH51807"), down, "3", 3, nullptr},
        {"frmW2TAP", "", "cboLength", -1, "3.0 typed and left", none, typedAndLeft("3.0", "txtAddr"), "3", 2, nullptr},
        {"frmW2TAP", "", "cboLength", -1, "3.0 typed and left, then the down arrow", typedAndLeft("3.0", "txtAddr"),
         down, "4", 3, nullptr},
        {"frmW2TAP", "", "cboLength", -1, "a length typed, then its drop-down opened the first time and closed", none,
         [](QComboBox *l) {
             hand::typeInto(l, QStringLiteral("zq9"));
             hand::openWithArrow(l);
             EXPECT_TRUE(l->view()->isVisible());
             EXPECT_EQ(l->currentText(), QStringLiteral("zq9")) << "while it is open";
             hand::keyToTheWindow(l, Qt::Key_Escape);
         },
         "zq9", -1, nullptr},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.form) + " " + r.mode + " " + r.list + "(" + std::to_string(r.index) + "): " + r.what);
        OpenedForm opened = openRow(r.form, r.mode);
        ASSERT_TRUE(opened.window);
        showSettled(opened.window);
        QComboBox *list = listIn(opened.window, r.list, r.index);
        ASSERT_TRUE(list);
        ASSERT_TRUE(hand::activate(list));
        ASSERT_TRUE(bringIntoView(list->window(), list));
        r.before(list);
        prompter.clear();
        r.act(list);
        hand::activeAgainAfterTheDropDown(list);
        // -2: the entry with the text shown.
        const int selected = r.selected == -2 ? list->findText(r.text) : r.selected;
        EXPECT_EQ(list->currentText(), r.text);
        EXPECT_EQ(listIndex(list), selected);
        if (selected >= 0) {
            EXPECT_EQ(list->itemText(selected), list->currentText());
        }
        EXPECT_EQ(prompter.msgBoxTexts(), r.message ? QStringList{*r.message} : QStringList{});
        opened.keep.reset();
        processEvents();
    }
}

// What a list shows when its window's settings are saved comes back in a fresh
// window that loads them, as the user meets it there: the entry the program or
// the user put into it is its selection again, and the arrow keys go on from
// it; a text that is no entry comes back as text.
TEST_F(ListsTheUserWorksWith, WhatAListShowsComesBackFromItsWindowsSettings) {
    using namespace kx::test;
    const auto none = [](QComboBox *) {};
    const auto saved = [this](const char *form) { return savesTwoFiles(form); };
    const struct {
        const char *form, *mode, *list;
        int index;
        const char *what;
        Act before;
        QString text;
        int selected;     // -2: the entry with the text shown
        const char *down;  // what the down arrow shows then, nullptr: not pressed
    } rows[] = {
        {"frmDevice", "Switch unit", "cmbGPIBAdrSwitch", 0, "as its set-up shows it", none, "3", 3, "4"},
        {"frmDevice", "Switch unit", "cmbGPIBAdrSwitch", 2, "an address the device sets", deviceSets(7), "7", 7, "8"},
        {"frmDevice", "Switch unit", "cmbGPIBAdrSwitch", 1, "an address picked with the down arrow", down, "2", 2, "3"},
        {"frmDevice", "V meter", "cmbGPIBAdr", -1, "a text typed that is no address", typedAndLeft("x", "txtValue"),
         "x", -1, nullptr},
        {"frmLogInterpret", "Empty", "cmbFileSpec", -1, "two files saved", saved("log"), fileOf("log", "second"), -2,
         nullptr},
        {"frmI2C", "Pro", "cmbFileSpec", -1, "two files saved", saved("i2c"), fileOf("i2c", "second"), -2,
         nullptr},
        {"frmLIN", "Pro", "cmbFileSpec", -1, "two files saved", saved("lin"), fileOf("lin", "second"), -2,
         nullptr},
        {"frmM801Commands", "51802", "cmbFileSpec", -1, "two files saved", saved("i2cCommander"),
         fileOf("i2cCommander", "second"), -2, nullptr},
        {"frmW2TAP", "", "cboLength", -1, "3.0 typed and left", typedAndLeft("3.0", "txtAddr"), "3", 2, "4"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.form) + " " + r.mode + " " + r.list + "(" + std::to_string(r.index) + "): " + r.what);
        const QString path = tempPath(QStringLiteral("lists.kxC"));
        QString control = QLatin1String(r.list);
        if (r.index >= 0)
            control += QStringLiteral("(%1)").arg(r.index);
        {
            OpenedForm opened = openRow(r.form, r.mode);
            ASSERT_TRUE(opened.window);
            showSettled(opened.window);
            QComboBox *list = listIn(opened.window, r.list, r.index);
            ASSERT_TRUE(list);
            ASSERT_TRUE(hand::activate(list));
            ASSERT_TRUE(bringIntoView(list->window(), list));
            r.before(list);
            hand::activeAgainAfterTheDropDown(list);
            clsSaveLoadSettings settings;
            settings.Init(list->window());
            ASSERT_EQ(settings.SaveItems(path), 0) << settings.LastError().toStdString();
            opened.keep.reset();
            processEvents();
        }
        EXPECT_TRUE(settingsBlock(path, control).contains(QStringLiteral("Text=\"%1\"").arg(r.text)))
            << settingsBlock(path, control).join(QLatin1Char('|')).toStdString();

        OpenedForm fresh = openRow(r.form, r.mode);
        ASSERT_TRUE(fresh.window);
        showSettled(fresh.window);
        QComboBox *list = listIn(fresh.window, r.list, r.index);
        ASSERT_TRUE(list);
        prompter.clear();
        clsSaveLoadSettings settings;
        settings.Init(list->window());
        EXPECT_EQ(settings.LoadItems(path, false), 0) << settings.LastError().toStdString();
        const int selected = r.selected == -2 ? list->findText(r.text) : r.selected;
        EXPECT_EQ(list->currentText(), r.text);
        EXPECT_EQ(listIndex(list), selected);
        if (r.down) {
            ASSERT_TRUE(hand::activate(list));
            ASSERT_TRUE(bringIntoView(list->window(), list));
            down(list);
            EXPECT_EQ(list->currentText(), QLatin1String(r.down));
            EXPECT_EQ(listIndex(list), list->findText(QLatin1String(r.down)));
        }
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList{});
        fresh.keep.reset();
        processEvents();
    }
}

} // namespace
