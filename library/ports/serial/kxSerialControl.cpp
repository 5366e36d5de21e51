#include "ports/serial/kxSerialControl.h"

#include "kxTextFile.h"
#include "kxError.h"
#include "kxPrompter.h"
#include "kxUserAction.h"

#include <QCollator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kx {

namespace {

const QString kSource = QStringLiteral("MSComm");

// Device paths held open by controls of this process: root bypasses the tty's
// exclusive mode, so the LIN master and the serial panel would otherwise share
// one device without noticing.
QSet<QString> &pathsInUse() {
    static QSet<QString> paths;
    return paths;
}

QString canonicalPath(const QString &path) {
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? path : c;
}

kxSerialControl::LinesFactory &linesFactory() {
    static kxSerialControl::LinesFactory factory;
    return factory;
}

kxSerialControl::TtyIoctl &ttyIoctlSeam() {
    static kxSerialControl::TtyIoctl seam;
    return seam;
}

kxSerialControl::TtyRead &ttyReadSeam() {
    static kxSerialControl::TtyRead seam;
    return seam;
}

kxSerialControl::TtyWrite &ttyWriteSeam() {
    static kxSerialControl::TtyWrite seam;
    return seam;
}

// A call a signal interrupted is made again; one that signals keep
// interrupting is refused (EINTR, errno left so).
template <typename Call>
long madeAgainIfInterrupted(Call call) {
    constexpr int kTries = 8;
    long rc = -1;
    for (int i = 0; i < kTries; ++i) {
        errno = 0;
        rc = call();
        if (rc >= 0 || errno != EINTR)
            break;
    }
    return rc;
}

long ttyIoctl(int fd, unsigned long request, void *arg) {
    const kxSerialControl::TtyIoctl &seam = ttyIoctlSeam();
    return madeAgainIfInterrupted([&]() -> long { return seam ? seam(fd, request, arg) : ::ioctl(fd, request, arg); });
}

long ttyRead(int fd, char *data, long size) {
    const kxSerialControl::TtyRead &seam = ttyReadSeam();
    return madeAgainIfInterrupted(
        [&]() -> long { return seam ? seam(fd, data, size) : long(::read(fd, data, size_t(size))); });
}

long ttyWrite(int fd, const char *data, long size) {
    const kxSerialControl::TtyWrite &seam = ttyWriteSeam();
    return madeAgainIfInterrupted(
        [&]() -> long { return seam ? seam(fd, data, size) : long(::write(fd, data, size_t(size))); });
}

// The line takes nothing more now: not a failure of the call.
bool isFull(int err) { return err == EAGAIN || err == EWOULDBLOCK; }

// The tty's own lines. Each call is one ioctl, whose errno says what a refusal
// means (QSerialPort's own break call would hide it).
class TtyLines final : public SerialLines {
public:
    explicit TtyLines(QSerialPort *port) : m_port(port) {}

    Result setBreak(bool on) override { return call(on ? TIOCSBRK : TIOCCBRK, nullptr); }
    Result setDtr(bool on) override { return setBits(TIOCM_DTR, on); }
    Result setRts(bool on) override { return setBits(TIOCM_RTS, on); }

    Result inputs(Inputs &out) override {
        int bits = 0;
        const Result r = call(TIOCMGET, &bits);
        if (r != Result::Ok)
            return r;
        out.cd = bits & TIOCM_CD;
        out.cts = bits & TIOCM_CTS;
        out.dsr = bits & TIOCM_DSR;
        out.ri = bits & TIOCM_RI;
        return Result::Ok;
    }

    Result counters(Counters &out) override {
        serial_icounter_struct ic{};
        const Result r = call(TIOCGICOUNT, &ic);
        if (r != Result::Ok)
            return r;
        out.brk = quint32(ic.brk);
        out.frame = quint32(ic.frame);
        out.overrun = quint32(ic.overrun);
        out.bufOverrun = quint32(ic.buf_overrun);
        out.parity = quint32(ic.parity);
        return Result::Ok;
    }

private:
    Result setBits(int bit, bool on) { return call(on ? TIOCMBIS : TIOCMBIC, &bit); }
    Result call(unsigned long request, void *arg) {
        // The port object went with its device file.
        if (!m_port)
            return Result::Failed;
        if (ttyIoctl(int(m_port->handle()), request, arg) >= 0)
            return Result::Ok;
        return errno != 0 ? resultOf(errno) : Result::Refused;
    }
    QPointer<QSerialPort> m_port;
};

} // namespace

