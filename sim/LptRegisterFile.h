#pragma once
// A simulated PC parallel port: one register file keyed by I/O address that
// stands behind both port drivers. Status reads answer scripted values; every
// access is traced in order, so tests see strobes and pulses as the sequence of
// control and data writes they are.
#include "ports/lpt/PortIo.h"

#include <QList>
#include <QString>
#include <deque>
#include <map>

namespace kx::sim {

class LptRegisterFile {
public:
    enum class Driver { First, Fallback };
    struct Access {
        Driver driver;
        bool write;
        quint32 address;
        quint8 value;
    };

    // A model of what hangs on the port's pins: it sees every write in order and
    // may supply the value of a read (scripted values come first).
    class LinePeer {
    public:
        virtual ~LinePeer() = default;
        virtual void written(quint32 address, quint8 value) = 0;
        virtual bool supplies(quint32 address, quint8 &value) = 0;
    };

    LptRegisterFile();   // installs itself as both drivers
    ~LptRegisterFile();  // restores the product's drivers

    // A missing driver cannot be opened; a failing one is there but its accesses fail.
    void setMissing(Driver d, bool missing) { m_missing[int(d)] = missing; }
    void setFailing(Driver d, bool failing) { m_failing[int(d)] = failing; }

    // The register's value as a read would see it when nothing is scripted.
    void set(quint32 address, quint8 value) { m_regs[address] = value; }
    quint8 value(quint32 address) const;
    // Values that the next reads of the address return, one per read; the last
    // one stays.
    void script(quint32 address, std::initializer_list<quint8> values);

    void setLinePeer(LinePeer *peer) { m_peer = peer; }

    const QList<Access> &trace() const { return m_trace; }
    void clearTrace() { m_trace.clear(); }
    // The values written to one address, in order.
    QList<quint8> writesTo(quint32 address) const;
    // "W378=5A R379 ..." for readable failure messages.
    QString traceText() const;

    // The accesses of one driver (used by the driver objects).
    lpt::IoResult access(Driver d, bool write, quint32 address, quint8 &value);

private:
    bool m_missing[2] = {false, false};
    bool m_failing[2] = {false, false};
    std::map<quint32, quint8> m_regs;
    std::map<quint32, std::deque<quint8>> m_scripts;
    QList<Access> m_trace;
    LinePeer *m_peer = nullptr;
};

} // namespace kx::sim
