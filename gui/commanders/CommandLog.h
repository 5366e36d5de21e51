#pragma once
// The command log of both commanders: the lines the bus master reported for the
// commander's frames, with the waits, repeat blocks and breakpoints the user
// put in, so the log can be saved as a command file and replayed. The model
// holds the lines, the log cursor and every rule that edits them; the view
// shows them, follows the cursor and reports the user's clicks, Delete key and
// double clicks.
#include "FrameLog.h"
#include "kxLineListModel.h"

#include <QList>
#include <QString>

class QStyledItemDelegate;

namespace kxgui {

// The two commanders write and read their files in the two masters' forms.
using CommanderDialect = FrameLog::Dialect;

class CommandLogModel : public kx::LineListModel {
    Q_OBJECT
public:
    // The count at which the next addition warns, and the count beyond which
    // the log is emptied; the list count is a 16-bit number.
    static constexpr int kWarnLines = 32000;
    static constexpr int kClearLines = 32100;
    // When the lines could not be kept in a file, the log is not emptied and
    // the next attempt comes this many lines later.
    static constexpr int kRetryLines = 1000;

    explicit CommandLogModel(CommanderDialect dialect, QObject *parent = nullptr);

    CommanderDialect dialect() const { return m_dialect; }

    // ---- Line kinds (first characters, any case) -----------------------------
    static bool startsWith(const QString &line, QLatin1StringView prefix);
    // "T", "W", "B", "Lid", "Repeat" or "End Repeat".
    static bool isExecutable(const QString &line);
    static QString waitLine(qint64 ms);
    static QString repeatLine(qint64 count);
    static QString repeatEndLine(qint64 passCount);
    static const QString kClearedNote;
    static const QString kUnrecoverableNote;

    // The line at i; the empty text outside the log.
    QString lineAt(int i) const { return i >= 0 && i < count() ? line(i) : QString(); }

    // ---- Cursor and player state -------------------------------------------------
    // mlngLogLine: the line that insertions, moves and the player act on.
    int cursor() const { return m_cursor; }
    void setCursor(int line) { m_cursor = line; }
    // mblnPlaying: while true no arriving line is added.
    bool playing() const { return m_playing; }
    void setPlaying(bool on) { m_playing = on; }

    // Moves the cursor to the line and has the view select it.
    void selectLine(int row);
    // Has the view deselect the line; the cursor stays.
    void deselectLine(int row);
    // True while a rule inserts or removes a line in the middle: the view's
    // current row then moves by itself, which is no click of the user's.
    bool restructuring() const { return m_restructuring; }

    // ---- Lines arriving ------------------------------------------------------------
    // A line of the master's log: added and selected, unless the player runs.
    void M801LogEntry(const QString &line);
    // Appends through the too-much-data guard. Beyond kClearLines the guard
    // keeps the lines in a file and empties the log; when the file cannot be
    // written, it keeps the lines and says so in the log.
    void AddLogLine(const QString &line);
    // Where the guard last kept the lines it cleared; empty before that.
    QString guardFile() const { return m_guardFile; }

    // ---- Editing --------------------------------------------------------------------
    // Puts the cursor on the first executable line at or after L (or on the last
    // line) and selects it; nothing when L lies outside the log.
    void SelectNextExecutableLine(int &L);
    void InsertWaitms(qint32 ms);
    void InsertRepeat(qint32 count);
    void InsertRepeatEnd(qint32 passCount, bool replace);
    void toggleBreakPoint();
    // Swaps two lines; nothing when either lies outside the log.
    void MoveLogLine(int from, int to);
    void moveCursorLineUp();
    void moveCursorLineDown();
    void DeleteLogLine(int index);
    // The line an edit makes of the typed text: field 1, ":", field 2 padded to
    // six digits, ":" and the rest of the text as typed.
    static QString editedLine(const QString &typed);
    void setEditedLine(int index, const QString &typed);
    // The Bin button: empties the log; the cursor stays where it was.
    void bin();

signals:
    void selectionRequested(int row);
    void deselectionRequested(int row);
    // The log was emptied (Bin, the guard, a new binding): the view starts its
    // horizontal extent afresh.
    void emptied();

private:
    void toggleAtCursor(QLatin1StringView prefix, const QString &text);
    void insertAtCursor(const QString &text);
    void removeLine(int index);
    void removeRow(int index);
    void insertRow(int index, const QString &text);
    void clearForGuard();

    CommanderDialect m_dialect;
    int m_cursor = 0;
    bool m_playing = false;
    bool m_restructuring = false;
    QString m_guardFile;
    int m_clearAt = kClearLines;
};

// The view of a command log: several lines can be selected; the horizontal
// extent follows the widest line held, as the list scroller did; a selection
// change moves the log cursor and shows the line as tool tip.
class CommandLogView : public kx::LineListView {
    Q_OBJECT
public:
    explicit CommandLogView(QWidget *parent = nullptr);
    void setLogModel(CommandLogModel *model);
    CommandLogModel *logModel() const { return m_log; }

    // The selected rows in list order.
    QList<int> selectedRows() const;
    QStringList selectedLines() const;
    // Pixel width of the widest line since the log was last emptied.
    int widestLine() const { return m_widest; }

signals:
    // The user double-clicked a line.
    void editRequested(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void selectRow(int row);
    void deselectRow(int row);
    void onFlushed();
    void measure(int first, int last);

    CommandLogModel *m_log = nullptr;
    class WidestLineDelegate *m_delegate = nullptr;
    int m_widest = 0;
    int m_pendingSelect = -1;
};

} // namespace kxgui
