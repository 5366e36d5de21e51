#include "buses/cmdlist/CommandListSequencer.h"

#include "kxBusyPointer.h"
#include "buses/cmdlist/CommandListModel.h"
#include "core/runtime/UtiLib.h"
#include "core/runtime/kxVariant.h"
#include "kxClock.h"
#include "kxError.h"
#include "kxPrompter.h"

#include <cmath>
#include <limits>

namespace kx {

using FrameLog::LineKind;

namespace {

// A whole number of T from a number read off a line, checked before it is
// converted: no number (NaN) is a type mismatch, one beyond T an overflow.
template <typename T>
T wholeNumber(double v) {
    if (std::isnan(v))
        Error::raise(errTypeMismatch, QStringLiteral("RunCommandList"));
    const double r = roundHalfEven(v);
    if (!(r >= double(std::numeric_limits<T>::min()) && r <= double(std::numeric_limits<T>::max())))
        Error::raise(errOverflow, QStringLiteral("RunCommandList"));
    return static_cast<T>(r);
}

// Whole milliseconds from a field in engineering notation.
qint32 msFromField(const QString &text) { return wholeNumber<qint32>(double(UtiLib::XValEng(text))); }

// A 16-bit integer from a field: no number is a type mismatch, too big an overflow.
qint16 int16FromField(const QString &text) { return wholeNumber<qint16>(toNumber(QVariant(text))); }

// The normal pointer while a message box is open.
int plainMsgBox(BusyPointer &pointer, const QString &text, const QString &title) {
    pointer.off();
    const int r = prompter().msgBox(text, vbOKOnly, title);
    pointer.on();
    return r;
}

} // namespace

CommandListSequencer::CommandListSequencer(CommandListModel *list, SequencerMaster *master, QObject *parent)
    : CommandReplay(parent), m_list(list), m_master(master) {}

CommandListSequencer::~CommandListSequencer() = default;

QString CommandListSequencer::errorTitle() const {
    return (m_list && m_list->dialect() == FrameLog::Dialect::LIN) ? QStringLiteral("frmLIN/RunLog") : QString();
}

void CommandListSequencer::runEvent() { runCommandList(); }

void CommandListSequencer::stopEvent() {
    setRunState(0);
    m_stopped = isRunning();
    if (!m_list)
        return;
    m_list->setCurrentLine(0);
    m_list->setCoverageEnd(-1);
    if (m_list->count() > 0)
        m_list->selectLine(0);
}

bool CommandListSequencer::waitMs(qint64 ms) {
    return waitLiving(ms, [this] { return runState() != 1; }) && runState() == 1;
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
        f.frame = FrameLog::frameToReplay(FrameLog::field(fields, 3));
        f.description = desc;
        const bool i2c = m_list->dialect() == FrameLog::Dialect::I2C;
        if (i2c)
            f.bytesToReceive = int16FromField(FrameLog::field(fields, 4));
        if (!waitMs(delay))
            return Outcome::Cut;
        // The box as it stands when the frame goes, not before its delay.
        // Ticked, every line gets its checksum computed and appended, also one
        // whose last byte happens to look like a checksum; unticked, the bytes
        // go as they stand.
        if (!i2c)
            f.checkSum = m_master->sendChecksum() ? -1 : -2;
        m_master->replayFrame(f);
        return Outcome::Next;
    }
    case LineKind::Wait: {
        const qint32 waitTime = msFromField(FrameLog::field(fields, 2));
        if (!m_master->singleStep() && waitTime >= 1) {
            // The master outlives a sequencer deleted during the wait: it gets its frames back.
            SequencerMaster *master = m_master;
            QPointer<CommandListSequencer> self(this);
            master->holdDummyFrames(true);
            waitMs(waitTime);
            master->holdDummyFrames(false);
            if (!self)
                return Outcome::Stop;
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

// ---- The replay's script -----------------------------------------------------------------

bool CommandListSequencer::scriptGone() const { return !m_list; }

int CommandListSequencer::cursor() const { return m_list->currentLine(); }

void CommandListSequencer::setCursor(int line) { m_list->setCurrentLine(line); }

int CommandListSequencer::endLine() const { return std::min(m_list->coverageEnd(), m_list->count()); }

QString CommandListSequencer::lineAt(int i) const { return m_list->lineAt(i); }

void CommandListSequencer::beginRun(bool) {
    m_stopped = false;
    // A run covers the lines present when it started (its own record, appended
    // by the master, is not replayed); a run that goes on after a pause, a
    // breakpoint or a single step keeps the range of the run before it.
    CommandListModel &l = *m_list;
    const int start = l.currentLine();
    if (l.coverageEnd() < 0 || l.coverageEnd() > l.count() || start < 0 || start >= l.coverageEnd())
        l.setCoverageEnd(l.count());
    l.setRunActive(true);
}

void CommandListSequencer::markLine(int at) { m_list->addToSelection(at, true); }

CommandReplay::Outcome CommandListSequencer::playLine(QString &line, bool firstLine) {
    const Outcome outcome = executeLine(line, firstLine);
    if (outcome == Outcome::Next)
        line.clear();
    return outcome;
}

CommandReplay::Outcome CommandListSequencer::malformedLine(BusyPointer &pointer, int at) {
    // The line counts as executed, its frame not sent.
    plainMsgBox(pointer,
                QStringLiteral("Syntax error in Log @") + QString::number(at) +
                    QStringLiteral("\nFile was probably saved with older version of \n"),
                errorTitle());
    return Outcome::Next;
}

void CommandListSequencer::unmarkLine(int executedLast) {
    if (executedLast >= 0)
        m_list->removeFromSelection(executedLast);
}

void CommandListSequencer::reportError(BusyPointer &pointer, const QString &text) {
    plainMsgBox(pointer, text, errorTitle());
}

void CommandListSequencer::endRun(bool failed, int executedLast, const QString &) {
    if (!m_list)
        return;
    m_list->setRunActive(false);
    if (!failed)
        positionForNextRun(executedLast);
    else
        m_list->setCoverageEnd(-1);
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
