#pragma once
// The command list of a bus-master panel: the master's frame log and, at the
// same time, the script that the panel's sequencer replays. The line rules live
// here so the I2C and LIN panels (and tests) share one implementation:
// appending with the 32000-line cap and its automatic save, the current line and
// the click rule, the selection, the wait and breakpoint toggles, clearing, copy,
// print, the LIN line edit, and the Load / Save / Save Tx commands.
//
// How a panel uses it:
//   - own one CommandListModel (Dialect::I2C or Dialect::LIN) and show it in a
//     CommandListView (the view forwards clicks to clickLine, double clicks to
//     the panel);
//   - the master's log entry method calls logEntry(tag, text): the line is
//     appended at once and becomes the selected line; views catch up within
//     about 16 ms (they hear of it by flushed with the new rows);
//   - buttons and menus call waitCommand(txtWaitms text), toggleBreakpoint(),
//     clearList(), copySelection(), print(), loadCommand(), saveCommand(),
//     saveTxCommand(), editLine(row) (LIN);
//   - connect fileSpecUsed to the recent-files box (AddFileSpec); choosing a
//     recent file calls loadFile(path).
// Dialogs and questions go through kx::prompter(); files are Windows-1252 (UTF-8
// with its byte-order mark when a line needs more) with CR LF, saved by
// temporary file and rename.
#include "FrameLog.h"
#include "kxLineListModel.h"

#include <QList>
#include <QString>
#include <vector>

namespace kx {

class CommandListModel : public LineListModel {
    Q_OBJECT
public:
    // Beyond this many lines the list is saved to a file and cleared.
    static constexpr int kMaxLines = 32000;

    explicit CommandListModel(FrameLog::Dialect dialect, QObject *parent = nullptr);

    FrameLog::Dialect dialect() const { return m_dialect; }
    // The line at i; an index outside the list reads as an empty text.
    QString lineAt(int i) const { return (i >= 0 && i < count()) ? line(i) : QString(); }

    // ---- Appending ----------------------------------------------------------
    // AddToLog: appends one line; a full list is first saved and cleared.
    void addToLog(const QString &line);
    // A master's log line: tag padded to three characters, then the text; the
    // new line becomes the selected line.
    void logEntry(const QString &tag, const QString &text);
    // Selects the newest line as a master does after each log line.
    void selectLastLine();

    // ---- Current line and selection -----------------------------------------
    // CurrentLine: where the next run starts and where wait and breakpoint lines
    // are inserted; -1 for none.
    int currentLine() const { return m_current; }
    void setCurrentLine(int line);
    // The selected (caret) line, -1 for none.
    int selectedLine() const { return m_caret; }
    bool isSelected(int row) const { return row >= 0 && size_t(row) < m_sel.size() && m_sel[size_t(row)]; }
    // How many lines are selected.
    int selectedCount() const { return m_selCount; }
    QList<int> selectedLines() const;
    // The program makes `row` the only selected line (-1: none); the click rule
    // then moves the current line, except while a run is in progress.
    void selectLine(int row);
    // A user click on `row`: the click rule always runs (a click during a run
    // moves the run). extendedRows is the user's whole selection when it holds
    // more than the clicked line.
    void clickLine(int row, const QList<int> &extendedRows = {});
    // Selection changes that do not run the click rule (the sequencer's marks).
    void addToSelection(int row, bool makeCaret);
    void removeFromSelection(int row);

    // ---- Commands -------------------------------------------------------------
    // Wait button: the wait box's text in engineering notation, rounded.
    void waitCommand(const QString &waitBoxText);
    // Inserts a wait line before the current line, or removes the wait line there.
    void insertWaitms(qint32 waitMs);
    // The same toggle for a "Break point" line.
    void toggleBreakpoint();
    // Bin button: removes every line; the current line stays.
    void clearList();
    // Copy: the selected lines joined by CR LF, also put on the clipboard.
    QString copySelection();
    // Print: the print dialog, then all lines or (print range "Selection") the
    // selected ones. Cancelling ends silently.
    void print();
    // The lines a print job covers.
    QStringList printableLines(bool selectionOnly) const;
    // LIN line edit: asks for a new text for `row` and stores fields 1 to 3.
    bool editLine(int row);

