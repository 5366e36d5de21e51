/*
 * Turns a list of FTDI chips and the device files that processes hold open into the one chip to
 * open. ttyOfDevice gives a chip its tty name and devicesOpen collects the names in use; both
 * spell them as "/dev/..." paths, because openFirstEligible matches the two as plain text. Nothing
 * is kept between calls, so the choice is only as fresh as the lists passed in.
 */
#include "ports/ftdi/FtdiDeviceChoice.h"

#include "ports/ftdi/FtdiDevice.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace kx::ftdi {

namespace {

// An empty answer means that the candidate may be tried; a chip without a tty has no serial port
// user to disturb.
QString passedOver(const Candidate &candidate, const QSet<QString> &openDevices) {
    if (candidate.tty.isEmpty() || !openDevices.contains(candidate.tty))
        return QString();
    return QStringLiteral("FTDI device at USB %1 passed over: %2 is open as a serial port")
        .arg(candidate.usbPath, candidate.tty);
}

} // namespace

Choice openFirstEligible(const QList<Candidate> &candidates, const QSet<QString> &openDevices, int deviceNumber,
                         const DeviceOpener &open) {
    Choice choice;
    choice.status = FT_DEVICE_NOT_FOUND;
    int eligible = 0;
    for (int i = 0; i < candidates.size(); ++i) {
        const QString line = passedOver(candidates.at(i), openDevices);
        if (!line.isEmpty()) {
            choice.passedOver << line;
            continue;
        }
        // Only candidates not in use count towards deviceNumber: with deviceNumber 1, A in use and
        // B and C free, B is skipped (0 < 1) and C is opened. The count keeps rising, so after a
        // failed open each later free candidate is tried.
        if (eligible++ < deviceNumber)
            continue;
        QString why;
        choice.status = open(i, &why);
        if (choice.status == FT_OK) {
            choice.index = i;
            break;
        }
        choice.passedOver << QStringLiteral("FTDI device at USB %1 passed over: it could not be opened (%2)")
                                 .arg(candidates.at(i).usbPath, why);
    }
    return choice;
}

Choice chooseDevice(const QList<Candidate> &candidates, const QSet<QString> &openDevices, int deviceNumber) {
    return openFirstEligible(candidates, openDevices, deviceNumber, [](int, QString *) { return int(FT_OK); });
}

QString usbPath(int bus, const QList<int> &ports) {
    QString path = QString::number(bus);
    for (int i = 0; i < ports.size(); ++i)
        path += (i == 0 ? QLatin1Char('-') : QLatin1Char('.')) + QString::number(ports.at(i));
    return path;
}

QString ttyOfDevice(const QString &usbPath, const QString &devices) {
    // The interface's folder is "<path>:<configuration>.<interface>".
    const QDir root(devices);
    // The colon keeps "1-1" from matching "1-1.2:1.0", and ".0" leaves out the further interfaces
    // of a chip that has several.
    const QStringList interfaces =
        root.entryList({usbPath + QStringLiteral(":*.0")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : interfaces) {
        const QDir iface(root.filePath(name));
        // USB-serial drivers hang "ttyUSB0" below the interface, ACM ones "tty/ttyACM0".
        for (const QString &entry : iface.entryList({QStringLiteral("tty*")}, QDir::Dirs | QDir::NoDotAndDotDot,
                                                    QDir::Name)) {
            if (entry != QLatin1String("tty"))
                return QStringLiteral("/dev/") + entry;
            const QStringList inner =
                QDir(iface.filePath(entry)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
            if (!inner.isEmpty())
                return QStringLiteral("/dev/") + inner.first();
        }
    }
    return QString();
}

QSet<QString> devicesOpen(const QString &proc) {
    QSet<QString> open;
    const QDir root(proc);
    for (const QString &pid : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Processes are the folders with numeric names; "self" would only repeat this program.
        if (pid.isEmpty() || !pid.at(0).isDigit())
            continue;
        const QDir fds(root.filePath(pid + QStringLiteral("/fd")));
        // QDir lists links to device files only with QDir::System; without it the open ttys would
        // be missed.
        for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            const QByteArray link = QFile::encodeName(fds.filePath(fd));
            char target[4096];
            const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
            // A descriptor closed since the listing makes readlink fail.
            if (n <= 0)
                continue;
            const QString path = QFile::decodeName(QByteArray(target, int(n)));
            if (path.startsWith(QLatin1String("/dev/")))
                open.insert(path);
        }
    }
    return open;
}

} // namespace kx::ftdi
