#pragma once
// The serial-port control: one port over QSerialPort with the members the
// serial panel and the LIN master rely on (CommPort, PortOpen, Settings,
// InputMode, RThreshold, DTREnable, RTSEnable, Break, Output, Input, the
// holding states of CD, CTS and DSR, and OnComm with its event codes).
//
// Port n is a device path: the environment variable KXLIB_COM<n> when set,
// otherwise the n-th of the serial devices /dev/ttyS*, /dev/ttyUSB*,
// /dev/ttyACM* (in that order, numbers in numeric order). Modem-line changes
// and line errors are polled and raised as OnComm codes. A device that
// vanishes while open closes the port and raises DeviceLost once: a read, a
// write, a poll or a change of a line (DTR, RTS, break) that the driver
// answers with an error of a device that is gone (SerialLines::resultOf), or
// a tty that hung up; the call that met it raises 8018, as the port is closed
// then. Any other answer counts for that call alone and leaves the port open:
// an interrupted call is made again, bytes the line cannot take yet are kept
// and go out in order as it takes them, a call the driver refuses (an adapter
// without a break, a pseudo-terminal without modem lines) fails alone.
//
// Errors are kx::Error with the control's numbers (SerialError) and texts.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QSerialPort;
class QSocketNotifier;
class QTimer;

namespace kx {

// Event codes of OnComm (read back through CommEvent()).
enum SerialEventCode : int {
    comEvSend = 1,
    comEvReceive = 2,
    comEvCTS = 3,
    comEvDSR = 4,
    comEvCD = 5,
    comEvRing = 6,
    comEvEOF = 7,
    comEventBreak = 1001,
    comEventFrame = 1004,
    comEventOverrun = 1006,
    comEventRxOver = 1008,
    comEventRxParity = 1009,
    comEventTxFull = 1010,
    comEventDCB = 1011,
};

// Error numbers the control raises.
enum SerialError : long {
    comInvalidPropertyValue = 380,   // a settings text the port cannot take
    comPortOpen = 8000,              // operation not valid while the port is open
    comPortInvalid = 8002,           // no device for this port number
    comPortAlreadyOpen = 8005,       // held by another program (or by this control)
    comBadComm = 8010,               // the device cannot be opened
    comNoOpen = 8012,                // the device is not open
    comSetCommStateFailed = 8015,
    comPortNotOpen = 8018,           // operation valid only when the port is open
};

// The control's description of one of its error numbers.
QString serialErrorDescription(long number);
// Throws kx::Error(number, description, "MSComm").
[[noreturn]] void raiseSerialError(long number);
// The same error raised by a user of the port, which names itself as source.
[[noreturn]] void raiseSerialError(long number, const QString &source);
// The message box of a frame that found no open port, "8018:Operation valid
// only when the port is open", titled with the client that met it (the bus
// masters give their panel's caption) and shown once per user action
// (kxUserAction.h): a click whose frames all meet the closed port says so once.
void showPortNotOpen(const QString &title = QString());
// The box of a client whose device went (DeviceLost): the loss said once,
// which also stands for the closed port the rest of the user's action meets.
void tellDeviceLost(const QString &description, const QString &title);

// Line settings as the "rate,P,d,s" text ("19200,N,8,1").
struct SerialSettings {
    int rate = 9600;
    QChar parity = QLatin1Char('N');   // N O E M S
    int dataBits = 8;                  // 4..8
    QString stopBits = QStringLiteral("1");  // "1", "1.5", "2"

    // Parses a settings text; nullopt when it is not of the form above.
    static std::optional<SerialSettings> parse(const QString &text);
    QString text() const;
    // Whether a Linux tty can take these (no 4 data bits, no 1.5 stop bits).
    bool supportedHere() const;
};

// The modem lines, break and line-error counters of an open port. The real
// one works on the tty; tests put a fake in its place for the lines a
// pseudo-terminal lacks.
class SerialLines {
public:
    struct Inputs {
        bool cd = false, cts = false, dsr = false, ri = false;
        bool operator==(const Inputs &) const = default;
    };
    // Line-error counters of the driver (they only grow).
    struct Counters {
        quint32 brk = 0, frame = 0, overrun = 0, bufOverrun = 0, parity = 0;
        bool operator==(const Counters &) const = default;
    };
    // Failed: the device is gone. Unsupported: it has no such line or call,
    // and says so at every call. Refused: it is there and did not do this call,
    // for another reason (busy, not now, not permitted, interrupted again and again).
    enum class Result { Ok, Unsupported, Refused, Failed };
    // What a call that the tty driver answered with this errno means; the one
    // rule for every call of the real tty: its lines, reads and writes (0 is Ok).
    static Result resultOf(int err);

