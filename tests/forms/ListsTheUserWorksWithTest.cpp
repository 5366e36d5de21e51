// Every list of every window of both programs, as a user meets it in the
// active window:
// - a wheel turn over a list the user is not working with (the focus is on
//   another control) changes nothing, picks nothing and leaves the focus
//   where it was; in the list the user works with, the turn moves its entry;
// - leaving an editable list by a click elsewhere, with nothing typed, with an
//   entry's text typed (also in other letter case) or with a text no entry
//   has, picks nothing: the list keeps its entry and the text as it was left;
// - in an editable list, Enter, opening and closing the drop-down and
//   Backspace change its entries only as its window's own rules say: Enter
//   adds nothing but to a history, opening the drop-down to look picks
//   nothing, and Backspace removes a frame only right after it was picked.
#include "FormTable.h"
#include "kxTestFixture.h"
#include "kxUserHand.h"
#include "kxWheel.h"

#include "CommanderWindow.h"
#include "kxCtrlProps.h"
#include "kxTwips.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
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

class ListsTheUserWorksWith : public kx::test::KxTest {
protected:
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
            EXPECT_EQ(picks.count(), 0);
            if (leavingHasARule(form, list))
                EXPECT_EQ(list->currentIndex(), left.index);
            else
                EXPECT_EQ(lookOf(list), left);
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

} // namespace