SerialLines::Result SerialLines::resultOf(int err) {
    switch (err) {
    case 0:
        return Result::Ok;
    // What a tty answers once its device left: a hung-up tty gives EIO to
    // every call, a driver whose device is unplugged ENODEV or ENXIO.
    case EIO:
    case ENXIO:
    case ENODEV:
        return Result::Failed;
    // A driver without the call: a pseudo-terminal for the modem lines, the
    // USB-serial core for a driver without a break, CDC-ACM for a device
    // without the break capability.
    case ENOTTY:
    case EINVAL:
    case EOPNOTSUPP:
        return Result::Unsupported;
    // Busy, not now (EAGAIN), not permitted, interrupted again and again:
    // this call did not happen, the next one may.
    default:
        return Result::Refused;
    }
}

QString serialErrorDescription(long number) {
    switch (number) {
    case comInvalidPropertyValue: return QStringLiteral("Invalid property value");
    case comPortOpen: return QStringLiteral("Operation not valid while the port is opened");
    case comPortInvalid: return QStringLiteral("Invalid port number");
    case comPortAlreadyOpen: return QStringLiteral("Port already open");
    case comBadComm: return QStringLiteral("The hardware is not available (locked by another device)");
    case comNoOpen: return QStringLiteral("The device is not open");
    case comSetCommStateFailed: return QStringLiteral("Could not set comm state");
    case comPortNotOpen: return QStringLiteral("Operation valid only when the port is open");
    default: return Error::runtimeDescription(number);
    }
}

void raiseSerialError(long number) { raiseSerialError(number, kSource); }

void raiseSerialError(long number, const QString &source) {
    throw Error(number, serialErrorDescription(number), source);
}

void showPortNotOpen(const QString &title) {
    if (UserAction::firstNotice(comPortNotOpen))
        prompter().msgBox(QStringLiteral("%1:%2").arg(comPortNotOpen).arg(serialErrorDescription(comPortNotOpen)),
                          vbOKOnly, title);
}

void tellDeviceLost(const QString &description, const QString &title) {
    // The loss says why the port is closed: what the action sends next to it
    // is not told again that the port is not open.
    UserAction::firstNotice(comPortNotOpen);
    prompter().msgBox(description, vbOKOnly | vbExclamation, title);
}

// ---- settings text ----

std::optional<SerialSettings> SerialSettings::parse(const QString &text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    SerialSettings s;
    bool ok = false;
    const QString rate = parts[0].trimmed();
    s.rate = rate.toInt(&ok);
    if (!ok || s.rate <= 0 || rate.startsWith(QLatin1Char('+')))
        return std::nullopt;
    const QString parity = parts[1].trimmed().toUpper();
    if (parity.size() != 1 || !QStringLiteral("NOEMS").contains(parity))
        return std::nullopt;
    s.parity = parity[0];
    s.dataBits = parts[2].trimmed().toInt(&ok);
    if (!ok || s.dataBits < 4 || s.dataBits > 8)
        return std::nullopt;
    s.stopBits = parts[3].trimmed();
    if (s.stopBits != QLatin1String("1") && s.stopBits != QLatin1String("1.5") &&
        s.stopBits != QLatin1String("2"))
        return std::nullopt;
    return s;
}

QString SerialSettings::text() const {
    return QStringLiteral("%1,%2,%3,%4").arg(rate).arg(parity).arg(dataBits).arg(stopBits);
}

bool SerialSettings::supportedHere() const {
    return dataBits >= 5 && stopBits != QLatin1String("1.5");
}

// ---- control ----

kxSerialControl::kxSerialControl(QObject *parent) : QObject(parent) {
    m_settings = *SerialSettings::parse(QStringLiteral("9600,N,8,1"));
}

kxSerialControl::~kxSerialControl() {
    setPortOpen(false);
}

void kxSerialControl::setCommPort(int port) {
    if (PortOpen())
        raiseSerialError(comPortOpen);
    if (port < 1 || port > 99)
        raiseSerialError(comPortInvalid);
    m_commPort = port;
}

QSerialPort *kxSerialControl::port() const {
    return m_port;
}

bool kxSerialControl::PortOpen() const {
    return m_port && m_port->isOpen();
}

