// The fallback parallel-port driver: direct port I/O, which needs the I/O
// permission of the addresses (root) and exists on x86 only. Only the addresses
// of the kernel's parallel ports are ever touched: a typed address such as 64h
// or 70h would otherwise reach the keyboard controller or the CMOS.
#include "core/services/GlobalLogEntry.h"
#include "ports/lpt/KernelParports.h"
#include "ports/lpt/PortIo.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define KX_HAVE_PORT_IO 1
#endif

#include <optional>
#include <set>

namespace kx::lpt {

namespace {

class MachinePorts final : public RawPortAccess {
public:
    // Without port I/O on this processor no address is ever permitted.
    bool permit(quint32 address) override {
#ifdef KX_HAVE_PORT_IO
        // ioperm reaches the first 0x400 ports only.
        if (address >= 0x400)
            return false;
        if (m_granted.count(address))
            return true;
        if (ioperm(address, 1, 1) != 0)
            return false;
        m_granted.insert(address);
        return true;
#else
        Q_UNUSED(address);
        return false;
#endif
    }
    void out(quint32 address, quint8 value) override {
#ifdef KX_HAVE_PORT_IO
        outb(value, static_cast<unsigned short>(address));
#else
        Q_UNUSED(address);
        Q_UNUSED(value);
#endif
    }
    quint8 in(quint32 address) override {
#ifdef KX_HAVE_PORT_IO
        return inb(static_cast<unsigned short>(address));
#else
        Q_UNUSED(address);
        return 0;
#endif
    }

private:
    std::set<quint32> m_granted;
};

class DirectPortIo final : public PortIo {
public:
    DirectPortIo(QString procRoot, std::unique_ptr<RawPortAccess> raw)
        : m_procRoot(std::move(procRoot)), m_raw(std::move(raw)) {}

    IoResult write(quint32 address, quint8 value) override {
        if (IoResult r = check(address); r != IoResult::Ok)
            return r;
        m_raw->out(address, value);
        return IoResult::Ok;
    }

    IoResult read(quint32 address, quint8 &value) override {
        if (IoResult r = check(address); r != IoResult::Ok)
            return r;
        value = m_raw->in(address);
        return IoResult::Ok;
    }

private:
    IoResult check(quint32 address) {
        if (!m_addresses)
            m_addresses.emplace(m_procRoot);
        if (!m_addresses->contains(address)) {
            GlobalLogEntry(QStringLiteral("ERROR: Direct port I/O refused at %1h: no parallel port of this PC there")
                               .arg(QString::number(address, 16).toUpper()));
            return IoResult::Failed;
        }
        return m_raw->permit(address) ? IoResult::Ok : IoResult::DriverMissing;
    }

    QString m_procRoot;
    std::unique_ptr<RawPortAccess> m_raw;
    // Read at the first access: the ports the kernel found at boot.
    std::optional<ParportAddresses> m_addresses;
};

} // namespace

std::unique_ptr<PortIo> createDirectPortIo() {
    return createDirectPortIo(QStringLiteral("/proc"), std::make_unique<MachinePorts>());
}

std::unique_ptr<PortIo> createDirectPortIo(const QString &procRoot, std::unique_ptr<RawPortAccess> raw) {
    return std::make_unique<DirectPortIo>(procRoot, std::move(raw));
}

} // namespace kx::lpt
