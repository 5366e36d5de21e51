/*
 * Keeps the command and log lines with their selection, caret and current line, and logs, edits,
 * saves, loads and prints them. The selection belongs to the model and the view only mirrors it: a
 * change emits selectionChanged or arrives with flushed rows, and the view then applies it in one
 * pass. Clicks and keys travel the other way through clickLine, whose rule moves on to an
 * executable line. Logged and loaded lines pass through addToLog, which first saves and clears a
 * list that has grown too long. Marks are held by row index, so inserting or removing a line has
 * to adjust them too.
 */
#include "buses/cmdlist/CommandListModel.h"

#include "buses/cmdlist/FrameLogFile.h"

#include "core/runtime/UtiLib.h"
#include "core/services/kxGlobals.h"
#include "kxBusyPointer.h"
#include "kxTextFile.h"
#include "core/runtime/kxVariant.h"
#include "kxClock.h"
#include "kxError.h"
#include "kxPrompter.h"

#include <QScopedValueRollback>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPrinter>
#include <cmath>
#include <limits>

namespace kx {

using FrameLog::Dialect;

namespace {

bool isI2C(Dialect d) { return d == Dialect::I2C; }

// The automatic name in the folder, with a counter when a file has it already:
// a long file loads into several automatic saves within one second, and none
// may replace another.
QString freshAutoLogPath(const QString &folder, Dialect dialect) {
    const QFileInfo name(FrameLog::autoLogFileName(dialect, QDateTime::currentDateTime()));
    const QString stem = QDir(folder).filePath(name.completeBaseName());
    const QString suffix = QLatin1Char('.') + name.suffix();
    QString path = stem + suffix;
    // The counter starts at 2, so a taken x.log is followed by x_2.log, then x_3.log.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QLatin1Char('_') + QString::number(n) + suffix;
    return path;
}

} // namespace

CommandListModel::CommandListModel(Dialect dialect, QObject *parent) : LineListModel(parent), m_dialect(dialect) {
    // Clearing or replacing every line drops the selection and a kept run range.
    connect(this, &QAbstractItemModel::modelReset, this, &CommandListModel::forgetSelection);
}

// Sends no signal and leaves m_current alone. A current line beyond the end of the emptied list is
// handled by insertAtCurrent, which then appends.
void CommandListModel::forgetSelection() {
    m_sel.clear();
    m_selCount = 0;
    m_caret = -1;
    m_coverEnd = -1;
}

// Also takes back a save threshold that a failed save had raised. Callers emit selectionChanged
// themselves once they have finished adding lines.
void CommandListModel::clearLines() {
    clear();
    forgetSelection();
    m_autoSaveAt = kMaxLines;
}

QString CommandListModel::title(const char *op) const {
    return (isI2C(m_dialect) ? QStringLiteral("frmI2C/") : QStringLiteral("frmLIN/")) + QLatin1String(op);
}

// ---- Appending -------------------------------------------------------------------

void CommandListModel::makeRoom() {
    // Lines that arrive while a save is under way are let through without starting a second one,
    // so the list may exceed the threshold for that time.
    if (count() < m_autoSaveAt || m_autoSaving)
        return;
    m_autoSaving = true;
    // Both notices are added before the save, so they are among the lines handed to the writer.
    append(QStringLiteral("Log listbox is getting too big!"));
    append(QStringLiteral("This log will first be saved and cleared afterwards."));
    // A name no file has, so the save asks no question.
    const QString path = freshAutoLogPath(autoSaveFolder(), m_dialect);
    if (saveFile(path, false)) {
        emit fileSpecUsed(path);
        clearLines();
        append(QStringLiteral("Log listbox was getting too big so was cleared."));
        append(QStringLiteral("Previous log was saved to ") + path);
        emit selectionChanged();
    } else {
        // Never drop lines that are not on disk: keep them and try again later.
        append(QStringLiteral("Log listbox was not cleared: the log could not be saved to ") + path);
        // The count already includes the three notices. A list that fails to save at 5000 lines
        // holds 5003 by now and tries again at 6003, instead of asking the disk for every new
        // line.
        m_autoSaveAt = count() + 1000;
    }
    m_autoSaving = false;
}

// Room is made first, so the new line lands in the cleared list and not among the lines just
// saved.
void CommandListModel::addToLog(const QString &text) {
    makeRoom();
    append(text);
}

void CommandListModel::logEntry(const QString &tag, const QString &text) {
    addToLog(FrameLog::listLine(tag, text));
    // A master logs line after line: the views re-apply the selection when the
    // new rows reach them (flushed), so no signal is needed for each line.
    selectRow(count() - 1);
    // With nothing pending there is no flush left to bring the selection to the views, so they are
    // told here.
    if (!hasPending())
        emit selectionChanged();
}

void CommandListModel::selectLastLine() { selectLine(count() - 1); }

QModelIndex CommandListModel::index(int row, int column, const QModelIndex &parent) const {
    // As QAbstractListModel has it: one column of rowCount() rows under the root.
    if (row < 0 || column != 0 || parent.isValid() || row >= LineListModel::rowCount())
        return QModelIndex();
    return createIndex(row, 0);
}

// ---- Current line and selection ---------------------------------------------------

void CommandListModel::setCurrentLine(int lineIndex) { m_current = lineIndex; }

// Rows outside the list are ignored. The mark array grows only when a row is first marked, and
// m_selCount moves only when a mark really changes, so marking a row twice counts once.
void CommandListModel::setSel(int row, bool on) {
    if (row < 0 || row >= count())
        return;
    if (m_sel.size() < size_t(count()))
        m_sel.resize(size_t(count()), 0);
    char &s = m_sel[size_t(row)];
    if (bool(s) != on)
        m_selCount += on ? 1 : -1;
    s = on ? 1 : 0;
}

void CommandListModel::clearSel() {
    // A master selects every line it logs: keep that O(1) for the usual single line.
    if (m_sel.size() > size_t(count()))
        m_sel.resize(size_t(count()));
    // One mark in total, and the caret line carries it: clearing that entry clears everything. In
    // other cases the whole array is wiped.
    if (m_selCount == 1 && m_caret >= 0 && size_t(m_caret) < m_sel.size() && m_sel[size_t(m_caret)]) {
        m_sel[size_t(m_caret)] = 0;
    } else if (m_selCount != 0) {
        std::fill(m_sel.begin(), m_sel.end(), 0);
    }
    m_selCount = 0;
}

// Returns the rows in ascending order. The mark array may be shorter or longer than the list, so
// the smaller size limits the walk.
QList<int> CommandListModel::selectedLines() const {
    QList<int> out;
    const size_t n = std::min(m_sel.size(), size_t(count()));
    for (size_t i = 0; i < n; ++i)
        if (m_sel[i])
            out << int(i);
    return out;
}

// A row outside the list marks nothing and leaves no caret (-1).
void CommandListModel::selectCaretLine(int row) {
    if (row >= 0 && row < count()) {
        setSel(row, true);
        m_caret = row;
    } else {
        m_caret = -1;
    }
}

// Selects one line without a signal; selectLine adds it. During an active run the click rule is
// skipped, so lines logged by the run do not move the current line.
void CommandListModel::selectRow(int row) {
    clearSel();
    selectCaretLine(row);
    if (!m_runActive)
        applyClickRule(m_caret, true);
}

void CommandListModel::selectLine(int row) {
    selectRow(row);
    emit selectionChanged();
}

// The clicked row is marked and becomes the caret even when extendedRows does not contain it.
// Whether the click rule may take that mark away again depends on the number of rows in
// extendedRows.
void CommandListModel::clickLine(int row, const QList<int> &extendedRows) {
    clearSel();
    for (int r : extendedRows)
        setSel(r, true);
    const bool single = extendedRows.size() <= 1;
    selectCaretLine(row);
    applyClickRule(m_caret, single);
    emit selectionChanged();
}

void CommandListModel::applyClickRule(int row, bool singleSelection) {
    int cur = row;
    const int last = count() - 1;
    // Read in place: every logged line passes here.
    const auto executable = [this](int i) { return i >= 0 && i < count() && FrameLog::isExecutable(line(i)); };
    while (!executable(cur) && cur < last)
        ++cur;
    setCurrentLine(cur);
    if (cur >= 0 && cur <= last && cur != m_caret) {
        if (singleSelection && m_caret >= 0)
            setSel(m_caret, false);
        setSel(cur, true);
        m_caret = cur;
    }
}

// Keeps the other marks and does not run the click rule, so the current line stays where it is.
void CommandListModel::addToSelection(int row, bool makeCaret) {
    setSel(row, true);
    if (makeCaret && row >= 0 && row < count())
        m_caret = row;
    emit selectionChanged();
}

void CommandListModel::removeFromSelection(int row) {
    setSel(row, false);
    emit selectionChanged();
}

// ---- Commands -----------------------------------------------------------------------

void CommandListModel::waitCommand(const QString &waitBoxText) {
    const double ms = roundHalfEven(double(UtiLib::XValEng(waitBoxText)));
    // A number that does not fit a qint32 is dropped without a message, because converting it
    // would be undefined behaviour.
    if (!std::isfinite(ms) || ms < double(std::numeric_limits<qint32>::min()) ||
        ms > double(std::numeric_limits<qint32>::max()))
        return;
    insertWaitms(qint32(ms));
}

// Making room may clear the list, so the current line is checked only afterwards. If it was 5000
// and just the two notices remain, the text is appended. Otherwise the new line takes the current
// index and so becomes the current line itself, which lets a second press of the same button
// remove it.
void CommandListModel::insertAtCurrent(const QString &text) {
    makeRoom();
    if (m_current < 0 || m_current >= count()) {
        // No current line inside the list: the line goes to the end and becomes current.
        append(text);
        setCurrentLine(count() - 1);
        return;
    }
    // Lines move down under the selection, which stays on its indexes.
    insert(m_current, text);
    if (m_sel.size() > size_t(m_current))
        m_sel.push_back(0);
    // An insertion before the end of the kept run range lengthens it: with an end of 10, inserting
    // at 4 gives 11, while inserting at 10 changes nothing.
    if (m_coverEnd >= 0 && m_current < m_coverEnd)
        ++m_coverEnd;
    emit selectionChanged();
}

// The current line has to exist; both callers check its kind first. After the last line is
// removed, m_current equals the line count, and the next insertion appends.
void CommandListModel::removeAtCurrent() {
    // Lines move up under the selection, which stays on its indexes.
    removeAt(m_current);
    if (m_sel.size() > size_t(count())) {
        // The mark of the index that no longer exists is dropped, so the counter has to follow.
        if (m_sel.back())
            --m_selCount;
        m_sel.resize(size_t(count()));
    }
    if (m_caret >= count())
        m_caret = count() - 1;
    if (m_coverEnd > m_current)
        --m_coverEnd;
    emit selectionChanged();
}

// Works as a toggle: on a wait line the line is removed and waitMs is not used, so changing a
// delay this way takes two calls.
void CommandListModel::insertWaitms(qint32 waitMs) {
    if (FrameLog::kindOf(lineAt(m_current)) == FrameLog::LineKind::Wait)
        removeAtCurrent();
    else
        insertAtCurrent(FrameLog::listLine(FrameLog::kTagWait, FrameLog::waitText(waitMs)));
}

void CommandListModel::toggleBreakpoint() {
    if (FrameLog::kindOf(lineAt(m_current)) == FrameLog::LineKind::Breakpoint)
        removeAtCurrent();
    else
        insertAtCurrent(FrameLog::kBreakpointLine);
}

void CommandListModel::clearList() {
    clearLines();
    emit selectionChanged();
}

// Lines are joined with CR LF and no trailing break. With nothing selected the clipboard ends up
// without the earlier content.
QString CommandListModel::copySelection() {
    QStringList parts;
    for (int r : selectedLines())
        parts << line(r);
    const QString text = parts.join(QStringLiteral("\r\n"));
    if (QClipboard *cb = QGuiApplication::clipboard()) {
        cb->clear();
        cb->setText(text);
    }
    return text;
}

QStringList CommandListModel::printableLines(bool selectionOnly) const {
    if (!selectionOnly)
        return lines();
    QStringList out;
    for (int r : selectedLines())
        out << line(r);
    return out;
}

void CommandListModel::print() {
    QPrinter printer;
    printer.setPrintRange(QPrinter::AllPages);
    if (!prompter().printDialog(printer, QString()))
        return;
    // A printer that cannot start ends the command without a message, but a
    // file that is no file is told at once, as the saves tell it.
    QString refused;
    // The lines are gathered after the dialog, since the range chosen there decides between the
    // whole list and the selection.
    if (!printLines(printer, printableLines(printer.printRange() == QPrinter::Selection),
                    QFont(QStringLiteral("Courier New"), 10), &refused)
        && !refused.isEmpty())
        prompter().msgBox(QString::number(errPathFileAccess) + QStringLiteral(": ") + refused, vbOKOnly,
                          title("Print"));
}

// Returns false and leaves the line as it is when the box is cancelled or the answer is empty.
// Otherwise the line is rebuilt from its three fields, the second padded with zeros to six
// characters: 12 becomes 000012, while 1234567 stays.
bool CommandListModel::editLine(int row) {
    if (row < 0 || row >= count())
        return false;
    bool cancelled = false;
    const QString old = line(row);
    const QString answer = prompter().inputBox(old, QString(), old, &cancelled);
    if (cancelled || answer.isEmpty())
        return false;
    // A delay of a million ms or more keeps all its digits.
    QString f2 = FrameLog::field(answer, 2);
    if (f2.size() < 6)
        f2 = f2.rightJustified(6, QLatin1Char('0'));
    setLine(row, FrameLog::field(answer, 1) + QLatin1Char(':') + f2 + QLatin1Char(':') + FrameLog::field(answer, 3));
    return true;
}

// ---- Files -------------------------------------------------------------------------------

QString CommandListModel::autoSaveFolder() const {
    if (!m_autoSaveFolder.isEmpty())
        return m_autoSaveFolder;
    return kxGlobals::GetDataFolder();
}

// Returns false both when the user declines to overwrite and when writing fails. The extension is
// completed first, so the question concerns the file that will really be written.
bool CommandListModel::saveFile(const QString &fileSpecIn, bool txOnly) {
    const QString fileSpec = FrameLog::withDefaultExtension(m_dialect, fileSpecIn);
    if (QFileInfo::exists(fileSpec)) {
        const int answer = prompter().msgBox(fileSpec + QStringLiteral("\nFile exists. Overwrite?"), vbOKCancel | vbQuestion,
                                             isI2C(m_dialect) ? QStringLiteral("Save I2C log file")
                                                              : QStringLiteral("Save LiN log file"));
        if (answer != vbOK)
            return false;
    }
    // Declared outside the block so that the busy pointer is gone before an error message opens.
    TextFileResult r;
    {
        const kx::BusyPointer pointer;
        // Hands out references, so the writer reads a long list in place without copying each
        // line.
        const auto lineAt = [this](qsizetype i) -> const QString & { return line(int(i)); };
        r = writeFileAtomic(fileSpec,
                            FrameLog::fileBytes(m_dialect, count(), lineAt, txOnly, FrameLog::headerDateText()));
    }
    if (!r.ok) {
        prompter().msgBox(QString::number(errPathFileAccess) + QStringLiteral(": ") + r.error, vbOKOnly,
                          isI2C(m_dialect) ? QString() : title("SaveFile"));
        return false;
    }
    return true;
}

// Appends to the lines already in the list; it does not replace them. Returns false if the file
// cannot be read or the model is deleted during loading.
bool CommandListModel::loadFile(const QString &fileSpec) {
    TextFileResult r;
    const QString text = readAnsiFile(fileSpec, &r);
    if (!r.ok) {
        const long number = r.missing ? long(errFileNotFound) : errPathFileAccess;
        const QString desc = number == errFileNotFound ? Error::runtimeDescription(number) : r.error;
        prompter().msgBox(QString::number(number) + QStringLiteral(": ") + desc, vbOKOnly, title("LoadFile"));
        return false;
    }
    const kx::BusyPointer pointer;
    // Loaded lines are new script: a kept run range no longer applies.
    m_coverEnd = -1;
    FrameLog::FileReader reader(m_dialect);
    const QStringList raw = splitLines(text);
    // Handling events below can close the panel and delete this model. The guard notices that, and
    // the loop then leaves without touching a member.
    QPointer<CommandListModel> self(this);
    for (const QString &l : raw) {
        // A file line for which the reader returns nothing adds no list line.
        if (const auto listLine = reader.take(l))
            addToLog(*listLine);
        if (reader.finished())
            break;
        // The panel stays usable while a long file loads.
        currentClock().waitForEvents(0);
        if (!self)
            return false;
    }
    setCurrentLine(0);
    return true;
}

namespace {

// The folder of a remembered file; none for a bare pattern.
QString folderOf(const QString &fileSpec) {
    // A pattern such as *.log gives an empty folder, and logs/a.log gives logs.
    return fileSpec.contains(QLatin1Char('/')) ? QFileInfo(fileSpec).path() : QString();
}

} // namespace

void CommandListModel::loadCommand() {
    const bool i2c = isI2C(m_dialect);
    // No file used yet: the dialog service picks the folder (never the program's own).
    if (m_cmdFileSpec.isEmpty())
        m_cmdFileSpec = i2c ? QStringLiteral("*.*") : QStringLiteral("*.l*");
    FileDialogRequest req;
    req.save = false;
    req.title = i2c ? QStringLiteral("Load log to I2C") : QStringLiteral("Load log to LiN");
    req.initialDir = folderOf(m_cmdFileSpec);
    req.fileName = i2c ? QStringLiteral("*.*") : QStringLiteral("*.l*");
    req.filter = i2c ? QStringLiteral("I2C cmd files (*.I2C)|*.I2C|I2C log files (*.Log)|*.log|"
                                      "Text Files & (*.txt)|*.txt| All Files (*.*)|*.*|")
                     : QStringLiteral("LIN cmd files (*.Lin)|*.lin|LIN log files (*.Log)|*.log|"
                                      "LabView log files (*.Log)|*.log|Text Files & (*.txt)|*.txt| "
                                      "All Files (*.*)|*.*|");
    req.fileMustExist = true;
    const QString chosen = prompter().fileDialog(req);
    if (chosen.isEmpty())
        return;
    m_cmdFileSpec = chosen;
    // Sent before loading, so the file joins the recent ones even if reading it fails. It also has
    // to come first because this object may no longer exist when loadFile returns.
    emit fileSpecUsed(chosen);
    loadFile(chosen);
}

void CommandListModel::saveCommand() {
    const bool i2c = isI2C(m_dialect);
    if (m_logFileSpec.isEmpty())
        m_logFileSpec = QStringLiteral("*.log");
    askAndSave(i2c ? QStringLiteral("Save I2C log to file") : QStringLiteral("Save LIN log to file"), m_logFileSpec,
               (i2c ? QStringLiteral("I2C log files (*.log)|*.log|") : QStringLiteral("LIN log files (*.log)|*.log|")) +
                   QStringLiteral("Text Files & (*.txt)|*.txt|All Files (*.*)|*.*|"),
               false);
}

// Shares its remembered file with loadCommand, so a script loaded earlier is the name proposed
// here.
void CommandListModel::saveTxCommand() {
    const bool i2c = isI2C(m_dialect);
    if (m_cmdFileSpec.isEmpty())
        m_cmdFileSpec = i2c ? QStringLiteral("*.I2C") : QStringLiteral("*.lin");
    askAndSave(i2c ? QStringLiteral("Save I2C commands to file (Tx commands only)")
                   : QStringLiteral("Save LIN commands to file (Tx commands only)"),
               m_cmdFileSpec,
               i2c ? QStringLiteral("I2C command files (*.I2C)|*.I2C|Text Files & (*.txt)|*.txt|All Files (*.*)|*.*|")
                   : QStringLiteral("LIN command files (*.lin)|*.lin|Text Files & (*.txt)|*.txt| All Files (*.*)|*.*|"),
               true);
}

void CommandListModel::askAndSave(const QString &title, const QString &fileSpec, const QString &filter, bool txOnly) {
    FileDialogRequest req;
    req.save = true;
    req.title = title;
    // The fileSpec argument refers to one of the two members assigned below, so its folder and
    // name are taken before that.
    req.initialDir = folderOf(fileSpec);
    req.fileName = QFileInfo(fileSpec).fileName();
    req.filter = filter;
    // The writer asks before replacing a file.
    req.overwritePrompt = false;
    const QString chosen = prompter().fileDialog(req);
    if (chosen.isEmpty())
        return;
    // Both names are remembered as soon as a file is chosen, even if the save then fails or is
    // declined.
    m_logFileSpec = chosen;
    m_cmdFileSpec = chosen;
    // The completed name is reported, so the recent files show the file that was written.
    if (saveFile(chosen, txOnly))
        emit fileSpecUsed(FrameLog::withDefaultExtension(m_dialect, chosen));
}

// ---- View ---------------------------------------------------------------------------------

CommandListView::CommandListView(QWidget *parent) : LineListView(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Scrolling is left to applySelection, which brings the caret line into view.
    setFollowNewest(false);
    setFont(QFont(QStringLiteral("Courier New")));
    setToolTip(QStringLiteral("List of commands to be sent (Only T-lines are treated as commands)"));
    m_applyTimer.setSingleShot(true);
    // Changes within 16 ms are gathered into one update of the view.
    m_applyTimer.setInterval(16);
    connect(&m_applyTimer, &QTimer::timeout, this, &CommandListView::applySelection);
}

void CommandListView::setCommandList(CommandListModel *model) {
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    m_list = model;
    setLineModel(model);
    if (!model)
        return;
    connect(model, &CommandListModel::selectionChanged, this, &CommandListView::scheduleApply);
    connect(model, &LineListModel::flushed, this, &CommandListView::onRowsArrived);
    // A reset clears the model's marks without selectionChanged, so it needs a connection of its
    // own.
    connect(model, &QAbstractItemModel::modelReset, this, &CommandListView::scheduleApply);
    // Only user input runs the click rule; rows moving under the view do not.
    connect(this, &QAbstractItemView::clicked, this, &CommandListView::onUserSelection);
    scheduleApply();
}

// A running timer is not restarted, so a steady stream of changes cannot keep postponing the
// update.
void CommandListView::scheduleApply() {
    if (!m_applyTimer.isActive())
        m_applyTimer.start();
}

void CommandListView::onRowsArrived() {
    // Rows handed over by the selection's own catching up need nothing more.
    if (m_applying || m_applyQueued)
        return;
    // Show the selection as soon as the model's present step is over, so the
    // new rows are laid out and painted once with it, not again a moment later.
    m_applyQueued = true;
    // The queued call does the timer's work as well.
    m_applyTimer.stop();
    QMetaObject::invokeMethod(this, &CommandListView::applySelection, Qt::QueuedConnection);
}

void CommandListView::applySelection() {
    // Cleared before the early return, so that later rows can queue an update again.
    m_applyQueued = false;
    if (!m_list)
        return;
    // While this is set, rows delivered by the flush queue no further update, and selection
    // changes made here are not taken for user input.
    const QScopedValueRollback<bool> busy(m_applying, true);
    // Brings in pending lines first, so that the caret and marked lines have rows in the view.
    m_list->flush();
    QItemSelection sel;
    const int rows = m_list->rowCount();
    const int caret = m_list->selectedLine();
    if (m_list->selectedCount() == 1 && caret >= 0 && caret < rows && m_list->isSelected(caret)) {
        // Mostly the caret line alone (a master's newest line): no row to look at.
        sel.select(m_list->index(caret), m_list->index(caret));
    } else {
        int runStart = -1;
        // Joins neighbouring rows into ranges. The loop goes one step past the end to close a
        // range that reaches the last row: with five rows and 1, 2 and 4 marked, row 3 closes 1 to
        // 2 and step 5 closes 4.
        for (int r = 0; r <= rows; ++r) {
            const bool on = r < rows && m_list->isSelected(r);
            if (on && runStart < 0)
                runStart = r;
            else if (!on && runStart >= 0) {
                sel.select(m_list->index(runStart), m_list->index(r - 1));
                runStart = -1;
            }
        }
    }
    selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    if (caret >= 0 && caret < rows) {
        // NoUpdate moves the current index without disturbing the selection just made.
        selectionModel()->setCurrentIndex(m_list->index(caret), QItemSelectionModel::NoUpdate);
        scrollTo(m_list->index(caret));
    } else {
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
}

// The base class handles the key first. Only a key that moves the current index is then passed on
// as a user selection.
void CommandListView::keyPressEvent(QKeyEvent *event) {
    const QModelIndex before = currentIndex();
    LineListView::keyPressEvent(event);
    if (currentIndex() != before)
        onUserSelection();
}

void CommandListView::onUserSelection() {
    if (m_applying || !m_list)
        return;
    QList<int> rows;
    for (const QModelIndex &i : selectionModel()->selectedIndexes())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    const QModelIndex cur = selectionModel()->currentIndex();
    // The model may move the choice to an executable line; its selectionChanged then brings the
    // corrected selection back to this view.
    m_list->clickLine(cur.isValid() ? cur.row() : -1, rows);
}

} // namespace kx
