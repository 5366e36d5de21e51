#include "CommandLogPlayer.h"

#include "CommandFiles.h"
#include "RunHaltCtrl.h"
#include "clsStack.h"
#include "clskxUtiLib.h"
#include "kxBusyPointer.h"
#include "kxClock.h"
#include "kxError.h"
#include "kxHexText.h"
#include "kxMainMDI.h"
#include "kxPrompter.h"
#include "kxUtiLib.h"

#include <QApplication>
#include <QCheckBox>
#include <cmath>
#include <limits>

namespace kxgui {

namespace {

using L = QLatin1StringView;

bool starts(const QString &line, const char *prefix) { return CommandLogModel::startsWith(line, L(prefix)); }

// A number rounded to the nearest whole one (halves to the even one); error 6
// when the target type cannot hold it.
template <typename T>
T wholeNumber(double v) {
    const double r = std::nearbyint(v);
    if (!(r >= double(std::numeric_limits<T>::min()) && r <= double(std::numeric_limits<T>::max())))
        kx::Error::raise(kx::errOverflow, QStringLiteral("RunLog"));
    return static_cast<T>(r);
}

double numberIn(const QString &field) { return double(utiLib().XVal(field)); }

// The text after the second ":" runs up to an apostrophe with no blank before
// it and no ":" on the way: the frame followed at once by its description mark.
bool frameEndsAtDescription(const QString &line) {
    const qsizetype first = line.indexOf(QLatin1Char(':'));
    const qsizetype second = first < 0 ? -1 : line.indexOf(QLatin1Char(':'), first + 1);
    if (second < 0)
        return false;
    const qsizetype mark = line.indexOf(QLatin1Char('\''));
    if (mark <= second)
        return false;
    const qsizetype colon = line.indexOf(QLatin1Char(':'), second + 1);
    return (colon < 0 || colon > mark) && line.at(mark - 1) != QLatin1Char(' ');
}

} // namespace

CommandLogPlayer::CommandLogPlayer(CommandLogModel &log, Host &host, QObject *parent)
    : kx::CommandReplay(parent), m_log(log), m_host(host), m_repeatStack(new clsStack(this)) {
    // The window's busy state follows the end of a run once the control is idle.
    connect(this, &kx::CommandReplay::runFinished, this, [this] { emit runningChanged(false); });
}

CommandLogPlayer::~CommandLogPlayer() = default;

clsStack &CommandLogPlayer::repeatStack() const { return *m_repeatStack; }

void CommandLogPlayer::bind(RunHaltCtrl *control, QCheckBox *singleStep) {
    m_singleStep = singleStep;
    bindControl(control);
}

bool CommandLogPlayer::singleStep() const { return m_singleStep && m_singleStep->checkState() != Qt::Unchecked; }

QString CommandLogPlayer::errorTitle() const {
    return m_log.dialect() == CommanderDialect::I2C ? QStringLiteral("frmI2C/RunLog") : QStringLiteral("frmLIN/RunLog");
}

// ---- Events ---------------------------------------------------------------------------

void CommandLogPlayer::runEvent() {
    // One run at a time: a second would play the same log inside the first's wait.
    if (m_log.playing())
        return;
    RunLog(false);
}

void CommandLogPlayer::stopEvent() {
    setRunState(0);
    m_repeatStack->Clear();
}

// ---- Rules ---------------------------------------------------------------------------------

bool CommandLogPlayer::isPlayable(CommanderDialect dialect, const QString &line) {
    return starts(line, "T") || starts(line, "W") || starts(line, "B") || starts(line, "Repeat") ||
           starts(line, "End Repeat") || (dialect == CommanderDialect::LIN && starts(line, "Lid"));
}

CommandLogPlayer::Parsed CommandLogPlayer::parse(CommanderDialect dialect, const QString &line, bool firstLine) {
    QString s = line;
    s.remove(QLatin1Char('"'));
    s.replace(QLatin1Char('\t'), QLatin1Char(':'));
    Parsed p;
    p.pause = firstLine ? 0 : wholeNumber<qint32>(numberIn(cmdfile::field(s, 2)));
    if (dialect == CommanderDialect::I2C)
        p.bytesToReceive = wholeNumber<qint16>(numberIn(cmdfile::field(s, 4)));
    p.description = FrameLog::description(s);
    p.text = FrameLog::beforeDescription(s);
    p.recorded = frameEndsAtDescription(s);
    return p;
}

AssignedIdLine CommandLogPlayer::parseLid(const QString &text, const QString &description) {
    // "Lid:Id=1Fh; Adr=05h; Broad=0h; Cmd=00h; ROMptr=00h": each field's value
    // after "=" is a hex byte, as the entry writes it. A field without its "="
    // or whose value is no hex byte ("0x1F", "zz", "1G") is no entry: the
    // player's syntax message, and nothing goes into the table.
    auto value = [&text](int n) {
        const QString f = utiLib().TextParser(text, QStringLiteral(";"), n);
        const qsizetype eq = f.indexOf(QLatin1Char('='));
        quint8 v = 0;
        if (eq < 0 || !UtiLib::ReadHexByte(f.mid(eq + 1), &v))
            kx::Error::raise(kx::errTypeMismatch, QStringLiteral("RunLog"));
        return qint32(v);
    };
    AssignedIdLine id;
    id.id = value(1);
    id.adr = quint8(value(2));
    id.broad = quint8(value(3));
    id.cmd = value(4);
    id.romPtr = value(5);
    id.description = description;
    return id;
}

int CommandLogPlayer::FindMatchingRepeat(int endRepeat) const {
    int depth = 1;
    for (int i = std::min(endRepeat, m_log.count()) - 1; i >= 0; --i) {
        const QString &l = m_log.line(i);
        if (starts(l, "Repeat")) {
            if (--depth == 0)
                return i;
        } else if (starts(l, "End Repeat")) {
            ++depth;
        }
    }
    return -1;
}

// ---- Playing ----------------------------------------------------------------------------------

bool CommandLogPlayer::waitMs(qint32 ms) {
    // A wait cut short by a Stop still lets its frame go, as it always did.
    return waitLiving(ms, [this] { return runState() == 0; });
}

CommandLogPlayer::Outcome CommandLogPlayer::playLine(QString &lineText, bool firstLine) {
    const CommanderDialect dialect = m_log.dialect();
    const Parsed p = parse(dialect, lineText, firstLine);
    const QString &t = p.text;
    if (starts(t, "End Repeat")) {
        endRepeat(lineText, p);
    } else if (starts(t, "Repeat")) {
        m_repeatStack->Push(QVariant::fromValue(float(numberIn(cmdfile::field(t, 2)))));
        lineText.clear();
    } else if (starts(t, "Lid")) {
        if (dialect == CommanderDialect::LIN)
            m_host.addAssignedId(parseLid(t, p.description));
        lineText.clear();
    } else if (starts(t, "T")) {
        if (!waitMs(p.pause))
            return Outcome::Cut;
        m_host.sendLoggedFrame(FrameLog::frameToReplay(cmdfile::field(t, 3)), p.bytesToReceive, p.description,
                               p.recorded);
        lineText.clear();
    } else if (starts(t, "W")) {
        const qint32 wait = wholeNumber<qint32>(numberIn(cmdfile::field(t, 2)));
        if (!singleStep() && wait > 0) {
            const bool dummies = m_host.dummyFrames();
            m_host.setDummyFrames(false);
            if (!waitMs(wait))
                return Outcome::Cut;
            m_host.setDummyFrames(dummies);
        }
        lineText.clear();
    } else if (starts(t, "B")) {
        return Outcome::Stop;
    } else {
        // Played text that begins otherwise (blanks before the tag): passed over.
        lineText.clear();
    }
    return Outcome::Next;
}

void CommandLogPlayer::endRepeat(QString &lineText, const Parsed &p) {
    if (m_repeatStack->Count().toInt() == 0) {
        lineText.clear();
        return;
    }
    // The line shows how often it was reached; the count wraps at a million.
    const double seen = std::nearbyint(numberIn(cmdfile::field(p.text, 2)));
    const qint64 passes = std::isfinite(seen) ? qint64(std::fmod(std::fabs(seen), 1e6)) + 1 : 1;
    m_log.InsertRepeatEnd(qint32(passes % 1000000), true);
    QPointer<CommandLogPlayer> self(this);
    kx::currentClock().waitForEvents(0);
    if (!self)
        return;
    // A Stop clicked meanwhile emptied the stack: the run ends at its next check.
    if (m_repeatStack->Count().toInt() == 0) {
        lineText.clear();
        return;
    }

    const float top = m_repeatStack->Top().toFloat();
    if (top > 0.0f && top <= 1.0f) {
        m_repeatStack->Pop();
        lineText.clear();
        return;
    }
    if (top > 1.0f) {
        m_repeatStack->Pop();
        m_repeatStack->Push(QVariant::fromValue(top - 1.0f));
    }
    const int repeat = FindMatchingRepeat(m_log.cursor());
    // Without its Repeat line the block has no start to go back to; the top
    // of the log is none.
    if (repeat < 0)
        throw kx::Error(kx::errInvalidArgument,
                        QStringLiteral("No Repeat line opens the block that the End Repeat line @%1 closes")
                            .arg(m_log.cursor()),
                        QStringLiteral("RunLog"));
    m_log.setCursor(repeat + 1);
    lineText = m_log.lineAt(repeat + 1);
}

void CommandLogPlayer::RunLog(bool resume) {
    if (m_log.playing())
        return;
    replay(resume);
}

void CommandLogPlayer::beginRun(bool resume) {
    m_log.setPlaying(true);
    emit runningChanged(true);
    if (!resume)
        m_repeatStack->Clear();
}

void CommandLogPlayer::markLine(int at) {
    int cursor = at;
    m_log.selectLine(cursor);
    m_log.SelectNextExecutableLine(cursor);
}

CommandLogPlayer::Outcome CommandLogPlayer::malformedLine(kx::BusyPointer &pointer, int) {
    pointer.off();
    kx::prompter().msgBox(QStringLiteral("Syntax error in Log @%1\r\nFile was probably saved with older "
                                         "version of \r\n")
                              .arg(m_log.cursor()),
                          kx::vbOKOnly, kxMainMDI::kTitle);
    pointer.on();
    // The player carries on with the next line at once; stepping, this line
    // was the step.
    return Outcome::Pass;
}

void CommandLogPlayer::unmarkLine(int) { m_log.deselectLine(m_log.cursor()); }

void CommandLogPlayer::reportError(kx::BusyPointer &, const QString &text) {
    kx::prompter().msgBox(text, kx::vbOKOnly, errorTitle());
}

QString CommandLogPlayer::errorText(const kx::Error &e) const {
    return QStringLiteral("%1:%2").arg(e.number()).arg(e.description());
}

void CommandLogPlayer::endRun(bool failed, int, const QString &line) {
    // A failed run ends on the line that failed, so Run works again.
    QString lineText = line;
    int cursor = m_log.cursor();
    if (!failed) {
        const int last = m_log.count() - 1;
        while (!(starts(lineText, "T") || starts(lineText, "W")) && cursor < last) {
            ++cursor;
            lineText = m_log.lineAt(cursor);
        }
        if (cursor > last)
            cursor = -1;
    }
    m_log.setCursor(cursor);
    if (failed && cursor >= 0 && cursor < m_log.count())
        m_log.selectLine(cursor);
    else
        m_log.SelectNextExecutableLine(cursor);
    m_log.setPlaying(false);
}

} // namespace kxgui
