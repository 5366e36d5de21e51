#include "buses/cmdlist/CommandListSequencer.h"

#include "kxBusyPointer.h"
#include "RunHaltCtrl.h"
#include "buses/cmdlist/CommandListModel.h"
#include "core/UtiLib.h"
#include "core/kxVariant.h"
#include "kxClock.h"
#include "kxError.h"
#include "kxPrompter.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace kx {

using FrameLog::LineKind;

namespace {

// Whole milliseconds from a field in engineering notation; overflow beyond 32 bits.
qint32 msFromField(const QString &text) {
    const double v = roundHalfEven(double(UtiLib::XValEng(text)));
    if (!std::isfinite(v) || v < double(std::numeric_limits<qint32>::min()) ||
        v > double(std::numeric_limits<qint32>::max()))
        Error::raise(errOverflow, QStringLiteral("RunCommandList"));
    return qint32(v);
}

// A 16-bit integer from a text: no number is a type mismatch, too big an overflow.
qint16 int16FromField(const QString &text) {
    const double v = roundHalfEven(toNumber(QVariant(text)));
    if (v < -32768.0 || v > 32767.0)
        Error::raise(errOverflow, QStringLiteral("RunCommandList"));
    return qint16(v);
}

// The normal pointer while a message box is open.
int plainMsgBox(BusyPointer &pointer, const QString &text, const QString &title) {
    pointer.off();
    const int r = prompter().msgBox(text, vbOKOnly, title);
    pointer.on();
    return r;
}

} // namespace

CommandListSequencer::CommandListSequencer(CommandListModel *list, SequencerMaster *master, QObject *parent)
    : QObject(parent), m_list(list), m_master(master) {}

CommandListSequencer::~CommandListSequencer() = default;

void CommandListSequencer::attachControl(RunHaltCtrl *control) {
    if (m_control)
        disconnect(m_control, nullptr, this, nullptr);
    m_control = control;
    if (!control)
        return;
    connect(control, &RunHaltCtrl::Run, this, &CommandListSequencer::runEvent);
    connect(control, &RunHaltCtrl::PauseResume, this, &CommandListSequencer::pauseResumeEvent);
    connect(control, &RunHaltCtrl::Stop, this, &CommandListSequencer::stopEvent);
    showRunning(m_running);
}

QString CommandListSequencer::errorTitle() const {
    return (m_list && m_list->dialect() == FrameLog::Dialect::LIN) ? QStringLiteral("frmLIN/RunLog") : QString();
}

void CommandListSequencer::showRunning(bool running) {
    if (!m_control)
        return;
    if (running) {
        m_control->RunOff();
        m_control->PauseOn();
        m_control->StopOn();
    } else {
        m_control->RunOn();
        m_control->PauseOff();
        m_control->StopOff();
    }
}

void CommandListSequencer::runEvent() { runCommandList(); }

void CommandListSequencer::pauseResumeEvent() {
    m_runState = m_runState == 0 ? 1 : 0;
    // A resume while the paused run is still unwinding lets that run go on.
    if (m_runState == 1)
        runCommandList();
}

void CommandListSequencer::stopEvent() {
    m_runState = 0;
    m_stopped = m_running;
    if (!m_list)
        return;
    m_list->setCurrentLine(0);
    m_list->setCoverageEnd(-1);
    if (m_list->count() > 0)
        m_list->selectLine(0);
}

bool CommandListSequencer::waitMs(qint64 ms) {
    if (ms <= 0)
        return m_runState == 1;
    waitUntil([this] { return m_runState != 1; }, int(std::min<qint64>(ms, std::numeric_limits<int>::max())));
    return m_runState == 1;
}

int CommandListSequencer::linChecksumMode(const QString &frame, bool sendChecksum) {
    if (!sendChecksum)
        return -2;
    static const QRegularExpression sep(QStringLiteral("[ ,]+"));
    const QStringList tokens = frame.trimmed().split(sep, Qt::SkipEmptyParts);
    if (tokens.size() < 3)
        return -1;
    QList<int> bytes;
    try {
        for (const QString &t : tokens) {
            const qint32 v = UtiLib::HexToDec(t);
            if (v < 0 || v > 255)
                return -1;
            bytes << v;
        }
    } catch (const Error &) {
        return -1;
    }
    // Classic checksum: add with carry over the data bytes, then invert.
    int sum = 0;
    for (int i = 1; i < bytes.size() - 1; ++i) {
        sum += bytes[i];
        if (sum > 255)
            sum -= 255;
    }
    const int checksum = sum ^ 0xFF;
    return bytes.last() == checksum ? -2 : -1;
}

