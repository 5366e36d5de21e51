/*
 * Replaces both parallel-port drivers with one set of registers in memory. Each driver object made
 * through the installed makers forwards its reads and writes to access, which applies the
 * simulated faults, finds the value, records the access and informs the line peer. As both drivers
 * share registers and trace, a test can see which of them the port code used. The driver objects
 * hold a plain pointer and must not outlive the register file.
 */
#include "LptRegisterFile.h"

namespace kx::sim {

namespace {

class RegisterFileDriver final : public lpt::PortIo {
public:
    RegisterFileDriver(LptRegisterFile *file, LptRegisterFile::Driver d) : m_file(file), m_driver(d) {}
    lpt::IoResult write(quint32 address, quint8 value) override {
        return m_file->access(m_driver, true, address, value);
    }
    lpt::IoResult read(quint32 address, quint8 &value) override {
        return m_file->access(m_driver, false, address, value);
    }

private:
    LptRegisterFile *m_file;
    LptRegisterFile::Driver m_driver;
};

} // namespace

LptRegisterFile::LptRegisterFile() {
    lpt::setPortDrivers({
        [this] { return std::make_unique<RegisterFileDriver>(this, Driver::First); },
        [this] { return std::make_unique<RegisterFileDriver>(this, Driver::Fallback); },
    });
}

LptRegisterFile::~LptRegisterFile() {
    lpt::setPortDrivers({});
}

quint8 LptRegisterFile::value(quint32 address) const {
    auto it = m_regs.find(address);
    // An address that was never set, written or read counts as 0, and asking here adds no entry.
    return it == m_regs.end() ? 0 : it->second;
}

void LptRegisterFile::script(quint32 address, std::initializer_list<quint8> values) {
    auto &q = m_scripts[address];
    for (quint8 v : values)
        q.push_back(v);
}

QList<quint8> LptRegisterFile::writesTo(quint32 address) const {
    QList<quint8> out;
    for (const Access &a : m_trace)
        if (a.write && a.address == address)
            out.append(a.value);
    return out;
}

QString LptRegisterFile::traceText() const {
    QStringList parts;
    for (const Access &a : m_trace) {
        QString s = QStringLiteral("%1%2").arg(a.write ? "W" : "R").arg(a.address, 0, 16);
        if (a.write)
            s += QStringLiteral("=%1").arg(a.value, 2, 16, QLatin1Char('0'));
        if (a.driver == Driver::Fallback)
            s += QStringLiteral("(fb)");
        parts.append(s.toUpper());
    }
    return parts.join(QLatin1Char(' '));
}

lpt::IoResult LptRegisterFile::access(Driver d, bool write, quint32 address, quint8 &value) {
    // A missing or failing driver returns before the registers, the scripts and the trace, so such
    // an attempt leaves no sign and uses up no scripted value.
    if (m_missing[int(d)])
        return lpt::IoResult::DriverMissing;
    if (m_failing[int(d)])
        return lpt::IoResult::Failed;
    if (write) {
        m_regs[address] = value;
    } else {
        auto it = m_scripts.find(address);
        quint8 supplied = 0;
        if (it != m_scripts.end() && !it->second.empty()) {
            // The scripted value is stored in the register, which is why the last one stays. A
            // script of 80, 00 gives 80, 00 and then 00 again, unless a peer supplies something
            // else.
            m_regs[address] = it->second.front();
            it->second.pop_front();
        } else if (m_peer && m_peer->supplies(address, supplied)) {
            m_regs[address] = supplied;
        }
        value = this->value(address);
    }
    m_trace.append({d, write, address, value});
    // The peer is told last, when register and trace already hold the write.
    if (write && m_peer)
        m_peer->written(address, value);
    return lpt::IoResult::Ok;
}

} // namespace kx::sim
