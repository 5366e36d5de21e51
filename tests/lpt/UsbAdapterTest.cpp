// The USB adapter class against the simulated FPGA adapter.
#include "LptTestSupport.h"
#include "clsUSBFTDI2XX.h"

namespace kx::test {
namespace {

class UsbAdapterTest : public LptTest {};

TEST_F(UsbAdapterTest, FirstWriteOpensLogsDescriptionReadsVersionPurgesThenSends) {
    adapter.eeprom.serialNumber = QStringLiteral("FTX1");
    clsUSBFTDI2XX usb;
    EXPECT_EQ(usb.FTDI_Handle(), 0);
    usb.FTDI_Write(ftdicmd_lptWRITECTRL, 0x0B);

    EXPECT_NE(usb.FTDI_Handle(), 0);
    EXPECT_EQ(adapter.sent, QByteArray::fromHex("0700020B"));
    EXPECT_EQ(adapter.ctrlReg, 0x0B);
    EXPECT_EQ(adapter.purges, 1);
    const QStringList expected = {
        "USB FTD2XX.DLL, FTD2XX.SYS driver session opened",
        "Manufacturer    : 'FTDI'",
        "ManufacturerID  : 'FT'",
        "Description     : 'USB <-> LPT'",
        "Serialnumber    : 'FTX1'",
        "VendorID        : '0403'",
        "ProductID       : '6001'",
        "Max Power       : '100'mA",
        "Plug-and-Play   : '1'",
        "Self-Powered    : '0'",
        "IsoIn           : 'False'",
        "IsoOut          : 'False'",
        "PullDownEnable  : 'False'",
        "SerNumEnable    : 'False'",
        "USBVersion      : '0'",
        "USBVersionEnable: 'False'",
        "Rev4            : 'False'",
        "FPGA version: 12h",
        "Rx/Tx buffers purged",
    };
    EXPECT_EQ(logLines(), expected);

    // Open again: nothing happens and nothing is logged.
    clearLog();
    EXPECT_EQ(usb.FTDI_Open(), 0);
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_EQ(adapter.opens, 1);
}

TEST_F(UsbAdapterTest, StatusAndVersionReadsAnswerOneByte) {
    adapter.status = 0x5A;
    adapter.version = 0x21;
    clsUSBFTDI2XX usb;
    EXPECT_EQ(usb.FTDI_Read(ftdicmd_lptREADSTATUS), 0x5A);
    EXPECT_EQ(usb.FTDI_FPGAversion().toInt(), 0x21);
    EXPECT_TRUE(adapter.sent.endsWith(QByteArray::fromHex("01000700")));
}

TEST_F(UsbAdapterTest, WithoutDeviceEveryRequestLogsAndReturnsNormally) {
    adapter.attached = false;
    clsUSBFTDI2XX usb;
    usb.FTDI_Write(ftdicmd_lptWRITECTRL, 0x0B);
    EXPECT_EQ(usb.FTDI_Handle(), 0);
    EXPECT_EQ(logLines(), QStringList({"ERROR: FT_Open(): Device not found", "ERROR: FTDI_Open:  Device not found"}));

    clearLog();
    EXPECT_EQ(usb.FTDI_Read(ftdicmd_lptREADSTATUS), 0);
    EXPECT_EQ(logLines(), QStringList({"ERROR: FT_Open(): Device not found", "ERROR: FTDI_Open:  Device not found",
                                       "ERROR: FTDI_Read: FT_Read  -> Invalid handle"}));
    // Closing a closed object hands the driver's answer back.
    EXPECT_EQ(usb.FTDI_Close(), 1);
}

// Without an adapter the bus is looked at only when the adapter can have come:
// at most once a second, at once after a USB device came or went, and when the
// port is chosen. The processes' open files are read only for a device that
// has a tty. Each request still says that it failed.
TEST_F(UsbAdapterTest, WithoutAnAdapterTheBusIsLookedAtOnceASecondOrAfterAUsbChange) {
    useVirtualClock();
    adapter.attached = false;
    clsUSBFTDI2XX usb;
    const QStringList failed = {"ERROR: FT_Open(): Device not found", "ERROR: FTDI_Open:  Device not found"};
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        clearLog();
        EXPECT_FALSE(usb.FTDI_Write(ftdicmd_lptWRITEDATA, quint8(i)));
        EXPECT_EQ(logLines(), failed);
        vclock->advanceMs(19);
    }
    EXPECT_EQ(usb.FTDI_Read(ftdicmd_lptREADSTATUS), 0);
    EXPECT_EQ(adapter.scans, 1);
    EXPECT_EQ(adapter.openScans, 0);
    vclock->advanceMs(50);
    EXPECT_EQ(usb.FTDI_Read(ftdicmd_lptREADSTATUS), 0);
    EXPECT_EQ(adapter.scans, 2);

