/*
 * Simulates a GPIB bus in memory: scripted instruments take commands and give replies, and the
 * code under test reaches them through an NI-488.2, a VISA, a device-file or a whole-back-end
 * front. Constructing the bus registers factories for these fronts, and destroying it registers an
 * empty set again. The fronts translate their own calling conventions into the same two steps on
 * an instrument, receive() for a command and then take() for the reply it prepared. They keep
 * their own descriptors or sessions but share the bus's instrument list, call logs and injected
 * faults. A reply exists only after a command that a rule answers, so a read without one ends as a
 * timeout or as missing input.
 */
#include "SimGpibBus.h"

#include "gpib/core/GPIBCoreText.h"
#include "gpib/core/GpibBackEnd.h"

#include "kxTextFile.h"
#include "kxClock.h"
#include "kxError.h"

#include <QRegularExpression>

namespace kx::sim {

using namespace kx::gpib;

namespace {

constexpr int CMPL = 0x0100;
constexpr qint32 VI_ERROR_INV_FMT = qint32(0xBFFF0038u);
constexpr qint32 VI_ERROR_NLISTENERS = qint32(0xBFFF005Fu);
constexpr qint32 VI_ERROR_INV_OBJECT = qint32(0xBFFF000Eu);
// viFindNext ignores the handle it is given, so there is one search at a time and this value is
// never checked.
constexpr quint32 kFindList = 77;

// Drops trailing blanks and line ends, so "X?\r\n" and "X?" compare equal. Leading blanks and tabs
// stay and count in a comparison.
QByteArray stripped(QByteArray c) {
    while (!c.isEmpty() && (c.endsWith(' ') || c.endsWith('\n') || c.endsWith('\r')))
        c.chop(1);
    return c;
}

// Time passes on the clock in force while an instrument works; events run meanwhile.
void charge(int ms) {
    // The condition is never true, so only the time limit ends the wait. Zero or a negative time
    // skips the wait, and with it the event processing.
    if (ms > 0)
        kx::waitUntil([] { return false; }, ms);
}

int faultKey(SimGpibBus::Op op) { return int(op); }

// The failure of a library that is missing (53) or cannot be loaded (48).
Error loadFailure(long number, const char *file) {
    const QString name = QLatin1String(file);
    // Any number other than errFileNotFound gets the DLL wording, with the number itself passed on
    // unchanged.
    return Error(number, number == errFileNotFound ? QStringLiteral("File not found: ") + name
                                                   : QStringLiteral("Error in loading DLL ") + name,
                 QStringLiteral("GPIB"));
}

} // namespace

// ---- Instrument ----------------------------------------------------------------------

SimGpibInstrument &SimGpibInstrument::reply(const QByteArray &command, const QByteArray &answer, int delayMs) {
    // Stored stripped because receive() strips what arrives; a line end left in here would keep
    // the rule from ever matching.
    m_rules.append({Rule::Exact, stripped(command), answer, {}, delayMs});
    return *this;
}

SimGpibInstrument &SimGpibInstrument::replyPrefix(const QByteArray &prefix, const QByteArray &answer, int delayMs) {
    // The prefix is kept as given, while the arriving command loses its trailing blanks: "V "
    // matches "V 5" but not "V " sent alone.
    m_rules.append({Rule::Prefix, prefix, answer, {}, delayMs});
    return *this;
}

// The responder sees the stripped command. It declines by returning a null QByteArray, which lets
// later rules try.
SimGpibInstrument &SimGpibInstrument::replyWith(Responder responder, int delayMs) {
    m_rules.append({Rule::Function, {}, {}, std::move(responder), delayMs});
    return *this;
}

void SimGpibInstrument::receive(const QByteArray &bytes) {
    // The log keeps the raw bytes, line end included; only the matching below uses the stripped
    // form.
    m_received.append(bytes);
    // A new command discards a reply nobody read, as instruments do.
    m_output.clear();
    const QByteArray cmd = stripped(bytes);
    // Rules are tried in the order they were added and the first one with an answer wins, so a
    // general rule added early hides a specific one added later. If none answers, the output stays
    // empty and the next take() fails.
    for (const Rule &r : m_rules) {
        QByteArray answer;
        if (r.kind == Rule::Exact && cmd == r.command)
            answer = r.answer;
        else if (r.kind == Rule::Prefix && cmd.startsWith(r.command))
            answer = r.answer;
        else if (r.kind == Rule::Function)
            answer = r.responder(cmd);
        // Tests for null, not empty: an empty but non-null answer also ends the search and leaves
        // nothing to read.
        if (!answer.isNull()) {
            m_output = answer;
            m_pendingDelayMs = r.delayMs;
            return;
        }
    }
}

// Hands out the next piece of the reply. With "ABCDEF" waiting and a count of 4, the first call
// gives "ABCD" with end false, the second "EF" with end true, and a third returns false.
bool SimGpibInstrument::take(int count, QByteArray &out, bool *end) {
    // Time is charged before the output is looked at, so a read that finds nothing costs time too.
    // The rule's own delay is paid once per reply, the instrument's response time for each piece.
    charge(m_responseMs + m_pendingDelayMs);
    m_pendingDelayMs = 0;
    out.clear();
    *end = false;
    if (m_output.isEmpty())
        return false;
    // A negative count is treated as 0, which takes nothing yet still returns true, with end false
    // because the reply is still waiting.
    out = m_output.left(qMax(count, 0));
    m_output.remove(0, out.size());
    *end = m_output.isEmpty();
    return true;
}

// ---- NI-488.2 -----------------------------------------------------------------------------

class SimNi final : public NiApi {
public:
    explicit SimNi(SimGpibBus &bus) : m_bus(bus) {}

