/*
 * Sends four rows of digits to parallel-port lines, one character position per timer tick. Send
 * checks and pads the patterns and starts the timer; each tick then turns the current position
 * into one masked write per register, moves the position on, and restarts the timer or ends the
 * pass. The scroll bar is the store of the position, so the user and the timer move the same
 * value, and the starting-pattern box mirrors it. The port has to be set before Load, which zeroes
 * both registers; the functions at the end create, load and unload the window for callers that
 * know it only as a QWidget.
 */
#include "sweeper/frmWaveGenControl.h"
#include "sweeper/WaveGenWindow.h"

#include "core/runtime/UtiLib.h"
#include "core/runtime/kxVariant.h"
#include "hTimerCls.h"
#include "kxControls.h"
#include "kxCtrlProps.h"
#include "kxError.h"
#include "kxPrompter.h"

#include <QScopedValueRollback>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <limits>

namespace {

const QString kCaption = QStringLiteral("Simple pattern sender");
// Source tag of the errors raised for a bad pattern character. The tick handler compares it to
// decide whether to show the error's own text or the general hint about target signals.
const QString kPatternSource = QStringLiteral("frmWaveGenControl.pattern");

// The first character of a pattern that is no digit ("O" for "0", "l" for
// "1"): -1 when there is none. Such a character would quietly drive its line low.
qsizetype firstNonDigit(const QString &pattern) {
    // "10O1" gives 2. The digits 2 to 9 pass this test too, and outputStep drives the line high
    // for them as for "1".
    for (qsizetype i = 0; i < pattern.size(); ++i)
        if (pattern.at(i).unicode() < u'0' || pattern.at(i).unicode() > u'9')
            return i;
    return -1;
}

QString patternRefusal(int channel, const QString &pattern) {
    // The pattern is inserted last, so a "%1" typed into it is shown as it stands and is not taken
    // for a placeholder.
    return QStringLiteral("Channel %1: Incorrect data: %2\na pattern of zeroes and ones is expected")
        .arg(channel)
        .arg(pattern);
}

// One row of a channel's target list: the text shown and the signal stored as item data, which
// channelSignal reads back. Row order matters, because Load preselects row i for channel i.
struct SignalEntry {
    const char *text;
    enumLPTSignals signal;
};

// Data-line entries carry the connector pin after the line, as the control lines do.
const SignalEntry kSignalList[] = {
    {"D0_2", sig_2_D0},
    {"D1_3", sig_3_D1},
    {"D2_4", sig_4_D2},
    {"D3_5", sig_5_D3},
    {"D4_6", sig_6_D4},
    {"D5_7", sig_7_D5},
    {"D6_8", sig_8_D6},
    {"D7_9", sig_9_D7},
    {"CTRL_1 Strobe", sig_Ctrl_1_Strobe},
    {"CTRL_14 Autofeed", sig_Ctrl_14_AutoFeed},
    {"CTRL_16 Init", sig_Ctrl_16_Initiate},
    {"CTRL_17 SelectInput", sig_Ctrl_17_Selectinput},
};

// Each row is 24 characters long and holds its level for twice as long as the row before: 1, 2, 4
// and 8 positions.
const char *const kDefaultPatterns[frmWaveGenControl::kChannels] = {
    "101010101010101010101010",
    "110011001100110011001100",
    "111100001111000011110000",
    "111111110000000011111111",
};

// SetSignal calls this while it is still collecting bits, so a refused argument leaves the port
// untouched.
[[noreturn]] void invalidSignal(const QString &why) {
    throw kx::Error(kx::errInvalidArgument, why, QStringLiteral("frmWaveGenControl.SetSignal"));
}

} // namespace

