/*
 * Keeps the command log of the I2C and LIN commanders as an editable list of lines, and shows it
 * in a view. Each edit works at one shared cursor row: the model stores it and asks the view to
 * select that row, and a click in the view writes it back. Appended lines reach the view in
 * batches, so a selection asked for in between waits for the next flush. Before the list grows
 * past its limit it is written to a file and emptied. While single rows are removed or inserted, a
 * flag keeps the view from moving the cursor.
 */
#include "CommandLog.h"

#include "CommandFiles.h"
#include "clskxUtiLib.h"
#include "kxMainMDI.h"
#include "kxPrompter.h"
#include "kxTextFile.h"
#include "kxUtiLib.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>

namespace kxgui {

const QString CommandLogModel::kClearedNote = QStringLiteral("Log listbox was cleared because it contained to much data!");
const QString CommandLogModel::kUnrecoverableNote = QStringLiteral("Previous logged data can not be recovered!");

namespace {

// The folder for files the program writes by itself.
QString ownFilesFolder() {
    // The application path comes first; only when it is empty is the user's data folder taken, and
    // created, since it may not exist yet.
    QString dir = utiLib().GetAppPath();
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir().mkpath(dir);
    }
    return dir;
}

// A name that no file in the folder has yet, so an earlier rescue is never replaced.
QString freshGuardPath(CommanderDialect dialect) {
    const QDateTime now = QDateTime::currentDateTime();
    const QString stem = QDir(ownFilesFolder()).filePath(
        (dialect == CommanderDialect::I2C ? QStringLiteral("I2CCommandLog_D") : QStringLiteral("LinCommandLog_D")) +
        now.toString(QStringLiteral("MMddyyyy")) + QStringLiteral("_T") + now.toString(QStringLiteral("HHmmss")));
    QString path = stem + QStringLiteral(".log");
    // The time in the name is only exact to the second, so a second log saved within it gets "_2",
    // a third "_3", until a name is free.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QLatin1Char('_') + QString::number(n) + QStringLiteral(".log");
    return path;
}

} // namespace

// ---- Model --------------------------------------------------------------------------

CommandLogModel::CommandLogModel(CommanderDialect dialect, QObject *parent)
    : kx::LineListModel(parent), m_dialect(dialect) {
    // An emptied or replaced log is guarded from the usual count again.
    connect(this, &QAbstractItemModel::modelReset, this, [this] { m_clearAt = kClearLines; });
}

bool CommandLogModel::startsWith(const QString &line, QLatin1StringView prefix) {
    return line.startsWith(prefix, Qt::CaseInsensitive);
}

// Tells the lines a cursor may rest on from answers and comments. Case does not matter, and only
// the start counts, so each line beginning with "T" passes. "End" alone is not enough here, though
// cmdfile::isTxLine keeps such a line in a command file.
bool CommandLogModel::isExecutable(const QString &line) {
    using L = QLatin1StringView;
    return startsWith(line, L("T")) || startsWith(line, L("W")) || startsWith(line, L("B")) ||
           startsWith(line, L("Lid")) || startsWith(line, L("Repeat")) || startsWith(line, L("End Repeat"));
}

QString CommandLogModel::waitLine(qint64 ms) { return FrameLog::listLine(FrameLog::kTagWait, FrameLog::waitText(ms)); }

// A count of 0 stands for an endless repeat and is spelled out as "Forever"; another count shows
// only in field 2.
QString CommandLogModel::repeatLine(qint64 count) {
    return QStringLiteral("Repeat:") + FrameLog::msField(count) + QStringLiteral(":--- Repeat ") +
           (count == 0 ? QStringLiteral("Forever") : QString()) + QStringLiteral(" ---");
}

QString CommandLogModel::repeatEndLine(qint64 passCount) {
    return QStringLiteral("End Repeat:") + FrameLog::msField(passCount) + QStringLiteral(":--- End Repeat ---");
}

// The cursor is stored before the signal goes out, so it is right even when no view is attached or
// the view has to put the selection off.
void CommandLogModel::selectLine(int row) {
    m_cursor = row;
    emit selectionRequested(row);
}

void CommandLogModel::deselectLine(int row) { emit deselectionRequested(row); }

