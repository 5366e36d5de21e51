/*
 * Collects the addresses of the kernel's parallel ports from two text sources under procRoot, the
 * base-addr files and the ioports table, and joins them into one list of inclusive ranges. Both
 * readers skip what they cannot open or parse, so missing files give an empty list and no error.
 * ParportAddresses runs both once in its constructor and contains() searches only that copy, so
 * later changes in the kernel's table are not seen.
 */
#include "ports/lpt/KernelParports.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace kx::lpt {

QList<KernelParport> kernelParports(const QString &procRoot) {
    QList<KernelParport> ports;
    const QDir dir(procRoot + QStringLiteral("/sys/dev/parport"));
    for (const QString &name : dir.entryList({QStringLiteral("parport*")}, QDir::Dirs)) {
        QFile f(dir.filePath(name + QStringLiteral("/base-addr")));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // "888\t1912": the base, then the upper (ECP) base.
        const QList<QByteArray> fields = f.read(256).simplified().split(' ');
        bool ok = false;
        const quint32 base = fields.value(0).toUInt(&ok);
        // The base is decimal text: 888 is 378h. An empty file leaves ok false.
        if (ok && base != 0)
            ports.append({name, base});
    }
    return ports;
}

QList<IoRange> parportIoRanges(const QString &procRoot) {
    QList<IoRange> ranges;
    QFile f(procRoot + QStringLiteral("/ioports"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return ranges;
    // "  0378-037a : parport0"; without root the kernel shows 0000-0000.
    static const QRegularExpression line(QStringLiteral("^\\s*([0-9a-fA-F]+)-([0-9a-fA-F]+)\\s*:\\s*parport\\d*\\s*$"));
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const auto m = line.match(QString::fromLatin1(raw));
        if (!m.hasMatch())
            continue;
        bool ok1 = false, ok2 = false;
        const quint32 first = m.captured(1).toUInt(&ok1, 16);
        const quint32 last = m.captured(2).toUInt(&ok2, 16);
        // A masked 0000-0000 line would otherwise make address 0 count as a port.
        if (ok1 && ok2 && first != 0 && first <= last)
            ranges.append({first, last});
    }
    return ranges;
}

ParportAddresses::ParportAddresses(const QString &procRoot) : m_ranges(parportIoRanges(procRoot)) {
    // Base 888 adds 888 to 890; overlap with an ioports range does no harm.
    for (const KernelParport &p : kernelParports(procRoot))
        m_ranges.append({p.base, p.base + 2});
}

bool ParportAddresses::contains(quint32 address) const {
    for (const IoRange &r : m_ranges)
        if (address >= r.first && address <= r.last)
            return true;
    return false;
}

} // namespace kx::lpt