    // Plugged in: found once udev tells of it, and no more looks while it is open.
    adapter.attached = true;
    vclock->advanceMs(10);
    EXPECT_FALSE(usb.FTDI_Write(ftdicmd_lptWRITEDATA, 0x5A));
    EXPECT_EQ(adapter.scans, 2);
    adapter.usbChange = true;
    EXPECT_TRUE(usb.FTDI_Write(ftdicmd_lptWRITEDATA, 0x5A));
    EXPECT_EQ(adapter.scans, 3);
    EXPECT_EQ(adapter.dataReg, 0x5A);
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(usb.FTDI_Write(ftdicmd_lptWRITEDATA, quint8(i)));
        vclock->advanceMs(500);
    }
    EXPECT_EQ(adapter.scans, 3);

    // Closed and unplugged: the next request looks, and choosing the port looks again at once.
    usb.FTDI_Close();
    adapter.attached = false;
    EXPECT_FALSE(usb.FTDI_Write(ftdicmd_lptWRITEDATA, 0x01));
    EXPECT_EQ(adapter.scans, 4);
    adapter.attached = true;
    EXPECT_EQ(usb.FTDI_Open(), 0);
    EXPECT_EQ(adapter.scans, 5);
    EXPECT_NE(usb.FTDI_Handle(), 0);
}

// A device passed over, because its tty serves as an open serial port or
// because it cannot be opened, is said once, not at every look; after a device
// that fails to open, the next one that may be taken is tried.
TEST_F(UsbAdapterTest, PassedOverDevicesAreSaidOnceAndTheNextEligibleOneIsTried) {
    useVirtualClock();
    adapter.others = {{"1-1", "/dev/ttyUSB0", false}, {"1-2", "", true}};
    adapter.devicesOpen = {"/dev/ttyUSB0"};
    const QString inUse = "FTDI device at USB 1-1 passed over: /dev/ttyUSB0 is open as a serial port";
    const QString unopened =
        "FTDI device at USB 1-2 passed over: it could not be opened (inappropriate permissions on device!)";
    const auto passedOver = [this] {
        QStringList lines;
        for (const QString &line : logLines())
            if (line.contains("passed over"))
                lines << line;
        return lines;
    };
    clsUSBFTDI2XX usb;
    EXPECT_TRUE(usb.FTDI_Write(ftdicmd_lptWRITECTRL, 0x0B));
    EXPECT_EQ(adapter.openTries, QStringList({"1-2", "1-9"}));
    EXPECT_EQ(adapter.ctrlReg, 0x0B);
    EXPECT_EQ(logLines().mid(0, 3), QStringList({inUse, unopened, "USB FTD2XX.DLL, FTD2XX.SYS driver session opened"}));
    EXPECT_EQ(adapter.openScans, 1);

    // Looked at again after a close, and without the adapter once a second:
    // the same devices are passed over without a word.
    usb.FTDI_Close();
    clearLog();
    EXPECT_TRUE(usb.FTDI_Write(ftdicmd_lptWRITECTRL, 0x0B));
    usb.FTDI_Close();
    adapter.attached = false;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(usb.FTDI_Write(ftdicmd_lptWRITECTRL, 0x0B));
        vclock->advanceMs(1000);
    }
    EXPECT_EQ(adapter.scans, 5);
    EXPECT_EQ(adapter.openTries, QStringList({"1-2", "1-9", "1-2", "1-9", "1-2", "1-2", "1-2"}));
    EXPECT_TRUE(passedOver().isEmpty()) << passedOver().join('|').toStdString();

    // The serial port closed: the device may be taken. In use again later, it is said again.
    adapter.devicesOpen.clear();
    adapter.others[1].failsToOpen = false;
    EXPECT_TRUE(usb.FTDI_Write(ftdicmd_lptWRITECTRL, 0x0B));
    EXPECT_EQ(adapter.openTries.last(), "1-1");
    usb.FTDI_Close();
    adapter.devicesOpen = {"/dev/ttyUSB0"};
    clearLog();
    EXPECT_TRUE(usb.FTDI_Write(ftdicmd_lptWRITECTRL, 0x0B));
    EXPECT_EQ(adapter.openTries.last(), "1-2");
    EXPECT_EQ(passedOver(), QStringList{inUse});
}

