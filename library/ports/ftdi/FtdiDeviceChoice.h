#pragma once
// Which FTDI device the parallel-port adapter may take. libftdi1 finds every
// FTDI chip on the bus, USB-serial cables among them, and opening one takes it
// from the kernel's serial driver: a cable serving as a serial port would
// vanish under its user and the adapter's register bytes would go out on its
// TxD. So a chip is passed over while the tty its serial driver made is open,
// by this program (its serial or LIN port) or by another process; so is one
// that fails to open (another program holds it, no permission), for the next.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace kx::ftdi {

struct Candidate {
    QString usbPath;  // "1-1.2": the bus, then the hub ports down to the device
    QString tty;      // "/dev/ttyUSB0" that the serial driver made for it; empty when none
};

struct Choice {
    int index = -1;          // into the candidates; -1 when none may be taken
    QStringList passedOver;  // a log line for each candidate passed over, saying why
    int status = 0;          // of the last open tried; "Device not found" when none was
};

// Opens the candidate with this place; *why gets the driver's reason when that fails.
using DeviceOpener = std::function<int(int index, QString *why)>;

// Takes the deviceNumber-th (from 0) candidate whose tty is not among
// openDevices; when it fails to open, the next such one, and so on.
Choice openFirstEligible(const QList<Candidate> &candidates, const QSet<QString> &openDevices, int deviceNumber,
                         const DeviceOpener &open);

// The same choice when every device opens.
Choice chooseDevice(const QList<Candidate> &candidates, const QSet<QString> &openDevices, int deviceNumber);

// "1-1.2" from the bus number and the port numbers from the root hub down, as
// sysfs names the device.
QString usbPath(int bus, const QList<int> &ports);

// The tty that the kernel's serial driver made for the device's first
// interface, as sysfs shows it under devices ("<usbPath>:1.0/ttyUSB0"); empty
// when no serial driver holds that interface.
QString ttyOfDevice(const QString &usbPath, const QString &devices = QStringLiteral("/sys/bus/usb/devices"));

// The device files that processes hold open, read from their descriptor links
// under proc; this program's own are among them. Links that cannot be read
// (another user's processes, for a user who is not root) are not seen.
QSet<QString> devicesOpen(const QString &proc = QStringLiteral("/proc"));

} // namespace kx::ftdi
