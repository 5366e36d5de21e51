#pragma once
// The log interpreter's window: a paged view of the log with its current line,
// the editing and run tools, the command console and the file commands. The
// log lives in a line model; the list shows it from mvarTopLine on and the
// separate scroll bar keeps a scale of at most 32767 units over the whole log.
#include "clsLogInterpret.h"
#include "kxControlDragDrop.h"
#include "kxHostWindow.h"
#include "w2tap/LogInterpretPanel.h"
#include "w2tap/LogInterpretWindow.h"
#include "w2tap/LogInterpreter.h"

#include <QHash>
#include <QRect>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class RunHaltCtrl;
class clsSaveLoadSettings;
class clsXTimer;

namespace kx {
class LineListModel;
class LineListView;
}

// The controls' places (twips) for a window of W by H twips.
struct LogWindowLayout {
    // What the parts of fixed height need at the font in force; the design's
    // figures at the reference font. The window grows where they do not fit.
    struct Needs {
        int cmdsHeight = 1185, consoleHeight = 315, filesHeight = 660, statusHeight = 255;
        int listHeight = 0;  // the least list
        int width = 0;       // the least window
    };
    int width = 0, height = 0;  // the window, at least 5760 by 3120
    QRect fraCmds, lstLog, scrlLog, lblStatus, fraFiles, cmbConsole, lblConsolePrompt;
    int visibleLines = 0;  // rows of the list minus one

    static LogWindowLayout arrange(int W, int H, const Needs &needs);
    // At the design's figures.
    static LogWindowLayout arrange(int W, int H);
};