frmWaveGenControl::frmWaveGenControl(QWidget *parent)
    : QWidget(parent), m_tmrClock(std::make_unique<hTimerCls>()) {
    kx::markForm(this, QStringLiteral("frmWaveGenControl"));
    kx::registerLibraryForm(this);
    setWindowTitle(kCaption);
    build();
    // The handlers are connected only after build, so the texts and ranges set there run none of
    // them.
    connect(m_tmrClock.get(), &hTimerCls::Timer, this, &frmWaveGenControl::tmrClock_Timer);
    kx::connectClick(m_cmdSend, this, [this] { cmdSend_Click(); });
    kx::connectChange(m_txtTimeWindow, this, [this] { onTimeWindowChange(); });
    // Qt emits this on Enter and also when the box loses focus, so either one confirms a new
    // interval.
    connect(m_txtTimeWindow, &QLineEdit::editingFinished, this, [this] { applyTimeWindow(); });
    kx::connectChange(m_scrlCounter, this, [this] { onCounterChange(); });
    kx::connectChange(m_txtStartingPattern, this, [this] { onStartingPatternChange(); });
}

frmWaveGenControl::~frmWaveGenControl() = default;

void frmWaveGenControl::build() {
    auto *fraControls = new QGroupBox(QStringLiteral("Controls"), this);
    fraControls->setObjectName(QStringLiteral("Frame1"));
    m_cmdSend = new QPushButton(QStringLiteral("Send"), fraControls);
    m_cmdSend->setObjectName(QStringLiteral("cmdSend"));
    m_cmdSend->setToolTip(QStringLiteral("Send pattern to LPT"));
    auto *lblTimeWindow = new QLabel(QStringLiteral("Time window [ms]"), fraControls);
    lblTimeWindow->setObjectName(QStringLiteral("lblTimeWindow"));
    m_txtTimeWindow = new QLineEdit(QStringLiteral("10"), fraControls);
    m_txtTimeWindow->setObjectName(QStringLiteral("txtTimeWindow"));
    m_txtTimeWindow->setToolTip(
        QStringLiteral("Single pattern window interval (if =0, then clicking send button will step pattern)"));
    m_txtTimeWindow->setMaximumWidth(m_txtTimeWindow->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    auto *controls = new QHBoxLayout(fraControls);
    controls->addWidget(m_cmdSend);
    controls->addSpacing(12);
    controls->addWidget(lblTimeWindow);
    controls->addWidget(m_txtTimeWindow);
    controls->addStretch(1);

    auto *fraChannels = new QGroupBox(QStringLiteral("Channels"), this);
    fraChannels->setObjectName(QStringLiteral("Frame2"));
    auto *grid = new QGridLayout(fraChannels);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The three controls of a channel share the index i and grid row i; the position controls
    // follow in row kChannels. The pattern texts and target lists stay empty until Load.
    for (int i = 0; i < kChannels; ++i) {
        m_lblChanel[i] = new QLabel(fraChannels);
        m_txtChanel[i] = new QLineEdit(fraChannels);
        m_cmbLPTSignal[i] = new QComboBox(fraChannels);
        for (QWidget *c : {static_cast<QWidget *>(m_lblChanel[i]), static_cast<QWidget *>(m_txtChanel[i]),
                           static_cast<QWidget *>(m_cmbLPTSignal[i])})
            kx::setCtrlIndex(c, i);
        m_lblChanel[i]->setObjectName(QStringLiteral("lblChanel"));
        m_txtChanel[i]->setObjectName(QStringLiteral("txtChanel"));
        m_cmbLPTSignal[i]->setObjectName(QStringLiteral("cmbLPTSignal"));
        m_txtChanel[i]->setFont(fixed);
        m_txtChanel[i]->setToolTip(QStringLiteral("Fillin pattern of zeroes & ones"));
        // Room for every position of a pass.
        m_txtChanel[i]->setMinimumWidth(
            QFontMetrics(fixed).horizontalAdvance(QString(kLastPosition + 2, QLatin1Char('0'))) + 12);
        m_cmbLPTSignal[i]->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        grid->addWidget(m_lblChanel[i], i, 0);
        grid->addWidget(m_txtChanel[i], i, 1);
        grid->addWidget(m_cmbLPTSignal[i], i, 2);
    }
    auto *label1 = new QLabel(QStringLiteral("Current pattern"), fraChannels);
    label1->setObjectName(QStringLiteral("Label1"));
    m_scrlCounter = new QScrollBar(Qt::Horizontal, fraChannels);
    m_scrlCounter->setObjectName(QStringLiteral("scrlCounter"));
    // The range keeps the position valid: QScrollBar clamps whatever setValue is given to 0
    // through kLastPosition.
    m_scrlCounter->setRange(0, kLastPosition);
    m_scrlCounter->setPageStep(1);
    m_txtStartingPattern = new QLineEdit(fraChannels);
    m_txtStartingPattern->setObjectName(QStringLiteral("txtStartingPattern"));
    m_txtStartingPattern->setToolTip(QStringLiteral("First pattern to be sent"));
    m_txtStartingPattern->setMaximumWidth(
        m_txtStartingPattern->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    grid->addWidget(label1, kChannels, 0);
    grid->addWidget(m_scrlCounter, kChannels, 1);
    grid->addWidget(m_txtStartingPattern, kChannels, 2, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);

    auto *top = new QVBoxLayout(this);
    top->addWidget(fraControls);
    top->addWidget(fraChannels);
    top->setSizeConstraint(QLayout::SetMinimumSize);
}

// The port writes and reads here go through this accessor, so a window without a port raises
// errObjectNotSet instead of following a null pointer.
clsLPT &frmWaveGenControl::lpt() const {
    if (!m_lpt)
        kx::Error::raise(kx::errObjectNotSet, QStringLiteral("frmWaveGenControl"));
    return *m_lpt;
}

// Runs its body once; later calls return at once and keep the user's patterns and targets.
void frmWaveGenControl::Load() {
    if (m_loaded)
        return;
    m_loaded = true;
    // The design text gives the first interval; the "5" shown afterwards waits
    // for the user's Enter.
    applyTimeWindow();
    // Nothing may be sent before the user presses Send, so the timer is held off once its interval
    // is set.
    m_tmrClock->setEnabled(false);
    m_txtTimeWindow->setText(QStringLiteral("5"));
    for (int i = 0; i < kChannels; ++i)
        m_txtChanel[i]->setText(QLatin1String(kDefaultPatterns[i]));
    setPosition(0);
    // Called directly because a scroll bar already at 0 emits no change when set to 0, which would
    // leave the starting-pattern box empty.
    onCounterChange();
    for (int i = 0; i < kChannels; ++i) {
        QComboBox *list = m_cmbLPTSignal[i];
        list->clear();
        for (const SignalEntry &e : kSignalList)
            list->addItem(QLatin1String(e.text), int(e.signal));
        // Channels 0 to 3 start on the first four rows, D0_2 to D3_5.
        list->setCurrentIndex(i);
        list->setToolTip(QStringLiteral("Select target LPT signal for this channel"));
        m_lblChanel[i]->setText(QStringLiteral("Channel ") + QString::number(i));
    }
    lpt().OutReg(lpt_RegOffset_Data, 0, modlpt_FORCE, msk_No, false, true);
    lpt().OutReg(lpt_RegOffset_Ctrl, 0, modlpt_FORCE, msk_No, false, true);
}

void frmWaveGenControl::Unload() {
    if (m_unloading)
        return;
    // Set before the signal goes out, so a receiver that answers UnloadRequest by unloading again
    // returns at the guard above. It also tells closeEvent and a tick in progress that the window
    // is going away.
    m_unloading = true;
    m_tmrClock->setEnabled(false);
    hide();
    emit UnloadRequest();
    // Deletion waits for the event loop, so the caller and the signal's receivers can finish while
    // the object still exists.
    deleteLater();
}

void frmWaveGenControl::closeEvent(QCloseEvent *event) {
    // During an unload the close is let through and no second request is emitted.
    if (m_unloading)
        return;
    // Closed by the user: the owner decides; the timer stays for a later Show.
    event->ignore();
    hide();
    emit UnloadRequest();
    m_tmrClock->setEnabled(false);
}

// A signal number is the register times ten plus the bit: 13 is bit 3 of register 1. sig_NoSignal
// gives -1, which must not be used as a shift count.
qint16 frmWaveGenControl::BitIndex(enumLPTSignals Signal) {
    return Signal == sig_NoSignal ? qint16(-1) : qint16(int(Signal) % 10);
}

// sig_NoSignal gives 0, the same as a real register 0, so a caller has to test for it separately.
qint16 frmWaveGenControl::RegIndex(enumLPTSignals Signal) {
    return Signal == sig_NoSignal ? qint16(0) : qint16(int(Signal) / 10);
}

// Sets up to eight lines of one register in a single write; Signal1 picks the register. Signals 2
// and 5 with values 1 and 0 give mask 0x24 and bits 0x04. Any nonzero value means high, and a line
// named twice goes high if either value is nonzero.
void frmWaveGenControl::SetSignal(enumLPTSignals Signal1, int Value1, enumLPTSignals Signal2, int Value2,
                                  enumLPTSignals Signal3, int Value3, enumLPTSignals Signal4, int Value4,
                                  enumLPTSignals Signal5, int Value5, enumLPTSignals Signal6, int Value6,
                                  enumLPTSignals Signal7, int Value7, enumLPTSignals Signal8, int Value8) {
    const enumLPTSignals sigs[8] = {Signal1, Signal2, Signal3, Signal4, Signal5, Signal6, Signal7, Signal8};
    const int values[8] = {Value1, Value2, Value3, Value4, Value5, Value6, Value7, Value8};
    const qint16 reg = RegIndex(Signal1);
    quint8 mask = 0, bits = 0;
    for (int k = 0; k < 8; ++k) {
        if (sigs[k] == sig_NoSignal)
            continue;
        // A last digit of 8 or 9 names no bit of an eight-bit register, so 18 is refused.
        if (sigs[k] < 0 || BitIndex(sigs[k]) > 7)
            invalidSignal(QStringLiteral("Unknown parallel-port signal ") + QString::number(int(sigs[k])));
        // A bit number means nothing in another register than its own.
        if (RegIndex(sigs[k]) != reg)
            invalidSignal(QStringLiteral("Signals of different registers cannot be written together"));
        const quint8 bit = quint8(1u << BitIndex(sigs[k]));
        mask |= bit;
        if (values[k] != 0)
            bits |= bit;
    }
    writeBits(enumLPTRegOffset(reg), mask, bits);
}

void frmWaveGenControl::writeBits(enumLPTRegOffset reg, quint8 mask, quint8 bits) {
    // The other lines of the register keep what the port reads now.
    const quint8 current = lpt().Read(reg, false);
    // With 0xF0 read, mask 0x24 and bits 0x04, the kept part is 0xD0 and 0xD4 is written. A mask
    // of 0 writes back what was read.
    lpt().OutReg(reg, quint8((current & ~mask) | (bits & mask)), modlpt_FORCE, msk_No, false, false);
}

// The list has no current row before Load fills it or when its selection is cleared. The error
// raised then reaches the user through the tick handler.
enumLPTSignals frmWaveGenControl::channelSignal(int channel) const {
    const QComboBox *list = m_cmbLPTSignal[channel];
    if (list->currentIndex() < 0)
        throw kx::Error(kx::errInvalidArgument, QStringLiteral("No target signal for channel ") + QString::number(channel),
                        QStringLiteral("frmWaveGenControl"));
    return enumLPTSignals(list->currentData().toInt());
}

// Works in two passes: the first collects every channel's target and level and may throw, the
// second writes. A bad channel therefore never leaves a step half written.
void frmWaveGenControl::outputStep(int p) {
    enumLPTSignals sigs[kChannels];
    bool high[kChannels];
    for (int i = 0; i < kChannels; ++i) {
        sigs[i] = channelSignal(i);
        const QString pattern = m_txtChanel[i]->text();
        // A pattern edited while sending is read as it stands: a character that
        // is no digit stops the sending before this step writes anything.
        if (p < pattern.size() && firstNonDigit(pattern.mid(p, 1)) == 0)
            throw kx::Error(kx::errTypeMismatch, patternRefusal(i, pattern), kPatternSource);
        // A position past the end of the text counts as low, so an empty channel stays low for the
        // whole pass.
        high[i] = p < pattern.size() && UtiLib::XValEng(pattern.mid(p, 1)) != 0;
    }
    // One write per register lets channels that share a register change together.
    for (const enumLPTRegOffset reg : {lpt_RegOffset_Data, lpt_RegOffset_Ctrl}) {
        quint8 mask = 0, bits = 0;
        for (int i = 0; i < kChannels; ++i) {
            if (RegIndex(sigs[i]) != reg)
                continue;
            // Two channels aimed at the same line are combined by OR: the line is high if either
            // one is.
            const quint8 bit = quint8(1u << BitIndex(sigs[i]));
            mask |= bit;
            if (high[i])
                bits |= bit;
        }
        writeBits(reg, mask, bits);
    }
}

int frmWaveGenControl::position() const { return m_scrlCounter->value(); }

void frmWaveGenControl::setPosition(int p) { m_scrlCounter->setValue(p); }

// One button both starts and cancels. All channels are checked before anything changes, so a
// refused pattern leaves the window idle. Sending begins at the scroll bar's position, not
// necessarily at 0, and the first write comes with the timer tick.
void frmWaveGenControl::cmdSend_Click() {
    if (m_patternRunning) {
        stopSending();
        return;
    }
    for (int i = 0; i < kChannels; ++i) {
        const QString text = m_txtChanel[i]->text().trimmed();
        if (firstNonDigit(text) >= 0) {
            kx::prompter().msgBox(patternRefusal(i, text), kx::vbOKOnly, windowTitle());
            return;
        }
    }
    m_patternRunning = true;
    kx::setCtrlProperty(m_cmdSend, QStringLiteral("BackColor"), kx::vbRed);
    m_cmdSend->setText(QStringLiteral("Cancel"));
    // Short patterns are extended with their last digit, so "01" goes high at position 1 and stays
    // high to the end of the pass.
    for (QLineEdit *channel : m_txtChanel) {
        const QString text = channel->text().trimmed();
        // An empty channel has no last character to repeat; it stays low.
        if (!text.isEmpty())
            channel->setText(UtiLib::PadR(text, kLastPosition + 1, text.right(1)));
    }
    m_tmrClock->setEnabled(true);
}

// The position and the port lines are left as they are, so after a cancel the next Send continues
// from the same place.
void frmWaveGenControl::stopSending() {
    m_patternRunning = false;
    m_tmrClock->setEnabled(false);
    kx::setCtrlProperty(m_cmdSend, QStringLiteral("BackColor"), kx::vbButtonFace);
    m_cmdSend->setText(QStringLiteral("Send"));
}

void frmWaveGenControl::tmrClock_Timer() {
    // Off while the step runs, so no further tick can arrive during the port writes or while a
    // message box is open.
    m_tmrClock->setEnabled(false);
    const int p = position();
    // Starts as true so that an exception, which skips the assignment below, ends the pass.
    bool passOver = true;
    try {
        outputStep(p);
        // Read as the interval is, so "1k" is no step mode.
        const bool stepMode = UtiLib::XValEng(m_txtTimeWindow->text()) == 0;
        // The last position rewinds to 0 and leaves passOver true, so one Send plays at most one
        // pass.
        if (p >= kLastPosition) {
            setPosition(0);
        } else {
            setPosition(p + 1);
            // With a time window of 0 each Send outputs a single position and the button returns
            // to "Send"; the next click outputs the following one.
            passOver = stepMode;
        }
    } catch (const kx::Error &e) {
        kx::prompter().msgBox(e.source() == kPatternSource ? e.description()
                                                            : QStringLiteral("Ensure that target signals are defined"),
                              kx::vbOKOnly, windowTitle());
    }
    // The box may have been answered after a Cancel or an unload.
    if (m_unloading)
        return;
    if (passOver) {
        if (m_patternRunning)
            stopSending();
    } else if (m_patternRunning) {
        m_tmrClock->setEnabled(true);
    }
}

// Turns the text into a whole interval of at least 1: 2.6 gives 3, while 0.3 rounds to 0 and is
// raised to 1. Zero and negative values also give 1; step mode is decided from the text at each
// tick. Huge values are capped before qRound, whose int result could not hold them.
void frmWaveGenControl::applyTimeWindow() {
    const double value = UtiLib::XValEng(m_txtTimeWindow->text());
    qint32 interval = 1;
    if (value > 0)
        interval = value >= double(std::numeric_limits<qint32>::max()) ? std::numeric_limits<qint32>::max()
                                                                        : qMax(1, qRound(value));
    m_tmrClock->setInterval(interval);
    kx::showUnconfirmed(m_txtTimeWindow, false);
}

void frmWaveGenControl::onTimeWindowChange() {
    // Sending pauses until the new window is confirmed; the button keeps "Cancel".
    m_tmrClock->setEnabled(false);
    kx::showUnconfirmed(m_txtTimeWindow, true);
}

void frmWaveGenControl::onCounterChange() {
    if (m_inCounterChange)
        return;
    // This handler and onStartingPatternChange write to each other's control. Each has its own
    // flag to stop the echo, and the rollback clears it even if an exception passes through.
    const QScopedValueRollback<bool> busy(m_inCounterChange, true);
    m_txtStartingPattern->setText(QString::number(m_scrlCounter->value()));
}

void frmWaveGenControl::onStartingPatternChange() {
    if (m_inStartChange)
        return;
    const QScopedValueRollback<bool> busy(m_inStartChange, true);
    // Text that toInteger refuses, such as an empty box or letters, becomes -1 and so shares the
    // branch for numbers out of range.
    int p = -1;
    try {
        p = kx::toInteger(QVariant(m_txtStartingPattern->text().trimmed()));
    } catch (const kx::Error &) {
        p = -1;
    }
    if (p < 0 || p > kLastPosition)
        m_txtStartingPattern->setText(QString::number(kLastPosition));
    else
        setPosition(p);
}

namespace kx::wavegenwindow {
// The window has no parent and is neither loaded nor shown here; the caller has to call load, and
// unload ends its life. The port is handed over first because Load writes to it. With receiver as
// context, Qt drops the connection when that object is destroyed.
QWidget *create(clsLPT *lpt, QObject *receiver, const std::function<void()> &onUnloadRequest) {
    auto *w = new frmWaveGenControl();
    w->setLPT(lpt);
    QObject::connect(w, &frmWaveGenControl::UnloadRequest, receiver, onUnloadRequest);
    return w;
}
// A null pointer or a widget of another class is ignored, since qobject_cast then gives null.
void load(QWidget *window) {
    if (auto *w = qobject_cast<frmWaveGenControl *>(window))
        w->Load();
}
// The onUnloadRequest callback runs inside this call. The window then deletes itself, so the
// caller must not use the pointer afterwards.
void unload(QWidget *window) {
    if (auto *w = qobject_cast<frmWaveGenControl *>(window))
        w->Unload();
}
} // namespace kx::wavegenwindow