// Entries arriving while the log is being played are dropped, as they would otherwise move the
// cursor away from the line being played.
void CommandLogModel::M801LogEntry(const QString &line) {
    if (m_playing)
        return;
    AddLogLine(line);
    selectLine(count() - 1);
}

// The warning comes at exactly kWarnLines, so once per filling rather than with each line after
// it. The line itself is added in every case, after the emptying if there was one.
void CommandLogModel::AddLogLine(const QString &line) {
    const int n = count();
    if (n == kWarnLines) {
        kx::prompter().msgBox(
            QStringLiteral("The log list contains too much data! Please save your log or put it in the bin.\r\n"
                           "If you keep on working, the log will be cleared automaticly and can not be restored."),
            kx::vbCritical | kx::vbOKOnly, QStringLiteral("Log listbox contains too much data!"));
    } else if (n >= m_clearAt) {
        clearForGuard();
    }
    append(line);
}

// Uses append() for its own notes, not AddLogLine(), which would run the guard again from inside
// itself.
void CommandLogModel::clearForGuard() {
    // The lines are kept in a file first, in the Save Log form, so a bench
    // session that ran on is not lost.
    const QString path = freshGuardPath(m_dialect);
    const kx::TextFileResult saved =
        kx::writeAnsiFileAtomic(path, cmdfile::fileText(m_dialect, lines(), false, cmdfile::headerDateText()));
    if (!saved.ok) {
        // Lines that reached no file are never dropped: they stay, and the
        // next attempt comes some lines later rather than with every line.
        m_clearAt = count() + kRetryLines;
        append(QStringLiteral("Log listbox was not cleared: the log could not be saved to ") + path +
               QStringLiteral(": ") + saved.error);
        return;
    }
    // Reached only once the file is written. The model reset also puts m_clearAt back to
    // kClearLines, undoing a limit raised by an earlier failed save.
    clear();
    emit emptied();
    append(kClearedNote);
    append(kUnrecoverableNote);
    m_guardFile = path;
    append(QStringLiteral("Previous logged data was saved to ") + path);
}

// L is both start and result: the search runs downwards from it and stops at the last line even if
// that one is not executable, so a caller that cares must check. With L outside the list, neither
// L nor the cursor changes.
void CommandLogModel::SelectNextExecutableLine(int &L) {
    const int last = count() - 1;
    if (L < 0 || L > last)
        return;
    m_cursor = L;
    while (!isExecutable(line(m_cursor)) && m_cursor < last)
        ++m_cursor;
    L = m_cursor;
    selectLine(m_cursor);
}

void CommandLogModel::removeRow(int index) {
    // The earlier value is put back rather than false, so a call made inside another restructuring
    // does not end it too soon.
    const bool was = std::exchange(m_restructuring, true);
    removeAt(index);
    m_restructuring = was;
}

void CommandLogModel::insertRow(int index, const QString &text) {
    const bool was = std::exchange(m_restructuring, true);
    insert(index, text);
    m_restructuring = was;
}

void CommandLogModel::insertAtCursor(const QString &text) {
    // Added first through the guard, so the list is never longer than it allows.
    AddLogLine(QString());
    const int last = count() - 1;
    if (m_cursor < 0 || m_cursor >= last) {
        // No line at the cursor (after Bin, or at the end): the line goes last.
        setLine(last, text);
        flush();
        selectLine(last);
        return;
    }
    // The blank line only served to pass the guard. It is taken away again and the text goes in at
    // the cursor, pushing the line there down, so the count stays the one the guard allowed.
    removeRow(last);
    insertRow(m_cursor, text);
    selectLine(m_cursor);
}

// When the last line goes, nothing is selected. A cursor that stood on it is then one past the
// end, and insertAtCursor() puts the next line last.
void CommandLogModel::removeLine(int index) {
    removeRow(index);
    if (index < count())
        selectLine(index);
}

// The same command inserts and removes: on a line of its own kind it deletes that line, whatever
// number it holds, and elsewhere it inserts the new one.
void CommandLogModel::toggleAtCursor(QLatin1StringView prefix, const QString &text) {
    if (m_cursor >= 0 && m_cursor < count() && startsWith(line(m_cursor), prefix))
        removeLine(m_cursor);
    else
        insertAtCursor(text);
}