class frmLogInterpret : public QWidget,
                        public kx::HostWindow,
                        public LogInterpretWindow,
                        private LogInterpretPanel {
    Q_OBJECT
public:
    explicit frmLogInterpret(QWidget *parent = nullptr);
    ~frmLogInterpret() override;

    // The window of a facade (nullptr before its Init).
    static frmLogInterpret *of(const clsLogInterpret &owner);

    QWidget *widget() override { return this; }
    LogInterpreter &engine() override { return *m_engine; }

    // ---- Set-up and editing --------------------------------------------------------
    void Init(bool IDverify, const QString &Caption) override;
    void setCommentMarker(const QString &marker) override { m_commentMarker = marker; }
    QString commentMarker() const { return m_commentMarker; }
    qint32 InstructionPointer() const { return ip(); }
    // Editing members return at once while the log is locked; a step that
    // addresses a line outside the log is skipped.
    void Entry(const QString &Ln) override;
    void Insert(qint32 Index, const QString &Ln) override;
    // Removes the current line, then makes line Index current.
    void Delete(qint32 Index) override;
    void ReplaceLine(qint32 Index, const QString &NewStr) override;
    void SwapLines(qint32 A, qint32 B);
    void EditLine(qint32 Index) override;
    void Edit() override {}
    void ClearLog() override;
    void SetFileChanged(bool Value);
    void ToggleBreakpoint();
    void InsertWait(qint32 ms);
    void InsertRepeat(qint32 Count);
    void InsertEndRepeat(std::optional<qint32> Count = std::nullopt);
    // A click on the run control at X, Y (the control's parent's coordinates):
    // run, pause/resume or stop by the third of the control that was hit.
    void RunControlClick(int X, int Y);
    bool LockLog() const { return m_engine->LockLog(); }
    void setLockLog(bool lock) { m_engine->setLockLog(lock); }

    // ---- Engine ----------------------------------------------------------------------
    // Runs the log; false when refused because a run is in progress.
    bool ExecuteLog(qint32 FirstInstructionPointer, qint32 StepsToDo) override;
    void StopInterpret(const QString &StatusText) override { m_engine->StopInterpret(StatusText); }
    void ShowProgress(double StartMs, double NowMs, qint32 Done, qint32 Total) {
        m_engine->ShowProgress(StartMs, NowMs, Done, Total);
    }
    bool isRunning() const { return m_engine->isRunning(); }
    enumRunStatus runState() const { return m_engine->runState(); }
    QString stopReason() const { return m_engine->stopReason(); }

    // ---- Files -----------------------------------------------------------------------
    bool LoadLogFile(const QString &FileSpec);
    void SaveLogFile(const QString &FileSpec, bool &Ok);
    void SetFileAccess(const QString &DefFileN, const QString &DefFileFilt) override;
    void AddRecentFile(const QString &FileSpec, bool &Found);
    QString fileSpec() const { return m_fileSpec; }
    QString dialogFilter() const { return m_dlgFilter; }
    QString dialogFileName() const { return m_dlgFileName; }
    bool fileChanged() const { return m_fileChanged; }

    // ---- View ------------------------------------------------------------------------
    // Makes a line current (clamped; Index gets the clamped value) and shows it.
    void Jump(qint32 &Index) { m_engine->Jump(Index); }
    void Jump(const qint32 &Index) override {
        qint32 i = Index;
        Jump(i);
    }
    void Refresh(qint32 TopLine);
    void SetStatus(const QString &Text) override;
    void SetListSize(qint32 NewLastIndex, bool NoScrollUpdate = false);
    void UpdateScrollRange();
    qint32 GetStepsToDo() override;
    void ListingText(const QStringList &Lines, QString &Text);
    // Twips; at least 5760 by 3120.
    void ArrangeWindow(qint32 Lefts, qint32 Tops, qint32 Widths, qint32 Heights) override;
    // The window's place and size in twips.
    QRect twipsGeometry() const override;

    QStringList lines() const { return m_engine->lines(); }
    qint32 lastIndex() const { return m_engine->lastIndex(); }
    qint32 topLine() const { return m_topLine; }
    qint32 visibleLines() const { return m_visibleLines; }
    // The list's height at the last layout, in twips.
    qint32 listHeight() const { return m_listHeight; }
    // The rows the list shows now: up to visibleLines() + 1.
    qint32 rows() const;
    qint32 scrollScale() const { return m_scrollScale; }
    QString status() const;

    // ---- Device callbacks ---------------------------------------------------------
    void SetGeneratedValue(QObject *&targetControl, const QVariant &value) override;
    QVariant GenericMeterReadout(QObject *&sourceControl) override;

    // Unloads the window by code: saves its settings and deletes it once no run,
    // load or save of it is in progress. Its owner hears nothing from it afterwards.
    void Unload() override;

signals:
    // Answered by the owner: the identifier written into and expected in files.
    void FileIDRequest(QString &FileID);
    void HideRequest();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class LogInterpretBusy;
    friend class LogInterpretWindow;

    // The box of a device callback that names a control the window does not serve.
    void refuseCallbackControl(const QString &text);

    // LogInterpretPanel: the engine's state on the window.
    void ShowCurrentLine() override;
    void ShowRewrittenLine() override;
    void SetRunHaltButtons(bool run, bool pause, bool stop) override;
    void SetMousePointer(Pointer pointer) override;
    void FocusList() override;
    void ProcessEvents() override { processEvents(); }

    void build();
    void place(QWidget *w, const QRect &twips);
    LogWindowLayout::Needs layoutNeeds() const;
    void connectControls();

    // Log storage: the engine's.
    kx::LineListModel &model() const { return m_engine->model(); }
    qint32 ip() const { return m_engine->ip(); }
    bool validIndex(qint32 i) const { return m_engine->validIndex(i); }
    void storeLine(qint32 i, const QString &text) { m_engine->storeLine(i, text); }
    void showRows();
    bool logLocked() const { return m_engine->LockLog(); }

    // Editing handlers.
    void onAdd();
    void onInsert();
    void onEdit();
    void onDelLine();
    void onUpDown(int index);
    void onBreakpoint();
    void onWait();
    void onRepeat(int index);
    void toggleDirective(const QString &prefix, const QString &line);
    void onRunEvent();
    void onPauseEvent();
    void onStopEvent();
    qint32 boxNumber(const QLineEdit *box) const;

    // Engine.
    void processEvents();
    void refuseBusyCallback() const;

    // Files.
    enum class LoadMode { KeepWhenEmpty, Fresh, Append };
    bool loadLogFile(const QString &FileSpec, LoadMode mode);
    void onLoadFile();
    void onSaveFile();
    void onSaveAs();
    void onReload(const QString &FileSpec);
    QString fileId();
    // Cancels a save in progress, as a cancel request of a run does.
    bool cancelRequest() const { return m_engine->cancelRequest(); }
    void showLoadError(long number, const QString &description, const QString &FileSpec);

    // View handlers.
    void onListKey(QKeyEvent *event);
    void onWindowKey(QKeyEvent *event);
    void onListClicked(int row);
    void onListRightButton();
    void onScroll(int value, bool byThumb);
    void onTxtIPEdited();
    void onTxtIPKey(QKeyEvent *event);
    void onConsoleEnter();
    void onStepsEdited();
    void applyLayout(const LogWindowLayout &l);

    // Controls.
    QGroupBox *m_fraCmds = nullptr;
    RunHaltCtrl *m_cmdCtrlRun = nullptr;
    QComboBox *m_cmbSteps = nullptr;
    QLineEdit *m_txtIP = nullptr;
    QPushButton *m_cmdUpDown[2] = {nullptr, nullptr};
    QPushButton *m_cmdDelLine = nullptr;
    QPushButton *m_cmdInsert = nullptr;
    QPushButton *m_cmdEdit = nullptr;
    QPushButton *m_cmdClear = nullptr;
    QPushButton *m_cmdAdd = nullptr;
    QGroupBox *m_fraInsert = nullptr;
    QPushButton *m_cmdBreakpoint = nullptr;
    QPushButton *m_cmdWait = nullptr;
    QLineEdit *m_txtWaitms = nullptr;
    QLabel *m_lblms = nullptr;
    QPushButton *m_cmdRepeat[2] = {nullptr, nullptr};
    QLineEdit *m_txtRepeat = nullptr;
    kx::LineListView *m_lstLog = nullptr;
    QScrollBar *m_scrlLog = nullptr;
    QLabel *m_lblConsolePrompt = nullptr;
    QComboBox *m_cmbConsole = nullptr;
    QGroupBox *m_fraFiles = nullptr;
    QComboBox *m_cmbFileSpec = nullptr;
    QLabel *m_lblFileChanged = nullptr;
    QPushButton *m_cmdLoadFile = nullptr;
    QPushButton *m_cmdSaveAs = nullptr;
    QPushButton *m_cmdSaveFile = nullptr;
    QLabel *m_lblStatus = nullptr;
    QRect m_windowTwips;

    // State.
    LogInterpreter *m_engine = nullptr;
    QPointer<const QObject> m_owner;
    Owner m_ownerCalls;
    QString m_commentMarker;
    bool m_fileChanged = false;
    bool m_idVerify = false;
    double m_lastPaintMs = -1e9;
    bool m_ctrlDown = false;
    qint32 m_topLine = 0;
    qint32 m_visibleLines = 25;
    bool m_refilling = false;
    qint32 m_listHeight = 0;
    qint32 m_scrollScale = 1;
    bool m_inArrange = false;
    bool m_settingScroll = false;
    QString m_fileSpec;
    QString m_dlgFileName;
    QString m_dlgFilter;
    QString m_dlgInitDir;
    int m_busy = 0;            // runs, loads and saves in progress
    bool m_unloadPending = false;
    bool m_unloading = false;
    bool m_callbackBoxOpen = false;
    std::unique_ptr<clsSaveLoadSettings> m_saveLoadSett;
    std::unique_ptr<clsXTimer> m_timer;
    kx::ControlDragDrop m_dragDrop;
};

// Held while a run, load or save of the window is in progress: an unload
// meanwhile deletes the window only when the last of them has ended.
class LogInterpretBusy {
public:
    explicit LogInterpretBusy(frmLogInterpret &w);
    ~LogInterpretBusy();
    LogInterpretBusy(const LogInterpretBusy &) = delete;
    LogInterpretBusy &operator=(const LogInterpretBusy &) = delete;

private:
    frmLogInterpret &m_w;
};
