/*
 * Keeps a command field's hex text box and its scroll bar, which holds the value, in step. A moved
 * bar rewrites the text (scrCmd_Change), while Enter or a left click in the box carries the text
 * back to the bar (apply). A 16-bit position and its two byte fields form one coupled group.
 * Listed addresses and OTP addresses pair a text box with a list in a similar two-way manner.
 * Flags mark the handler that is writing, so the signals its writes raise neither loop nor pass
 * for input. A text that differs from what the commands use is shown red.
 */
#include "kxCommandFields.h"

#include "M801Frames.h"
#include "M801LinCommands.h"
#include "clskxUtiLib.h"
#include "kxControls.h"
#include "kxCtrlProps.h"
#include "kxError.h"
#include "kxHexText.h"
#include "kxGuiForms.h"
#include "kxPrompter.h"
#include "kxUtiLib.h"

#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <algorithm>
#include <limits>
#include <utility>

namespace kxgui {

namespace {

// Sets a flag for one run of a handler and clears it on every way out.
class Guard {
public:
    explicit Guard(bool &flag) : m_flag(flag) { m_flag = true; }
    // Clears the flag instead of restoring its earlier state: a second Guard on a flag already set
    // would clear it while the outer run still needs it. The handlers therefore test their flag
    // and return before they create one.
    ~Guard() { m_flag = false; }
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;

private:
    bool &m_flag;
};

QString hexNoPad(qint64 v) { return QString::number(v, 16).toUpper(); }
QString padL(const QString &s, int w) { return utiLib().PadL(s, w, QStringLiteral("0")); }
qint32 hexToDec(const QString &s) { return utiLib().HexToDec(s); }
// A field's text as a number only when all of it is hex ("1G" or "0x12" is
// none): a typo never becomes the value of its leading digits. An empty text
// is the 0 its padding gives.
bool typedHex(const QString &s, qint64 *v) {
    if (s.trimmed().isEmpty()) {
        *v = 0;
        return true;
    }
    // The limit is the full 64-bit range, so a number too large for a field still reads as a
    // number. apply then puts back the value in use, while a text that is no number stays as
    // typed.
    return UtiLib::ReadHexNumber(s, std::numeric_limits<qint64>::max(), v);
}

constexpr int kEnter = 13;

} // namespace

CommandFields::CommandFields(QWidget *form) : QObject(form), m_form(form) {}

// ---- Building -------------------------------------------------------------------------

void CommandFields::addField(const FieldSpec &spec, QWidget *parent, QGridLayout *grid, int row, int column) {
    Field f;
    f.spec = spec;
    f.label = named<QLabel>(parent, "lblCmd", spec.labelIndex >= 0 ? spec.labelIndex : spec.index);
    f.label->setText(QString::fromUtf8(spec.caption));
    f.text = named<QLineEdit>(parent, "txtCmd", spec.index);
    f.text->setText(QString::fromUtf8(spec.initial));
    f.bar = named<QScrollBar>(parent, "scrCmd", spec.index);
    f.bar->setOrientation(Qt::Horizontal);
    // The range comes before the value, since a scroll bar clamps its value to the range it has.
    f.bar->setRange(0, spec.maximum);
    f.bar->setSingleStep(1);
    f.bar->setPageStep(1);
    const qint32 v = hexToDec(QString::fromUtf8(spec.initial));
    // These bars hold half the position, so one step moves it by 2: an initial text of 0100 is 256
    // and sets the bar to 128.
    const bool halved = spec.rule == FieldRule::Position || spec.rule == FieldRule::HalfPosition;
    f.bar->setValue(halved ? v / 2 : v);
    if (spec.toolTip) {
        const QString tip = QString::fromUtf8(spec.toolTip);
        for (QWidget *w : {static_cast<QWidget *>(f.label), static_cast<QWidget *>(f.text), static_cast<QWidget *>(f.bar)})
            w->setToolTip(tip);
    }
    // Room for the field's digits; the bar takes the rest of the row.
    const QFontMetrics fm(f.text->font());
    f.text->setMaximumWidth(fm.horizontalAdvance(QString(std::max(spec.width, 3) + 2, QLatin1Char('D'))));
    if (grid) {
        grid->addWidget(f.label, row, column);
        grid->addWidget(f.text, row, column + 1);
        grid->addWidget(f.bar, row, column + 2);
    }
    const int index = spec.index;
    // The colour is checked after the text has followed the bar. The text's own signal is not
    // enough: apply can move a bar whose text is already right, and only the bar's change then
    // tells that the two agree.
    connect(f.bar, &QScrollBar::valueChanged, this, [this, index] {
        scrCmd_Change(index);
        showFieldColour(index);
    });
    trackRestoredText(f.text);
    connect(f.text, &QLineEdit::returnPressed, this, [this, index] { txtCmd_KeyPress(index, kEnter); });
    f.text->installEventFilter(this);
    // The field has to be in the map before watchColour, whose first check looks it up by index
    // and would otherwise show the text red.
    m_fields.insert(index, f);
    watchColour(f.text, Colour{Compared::Field, index, nullptr});
}

// Answer boxes share the txtCmd name with the fields but have no bar. text() finds them, while
// apply and the Enter handler pass over them because m_fields has no entry.
QLineEdit *CommandFields::addAnswer(int index, QWidget *parent) {
    auto *box = named<QLineEdit>(parent, "txtCmd", index);
    box->installEventFilter(this);
    m_answers.insert(index, box);
    return box;
}

CommandFields::OtpBoxes CommandFields::addOtp(int index, QWidget *parent, OtpAddressFrom from) {
    OtpBoxes b;
    b.address = named<QLineEdit>(parent, "txtOTPAdr", index);
    b.list = named<QComboBox>(parent, "cmbOTPAdr", index);
    kx::makeEditable(b.list);
    for (int a = 0; a < m801::kOtpCells; ++a)
        b.list->addItem(QString::number(a));
    b.list->setCurrentIndex(-1);
    b.data = named<QLineEdit>(parent, "txtCmdData", index);
    b.data->setText(QStringLiteral("00"));
    m_otp.insert(index, b);

    connect(b.address, &QLineEdit::textChanged, this, [this, index] { txtOTPAdr_Change(index); });
    trackRestoredText(b.address);
    connect(b.address, &QLineEdit::returnPressed, this, [this, index] { txtOTPAdr_KeyPress(index, kEnter); });
    // A selection by code, and the user's pick also of the entry already selected.
    connect(b.list, &QComboBox::currentIndexChanged, this, [this, index] { cmbOTPAdr_Click(index); });
    connect(b.list, &QComboBox::activated, this, [this, index] { cmbOTPAdr_Click(index); });
    // Done after the connections are made, so that going from no selection to the first entry
    // writes 00 into the address box. The colours are watched afterwards, when box and list agree.
    kx::selectEntry(b.list, 0);
    watchColour(b.address,
                Colour{from == OtpAddressFrom::List ? Compared::OtpAddress : Compared::OtpAddressBox, index, nullptr});
    watchColour(b.data, Colour{Compared::OtpData, index, nullptr});
    // The list's text, typed or chosen, is the address the commands read.
    if (from == OtpAddressFrom::List)
        connect(b.list, &QComboBox::currentTextChanged, this, [this, box = b.address] { showColour(box); });
    return b;
}

void CommandFields::setOtpAddresses(int index, int count) {
    const OtpBoxes b = m_otp.value(index);
    if (!b.list)
        return;
    // The first item added to an empty list becomes its selection by itself;
    // that is no pick of the user's and writes no address.
    Guard guard(m_inOtpClick);
    // Emptying the list also drops its text, so the address is taken first. The address box keeps
    // its text; its colour check then works with the new count.
    const QString shown = b.list->currentText();
    b.list->clear();
    for (int a = 0; a < count; ++a)
        b.list->addItem(QString::number(a));
    // The address shown stays the selection where the chip has it.
    b.list->setCurrentIndex(-1);
    kx::setListText(b.list, shown);
    showColour(b.address);
}

// listBase is the number base of the list's entries, while the box is read as hex. The box text 10
// matches the entry 10 in base 16 and the entry 16 in base 10.
void CommandFields::addListedAddress(QLineEdit *box, QComboBox *list, int listBase) {
    trackRestoredText(box);
    watchColour(box, Colour{Compared::Address, 0, list, listBase});
    connect(list, &QComboBox::currentTextChanged, this, [this, box] { showColour(box); });
}

// Writes a box as a rule does, so that a restore does not record the text. m_ruleWrites is a count
// and not a flag because setText runs the change handlers at once, and a nested call must not end
// the outer one's mark.
void CommandFields::setRuleText(QLineEdit *box, const QString &text) {
    ++m_ruleWrites;
    box->setText(text);
    --m_ruleWrites;
}

// These flags belong to handlers that write text boxes; m_inOtpChange is left out because its
// handler writes only the list. A new handler that writes boxes needs its flag here, or a restore
// takes its text for a restored one.
bool CommandFields::ruleWriting() const {
    return m_ruleWrites > 0 || m_inShow || m_coupled || m_inApply || m_inCommit || m_inAddressClick ||
           m_inAddressKey || m_inOtpClick || m_inOtpKey;
}

// Records only during a restore. A box written twice keeps its last text, since the insert
// replaces the earlier record.
void CommandFields::trackRestoredText(QLineEdit *box) {
    connect(box, &QLineEdit::textChanged, this, [this, box](const QString &t) {
        if (m_restoring && !ruleWriting())
            m_restoredTexts.insert(box, RestoredText{box, t});
    });
}

void CommandFields::addAddressList(QLineEdit *box, QComboBox *list, const QString &handler) {
    m_addressLists.insert(box, AddressList{list, handler});
    addListedAddress(box, list, 16);
    connect(box, &QLineEdit::returnPressed, this, [this, box] { addressKeyPress(box, kEnter); });
    // A selection by code, and the user's pick also of the entry already selected.
    connect(list, &QComboBox::currentIndexChanged, this, [this, box] { addressListClick(box); });
    connect(list, &QComboBox::activated, this, [this, box] { addressListClick(box); });
}

// One pick by the user can raise both list signals and run this twice; the second run writes the
// same text again. A list without a selection leaves the box alone.
void CommandFields::addressListClick(QLineEdit *box) {
    if (m_inAddressClick)
        return;
    Guard guard(m_inAddressClick);
    const QComboBox *list = m_addressLists.value(box).list;
    if (list && list->currentIndex() >= 0)
        box->setText(padL(list->currentText(), 2));
}

// Commits a typed address by making it the list's selection, as the commands take the entry and
// not the text. The text is padded first, so 5 looks for the entry 05, and letter case does not
// matter. When no entry matches, the error is reported, the list keeps its selection and the
// padded text stays in the box.
void CommandFields::addressKeyPress(QLineEdit *box, int keyAscii) {
    if (keyAscii != kEnter || m_inAddressKey || !m_addressLists.contains(box))
        return;
    Guard guard(m_inAddressKey);
    const AddressList a = m_addressLists.value(box);
    try {
        box->setText(padL(box->text(), 2));
        const int entry = a.list ? a.list->findText(box->text(), Qt::MatchFixedString) : -1;
        if (entry < 0)
            throw kx::Error(kx::errReadOnlyProperty, QStringLiteral("'Text' property is read-only"),
                            m_form->objectName());
        // Selecting runs the list's click, which writes the entry's own text.
        a.list->setCurrentIndex(entry);
        // Needed when the entry was already selected: setCurrentIndex then raises no signal, and
        // the box would keep the user's own spelling, such as 0a for the entry 0A.
        addressListClick(box);
    } catch (const kx::Error &e) {
        reportCommitError(e, a.handler);
    }
}

// ---- Colours --------------------------------------------------------------------------

void CommandFields::watchColour(QLineEdit *box, const Colour &colour) {
    m_colours.insert(box, colour);
    connect(box, &QLineEdit::textChanged, this, [this, box] { showColour(box); });
    // showColours walks the keys of m_colours, so a deleted box has to leave the map. The pointer
    // serves only as a key here.
    connect(box, &QObject::destroyed, this, [this, box] { m_colours.remove(box); });
    showColour(box);
}

// False means red. Box texts are read as hex while the OTP list counts in decimal, so the address
// 1A matches the entry 26. A text that cannot be read is false as well, not an error.
bool CommandFields::showsUsedValue(const QLineEdit *box, const Colour &colour) const {
    qint64 shown = 0;
    switch (colour.compared) {
    case Compared::Field:
        return showsSentValue(colour.index);
    case Compared::Address: {
        // The commands take the selected entry; a list without one sends nothing.
        const QComboBox *list = colour.list;
        if (!list || list->currentIndex() < 0)
            return false;
        bool number = false;
        const int used = list->currentText().toInt(&number, colour.listBase);
        return number && UtiLib::ReadHexNumber(box->text(), std::numeric_limits<qint32>::max(), &shown) &&
               shown == used;
    }
    case Compared::OtpAddress: {
        const QComboBox *list = m_otp.value(colour.index).list;
        int used = 0;
        return list && m801::isOtpAddress(list->currentText(), list->count(), &used) &&
               UtiLib::ReadHexNumber(box->text(), std::numeric_limits<qint32>::max(), &shown) && shown == used;
    }
    case Compared::OtpAddressBox: {
        // The commands send the box's own text, or refuse it.
        const QComboBox *list = m_otp.value(colour.index).list;
        return list && m801::isOtpAddress(box->text(), list->count());
    }
    case Compared::OtpData:
        return m801::isOtpData(box->text());
    }
    return false;
}

void CommandFields::showColour(QLineEdit *box) {
    auto it = m_colours.constFind(box);
    if (it == m_colours.constEnd())
        return;
    const bool red = !showsUsedValue(box, *it);
    // The palette is touched only when the colour has to change. isRed serves as the stored state,
    // so it has to recognise exactly the red that showUnconfirmed sets.
    if (red != isRed(box))
        kx::showUnconfirmed(box, red);
}

void CommandFields::showFieldColour(int index) {
    auto it = m_fields.constFind(index);
    if (it == m_fields.constEnd())
        return;
    switch (it->spec.rule) {
    case FieldRule::Position:
    case FieldRule::PositionHigh:
    case FieldRule::PositionLow:
        // The position's text reads both byte bars.
        for (FieldRule r : {FieldRule::Position, FieldRule::PositionHigh, FieldRule::PositionLow})
            if (QLineEdit *t = text(fieldIndexOf(r)))
                showColour(t);
        return;
    case FieldRule::Mask:
    case FieldRule::SecurePosition:
    case FieldRule::HalfPosition:
        showColour(it->text);
        return;
    }
}

void CommandFields::showColours() {
    for (auto it = m_colours.cbegin(); it != m_colours.cend(); ++it)
        showColour(it.key());
}

// ---- Access ---------------------------------------------------------------------------

const FieldSpec *CommandFields::spec(int index) const {
    auto it = m_fields.constFind(index);
    return it == m_fields.constEnd() ? nullptr : &it->spec;
}

QScrollBar *CommandFields::bar(int index) const { return m_fields.value(index).bar; }

// A field comes before an answer box of the same index. An index with neither gives null, which
// writeText ignores.
QLineEdit *CommandFields::text(int index) const {
    auto it = m_fields.constFind(index);
    if (it != m_fields.constEnd())
        return it->text;
    return m_answers.value(index);
}

QLabel *CommandFields::label(int index) const { return m_fields.value(index).label; }

// An index without a field reads as 0, and so does the -1 that fieldIndexOf returns when no field
// has the rule.
int CommandFields::value(int index) const {
    QScrollBar *b = bar(index);
    return b ? b->value() : 0;
}

// The text follows through the bar's change signal. A value the bar already has raises none and
// leaves the text as typed; reshowValue rewrites it in that case.
void CommandFields::setValue(int index, int value) {
    if (QScrollBar *b = bar(index))
        b->setValue(value);
}

bool CommandFields::showsSentValue(int index) const {
    auto it = m_fields.constFind(index);
    if (it == m_fields.constEnd() || !it->text || !it->bar)
        return false;
    // Its commands send the text itself, or refuse it; the bar only keeps what
    // the last commit took from it.
    if (it->spec.rule == FieldRule::HalfPosition)
        return m801lin::isPosition(it->text->text());
    qint64 v = 0;
    if (!typedHex(it->text->text(), &v))
        return false;
    switch (it->spec.rule) {
    // The position 1235 has its bar at 2330, which stands for 1234, so only the byte bars can
    // confirm it: 18 * 256 + 53 = 4661, which is 1235 in hex.
    case FieldRule::Position:
        // SetPosition sends the byte bars; this bar holds half the position.
        return v == qint64(value(fieldIndexOf(FieldRule::PositionHigh))) * 256 +
                        value(fieldIndexOf(FieldRule::PositionLow));
    case FieldRule::HalfPosition:
    case FieldRule::Mask:
    case FieldRule::SecurePosition:
    case FieldRule::PositionHigh:
    case FieldRule::PositionLow:
        break;
    }
    return v == it->bar->value();
}

// From here to endRestore the texts set from outside the rules are remembered, because bars set
// after them rewrite them. Records of an earlier restore are dropped.
void CommandFields::beginRestore() {
    m_restoring = true;
    m_restoredTexts.clear();
}

// Puts back the texts that a rule changed after they were restored. If the text 1235 is set and
// the position bar then moves to 2330, the rule writes 1234, and this writes 1235 again. Recording
// is off by then, so these writes leave no records. The colours come last because they compare the
// final texts and bars.
void CommandFields::endRestore() {
    m_restoring = false;
    const QMap<QLineEdit *, RestoredText> texts = std::exchange(m_restoredTexts, {});
    for (const RestoredText &r : texts)
        if (r.box && r.box->text() != r.text)
            r.box->setText(r.text);
    showColours();
}

void CommandFields::setNarrow(bool on) {
    // Set first, because moving the bar to 0 rewrites the text, and widthOf then has to give the
    // new width. The value goes back to 0 in both directions and is not converted.
    m_narrow = on;
    for (Field &f : m_fields) {
        if (f.spec.rule != FieldRule::SecurePosition || !f.bar)
            continue;
        f.bar->setValue(0);
        f.bar->setMaximum(on ? f.spec.narrowMaximum : f.spec.maximum);
    }
}

bool CommandFields::isRed(const QWidget *box) { return box->palette().color(QPalette::Text) == QColor(255, 0, 0); }

// ---- Rules ----------------------------------------------------------------------------

int CommandFields::fieldIndexOf(FieldRule rule) const {
    // The first field with the rule is taken, so the coupling expects at most one field for each
    // of the three position rules.
    for (const Field &f : m_fields)
        if (f.spec.rule == rule)
            return f.spec.index;
    return -1;
}

int CommandFields::widthOf(const Field &f) const {
    return f.spec.rule == FieldRule::SecurePosition && m_narrow ? f.spec.narrowWidth : f.spec.width;
}

int CommandFields::maximumOf(const Field &f) const { return f.bar ? f.bar->maximum() : 0; }

void CommandFields::writeText(int index, const QString &text) {
    if (QLineEdit *t = this->text(index))
        t->setText(text);
}

void CommandFields::writeBar(int index, int value) {
    if (QScrollBar *b = bar(index))
        b->setValue(value);
}

// m_inShow stops the changes raised by this method's own bar writes. m_coupled tells that apply is
// at work, which writes the group's boxes itself. Mask is handled before that second test, because
// apply relies on it to pad the mask text.
void CommandFields::scrCmd_Change(int index) {
    if (m_inShow)
        return;
    Guard guard(m_inShow);
    const Field &f = m_fields[index];
    const int b = f.bar->value();
    const int hi = fieldIndexOf(FieldRule::PositionHigh);
    const int lo = fieldIndexOf(FieldRule::PositionLow);
    const int pos = fieldIndexOf(FieldRule::Position);
    switch (f.spec.rule) {
    case FieldRule::Mask:
        writeText(index, padL(hexNoPad(b), f.spec.width));
        return;
    case FieldRule::SecurePosition:
    case FieldRule::HalfPosition:
    case FieldRule::Position:
    case FieldRule::PositionHigh:
    case FieldRule::PositionLow:
        break;
    }
    // The coupled writes of one rule raise these events again: they find the flag set.
    if (m_coupled)
        return;
    Guard coupled(m_coupled);
    switch (f.spec.rule) {
    case FieldRule::SecurePosition:
        writeText(index, padL(hexNoPad(b), widthOf(f)));
        break;
    case FieldRule::HalfPosition:
        writeText(index, padL(hexNoPad(2 * b), 4));
        break;
    case FieldRule::Position: {
        // Twice the bar is even: 2330 gives 4660, the text 1234 and the bytes 12 and 34. The byte
        // bars moved here skip their own handler, so their texts are written too.
        const int p = 2 * b;
        writeText(index, padL(hexNoPad(p), 4));
        writeBar(hi, p / 256);
        writeBar(lo, p % 256);
        writeText(hi, padL(hexNoPad(value(hi)), 2));
        writeText(lo, padL(hexNoPad(value(lo)), 2));
        break;
    }
    case FieldRule::PositionHigh:
    case FieldRule::PositionLow: {
        writeText(index, padL(hexNoPad(b), 2));
        // The text keeps the odd bit that the halved bar cannot hold: the bytes 12 and 35 give the
        // text 1235 and the bar 2330.
        const int p = value(hi) * 256 + value(lo);
        writeBar(pos, p / 2);
        writeText(pos, padL(hexNoPad(p), 4));
        break;
    }
    case FieldRule::Mask:
        break;
    }
}

// Rewrites texts from the bars and moves no bar, which is how refused input is undone. A half
// position is shown as twice its bar and so comes back even.
void CommandFields::reshow(int index) {
    const Field &f = m_fields[index];
    switch (f.spec.rule) {
    case FieldRule::Mask:
    case FieldRule::SecurePosition:
        writeText(index, padL(hexNoPad(f.bar->value()), widthOf(f)));
        break;
    case FieldRule::HalfPosition:
        writeText(index, padL(hexNoPad(2 * f.bar->value()), 4));
        break;
    case FieldRule::Position:
    case FieldRule::PositionHigh:
    case FieldRule::PositionLow: {
        // What SetPosition sends are the byte bars: the group shows them.
        const int hi = fieldIndexOf(FieldRule::PositionHigh);
        const int lo = fieldIndexOf(FieldRule::PositionLow);
        writeText(hi, padL(hexNoPad(value(hi)), 2));
        writeText(lo, padL(hexNoPad(value(lo)), 2));
        writeText(fieldIndexOf(FieldRule::Position), padL(hexNoPad(value(hi) * 256 + value(lo)), 4));
        break;
    }
    }
}

// Carries a text to its bar and the coupled fields. True also stands for nothing to do, as in a
// nested call or for an index without a field. False means the text was refused: txtCmd_KeyPress
// turns that into an error, a click ignores it.
bool CommandFields::apply(int index) {
    if (m_inApply || !m_fields.contains(index))
        return true;
    Guard guard(m_inApply);
    if (m_coupled)
        return true;
    Guard coupled(m_coupled);
    const Field &f = m_fields[index];
    const int hi = fieldIndexOf(FieldRule::PositionHigh);
    const int lo = fieldIndexOf(FieldRule::PositionLow);
    const int pos = fieldIndexOf(FieldRule::Position);
    // A text that is no hex number leaves the value alone and stays as typed.
    qint64 typed = 0;
    if (!typedHex(f.text->text(), &typed))
        return false;
    // The partner byte of the position group counts with its bar when its text is none.
    auto byteOf = [this](int field) {
        qint64 b = 0;
        return typedHex(text(field)->text(), &b) ? b : qint64(value(field));
    };
    if (typed <= std::numeric_limits<qint32>::max()) {
        const qint32 v = qint32(typed);
        switch (f.spec.rule) {
        case FieldRule::SecurePosition: {
            // The maximum is used as a bit mask, which fits limits of the form 2^n - 1: with 7FF,
            // an entry of 805 becomes 5.
            const int m = maximumOf(f);
            writeText(index, hexNoPad(v & m));
            writeBar(index, v & m);
            return true;
        }
        case FieldRule::Position:
            if (v > 0xFFFF)
                break;
            // m_coupled is set, so this change does not rewrite the text from the halved value: a
            // typed 1235 stays, with 2330 in this bar and 12 and 35 in the bytes.
            writeBar(index, v / 2);
            writeText(hi, padL(hexNoPad(v / 256), 2));
            writeText(lo, padL(hexNoPad(v % 256), 2));
            writeBar(hi, v / 256);
            writeBar(lo, v % 256);
            return true;
        case FieldRule::PositionHigh:
        case FieldRule::PositionLow: {
            // One of the two is the byte just typed, the other its partner. Both are checked
            // before a bar is written, so an entry of 1FF moves none.
            const qint64 h = byteOf(hi);
            const qint64 l = byteOf(lo);
            if (h > 255 || l > 255)
                break;
            writeBar(index, v);
            writeBar(pos, int(h * 256 + l) / 2);
            writeText(pos, padL(hexNoPad(h * 256 + l), 4));
            return true;
        }
        case FieldRule::HalfPosition:
            if (v > 0xFFFF)
                break;
            writeBar(index, v / 2);
            return true;
        case FieldRule::Mask: {
            // Bits outside the mask are dropped without an error, and only a result above the
            // bar's maximum is refused. With a mask of 0F, an entry of 3A becomes A.
            const int m = v & f.spec.mask;
            if (m > maximumOf(f))
                break;
            writeText(index, hexNoPad(m));
            // A changed bar shows its value padded again (show rule).
            writeBar(index, m);
            return true;
        }
        }
    }
    // A value beyond the bar or the converter is refused: the text shows the value sent.
    reshow(index);
    return false;
}

void CommandFields::reportCommitError(const kx::Error &e, const QString &handler) {
    // Description and handler go in with one arg call. The description can quote what the user
    // typed, and a %3 in it would be replaced if the handler followed in a call of its own.
    kx::prompter().msgBox(QStringLiteral("%1:%2\n%3").arg(e.number()).arg(e.description(), handler), kx::vbOKOnly,
                          e.source());
}

// The guard lives until the method returns, so another Enter is also ignored while an error is
// being reported.
void CommandFields::txtCmd_KeyPress(int index, int keyAscii) {
    if (keyAscii != kEnter || m_inCommit)
        return;
    Guard guard(m_inCommit);
    // Answer boxes keep their text: nothing is committed there.
    if (!m_fields.contains(index))
        return;
    const Field &f = m_fields[index];
    try {
        QString t = f.text->text();
        // Only hex digits are a value ("1G", "0x12" or "GG12" is none, even
        // where the padding would keep its last digits); an empty text pads to 0.
        qint64 typed = 0;
        if (!typedHex(t, &typed))
            throw kx::Error(kx::errTypeMismatch, QStringLiteral("\"%1\" is no hex number").arg(t),
                            m_form->objectName());
        t = t.trimmed();
        // The suffix goes before the padding, where it would count as a digit: 5h would stay as it
        // is instead of becoming 05.
        if (t.endsWith(QLatin1Char('h'), Qt::CaseInsensitive))
            t.chop(1);
        switch (f.spec.rule) {
        case FieldRule::Position:
        case FieldRule::HalfPosition:
            t = padL(t, 4);
            break;
        case FieldRule::SecurePosition:
            if (typed > std::numeric_limits<qint32>::max())
                kx::Error::raise(kx::errOverflow, m_form->objectName());
            // Wraps the entry into the bar's range instead of refusing it: with a maximum of 7FF,
            // 805 modulo 800 gives 005. The bar's maximum is the one setNarrow chose.
            t = padL(hexNoPad(typed % (maximumOf(f) + 1)), 3);
            break;
        default:
            t = padL(t, 2);
            break;
        }
        writeText(index, t);
        if (!apply(index))
            kx::Error::raise(kx::errInvalidPropertyValue, m_form->objectName());
    } catch (const kx::Error &e) {
        reportCommitError(e, QStringLiteral("txtCmd_KeyPress(%1)").arg(index));
    }
}

// A click commits without padding and without an error box. A number out of range gives way to the
// value in use.
void CommandFields::txtCmd_Click(int index) { apply(index); }

void CommandFields::reshowValue(int index) {
    if (m_fields.contains(index))
        reshow(index);
}

// This can run inside cmbOTPAdr_Click, which writes the address box with m_inOtpClick set. The
// flag is therefore put back to its earlier value at the end and not cleared as a Guard would do.
void CommandFields::txtOTPAdr_Change(int index) {
    if (m_inOtpChange)
        return;
    Guard guard(m_inOtpChange);
    const OtpBoxes b = m_otp.value(index);
    // A text that is no hex number, or one beyond the converter, shows no
    // address in the list, which no command sends.
    QString decimal;
    qint64 v = 0;
    if (UtiLib::ReadHexNumber(b.address->text(), std::numeric_limits<qint32>::max(), &v))
        decimal = QString::number(v);
    // The list follows the box: its click would write the box the user types in.
    const QScopedValueRollback<bool> quiet(m_inOtpClick, true);
    kx::setListText(b.list, decimal);
}

// The decimal entry becomes two hex digits, so 26 is written as 1A. Text typed into the list
// without a selected entry leaves the box alone.
void CommandFields::cmbOTPAdr_Click(int index) {
    if (m_inOtpClick)
        return;
    Guard guard(m_inOtpClick);
    const OtpBoxes b = m_otp.value(index);
    const int selected = b.list->currentIndex();
    if (selected < 0)
        return;
    b.address->setText(padL(hexNoPad(b.list->itemText(selected).toInt()), 2));
}

// Enter only pads here, 5 to 05: the list has already followed the typing through
// txtOTPAdr_Change.
void CommandFields::txtOTPAdr_KeyPress(int index, int keyAscii) {
    if (keyAscii != kEnter || m_inOtpKey)
        return;
    Guard guard(m_inOtpKey);
    const OtpBoxes b = m_otp.value(index);
    if (!b.address)
        return;
    b.address->setText(padL(b.address->text(), 2));
}

bool CommandFields::isWholeTextKeyEvent(QEvent::Type type) {
    return type == QEvent::MouseButtonDblClick || type == QEvent::KeyPress || type == QEvent::ShortcutOverride;
}

// Copy and paste act on the whole text whatever is selected, and a double click selects all of it.
// True makes eventFilter stop the event, so the line edit does not handle it a second time. A
// pasted text is not committed: the bar follows only on Enter or a click.
bool CommandFields::wholeTextKey(QLineEdit *box, QEvent *event) {
    if (!isWholeTextKeyEvent(event->type()))
        return false;
    if (event->type() == QEvent::MouseButtonDblClick) {
        box->selectAll();
        return true;
    }
    auto *key = static_cast<QKeyEvent *>(event);
    const bool copy = key->matches(QKeySequence::Copy);
    const bool paste = key->matches(QKeySequence::Paste);
    if (!copy && !paste)
        return false;
    // The shortcut is the box's own: no menu item takes it.
    if (event->type() == QEvent::ShortcutOverride) {
        // Qt sends this event before it looks for a matching shortcut. Once accepted, the same key
        // arrives as a KeyPress, where the copy or paste is done.
        event->accept();
        return true;
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (copy) {
        clipboard->clear();
        clipboard->setText(box->text());
    } else {
        box->setText(clipboard->text());
    }
    return true;
}

bool CommandFields::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type t = event->type();
    // Every event of every field passes here: the index is looked up only for
    // the few that are handled.
    if (m_wholeTextKeys && isWholeTextKeyEvent(t)) {
        auto *box = qobject_cast<QLineEdit *>(watched);
        // The index alone does not prove that the box is a field or an answer box, so the box
        // found under it is compared as well.
        if (box && text(kx::ctrlIndex(box)) == box && wholeTextKey(box, event))
            return true;
    }
    if (t == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        auto *box = qobject_cast<QLineEdit *>(watched);
        // A release outside the box, after a drag, is no click. The event is still passed on, so
        // the line edit can finish its own mouse handling.
        if (box && me->button() == Qt::LeftButton && box->rect().contains(me->position().toPoint()))
            txtCmd_Click(kx::ctrlIndex(box));
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kxgui
