#pragma once
// The one place that knows how a control property read or set by name (Caption,
// Text, Value, ListIndex, List, ListCount, ItemData, ToolTipText, Enabled,
// Checked, Visible, Tag, Name, Index, BackColor, ForeColor) maps onto each Qt widget class, and which
// Qt signal stands for a control's Change and Click events.
#include <QString>
#include <QVariant>
#include <functional>

class QComboBox;
class QEvent;
class QObject;
class QMetaObject;
class QWidget;

namespace kx {

// BackColor values are the platform's colour numbers: 0x00BBGGRR, or a system
// colour with the high bit set; a control whose colour was never set reads as
// the button face.
constexpr qint32 vbButtonFace = qint32(0x8000000F);
// ForeColor values likewise; a control whose text colour was never set reads as
// the window text.
constexpr qint32 vbWindowText = qint32(0x80000008);
constexpr qint32 vbRed = 0x0000FF;
constexpr qint32 vbMagenta = 0xFF00FF;

enum class CtrlKind {
    Unknown,
    Form,           // a top-level window or a widget marked as a form
    TextBox,        // QLineEdit
    MultiLineText,  // QPlainTextEdit / QTextEdit
    ComboBox,       // QComboBox
    ListBox,        // QListWidget
    CheckBox,       // QCheckBox: Value 0, 1, 2
    OptionButton,   // QRadioButton: Value True/False
    CommandButton,  // QPushButton / QToolButton
    Label,          // QLabel
    Frame,          // QGroupBox
    ScrollBar,      // QScrollBar / QSlider / QSpinBox
    ProgressBar,    // QProgressBar
    MenuItem,       // QAction
    Timer,          // QTimer
};

CtrlKind ctrlKind(const QObject *ctl);
QString ctrlKindName(CtrlKind kind);

// Whether the control has the property (List and ItemData take an index).
bool hasCtrlProperty(const QObject *ctl, const QString &prop);
// Reads a property; raises error 438 when the control lacks it, 9 for a list
// index out of range.
QVariant getCtrlProperty(const QObject *ctl, const QString &prop, int listIndex = -1);
// Sets a property; raises 438 when the control lacks it, 383 when it is read-only
// (Name, Index, ListCount), 380 for an invalid value.
void setCtrlProperty(QObject *ctl, const QString &prop, const QVariant &value, int listIndex = -1);

// List boxes and combo boxes.
int listCount(const QObject *ctl);
void listClear(QObject *ctl);
void listAddItem(QObject *ctl, const QString &text, int index = -1);
void listRemoveItem(QObject *ctl, int index);

// Change: text edits, combo edit text, scroll bar values. Click: buttons, check
// and option buttons (also on changes made by code), list and combo selections,
// menu items. Return false when the control has no such event.
bool connectChange(QObject *ctl, QObject *context, std::function<void()> handler);
bool connectClick(QObject *ctl, QObject *context, std::function<void()> handler);

// The property a control stands for when it is used as a value: a text or
// combo box's Text, a label's, frame's or button's Caption, a list box's
// ListIndex, a menu item's Checked, else Value. Error 91 for no control.
QString defaultCtrlProperty(const QObject *ctl);
// The value a control stands for: its default property read, and written. A
// text or caption takes a number in "." notation, a Boolean property (option
// button, menu check) a value that is not 0; the write returns what the control
// then holds (a control may refuse or change what it is given).
QVariant getDefaultCtrlValue(const QObject *ctl);
QVariant setDefaultCtrlValue(QObject *ctl, const QVariant &value);

// A value box whose text was changed but not yet confirmed shows it in red;
// a confirmed one in the system's window-text colour.
void showUnconfirmed(QWidget *box, bool unconfirmed);

// Makes a list box editable as QComboBox::setEditable(true) does, with the
// same edit box, delegate and size, but leaves the drop-down list to be built
// when it first opens, as for a list that was never editable: building it up
// front is most of what making a list editable costs, and a window with many
// such lists pays it at start-up. Unlike Qt's, the list has no completer: what
// the user types stays as typed (its entries are offered in its drop-down),
// so Enter acts on the typed text. The list picks only on a click on an entry
// of its drop-down, the arrow keys (or the wheel while it has the focus) and
// Enter, which picks the entry the typed text names, in the letter case
// `enterCase` asks; Enter on the current entry's own text selects it again.
// Leaving the list or opening its drop-down picks nothing, and the list adds
// no entry of its own (what Enter leaves in it stays text).
void makeEditable(QComboBox *box, Qt::CaseSensitivity enterCase = Qt::CaseInsensitive);
// The letter case in which Enter finds the entry the typed text names.
void setEnterCase(QComboBox *box, Qt::CaseSensitivity enterCase);

// A focus change that leaves the control: a FocusOut, but none that a drop-down
// or menu opened over the control gives it (the keyboard comes back when it
// closes). The first showing of a list's drop-down gives more than one.
bool leavesTheControl(const QEvent *event);

// The user's pick of the list's entry `index`, as a click on it in the open
// drop-down makes it: the entry becomes current and shows its text, and the
// list tells activated and textActivated, also for its current entry. A
// window's handler of the change that moves the list elsewhere turns the pick
// down: the list stays where the handler put it, and tells no activation.
void pickEntry(QComboBox *list, int index);

// The program's selection of the list's entry `index`: the entry becomes
// current and shows its text, also where the user had typed over it, and is
// what ListIndex reads. The list tells currentIndexChanged only when its entry
// changes, and no activation.
void selectEntry(QComboBox *list, int index);

// The program's text in a list (a recent file, an address, a length, a file's
// Text line): where an entry has exactly that text, that entry becomes the
// selection as selectEntry makes it; any other text is shown as it stands and
// selects no entry, as the same text typed by the user would. A list that is
// not editable shows no entry for such a text. In a list whose selection is
// the user's pick alone the text is shown and selects nothing.
void setListText(QComboBox *list, const QString &text);

// A file the window has just loaded or saved, entered in its recent-files list:
// appended unless an entry names it in any letter case, then shown as its
// selection. A path that names an entry only in another letter case is shown
// as given, that entry current (the arrow keys go on from it) but not selected;
// a list that is not editable selects that entry.
void enterRecentFile(QComboBox *list, const QString &path);

// Marks a list whose selection is only what the user picks from it, as the
// pick itself is what acts: a frame box's Backspace removes the frame just
// picked, and no other; the box set-up's port list opens the port picked,
// also the one whose name the box object wrote there. A text the program
// writes into such a list selects no entry.
void selectOnlyByPick(QComboBox *list);

// The entry selected in a list, as its ListIndex reads: its current entry, but
// none (-1) in an editable list that shows another text, or that shows the
// text the user typed or edited since an entry was last picked or selected.
int selectedEntry(const QComboBox *list);

} // namespace kx
