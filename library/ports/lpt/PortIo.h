#pragma once
// Register access of the PC parallel port: one byte read or written at an I/O
// address. The parallel-port class tries the first driver (ppdev) and falls back
// for good to direct port I/O once the first could not be opened; tests put the
// simulated register file in place of both.
#include <QString>
#include <functional>
#include <memory>

namespace kx::lpt {

enum class IoResult {
    Ok,
    DriverMissing,  // the driver could not be opened at all
    Failed,         // the driver is there but the access failed
};

class PortIo {
public:
    virtual ~PortIo() = default;
    virtual IoResult write(quint32 address, quint8 value) = 0;
    virtual IoResult read(quint32 address, quint8 &value) = 0;
};

// The raw registers through /dev/parportN: the device whose base address matches
// is claimed at its first access and kept.
std::unique_ptr<PortIo> createPpdevPortIo();
// The raw registers through ioperm/inb/outb (root only, x86 only), at the
// addresses of the kernel's parallel ports only; others fail and are logged.
std::unique_ptr<PortIo> createDirectPortIo();

// The processor's I/O instructions behind direct port I/O.
class RawPortAccess {
public:
    virtual ~RawPortAccess() = default;
    // Asks for the permission to reach the address; false without it.
    virtual bool permit(quint32 address) = 0;
    virtual void out(quint32 address, quint8 value) = 0;
    virtual quint8 in(quint32 address) = 0;
};
// Direct port I/O over other instructions and another /proc (for tests).
std::unique_ptr<PortIo> createDirectPortIo(const QString &procRoot, std::unique_ptr<RawPortAccess> raw);

struct PortDrivers {
    std::function<std::unique_ptr<PortIo>()> first;
    std::function<std::unique_ptr<PortIo>()> fallback;
};
// The drivers of every new parallel-port object: ppdev and direct I/O unless a
// test installed others.
std::unique_ptr<PortIo> createFirstDriver();
std::unique_ptr<PortIo> createFallbackDriver();
// Installs driver makers; empty members restore the product's drivers.
void setPortDrivers(PortDrivers drivers);

} // namespace kx::lpt
