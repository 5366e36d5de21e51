// The test port's session: the buffer and fields, the commands with their
// history lines, and the replay of history lines.
#include "w2tap/W2TAPSession.h"

#include "clsLPT.h"
#include "clsW2TAP.h"
#include "core/services/GlobalLogEntry.h"
#include "core/runtime/UtiLib.h"
#include "core/services/kxGlobals.h"
#include "kxBusyPointer.h"
#include "kxError.h"
#include "kxPrompter.h"
#include "kxTextFile.h"

#include <QScopedValueRollback>
#include <algorithm>

namespace {

using kx::kCrLf;
const QString kReplayTitle = QStringLiteral("Log Commands Processing");
const QString kDoNotModify = QStringLiteral("(Do not manually modify the history log unless you know how to do it)");
// replayLine raises these two numbers and replayDispatch recognises them by value; it shows its
// own text for them, not the description they were raised with.
constexpr long kErrSyntax = kx::kObjectErrorBase + 512 + 102;
constexpr long kErrValues = kx::kObjectErrorBase + 512 + 103;
constexpr long kErrAutomation = 440;

[[noreturn]] void raiseW2TAP(int code, const QString &description) {
    throw kx::Error(kx::kObjectErrorBase + 512 + code, description, QStringLiteral("frmW2TAP"));
}

[[noreturn]] void raiseReplay(long number, const QString &description) {
    throw kx::Error(number, description, QStringLiteral("frmW2TAP"));
}

// Accepts upper-case letters only, so text must be upper-cased first, as replayLine does with the
// whole command.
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
        // Capping at each digit keeps a long run of digits from overflowing. "1A" gives 1 * 16 +
        // 10 = 26, and "1AG" gives 26 too because the loop stops at the G.
        value = qMin<qint64>(value * 16 + digit, 0x7FFFFFFF);
    }
    return value;
}

// The fields as values, while no window shows them.
class StoredFields : public W2TAPPanel {
public:
    // Status, address and colours are dropped because the panel interface offers no way to read
    // them back; the data text, length code and byte count are kept.
    void SetStatus(const QString &) override {}
    void SetAddressText(const QString &) override {}
    void SetAddressColour(TextColour) override {}
    QString DataText() const override { return m_data; }
    void SetDataText(const QString &text) override { m_data = text; }
    void SetDataColour(TextColour) override {}
    void ShowFormattedData(const QString &text) override { m_data = text; }
    int LenBitsIndex() const override { return m_lenBits; }
    QString LenBitsText() const override { return W2TAPSession::lenBitsTexts().value(m_lenBits); }
    void SetLenBitsIndex(int index) override {
        // An index outside the four codes is ignored and the earlier selection stays, so
        // LenBitsText finds an entry for it.
        if (index >= 0 && index < 4)
            m_lenBits = index;
    }
    QString LengthText() const override { return m_length; }
    void SetLengthText(const QString &text) override { m_length = text; }
    void SelectFirstEntries() override {
        m_lenBits = 0;
        m_length = QStringLiteral("1");
    }

private:
    QString m_data;
    int m_lenBits = 0;
    QString m_length = QStringLiteral("1");
};

} // namespace

W2TAPSession::W2TAPSession(QObject *parent)
    : QObject(parent), m_fields(std::make_unique<StoredFields>()), m_buffer(kBufferSize, '\0') {
    // The session starts on the stored fields, so commands can run before a window is attached.
    m_panel = m_fields.get();
}

W2TAPSession::~W2TAPSession() = default;

// A null panel switches back to the stored fields. Nothing is copied between the two, so the new
// panel shows its own contents until the session next sets them.
void W2TAPSession::setPanel(W2TAPPanel *panel) { m_panel = panel ? panel : m_fields.get(); }

QStringList W2TAPSession::lenBitsTexts() { return {"00", "01", "10", "11"}; }

// The low bit comes first: code 2, listed as "10", becomes {0, 1}.
clsW2TAPhw::LenBits W2TAPSession::LenBitsToArray(quint8 code) { return {(code & 1) ? 1 : 0, (code & 2) ? 1 : 0}; }

// ---- Set-up ----------------------------------------------------------------------------------