void kxSerialControl::requireOpen() const {
    if (!PortOpen())
        raiseSerialError(comPortNotOpen);
}

QStringList kxSerialControl::orderDevicePaths(const QStringList &available) {
    static const QStringList families = {QStringLiteral("/dev/ttyS"), QStringLiteral("/dev/ttyUSB"),
                                         QStringLiteral("/dev/ttyACM")};
    QStringList out;
    for (const QString &family : families) {
        QList<std::pair<int, QString>> found;
        for (const QString &path : available) {
            if (!path.startsWith(family))
                continue;
            bool ok = false;
            const int n = path.mid(family.size()).toInt(&ok);
            if (ok && n >= 0)
                found.append({n, path});
        }
        std::sort(found.begin(), found.end());
        for (const auto &f : found)
            out.append(f.second);
    }
    return out;
}

QString kxSerialControl::devicePathFor(int port) {
    const QByteArray over = qgetenv(QStringLiteral("KXLIB_COM%1").arg(port).toLatin1().constData());
    if (!over.isEmpty())
        return QString::fromLocal8Bit(over);
    if (port < 1)
        return QString();
    // QSerialPortInfo leaves out the ttyS entries without a UART behind them.
    QStringList available;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        available.append(info.systemLocation());
    const QStringList ordered = orderDevicePaths(available);
    return port <= ordered.size() ? ordered[port - 1] : QString();
}

QString kxSerialControl::deviceOf(int port) {
    const QString path = devicePathFor(port);
    return path.isEmpty() ? QString() : canonicalPath(path);
}

bool kxSerialControl::heldInProgram(int port) {
    const QString device = deviceOf(port);
    return !device.isEmpty() && pathsInUse().contains(device);
}

SerialPortChoices &SerialPortChoices::instance() {
    static SerialPortChoices choices;
    return choices;
}

void SerialPortChoices::take(const kxSerialControl &control) {
    if (control.PortOpen())
        emit taken(canonicalPath(control.devicePath()), &control);
}

int SerialPortChoices::kept(int picked, int open) {
    if (picked <= 0 || picked == open)
        return picked;
    return kxSerialControl::heldInProgram(picked) ? 0 : picked;
}

bool SerialPortChoices::names(int port, const QString &device) {
    return port > 0 && !device.isEmpty() && kxSerialControl::deviceOf(port) == device;
}

