// Every list of every window of both programs, as a user meets it in the
// active window:
// - a wheel turn over a list the user is not working with (the focus is on
//   another control) changes nothing, picks nothing and leaves the focus
//   where it was; in the list the user works with, the turn moves its entry;
// - leaving an editable list by a click elsewhere, with nothing typed, with an
//   entry's text typed (also in other letter case) or with a text no entry
//   has, picks nothing: the list keeps its entry and the text as it was left.
#include "FormTable.h"
#include "kxTestFixture.h"
#include "kxWheel.h"

#include "CommanderWindow.h"
#include "kxTwips.h"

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

} // namespace