void W2TAPSession::Init(clsLPT *LPTport) {
    m_hw = new clsW2TAPhw(this);
    // Connected before the port is initialised, so that a status reported during Init would
    // already reach the panel.
    connect(m_hw, &clsW2TAPhw::StatusUpdate, this, [this](qint32 s, qint16 c) { onStatusUpdate(s, c); });
    m_hw->Init(LPTport);
}

clsW2TAPhw &W2TAPSession::hw() const {
    // Before Init and after Stop there is no hardware object; a command then ends in this error
    // instead of using a null pointer.
    if (!m_hw)
        kx::Error::raise(kx::errObjectNotSet, QStringLiteral("frmW2TAP"));
    return *m_hw;
}

void W2TAPSession::Start(QWidget *parentForm) {
    m_log = std::make_unique<clsLogInterpret>();
    m_log->Init(true, QStringLiteral("W2-TAP Communication History Log Viewer & Interpreter"), parentForm);
    connect(m_log.get(), &clsLogInterpret::RunCommandRequest, this,
            [this](QString &command, enumRunStatus &cont) { ReplayCommand(command, cont); });
    m_log->SetFileAccess(QStringLiteral("W2-TAP communication interface"), QStringLiteral("W2TAP comm*.log"), QString());
    ClearFields();
    // Both switches go on once the fields are cleared. ReplayCommand turns logging off for the
    // length of each replayed command, and the read check makes a replayed read compare its result
    // with the log.
    m_logging = m_readCheck = true;
}

void W2TAPSession::Stop() {
    if (m_hw) {
        try {
            // A kx::Error on closing the file is logged and goes no further, so the hardware
            // object and the history log are still released below.
            m_hw->CloseWGLFile();
        } catch (const kx::Error &e) {
            GlobalLogEntry(kxGlobals::FormatErrorLine(qint32(e.number()), e.description()));
        }
        // Deletion waits for the event loop, but the pointer is cleared at once, so hw() refuses
        // further commands from here on.
        m_hw->deleteLater();
        m_hw = nullptr;
    }
    m_log.reset();
}

// ---- Buffer -----------------------------------------------------------------------------------

quint8 W2TAPSession::dataByte(int Indx) const {
    if (Indx < 0 || Indx >= kBufferSize)
        kx::Error::raise(kx::errSubscriptOutOfRange, QStringLiteral("frmW2TAP.DataByte"));
    return quint8(m_buffer.at(Indx));
}

// Changes the buffer alone: m_defined and the data box stay as they are, so a byte beyond the
// defined count still shows as "xx" when the box is reformatted.
void W2TAPSession::DataByte(int Indx, quint8 value) {
    if (Indx < 0 || Indx >= kBufferSize)
        kx::Error::raise(kx::errSubscriptOutOfRange, QStringLiteral("frmW2TAP.DataByte"));
    m_buffer[Indx] = char(value);
}

void W2TAPSession::CopyData(const QByteArray &DataArray, qint64 Leng) {
    // The length must fit both arrays, since the copy reads Leng bytes from the source and must
    // not make the buffer grow. Length 0 passes and changes nothing. Like DataByte, the copy
    // leaves m_defined alone.
    if (Leng < 0 || Leng > kBufferSize || Leng > DataArray.size())
        kx::Error::raise(kx::errSubscriptOutOfRange, QStringLiteral("frmW2TAP.CopyData"));
    m_buffer.replace(qsizetype(0), qsizetype(Leng), DataArray.constData(), qsizetype(Leng));
}

// ---- Fields ------------------------------------------------------------------------------------

void W2TAPSession::SetAddress(quint8 value) {
    m_address = value;
    panel().SetAddressText(clsW2TAPhw::HexByte(value));
}

void W2TAPSession::setTransferLength(qint16 length) {
    // The length is taken unchecked, so the caller must keep it within the buffer; ClearFields
    // clamps it first.
    m_length = length;
    FormatDataInput();
}

void W2TAPSession::FormatDataInput() {
    panel().SetStatus(QStringLiteral("Data input formating..."));
    QString text;
    // With 2 bytes defined and a length of 4, the text is those two bytes followed by "xx xx".
    // When enough bytes are defined, the first m_length of them are shown, and a length of 0 gives
    // an empty text.
    if (m_defined < m_length) {
        // The defined bytes, then an "xx" for each missing one.
        const QByteArray defined = m_buffer.left(qMax<qint16>(m_defined, 0));
        // An empty first part would leave a blank before the first "xx" when joined, so it is left
        // out.
        QStringList parts;
        if (!defined.isEmpty())
            parts << UtiLib::BytesToHexStream(defined);
        for (int i = qMax<qint16>(m_defined, 0); i < m_length; ++i)
            parts << QStringLiteral("xx");
        text = parts.join(QLatin1Char(' '));
    } else if (m_length > 0) {
        text = UtiLib::BytesToHexStream(m_buffer.left(m_length));
    }
    panel().ShowFormattedData(text);
    panel().SetStatus(QStringLiteral("Data input reformated"));
}