    void SendIFC(int board) override {
        m_bus.niCalls << QStringLiteral("SendIFC(%1)").arg(board);
        // Zero is a real iberr code (EDVR), so "no failure" has to be a negative value here.
        if (m_bus.m_sendIfcError >= 0)
            fail(m_bus.m_sendIfcError);
        else
            ok();
    }
    void ResetSys(int board, const QList<quint16> &addressList) override {
        QStringList a;
        for (quint16 v : addressList)
            a << QString::number(v);
        m_bus.niCalls << QStringLiteral("ResetSys(%1, [%2])").arg(board).arg(a.join(QStringLiteral(", ")));
        ok();
    }
    // Opens by address without looking for an instrument there; an empty address shows up later,
    // as ENOL on a write or clear and as EABO on a read. The secondary address, timeout and end
    // settings are only logged.
    int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) override {
        m_bus.niCalls << QStringLiteral("ibdev(%1, %2, %3, %4, %5, %6)").arg(board).arg(pad).arg(sad).arg(tmo).arg(eot).arg(eos);
        long code = 0;
        if (m_bus.takeFault(m_bus.m_niFaults, faultKey(SimGpibBus::Op::Open), &code))
            return fail(int(code)), -1;
        // Only board 0 exists for this call, and primary addresses run from 0 to 30. The comma
        // expression sets the error status first and then returns -1 as the descriptor.
        if (board != 0 || pad < 0 || pad > 30)
            return fail(EARG), -1;
        // Descriptors count up and are not reused, so one that was closed stays invalid, and
        // opening the same address twice gives two independent descriptors.
        const int ud = m_nextUd++;
        m_devices[ud] = pad;
        ok();
        return ud;
    }
    int ibclr(int ud) override {
        m_bus.niCalls << QStringLiteral("ibclr(%1)").arg(ud);
        SimGpibInstrument *i = nullptr;
        if (!check(ud, SimGpibBus::Op::Clear, &i))
            return m_sta;
        // check() succeeds for a valid descriptor even when no instrument sits at its address,
        // hence the null test.
        if (!i || !i->listening())
            return fail(ENOL);
        i->clearOutput();
        return ok();
    }
    int ibwrt(int ud, const QByteArray &data) override {
        m_bus.niCalls << QStringLiteral("ibwrt(%1, %2)").arg(ud).arg(QString::fromLatin1(data));
        SimGpibInstrument *i = nullptr;
        if (!check(ud, SimGpibBus::Op::Write, &i))
            return m_sta;
        if (!i || !i->listening())
            return fail(ENOL);
        i->receive(data);
        // ok() leaves the count alone, whereas fail() sets it to zero.
        m_cnt = data.size();
        return ok();
    }
    int ibrd(int ud, QByteArray &buffer, int count) override {
        m_bus.niCalls << QStringLiteral("ibrd(%1, %2)").arg(ud).arg(count);
        buffer.clear();
        SimGpibInstrument *i = nullptr;
        if (!check(ud, SimGpibBus::Op::Read, &i))
            return m_sta;
        bool end = false;
        // No instrument and no reply look the same to the caller: both end as EABO with the TIMO
        // bit added to ERR.
        if (!i || !i->take(count, buffer, &end)) {
            fail(EABO);
            return m_sta |= TIMO;
        }
        m_cnt = buffer.size();
        // END is set only once the last byte has been handed out, so a caller can tell a full
        // buffer from a finished reply.
        m_sta = CMPL | (end ? END : 0);
        m_err = 0;
        return m_sta;
    }
    int ibonl(int ud, int v) override {
        m_bus.niCalls << QStringLiteral("ibonl(%1, %2)").arg(ud).arg(v);
        long code = 0;
        // Descriptor 0 is exempt, so a call on it neither fails nor uses up a fault meant for
        // closing a device.
        if (ud != 0 && m_bus.takeFault(m_bus.m_niFaults, faultKey(SimGpibBus::Op::Close), &code))
            return fail(int(code));
        // After this, calls on the descriptor fail with EDVR. A nonzero v leaves the device open.
        if (ud != 0 && v == 0)
            m_devices.remove(ud);
        return ok();
    }

