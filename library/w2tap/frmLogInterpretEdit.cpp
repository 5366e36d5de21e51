// The log interpreter window's editing: the members through which the owner
// and the window's own tools change the log, the directive toggles, the run
// control's events and the window's set-up.
#include "w2tap/frmLogInterpret.h"

#include "RunHaltCtrl.h"
#include "clsSaveLoadSettings.h"
#include "clsXTimer.h"
#include "core/runtime/UtiLib.h"
#include "core/services/kxGlobals.h"
#include "kxLineListModel.h"
#include "kxCtrlProps.h"
#include "kxError.h"
#include "kxTwips.h"
#include "kxPrompter.h"
#include "w2tap/LogScript.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>

namespace ls = kx::logscript;

// Puts the window into its starting state and may run more than once. The order matters: the
// names, filter and lock are reset first, then the saved settings are loaded, and the changed flag
// and the pointer box are set after them because loading may have overwritten both.
void frmLogInterpret::Init(bool IDverify, const QString &Caption) {
    m_dlgInitDir = kxGlobals::GetAppPath();
    m_dlgFileName.clear();
    m_fileSpec.clear();
    m_dlgFilter = QStringLiteral("All log files (*.log)|*.log|Text Files & (*.txt)|*.txt|All Files (*.*)|*.*");
    setWindowTitle(Caption);
    m_idVerify = IDverify;
    setLockLog(false);
    m_cmbConsole->clear();
    m_saveLoadSett = std::make_unique<clsSaveLoadSettings>();
    connect(m_saveLoadSett.get(), &clsSaveLoadSettings::Progress, this, [](QString &) {});
    m_saveLoadSett->Init(this);
    // A restored scroll position moves no line.
    {
        const QScopedValueRollback settingScroll(m_settingScroll, true);
        m_saveLoadSett->DefaultLoadForm();
    }
    // The settings restore the recent files, the console and the tool boxes;
    // what they say of the flag and the pointer box is not the log's.
    SetFileChanged(false);
    m_txtIP->setText(QString::number(ip()));
    kx::showUnconfirmed(m_txtIP, false);
    m_engine->allowAllActions();
    // The timer may exist already, from an earlier Init or from a load; it is kept and only
    // calibrated again.
    if (!m_timer)
        m_timer = std::make_unique<clsXTimer>();
    m_timer->Calibrate();
    UpdateScrollRange();
}

void frmLogInterpret::SetFileChanged(bool Value) {
    m_fileChanged = Value;
    m_lblFileChanged->setVisible(Value);
}

// Turns a box's text into a whole number for onWait and onRepeat. Both call it inside their try
// block, so a kx::Error raised on the way ends in a message box.
qint32 frmLogInterpret::boxNumber(const QLineEdit *box) const {
    return ls::wholeNumber(double(UtiLib::XValEng(box->text())));
}

// ---- Members --------------------------------------------------------------------------------

void frmLogInterpret::Entry(const QString &Ln) {
    if (logLocked())
        return;
    const bool empty = lastIndex() == 0 && model().line(0).isEmpty();
    qint32 k = lastIndex() + (empty ? 0 : 1);
    // The log grows before Jump, because Jump clamps k to the lines that exist and writes the
    // result back into it.
    SetListSize(k);
    Jump(k);
    ReplaceLine(k, Ln);
    // Puts the new line on the last row: with k at 40 and m_visibleLines at 25 the list starts at
    // 15 and shows 26 rows, 15 to 40.
    Refresh(qMax(k - m_visibleLines, 0));
}

void frmLogInterpret::Insert(qint32 Index, const QString &Ln) {
    if (logLocked())
        return;
    if (Index >= 0 && Index <= lastIndex() + 1) {
        model().insert(Index, QString());
        UpdateScrollRange();
    } else {
        // The log grows all the same; the line has no place to go.
        SetListSize(lastIndex() + 1);
    }
    ReplaceLine(Index, Ln);
}

void frmLogInterpret::Delete(qint32 Index) {
    if (logLocked())
        return;
    if (lastIndex() > 0 && validIndex(ip())) {
        model().removeAt(ip());
        UpdateScrollRange();
    }
    Jump(Index);
    Refresh(m_topLine);
    SetFileChanged(true);
}

// The storing step shared by Entry, Insert and EditLine; it also sets the changed flag, so they
// need not.
void frmLogInterpret::ReplaceLine(qint32 Index, const QString &NewStr) {
    if (logLocked())
        return;
    storeLine(Index, NewStr);
    Refresh(m_topLine);
    SetFileChanged(true);
}

// Exchanges the texts only and leaves the current line number alone; onUpDown adds the Jump that
// makes the current line follow its text.
void frmLogInterpret::SwapLines(qint32 A, qint32 B) {
    if (logLocked())
        return;
    if (validIndex(A) && validIndex(B)) {
        const QString kept = model().line(A);
        model().setLine(A, model().line(B));
        model().setLine(B, kept);
    }
    Refresh(m_topLine);
    SetFileChanged(true);
}

void frmLogInterpret::EditLine(qint32 Index) {
    if (logLocked())
        return;
    if (validIndex(Index)) {
        // Tabs become spaces before the text is offered, so confirming an untouched line still
        // stores it without its tabs.
        const QString text = UtiLib::StrTran(model().line(Index), QStringLiteral("\t"), QStringLiteral(" "));
        const QString answer = kx::prompter().inputBox(text, QStringLiteral("Input log entry"), text);
        // An empty answer changes nothing, so a line cannot be blanked this way. After onAdd or
        // onInsert the empty line they made simply stays.
        if (!answer.isEmpty())
            ReplaceLine(Index, answer);
    }
    m_lstLog->setFocus();
}

