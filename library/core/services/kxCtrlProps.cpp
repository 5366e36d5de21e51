#include "kxCtrlProps.h"

#include "core/runtime/UtiLib.h"
#include "kxControls.h"
#include "kxError.h"
#include "kxVariant.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPointer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

namespace kx {
namespace {

// The text the user last typed or edited into an editable list, until an entry
// is picked or selected. While the list shows it, the list selects no entry; a
// text the program writes over it is the program's.
constexpr char kUsersText[] = "kxUsersText";
// The letter case in which Enter finds the entry the typed text names.
constexpr char kEnterCase[] = "kxEnterCase";
// Counts the changes of an editable list's entries under way, during which the
// list moves its current entry itself (to the first entry of an empty list, off
// a removed one): that is no selection.
constexpr char kEntriesChanging[] = "kxEntriesChanging";
// Set on a list whose selection only the user's pick makes.
constexpr char kSelectedByPickOnly[] = "kxSelectedByPickOnly";

// The properties the controls answer to. A name is told once per call, not
// compared again against each name in turn along the way.
enum class Prop {
    Other, Name, Tag, Index, Enabled, Visible, ToolTipText, Caption, Text, Value,
    ListIndex, List, ListCount, ItemData, Checked, Interval, BackColor, ForeColor,
};

Prop propOf(const QString &p) {
    struct Known {
        QLatin1String name;
        Prop prop;
    };
    static const Known known[] = {
        {QLatin1String("Name"), Prop::Name},
        {QLatin1String("Tag"), Prop::Tag},
        {QLatin1String("Index"), Prop::Index},
        {QLatin1String("Enabled"), Prop::Enabled},
        {QLatin1String("Visible"), Prop::Visible},
        {QLatin1String("ToolTipText"), Prop::ToolTipText},
        {QLatin1String("Caption"), Prop::Caption},
        {QLatin1String("Text"), Prop::Text},
        {QLatin1String("Value"), Prop::Value},
        {QLatin1String("ListIndex"), Prop::ListIndex},
        {QLatin1String("List"), Prop::List},
        {QLatin1String("ListCount"), Prop::ListCount},
        {QLatin1String("ItemData"), Prop::ItemData},
        {QLatin1String("Checked"), Prop::Checked},
        {QLatin1String("Interval"), Prop::Interval},
        {QLatin1String("BackColor"), Prop::BackColor},
        {QLatin1String("ForeColor"), Prop::ForeColor},
    };
    for (const Known &k : known)
        if (UtiLib::SameWord(p, k.name))
            return k.prop;
    return Prop::Other;
}

[[noreturn]] void lacks(const QString &prop) {
    throw Error(errNoSuchMember, Error::runtimeDescription(errNoSuchMember), prop);
}

QString toCrLf(QString s) {
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return s;
}

QString fromCrLf(QString s) {
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

bool isList(CtrlKind k) { return k == CtrlKind::ComboBox || k == CtrlKind::ListBox; }

int checkIndex(const QObject *ctl, int i) {
    if (i < 0 || i >= listCount(ctl))
        Error::raise(errSubscriptOutOfRange, QStringLiteral("List"));
    return i;
}

// The kind a control's class makes it.
CtrlKind classKind(const QWidget *ctl) {
    if (qobject_cast<const QLineEdit *>(ctl))
        return CtrlKind::TextBox;
    if (qobject_cast<const QPlainTextEdit *>(ctl) || qobject_cast<const QTextEdit *>(ctl))
        return CtrlKind::MultiLineText;
    if (qobject_cast<const QComboBox *>(ctl))
        return CtrlKind::ComboBox;
    if (qobject_cast<const QListWidget *>(ctl))
        return CtrlKind::ListBox;
    if (qobject_cast<const QCheckBox *>(ctl))
        return CtrlKind::CheckBox;
    if (qobject_cast<const QRadioButton *>(ctl))
        return CtrlKind::OptionButton;
    if (qobject_cast<const QPushButton *>(ctl) || qobject_cast<const QToolButton *>(ctl))
        return CtrlKind::CommandButton;
    if (qobject_cast<const QLabel *>(ctl))
        return CtrlKind::Label;
    if (qobject_cast<const QGroupBox *>(ctl))
        return CtrlKind::Frame;
    if (qobject_cast<const QAbstractSlider *>(ctl) || qobject_cast<const QSpinBox *>(ctl))
        return CtrlKind::ScrollBar;
    if (qobject_cast<const QProgressBar *>(ctl))
        return CtrlKind::ProgressBar;
    return CtrlKind::Unknown;
}

} // namespace

CtrlKind ctrlKind(const QObject *ctl) {
    if (!ctl)
        return CtrlKind::Unknown;
    if (!ctl->isWidgetType()) {
        if (qobject_cast<const QAction *>(ctl))
            return CtrlKind::MenuItem;
        if (qobject_cast<const QTimer *>(ctl))
            return CtrlKind::Timer;
        return CtrlKind::Unknown;
    }
    const auto *w = static_cast<const QWidget *>(ctl);
    if (isForm(w) || w->isWindow())
        return CtrlKind::Form;
    // A class's kind is worked out once: a settings file asks it of every
    // control it names, line by line.
    thread_local QHash<const QMetaObject *, CtrlKind> byClass;
    const QMetaObject *cls = w->metaObject();
    auto known = byClass.constFind(cls);
    if (known == byClass.cend())
        known = byClass.insert(cls, classKind(w));
    return *known;
}

QString ctrlKindName(CtrlKind kind) {
    switch (kind) {
    case CtrlKind::Form: return QStringLiteral("Form");
    case CtrlKind::TextBox:
    case CtrlKind::MultiLineText: return QStringLiteral("TextBox");
    case CtrlKind::ComboBox: return QStringLiteral("ComboBox");
    case CtrlKind::ListBox: return QStringLiteral("ListBox");
    case CtrlKind::CheckBox: return QStringLiteral("CheckBox");
    case CtrlKind::OptionButton: return QStringLiteral("OptionButton");
    case CtrlKind::CommandButton: return QStringLiteral("CommandButton");
    case CtrlKind::Label: return QStringLiteral("Label");
    case CtrlKind::Frame: return QStringLiteral("Frame");
    case CtrlKind::ScrollBar: return QStringLiteral("ScrollBar");
    case CtrlKind::ProgressBar: return QStringLiteral("ProgressBar");
    case CtrlKind::MenuItem: return QStringLiteral("Menu");
    case CtrlKind::Timer: return QStringLiteral("Timer");
    case CtrlKind::Unknown: break;
    }
    return QStringLiteral("Unknown");
}

namespace {

bool hasProp(CtrlKind k, Prop id) {
    if (k == CtrlKind::Unknown)
        return id == Prop::Name || id == Prop::Tag || id == Prop::Index;
    if (id == Prop::Name || id == Prop::Tag || id == Prop::Index)
        return true;
    if (id == Prop::Enabled)
        return true;
    if (id == Prop::Visible || id == Prop::ToolTipText)
        return k != CtrlKind::Timer;
    if (id == Prop::Caption)
        return k == CtrlKind::Form || k == CtrlKind::CheckBox || k == CtrlKind::OptionButton
            || k == CtrlKind::CommandButton || k == CtrlKind::Label || k == CtrlKind::Frame
            || k == CtrlKind::MenuItem;
    if (id == Prop::Text)
        return k == CtrlKind::TextBox || k == CtrlKind::MultiLineText || isList(k);
    if (id == Prop::Value)
        return k == CtrlKind::CheckBox || k == CtrlKind::OptionButton || k == CtrlKind::CommandButton
            || k == CtrlKind::ScrollBar || k == CtrlKind::ProgressBar;
    if (id == Prop::ListIndex || id == Prop::List || id == Prop::ListCount || id == Prop::ItemData)
        return isList(k);
    if (id == Prop::Checked)
        return k == CtrlKind::MenuItem;
    if (id == Prop::Interval)
        return k == CtrlKind::Timer;
    if (id == Prop::BackColor || id == Prop::ForeColor)
        return k != CtrlKind::Timer && k != CtrlKind::MenuItem;
    return false;
}

} // namespace

bool hasCtrlProperty(const QObject *ctl, const QString &p) { return hasProp(ctrlKind(ctl), propOf(p)); }

QVariant getCtrlProperty(const QObject *ctl, const QString &p, int listIndex) {
    const CtrlKind k = ctrlKind(ctl);
    const Prop id = propOf(p);
    if (!hasProp(k, id))
        lacks(p);
    if (id == Prop::Name)
        return ctl->objectName();
    if (id == Prop::Index) {
        if (!isCtrlArray(ctl))
            Error::raise(errNotAnArray, QStringLiteral("Index"));
        return ctrlIndex(ctl);
    }
    if (id == Prop::Tag)
        return ctl->property("Tag").toString();
    if (auto *a = qobject_cast<const QAction *>(ctl)) {
        if (id == Prop::Caption) return a->text();
        if (id == Prop::Enabled) return a->isEnabled();
        if (id == Prop::Visible) return a->isVisible();
        if (id == Prop::Checked) return a->isChecked();
        if (id == Prop::ToolTipText) return a->toolTip();
    }
    if (auto *t = qobject_cast<const QTimer *>(ctl)) {
        if (id == Prop::Enabled) return t->isActive();
        if (id == Prop::Interval) return t->interval();
    }
    auto *w = static_cast<const QWidget *>(ctl);
    if (id == Prop::BackColor) {
        const QVariant c = w->property("kxBackColor");
        return c.isValid() ? c.toInt() : vbButtonFace;
    }
    if (id == Prop::ForeColor) {
        const QVariant c = w->property("kxForeColor");
        return c.isValid() ? c.toInt() : vbWindowText;
    }
    if (id == Prop::Enabled) return w->isEnabled();
    // A control's own Visible setting, whether or not its window is shown.
    if (id == Prop::Visible) return !w->isHidden();
    if (id == Prop::ToolTipText) return w->toolTip();
    if (id == Prop::Caption) {
        if (k == CtrlKind::Form) return w->windowTitle();
        if (auto *b = qobject_cast<const QAbstractButton *>(w)) return b->text();
        if (auto *l = qobject_cast<const QLabel *>(w)) return l->text();
        if (auto *g = qobject_cast<const QGroupBox *>(w)) return g->title();
    }
    if (id == Prop::Text) {
        if (auto *e = qobject_cast<const QLineEdit *>(w)) return e->text();
        if (auto *e = qobject_cast<const QPlainTextEdit *>(w)) return toCrLf(e->toPlainText());
        if (auto *e = qobject_cast<const QTextEdit *>(w)) return toCrLf(e->toPlainText());
        if (auto *c = qobject_cast<const QComboBox *>(w)) return c->currentText();
        if (auto *l = qobject_cast<const QListWidget *>(w))
            return l->currentItem() ? l->currentItem()->text() : QString();
    }
    if (id == Prop::Value) {
        if (auto *c = qobject_cast<const QCheckBox *>(w))
            return c->checkState() == Qt::Checked ? 1 : c->checkState() == Qt::PartiallyChecked ? 2 : 0;
        if (auto *r = qobject_cast<const QRadioButton *>(w)) return r->isChecked();
        if (qobject_cast<const QAbstractButton *>(w)) return false;
        if (auto *s = qobject_cast<const QAbstractSlider *>(w)) return s->value();
        if (auto *s = qobject_cast<const QSpinBox *>(w)) return s->value();
        if (auto *pb = qobject_cast<const QProgressBar *>(w)) return pb->value();
    }
    if (id == Prop::ListIndex) {
        if (auto *c = qobject_cast<const QComboBox *>(w))
            return selectedEntry(c);
        if (auto *l = qobject_cast<const QListWidget *>(w)) return l->currentRow();
    }
    if (id == Prop::ListCount)
        return listCount(ctl);
    if (id == Prop::List || id == Prop::ItemData) {
        const int i = checkIndex(ctl, listIndex);
        const bool data = id == Prop::ItemData;
        if (auto *c = qobject_cast<const QComboBox *>(w))
            return data ? QVariant(c->itemData(i).toInt()) : QVariant(c->itemText(i));
        if (auto *l = qobject_cast<const QListWidget *>(w))
            return data ? QVariant(l->item(i)->data(Qt::UserRole).toInt()) : QVariant(l->item(i)->text());
    }
    lacks(p);
}

void setCtrlProperty(QObject *ctl, const QString &p, const QVariant &v, int listIndex) {
    const CtrlKind k = ctrlKind(ctl);
    const Prop id = propOf(p);
    if (!hasProp(k, id))
        lacks(p);
    if (id == Prop::Name || id == Prop::Index || id == Prop::ListCount)
        Error::raise(errReadOnlyProperty, p);
    if (id == Prop::Tag) {
        ctl->setProperty("Tag", v.toString());
        return;
    }
    if (auto *a = qobject_cast<QAction *>(ctl)) {
        if (id == Prop::Caption) return a->setText(v.toString());
        if (id == Prop::Enabled) return a->setEnabled(toNumber(v) != 0);
        if (id == Prop::Visible) return a->setVisible(toNumber(v) != 0);
        if (id == Prop::Checked) return a->setChecked(toNumber(v) != 0);
        if (id == Prop::ToolTipText) return a->setToolTip(v.toString());
    }
    if (auto *t = qobject_cast<QTimer *>(ctl)) {
        if (id == Prop::Enabled) return toNumber(v) != 0 ? t->start() : t->stop();
        if (id == Prop::Interval) return t->setInterval(toLong(v));
    }
    auto *w = static_cast<QWidget *>(ctl);
    if (id == Prop::ForeColor) {
        const qint32 c = toLong(v);
        w->setProperty("kxForeColor", c);
        QPalette pal = w->palette();
        // A system colour (high bit set) is the style's own text colour.
        const QColor color = c < 0 ? QApplication::palette().color(QPalette::Text)
                                   : QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            pal.setColor(role, c < 0 ? QApplication::palette().color(role) : color);
        w->setPalette(pal);
        return;
    }
    if (id == Prop::BackColor) {
        const qint32 c = toLong(v);
        w->setProperty("kxBackColor", c);
        QPalette pal = w->palette();
        if (c < 0) {  // a system colour: back to the style's own
            w->setAutoFillBackground(false);
            w->setPalette(QPalette());
            return;
        }
        const QColor color(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        pal.setColor(QPalette::Window, color);
        pal.setColor(QPalette::Button, color);
        pal.setColor(QPalette::Base, color);
        w->setPalette(pal);
        w->setAutoFillBackground(true);
        return;
    }
    if (id == Prop::Enabled) return w->setEnabled(toNumber(v) != 0);
    if (id == Prop::Visible) return w->setVisible(toNumber(v) != 0);
    if (id == Prop::ToolTipText) return w->setToolTip(v.toString());
    if (id == Prop::Caption) {
        if (k == CtrlKind::Form) return w->setWindowTitle(v.toString());
        if (auto *b = qobject_cast<QAbstractButton *>(w)) return b->setText(v.toString());
        if (auto *l = qobject_cast<QLabel *>(w)) return l->setText(v.toString());
        if (auto *g = qobject_cast<QGroupBox *>(w)) return g->setTitle(v.toString());
    }
    if (id == Prop::Text) {
        if (auto *e = qobject_cast<QLineEdit *>(w)) return e->setText(v.toString());
        if (auto *e = qobject_cast<QPlainTextEdit *>(w)) return e->setPlainText(fromCrLf(v.toString()));
        if (auto *e = qobject_cast<QTextEdit *>(w)) return e->setPlainText(fromCrLf(v.toString()));
        if (auto *c = qobject_cast<QComboBox *>(w)) {
            if (c->isEditable())
                return setListText(c, v.toString());
            const int i = c->findText(v.toString(), Qt::MatchFixedString);
            if (i < 0)
                Error::raise(errReadOnlyProperty, p);
            return c->setCurrentIndex(i);
        }
        if (auto *l = qobject_cast<QListWidget *>(w)) {
            const auto items = l->findItems(v.toString(), Qt::MatchFixedString);
            l->setCurrentRow(items.isEmpty() ? -1 : l->row(items.first()));
            return;
        }
    }
    if (id == Prop::Value) {
        if (auto *c = qobject_cast<QCheckBox *>(w)) {
            const qint32 n = toLong(v);
            if (n < 0 || n > 2)
                Error::raise(errInvalidPropertyValue, p);
            if (n == 2)
                c->setTristate(true);
            return c->setCheckState(n == 1 ? Qt::Checked : n == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
        }
        if (auto *r = qobject_cast<QRadioButton *>(w)) return r->setChecked(toNumber(v) != 0);
        if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            if (toNumber(v) != 0)
                b->click();
            return;
        }
        if (auto *s = qobject_cast<QAbstractSlider *>(w)) return s->setValue(toLong(v));
        if (auto *s = qobject_cast<QSpinBox *>(w)) return s->setValue(toLong(v));
        if (auto *pb = qobject_cast<QProgressBar *>(w)) return pb->setValue(toLong(v));
    }
    if (id == Prop::ListIndex) {
        const qint32 i = toLong(v);
        if (i < -1 || i >= listCount(ctl))
            Error::raise(errInvalidPropertyValue, p);
        if (auto *c = qobject_cast<QComboBox *>(w)) {
            // An editable box keeps what it shows, typed text that no entry
            // holds included: only the selection goes. The text never changes,
            // so no Change runs for it.
            if (i == -1 && c->lineEdit()) {
                QLineEdit *edit = c->lineEdit();
                const QString text = edit->text();
                const int cursor = edit->cursorPosition();
                const QSignalBlocker quiet(edit);
                c->setCurrentIndex(-1);
                edit->setText(text);
                edit->setCursorPosition(cursor);
                return;
            }
            selectEntry(c, i);
            return;
        }
        if (auto *l = qobject_cast<QListWidget *>(w)) return l->setCurrentRow(i);
    }
    if (id == Prop::List || id == Prop::ItemData) {
        const bool data = id == Prop::ItemData;
        if (!data && listIndex == listCount(ctl)) {
            listAddItem(ctl, v.toString());
            return;
        }
        const int i = checkIndex(ctl, listIndex);
        if (auto *c = qobject_cast<QComboBox *>(w))
            return data ? c->setItemData(i, toLong(v)) : c->setItemText(i, v.toString());
        if (auto *l = qobject_cast<QListWidget *>(w))
            return data ? l->item(i)->setData(Qt::UserRole, toLong(v)) : l->item(i)->setText(v.toString());
    }
    lacks(p);
}

int listCount(const QObject *ctl) {
    if (auto *c = qobject_cast<const QComboBox *>(ctl)) return c->count();
    if (auto *l = qobject_cast<const QListWidget *>(ctl)) return l->count();
    lacks(QStringLiteral("ListCount"));
}

void listClear(QObject *ctl) {
    if (auto *c = qobject_cast<QComboBox *>(ctl)) return c->clear();
    if (auto *l = qobject_cast<QListWidget *>(ctl)) return l->clear();
    lacks(QStringLiteral("Clear"));
}

void listAddItem(QObject *ctl, const QString &text, int index) {
    if (auto *c = qobject_cast<QComboBox *>(ctl))
        return index < 0 ? c->addItem(text) : c->insertItem(index, text);
    if (auto *l = qobject_cast<QListWidget *>(ctl))
        return index < 0 ? l->addItem(text) : l->insertItem(index, text);
    lacks(QStringLiteral("AddItem"));
}

void listRemoveItem(QObject *ctl, int index) {
    checkIndex(ctl, index);
    if (auto *c = qobject_cast<QComboBox *>(ctl)) return c->removeItem(index);
    if (auto *l = qobject_cast<QListWidget *>(ctl)) {
        delete l->takeItem(index);
        return;
    }
    lacks(QStringLiteral("RemoveItem"));
}

bool connectChange(QObject *ctl, QObject *context, std::function<void()> h) {
    if (auto *e = qobject_cast<QLineEdit *>(ctl))
        return bool(QObject::connect(e, &QLineEdit::textChanged, context, [h] { h(); }));
    if (auto *e = qobject_cast<QPlainTextEdit *>(ctl))
        return bool(QObject::connect(e, &QPlainTextEdit::textChanged, context, [h] { h(); }));
    if (auto *e = qobject_cast<QTextEdit *>(ctl))
        return bool(QObject::connect(e, &QTextEdit::textChanged, context, [h] { h(); }));
    if (auto *c = qobject_cast<QComboBox *>(ctl))
        return bool(QObject::connect(c, &QComboBox::editTextChanged, context, [h] { h(); }));
    if (auto *s = qobject_cast<QAbstractSlider *>(ctl))
        return bool(QObject::connect(s, &QAbstractSlider::valueChanged, context, [h] { h(); }));
    if (auto *s = qobject_cast<QSpinBox *>(ctl))
        return bool(QObject::connect(s, &QSpinBox::valueChanged, context, [h] { h(); }));
    return false;
}

bool connectClick(QObject *ctl, QObject *context, std::function<void()> h) {
    if (auto *c = qobject_cast<QCheckBox *>(ctl))
        return bool(QObject::connect(c, &QCheckBox::stateChanged, context, [h] { h(); }));
    if (auto *r = qobject_cast<QRadioButton *>(ctl))
        return bool(QObject::connect(r, &QRadioButton::toggled, context, [h](bool on) {
            if (on)
                h();
        }));
    if (auto *b = qobject_cast<QAbstractButton *>(ctl))
        return bool(QObject::connect(b, &QAbstractButton::clicked, context, [h] { h(); }));
    if (auto *c = qobject_cast<QComboBox *>(ctl))
        return bool(QObject::connect(c, &QComboBox::currentIndexChanged, context, [h] { h(); }));
    if (auto *l = qobject_cast<QListWidget *>(ctl))
        return bool(QObject::connect(l, &QListWidget::currentRowChanged, context, [h] { h(); }));
    if (auto *a = qobject_cast<QAction *>(ctl))
        return bool(QObject::connect(a, &QAction::triggered, context, [h] { h(); }));
    return false;
}

QString defaultCtrlProperty(const QObject *ctl) {
    if (!ctl)
        Error::raise(errObjectNotSet);
    switch (ctrlKind(ctl)) {
    case CtrlKind::TextBox:
    case CtrlKind::MultiLineText:
    case CtrlKind::ComboBox:
        return QStringLiteral("Text");
    case CtrlKind::Label:
    case CtrlKind::Frame:
    case CtrlKind::CommandButton:
        return QStringLiteral("Caption");
    case CtrlKind::ListBox:
        return QStringLiteral("ListIndex");
    case CtrlKind::MenuItem:
        return QStringLiteral("Checked");
    default:
        return QStringLiteral("Value");
    }
}

QVariant getDefaultCtrlValue(const QObject *ctl) { return getCtrlProperty(ctl, defaultCtrlProperty(ctl)); }

QVariant setDefaultCtrlValue(QObject *ctl, const QVariant &value) {
    const QString prop = defaultCtrlProperty(ctl);
    if (getCtrlProperty(ctl, prop).typeId() == QMetaType::Bool)
        setCtrlProperty(ctl, prop, toBoolean(value));
    else if (prop == QLatin1String("Text") || prop == QLatin1String("Caption"))
        setCtrlProperty(ctl, prop, UtiLib::XToCInvariant(value));
    else
        setCtrlProperty(ctl, prop, value);
    return getCtrlProperty(ctl, prop);
}

void showUnconfirmed(QWidget *box, bool unconfirmed) {
    setCtrlProperty(box, QStringLiteral("ForeColor"), unconfirmed ? vbRed : vbWindowText);
}

namespace {

// A completer lent to a new edit box for a moment: a list given an edit box
// that has one builds none of its own, which it would only drop again.
QCompleter *lentCompleter() {
    static QPointer<QCompleter> lent;
    if (!lent && QCoreApplication::instance())
        lent = new QCompleter(QCoreApplication::instance());
    return lent;
}

void forgetUsersText(QComboBox *box) { box->setProperty(kUsersText, QVariant()); }

// Enter in an editable list: the entry whose text is the typed one becomes the
// list's pick, matched in the list's letter case. The current entry's own text
// is no new pick: Enter confirms it, and the entry is selected again.
void pickTypedEntry(QComboBox *box) {
    const QString typed = box->lineEdit()->text();
    if (typed.isEmpty())
        return;
    if (box->currentIndex() >= 0 && box->itemText(box->currentIndex()) == typed) {
        forgetUsersText(box);
        return;
    }
    Qt::MatchFlags match = Qt::MatchFixedString;
    if (box->property(kEnterCase).toInt() == Qt::CaseSensitive)
        match |= Qt::MatchCaseSensitive;
    const int index = box->findText(typed, match);
    if (index >= 0)
        pickEntry(box, index);
}

} // namespace

bool leavesTheControl(const QEvent *event) {
    if (event->type() != QEvent::FocusOut || static_cast<const QFocusEvent *>(event)->reason() == Qt::PopupFocusReason)
        return false;
    // While a drop-down or menu is open the keyboard is lent to it, whatever
    // reason its showing gives: the first showing of a list's drop-down gives
    // one with the reason Other as well, and where the window system makes the
    // drop-down the active window while it closes, one for the window's loss.
    const QWidget *active = QApplication::activeWindow();
    return !QApplication::activePopupWidget() && !(active && active->windowType() == Qt::Popup);
}

void pickEntry(QComboBox *list, int index) {
    // A window's handler of the pick may wait and let its window close.
    const QPointer<QComboBox> alive(list);
    list->setCurrentIndex(index);
    // Where the handler put the list back (a port that does not open, an
    // address refused), it already told what became of the pick.
    if (!alive || list->currentIndex() != index)
        return;
    forgetUsersText(list);
    emit list->activated(index);
    if (alive)
        emit list->textActivated(list->itemText(index));
}

void selectEntry(QComboBox *list, int index) {
    const QPointer<QComboBox> alive(list);
    // The list shows the entry's text, also where the entry is current already.
    list->setCurrentIndex(index);
    // The entry the program selects is selected even where the user had typed
    // its very text, which no signal of the list tells apart.
    if (alive)
        forgetUsersText(list);
}

void setListText(QComboBox *list, const QString &text) {
    if (list->isEditable() && list->property(kSelectedByPickOnly).toBool()) {
        list->setEditText(text);
        return;
    }
    const int entry = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (entry >= 0) {
        selectEntry(list, entry);
        return;
    }
    if (!list->isEditable()) {
        list->setCurrentIndex(-1);
        return;
    }
    forgetUsersText(list);
    list->setEditText(text);
}

void enterRecentFile(QComboBox *list, const QString &path) {
    int entry = list->findText(path, Qt::MatchFixedString);
    if (entry < 0) {
        list->addItem(path);
        entry = list->count() - 1;
    }
    selectEntry(list, entry);
    if (list->isEditable() && list->itemText(entry) != path)
        list->setEditText(path);
}

void selectOnlyByPick(QComboBox *list) { list->setProperty(kSelectedByPickOnly, true); }

int selectedEntry(const QComboBox *list) {
    const int current = list->currentIndex();
    if (!list->lineEdit() || current < 0)
        return current;
    if (list->currentText() != list->itemText(current))
        return -1;
    const QVariant typed = list->property(kUsersText);
    return typed.isValid() && typed.toString() == list->currentText() ? -1 : current;
}

void setEnterCase(QComboBox *box, Qt::CaseSensitivity enterCase) { box->setProperty(kEnterCase, int(enterCase)); }

void makeEditable(QComboBox *box, Qt::CaseSensitivity enterCase) {
    if (box->isEditable())
        return;
    // What setEditable(true) does but for the drop-down list: the list, built
    // later, takes the editable list's delegate and scroll bars itself.
    auto *edit = new QLineEdit(box);
    edit->setPalette(box->palette());
    if (QCompleter *lent = lentCompleter())
        edit->setCompleter(lent);
    box->setLineEdit(edit);
    // Qt's completer fills in the rest of the first entry that starts with
    // what is typed, and Enter then takes that entry for the typed text.
    box->setCompleter(nullptr);
    setEnterCase(box, enterCase);
    // Qt's list picks the entry matching its text at every end of editing:
    // when the edit box loses the focus to another control, and when the
    // list's own drop-down opens, so it runs the list's pick as if the user
    // had chosen it. Here Enter alone picks; leaving the list or opening its
    // drop-down leaves its text as typed and its entry as it was.
    QObject::disconnect(edit, &QLineEdit::editingFinished, box, nullptr);
    QObject::connect(edit, &QLineEdit::returnPressed, box, [box] { pickTypedEntry(box); });
    // Nor does the list add what Enter leaves in it to its entries: a list
    // holds what its window puts in it.
    box->setInsertPolicy(QComboBox::NoInsert);
    // What the user types or edits over an entry is no selection of it, until
    // a pick or the program selects an entry again, or writes another text.
    QObject::connect(edit, &QLineEdit::textEdited, box, [box](const QString &text) {
        box->setProperty(kUsersText, text);
    });
    QObject::connect(box, &QComboBox::activated, box, [box] { forgetUsersText(box); });
    QObject::connect(box, &QComboBox::currentIndexChanged, box, [box] {
        if (box->property(kEntriesChanging).toInt() == 0)
            forgetUsersText(box);
    });
    // The list's own handlers of these changes run before the ones below.
    QAbstractItemModel *entries = box->model();
    const auto changing = [box](int step) {
        return [box, step] { box->setProperty(kEntriesChanging, box->property(kEntriesChanging).toInt() + step); };
    };
    QObject::connect(entries, &QAbstractItemModel::rowsAboutToBeInserted, box, changing(1));
    QObject::connect(entries, &QAbstractItemModel::rowsInserted, box, changing(-1));
    QObject::connect(entries, &QAbstractItemModel::rowsAboutToBeRemoved, box, changing(1));
    QObject::connect(entries, &QAbstractItemModel::rowsRemoved, box, changing(-1));
    QObject::connect(entries, &QAbstractItemModel::modelAboutToBeReset, box, changing(1));
    QObject::connect(entries, &QAbstractItemModel::modelReset, box, changing(-1));
    if (!box->testAttribute(Qt::WA_Resized))
        box->adjustSize();
}

} // namespace kx
