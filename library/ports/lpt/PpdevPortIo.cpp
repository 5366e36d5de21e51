// The first parallel-port driver: the kernel's ppdev interface. ppdev hands the
// standard registers through as the hardware holds them (Busy, Strobe, AutoFeed
// and SelectInput inverted), which is what the port class expects of a raw
// register; the class applies its own inversion masks on top.
#include "ports/lpt/KernelParports.h"
#include "ports/lpt/PortIo.h"

#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <map>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kx::lpt {

namespace {

// Base address -> /dev/parportN, from the kernel's own table; without it the
// usual assignment of LPT1 and LPT2.
QString deviceForBase(quint32 base) {
    for (const KernelParport &p : kernelParports())
        if (p.base == base)
            return QStringLiteral("/dev/") + p.name;
    if (base == 0x378)
        return QStringLiteral("/dev/parport0");
    if (base == 0x278)
        return QStringLiteral("/dev/parport1");
    return QString();
}

class PpdevPortIo final : public PortIo {
public:
    ~PpdevPortIo() override {
        for (auto &[base, fd] : m_fds) {
            ioctl(fd, PPRELEASE);
            ::close(fd);
        }
    }

    IoResult write(quint32 address, quint8 value) override {
        int fd = -1;
        int offset = 0;
        if (IoResult r = locate(address, fd, offset); r != IoResult::Ok)
            return r;
        unsigned char v = value;
        switch (offset) {
        case 0:
            return ioctl(fd, PPWDATA, &v) == 0 ? IoResult::Ok : IoResult::Failed;
        case 2: {
            // ppdev writes the four line bits itself; bit 5 is the data
            // direction, which it sets through its own request, and only when it
            // changes (a port without reverse mode refuses only that).
            int dir = (value & 0x20) ? 1 : 0;
            int &current = m_dir[fd];
            if (dir != current) {
                if (ioctl(fd, PPDATADIR, &dir) != 0)
                    return IoResult::Failed;
                current = dir;
            }
            unsigned char lines = value & 0x0F;
            return ioctl(fd, PPWCONTROL, &lines) == 0 ? IoResult::Ok : IoResult::Failed;
        }
        default:
            return IoResult::Failed;
        }
    }

    IoResult read(quint32 address, quint8 &value) override {
        int fd = -1;
        int offset = 0;
        if (IoResult r = locate(address, fd, offset); r != IoResult::Ok)
            return r;
        unsigned char v = 0;
        int rc = -1;
        switch (offset) {
        case 0: rc = ioctl(fd, PPRDATA, &v); break;
        case 1: rc = ioctl(fd, PPRSTATUS, &v); break;
        case 2: rc = ioctl(fd, PPRCONTROL, &v); break;
        default: return IoResult::Failed;
        }
        if (rc != 0)
            return IoResult::Failed;
        value = v;
        return IoResult::Ok;
    }

private:
    // Finds the open device of the port that owns the address (base, base + 1 or
    // base + 2), opening and claiming it on first use.
    IoResult locate(quint32 address, int &fd, int &offset) {
        for (int off = 0; off <= 2; ++off) {
            if (address < quint32(off))
                break;
            const quint32 base = address - quint32(off);
            if (auto it = m_fds.find(base); it != m_fds.end()) {
                fd = it->second;
                offset = off;
                return IoResult::Ok;
            }
        }
        for (int off = 0; off <= 2; ++off) {
            if (address < quint32(off))
                break;
            const quint32 base = address - quint32(off);
            const QString dev = deviceForBase(base);
            if (dev.isEmpty())
                continue;
            const int f = ::open(QFile::encodeName(dev).constData(), O_RDWR);
            if (f < 0)
                return IoResult::DriverMissing;
            if (ioctl(f, PPCLAIM) != 0) {
                ::close(f);
                return IoResult::DriverMissing;
            }
            int mode = IEEE1284_MODE_COMPAT;
            ioctl(f, PPSETMODE, &mode);
            m_fds[base] = f;
            fd = f;
            offset = off;
            return IoResult::Ok;
        }
        // No parallel port of the kernel owns this address.
        return m_fds.empty() ? IoResult::DriverMissing : IoResult::Failed;
    }

    std::map<quint32, int> m_fds;
    std::map<int, int> m_dir;  // data direction per open device, 0 forward
};

} // namespace

std::unique_ptr<PortIo> createPpdevPortIo() {
    return std::make_unique<PpdevPortIo>();
}

} // namespace kx::lpt