    // ---- Files ------------------------------------------------------------------
    // SaveI2CFile / SaveLinFile: false when refused or failed (reported here).
    bool saveFile(const QString &fileSpec, bool txOnly);
    // LoadI2CFile / LoadLinFile: appends the file's lines; current line 0 after.
    bool loadFile(const QString &fileSpec);
    // The File menu's Load, Save and Save Tx commands with their dialogs.
    void loadCommand();
    void saveCommand();
    void saveTxCommand();
    QString cmdFileSpec() const { return m_cmdFileSpec; }
    QString logFileSpec() const { return m_logFileSpec; }
    // Folder of the automatic log files of a full list.
    QString autoSaveFolder() const;
    void setAutoSaveFolder(const QString &folder) { m_autoSaveFolder = folder; }

    // QAbstractItemModel. A view asks for the index of every row each time it
    // lays its rows out: answered without the virtual row and column counts.
    QModelIndex index(int row, int column = 0, const QModelIndex &parent = QModelIndex()) const override;

    // ---- Run support (CommandListSequencer) -----------------------------------
    // While a run is active, selecting the newest line does not move CurrentLine.
    void setRunActive(bool on) { m_runActive = on; }
    bool runActive() const { return m_runActive; }
    // The end (exclusive) of the lines a run covers, -1 when none is kept. It
    // follows lines inserted or removed before it and is dropped by clearing,
    // loading and the automatic save.
    int coverageEnd() const { return m_coverEnd; }
    void setCoverageEnd(int end) { m_coverEnd = end; }

signals:
    // A file was loaded or saved: the panel adds it to its recent files.
    void fileSpecUsed(const QString &path);
    // Selection or caret changed; views re-apply it. A line that logEntry
    // appends and selects is reported by flushed alone, with the new rows.
    void selectionChanged();

private:
    void makeRoom();
    // selectLine without the signal.
    void selectRow(int row);
    void applyClickRule(int row, bool singleSelection);
    void insertAtCurrent(const QString &line);
    void removeAtCurrent();
    void setSel(int row, bool on);
    void clearSel();
    // Selects row and makes it the caret; a row outside the list leaves no caret.
    void selectCaretLine(int row);
    // Drops the selection, the caret and a kept run range.
    void forgetSelection();
    // Empties the list and restarts the count towards the automatic save.
    void clearLines();
    // The save dialog starting at fileSpec; the chosen file becomes both file specs.
    void askAndSave(const QString &title, const QString &fileSpec, const QString &filter, bool txOnly);
    QString title(const char *op) const;

    FrameLog::Dialect m_dialect;
    int m_current = 0;
    int m_caret = -1;
    std::vector<char> m_sel;
    int m_selCount = 0;
    bool m_runActive = false;
    int m_coverEnd = -1;
    int m_autoSaveAt = kMaxLines;
    bool m_autoSaving = false;
    QString m_autoSaveFolder;
    QString m_cmdFileSpec;
    QString m_logFileSpec;
};

// The view of a command list: extended selection, shows the model's selected
// line, reports user clicks to the model's click rule.
class CommandListView : public LineListView {
    Q_OBJECT
public:
    explicit CommandListView(QWidget *parent = nullptr);
    void setCommandList(CommandListModel *model);
    CommandListModel *commandList() const { return m_list; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void scheduleApply();
    void onRowsArrived();
    void applySelection();
    void onUserSelection();

    QPointer<CommandListModel> m_list;
    QTimer m_applyTimer;
    bool m_applying = false;
    bool m_applyQueued = false;
};

} // namespace kx
