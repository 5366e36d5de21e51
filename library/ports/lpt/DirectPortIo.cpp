// The fallback parallel-port driver: direct port I/O, which needs the I/O
// permission of the addresses (root) and exists on x86 only.
#include "ports/lpt/PortIo.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define KX_HAVE_PORT_IO 1
#endif

#include <set>

namespace kx::lpt {

namespace {

class DirectPortIo final : public PortIo {
public:
    IoResult write(quint32 address, quint8 value) override {
        if (!permit(address))
            return IoResult::DriverMissing;
#ifdef KX_HAVE_PORT_IO
        outb(value, static_cast<unsigned short>(address));
#else
        Q_UNUSED(value);
#endif
        return IoResult::Ok;
    }

    IoResult read(quint32 address, quint8 &value) override {
        if (!permit(address))
            return IoResult::DriverMissing;
#ifdef KX_HAVE_PORT_IO
        value = inb(static_cast<unsigned short>(address));
#else
        Q_UNUSED(value);
#endif
        return IoResult::Ok;
    }

private:
    // Without port I/O on this processor no address is ever permitted.
    bool permit(quint32 address) {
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
    std::set<quint32> m_granted;
};

} // namespace

std::unique_ptr<PortIo> createDirectPortIo() {
    return std::make_unique<DirectPortIo>();
}

} // namespace kx::lpt
