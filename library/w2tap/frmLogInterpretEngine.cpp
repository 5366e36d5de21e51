// The log interpreter's engine: runs the log line by line, interprets the
// directive lines and hands every other line to the host.
#include "w2tap/frmLogInterpret.h"
#include "kxTextFile.h"

#include "RunHaltCtrl.h"
#include "core/GlobalLogEntry.h"
#include "core/UtiLib.h"
#include "kxLineListModel.h"
#include "kxClock.h"
#include "kxError.h"
#include "kxPrompter.h"
#include "w2tap/LogScript.h"

#include <QLineEdit>

namespace ls = kx::logscript;

namespace {

using kx::kCrLf;
const QString kExecutionTitle = QStringLiteral("kxLib Log Interpreter Execution");
constexpr long kErrNoCounterpart = 1003;
constexpr long kErrAutomation = 440;

// "hh:mm:ss" of a time span.
QString formatHMS(double ms) {
    const qint64 s = qint64(std::llround(qMax(ms, 0.0) / 1000.0));
    return QStringLiteral("%1:%2:%3")
        .arg((s / 3600) % 24, 2, 10, QLatin1Char('0'))
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

void frmLogInterpret::setRunState(enumRunStatus state) {
    m_runState = state;
    m_waitStatus = int(state);
}

void frmLogInterpret::raiseRunCommand(QString &command) {
    // The host answers through m_runState; a wait in progress reads its copy.
    struct Sync {
        frmLogInterpret *w;
        ~Sync() { w->m_waitStatus = int(w->m_runState); }
    } sync{this};
    emit RunCommandRequest(command, m_runState);
}

bool frmLogInterpret::ExecuteLog(qint32 FirstInstructionPointer, qint32 StepsToDo) {
    if (m_running) {
        SetStatus(QStringLiteral("A run is in progress: no second run is started."));
        return false;
    }
    LogInterpretBusy busy(*this);
    m_running = true;
    m_lstLog->setFocus();
    setRunState(rsRun);
    m_cmdCtrlRun->RunOff();
    m_runEnabled = false;
    m_cmdCtrlRun->PauseOn();
    m_pauseEnabled = true;
    m_cmdCtrlRun->StopOn();
    m_stopEnabled = true;
    setCursor(Qt::BusyCursor);

    long errNumber = 0;
    QString errDescription;
    try {
        if (StepsToDo == 0)
            StepsToDo = GetStepsToDo();
        qint32 firstLine = FirstInstructionPointer == -1 ? m_ip : FirstInstructionPointer;
        const qint64 last = StepsToDo == -1 ? lastIndex() : qint64(firstLine) + StepsToDo - 1;
        const qint32 lastLine = qint32(qBound<qint64>(-1, last, qint64(std::numeric_limits<qint32>::max())));
        if (m_ip != firstLine)
            Jump(firstLine);
        QString run = QStringLiteral("@RUN");
        raiseRunCommand(run);
        executeSteps(firstLine, lastLine);
    } catch (const kx::Error &e) {
        errNumber = e.number();
        errDescription = e.description();
    } catch (const std::exception &e) {
        errNumber = kErrAutomation;
        errDescription = QString::fromLocal8Bit(e.what());
    } catch (...) {
        errNumber = kErrAutomation;
        errDescription = QStringLiteral("Automation error");
    }
    if (m_ip > lastIndex())
        Jump(lastIndex());

    QString done = QStringLiteral("@DONE");
    if (errNumber == kErrNoCounterpart) {
        const QString text = QStringLiteral("ERROR: The end of cycle not found") + kCrLf +
                             QStringLiteral("(REPEAT or END REPEAT without its counterpart)");
        kx::prompter().msgBox(text, kx::vbCritical, kExecutionTitle);
        done = QStringLiteral("@DONE ") + text;
    } else if (errNumber != 0) {
        const QString text = QStringLiteral("ERROR: %1").arg(qint32(errNumber)) + kCrLf + errDescription;
        kx::prompter().msgBox(text, kx::vbCritical, kExecutionTitle);
        done = QStringLiteral("@DONE ") + text + (validIndex(m_ip) ? model().line(m_ip) : QString());
    }
    try {
        raiseRunCommand(done);
    } catch (const kx::Error &e) {
        kx::prompter().msgBox(QStringLiteral("ERROR: %1").arg(qint32(e.number())) + kCrLf + e.description(),
                              kx::vbCritical, kExecutionTitle);
    } catch (const std::exception &e) {
        kx::prompter().msgBox(QString::fromLocal8Bit(e.what()), kx::vbCritical, kExecutionTitle);
    }
    m_running = false;
    // The request belonged to this run; the next save is not to take it for its own.
    m_cancelRequest = false;
    StopInterpret(m_stopReason);
    return true;
}

void frmLogInterpret::executeSteps(qint32 firstLine, qint32 lastLine) {
    const double startMs = kx::currentClock().nowMs();
    bool firstStep = true;
    qint32 done = 0;
    int retries = 0;
    m_stopReason.clear();

    // An error of the host's own handler ends the run as it stands, whatever its
    // number; only a line the interpreter itself could not reach is tried again.
    bool hostFailed = false;
    auto askHost = [&](QString &command) {
        try {
            raiseRunCommand(command);
        } catch (...) {
            hostFailed = true;
            throw;
        }
    };

    // One step; false when the loop is to end at once.
    auto step = [&]() -> bool {
        QString line = lineText(m_ip);
        while (line.isEmpty() && m_ip < lastIndex()) {
            Jump(m_ip + 1);
            retries = 0;
            line = lineText(m_ip);
        }
        switch (ls::kindOf(line)) {
        case ls::LineKind::Breakpoint:
            if (!firstStep)
                return false;
            break;
        case ls::LineKind::Wait:
            if (lastLine - firstLine > 0 && !firstStep)
                UtiLib::WAITMS(ls::waitDelayMs(line), true, &m_waitStatus);
            break;
        case ls::LineKind::Repeat: {
            qint32 from = m_ip, to = lastIndex();
            ProcessRepeat(from, to);
            processEvents();
            break;
        }
        case ls::LineKind::EndRepeat: {
            qint32 from = m_ip, to = 0;
            ProcessRepeat(from, to);
            processEvents();
            break;
        }
        case ls::LineKind::UnknownDirective: {
            GlobalLogEntry(QStringLiteral("WARNING: LogInterpret:Unknown directive") + kCrLf + line + kCrLf +
                           QStringLiteral("Passed to application's command parser"));
            const qint32 index = m_ip;
            QString command = line;
            askHost(command);
            // The host's change goes into the stored line, not marked as an edit.
            if (command != line)
                storeLine(index, command);
            break;
        }
        case ls::LineKind::Empty:
        case ls::LineKind::Command: {
            setCursor(Qt::WaitCursor);
            const qint32 index = m_ip;
            // Lines that a host adds to this log while it executes one are refused.
            struct Lock {
                frmLogInterpret *w;
                bool was;
                ~Lock() {
                    w->m_lockLog = was;
                    w->setCursor(Qt::BusyCursor);
                }
            } lock{this, m_lockLog};
            m_lockLog = true;
            QString command = line;
            askHost(command);
            SetLineText(index, command);
            break;
        }
        }
        firstStep = false;
        processEvents();
        ++done;
        const qint32 before = m_ip;
        Jump(m_ip + 1);
        retries = 0;
        if (m_ip == before)
            return false;
        if (lastLine - firstLine > 1)
            ShowProgress(startMs, kx::currentClock().nowMs(), done, lastLine - firstLine + 1);
        return true;
    };

    do {
        m_cancelRequest = false;
        bool goOn = true;
        for (;;) {
            try {
                goOn = step();
                break;
            } catch (const kx::Error &e) {
                // A line outside the log (an empty log, a log that shrank): try
                // again from its last line, five times at most.
                if (e.number() != kx::errSubscriptOutOfRange || hostFailed)
                    throw;
                Jump(lastIndex());
                if (++retries >= 5)
                    throw;
            }
        }
        if (!goOn)
            break;
    } while (m_ip <= lastLine && m_runState == rsRun && !m_cancelRequest);
}

void frmLogInterpret::ProcessRepeat(qint32 &StartLine, qint32 &EndLine) {
    const int direction = StartLine <= EndLine ? 1 : -1;
    int depth = 0;
    qint64 count = 0;
    bool countOfRepeatLine = false;
    for (qint32 i = StartLine; direction > 0 ? i <= EndLine : i >= EndLine; i += direction) {
        const QString line = lineText(i);
        if (ls::isRepeatLine(line)) {
            ++depth;
            if (depth == 1)
                count = ls::wholeNumber(ls::countOf(line).value_or(0));
            if (depth == 0) {
                // An END REPEAT without a count (as its button writes it) starts
                // from the count of its REPEAT line.
                if (countOfRepeatLine) {
                    count = ls::wholeNumber(ls::countOf(line).value_or(0) - 1);
                    rewriteCount(StartLine, count);
                }
                if (count != 0) {
                    qint32 target = i;
                    Jump(target);
                }
                processEvents();
                return;
            }
        } else if (ls::isEndRepeatLine(line)) {
            --depth;
            if (depth == -1) {
                if (const auto c = ls::countOf(line)) {
                    count = ls::wholeNumber(*c - 1);
                    rewriteCount(i, count);
                } else {
                    countOfRepeatLine = true;
                }
            } else if (depth == 0) {
                rewriteCount(i, count > 0 ? count : -1);
                processEvents();
                return;
            }
        }
    }
    throw kx::Error(kErrNoCounterpart, QStringLiteral("The end of cycle not found"), objectName());
}

void frmLogInterpret::rewriteCount(qint32 index, qint64 count) {
    // The interpreter's own bookkeeping: written even while a host holds the lock.
    storeLine(index, ls::endRepeatCountLine(count));
    Refresh(m_topLine);
    SetFileChanged(true);
}

void frmLogInterpret::SetLineText(qint32 Index, const QString &Text) { storeLine(Index, Text); }

void frmLogInterpret::ShowProgress(double StartMs, double NowMs, qint32 Done, qint32 Total) {
    if (Done <= 0 || Total <= 0)
        return;
    const double elapsed = NowMs - StartMs;
    const double toGo = elapsed / (double(Done) / double(Total)) - elapsed;
    SetStatus(QStringLiteral("Processed %1 of %2. Estimated time to go ").arg(Done).arg(Total) + formatHMS(toGo));
}

void frmLogInterpret::StopInterpret(const QString &StatusText) {
    setRunState(rsStop);
    m_cmdCtrlRun->RunOn();
    m_runEnabled = true;
    m_cmdCtrlRun->PauseOff();
    m_pauseEnabled = false;
    m_cmdCtrlRun->StopOn();
    m_stopEnabled = true;
    unsetCursor();
    m_lstLog->setFocus();
    SetStatus(StatusText.isEmpty() ? QStringLiteral("Done.") : StatusText);
}
