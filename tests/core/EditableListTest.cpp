// A list made editable the quick way behaves as one made editable by Qt's own
// setEditable(true) without its completer: same edit box, delegate, size and
// drop-down, and what is typed stays as typed; but it picks only on Enter, a
// click on an entry and the arrow keys, adds no entry of its own, and a text
// typed over an entry selects none.
#include "kxTestFixture.h"

#include "kxCtrlProps.h"
#include "kxUserHand.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

struct ListState {
    bool editable = false;
    Qt::FocusPolicy focus = Qt::NoFocus;
    QSize size, hint, minimumHint;
    bool completer = false;
    Qt::CaseSensitivity completerCase = Qt::CaseSensitive;
    QCompleter::CompletionMode completerMode = QCompleter::PopupCompletion;
    bool editFrame = true;
    Qt::ContextMenuPolicy editMenu = Qt::DefaultContextMenu;
    QString delegate;
    Qt::ScrollBarPolicy verticalBar = Qt::ScrollBarAsNeeded;
    QMargins listMargins;
    QString currentText;
    QSize openSize;

    bool operator==(const ListState &) const = default;
};

std::ostream &operator<<(std::ostream &os, const ListState &s) {
    return os << "editable " << s.editable << " focus " << s.focus << " size " << s.size.width() << 'x'
              << s.size.height() << " hint " << s.hint.width() << 'x' << s.hint.height() << " completer "
              << s.completer << '/' << s.completerCase << '/' << s.completerMode << " delegate "
              << s.delegate.toStdString() << " bar " << s.verticalBar << " current '" << s.currentText.toStdString()
              << "' open " << s.openSize.width() << 'x' << s.openSize.height();
}

// The state of a list as made, then after showing it, typing into it and
// opening its drop-down.
ListState stateOf(QComboBox *list) {
    ListState s;
    s.editable = list->isEditable();
    s.focus = list->focusPolicy();
    s.size = list->size();
    list->show();
    s.hint = list->sizeHint();
    s.minimumHint = list->minimumSizeHint();
    if (QCompleter *c = list->completer()) {
        s.completer = true;
        s.completerCase = c->caseSensitivity();
        s.completerMode = c->completionMode();
    }
    if (QLineEdit *edit = list->lineEdit()) {
        s.editFrame = edit->hasFrame();
        s.editMenu = edit->contextMenuPolicy();
    }
    list->setFocus();
    QTest::keyClicks(list, QStringLiteral("tw"));
    s.currentText = list->currentText();
    QAbstractItemView *view = list->view();
    s.delegate = QString::fromLatin1(view->itemDelegate()->metaObject()->className());
    s.verticalBar = view->verticalScrollBarPolicy();
    if (QLayout *l = view->parentWidget()->layout())
        s.listMargins = l->contentsMargins();
    list->showPopup();
    s.openSize = view->parentWidget()->size();
    list->hidePopup();
    return s;
}