    int ibsta() const override { return m_sta; }
    int iberr() const override { return m_err; }
    int ibcnt() const override { return int(m_cnt); }
    qint64 ibcntl() const override { return m_cnt; }

private:
    int ok() {
        m_sta = CMPL;
        m_err = 0;
        return m_sta;
    }
    // Returns the status word so that callers can pass it straight on as their own result.
    int fail(int iberr) {
        m_sta = ERR;
        m_err = iberr;
        m_cnt = 0;
        return m_sta;
    }
    // Applies a pending fault and resolves the descriptor; false when the call failed.
    bool check(int ud, SimGpibBus::Op op, SimGpibInstrument **instrument) {
        // The fault comes before the descriptor test, so it is reported and counted down even for
        // an unknown descriptor.
        long code = 0;
        if (m_bus.takeFault(m_bus.m_niFaults, faultKey(op), &code)) {
            fail(int(code));
            return false;
        }
        if (!m_devices.contains(ud)) {
            fail(EDVR);
            return false;
        }
        *instrument = m_bus.find(m_devices.value(ud));
        // True means only that the descriptor is known; the instrument pointer may still be null.
        return true;
    }

    SimGpibBus &m_bus;
    QMap<int, int> m_devices;  // descriptor -> primary address
    int m_nextUd = 32;
    int m_sta = 0;
    int m_err = 0;
    qint64 m_cnt = 0;
};

// ---- VISA ---------------------------------------------------------------------------------

class SimVisa final : public VisaApi {
public:
    explicit SimVisa(SimGpibBus &bus) : m_bus(bus) {}

