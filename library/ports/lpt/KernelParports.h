#pragma once
// The parallel ports the kernel reports: base addresses from
// /proc/sys/dev/parport/*/base-addr and the I/O ranges named "parport" in
// /proc/ioports. ppdev finds its device by base address here; direct port I/O
// reaches no other addresses.
#include <QList>
#include <QString>

namespace kx::lpt {

struct KernelParport {
    QString name;   // "parport0", the device /dev/parport0
    quint32 base = 0;
};

struct IoRange {
    quint32 first = 0;
    quint32 last = 0;
};

// procRoot is "/proc" but in tests.
QList<KernelParport> kernelParports(const QString &procRoot = QStringLiteral("/proc"));
QList<IoRange> parportIoRanges(const QString &procRoot = QStringLiteral("/proc"));

// The addresses of the kernel's parallel ports: the data, status and control
// registers from each reported base, and every "parport" range.
class ParportAddresses {
public:
    explicit ParportAddresses(const QString &procRoot = QStringLiteral("/proc"));
    bool contains(quint32 address) const;

private:
    QList<IoRange> m_ranges;
};

} // namespace kx::lpt
