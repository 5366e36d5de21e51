/*
 * Gives Qt widgets, actions and timers one set of properties that are read and written by name.
 * ctrlKind sorts an object into a kind, hasCtrlProperty decides from that kind which names it
 * accepts, and getCtrlProperty and setCtrlProperty check this first and then pick the Qt call by
 * class. The list functions and the connect functions do the same for list entries and for change
 * and click handlers. Names compare without regard to case, and an unsupported name or operation
 * throws through lacks. Colours are stored on the widget itself as dynamic properties, so the
 * getter and setter must agree on their names.
 */
#include "kxCtrlProps.h"

#include "core/UtiLib.h"
#include "kxControls.h"
#include "kxError.h"
#include "kxVariant.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

namespace kx {
namespace {

bool is(const QString &a, const char *b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// Since this never returns, functions with a result can end in a call to it without a return
// statement.
[[noreturn]] void lacks(const QString &prop) {
    throw Error(errNoSuchMember, Error::runtimeDescription(errNoSuchMember), prop);
}

QString toCrLf(QString s) {
    // Existing CRLF pairs are reduced to LF first; otherwise the next step would turn "a\r\nb"
    // into "a\r\r\nb".
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return s;
}

QString fromCrLf(QString s) {
    // Pairs must go before single CRs. In the other order "a\r\nb" would become "a\n\nb" and gain
    // an empty line.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

bool isList(CtrlKind k) { return k == CtrlKind::ComboBox || k == CtrlKind::ListBox; }

// Indexes count from 0, so a list of 3 entries accepts 0 to 2 and an empty list accepts none. The
// index is returned so that a caller can check and use it in one expression. For a control that is
// not a list, listCount throws first.
int checkIndex(const QObject *ctl, int i) {
    if (i < 0 || i >= listCount(ctl))
        Error::raise(errSubscriptOutOfRange, QStringLiteral("List"));
    return i;
}

} // namespace

// The first match wins, so the order of the tests is part of the result. Actions and timers are
// not widgets and have to be recognised before the isWidgetType test turns other plain objects
// away.
CtrlKind ctrlKind(const QObject *ctl) {
    if (!ctl)
        return CtrlKind::Unknown;
    if (qobject_cast<const QAction *>(ctl))
        return CtrlKind::MenuItem;
    if (qobject_cast<const QTimer *>(ctl))
        return CtrlKind::Timer;
    if (!ctl->isWidgetType())
        return CtrlKind::Unknown;
    // This comes before the class tests, so any top-level widget counts as a Form, even one whose
    // class is listed below.
    if (isForm(ctl) || static_cast<const QWidget *>(ctl)->isWindow())
        return CtrlKind::Form;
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
    // Spin boxes share the kind of sliders and scroll bars because they offer the same integer
    // Value.
    if (qobject_cast<const QAbstractSlider *>(ctl) || qobject_cast<const QSpinBox *>(ctl))
        return CtrlKind::ScrollBar;
    if (qobject_cast<const QProgressBar *>(ctl))
        return CtrlKind::ProgressBar;
    return CtrlKind::Unknown;
}

QString ctrlKindName(CtrlKind kind) {
    switch (kind) {
    case CtrlKind::Form: return QStringLiteral("Form");
    // Both text kinds give the same name, so the kind cannot be recovered from the name. Code that
    // must tell single-line from multi-line text has to use ctrlKind.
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

// This table is the gate for both the getter and the setter. A name allowed here needs a matching
// branch in each of them, or a read or write passes the gate and still ends in lacks. A true
// result does not promise that writing works: Name, Index and ListCount are accepted here but
// refused by the setter.
bool hasCtrlProperty(const QObject *ctl, const QString &p) {
    const CtrlKind k = ctrlKind(ctl);
    if (k == CtrlKind::Unknown)
        return is(p, "Name") || is(p, "Tag") || is(p, "Index");
    if (is(p, "Name") || is(p, "Tag") || is(p, "Index"))
        return true;
    if (is(p, "Enabled"))
        return true;
    if (is(p, "Visible") || is(p, "ToolTipText"))
        return k != CtrlKind::Timer;
    if (is(p, "Caption"))
        return k == CtrlKind::Form || k == CtrlKind::CheckBox || k == CtrlKind::OptionButton
            || k == CtrlKind::CommandButton || k == CtrlKind::Label || k == CtrlKind::Frame
            || k == CtrlKind::MenuItem;
    if (is(p, "Text"))
        return k == CtrlKind::TextBox || k == CtrlKind::MultiLineText || isList(k);
    if (is(p, "Value"))
        return k == CtrlKind::CheckBox || k == CtrlKind::OptionButton || k == CtrlKind::CommandButton
            || k == CtrlKind::ScrollBar || k == CtrlKind::ProgressBar;
    if (is(p, "ListIndex") || is(p, "List") || is(p, "ListCount") || is(p, "ItemData"))
        return isList(k);
    if (is(p, "Checked"))
        return k == CtrlKind::MenuItem;
    if (is(p, "Interval"))
        return k == CtrlKind::Timer;
    if (is(p, "BackColor") || is(p, "ForeColor"))
        return k != CtrlKind::Timer && k != CtrlKind::MenuItem;
    return false;
}

QVariant getCtrlProperty(const QObject *ctl, const QString &p, int listIndex) {
    if (!hasCtrlProperty(ctl, p))
        lacks(p);
    const CtrlKind k = ctrlKind(ctl);
    if (is(p, "Name"))
        return ctl->objectName();
    if (is(p, "Index")) {
        // Index is an accepted name for every control, but it has a value only for a member of a
        // control array; others raise errNotAnArray.
        if (!isCtrlArray(ctl))
            Error::raise(errNotAnArray, QStringLiteral("Index"));
        return ctrlIndex(ctl);
    }
    if (is(p, "Tag"))
        return ctl->property("Tag").toString();
    if (auto *a = qobject_cast<const QAction *>(ctl)) {
        if (is(p, "Caption")) return a->text();
        if (is(p, "Enabled")) return a->isEnabled();
        if (is(p, "Visible")) return a->isVisible();
        if (is(p, "Checked")) return a->isChecked();
        if (is(p, "ToolTipText")) return a->toolTip();
    }
    if (auto *t = qobject_cast<const QTimer *>(ctl)) {
        // A timer has no enabled flag of its own here: Enabled means that it is running, and
        // writing it starts or stops the timer.
        if (is(p, "Enabled")) return t->isActive();
        if (is(p, "Interval")) return t->interval();
    }
    // Only widgets get this far. For actions, timers and unknown objects hasCtrlProperty passes
    // only names that have been answered above. If one of those kinds is given a new property, it
    // must be handled before this cast, which does no check at run time.
    auto *w = static_cast<const QWidget *>(ctl);
    if (is(p, "BackColor")) {
        // The number last written is kept beside the palette, so a system colour reads back as
        // that number and not as the RGB value the style gave it. Without a stored number the
        // default system colour is reported.
        const QVariant c = w->property("kxBackColor");
        return c.isValid() ? c.toInt() : vbButtonFace;
    }
    if (is(p, "ForeColor")) {
        const QVariant c = w->property("kxForeColor");
        return c.isValid() ? c.toInt() : vbWindowText;
    }
    if (is(p, "Enabled")) return w->isEnabled();
    // A control's own Visible setting, whether or not its window is shown.
    if (is(p, "Visible")) return !w->isHidden();
    if (is(p, "ToolTipText")) return w->toolTip();
    if (is(p, "Caption")) {
        if (k == CtrlKind::Form) return w->windowTitle();
        if (auto *b = qobject_cast<const QAbstractButton *>(w)) return b->text();
        if (auto *l = qobject_cast<const QLabel *>(w)) return l->text();
        if (auto *g = qobject_cast<const QGroupBox *>(w)) return g->title();
    }
    if (is(p, "Text")) {
        if (auto *e = qobject_cast<const QLineEdit *>(w)) return e->text();
        // Qt separates lines with LF in plain text, while callers of this property get CRLF. The
        // setter converts back, so a text survives a read followed by a write.
        if (auto *e = qobject_cast<const QPlainTextEdit *>(w)) return toCrLf(e->toPlainText());
        if (auto *e = qobject_cast<const QTextEdit *>(w)) return toCrLf(e->toPlainText());
        if (auto *c = qobject_cast<const QComboBox *>(w)) return c->currentText();
        if (auto *l = qobject_cast<const QListWidget *>(w))
            return l->currentItem() ? l->currentItem()->text() : QString();
    }
    if (is(p, "Value")) {
        // The three check states map to 0 unchecked, 1 checked and 2 partially checked, the same
        // numbers that the setter takes.
        if (auto *c = qobject_cast<const QCheckBox *>(w))
            return c->checkState() == Qt::Checked ? 1 : c->checkState() == Qt::PartiallyChecked ? 2 : 0;
        if (auto *r = qobject_cast<const QRadioButton *>(w)) return r->isChecked();
        // Check boxes and radio buttons are also QAbstractButtons, so they must be handled before
        // this line. What remains are push and tool buttons, whose Value reads false at all times,
        // even for a checkable one.
        if (qobject_cast<const QAbstractButton *>(w)) return false;
        if (auto *s = qobject_cast<const QAbstractSlider *>(w)) return s->value();
        if (auto *s = qobject_cast<const QSpinBox *>(w)) return s->value();
        if (auto *pb = qobject_cast<const QProgressBar *>(w)) return pb->value();
    }
    if (is(p, "ListIndex")) {
        if (auto *c = qobject_cast<const QComboBox *>(w)) return c->currentIndex();
        if (auto *l = qobject_cast<const QListWidget *>(w)) return l->currentRow();
    }
    if (is(p, "ListCount"))
        return listCount(ctl);
    if (is(p, "List") || is(p, "ItemData")) {
        // The index is checked before any item is touched, because QListWidget::item returns null
        // for a bad row and the code below dereferences it.
        const int i = checkIndex(ctl, listIndex);
        // ItemData lives in the item's user role, and an entry that was never given a number reads
        // as 0.
        const bool data = is(p, "ItemData");
        if (auto *c = qobject_cast<const QComboBox *>(w))
            return data ? QVariant(c->itemData(i).toInt()) : QVariant(c->itemText(i));
        if (auto *l = qobject_cast<const QListWidget *>(w))
            return data ? QVariant(l->item(i)->data(Qt::UserRole).toInt()) : QVariant(l->item(i)->text());
    }
    lacks(p);
}

void setCtrlProperty(QObject *ctl, const QString &p, const QVariant &v, int listIndex) {
    if (!hasCtrlProperty(ctl, p))
        lacks(p);
    // These names pass the gate because they can be read, so they need their own error here,
    // distinct from the one for an unknown property.
    if (is(p, "Name") || is(p, "Index") || is(p, "ListCount"))
        Error::raise(errReadOnlyProperty, p);
    if (is(p, "Tag")) {
        ctl->setProperty("Tag", v.toString());
        return;
    }
    const CtrlKind k = ctrlKind(ctl);
    if (auto *a = qobject_cast<QAction *>(ctl)) {
        if (is(p, "Caption")) return a->setText(v.toString());
        // Switches are tested as numbers against zero, so 1 and -1 both mean on.
        if (is(p, "Enabled")) return a->setEnabled(toNumber(v) != 0);
        if (is(p, "Visible")) return a->setVisible(toNumber(v) != 0);
        if (is(p, "Checked")) return a->setChecked(toNumber(v) != 0);
        if (is(p, "ToolTipText")) return a->setToolTip(v.toString());
    }
    if (auto *t = qobject_cast<QTimer *>(ctl)) {
        if (is(p, "Enabled")) return toNumber(v) != 0 ? t->start() : t->stop();
        if (is(p, "Interval")) return t->setInterval(toLong(v));
    }
    auto *w = static_cast<QWidget *>(ctl);
    if (is(p, "ForeColor")) {
        const qint32 c = toLong(v);
        // The raw number is stored before the palette changes, since the getter reads this
        // property and never looks at the palette.
        w->setProperty("kxForeColor", c);
        QPalette pal = w->palette();
        // A system colour (high bit set) is the style's own text colour.
        const QColor color = c < 0 ? QApplication::palette().color(QPalette::Text)
                                   : QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        // Different widgets draw their text with different palette roles: entry fields use Text,
        // labels WindowText and buttons ButtonText. Setting all three lets one property work for
        // each of them. For a system colour every role takes its own application colour instead of
        // a shared one.
        for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            pal.setColor(role, c < 0 ? QApplication::palette().color(role) : color);
        w->setPalette(pal);
        return;
    }
    if (is(p, "BackColor")) {
        const qint32 c = toLong(v);
        w->setProperty("kxBackColor", c);
        QPalette pal = w->palette();
        if (c < 0) {  // a system colour: back to the style's own
            w->setAutoFillBackground(false);
            w->setPalette(QPalette());
            return;
        }
        // The red part is in the lowest byte, then green, then blue. So 255 gives pure red, and
        // 0xFF0000 gives blue, the reverse of the usual RRGGBB order.
        const QColor color(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        pal.setColor(QPalette::Window, color);
        pal.setColor(QPalette::Button, color);
        pal.setColor(QPalette::Base, color);
        w->setPalette(pal);
        // A child widget normally lets its parent's background show through, so without this a
        // label would ignore the new Window colour.
        w->setAutoFillBackground(true);
        return;
    }
    if (is(p, "Enabled")) return w->setEnabled(toNumber(v) != 0);
    if (is(p, "Visible")) return w->setVisible(toNumber(v) != 0);
    if (is(p, "ToolTipText")) return w->setToolTip(v.toString());
    if (is(p, "Caption")) {
        if (k == CtrlKind::Form) return w->setWindowTitle(v.toString());
        if (auto *b = qobject_cast<QAbstractButton *>(w)) return b->setText(v.toString());
        if (auto *l = qobject_cast<QLabel *>(w)) return l->setText(v.toString());
        if (auto *g = qobject_cast<QGroupBox *>(w)) return g->setTitle(v.toString());
    }
    if (is(p, "Text")) {
        if (auto *e = qobject_cast<QLineEdit *>(w)) return e->setText(v.toString());
        if (auto *e = qobject_cast<QPlainTextEdit *>(w)) return e->setPlainText(fromCrLf(v.toString()));
        if (auto *e = qobject_cast<QTextEdit *>(w)) return e->setPlainText(fromCrLf(v.toString()));
        if (auto *c = qobject_cast<QComboBox *>(w)) {
            if (c->isEditable())
                return c->setEditText(v.toString());
            // A combo box that cannot be edited can only show one of its entries, so the text must
            // equal one of them, ignoring case. If none matches, the write raises an error and the
            // selection stays as it was.
            const int i = c->findText(v.toString(), Qt::MatchFixedString);
            if (i < 0)
                Error::raise(errReadOnlyProperty, p);
            return c->setCurrentIndex(i);
        }
        if (auto *l = qobject_cast<QListWidget *>(w)) {
            const auto items = l->findItems(v.toString(), Qt::MatchFixedString);
            // Unlike the combo box, a list box accepts a text it does not contain and then clears
            // its current row. If several entries match, the first one is taken.
            l->setCurrentRow(items.isEmpty() ? -1 : l->row(items.first()));
            return;
        }
    }
    if (is(p, "Value")) {
        if (auto *c = qobject_cast<QCheckBox *>(w)) {
            const qint32 n = toLong(v);
            // Only the three states 0, 1 and 2 exist; -1 or 3 raises an error before the box is
            // changed.
            if (n < 0 || n > 2)
                Error::raise(errInvalidPropertyValue, p);
            if (n == 2)
                c->setTristate(true);
            return c->setCheckState(n == 1 ? Qt::Checked : n == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
        }
        if (auto *r = qobject_cast<QRadioButton *>(w)) return r->setChecked(toNumber(v) != 0);
        if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            // Writing a nonzero Value presses the button, which runs its click handlers before
            // this call returns. Zero does nothing, and Qt ignores the click if the button is
            // disabled.
            if (toNumber(v) != 0)
                b->click();
            return;
        }
        // Out-of-range numbers raise no error here. Sliders and spin boxes clamp them to their
        // limits, while a progress bar ignores them and keeps its value.
        if (auto *s = qobject_cast<QAbstractSlider *>(w)) return s->setValue(toLong(v));
        if (auto *s = qobject_cast<QSpinBox *>(w)) return s->setValue(toLong(v));
        if (auto *pb = qobject_cast<QProgressBar *>(w)) return pb->setValue(toLong(v));
    }
    if (is(p, "ListIndex")) {
        const qint32 i = toLong(v);
        // -1 is valid and means that nothing is selected. With 3 entries the accepted range is -1
        // to 2.
        if (i < -1 || i >= listCount(ctl))
            Error::raise(errInvalidPropertyValue, p);
        if (auto *c = qobject_cast<QComboBox *>(w)) return c->setCurrentIndex(i);
        if (auto *l = qobject_cast<QListWidget *>(w)) return l->setCurrentRow(i);
    }
    if (is(p, "List") || is(p, "ItemData")) {
        const bool data = is(p, "ItemData");
        // Writing List one past the end appends: with 3 entries, index 3 adds a fourth and index 4
        // raises an error. ItemData has no such case and needs an existing entry.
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
    // A negative index appends; otherwise the entry goes in before that position, and Qt appends
    // it if the index lies beyond the end.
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
        // takeItem removes the entry from the widget and hands over its ownership, so it must be
        // deleted here or it would leak.
        delete l->takeItem(index);
        return;
    }
    lacks(QStringLiteral("RemoveItem"));
}

// The context object bounds the life of the connection: when it is destroyed, Qt disconnects and h
// is no longer called. The result is false if the control has no change signal handled here, so a
// caller can tell that nothing was connected. Handlers also run when code changes the value, not
// just on user input.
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
    // Check boxes and radio buttons are tested before QAbstractButton, their base class, because
    // they report state changes rather than presses. A handler that sets the same box again can
    // therefore be entered a second time.
    if (auto *c = qobject_cast<QCheckBox *>(ctl))
        return bool(QObject::connect(c, &QCheckBox::stateChanged, context, [h] { h(); }));
    if (auto *r = qobject_cast<QRadioButton *>(ctl))
        return bool(QObject::connect(r, &QRadioButton::toggled, context, [h](bool on) {
            // Switching within a group toggles two buttons, one off and one on. Reporting only the
            // one turned on gives a single call per choice.
            if (on)
                h();
        }));
    if (auto *b = qobject_cast<QAbstractButton *>(ctl))
        return bool(QObject::connect(b, &QAbstractButton::clicked, context, [h] { h(); }));
    // For combo and list boxes a click means a change of the current entry. It also fires when
    // code sets ListIndex to another entry, and choosing the entry that is already current does
    // not fire it.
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
    // This also covers forms, timers and unknown objects. They have no Value, so reading or
    // writing their default property ends in lacks.
    default:
        return QStringLiteral("Value");
    }
}

QVariant getDefaultCtrlValue(const QObject *ctl) { return getCtrlProperty(ctl, defaultCtrlProperty(ctl)); }

QVariant setDefaultCtrlValue(QObject *ctl, const QVariant &value) {
    const QString prop = defaultCtrlProperty(ctl);
    // The present value shows which type the property has. Option buttons and menu items hold a
    // Boolean and get one; texts and captions get a string; the rest, such as a check box or
    // scroll bar, get the value as it is.
    if (getCtrlProperty(ctl, prop).typeId() == QMetaType::Bool)
        setCtrlProperty(ctl, prop, toBoolean(value));
    else if (prop == QLatin1String("Text") || prop == QLatin1String("Caption"))
        setCtrlProperty(ctl, prop, UtiLib::XToCInvariant(value));
    else
        setCtrlProperty(ctl, prop, value);
    // The property is read again because the control may have adjusted the input: a scroll bar
    // with a maximum of 100 that is given 150 returns 100.
    return getCtrlProperty(ctl, prop);
}

void showUnconfirmed(QWidget *box, bool unconfirmed) {
    // Using the property setter keeps the stored colour and the palette in step. A different
    // ForeColor set earlier is not restored when the box is confirmed.
    setCtrlProperty(box, QStringLiteral("ForeColor"), unconfirmed ? vbRed : vbWindowText);
}

} // namespace kx