    qint32 viOpenDefaultRM(quint32 *rm) override {
        m_bus.visaCalls << QStringLiteral("viOpenDefaultRM");
        // VISA errors are negative and warnings positive, so only a negative status makes the call
        // fail.
        if (m_bus.m_openRMStatus < 0) {
            *rm = 0;
            return m_bus.m_openRMStatus;
        }
        *rm = 1;
        return VI_SUCCESS;
    }
    // The injected text is given only for the injected status. Others are printed as eight hex
    // digits; the unsigned cast turns VI_ERROR_NLISTENERS into "0xbfff005f".
    qint32 viStatusDesc(quint32, qint32 status, QString *description) override {
        *description = status == m_bus.m_openRMStatus && !m_bus.m_openRMText.isEmpty()
            ? m_bus.m_openRMText
            : QStringLiteral("VISA status 0x%1").arg(quint32(status), 8, 16, QLatin1Char('0'));
        return VI_SUCCESS;
    }
    qint32 viFindRsrc(quint32, const QByteArray &expression, quint32 *findList, quint32 *count,
                      QByteArray *description) override {
        m_bus.visaCalls << QStringLiteral("viFindRsrc(%1)").arg(QString::fromLatin1(expression));
        // The expression is logged but does not filter: every instrument on the bus is listed. The
        // count is taken before the first entry is removed, so it includes the one returned here;
        // viFindNext hands out the rest.
        m_found.clear();
        for (const auto &i : m_bus.m_instruments)
            m_found << QStringLiteral("GPIB%1::%2::INSTR").arg(i->board()).arg(i->address()).toLatin1();
        *findList = kFindList;
        *count = quint32(m_found.size());
        description->clear();
        if (m_found.isEmpty())
            return VI_ERROR_RSRC_NFOUND;
        *description = m_found.takeFirst();
        return VI_SUCCESS;
    }
    qint32 viFindNext(quint32, QByteArray *description) override {
        description->clear();
        if (m_found.isEmpty())
            return VI_ERROR_RSRC_NFOUND;
        *description = m_found.takeFirst();
        return VI_SUCCESS;
    }
    qint32 viOpen(quint32, const QByteArray &resource, quint32 accessMode, quint32 timeout, quint32 *vi) override {
        m_bus.visaCalls << QStringLiteral("viOpen(%1, %2, %3)").arg(QString::fromLatin1(resource)).arg(accessMode).arg(timeout);
        *vi = 0;
        long code = 0;
        if (m_bus.takeFault(m_bus.m_visaFaults, faultKey(SimGpibBus::Op::Open), &code))
            return qint32(code);
        // Only this plain form passes. A resource with a secondary address, such as
        // "GPIB0::5::1::INSTR", gives seven parts and is reported as not found.
        const QList<QByteArray> parts = resource.split(':');
        // "GPIB0::5::INSTR" splits into GPIB0, "", 5, "", INSTR.
        if (parts.size() != 5 || parts[0] != "GPIB0" || parts[4] != "INSTR")
            return VI_ERROR_RSRC_NFOUND;
        bool ok = false;
        const int adr = parts[2].toInt(&ok);
        // Unlike ibdev, opening fails at once when no instrument has this address.
        if (!ok || !m_bus.find(adr, 0))
            return VI_ERROR_RSRC_NFOUND;
        *vi = m_nextSession++;
        m_sessions[*vi] = adr;
        return VI_SUCCESS;
    }
    qint32 viClose(quint32 object) override {
        m_bus.visaCalls << QStringLiteral("viClose(%1)").arg(object);
        // Removing an unknown handle does nothing, so closing the resource manager (handle 1)
        // succeeds as well.
        m_sessions.remove(object);
        return VI_SUCCESS;
    }
    qint32 viPrintf(quint32 vi, const QByteArray &format, const QByteArray &argument) override {
        m_bus.visaCalls << QStringLiteral("viPrintf(%1, %2)").arg(QString::fromLatin1(format), QString::fromLatin1(argument));
        long code = 0;
        if (m_bus.takeFault(m_bus.m_visaFaults, faultKey(SimGpibBus::Op::Write), &code))
            return qint32(code);
        // The one format this bus understands is a line with one text argument;
        // "%s" stops at a NUL, as C's formatting does.
        if (format != "%s\n")
            return VI_ERROR_INV_FMT;
        // Checks run in a fixed order: injected fault, format, session, then listening. The first
        // that fails decides the status.
        SimGpibInstrument *i = instrumentOf(vi);
        if (!i)
            return VI_ERROR_INV_OBJECT;
        if (!i->listening())
            return VI_ERROR_NLISTENERS;
        i->receive(QByteArray(argument.constData()) + '\n');
        return VI_SUCCESS;
    }
    qint32 viRead(quint32 vi, QByteArray &buffer, quint32 count) override {
        m_bus.visaCalls << QStringLiteral("viRead(%1, %2)").arg(vi).arg(count);
        buffer.clear();
        long code = 0;
        if (m_bus.takeFault(m_bus.m_visaFaults, faultKey(SimGpibBus::Op::Read), &code))
            return qint32(code);
        SimGpibInstrument *i = instrumentOf(vi);
        if (!i)
            return VI_ERROR_INV_OBJECT;
        bool end = false;
        if (!i->take(int(count), buffer, &end))
            return VI_ERROR_TMO;
        // VI_SUCCESS_MAX_CNT tells the caller that the buffer filled up and more of the reply is
        // waiting.
        return end ? VI_SUCCESS : VI_SUCCESS_MAX_CNT;
    }

private:
    SimGpibInstrument *instrumentOf(quint32 vi) {
        // The session holds an address rather than a pointer, so the instrument is looked up anew
        // on each call.
        return m_sessions.contains(vi) ? m_bus.find(m_sessions.value(vi), 0) : nullptr;
    }

