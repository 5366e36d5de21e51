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