void kxSerialControl::setPortOpen(bool open) {
    if (!open) {
        if (m_poll)
            m_poll->stop();
        if (m_retry)
            m_retry->stop();
        // The notifiers go with the port object, later: this may run inside one of them.
        for (QSocketNotifier *n : {m_readable.data(), m_writable.data()})
            if (n)
                n->setEnabled(false);
        m_readable = nullptr;
        m_writable = nullptr;
        m_in.clear();
        m_out.clear();
        if (m_port) {
            QSerialPort *p = m_port;
            m_port = nullptr;
            p->disconnect(this);
            if (p->isOpen()) {
                if (m_break && m_lines)
                    m_lines->setBreak(false);
                p->close();
            }
            p->deleteLater();
        }
        if (!m_path.isEmpty())
            pathsInUse().remove(canonicalPath(m_path));
        m_lines.reset();
        m_break = false;
        m_inputsPolled = m_countersPolled = false;
        m_inputsKnown = m_countersKnown = false;
        m_lastLineResult = SerialLines::Result::Ok;
        return;
    }

    if (PortOpen())
        raiseSerialError(comPortAlreadyOpen);
    const QString path = devicePathFor(m_commPort);
    if (path.isEmpty() || !QFileInfo::exists(path))
        raiseSerialError(comPortInvalid);
    const QString key = canonicalPath(path);
    if (pathsInUse().contains(key))
        raiseSerialError(comPortAlreadyOpen);

    auto *p = new QSerialPort(this);
    p->setPortName(path);
    if (!p->open(QIODevice::ReadWrite)) {
        const auto err = p->error();
        const QString detail = p->errorString();
        delete p;
        switch (err) {
        case QSerialPort::DeviceNotFoundError:
            raiseSerialError(comPortInvalid);
        case QSerialPort::OpenError:
            raiseSerialError(comPortAlreadyOpen);
        case QSerialPort::PermissionError:
            // Busy (locked or exclusive) reads as "already open"; a device the
            // user may not open is told apart so the message does not mislead.
            if (QFileInfo(path).isReadable() && QFileInfo(path).isWritable())
                raiseSerialError(comPortAlreadyOpen);
            [[fallthrough]];
        default:
            throw Error(comBadComm,
                        QStringLiteral("%1 (%2: %3)").arg(serialErrorDescription(comBadComm), path, detail),
                        kSource);
        }
    }
    // QSerialPort reads through a notifier of its own, which takes every
    // errno it meets (EAGAIN too) for a loss: the control reads the descriptor
    // itself, and never through the QSerialPort, which would turn it on again.
    for (QSocketNotifier *n : p->findChildren<QSocketNotifier *>())
        n->setEnabled(false);
    m_port = p;
    m_path = path;
    pathsInUse().insert(key);
    m_break = false;
    m_commEvent = 0;
    m_lastLineResult = SerialLines::Result::Ok;

    try {
        applySettings(m_settings);
        // The driver keeps DTR/RTS under the control's members only.
        p->setFlowControl(QSerialPort::NoFlowControl);
        m_lines = m_injected;
        if (!m_lines && linesFactory())
            m_lines = linesFactory()(*this);
        if (!m_lines)
            m_lines = std::make_shared<TtyLines>(p);
        applyOutputLines();
        // A device that is gone as it opens refuses the port; lines it cannot
        // tell are only not polled.
        if (!readLineStates())
            raiseSerialError(comSetCommStateFailed);
    } catch (...) {
        setPortOpen(false);
        throw;
    }
    // What was said about a closed port holds no more.
    UserAction::obstacleGone(comPortNotOpen);

    connect(p, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) { onPortError(int(e)); });
    const int fd = int(p->handle());
    m_readable = new QSocketNotifier(fd, QSocketNotifier::Read, p);
    connect(m_readable, &QSocketNotifier::activated, this, &kxSerialControl::readReceived);
    m_writable = new QSocketNotifier(fd, QSocketNotifier::Write, p);
    m_writable->setEnabled(false);
    connect(m_writable, &QSocketNotifier::activated, this, [this] { writeKept(); });

    if (m_inputsPolled || m_countersPolled) {
        if (!m_poll) {
            m_poll = new QTimer(this);
            m_poll->setInterval(kPollMs);
            connect(m_poll, &QTimer::timeout, this, &kxSerialControl::pollLines);
        }
        m_poll->start();
    }
}

void kxSerialControl::applySettings(const SerialSettings &s) {
    QSerialPort *p = m_port;
    if (!p)
        return;
    const QSerialPort::Parity parity = s.parity == QLatin1Char('O')   ? QSerialPort::OddParity
                                       : s.parity == QLatin1Char('E') ? QSerialPort::EvenParity
                                       : s.parity == QLatin1Char('M') ? QSerialPort::MarkParity
                                       : s.parity == QLatin1Char('S') ? QSerialPort::SpaceParity
                                                                      : QSerialPort::NoParity;
    const auto stop = s.stopBits == QLatin1String("2") ? QSerialPort::TwoStop : QSerialPort::OneStop;
    const bool ok = p->setBaudRate(s.rate) && p->setParity(parity) &&
                    p->setDataBits(QSerialPort::DataBits(s.dataBits)) && p->setStopBits(stop);
    if (!ok) {
        p->clearError();
        raiseSerialError(comInvalidPropertyValue);
    }
}

void kxSerialControl::setSettings(const QString &text) {
    const auto parsed = SerialSettings::parse(text);
    if (!parsed || !parsed->supportedHere())
        raiseSerialError(comInvalidPropertyValue);
    if (PortOpen()) {
        try {
            applySettings(*parsed);
        } catch (...) {
            try {
                applySettings(m_settings);
            } catch (...) {
                // The old settings could not be put back either; the first error is raised.
            }
            throw;
        }
    }
    m_settings = *parsed;
}

void kxSerialControl::setInputMode(int mode) {
    if (mode != comInputModeText && mode != comInputModeBinary)
        raiseSerialError(comInvalidPropertyValue);
    m_inputMode = mode;
}

void kxSerialControl::setRThreshold(int count) {
    if (count < 0)
        raiseSerialError(comInvalidPropertyValue);
    m_rThreshold = count;
    if (PortOpen() && count > 0 && m_in.size() >= count)
        QMetaObject::invokeMethod(this, &kxSerialControl::onReadyRead, Qt::QueuedConnection);
}

