#pragma once
// The replay loop that the bus-master panels' command lists and the
// commanders' command logs share. From the line the run stands on it walks to
// the next executable line, plays it, lets pending events run once, and goes
// on until the run state drops to 0 (pause, stop), the lines end, a line ends
// the run (a breakpoint), or one line was played in single-step mode.
// A line whose numbers cannot be read (type mismatch) is reported as a syntax
// error and the run goes on (in single-step mode that line was the step); an
// input-past-end error ends the run quietly; any other error ends it with a
// message.
//
// A subclass is the script: which lines it plays, what playing one does, how
// its list shows the run and where the next run starts. It drives the run with
// replay() from the control's events. The loop runs on the user-interface
// thread and lets events run, so the control's events, clicks and edits of the
// list arrive while it runs; it reads the list afresh at every check, and it
// returns at once when the replay or its list was deleted meanwhile.
#include <QObject>
#include <functional>
#include <QPointer>
#include <QString>
#include <QVariant>

class RunHaltCtrl;

namespace kx {

class BusyPointer;
class Error;

class CommandReplay : public QObject {
    Q_OBJECT
public:
    explicit CommandReplay(QObject *parent = nullptr);
    ~CommandReplay() override;

    RunHaltCtrl *control() const;
    // 1 lets a run go on, 0 makes it end at its next check.
    qint16 runState() const { return qint16(m_runState.toInt()); }
    // From the start of a run to its end.
    bool isRunning() const { return m_running; }

    // ---- The run/halt control's events ----------------------------------------
    virtual void runEvent() = 0;
    // The run state flips; when it became 1 the run goes on where it stopped (a
    // run that is still finishing its line simply goes on).
    void pauseResumeEvent();
    virtual void stopEvent() = 0;

signals:
    void runStarted();
    void runFinished();

protected:
    // What playing one line did.
    enum class Outcome {
        Next,  // played: the walk goes on after it, or at the line the text now holds
        Stop,  // the run ends on this line (a breakpoint)
        Cut,   // not played: the wait before it was cut short
        Pass,  // passed over unplayed: the walk goes on at once, events not let
               // run; in single-step mode the run ends after it
    };

    // Connects the control's three events and drives its buttons; nullptr
    // lets the current control go.
    void bindControl(RunHaltCtrl *control);
    // Running: run off, pause and stop on. Idle: run on, stop off, pause as
    // pauseWhenIdle() says.
    void showRunning(bool running);
    void setRunState(qint16 state) { m_runState = QVariant::fromValue(state); }
    // The run state as the tagged value a status-watching wait reads.
    const QVariant *runStatus() const { return &m_runState; }

    // One run from the current line; nothing while a run is active. resume
    // tells the script the run goes on after a pause.
    void replay(bool resume);
    // Waits up to ms with events running, ended early once ended() holds.
    // Whoever owns the replay may delete it in such a wait: false then, and
    // nothing of it may be used any more.
    bool waitLiving(qint64 ms, const std::function<bool()> &ended);

private:
    // ---- The script ---------------------------------------------------------------
    // The pause/resume event set the run state to 1.
    virtual void resumeRun() = 0;
    // The list was deleted: no run starts, a running one returns.
    virtual bool scriptGone() const { return false; }
    // The line the run stands on.
    virtual int cursor() const = 0;
    virtual void setCursor(int line) = 0;
    // The end (exclusive) of the lines a run plays, read at every check.
    virtual int endLine() const = 0;
    // The line at i; the empty text outside the list.
    virtual QString lineAt(int i) const = 0;
    virtual bool isExecutable(const QString &line) const = 0;
    // True: a click that moved the cursor during the run is played next.
    // False: the walk goes on after the clicked line.
    virtual bool playsClickedLine() const = 0;
    virtual bool singleStep() const = 0;
    virtual bool pauseWhenIdle() const { return false; }

    // The run starts: the list's run state, the script's own.
    virtual void beginRun(bool resume) = 0;
    // The line at `at` is about to be played: the list shows it.
    virtual void markLine(int at) = 0;
    // Plays the line. A played line leaves the text empty (the walk moves on)
    // or sets it to the line the cursor was moved to.
    virtual Outcome playLine(QString &line, bool firstLine) = 0;
    // The line at `at` raised a type mismatch: report it; Next counts it as
    // played, Pass goes on with the next line at once.
    virtual Outcome malformedLine(BusyPointer &pointer, int at) = 0;
    // After the events of a pass, when the cursor is before the last line.
    virtual void unmarkLine(int executedLast) = 0;
    // An error ended the run.
    virtual void reportError(BusyPointer &pointer, const QString &text) = 0;
    virtual QString errorText(const Error &e) const;
    // The run ends: where the next one starts (failed: where it failed).
    virtual void endRun(bool failed, int executedLast, const QString &line) = 0;

    QPointer<RunHaltCtrl> m_control;
    // A tagged value, as status-watching waits read it.
    QVariant m_runState = QVariant::fromValue(qint16(0));
    bool m_running = false;
};

} // namespace kx