TEST(EditableListTest, QuickWayMatchesQtsOwnForEveryStartingList) {
    const struct {
        const char *name;
        QStringList items;
        bool resizedFirst;
    } cases[] = {
        {"empty", {}, false},
        {"items", {"one", "two", "three"}, false},
        {"many items", {"00", "01", "02", "03", "04", "05", "06", "07", "08", "09", "0A", "0B", "0C", "0D", "0E", "0F",
                        "10", "11", "12", "13", "14", "15", "16", "17", "18", "19", "1A", "1B", "1C", "1D", "1E", "1F"},
         false},
        {"resized first", {"one", "two"}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(400, 300);
        window.show();
        // Qt's way without its completer, and the quick way with either
        // letter case for Enter.
        ListState got[3];
        for (int way = 0; way < 3; ++way) {
            auto *list = new QComboBox(&window);
            list->addItems(c.items);
            if (c.resizedFirst)
                list->resize(150, 30);
            if (way == 0) {
                list->setEditable(true);
                list->setCompleter(nullptr);
            } else {
                kx::makeEditable(list, way == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive);
            }
            got[way] = stateOf(list);
        }
        EXPECT_EQ(got[1], got[0]);
        EXPECT_EQ(got[2], got[0]);
        EXPECT_TRUE(got[1].editable && !got[1].completer);
    }
}

// A list of a host window, worked with real keys and clicks in the active
// window, its drop-down opened for the first time in each row: what it picks
// (activated), the entries it holds, and the entry its ListIndex selects.
TEST(EditableListTest, OnlyPicksSelectAndTheListKeepsItsEntries) {
    namespace hand = kx::test::hand;
    const auto typeOver = [](QComboBox *l, const QString &text) {
        hand::typeInto(l, text);
    };
    const struct {
        const char *what;
        std::function<void(QComboBox *)> act;
        int picks;
        const char *text;
        int selected;
    } rows[] = {
        {"nothing", [](QComboBox *) {}, 0, "one", 0},
        {"an entry's text and Enter", [&](QComboBox *l) { typeOver(l, "three"); hand::key(Qt::Key_Return); }, 1, "three", 2},
        {"in other letters and Enter", [&](QComboBox *l) { typeOver(l, "TWO"); hand::key(Qt::Key_Return); }, 1, "two", 1},
        {"a new text and Enter", [&](QComboBox *l) { typeOver(l, "four"); hand::key(Qt::Key_Return); }, 0, "four", -1},
        {"the start of an entry", [&](QComboBox *l) { typeOver(l, "th"); }, 0, "th", -1},
        {"the start of an entry and Enter", [&](QComboBox *l) { typeOver(l, "th"); hand::key(Qt::Key_Return); }, 0, "th", -1},
        {"the current entry's text and Enter", [&](QComboBox *l) { typeOver(l, "one"); hand::key(Qt::Key_Return); }, 0, "one", 0},
        {"the current entry's text typed over it", [&](QComboBox *l) { typeOver(l, "one"); }, 0, "one", -1},
        {"an entry's text, the drop-down opened and closed", [&](QComboBox *l) {
             typeOver(l, "two");
             hand::openWithArrow(l);
             EXPECT_TRUE(l->view()->isVisible());
             hand::keyToTheWindow(l, Qt::Key_Escape);
             hand::activeAgainAfterTheDropDown(l);
         }, 0, "two", -1},
        {"a text typed, then the down arrow", [&](QComboBox *l) { typeOver(l, "x"); hand::key(Qt::Key_Down); }, 1, "two", 1},
        {"a click on an entry", [&](QComboBox *l) { hand::pickWithMouse(l, 2); }, 1, "three", 2},
        {"a click on an entry, then Backspace", [&](QComboBox *l) {
             hand::pickWithMouse(l, 2);
             hand::key(Qt::Key_Backspace);
         }, 1, "thre", -1},
        {"the program selects an entry typed over", [&](QComboBox *l) {
             typeOver(l, "one");
             kx::setCtrlProperty(l, QStringLiteral("ListIndex"), 0);
         }, 0, "one", 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        QWidget window;
        window.resize(300, 120);
        auto *list = new QComboBox(&window);
        list->setGeometry(10, 10, 200, 30);
        kx::makeEditable(list);
        list->addItems({"one", "two", "three"});
        ASSERT_TRUE(hand::activate(&window));
        QSignalSpy picks(list, &QComboBox::activated);
        r.act(list);
        EXPECT_EQ(picks.count(), r.picks);
        EXPECT_EQ(list->currentText(), QLatin1String(r.text));
        EXPECT_EQ(kx::getCtrlProperty(list, QStringLiteral("ListIndex")).toInt(), r.selected);
        EXPECT_EQ(list->count(), 3);
    }
}

TEST(EditableListTest, AnEditableListIsLeftAsItIs) {
    QComboBox list;
    list.setEditable(true);
    QLineEdit *edit = list.lineEdit();
    kx::makeEditable(&list);
    EXPECT_EQ(list.lineEdit(), edit);
}

} // namespace