TEST_F(UsbAdapterTest, InvalidCommandsAreRefusedWithoutTraffic) {
    struct Case {
        bool read;
        int cmd;
        const char *line;
    };
    const Case cases[] = {
        {false, 5, "ERROR: FTDI_Write: Invalid opcode: 05h"},
        {false, 255, "ERROR: FTDI_Write: Invalid opcode: FFh"},
        {true, 0, "ERROR: FTDI_Read: Invalid opcode 00h (Neither data nor control register can be read)"},
        {true, 2, "ERROR: FTDI_Read: Invalid opcode 02h (Neither data nor control register can be read)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        clearLog();
        clsUSBFTDI2XX usb;
        if (c.read)
            EXPECT_EQ(usb.FTDI_Read(enumFTDIcommands(c.cmd)), 0);
        else
            usb.FTDI_Write(enumFTDIcommands(c.cmd), 0x33);
        EXPECT_EQ(logLines(), QStringList({c.line}));
        EXPECT_EQ(adapter.opens, 0);
        EXPECT_TRUE(adapter.sent.isEmpty());
    }
}

TEST_F(UsbAdapterTest, SilentAdapterGivesUnderflowAndZeroButStillOpens) {
    adapter.silent = true;
    clsUSBFTDI2XX usb;
    EXPECT_EQ(usb.FTDI_Open(), 0);
    const QString underflow = QStringLiteral("ERROR: FTDI_Read: Readout underflow. Bytes to read:1, Bytes read:0");
    QStringList lines = logLines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.mid(lines.size() - 3),
              QStringList({underflow, QStringLiteral("FPGA version: 00h"), QStringLiteral("Rx/Tx buffers purged")}));

    clearLog();
    adapter.readCalls = 0;
    EXPECT_EQ(usb.FTDI_Read(ftdicmd_lptREADSTATUS), 0);
    EXPECT_EQ(logLines(), QStringList({underflow}));
    // Reads that come back at once are tried 1000 times.
    EXPECT_EQ(adapter.readCalls, 1000);
}

TEST_F(UsbAdapterTest, SilentAdapterHoldsTheCallerForABoundedTimeOnly) {
    useVirtualClock();
    adapter.onEmptyRead = [this](int ms) { vclock->advanceMs(ms); };
    clsUSBFTDI2XX usb;
    usb.FTDI_Open();
    adapter.silent = true;
    adapter.readCalls = 0;
    const double start = vclock->nowMs();
    EXPECT_EQ(usb.FTDI_Read(ftdicmd_lptREADSTATUS), 0);
    const double waited = vclock->nowMs() - start;
    EXPECT_LE(waited, clsUSBFTDI2XX::kReadWaitBoundMs + adapter.readTimeoutMs);
    EXPECT_GE(waited, clsUSBFTDI2XX::kReadWaitBoundMs);
    EXPECT_LT(adapter.readCalls, 1000);
}

TEST_F(UsbAdapterTest, FailedWriteIsLoggedAsWriteFailure) {
    clsUSBFTDI2XX usb;
    usb.FTDI_Open();
    clearLog();
    EXPECT_TRUE(usb.FTDI_Write(ftdicmd_lptWRITEDATA, 0x55));
    adapter.failWritesWith = 4;
    EXPECT_FALSE(usb.FTDI_Write(ftdicmd_lptWRITEDATA, 0x55));
    EXPECT_EQ(logLines(), QStringList({"ERROR: FTDI_Write: FT_Write  -> I/O error"}));
}

TEST_F(UsbAdapterTest, WritesAndReadsTellWhetherTheAdapterTookThem) {
    clsUSBFTDI2XX usb;
    bool answered = false;
    adapter.status = 0;
    EXPECT_EQ(usb.FTDI_Read(ftdicmd_lptREADSTATUS, &answered), 0);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(usb.FTDI_Write(enumFTDIcommands(5), 0x01));
    EXPECT_EQ(usb.FTDI_Read(ftdicmd_lptWRITEDATA, &answered), 0);
    EXPECT_FALSE(answered);
    adapter.silent = true;
    EXPECT_EQ(usb.FTDI_Read(ftdicmd_lptREADSTATUS, &answered), 0);
    EXPECT_FALSE(answered);

    clsUSBFTDI2XX absent;
    adapter.attached = false;
    EXPECT_FALSE(absent.FTDI_Write(ftdicmd_lptWRITECTRL, 0x0B));
    EXPECT_EQ(absent.FTDI_Read(ftdicmd_lptREADSTATUS, &answered), 0);
    EXPECT_FALSE(answered);
}

TEST_F(UsbAdapterTest, CloseThenNextRequestOpensAgain) {
    clsUSBFTDI2XX usb;
    usb.FTDI_Open();
    EXPECT_EQ(usb.FTDI_Close(), 0);
    EXPECT_EQ(usb.FTDI_Handle(), 0);
    usb.FTDI_Write(ftdicmd_lptWRITEDATA, 0x01);
    EXPECT_EQ(adapter.opens, 2);
    EXPECT_EQ(adapter.dataReg, 0x01);
}

TEST_F(UsbAdapterTest, StatusTexts) {
    EXPECT_EQ(clsUSBFTDI2XX::StatusText(0), "Ok");
    EXPECT_EQ(clsUSBFTDI2XX::StatusText(10), "Failed to write device");
    EXPECT_EQ(clsUSBFTDI2XX::StatusText(17), "Unknown error");
    EXPECT_EQ(clsUSBFTDI2XX::StatusText(18), "");
    EXPECT_EQ(clsUSBFTDI2XX::StatusText(-1), "");
}

} // namespace
} // namespace kx::test