    virtual ~SerialLines() = default;
    virtual Result setBreak(bool on) = 0;
    virtual Result setDtr(bool on) = 0;
    virtual Result setRts(bool on) = 0;
    virtual Result inputs(Inputs &out) = 0;
    virtual Result counters(Counters &out) = 0;
};

class kxSerialControl : public QObject {
    Q_OBJECT
    // Hosts that hold the control only as a QObject set and read these by name.
    Q_PROPERTY(int CommPort READ CommPort WRITE setCommPort)
    Q_PROPERTY(bool PortOpen READ PortOpen WRITE setPortOpen)
    Q_PROPERTY(QString Settings READ Settings WRITE setSettings)
    Q_PROPERTY(int InputMode READ InputMode WRITE setInputMode)
    Q_PROPERTY(int RThreshold READ RThreshold WRITE setRThreshold)
    Q_PROPERTY(bool DTREnable READ DTREnable WRITE setDTREnable)
    Q_PROPERTY(bool RTSEnable READ RTSEnable WRITE setRTSEnable)
    Q_PROPERTY(bool Break READ Break WRITE setBreak)
    Q_PROPERTY(bool CDHolding READ CDHolding)
    Q_PROPERTY(bool CTSHolding READ CTSHolding)
    Q_PROPERTY(bool DSRHolding READ DSRHolding)
    Q_PROPERTY(int CommEvent READ CommEvent)

public:
    enum InputModeValue { comInputModeText = 0, comInputModeBinary = 1 };

    explicit kxSerialControl(QObject *parent = nullptr);
    ~kxSerialControl() override;

    // Port number (1..99); 8000 while the port is open, 8002 out of range.
    int CommPort() const { return m_commPort; }
    void setCommPort(int port);

    // Opening: 8005 when already open or held by another program, 8002 when
    // there is no device for CommPort, 380 when the device refuses the settings,
    // 8015 when its lines tell it is gone (the port stays closed). Closing never fails.
    bool PortOpen() const;
    void setPortOpen(bool open);

    // "rate,P,d,s". 380 for a text that is malformed or that Linux cannot do, or
    // (while open) that the device refuses; the old settings stay in force.
    QString Settings() const { return m_settings.text(); }
    void setSettings(const QString &text);

    // 0: Input gives text; 1: Input gives bytes (QByteArray).
    int InputMode() const { return m_inputMode; }
    void setInputMode(int mode);
    // OnComm(2) once at least this many bytes wait; 0 = no receive events.
    int RThreshold() const { return m_rThreshold; }
    void setRThreshold(int count);

    // Output lines: may be set while closed (applied on opening). While open,
    // a change reads the input lines at once, so a line wired back to an input
    // (a bit-banged bus) is seen without waiting for the next poll. A device
    // without the line keeps the value only; one that refuses the change
    // otherwise raises 8015 and keeps the line as it was; one that is gone
    // closes the port (DeviceLost, then 8018).
    bool DTREnable() const { return m_dtr; }
    void setDTREnable(bool on);
    bool RTSEnable() const { return m_rts; }
    void setRTSEnable(bool on);
    // TxD held in break while true; 8018 while closed or when the device went;
    // 8015 when the device cannot make a break (the port stays open).
    bool Break() const { return m_break; }
    void setBreak(bool on);
    // How the driver answered the latest change of DTR, RTS or the break (Ok
    // for a change made while closed). Unsupported comes back at every such
    // call of the device; Refused was that call's alone.
    SerialLines::Result lastLineResult() const { return m_lastLineResult; }

    // Sends bytes (a QByteArray, or a text converted one byte per character)
    // after those it keeps. What the line takes now is handed to the driver
    // before it returns; the rest is kept and goes out, in order, as the line
    // takes it, while events run. 8018 while closed or when the device went
    // (DeviceLost); 8015 when the driver refused the bytes otherwise: those
    // of this call that did not go out are dropped, the port stays open.
    void Output(const QVariant &data);
    // All input received, as InputMode says; 8018 while closed.
    QVariant Input();
    // Bytes received and not read yet / kept for the line; 8018 while closed.
    int InBufferCount() const;
    int OutBufferCount() const;

    // Input lines as last polled; 8018 while closed.
    bool CDHolding() const;
    bool CTSHolding() const;
    bool DSRHolding() const;
    // The code of the latest OnComm.
    int CommEvent() const { return m_commEvent; }

    // The device path in use (or last used) and its lookup for a port number.
    QString devicePath() const { return m_path; }
    static QString devicePathFor(int port);
    // The device of port n as the program's controls tell devices apart (links
    // followed); empty when the port has none.
    static QString deviceOf(int port);
    // Whether a control of this program has the device of port n open.
    static bool heldInProgram(int port);
    // The serial devices in port order (see above); `available` is the list of
    // device paths found on the system.
    static QStringList orderDevicePaths(const QStringList &available);

    // Test seam: the modem lines of this control (applied at the next opening,
    // or at once while open). nullptr returns to the real lines of the tty.
    void setLines(std::shared_ptr<SerialLines> lines);
    // Test seam for controls a test cannot reach: every control opened after this
    // asks the factory for its lines (nullptr: the real lines).
    using LinesFactory = std::function<std::shared_ptr<SerialLines>(kxSerialControl &)>;
    static void setLinesFactory(LinesFactory factory);
    // Test seam under the real lines of the tty: every line call goes through
    // this instead of ioctl(2) (nullptr: ioctl itself), so a test can make a
    // pseudo-terminal answer as an adapter's driver does.
    using TtyIoctl = std::function<int(int fd, unsigned long request, void *arg)>;
    static void setTtyIoctl(TtyIoctl ioctl);