void CommandLogModel::InsertWaitms(qint32 ms) { toggleAtCursor(QLatin1StringView("W"), waitLine(ms)); }

void CommandLogModel::InsertRepeat(qint32 count) { toggleAtCursor(QLatin1StringView("Repeat"), repeatLine(count)); }

void CommandLogModel::toggleBreakPoint() { toggleAtCursor(QLatin1StringView("B"), FrameLog::kBreakpointLine); }

void CommandLogModel::InsertRepeatEnd(qint32 passCount, bool replace) {
    // Keeps the pass count within six digits: 1234567 becomes 234567, and 1000000 starts again at
    // 0.
    const qint32 pass = passCount % 1000000;
    // Writes over the line at the cursor whatever it holds, so the cursor must already be on the
    // block's end line.
    if (replace) {
        setLine(m_cursor, repeatEndLine(pass));
        return;
    }
    if (m_cursor >= 0 && m_cursor < count() && startsWith(line(m_cursor), QLatin1StringView("End Repeat"))) {
        removeLine(m_cursor);
        return;
    }
    // After the selected command's own answer and comment lines.
    ++m_cursor;
    // Passes the cursor itself as the start. If the command was the last line, the cursor is now
    // one past the end, the call changes nothing, and the block end is appended.
    SelectNextExecutableLine(m_cursor);
    if (m_cursor >= 0 && m_cursor == count() - 1 && !isExecutable(line(m_cursor)))
        ++m_cursor;  // the command's answer is the last line: the block ends after it
    insertAtCursor(repeatEndLine(0));
}

// Swaps the two lines; lines between them stay where they are. A row outside the list makes it do
// nothing, which is how moving the first line up or the last one down is ignored.
void CommandLogModel::MoveLogLine(int from, int to) {
    const int last = count() - 1;
    if (from < 0 || to < 0 || from > last || to > last)
        return;
    const QString f = line(from);
    setLine(from, line(to));
    setLine(to, f);
}

void CommandLogModel::moveCursorLineUp() {
    MoveLogLine(m_cursor, m_cursor - 1);
    int above = m_cursor - 1;
    // An executable line keeps the cursor as it moves. For another line the search goes on
    // downwards, so the cursor lands on the next executable one.
    SelectNextExecutableLine(above);
}

void CommandLogModel::moveCursorLineDown() {
    MoveLogLine(m_cursor, m_cursor + 1);
    int below = m_cursor + 1;
    SelectNextExecutableLine(below);
}

void CommandLogModel::DeleteLogLine(int index) {
    if (index < 0 || index >= count())
        return;
    removeRow(index);
    // After the removal, index names the line that followed the deleted one. If there is none, it
    // is out of range and the selection is left alone.
    SelectNextExecutableLine(index);
}

// For example, "W:50:pause" becomes "W:000050:pause". With fewer than two colons typed, the rest
// is empty, so "W:50" gives "W:000050:".
QString CommandLogModel::editedLine(const QString &typed) {
    // Field 2 gets at least six digits; a longer number keeps all of them, so an
    // edit accepted unchanged never shortens a wait. The rest stays as typed: a
    // frame line keeps its byte count and description.
    QString f2 = cmdfile::field(typed, 2);
    if (f2.size() < 6)
        f2 = utiLib().PadL(f2, 6, QStringLiteral("0"));
    return cmdfile::field(typed, 1) + QLatin1Char(':') + f2 + QLatin1Char(':') + cmdfile::restAfter(typed, 2);
}

void CommandLogModel::setEditedLine(int index, const QString &typed) {
    if (index < 0 || index >= count() || typed.isEmpty())
        return;
    setLine(index, editedLine(typed));
}

void CommandLogModel::bin() {
    clear();
    emit emptied();
}

// ---- View ---------------------------------------------------------------------------------

// Every row is as wide as the widest line, so a view of uniform rows scrolls
// as far as that line reaches.
class WidestLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    int widest = 0;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setWidth(std::max(s.width(), widest));
        return s;
    }
};

