/*
 * Plays the lines of a script one after another and keeps the buttons of a bound control in step
 * with the run. The control's Run, PauseResume and Stop signals come in as events, while replay
 * holds the loop itself, which goes on as long as the run state is 1 and the cursor is before
 * endLine. Pausing or stopping therefore works through that state, which the loop looks at between
 * lines. Code called on the way may destroy the object, so the loop checks for that before it
 * touches a member again.
 */
#include "kxCommandReplay.h"

#include "RunHaltCtrl.h"
#include "kxBusyPointer.h"
#include "kxClock.h"
#include "kxError.h"
#include "kxUserAction.h"

#include <algorithm>
#include <limits>

namespace kx {

CommandReplay::CommandReplay(QObject *parent) : QObject(parent) {}

CommandReplay::~CommandReplay() = default;

RunHaltCtrl *CommandReplay::control() const { return m_control; }

// The old control is disconnected first, or its buttons would still drive this replay. Null just
// detaches; a control bound during a run shows the running state at once.
void CommandReplay::bindControl(RunHaltCtrl *control) {
    if (m_control)
        disconnect(m_control, nullptr, this, nullptr);
    m_control = control;
    if (!control)
        return;
    connect(control, &RunHaltCtrl::Run, this, &CommandReplay::runEvent);
    connect(control, &RunHaltCtrl::PauseResume, this, &CommandReplay::pauseResumeEvent);
    connect(control, &RunHaltCtrl::Stop, this, &CommandReplay::stopEvent);
    showRunning(m_running);
}

void CommandReplay::showRunning(bool running) {
    if (!m_control)
        return;
    if (running) {
        m_control->RunOff();
        m_control->PauseOn();
        m_control->StopOn();
    } else {
        m_control->RunOn();
        if (pauseWhenIdle())
            m_control->PauseOn();
        else
            m_control->PauseOff();
        m_control->StopOff();
    }
}

// State 0 turns into 1 and any other state into 0. A loop under way ends at its next check of the
// state.
void CommandReplay::pauseResumeEvent() {
    setRunState(runState() == 0 ? 1 : 0);
    if (runState() == 1)
        resumeRun();
}

QString CommandReplay::errorText(const Error &e) const { return e.text(); }

// False means that this object was destroyed during the wait, not that the wait was cut short:
// ended() coming true still gives true. A wait beyond the range of int is clamped, so 3000000000
// ms becomes 2147483647.
bool CommandReplay::waitLiving(qint64 ms, const std::function<bool()> &ended) {
    if (ms <= 0)
        return true;
    QPointer<CommandReplay> self(this);
    waitUntil([&] { return !self || ended(); }, int(std::min<qint64>(ms, std::numeric_limits<int>::max())));
    return self;
}

void CommandReplay::replay(bool resume) {
    if (m_running || scriptGone())
        return;
    // The whole run is one thing the user asked for.
    const UserAction action;
    QPointer<CommandReplay> self(this);
    m_running = true;
    showRunning(true);
    BusyPointer pointer;
    setRunState(1);
    beginRun(resume);
    emit runStarted();
    if (!self)
        return;

    bool firstLine = true;
    int executedLast = -1;
    int lineIndex = cursor();
    QString line = lineAt(lineIndex);
    bool failed = false;
    try {
        for (;;) {
            if (runState() != 1 || cursor() >= endLine())
                break;
            if (playsClickedLine() && cursor() != lineIndex) {
                lineIndex = cursor();
                line = lineAt(lineIndex);
            }
            while (!isExecutable(line) && cursor() < endLine()) {
                setCursor(cursor() + 1);
                lineIndex = cursor();
                line = lineAt(lineIndex);
            }
            if (cursor() < endLine()) {
                const int at = cursor();
                markLine(at);
                Outcome outcome = Outcome::Next;
                try {
                    outcome = playLine(line, firstLine);
                } catch (const Error &e) {
                    // Only a type mismatch is settled for the single line; any other error goes to
                    // the outer handlers and ends the run.
                    if (e.number() != errTypeMismatch)
                        throw;
                    outcome = malformedLine(pointer, at);
                    line.clear();
                }
                if (!self || scriptGone())
                    return;
                // A line whose wait was cut short is not played: the next run
                // starts on it.
                if (outcome == Outcome::Stop || outcome == Outcome::Cut)
                    break;
                firstLine = false;
                if (outcome == Outcome::Pass) {
                    // Stepping, a line passed over is the step: the next line
                    // waits for the next run.
                    if (singleStep())
                        break;
                    continue;
                }
                executedLast = at;
                lineIndex = at;
            }
            // Lets waiting clicks through, so that a pause or stop takes effect before the next
            // line.
            currentClock().waitForEvents(0);
            if (!self || scriptGone())
                return;
            if (cursor() < endLine() - 1)
                unmarkLine(executedLast);
            if (singleStep())
                break;
        }
    } catch (const Error &e) {
        failed = true;
        // Running out of input ends the run as failed, but without a report.
        if (e.number() != errInputPastEnd)
            reportError(pointer, errorText(e));
    } catch (const std::exception &e) {
        failed = true;
        reportError(pointer, QString::fromLocal8Bit(e.what()));
    }
    if (!self)
        return;
    // m_running is still set during endRun, so a replay started from there is refused; one started
    // from runFinished is accepted.
    endRun(failed, executedLast, line);
    m_running = false;
    // The control always returns to idle, also after an error.
    showRunning(false);
    emit runFinished();
}

} // namespace kx
