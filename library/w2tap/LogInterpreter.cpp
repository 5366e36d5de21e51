// The log interpreter's engine: runs the log line by line, interprets the
// directive lines and hands every other line to the host.
#include "w2tap/LogInterpreter.h"

#include "core/services/GlobalLogEntry.h"
#include "core/runtime/UtiLib.h"
#include "kxClock.h"
#include "kxError.h"
#include "kxLineListModel.h"
#include "kxPrompter.h"
#include "kxTextFile.h"
#include "w2tap/LogScript.h"

#include <QScopedValueRollback>
#include <cmath>
#include <limits>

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

LogInterpreter::LogInterpreter(QObject *parent) : QObject(parent), m_model(new kx::LineListModel(this)) {
    m_model->setLines({QString()});
    auto invalidate = [this] { m_blocks.valid = false; };
    connect(m_model, &QAbstractItemModel::rowsInserted, this, invalidate);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, invalidate);
    connect(m_model, &QAbstractItemModel::rowsMoved, this, invalidate);
    connect(m_model, &QAbstractItemModel::modelReset, this, invalidate);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, invalidate);
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &top, const QModelIndex &bottom) { linesChanged(top.row(), bottom.row()); });
}

LogInterpreter::~LogInterpreter() = default;

// ---- The log ---------------------------------------------------------------------------

qint32 LogInterpreter::lastIndex() const { return m_model->count() - 1; }

QStringList LogInterpreter::lines() const { return m_model->lines(); }

QString LogInterpreter::lineText(qint32 i) const {
    if (!validIndex(i))
        throw kx::Error(kx::errSubscriptOutOfRange, kx::Error::runtimeDescription(kx::errSubscriptOutOfRange),
                        m_sourceName);
    return m_model->line(i);
}

void LogInterpreter::storeLine(qint32 i, const QString &text) {
    if (validIndex(i) && m_model->line(i) != text)
        m_model->setLine(i, text);
}

void LogInterpreter::Jump(qint32 &Index) {
    // Showing the line moves the list, whose handlers jump back: the first jump stands.
    if (m_inJump)
        return;
    const QScopedValueRollback inJump(m_inJump, true);
    Index = qBound(0, Index, lastIndex());
    m_ip = Index;
    if (m_panel)
        m_panel->ShowCurrentLine();
}

// ---- Running ------------------------------------------------------------------------------

void LogInterpreter::setRunState(enumRunStatus state) {
    m_runState = state;
    m_waitStatus = int(state);
}

void LogInterpreter::setPointer(LogInterpretPanel::Pointer pointer) {
    if (m_panel)
        m_panel->SetMousePointer(pointer);
}

void LogInterpreter::processEvents() {
    if (m_panel)
        m_panel->ProcessEvents();
    else
        kx::currentClock().waitForEvents(0);
}

void LogInterpreter::RaiseRunCommand(QString &command) {
    // The host answers through m_runState; a wait in progress reads its copy.
    struct Sync {
        LogInterpreter *e;
        ~Sync() { e->m_waitStatus = int(e->m_runState); }
    } sync{this};
    emit RunCommandRequest(command, m_runState);
}

bool LogInterpreter::ExecuteLog(qint32 FirstInstructionPointer, qint32 StepsToDo) {
    if (m_running) {
        if (m_panel)
            m_panel->SetStatus(QStringLiteral("A run is in progress: no second run is started."));
        return false;
    }
    {
        const QScopedValueRollback running(m_running, true);
        if (m_panel)
            m_panel->FocusList();
        setRunState(rsRun);
        m_runEnabled = false;
        m_pauseEnabled = true;
        m_stopEnabled = true;
        if (m_panel)
            m_panel->SetRunHaltButtons(m_runEnabled, m_pauseEnabled, m_stopEnabled);
        setPointer(LogInterpretPanel::ArrowHourglass);

        long errNumber = 0;
        QString errDescription;
        try {
            if (StepsToDo == 0)
                StepsToDo = m_panel ? m_panel->GetStepsToDo() : 0;
            qint32 firstLine = FirstInstructionPointer == -1 ? m_ip : FirstInstructionPointer;
            const qint64 last = StepsToDo == -1 ? lastIndex() : qint64(firstLine) + StepsToDo - 1;
            const qint32 lastLine = qint32(qBound<qint64>(-1, last, qint64(std::numeric_limits<qint32>::max())));
            if (m_ip != firstLine)
                Jump(firstLine);
            QString run = QStringLiteral("@RUN");
            RaiseRunCommand(run);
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
            done = QStringLiteral("@DONE ") + text + (validIndex(m_ip) ? m_model->line(m_ip) : QString());
        }
        try {
            RaiseRunCommand(done);
        } catch (const kx::Error &e) {
            kx::prompter().msgBox(QStringLiteral("ERROR: %1").arg(qint32(e.number())) + kCrLf + e.description(),
                                  kx::vbCritical, kExecutionTitle);
        } catch (const std::exception &e) {
            kx::prompter().msgBox(QString::fromLocal8Bit(e.what()), kx::vbCritical, kExecutionTitle);
        }
    }
    // The request belonged to this run; the next save is not to take it for its own.
    m_cancelRequest = false;
    StopInterpret(m_stopReason);
    return true;
}

