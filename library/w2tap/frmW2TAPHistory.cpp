// The W2TAP window's history log: its switches and menu item, the progress
// display, and the replay of one history line handed back by the log.
#include "w2tap/frmW2TAP.h"
#include "kxTextFile.h"

#include "core/UtiLib.h"
#include "kxError.h"
#include "kxPrompter.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

namespace {

using kx::kCrLf;
const QString kTitle = QStringLiteral("Log Commands Processing");
const QString kDoNotModify = QStringLiteral("(Do not manually modify the history log unless you know how to do it)");
constexpr long kErrSyntax = kx::kObjectErrorBase + 512 + 102;
constexpr long kErrValues = kx::kObjectErrorBase + 512 + 103;
constexpr long kErrAutomation = 440;

[[noreturn]] void raiseReplay(long number, const QString &description) {
    throw kx::Error(number, description, QStringLiteral("frmW2TAP"));
}

bool isHexDigit(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

bool isDecimalDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The value of the leading (upper-case) hexadecimal digits, 0 without any; at most 0x7FFFFFFF.
qint64 leadingHex(const QString &text) {
    qint64 value = 0;
    for (QChar c : text) {
        if (!isHexDigit(c))
            break;
        const int digit = isDecimalDigit(c) ? c.unicode() - '0' : c.unicode() - 'A' + 10;
        value = qMin<qint64>(value * 16 + digit, 0x7FFFFFFF);
    }
    return value;
}

} // namespace

void frmW2TAP::onLogEnable() {
    m_logging = m_chkLogEnable->isChecked();
    setStatus(m_logging ? QStringLiteral("Logging on") : QStringLiteral("Logging off"));
}

void frmW2TAP::onReadValCheck() {
    m_readCheck = m_chkReadValCheck->isChecked();
    setStatus(m_readCheck ? QStringLiteral("Read values checking on") : QStringLiteral("Read values checking off"));
}

void frmW2TAP::onHistLog() {
    ensureLoaded();
    if (m_histLogShown)
        m_log->Hide();
    else
        m_log->Show();
    m_histLogShown = !m_histLogShown;
    m_mnuHistLog->setChecked(m_histLogShown);
}

void frmW2TAP::onStatusUpdate(qint32 State, qint16 Count) {
    switch (State) {
    case -1:
        setStatus(QStringLiteral("Waiting for acknowledge..."));
        break;
    case 1:
        if (Count % 8 == 0)
            setStatus(QStringLiteral("Data Read: %1 bytes received").arg(Count));
        break;
    case 2:
        if (Count % 8 == 0)
            setStatus(QStringLiteral("Data Write: %1 bytes sent").arg(Count));
        break;
    default:
        break;
    }
}

// ---- Replay ----------------------------------------------------------------------------------

void frmW2TAP::onLogRunCommandRequest(QString &Command, enumRunStatus &Continue) {
    if (Command.startsWith(QLatin1Char('@')) || Command.startsWith(QLatin1Char('!')))
        return;
    // Replayed commands add no lines of their own to the history.
    const bool logging = m_logging;
    m_logging = false;
    long number = 0;
    QString description;
    try {
        replayLine(Command, Continue);
    } catch (const kx::Error &e) {
        number = e.number();
        description = e.description();
    } catch (const std::exception &e) {
        number = kErrAutomation;
        description = QString::fromLocal8Bit(e.what());
    }
    replayDispatch(number, description, Continue);
    m_logging = logging;
}

bool frmW2TAP::askContinue(const QString &text) {
    return kx::prompter().msgBox(text + kCrLf + QStringLiteral("Continue execution?"), kx::vbYesNo | kx::vbExclamation,
                                 kTitle) == kx::vbYes;
}

void frmW2TAP::replayLine(QString &Command, enumRunStatus &Continue) {
    Command = Command.toUpper();
    if (Command == QLatin1String("RESET")) {
        DeviceReset();
        return;
    }
    const QString keyword = Command.left(5);
    if (keyword == QLatin1String("ADRD:")) {
        const quint8 read = AddressRead();
        if (m_readCheck && leadingHex(UtiLib::TrimBlanks(Command.mid(5))) != read)
            raiseReplay(kErrValues, QStringLiteral("Values do not match"));
    } else if (keyword == QLatin1String("ADWR:")) {
        const QString operand = UtiLib::TrimBlanks(Command.mid(5));
        if (operand.isEmpty() || !std::all_of(operand.begin(), operand.end(), isHexDigit))
            kx::Error::raise(kx::errTypeMismatch, QStringLiteral("frmW2TAP"));
        if (leadingHex(operand) > 0xFF)
            kx::Error::raise(kx::errOverflow, QStringLiteral("frmW2TAP"));
        AddressWrite(quint8(leadingHex(operand)));
    } else if (keyword == QLatin1String("DTRD[") || keyword == QLatin1String("DTWR[")) {
        if (Command.mid(7, 2) != QLatin1String("]:"))
            raiseReplay(kErrSyntax, QStringLiteral("Syntax error"));
        const QString dataText = UtiLib::TrimBlanks(Command.mid(9));
        QByteArray bytes(kBufferSize, '\0');
        const qint16 count = UtiLib::HexTextToBytes(dataText, bytes);
        const QChar high = Command.at(5), low = Command.at(6);
        if (!isDecimalDigit(high) || !isDecimalDigit(low))
            kx::Error::raise(kx::errTypeMismatch, QStringLiteral("frmW2TAP"));
        if (high > QLatin1Char('1') || low > QLatin1Char('1') || count == -1)
            raiseReplay(kErrSyntax, QStringLiteral("Syntax error"));
        const quint8 code = quint8(2 * (high.unicode() - '0') + (low.unicode() - '0'));
        // The whole line is sound: now the buffer takes its bytes.
        m_buffer.replace(qsizetype(0), qsizetype(count), bytes.constData(), qsizetype(count));
        if (keyword == QLatin1String("DTWR[")) {
            DataWrite(code, count);
        } else {
            DataRead(code, count);
            if (m_readCheck && m_txtData->text().compare(dataText, Qt::CaseInsensitive) != 0)
                raiseReplay(kErrValues, QStringLiteral("Values do not match"));
        }
    } else {
        Continue = askContinue(QStringLiteral("ERROR: Unknown command '") + Command + QStringLiteral("'") + kCrLf +
                               kDoNotModify)
                       ? rsRun
                       : rsStop;
    }
}

void frmW2TAP::replayDispatch(long number, const QString &description, enumRunStatus &Continue) {
    QString text;
    switch (number) {
    case 0:
        return;
    case kErrSyntax:
        text = QStringLiteral("ERROR: Syntax error") + kCrLf + kDoNotModify;
        break;
    case kErrValues:
        text = QStringLiteral("ERROR: Values do not match") + kCrLf +
               QStringLiteral("(The values in the Log do not match those I've just read from the bus)");
        break;
    case kx::errTypeMismatch:
        text = QStringLiteral("ERROR (13): Type mismatch") + kCrLf + kDoNotModify;
        break;
    default:
        text = QStringLiteral("ERROR (%1): ").arg(qint32(number)) + description;
        break;
    }
    Continue = askContinue(text) ? rsRun : rsStop;
}
