// Which FTDI device the USB parallel-port adapter takes: never one whose tty
// serves as a serial port that is open, by this program or by another; the
// tty of a device read from sysfs, the open devices from the processes'
// descriptor links, both on folders made here and on the real ones.
#include "kxTestFixture.h"

#include "ports/ftdi/FtdiDevice.h"
#include "ports/ftdi/FtdiDeviceChoice.h"
#include "ports/serial/kxSerialControl.h"

#include <QDir>
#include <QFile>

#include <pty.h>
#include <unistd.h>

using namespace kx::ftdi;

namespace {

class FtdiDeviceChoiceTest : public kx::test::KxTest {
protected:
    // A folder below the test's folder, with its parents.
    QString mkdir(const QString &path) {
        const QString full = tempPath(path);
        EXPECT_TRUE(QDir().mkpath(full)) << full.toStdString();
        return full;
    }
    void link(const QString &target, const QString &at) {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(tempPath(at)).constData()), 0)
            << at.toStdString();
    }
};

TEST_F(FtdiDeviceChoiceTest, ADeviceWhoseTtyIsOpenIsPassedOver) {
    const QList<Candidate> cable = {{"1-1", "/dev/ttyUSB0"}};
    const QList<Candidate> cableThenAdapter = {{"1-1", "/dev/ttyUSB0"}, {"1-2", "/dev/ttyUSB1"}};
    const QList<Candidate> noDriver = {{"1-1", "/dev/ttyUSB0"}, {"2-1.4", ""}};
    const QSet<QString> usb0Open = {"/dev/ttyUSB0", "/dev/null"};
    const QSet<QString> noneOpen = {"/dev/null"};
    const QString passed = "FTDI device at USB 1-1 passed over: /dev/ttyUSB0 is open as a serial port";
    const struct {
        const char *name;
        QList<Candidate> candidates;
        QSet<QString> open;
        int deviceNumber;
        int chosen;
        QStringList passedOver;
    } cases[] = {
        {"no device", {}, noneOpen, 0, -1, {}},
        {"a cable whose tty is not open", cable, noneOpen, 0, 0, {}},
        {"only a cable in use", cable, usb0Open, 0, -1, {passed}},
        {"a cable in use, then the adapter", cableThenAdapter, usb0Open, 0, 1, {passed}},
        {"both free", cableThenAdapter, noneOpen, 0, 0, {}},
        {"the second of two free ones", cableThenAdapter, noneOpen, 1, 1, {}},
        {"the second free one, only one free", cableThenAdapter, usb0Open, 1, -1, {passed}},
        {"a device without a serial driver", noDriver, usb0Open, 0, 1, {passed}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Choice choice = chooseDevice(c.candidates, c.open, c.deviceNumber);
        EXPECT_EQ(choice.index, c.chosen);
        EXPECT_EQ(choice.passedOver, c.passedOver);
    }
}

// After a device that fails to open comes the next one that may be taken; a
// device passed over is never tried.
TEST_F(FtdiDeviceChoiceTest, ADeviceThatFailsToOpenIsPassedOverForTheNext) {
    const QList<Candidate> bus = {{"1-1", "/dev/ttyUSB0"}, {"1-2", "/dev/ttyUSB1"}, {"1-3", ""}, {"1-4", ""}};
    const QString inUse = "FTDI device at USB 1-1 passed over: /dev/ttyUSB0 is open as a serial port";
    const auto unopened = [](const char *path) {
        return QStringLiteral("FTDI device at USB %1 passed over: it could not be opened (busy)").arg(path);
    };
    const struct {
        const char *name;
        QSet<QString> failing;
        int deviceNumber;
        int chosen;
        int status;
        QStringList tried;
        QStringList passedOver;
    } cases[] = {
        {"the first free one opens", {}, 0, 1, FT_OK, {"1-2"}, {inUse}},
        {"the first free one fails", {"1-2"}, 0, 2, FT_OK, {"1-2", "1-3"}, {inUse, unopened("1-2")}},
        {"all fail", {"1-2", "1-3", "1-4"}, 0, -1, FT_DEVICE_NOT_OPENED, {"1-2", "1-3", "1-4"},
         {inUse, unopened("1-2"), unopened("1-3"), unopened("1-4")}},
        {"the second free one fails", {"1-3"}, 1, 3, FT_OK, {"1-3", "1-4"}, {inUse, unopened("1-3")}},
        {"none left after the number", {}, 3, -1, FT_DEVICE_NOT_FOUND, {}, {inUse}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList tried;
        const Choice choice = openFirstEligible(bus, {"/dev/ttyUSB0"}, c.deviceNumber, [&](int index, QString *why) {
            tried << bus.at(index).usbPath;
            if (!c.failing.contains(bus.at(index).usbPath))
                return int(FT_OK);
            *why = QStringLiteral("busy");
            return int(FT_DEVICE_NOT_OPENED);
        });
        EXPECT_EQ(choice.index, c.chosen);
        EXPECT_EQ(choice.status, c.status);
        EXPECT_EQ(tried, c.tried);
        EXPECT_EQ(choice.passedOver, c.passedOver);
    }
}

TEST_F(FtdiDeviceChoiceTest, UsbPathIsTheBusThenThePortsDown) {
    EXPECT_EQ(usbPath(1, {}), "1");
    EXPECT_EQ(usbPath(1, {2}), "1-2");
    EXPECT_EQ(usbPath(3, {1, 4, 2}), "3-1.4.2");
}

TEST_F(FtdiDeviceChoiceTest, TtyOfADeviceFromSysfs) {
    const QString devices = mkdir("sys/bus/usb/devices");
    mkdir("sys/bus/usb/devices/1-1:1.0/ttyUSB3/tty/ttyUSB3");  // ftdi_sio
    mkdir("sys/bus/usb/devices/1-1:1.1/ttyUSB4");              // a second interface
    mkdir("sys/bus/usb/devices/1-1.2:1.0/tty/ttyACM0");        // an ACM driver
    mkdir("sys/bus/usb/devices/1-1.3:1.0");                    // no driver bound
    mkdir("sys/bus/usb/devices/1-1.4:1.0/ep_81");
    EXPECT_EQ(ttyOfDevice("1-1", devices), "/dev/ttyUSB3");
    EXPECT_EQ(ttyOfDevice("1-1.2", devices), "/dev/ttyACM0");
    EXPECT_EQ(ttyOfDevice("1-1.3", devices), "");
    EXPECT_EQ(ttyOfDevice("1-1.4", devices), "");
    EXPECT_EQ(ttyOfDevice("9-9", devices), "");
    EXPECT_EQ(ttyOfDevice("1-1", tempPath("nowhere")), "");
}

TEST_F(FtdiDeviceChoiceTest, DevicesOpenFromTheDescriptorLinks) {
    const QString proc = mkdir("proc");
    mkdir("proc/17/fd");
    mkdir("proc/230/fd");
    mkdir("proc/self-named/fd");
    mkdir("proc/sys");
    link("/dev/ttyUSB0", "proc/17/fd/3");
    link("socket:[4711]", "proc/17/fd/4");
    link("/home/user/notes.txt", "proc/17/fd/5");
    link("/dev/pts/2", "proc/230/fd/0");
    link("/dev/ttyUSB9", "proc/self-named/fd/0");  // no process
    EXPECT_EQ(devicesOpen(proc), (QSet<QString>{"/dev/ttyUSB0", "/dev/pts/2"}));
    EXPECT_TRUE(devicesOpen(tempPath("nowhere")).isEmpty());
}

// On the real system through libftdi1 and udev: looks again and again, asks
// after USB changes, and opens nothing where nothing is found. Without USB
// access (a container) the look fails with the driver's status instead.
TEST_F(FtdiDeviceChoiceTest, TheRealBusIsLookedOverAgainAndAgain) {
    const std::unique_ptr<FtdiDevice> device = createLibFtdiDevice();
    for (int look = 0; look < 3; ++look) {
        SCOPED_TRACE(look);
        QList<Candidate> found = {{"stale", ""}};
        const int status = device->scan(found);
        EXPECT_TRUE(status == FT_OK || status == FT_INSUFFICIENT_RESOURCES || status == FT_IO_ERROR) << status;
        if (status != FT_OK) {
            EXPECT_TRUE(found.isEmpty());
        }
        device->usbChanged();
        if (found.isEmpty()) {
            QString why;
            EXPECT_EQ(device->open(0, &why), FT_DEVICE_NOT_FOUND);
        }
    }
    EXPECT_FALSE(device->isOpen());
    EXPECT_EQ(device->close(), FT_INVALID_HANDLE);
}

// On the real system: a port this program holds open is seen (its serial or
// LIN port), and once closed it is not.
TEST_F(FtdiDeviceChoiceTest, APortThisProgramHoldsOpenIsSeen) {
    // A terminal whose only opener is the port below.
    int master = -1;
    int slave = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave);
    const QString tty = QString::fromLocal8Bit(name);
    qputenv("KXLIB_COM5", name);
    EXPECT_FALSE(devicesOpen().contains(tty)) << tty.toStdString();
    {
        kx::kxSerialControl port;
        port.setCommPort(5);
        port.setPortOpen(true);
        ASSERT_TRUE(port.PortOpen());
        EXPECT_TRUE(devicesOpen().contains(tty)) << tty.toStdString();
        EXPECT_EQ(chooseDevice({{"1-1", tty}, {"1-2", ""}}, devicesOpen(), 0).index, 1);
        port.setPortOpen(false);
    }
    EXPECT_FALSE(devicesOpen().contains(tty)) << tty.toStdString();
    EXPECT_EQ(chooseDevice({{"1-1", tty}, {"1-2", ""}}, devicesOpen(), 0).index, 0);
    qunsetenv("KXLIB_COM5");
    ::close(master);
}

} // namespace