    // Test seam under the reads and writes of the tty, as for the line calls:
    // read(2) and write(2) of the port's descriptor go through these (nullptr:
    // the system's own).
    using TtyRead = std::function<long(int fd, char *data, long size)>;
    using TtyWrite = std::function<long(int fd, const char *data, long size)>;
    static void setTtyTransfers(TtyRead read, TtyWrite write);

    // Polls the input lines and counters now (the timer does it every few ms).
    void pollLines();
    // Reads the input lines now, as a poll does (a change raises its OnComm);
    // how the driver answered. 8018 while closed.
    SerialLines::Result readInputLines();
    // The poll period in ms.
    static constexpr int kPollMs = 20;

    // The QSerialPort underneath (nullptr while closed).
    QSerialPort *port() const;

signals:
    // The event or error code is in CommEvent().
    void OnComm();
    // The device vanished while open; the port is closed. Raised once.
    void DeviceLost(const QString &description);

private:
    void applySettings(const SerialSettings &s);  // throws 380
    void applyOutputLines();
    // Sets DTR or RTS: kept always, the line itself while the port is open.
    void setOutputLine(bool &kept, bool on, SerialLines::Result (SerialLines::*set)(bool));
    // Reads the input lines and error counters the lines can report, as they
    // are now; false when the device is gone.
    bool readLineStates();
    // One poll of the input lines; false when the device went (the port is closed).
    bool pollInputs(SerialLines::Result *answer = nullptr);
    // Reads what the driver has received; on the read notifier.
    void readReceived();
    // Hands kept bytes to the driver as far as the line takes them. Inside
    // Output (callBytes: the bytes of that call at the end of the kept ones) a
    // loss or a refusal is raised; elsewhere a loss closes the port and a
    // refusal is tried again a poll period later.
    void writeKept(qsizetype callBytes = -1);
    // Whether the tty is gone, by the driver's answer to a harmless call.
    bool ttyGone(int *err = nullptr);
    void retryLater();
    void onReadyRead();
    void onPortError(int error);
    void raiseEvent(int code);
    QString lossText(const QString &detail = QString()) const;
    void lose(const QString &description);
    // The device refused a call: the port is closed (DeviceLost) and the call raises 8018.
    [[noreturn]] void loseAndRaise(const QString &detail = QString());
    void requireOpen() const;

    int m_commPort = 1;
    SerialSettings m_settings;
    int m_inputMode = comInputModeText;
    int m_rThreshold = 0;
    bool m_dtr = false;
    bool m_rts = false;
    bool m_break = false;
    int m_commEvent = 0;
    QString m_path;

    QPointer<QSerialPort> m_port;
    std::shared_ptr<SerialLines> m_injected;
    std::shared_ptr<SerialLines> m_lines;   // in force while open
    QTimer *m_poll = nullptr;
    // A device that has no input lines or no error counters is not polled for
    // them; one that did not answer a poll is polled again.
    bool m_inputsPolled = false, m_countersPolled = false;
    bool m_inputsKnown = false, m_countersKnown = false;
    SerialLines::Inputs m_inputs;
    SerialLines::Counters m_counters;
    SerialLines::Result m_lastLineResult = SerialLines::Result::Ok;
    bool m_losing = false;
    // Reads and writes of the open port's descriptor (QSerialPort's own reader
    // takes every errno for a loss, so it is kept off).
    QPointer<QSocketNotifier> m_readable, m_writable;
    QTimer *m_retry = nullptr;
    QByteArray m_in;    // received, not read yet
    QByteArray m_out;   // kept for the line
};

// Whose a serial port is. Each client of the program's serial ports (the I2C
// master through its serial panel, the LIN master) keeps in its settings file
// the port its user chose, and opens it at the next start. A port is the
// client's whose user last opened it: such a choice takes it from the choice
// any other client keeps, and a choice that did not open because another
// client holds the port is none. So at the next start each port opens for the
// client that held it at the end. What the program selects itself (a start,
// a stop, the end) takes nothing and gives nothing up.
class SerialPortChoices : public QObject {
    Q_OBJECT
public:
    static SerialPortChoices &instance();
    // A user's choice opened the port of `control`.
    void take(const kxSerialControl &control);
    // What a client keeps of its user's pick of port `picked` (0 None) after
    // which port `open` is open (0 none): the pick, or 0 when it did not open
    // because a control of this program holds the port.
    static int kept(int picked, int open);
    // Whether port n is the device `device` (as deviceOf gives it).
    static bool names(int port, const QString &device);

signals:
    // `by` took `device`; a client whose choice names it gives it up.
    void taken(const QString &device, const kx::kxSerialControl *by);
};

} // namespace kx