void frmLogInterpret::ClearLog() {
    if (logLocked())
        return;
    // Empty means one empty line, not none, which is the state Entry tests for.
    model().setLines({QString()});
    // At -1 no line is current: ToggleBreakpoint, InsertWait and InsertEndRepeat then return at
    // once, and onLoadFile does not ask about overwriting.
    m_engine->setIP(-1);
    UpdateScrollRange();
    Refresh(0);
    m_txtIP->setText(QString::number(ip()));
}

// ---- Directives ------------------------------------------------------------------------------

void frmLogInterpret::toggleDirective(const QString &prefix, const QString &line) {
    // Only the start of the line is compared, without regard to case. Asking for a wait of 200 on
    // a line that already holds a wait of 500 therefore removes that line and does not change its
    // number.
    if (validIndex(ip()) && model().line(ip()).startsWith(prefix, Qt::CaseInsensitive))
        Delete(ip());
    else
        Insert(ip(), line);
}

void frmLogInterpret::ToggleBreakpoint() {
    if (logLocked() || ip() < 0)
        return;
    toggleDirective(QLatin1String(ls::kBreakpointPrefix), ls::breakpointLine());
}

void frmLogInterpret::InsertWait(qint32 ms) {
    if (logLocked() || ip() < 0)
        return;
    toggleDirective(QLatin1String(ls::kWaitPrefix), ls::waitLine(ms, m_commentMarker));
}

void frmLogInterpret::InsertRepeat(qint32 Count) {
    if (logLocked())
        return;
    toggleDirective(QLatin1String(ls::kRepeatPrefix), ls::repeatLine(Count));
}

void frmLogInterpret::InsertEndRepeat(std::optional<qint32> Count) {
    if (logLocked() || ip() < 0)
        return;
    toggleDirective(QLatin1String(ls::kEndRepeatPrefix), ls::endRepeatLine(Count));
}

// ---- Handlers ----------------------------------------------------------------------------------

void frmLogInterpret::onAdd() {
    // Entry makes the new line current, so ip() in the next step is the line just added.
    Entry(QString());
    EditLine(ip());
    m_lstLog->setFocus();
}

void frmLogInterpret::onInsert() {
    Insert(ip(), QString());
    EditLine(ip());
}

void frmLogInterpret::onEdit() {
    EditLine(ip());
    m_lstLog->setFocus();
}

void frmLogInterpret::onDelLine() {
    Delete(ip());
    m_lstLog->setFocus();
}

void frmLogInterpret::onUpDown(int index) {
    const qint32 other = index == 0 ? ip() - 1 : ip() + 1;
    SwapLines(ip(), other);
    Jump(qint32(other));
    m_lstLog->setFocus();
}

void frmLogInterpret::onBreakpoint() {
    ToggleBreakpoint();
    m_lstLog->setFocus();
}

void frmLogInterpret::onWait() {
    try {
        InsertWait(boxNumber(m_txtWaitms));
    } catch (const kx::Error &e) {
        kx::prompter().msgBox(QStringLiteral("%1: %2").arg(e.number()).arg(e.description()));
    }
    m_lstLog->setFocus();
}

void frmLogInterpret::onRepeat(int index) {
    try {
        if (index == 0)
            InsertRepeat(boxNumber(m_txtRepeat));
        else
            InsertEndRepeat();
    } catch (const kx::Error &e) {
        kx::prompter().msgBox(QStringLiteral("%1: %2").arg(e.number()).arg(e.description()));
    }
    m_lstLog->setFocus();
}

void frmLogInterpret::onRunEvent() { ExecuteLog(ip(), GetStepsToDo()); }

// Doubles as resume: at rsStop it starts a run from the current line with the chosen number of
// steps, in any other state it stops the run.
void frmLogInterpret::onPauseEvent() {
    if (runState() != rsStop)
        StopInterpret(QString());
    else
        onRunEvent();
    m_lstLog->setFocus();
}

void frmLogInterpret::onStopEvent() {
    StopInterpret(QString());
    m_lstLog->setFocus();
}

void frmLogInterpret::RunControlClick(int X, int Y) {
    Q_UNUSED(Y)
    // The control's width and the click in twips, as the thirds are counted,
    // on the control as it stands: at a larger font it is wider than laid out.
    const int w = kx::pixelsToTwips(m_cmdCtrlRun->width()) / 3;
    const int d = kx::pixelsToTwips(X - m_cmdCtrlRun->x());
    // The thirds share no value: at 1000 twips w is 333, so 0 to 333 is run, 334 to 666 pause and
    // 667 to 999 stop. The division drops the remainder, so a click at 1000 hits nothing.
    if (d >= 0 && d <= w) {
        // The click is worked out from its position alone, so each third has to ask the engine
        // whether its action is allowed now.
        if (m_engine->runEnabled())
            onRunEvent();
    } else if (d > w && d <= 2 * w) {
        if (m_engine->pauseEnabled())
            onPauseEvent();
    } else if (d > 2 * w && d <= 3 * w) {
        if (m_engine->stopEnabled())
            onStopEvent();
    }
}