void W2TAPSession::ClearFields() {
    panel().SelectFirstEntries();
    // The byte-count list's click: the length its first entry says.
    setTransferLength(qint16(qBound(qint64(0), qRound64(UtiLib::LeadingNumberReading(panel().LengthText())),
                                    qint64(kBufferSize))));
    m_defined = 0;
    // Must follow setTransferLength, which formats the box from the old count of defined bytes and
    // would otherwise leave its text there. The buffer's bytes are not cleared; with m_defined at
    // 0 they merely count as undefined.
    panel().SetDataText(QString());
    m_address = 0;
    panel().SetAddressText(QString());
}

void W2TAPSession::historyEntry(const QString &line) {
    // Entries are dropped silently while logging is off or no history log exists, so commands can
    // call this unconditionally.
    if (m_logging && m_log)
        m_log->Entry(line);
}

// ---- Commands -----------------------------------------------------------------------------------

quint8 W2TAPSession::AddressRead() {
    quint8 value = 0;
    {
        const kx::BusyPointer busy(Qt::WaitCursor);
        // If the read throws, the address field, its colour and the history stay unchanged,
        // because they are set only afterwards.
        value = hw().AddrRead();
    }
    SetAddress(value);
    panel().SetAddressColour(W2TAPPanel::ReadColour);
    historyEntry(QStringLiteral("ADRD: ") + clsW2TAPhw::HexByte(value));
    panel().SetStatus(QStringLiteral("Addres Read finished"));
    return value;
}

void W2TAPSession::AddressWrite(quint8 Addr) {
    // The field takes the address before the bus does. If the write throws, the new address stays
    // in the box, but without the written colour and without a history line.
    SetAddress(Addr);
    {
        const kx::BusyPointer busy(Qt::WaitCursor);
        hw().AddrWrite(m_address);
    }
    panel().SetAddressColour(W2TAPPanel::WrittenColour);
    historyEntry(QStringLiteral("ADWR: ") + clsW2TAPhw::HexByte(m_address));
    panel().SetStatus(QStringLiteral("Address Write finished"));
}

void W2TAPSession::checkTransfer(quint8 LenBits, qint16 Leng) {
    // Called before DataRead and DataWrite change anything, so a refused transfer leaves lengths
    // and lists as they were. Too many bytes also show on the status line; a negative length or a
    // code above 3 only raises the error.
    if (Leng > kBufferSize) {
        panel().SetStatus(QStringLiteral("Data stream overflow"));
        raiseW2TAP(kxErrW2TAPOverflow, QStringLiteral("Data stream overflow"));
    }
    if (Leng < 0 || LenBits > 3)
        kx::Error::raise(kx::errInvalidArgument, QStringLiteral("frmW2TAP"));
}

void W2TAPSession::DataRead(quint8 LenBits, qint16 Leng) {
    checkTransfer(LenBits, Leng);
    m_length = m_defined = Leng;
    // ExecDataRead takes the length code from the panel and not as an argument, so it has to be
    // selected there first.
    panel().SetLenBitsIndex(LenBits);
    panel().SetLengthText(QString::number(Leng));
    ExecDataRead();
}

void W2TAPSession::DataWrite(quint8 LenBits, qint16 Leng) {
    checkTransfer(LenBits, Leng);
    // Sends the bytes already in the buffer, so the caller must fill it beforehand. Both counts
    // are set before formatting; with m_defined still smaller, the box and then the history line
    // would show "xx" for bytes that are really sent.
    m_length = m_defined = Leng;
    FormatDataInput();
    panel().SetLenBitsIndex(LenBits);
    panel().SetLengthText(QString::number(Leng));
    ExecDataWrite();
}