    SimGpibBus &m_bus;
    QList<QByteArray> m_found;
    QMap<quint32, int> m_sessions;
    // Sessions start well above the resource manager's handle 1, so the two cannot be confused in
    // viClose.
    quint32 m_nextSession = 1000;
};

// ---- The device file ---------------------------------------------------------------------

class SimDeviceFile final : public DeviceFileApi {
public:
    explicit SimDeviceFile(SimGpibBus &bus) : m_bus(bus) {}

    bool platformIsWin9x() const override { return m_bus.m_win9x; }
    void open(const QString &name, bool forOutput) override {
        long code = 0;
        if (m_bus.takeFault(m_bus.m_fileFaults, 0, &code))
            throw Error(code, Error::runtimeDescription(code), name);
        // The open flag lives in the bus, so a second device-file object cannot open the file
        // while the first has it open.
        if (m_bus.m_fileOpen)
            throw Error(55, QStringLiteral("File already open"), name);
        if (name.compare(QLatin1String("GPIB0"), Qt::CaseInsensitive) != 0)
            Error::raise(errFileNotFound, name);
        m_bus.m_fileOpen = true;
        m_output = forOutput;
    }
    void printLine(const QString &line) override {
        if (!m_bus.m_fileOpen || !m_output)
            Error::raise(errBadFileNameOrNumber, QStringLiteral("GPIB0"));
        if (m_bus.m_printError && line.startsWith(m_bus.m_printPrefix)) {
            const long code = m_bus.m_printError;
            // Cleared before the throw, so the failure happens once and a retry of the same line
            // gets through. The failing line is neither logged nor acted on.
            m_bus.m_printError = 0;
            throw Error(code, Error::runtimeDescription(code), QStringLiteral("GPIB0"));
        }
        m_bus.fileLines << line;
        interpret(line);
    }
    // Returns the text up to the first line end and drops the rest. For "12,5\r\n" this gives
    // "12,5", while input() stops at the comma too and gives "12".
    QString lineInput() override {
        const QString all = pendingInput();
        qsizetype end = all.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
        return end < 0 ? all : all.left(end);
    }
    QString input() override {
        const QString all = pendingInput();
        qsizetype end = all.indexOf(QRegularExpression(QStringLiteral("[,\r\n]")));
        return (end < 0 ? all : all.left(end)).trimmed();
    }
    // Leaves the pending reply in place, so a reply fetched by ENTER while open for output can be
    // read after reopening this same object for input.
    void close() override { m_bus.m_fileOpen = false; }

private:
    // The driver acts on the bus commands it is given.
    void interpret(const QString &line) {
        // "OUTPUT 5;X?" gives the word OUTPUT, address 5 and, after the first semicolon, the
        // command "X?". Words not handled below, and OUTPUT to an empty address, have no effect.
        const QString word = line.section(QLatin1Char(' '), 0, 0).toUpper();
        const int adr = line.section(QLatin1Char(' '), 1, 1).section(QLatin1Char(';'), 0, 0).toInt();
        SimGpibInstrument *i = m_bus.find(adr, 0);
        if (word == QLatin1String("OUTPUT") && i) {
            const qsizetype semi = line.indexOf(QLatin1Char(';'));
            i->receive(kx::toAnsi(line.mid(semi + 1)));
        } else if (word == QLatin1String("ENTER")) {
            // ENTER collects the whole reply now, so the response time passes while the line is
            // printed and not when the input is read.
            m_pending.clear();
            bool end = false;
            QByteArray part;
            while (i && i->take(1024, part, &end)) {
                m_pending += part;
                // Without this stop, the loop would call take() once more on an empty output and
                // be charged the response time again.
                if (end)
                    break;
            }
            m_hasInput = i && !m_pending.isEmpty();
        } else if (word == QLatin1String("SPOLL")) {
            // A present instrument answers with status 0; an absent one leaves no input, so the
            // following read raises errInputPastEnd.
            m_pending = i ? QByteArrayLiteral("0\r\n") : QByteArray();
            m_hasInput = i != nullptr;
        }
    }
    QString pendingInput() {
        if (!m_bus.m_fileOpen || m_output)
            Error::raise(errBadFileNameOrNumber, QStringLiteral("GPIB0"));
        if (!m_hasInput)
            Error::raise(errInputPastEnd, QStringLiteral("GPIB0"));
        // One ENTER or SPOLL serves one read; a second read without a new command raises
        // errInputPastEnd.
        m_hasInput = false;
        return kx::fromAnsi(m_pending);
    }

