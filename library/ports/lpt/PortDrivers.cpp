/*
 * Picks the driver maker for a port object: an installed function wins, and an empty one falls
 * through to ppdev or direct port I/O.
 */
#include "ports/lpt/PortIo.h"

namespace kx::lpt {

namespace {
PortDrivers &installed() {
    static PortDrivers d;
    return d;
}
} // namespace

std::unique_ptr<PortIo> createFirstDriver() {
    return installed().first ? installed().first() : createPpdevPortIo();
}

std::unique_ptr<PortIo> createFallbackDriver() {
    return installed().fallback ? installed().fallback() : createDirectPortIo();
}

void setPortDrivers(PortDrivers drivers) {
    installed() = std::move(drivers);
}

} // namespace kx::lpt