void kxSerialControl::applyOutputLines() {
    if (!m_lines)
        return;
    // Only a device that is gone keeps the port from opening; a line it did
    // not set now is set again when its client sets it.
    const auto d = m_lines->setDtr(m_dtr);
    const auto r = m_lines->setRts(m_rts);
    if (d == SerialLines::Result::Failed || r == SerialLines::Result::Failed)
        raiseSerialError(comSetCommStateFailed);
}

void kxSerialControl::setOutputLine(bool &kept, bool on, SerialLines::Result (SerialLines::*set)(bool)) {
    const bool was = kept;
    kept = on;
    m_lastLineResult = SerialLines::Result::Ok;
    if (!PortOpen() || !m_lines)
        return;
    m_lastLineResult = ((*m_lines).*set)(on);
    switch (m_lastLineResult) {
    case SerialLines::Result::Failed:
        loseAndRaise();
    case SerialLines::Result::Refused:
        // The line stays as it was, and the next change is made again.
        kept = was;
        raiseSerialError(comSetCommStateFailed);
    case SerialLines::Result::Ok:
    case SerialLines::Result::Unsupported:
        // A device without the line (a pseudo-terminal) keeps the value only.
        break;
    }
    pollLines();
}

void kxSerialControl::setDTREnable(bool on) { setOutputLine(m_dtr, on, &SerialLines::setDtr); }

void kxSerialControl::setRTSEnable(bool on) { setOutputLine(m_rts, on, &SerialLines::setRts); }

void kxSerialControl::setBreak(bool on) {
    requireOpen();
    const auto r = m_lines ? m_lines->setBreak(on) : SerialLines::Result::Ok;
    m_lastLineResult = r;
    if (r == SerialLines::Result::Failed)
        loseAndRaise();
    // An adapter that cannot make a break is still there: only this call fails.
    if (r != SerialLines::Result::Ok)
        raiseSerialError(comSetCommStateFailed);
    m_break = on;
    // A break is held for a timed span (the LIN break): no handler may run
    // inside it, so the lines are polled when it ends or by the timer.
    if (!on)
        pollLines();
}

void kxSerialControl::Output(const QVariant &data) {
    requireOpen();
    QByteArray bytes;
    if (data.typeId() == QMetaType::QByteArray) {
        bytes = data.toByteArray();
    } else if (data.typeId() == QMetaType::QVariantList) {
        for (const QVariant &v : data.toList()) {
            bool ok = false;
            const int b = v.toInt(&ok);
            if (!ok || b < 0 || b > 255)
                Error::raise(errTypeMismatch, kSource);
            bytes.append(char(b));
        }
    } else {
        bytes = toAnsi(data.toString());
    }
    if (bytes.isEmpty())
        return;
    m_out += bytes;
    writeKept(bytes.size());
}

void kxSerialControl::writeKept(qsizetype callBytes) {
    const bool inCall = callBytes >= 0;
    if (!PortOpen() || !m_writable)
        return;
    const int fd = int(m_port->handle());
    while (!m_out.isEmpty()) {
        const long n = ttyWrite(fd, m_out.constData(), long(m_out.size()));
        if (n > 0) {
            m_out.remove(0, n);
            continue;
        }
        const int err = n < 0 ? errno : EAGAIN;
        if (isFull(err))
            break;
        if (SerialLines::resultOf(err) == SerialLines::Result::Failed) {
            // The device went: the port closes now, and what it kept is lost with it.
            if (inCall)
                loseAndRaise(qt_error_string(err));
            lose(lossText(qt_error_string(err)));
            return;
        }
        m_writable->setEnabled(false);
        if (!inCall) {
            retryLater();
            return;
        }
        // The call fails: its bytes that did not go out are not sent later.
        m_out.chop(qMin(callBytes, m_out.size()));
        if (!m_out.isEmpty())
            retryLater();
        throw Error(comSetCommStateFailed,
                    QStringLiteral("%1 (%2)").arg(serialErrorDescription(comSetCommStateFailed), qt_error_string(err)),
                    kSource);
    }
    m_writable->setEnabled(!m_out.isEmpty());
}

