#pragma once
// Register access of the PC parallel port: one byte read or written at an I/O
// address. The parallel-port class tries the first driver (ppdev) and falls back
// for good to direct port I/O once the first could not be opened; tests put the
// simulated register file in place of both.
#include <QtGlobal>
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
// The raw registers through ioperm/inb/outb (root only, x86 only).
std::unique_ptr<PortIo> createDirectPortIo();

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