    SimGpibBus &m_bus;
    bool m_output = false;
    bool m_hasInput = false;
    QByteArray m_pending;
};

// ---- The bus as a whole back end --------------------------------------------------------------

// Instruments reached with no library under the core: a command is received,
// a reply taken in pieces up to its end, each charged its response time.
class SimWholeBackEnd final : public GpibBackEnd {
public:
    SimWholeBackEnd(SimGpibBus &bus, enumGPIBSupportType kind, clsGPIBCore &core)
        : GpibBackEnd(core), m_bus(bus), m_kind(kind) {}

    enumGPIBSupportType kind() const override { return m_kind; }
    QString initialise() override { return QStringLiteral("> Card initialized - simulated bus"); }
    void open(qint16 adr, const QString &comment) override {
        log(QStringLiteral("> GPIBopen :") + blankLed(adr) + QStringLiteral(" [") + comment + ']');
    }
    void close(qint16 adr) override { log(QStringLiteral("> GPIBclose :") + blankLed(adr)); }

    // Sends the command and collects its reply in one call. With nobody listening the result is an
    // empty string, and the core's open and close still run as a pair.
    QString read(qint16 adr, const QString &cmd) override {
        m_core.GPIBOpen(adr, QString(), true);
        QByteArray reply;
        if (SimGpibInstrument *i = listener(adr)) {
            i->receive(kx::toAnsi(cmd));
            log(QStringLiteral("> GPIBwrite (") + blankLed(adr) + QStringLiteral("):") + cmd);
            bool end = false;
            QByteArray chunk;
            // Testing end first avoids a further, charged take() after the last piece. A take()
            // that fails ends the loop with whatever has been collected.
            while (!end && i->take(1024, chunk, &end))
                reply += chunk;
            log(QStringLiteral("> GPIBRead (") + blankLed(adr) + QStringLiteral("):") + kx::fromAnsi(reply));
        }
        m_core.GPIBClose(adr, true);
        return withoutLineEnds(kx::fromAnsi(reply));
    }

    // The result says whether an instrument was listening, not whether any of its rules knew the
    // command.
    bool write(qint16 adr, const QString &cmd) override {
        m_core.GPIBOpen(adr, QString(), true);
        SimGpibInstrument *i = listener(adr);
        if (i) {
            i->receive(kx::toAnsi(cmd));
            log(QStringLiteral("> GPIBwrite (") + blankLed(adr) + QStringLiteral("): ") + cmd);
        }
        m_core.GPIBClose(adr, true);
        return i != nullptr;
    }

private:
    SimGpibInstrument *listener(qint16 adr) {
        SimGpibInstrument *i = m_bus.find(adr);
        return i && i->listening() ? i : nullptr;
    }

    SimGpibBus &m_bus;
    enumGPIBSupportType m_kind;
};