void kxSerialControl::readReceived() {
    if (!PortOpen() || !m_readable)
        return;
    const int fd = int(m_port->handle());
    const qsizetype before = m_in.size();
    char chunk[4096];
    for (;;) {
        const long n = ttyRead(fd, chunk, long(sizeof chunk));
        if (n > 0) {
            m_in.append(chunk, n);
            if (n == long(sizeof chunk))
                continue;
            break;
        }
        const int err = n < 0 ? errno : 0;
        if (err != 0 && !isFull(err)) {
            if (SerialLines::resultOf(err) == SerialLines::Result::Failed) {
                lose(lossText(qt_error_string(err)));
                return;
            }
            // The bytes wait in the driver: read again a poll period later.
            m_readable->setEnabled(false);
            retryLater();
            break;
        }
        if (m_in.size() == before) {
            // Readable with nothing to read: a tty that hung up reads so for ever.
            int gone = 0;
            if (ttyGone(&gone)) {
                lose(lossText(qt_error_string(gone)));
                return;
            }
            m_readable->setEnabled(false);
            retryLater();
        }
        break;
    }
    if (m_in.size() > before)
        onReadyRead();
}

bool kxSerialControl::ttyGone(int *err) {
    if (!m_port)
        return true;
    int waiting = 0;
    if (ttyIoctl(int(m_port->handle()), TIOCINQ, &waiting) >= 0)
        return false;
    if (err)
        *err = errno;
    return SerialLines::resultOf(errno) == SerialLines::Result::Failed;
}

void kxSerialControl::retryLater() {
    if (!m_retry) {
        m_retry = new QTimer(this);
        m_retry->setSingleShot(true);
        m_retry->setInterval(kPollMs);
        connect(m_retry, &QTimer::timeout, this, [this] {
            if (!PortOpen())
                return;
            if (m_readable)
                m_readable->setEnabled(true);
            writeKept();
        });
    }
    if (!m_retry->isActive())
        m_retry->start();
}

QVariant kxSerialControl::Input() {
    requireOpen();
    const QByteArray bytes = std::exchange(m_in, QByteArray());
    if (m_inputMode == comInputModeBinary)
        return bytes;
    return fromAnsi(bytes);
}

int kxSerialControl::InBufferCount() const {
    requireOpen();
    return int(m_in.size());
}

int kxSerialControl::OutBufferCount() const {
    requireOpen();
    return int(m_out.size());
}

bool kxSerialControl::CDHolding() const {
    requireOpen();
    return m_inputsKnown && m_inputs.cd;
}

bool kxSerialControl::CTSHolding() const {
    requireOpen();
    return m_inputsKnown && m_inputs.cts;
}

bool kxSerialControl::DSRHolding() const {
    requireOpen();
    return m_inputsKnown && m_inputs.dsr;
}

void kxSerialControl::setLines(std::shared_ptr<SerialLines> lines) {
    m_injected = std::move(lines);
    if (!PortOpen())
        return;
    m_lines = m_injected ? m_injected : std::make_shared<TtyLines>(m_port.data());
    applyOutputLines();
    if (!readLineStates())
        lose(lossText());
}

bool kxSerialControl::readLineStates() {
    // A line or counter the device did not tell now is read again at the next
    // poll; only one it has not at all is left unpolled.
    SerialLines::Inputs in;
    const auto inputs = m_lines->inputs(in);
    m_inputsPolled = inputs != SerialLines::Result::Unsupported;
    m_inputsKnown = inputs == SerialLines::Result::Ok;
    m_inputs = m_inputsKnown ? in : SerialLines::Inputs();
    SerialLines::Counters c;
    const auto counters = m_lines->counters(c);
    m_countersPolled = counters != SerialLines::Result::Unsupported;
    m_countersKnown = counters == SerialLines::Result::Ok;
    m_counters = m_countersKnown ? c : SerialLines::Counters();
    return inputs != SerialLines::Result::Failed && counters != SerialLines::Result::Failed;
}

void kxSerialControl::setLinesFactory(LinesFactory factory) {
    linesFactory() = std::move(factory);
}

void kxSerialControl::setTtyIoctl(TtyIoctl ioctl) {
    ttyIoctlSeam() = std::move(ioctl);
}

void kxSerialControl::setTtyTransfers(TtyRead read, TtyWrite write) {
    ttyReadSeam() = std::move(read);
    ttyWriteSeam() = std::move(write);
}

