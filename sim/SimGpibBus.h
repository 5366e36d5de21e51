#pragma once
// A simulated GPIB bus behind the core's three back ends (NI-488.2, VISA, the
// GPIB device file), or in place of a whole back end, with scripted instruments
// by primary address. Every command
// an instrument receives is recorded in order, as its bytes went out; replies
// come from rules (exact command, prefix, or a function of the command), cost
// their response time on the clock in force, and faults are there on demand.
//
// To add an instrument model, give an address rules, or one function that keeps
// the instrument's state and answers every command (replyWith).
#include "gpib/core/GpibBackEnds.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>

namespace kx::sim {

class SimGpibInstrument {
public:
    // Returns the reply to a command, or a null QByteArray for none.
    using Responder = std::function<QByteArray(const QByteArray &command)>;

    SimGpibInstrument(int address, int board) : m_address(address), m_board(board) {}

    // Rules are tried in the order given; the command is compared without its
    // trailing blanks and line ends. A reply is sent as given (add "\n" for the
    // usual terminator); delayMs is its response time.
    SimGpibInstrument &reply(const QByteArray &command, const QByteArray &answer, int delayMs = 0);
    SimGpibInstrument &replyPrefix(const QByteArray &prefix, const QByteArray &answer, int delayMs = 0);
    SimGpibInstrument &replyWith(Responder responder, int delayMs = 0);
    void clearRules() { m_rules.clear(); }
    // Response time added to every read.
    void setResponseMs(int ms) { m_responseMs = ms; }
    // An address where nobody listens: writes and clears fail.
    void setListening(bool on) { m_listening = on; }

    int address() const { return m_address; }
    int board() const { return m_board; }
    bool listening() const { return m_listening; }
    // Every command received, in order, bytes as sent.
    const QList<QByteArray> &received() const { return m_received; }
    void clearReceived() { m_received.clear(); }

    // Bus side.
    void receive(const QByteArray &bytes);
    // Takes at most count bytes of the pending reply; *end when it is complete.
    // Charges the response time first. False when nothing is pending (time-out).
    bool take(int count, QByteArray &out, bool *end);
    void clearOutput() { m_output.clear(); }

private:
    struct Rule {
        enum Kind { Exact, Prefix, Function } kind;
        QByteArray command;
        QByteArray answer;
        Responder responder;
        int delayMs = 0;
    };
    int m_address;
    int m_board;
    bool m_listening = true;
    int m_responseMs = 0;
    int m_pendingDelayMs = 0;
    QList<Rule> m_rules;
    QList<QByteArray> m_received;
    QByteArray m_output;
};

class SimGpibBus {
public:
    enum class Layer { NI, VISA, DeviceFile };
    enum class Op { Open, Clear, Write, Read, Close };

    // Installs the bus behind the core; every layer answers until told otherwise.
    SimGpibBus();
    // Restores the real layers.
    ~SimGpibBus();

    // The instrument at a primary address (created on first use). An instrument
    // on board 1 is only listed by VISA's discovery.
    SimGpibInstrument &instrument(int address, int board = 0);
    SimGpibInstrument *find(int address, int board = 0);

    // A layer whose library is missing (53) or broken (48): its maker raises
    // that; 0 lets it load again.
    void failLoad(Layer layer, long number);
    // Whether the device file's platform check passes (default: it does).
    void setWin9x(bool on) { m_win9x = on; }
    // For cores initialised from now on: the bus is their whole back end, of
    // whichever kind, with no library layer under it (no library calls are
    // recorded; the instruments still record what they receive).
    void standInForBackEnds(bool on) { m_wholeBackEnd = on; }

    // NI-488.2 faults for the next calls of an operation: ERR with this iberr.
    void niFail(Op op, int iberr, int times = 1);
    void niFailSendIFC(int iberr) { m_sendIfcError = iberr; }
    // VISA faults: the next calls of an operation return this status.
    void visaFail(Op op, qint32 status, int times = 1);
    void visaFailOpenDefaultRM(qint32 status, const QString &text);
    // Device-file faults: the next opens raise this error; so does the next line
    // write of a line that begins with linePrefix.
    void fileFailOpen(long number, int times = 1);
    void fileFailPrint(long number, const QString &linePrefix = QString());

    // What the core did.
    QStringList niCalls;     // "ibdev(0, 5, 0, 13, 1, 0)", "ibwrt(32, *IDN?)", ...
    QStringList visaCalls;   // "viOpen(GPIB0::5::INSTR)", "viPrintf(%s\n, *IDN?)", ...
    QStringList fileLines;   // lines printed to the device file, in order
    bool fileOpen() const { return m_fileOpen; }
    void clearCalls();

private:
    friend class SimNi;
    friend class SimVisa;
    friend class SimDeviceFile;

    struct Fault {
        long code = 0;
        int times = 0;
    };
    // The code of a pending fault of this kind (and uses it up), or no value.
    bool takeFault(QMap<int, Fault> &faults, int key, long *code);

    std::deque<std::unique_ptr<SimGpibInstrument>> m_instruments;
    QMap<int, long> m_loadFailures;
    QMap<int, Fault> m_niFaults, m_visaFaults, m_fileFaults;
    bool m_win9x = true;
    bool m_wholeBackEnd = false;
    bool m_fileOpen = false;
    int m_sendIfcError = -1;
    long m_printError = 0;
    QString m_printPrefix;
    qint32 m_openRMStatus = 0;
    QString m_openRMText;
};

} // namespace kx::sim
