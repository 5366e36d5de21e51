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
#ifdef KX_HAVE_PORT_IO
        if (!permit(address))
            return IoResult::DriverMissing;
        outb(value, static_cast<unsigned short>(address));
        return IoResult::Ok;
#else
        Q_UNUSED(address);
        Q_UNUSED(value);
        return IoResult::DriverMissing;
#endif
    }

    IoResult read(quint32 address, quint8 &value) override {
#ifdef KX_HAVE_PORT_IO
        if (!permit(address))
            return IoResult::DriverMissing;
        value = inb(static_cast<unsigned short>(address));
        return IoResult::Ok;
#else
        Q_UNUSED(address);
        Q_UNUSED(value);
        return IoResult::DriverMissing;
#endif
    }

private:
#ifdef KX_HAVE_PORT_IO
    bool permit(quint32 address) {
        // ioperm reaches the first 0x400 ports only.
        if (address >= 0x400)
            return false;
        if (m_granted.count(address))
            return true;
        if (ioperm(address, 1, 1) != 0)
            return false;
        m_granted.insert(address);
        return true;
    }
    std::set<quint32> m_granted;
#endif
};

} // namespace

std::unique_ptr<PortIo> createDirectPortIo() {
    return std::make_unique<DirectPortIo>();
}

} // namespace kx::lpt