CommandListSequencer::Outcome CommandListSequencer::executeLine(const QString &rawLine, bool firstLine) {
    QString clean = rawLine;
    clean.remove(QLatin1Char('"'));
    clean.replace(QLatin1Char('\t'), QLatin1Char(':'));
    const QString desc = FrameLog::description(clean);
    const QString fields = FrameLog::beforeDescription(clean);
    switch (FrameLog::kindOf(fields)) {
    case LineKind::Transmit: {
        const qint32 delay = firstLine ? 0 : msFromField(FrameLog::field(fields, 2));
        ReplayFrame f;
        f.frame = FrameLog::field(fields, 3);
        f.description = desc;
        if (m_list->dialect() == FrameLog::Dialect::I2C)
            f.bytesToReceive = int16FromField(FrameLog::field(fields, 4));
        else
            f.checkSum = linChecksumMode(f.frame, m_master->sendChecksum());
        if (!waitMs(delay))
            return Outcome::Cut;
        m_master->replayFrame(f);
        return Outcome::Next;
    }
    case LineKind::Wait: {
        const qint32 waitTime = msFromField(FrameLog::field(fields, 2));
        if (!m_master->singleStep() && waitTime >= 1) {
            m_master->holdDummyFrames(true);
            waitMs(waitTime);
            m_master->holdDummyFrames(false);
        }
        m_master->recordWait(FrameLog::kTagWait, FrameLog::waitText(waitTime));
        return Outcome::Next;
    }
    case LineKind::Breakpoint:
        return Outcome::Stop;
    case LineKind::Other:
        break;
    }
    return Outcome::Next;
}

void CommandListSequencer::runCommandList() {
    if (m_running || !m_list)
        return;
    QPointer<CommandListModel> list = m_list;
    QPointer<CommandListSequencer> self(this);
    m_running = true;
    m_stopped = false;
    showRunning(true);
    BusyPointer cursor;
    bool firstLine = true;
    m_runState = 1;
    int executedLast = -1;

    // A run covers the lines present when it started (its own record, appended
    // by the master, is not replayed); a run that goes on after a pause, a
    // breakpoint or a single step keeps the range of the run before it.
    const int start = list->currentLine();
    if (list->coverageEnd() < 0 || list->coverageEnd() > list->count() || start < 0 || start >= list->coverageEnd())
        list->setCoverageEnd(list->count());
    list->setRunActive(true);
    emit runStarted();
    auto end = [&list] { return std::min(list->coverageEnd(), list->count()); };

    QString line = list->lineAt(start);
    int lineIndex = start;
    bool failed = false;
    try {
        for (;;) {
            if (m_runState != 1 || list->currentLine() >= end())
                break;
            // A click during the run moves it: look at the clicked line.
            if (list->currentLine() != lineIndex) {
                lineIndex = list->currentLine();
                line = list->lineAt(lineIndex);
            }
            while (!FrameLog::isExecutable(line) && list->currentLine() < end()) {
                list->setCurrentLine(list->currentLine() + 1);
                lineIndex = list->currentLine();
                line = list->lineAt(lineIndex);
            }
            if (list->currentLine() < end()) {
                const int at = list->currentLine();
                list->addToSelection(at, true);
                Outcome outcome = Outcome::Next;
                try {
                    outcome = executeLine(line, firstLine);
                } catch (const Error &e) {
                    if (e.number() != errTypeMismatch)
                        throw;
                    plainMsgBox(cursor,
                                QStringLiteral("Syntax error in Log @") + QString::number(at) +
                                    QStringLiteral("\nFile was probably saved with older version of \n"),
                                errorTitle());
                }
                if (!self || !list)
                    return;
                // A transmit line whose gap was cut short is not executed: the
                // next run starts on it.
                if (outcome == Outcome::Stop || outcome == Outcome::Cut)
                    break;
                firstLine = false;
                executedLast = at;
                line.clear();
                lineIndex = at;
            }
            currentClock().waitForEvents(0);
            if (!self || !list)
                return;
            if (list->currentLine() < end() - 1 && executedLast >= 0)
                list->removeFromSelection(executedLast);
            if (m_master->singleStep())
                break;
        }
    } catch (const Error &e) {
        failed = true;
        if (e.number() != errInputPastEnd)
            plainMsgBox(cursor, e.text(), errorTitle());
    } catch (const std::exception &e) {
        failed = true;
        plainMsgBox(cursor, QString::fromLocal8Bit(e.what()), errorTitle());
    }
    if (!self)
        return;
    if (list) {
        list->setRunActive(false);
        if (!failed)
            positionForNextRun(executedLast);
        else
            list->setCoverageEnd(-1);
    }
    m_running = false;
    // The control always returns to idle, also after an error.
    showRunning(false);
    emit runFinished();
}

void CommandListSequencer::positionForNextRun(int executedLast) {
    CommandListModel &l = *m_list;
    int e = std::min(l.coverageEnd(), l.count());
    int cur = l.currentLine();
    if (m_stopped) {
        // Stop goes back to the first transmit or wait line of the whole list.
        e = l.count();
        cur = 0;
    } else if (cur >= 0 && cur == executedLast) {
        ++cur;
    }
    while (cur >= 0 && !FrameLog::isCommandLine(l.lineAt(cur)) && cur < e - 1)
        ++cur;
    // Lines appended behind the covered range (the run's own record) are not a
    // place to go on from.
    const bool stoppedBeforeAppended = cur == e - 1 && e < l.count() && !FrameLog::isCommandLine(l.lineAt(cur));
    if (cur < 0 || cur >= e || stoppedBeforeAppended) {
        cur = -1;
        l.setCoverageEnd(-1);
    }
    if (m_stopped)
        l.setCoverageEnd(-1);
    l.setCurrentLine(cur);
    l.selectLine(cur);
}

} // namespace kx