void W2TAPSession::ExecDataRead() {
    qint16 result = -1;
    {
        const kx::BusyPointer busy(Qt::WaitCursor);
        // The panel may report no selection as a negative index; that is treated as code 0 ("00").
        result = hw().DataRead(LenBitsToArray(quint8(qMax(panel().LenBitsIndex(), 0))), m_length, m_buffer);
    }
    if (result == -1) {
        // The time-out comes before the first byte: the buffer, its count of
        // defined bytes and the box stay as they were.
        panel().SetStatus(QStringLiteral("Data Read time-out"));
        raiseW2TAP(kxErrW2TAPTimeOut, QStringLiteral("W2-TAP read/write error (bus time-out)"));
    }
    // The count that came back replaces the requested one, and only that many bytes are shown.
    m_defined = result;
    panel().SetDataText(UtiLib::BytesToHexStream(m_buffer, int(m_defined)));
    panel().SetDataColour(W2TAPPanel::ReadColour);
    // The line is built from the box, so its text must be set first. The result, such as
    // "DTRD[10]: " and the bytes, is the layout that replayLine takes apart by position.
    historyEntry(QStringLiteral("DTRD[") + panel().LenBitsText() + QStringLiteral("]: ") + panel().DataText());
    panel().SetStatus(QStringLiteral("Data Read finished"));
}

void W2TAPSession::ExecDataWrite() {
    qint16 result = -1;
    {
        const kx::BusyPointer busy(Qt::WaitCursor);
        result = hw().DataWrite(LenBitsToArray(quint8(qMax(panel().LenBitsIndex(), 0))), m_length, m_buffer);
    }
    // A time-out leaves before the colour, the history line and m_defined are touched, so the
    // history holds completed writes only.
    if (result == -1) {
        panel().SetStatus(QStringLiteral("Data Write time-out"));
        raiseW2TAP(kxErrW2TAPTimeOut, QStringLiteral("W2-TAP read/write error (bus time-out)"));
    }
    panel().SetDataColour(W2TAPPanel::WrittenColour);
    // Logs the text of the data box, while the bytes sent came from the buffer; the two must agree
    // before this method is called. DataWrite sees to that by formatting the box.
    historyEntry(QStringLiteral("DTWR[") + panel().LenBitsText() + QStringLiteral("]: ") + panel().DataText());
    panel().SetStatus(QStringLiteral("Data Write finished"));
    // After a complete write, the bytes sent count as defined, so a later reformat shows them
    // instead of "xx".
    m_defined = m_length;
}

void W2TAPSession::ResetDevice() {
    // Runs first, so that an error here leaves the fields and the history untouched.
    hw().Reset(5);
    ClearFields();
    historyEntry(QStringLiteral("RESET"));
    panel().SetStatus(QStringLiteral("Device Reset command executed"));
}

void W2TAPSession::onStatusUpdate(qint32 State, qint16 Count) {
    switch (State) {
    case -1:
        panel().SetStatus(QStringLiteral("Waiting for acknowledge..."));
        break;
    case 1:
        // Refreshes the line at counts 0, 8, 16 and so on, instead of once for each byte.
        if (Count % 8 == 0)
            panel().SetStatus(QStringLiteral("Data Read: %1 bytes received").arg(Count));
        break;
    case 2:
        if (Count % 8 == 0)
            panel().SetStatus(QStringLiteral("Data Write: %1 bytes sent").arg(Count));
        break;
    default:
        break;
    }
}

// ---- Replay --------------------------------------------------------------------------------------

void W2TAPSession::ReplayCommand(QString &Command, enumRunStatus &Continue) {
    // Lines starting with "@" or "!" are not bus commands; they pass without a message and leave
    // Continue as the caller set it.
    if (Command.startsWith(QLatin1Char('@')) || Command.startsWith(QLatin1Char('!')))
        return;
    // Replayed commands add no lines of their own to the history.
    const QScopedValueRollback logging(m_logging, false);
    // Zero stands for "no error": replayDispatch then returns at once and keeps the answer
    // replayLine may already have put into Continue.
    long number = 0;
    QString description;
    // This runs as the handler of a signal, and Qt does not support exceptions passing through
    // one. Errors are therefore caught here and turned into a question to the user.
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
}

bool W2TAPSession::askContinue(const QString &text) {
    // Any answer but Yes counts as a wish to stop.
    return kx::prompter().msgBox(text + kCrLf + QStringLiteral("Continue execution?"), kx::vbYesNo | kx::vbExclamation,
                                 kReplayTitle) == kx::vbYes;
}

