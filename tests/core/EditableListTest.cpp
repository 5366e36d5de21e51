// A list made editable the quick way behaves as one made editable by Qt's own
// setEditable(true): same edit box, completer, delegate, size and drop-down.
#include "kxTestFixture.h"

#include "kxCtrlProps.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLayout>
#include <QLineEdit>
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
        // Qt's way and the quick way, with their completer and without.
        ListState got[4];
        for (int way = 0; way < 4; ++way) {
            auto *list = new QComboBox(&window);
            list->addItems(c.items);
            if (c.resizedFirst)
                list->resize(150, 30);
            const bool complete = way < 2;
            if (way % 2 == 0) {
                list->setEditable(true);
                if (!complete)
                    list->setCompleter(nullptr);
            } else {
                kx::makeEditable(list, complete);
            }
            got[way] = stateOf(list);
        }
        EXPECT_EQ(got[1], got[0]);
        EXPECT_EQ(got[3], got[2]);
        EXPECT_TRUE(got[1].editable && got[1].completer);
        EXPECT_TRUE(got[3].editable && !got[3].completer);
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