// ---- The bus --------------------------------------------------------------------------------

SimGpibBus::SimGpibBus() {
    // The factories hold a pointer to this bus and read its settings when they are called, so load
    // failures set after construction still count.
    BackEnds b;
    b.ni = [this]() -> std::unique_ptr<NiApi> {
        if (m_loadFailures.contains(int(Layer::NI)))
            throw loadFailure(m_loadFailures.value(int(Layer::NI)), kNiLibraryFile);
        return std::make_unique<SimNi>(*this);
    };
    b.visa = [this]() -> std::unique_ptr<VisaApi> {
        if (m_loadFailures.contains(int(Layer::VISA)))
            throw loadFailure(m_loadFailures.value(int(Layer::VISA)), kVisaLibraryFile);
        return std::make_unique<SimVisa>(*this);
    };
    b.deviceFile = [this]() -> std::unique_ptr<DeviceFileApi> {
        if (m_loadFailures.contains(int(Layer::DeviceFile)))
            throw loadFailure(m_loadFailures.value(int(Layer::DeviceFile)), "GPIB0");
        return std::make_unique<SimDeviceFile>(*this);
    };
    b.whole = [this](enumGPIBSupportType kind, clsGPIBCore &core) -> std::unique_ptr<GpibBackEnd> {
        // A null result says that this bus offers no whole back end for the request.
        if (!m_wholeBackEnd)
            return nullptr;
        return std::make_unique<SimWholeBackEnd>(*this, kind, core);
    };
    setGpibBackEnds(std::move(b));
}

// Withdraws the factories, which would otherwise point to a destroyed bus. API objects made
// earlier hold a reference to the bus and must not be used after this.
SimGpibBus::~SimGpibBus() { setGpibBackEnds({}); }

// Finds or creates, so repeated calls with the same address and board add rules to one instrument.
// Instruments are held by pointer, so a returned reference stays valid when more are added.
SimGpibInstrument &SimGpibBus::instrument(int address, int board) {
    if (SimGpibInstrument *i = find(address, board))
        return *i;
    m_instruments.push_back(std::make_unique<SimGpibInstrument>(address, board));
    return *m_instruments.back();
}

SimGpibInstrument *SimGpibBus::find(int address, int board) {
    for (const auto &i : m_instruments)
        if (i->address() == address && i->board() == board)
            return i.get();
    return nullptr;
}

// Number 0 lifts the failure again.
void SimGpibBus::failLoad(Layer layer, long number) {
    if (number == 0)
        m_loadFailures.remove(int(layer));
    else
        m_loadFailures[int(layer)] = number;
}

// Replaces any fault still pending for the same operation; the counts do not add up.
void SimGpibBus::niFail(Op op, int iberr, int times) { m_niFaults[int(op)] = {iberr, times}; }

void SimGpibBus::visaFail(Op op, qint32 status, int times) { m_visaFaults[int(op)] = {status, times}; }

// Not counted down: the status applies to each call until it is set again.
void SimGpibBus::visaFailOpenDefaultRM(qint32 status, const QString &text) {
    m_openRMStatus = status;
    m_openRMText = text;
}

// The device file has faults for opening only, hence the single key 0.
void SimGpibBus::fileFailOpen(long number, int times) { m_fileFaults[0] = {number, times}; }

void SimGpibBus::fileFailPrint(long number, const QString &linePrefix) {
    m_printError = number;
    m_printPrefix = linePrefix;
}

// Empties the logs only; instruments, their rules and pending faults stay.
void SimGpibBus::clearCalls() {
    niCalls.clear();
    visaCalls.clear();
    fileLines.clear();
}

// Uses up one occurrence of a fault. With times 2, two calls return true, the second removes the
// entry, and the third returns false. The code is written only when the result is true.
bool SimGpibBus::takeFault(QMap<int, Fault> &faults, int key, long *code) {
    auto it = faults.find(key);
    if (it == faults.end() || it->times <= 0)
        return false;
    *code = it->code;
    if (--it->times == 0)
        faults.erase(it);
    return true;
}

} // namespace kx::sim