CommandLogView::CommandLogView(QWidget *parent) : kx::LineListView(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Scrolling to the newest line is left to onFlushed(), which must give way to a waiting
    // selection.
    setFollowNewest(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_delegate = new WidestLineDelegate(this);
    setItemDelegate(m_delegate);
}

void CommandLogView::setLogModel(CommandLogModel *model) {
    if (m_log)
        disconnect(m_log, nullptr, this, nullptr);
    m_log = model;
    setLineModel(model);
    m_widest = 0;
    m_delegate->widest = 0;
    if (!model)
        return;
    connect(model, &CommandLogModel::selectionRequested, this, &CommandLogView::selectRow);
    connect(model, &CommandLogModel::deselectionRequested, this, &CommandLogView::deselectRow);
    connect(model, &kx::LineListModel::flushed, this, &CommandLogView::onFlushed);
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { measure(first, last); });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &tl, const QModelIndex &br) { measure(tl.row(), br.row()); });
    connect(model, &CommandLogModel::emptied, this, [this] {
        m_widest = 0;
        m_delegate->widest = 0;
        // A row waiting to be selected belonged to the lines just dropped, and must not be applied
        // to the new ones.
        m_pendingSelect = -1;
        scheduleDelayedItemsLayout();
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) { emit editRequested(i.row()); });
}

// The width only grows here: a shortened or deleted line does not narrow the rows until the log is
// emptied or another model is set. An unchanged maximum returns early and spares a new layout for
// each batch.
void CommandLogView::measure(int first, int last) {
    if (!m_log)
        return;
    const QFontMetrics fm(font());
    int widest = m_widest;
    for (int r = first; r <= last && r < m_log->count(); ++r)
        widest = std::max(widest, fm.horizontalAdvance(m_log->line(r)));
    if (widest == m_widest)
        return;
    m_widest = widest;
    // Room for the item's text margins on both sides.
    m_delegate->widest = widest + 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 4;
    scheduleDelayedItemsLayout();
}

void CommandLogView::selectRow(int row) {
    if (!m_log)
        return;
    // Only the latest request is kept, so several lines logged within one batch lead to a single
    // selection.
    if (m_log->hasPending()) {
        // The row reaches the view with the next flush.
        m_pendingSelect = row;
        return;
    }
    m_pendingSelect = -1;
    if (row < 0 || row >= model()->rowCount())
        return;
    const QModelIndex idx = model()->index(row, 0);
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
    scrollTo(idx);
}

void CommandLogView::deselectRow(int row) {
    if (!m_log || row < 0 || row >= model()->rowCount())
        return;
    // Changes the highlight only. The current index stays, so currentChanged() is not called and
    // the log's cursor does not move.
    selectionModel()->select(model()->index(row, 0), QItemSelectionModel::Deselect);
}

// A waiting selection scrolls to its own row; without one, as for lines added but not selected,
// the view goes to the end.
void CommandLogView::onFlushed() {
    if (m_pendingSelect >= 0)
        selectRow(m_pendingSelect);
    else
        scrollToBottom();
}

void CommandLogView::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    kx::LineListView::currentChanged(current, previous);
    // Qt picks a new current row by itself when the current one is removed. Taken as a click, that
    // would shift the cursor between the removal and the insertion in insertAtCursor(), and the
    // text would land on the wrong row.
    if (!m_log || !current.isValid() || m_log->restructuring())
        return;
    // The click action: the cursor follows the selected line.
    m_log->setCursor(current.row());
    setToolTip(m_log->lineAt(current.row()));
}

QList<int> CommandLogView::selectedRows() const {
    QList<int> rows;
    for (const QModelIndex &i : selectionModel()->selectedIndexes())
        rows << i.row();
    // The selection lists its rows in the order they were picked; sorting gives selectedLines()
    // the order of the log.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QStringList CommandLogView::selectedLines() const {
    QStringList out;
    if (!m_log)
        return out;
    for (int r : selectedRows())
        out << m_log->lineAt(r);
    return out;
}

void CommandLogView::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Delete && m_log) {
        // Deletes the current row only, even when several are selected.
        m_log->DeleteLogLine(currentRow());
        return;
    }
    kx::LineListView::keyPressEvent(event);
}

} // namespace kxgui
