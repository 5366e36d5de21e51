#pragma once
// The log interpreter's engine: runs a log held in a line model line by line
// from a start line, interprets the directive lines itself (breakpoint, wait,
// repeat, end of repeat) and hands every other line to the host through
// RunCommandRequest. It keeps the log's current line and lock, which its
// window's editing shares, and runs without a window: the window (or a test)
// shows its state through LogInterpretPanel.
#include "clsLogInterpret.h"
#include "w2tap/LogInterpretPanel.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace kx {
class LineListModel;
}

class LogInterpreter : public QObject {
    Q_OBJECT
public:
    explicit LogInterpreter(QObject *parent = nullptr);
    ~LogInterpreter() override;

    // The panel that shows the engine's state; none shows nothing.
    void setPanel(LogInterpretPanel *panel) { m_panel = panel; }
    // What the engine names as the source of its errors.
    void setSourceName(const QString &name) { m_sourceName = name; }

    // ---- The log ---------------------------------------------------------------------
    // The lines; an empty log is one empty line with no current line.
    kx::LineListModel &model() const { return *m_model; }
    qint32 lastIndex() const;
    QStringList lines() const;
    // Error 9 for a line outside the log.
    QString lineText(qint32 i) const;
    bool validIndex(qint32 i) const { return i >= 0 && i <= lastIndex(); }
    // Stores a line without marking it as an edit; an unchanged line costs no redraw.
    void storeLine(qint32 i, const QString &text);
    // The current line, -1 for none.
    qint32 ip() const { return m_ip; }
    // Sets the current line as it stands, unclamped and unshown (-1 while loading or cleared).
    void setIP(qint32 ip) { m_ip = ip; }
    // Makes a line current (clamped; Index gets the clamped value) and shows it.
    void Jump(qint32 &Index);
    void Jump(const qint32 &Index) {
        qint32 i = Index;
        Jump(i);
    }
    bool LockLog() const { return m_lockLog; }
    void setLockLog(bool lock) { m_lockLog = lock; }

    // ---- Running ---------------------------------------------------------------------
    // Runs the log from a line (-1: the current one) for a number of steps (-1:
    // to the end, 0: the panel's choice); returns when the run has ended, false
    // when refused because a run is in progress.
    bool ExecuteLog(qint32 FirstInstructionPointer, qint32 StepsToDo);
    // Ends a run after its current step and shows the stopped state.
    void StopInterpret(const QString &StatusText);
    void ShowProgress(double StartMs, double NowMs, qint32 Done, qint32 Total);
    // Hands a text to the host outside the steps of a run (console, sweep texts).
    void RaiseRunCommand(QString &command);

    bool isRunning() const { return m_running; }
    enumRunStatus runState() const { return m_runState; }
    QString stopReason() const { return m_stopReason; }
    void setStopReason(const QString &reason) { m_stopReason = reason; }
    // Set when the user scrolls or types a line number during a run: the run
    // ends after its current step, a save passes over the lines still to come.
    bool cancelRequest() const { return m_cancelRequest; }
    void setCancelRequest(bool on) { m_cancelRequest = on; }
    // Which actions of the run/halt control a click may start.
    bool runEnabled() const { return m_runEnabled; }
    bool pauseEnabled() const { return m_pauseEnabled; }
    bool stopEnabled() const { return m_stopEnabled; }
    void allowAllActions() { m_runEnabled = m_pauseEnabled = m_stopEnabled = true; }

    // Lines looked at to find the other end of repeat blocks since the engine
    // was made: what running nested blocks costs.
    qint64 repeatLinesScanned() const { return m_repeatLinesScanned; }

signals:
    void RunCommandRequest(QString &Command, enumRunStatus &Continue);

private:
    void setRunState(enumRunStatus state);
    void executeSteps(qint32 firstLine, qint32 lastLine);
    // The repeat bookkeeping of the REPEAT or END REPEAT line at `line`.
    void ProcessRepeat(qint32 line);
    void rewriteCount(qint32 index, qint64 count);

    // The other end of every repeat block, found in one pass over the log and
    // kept until a line is inserted, removed or changes whether it opens or
    // closes a block (the interpreter's own count rewrites do not).
    struct BlockEnds {
        enum Kind : char { None, Repeat, EndRepeat };
        std::vector<Kind> kind;
        std::vector<qint32> partner;  // -1: no counterpart
        bool valid = false;
    };
    static BlockEnds::Kind blockKindOf(const QString &line);
    const BlockEnds &blockEnds();
    void linesChanged(int first, int last);
    void processEvents();
    void setPointer(LogInterpretPanel::Pointer pointer);

    kx::LineListModel *m_model = nullptr;
    LogInterpretPanel *m_panel = nullptr;
    QString m_sourceName = QStringLiteral("frmLogInterpret");
    qint32 m_ip = -1;
    bool m_inJump = false;
    bool m_lockLog = false;
    enumRunStatus m_runState = rsStop;
    QVariant m_waitStatus;  // m_runState as the wait routine reads it
    bool m_running = false;
    bool m_cancelRequest = false;
    QString m_stopReason;
    bool m_runEnabled = true, m_pauseEnabled = true, m_stopEnabled = true;
    qint64 m_repeatLinesScanned = 0;
    BlockEnds m_blocks;
};