void kxSerialControl::raiseEvent(int code) {
    m_commEvent = code;
    emit OnComm();
}

void kxSerialControl::onReadyRead() {
    if (!PortOpen() || m_rThreshold <= 0)
        return;
    if (m_in.size() >= m_rThreshold)
        raiseEvent(comEvReceive);
}

bool kxSerialControl::pollInputs(SerialLines::Result *answer) {
    // Keep a reference: an event handler may close the port (and drop m_lines).
    const std::shared_ptr<SerialLines> lines = m_lines;
    const QPointer<kxSerialControl> self(this);
    SerialLines::Inputs now;
    const auto r = lines->inputs(now);
    if (answer)
        *answer = r;
    if (r == SerialLines::Result::Failed) {
        lose(lossText());
        return false;
    }
    if (r != SerialLines::Result::Ok)
        return true;
    // Lines not known yet read as not holding: what differs from that is a change.
    const SerialLines::Inputs was = m_inputs;
    m_inputs = now;
    m_inputsKnown = true;
    if (now == was)
        return true;
    if (now.cts != was.cts)
        raiseEvent(comEvCTS);
    if (self && PortOpen() && now.dsr != was.dsr)
        raiseEvent(comEvDSR);
    if (self && PortOpen() && now.cd != was.cd)
        raiseEvent(comEvCD);
    if (self && PortOpen() && now.ri && !was.ri)
        raiseEvent(comEvRing);
    return self && PortOpen();
}

SerialLines::Result kxSerialControl::readInputLines() {
    requireOpen();
    auto answer = SerialLines::Result::Ok;
    pollInputs(&answer);
    return answer;
}

void kxSerialControl::pollLines() {
    if (!PortOpen() || !m_lines)
        return;
    // Keep a reference: an event handler may close the port (and drop m_lines).
    const std::shared_ptr<SerialLines> lines = m_lines;
    QPointer<kxSerialControl> self(this);
    if (m_inputsPolled && !pollInputs())
        return;
    if (!self || !PortOpen() || !m_countersPolled)
        return;
    SerialLines::Counters c;
    const auto counted = lines->counters(c);
    if (counted == SerialLines::Result::Failed) {
        lose(lossText());
        return;
    }
    if (counted != SerialLines::Result::Ok)
        return;
    // The counters only grow: the first ones read are where counting starts.
    if (!m_countersKnown) {
        m_counters = c;
        m_countersKnown = true;
        return;
    }
    if (c == m_counters)
        return;
    const SerialLines::Counters was = m_counters;
    m_counters = c;
    const std::pair<quint32 SerialLines::Counters::*, int> codes[] = {
        {&SerialLines::Counters::brk, comEventBreak},
        {&SerialLines::Counters::frame, comEventFrame},
        {&SerialLines::Counters::overrun, comEventOverrun},
        {&SerialLines::Counters::bufOverrun, comEventRxOver},
        {&SerialLines::Counters::parity, comEventRxParity},
    };
    for (const auto &[field, code] : codes) {
        if (!self || !PortOpen())
            return;
        if (c.*field != was.*field)
            raiseEvent(code);
    }
}

QString kxSerialControl::lossText(const QString &detail) const {
    return detail.isEmpty() ? QStringLiteral("The serial device %1 is no longer available.").arg(m_path)
                            : QStringLiteral("The serial device %1 is no longer available (%2).").arg(m_path, detail);
}

void kxSerialControl::loseAndRaise(const QString &detail) {
    lose(lossText(detail));
    raiseSerialError(comPortNotOpen);
}

void kxSerialControl::onPortError(int error) {
    // The QSerialPort's codes lump a full line (EAGAIN) with a device gone
    // (EIO): the driver is asked whether the device is there. Closing from
    // inside the port's own notification is unsafe; that is done on the next
    // pass of the event loop, once.
    if (error == QSerialPort::NoError || m_losing)
        return;
    m_losing = true;
    const QString what = m_port ? m_port->errorString() : QString();
    QMetaObject::invokeMethod(
        this,
        [this, what] {
            m_losing = false;
            if (PortOpen() && ttyGone())
                lose(lossText(what));
        },
        Qt::QueuedConnection);
}

void kxSerialControl::lose(const QString &description) {
    if (!PortOpen())
        return;
    setPortOpen(false);
    emit DeviceLost(description);
}

} // namespace kx