void LogInterpreter::executeSteps(qint32 firstLine, qint32 lastLine) {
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
            RaiseRunCommand(command);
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
        case ls::LineKind::Repeat:
        case ls::LineKind::EndRepeat:
            ProcessRepeat(m_ip);
            processEvents();
            break;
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
            setPointer(LogInterpretPanel::Hourglass);
            const qint32 index = m_ip;
            // Lines that a host adds to this log while it executes one are refused.
            const QScopedValueRollback lock(m_lockLog, true);
            struct Pointer {
                LogInterpreter *e;
                ~Pointer() { e->setPointer(LogInterpretPanel::ArrowHourglass); }
            } pointer{this};
            QString command = line;
            askHost(command);
            storeLine(index, command);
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

// ---- Repeat blocks -------------------------------------------------------------------------

LogInterpreter::BlockEnds::Kind LogInterpreter::blockKindOf(const QString &line) {
    // The lines that a run takes for block lines are the ones paired here.
    switch (ls::kindOf(line)) {
    case ls::LineKind::Repeat:
        return BlockEnds::Repeat;
    case ls::LineKind::EndRepeat:
        return BlockEnds::EndRepeat;
    default:
        return BlockEnds::None;
    }
}

void LogInterpreter::linesChanged(int first, int last) {
    if (!m_blocks.valid)
        return;
    for (int i = qMax(first, 0); i <= last; ++i) {
        if (i >= int(m_blocks.kind.size()) || !validIndex(i) ||
            blockKindOf(m_model->line(i)) != m_blocks.kind[size_t(i)]) {
            m_blocks.valid = false;
            return;
        }
    }
}

const LogInterpreter::BlockEnds &LogInterpreter::blockEnds() {
    if (m_blocks.valid && m_blocks.kind.size() == size_t(m_model->count()))
        return m_blocks;
    // Lines appended since are handed to the views first, so that every later
    // change of a line is heard.
    m_model->flush();
    const size_t n = size_t(m_model->count());
    m_blocks.kind.assign(n, BlockEnds::None);
    m_blocks.partner.assign(n, -1);
    std::vector<qint32> open;
    for (size_t i = 0; i < n; ++i) {
        ++m_repeatLinesScanned;
        const BlockEnds::Kind kind = blockKindOf(m_model->line(int(i)));
        m_blocks.kind[i] = kind;
        if (kind == BlockEnds::Repeat) {
            open.push_back(qint32(i));
        } else if (kind == BlockEnds::EndRepeat && !open.empty()) {
            // Each END REPEAT belongs to the nearest open REPEAT.
            m_blocks.partner[i] = open.back();
            m_blocks.partner[size_t(open.back())] = qint32(i);
            open.pop_back();
        }
    }
    m_blocks.valid = true;
    return m_blocks;
}

void LogInterpreter::ProcessRepeat(qint32 line) {
    const QString text = lineText(line);
    const BlockEnds &blocks = blockEnds();
    const BlockEnds::Kind kind = blocks.kind[size_t(line)];
    const qint32 other = blocks.partner[size_t(line)];
    auto noCounterpart = [this] {
        return kx::Error(kErrNoCounterpart, QStringLiteral("The end of cycle not found"), m_sourceName);
    };
    if (kind == BlockEnds::None)
        throw noCounterpart();
    if (kind == BlockEnds::Repeat) {
        // The REPEAT loads its count into its END REPEAT.
        const qint64 count = ls::wholeNumber(ls::countOf(text).value_or(0));
        if (other < 0)
            throw noCounterpart();
        rewriteCount(other, count > 0 ? count : -1);
        processEvents();
        return;
    }
    // The END REPEAT counts down and jumps back while its count is not used up.
    qint64 count = 0;
    const auto own = ls::countOf(text);
    if (own) {
        count = ls::wholeNumber(*own - 1);
        rewriteCount(line, count);
    }
    if (other < 0)
        throw noCounterpart();
    if (!own) {
        // An END REPEAT without a count (as its button writes it) starts
        // from the count of its REPEAT line.
        count = ls::wholeNumber(ls::countOf(lineText(other)).value_or(0) - 1);
        rewriteCount(line, count);
    }
    if (count != 0) {
        qint32 target = other;
        Jump(target);
    }
    processEvents();
}

void LogInterpreter::rewriteCount(qint32 index, qint64 count) {
    // The interpreter's own bookkeeping: written even while a host holds the lock.
    storeLine(index, ls::endRepeatCountLine(count));
    if (m_panel)
        m_panel->ShowRewrittenLine();
}

void LogInterpreter::ShowProgress(double StartMs, double NowMs, qint32 Done, qint32 Total) {
    if (Done <= 0 || Total <= 0)
        return;
    const double elapsed = NowMs - StartMs;
    const double toGo = elapsed / (double(Done) / double(Total)) - elapsed;
    if (m_panel)
        m_panel->SetStatus(QStringLiteral("Processed %1 of %2. Estimated time to go ").arg(Done).arg(Total) +
                           formatHMS(toGo));
}

void LogInterpreter::StopInterpret(const QString &StatusText) {
    setRunState(rsStop);
    m_runEnabled = true;
    m_pauseEnabled = false;
    m_stopEnabled = true;
    if (m_panel) {
        m_panel->SetRunHaltButtons(m_runEnabled, m_pauseEnabled, m_stopEnabled);
        m_panel->SetMousePointer(LogInterpretPanel::DefaultPointer);
        m_panel->FocusList();
        m_panel->SetStatus(StatusText.isEmpty() ? QStringLiteral("Done.") : StatusText);
    }
}