void W2TAPSession::replayLine(QString &Command, enumRunStatus &Continue) {
    // Changes the caller's string in place. The keyword comparisons and the hexadecimal helpers
    // below depend on upper case.
    Command = Command.toUpper();
    if (Command == QLatin1String("RESET")) {
        ResetDevice();
        return;
    }
    const QString keyword = Command.left(5);
    if (keyword == QLatin1String("ADRD:")) {
        const quint8 read = AddressRead();
        // The bus is read even when the check is off. "ADRD: 1F" expects 31; a line without digits
        // expects 0.
        if (m_readCheck && leadingHex(UtiLib::TrimBlanks(Command.mid(5))) != read)
            raiseReplay(kErrValues, QStringLiteral("Values do not match"));
    } else if (keyword == QLatin1String("ADWR:")) {
        const QString operand = UtiLib::TrimBlanks(Command.mid(5));
        // The whole operand must be hexadecimal. leadingHex alone would stop at the G of "1G" and
        // a 1 would be written to the bus.
        if (operand.isEmpty() || !std::all_of(operand.begin(), operand.end(), isHexDigit))
            kx::Error::raise(kx::errTypeMismatch, QStringLiteral("frmW2TAP"));
        // Two digits fit a byte; "100" is 256 and is refused here, before the cast could cut it
        // down to 0.
        if (leadingHex(operand) > 0xFF)
            kx::Error::raise(kx::errOverflow, QStringLiteral("frmW2TAP"));
        AddressWrite(quint8(leadingHex(operand)));
    } else if (keyword == QLatin1String("DTRD[") || keyword == QLatin1String("DTWR[")) {
        // The positions are fixed: the two code digits at 5 and 6, "]:" at 7 and 8, the data from
        // 9 on.
        if (Command.mid(7, 2) != QLatin1String("]:"))
            raiseReplay(kErrSyntax, QStringLiteral("Syntax error"));
        const QString dataText = UtiLib::TrimBlanks(Command.mid(9));
        // The data is decoded into a scratch array, so a faulty line leaves the session's buffer
        // as it was.
        QByteArray bytes(kBufferSize, '\0');
        const qint16 count = UtiLib::HexTextToBytes(dataText, bytes);
        const QChar high = Command.at(5), low = Command.at(6);
        if (!isDecimalDigit(high) || !isDecimalDigit(low))
            kx::Error::raise(kx::errTypeMismatch, QStringLiteral("frmW2TAP"));
        // Digits 2 to 9 are a syntax error, whereas a character that is no digit was a type
        // mismatch above. A count of -1 means the data text could not be decoded.
        if (high > QLatin1Char('1') || low > QLatin1Char('1') || count == -1)
            raiseReplay(kErrSyntax, QStringLiteral("Syntax error"));
        // The first digit is the high bit: "10" gives 2 * 1 + 0 = 2, the index of "10" in the code
        // list.
        const quint8 code = quint8(2 * (high.unicode() - '0') + (low.unicode() - '0'));
        // The whole line is sound: now the buffer takes its bytes.
        m_buffer.replace(qsizetype(0), qsizetype(count), bytes.constData(), qsizetype(count));
        if (keyword == QLatin1String("DTWR[")) {
            DataWrite(code, count);
        } else {
            DataRead(code, count);
            // Compares text, not bytes: the blanks between the bytes must match those in the box
            // as well, while case does not matter.
            if (m_readCheck && panel().DataText().compare(dataText, Qt::CaseInsensitive) != 0)
                raiseReplay(kErrValues, QStringLiteral("Values do not match"));
        }
    } else {
        // The question is asked here and no error is thrown, so the number stays 0 and
        // replayDispatch does not ask a second time.
        Continue = askContinue(QStringLiteral("ERROR: Unknown command '") + Command + QStringLiteral("'") + kCrLf +
                               kDoNotModify)
                       ? rsRun
                       : rsStop;
    }
}

void W2TAPSession::replayDispatch(long number, const QString &description, enumRunStatus &Continue) {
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
    // Bus time-outs, overflows and exceptions of other kinds end here and are shown with their
    // number and own description.
    default:
        text = QStringLiteral("ERROR (%1): ").arg(qint32(number)) + description;
        break;
    }
    // Yes lets the run go on after the failed line; the command is not tried again here.
    Continue = askContinue(text) ? rsRun : rsStop;
}
