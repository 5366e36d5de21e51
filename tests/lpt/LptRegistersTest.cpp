// Register writes, reads, masks, events and drivers of the parallel port, on the
// simulated register file.
#include "LptTestSupport.h"
#include "clsUSBFTDI2XX.h"
#include "kxError.h"

#include <QCheckBox>

namespace kx::test {
namespace {

// The tests here drive the port object and compare three records: the trace of the simulated
// registers, the events raised and the log. In a trace "W378=5A" is a write of 5A to address 378,
// "R379" a read, and "(FB)" marks the fallback driver. The tests clear a record just before the
// step they check, because initialising the port already writes to it.
class LptRegistersTest : public LptObjectTest {};

// The first write clears control. The other four are one strobed data write of 0: control 0, data,
// control 1, control 0. The default masks are set but not yet applied, or control would go out as
// 0B.
TEST_F(LptRegistersTest, InitClearsControlThenDataWithStrobePulseAndStaysHidden) {
    initPort();
    EXPECT_EQ(port.traceText(), "W37A=00 W37A=00 W378=00 W37A=01 W37A=00");
    EXPECT_EQ(lpt.PortAdr(), 0x378);
    EXPECT_TRUE(lpt.Enabled());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(lpt.RegDataInversionMask(), 0x00);
    EXPECT_EQ(lpt.RegCtrlInversionMask(), 0x0B);
    EXPECT_EQ(lpt.RegStatusInversionMask(), 0x80);
}

// The strobe pulse consists of control writes that raise their own events around those of the data
// byte, and T comes once at the end. With noEcho the data events vanish but the strobe's remain;
// with the echo suppressed there are none. The pins see the same four writes in each case.
TEST_F(LptRegistersTest, StrobedDataWriteRaisesEventsInOrder) {
    struct Case {
        const char *name;
        bool noEcho;
        bool suppressEcho;
        const char *events;
    };
    const Case cases[] = {
        {"echo", false, false, "PV2=00 TR2=00 PV0=5A TR0=5A PV2=01 TR2=01 PV2=00 TR2=00 T=5A"},
        {"no echo to objects", true, false, "PV2=00 TR2=00 PV2=01 TR2=01 PV2=00 TR2=00"},
        {"echo suppressed", false, true, ""},
    };
    initPort();
    LptEvents events(lpt);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        port.clearTrace();
        lpt.setSuppressEcho(c.suppressEcho);
        EXPECT_EQ(lpt.OutRegData(0x5A, modlpt_FORCE, msk_No, c.noEcho), 0x5A);
        EXPECT_EQ(events.text(), c.events);
        EXPECT_EQ(port.traceText(), "W37A=00 W378=5A W37A=01 W37A=00");
    }
    clearLog();
    lpt.setSuppressEcho(false);
    // The log shows the same four steps by offset: 2 is control, 0 is data.
    lpt.OutStrobed(0x3C);
    EXPECT_EQ(logLines(), QStringList({"Write.LPT 1 + 2 <- 0h", "Write.LPT 1 + 0 <- 3Ch", "Write.LPT 1 + 2 <- 1h",
                                       "Write.LPT 1 + 2 <- 0h"}));
    // The last strobe step leaves the strobe bit falling.
    EXPECT_EQ(lpt.SignalLastEdge(sig_Ctrl_1_Strobe), edge_falling);
}

// The mask is combined with the value passed, not with what the register holds: 0F OR 80 gives 8F,
// 0F XOR FF gives F0, 0F AND 02 gives 02. An unknown mode such as 7 writes the value unchanged.
TEST_F(LptRegistersTest, WriteModesWorkOnTheValuePassed) {
    struct Case {
        int mode;
        enumBitMask mask;
        quint8 expected;
    };
    const Case cases[] = {
        {modlpt_FORCE, msk_No, 0x0F}, {modlpt_AND, msk_No, 0x00}, {modlpt_OR, msk_7, 0x8F},
        {modlpt_XOR, msk_All, 0xF0},  {modlpt_AND, msk_1, 0x02},  {7, msk_All, 0x0F},
    };
    initPort();
    // Without the pulse a data write leaves a single entry in the trace, which can then be
    // compared whole.
    lpt.setSuppressStrobePulse(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // Puts a different pattern in the register before each case, so a value left by the case
        // before cannot pass for the new result.
        lpt.OutRegData(0xAA);
        port.clearTrace();
        EXPECT_EQ(lpt.OutReg(lpt_RegOffset_Data, 0x0F, enumLPTMode(c.mode), c.mask), c.expected);
        EXPECT_EQ(port.traceText(), QStringLiteral("W378=%1").arg(c.expected, 2, 16, QLatin1Char('0')).toUpper());
        EXPECT_EQ(lpt.D7D0(), c.expected);
    }
}

// Offset 1 is the status register and is refused like offsets outside the port. The refusal comes
// before any event or register access. The address in the message is decimal: for offset 1 it
// reads 889, which is 0x379.
TEST_F(LptRegistersTest, OnlyDataAndControlCanBeWritten) {
    initPort();
    LptEvents events(lpt);
    port.clearTrace();
    for (int offset : {1, 3, 5, -1, 1000}) {
        SCOPED_TRACE(offset);
        QString description, source;
        ASSERT_EQ(errorOf([&] { lpt.OutReg(enumLPTRegOffset(offset), 0x12); }, &description, &source), 1001);
        EXPECT_EQ(source, "clsLPT.x.iOut");
        EXPECT_EQ(description, QStringLiteral("Access denied to port %1\r\nYou can write to Data or ctrl "
                                              "register of LPT1,LPT2 ports")
                                   .arg(0x378 + offset));
    }
    EXPECT_TRUE(events.list.isEmpty());
    EXPECT_TRUE(port.trace().isEmpty());
}

// A refused write returns 0, raises one NT and leaves the image at its old value 0x11. D7D0 and
// RegCtrl answer from that image, so the status read is the only access in the trace.
TEST_F(LptRegistersTest, DisabledPortRefusesWritesButStillReads) {
    initPort();
    lpt.OutRegData(0x11);
    lpt.setEnabled(false);
    LptEvents events(lpt);
    port.clearTrace();
    port.set(0x379, 0x78);
    EXPECT_EQ(lpt.OutRegData(0x22), 0);
    EXPECT_EQ(lpt.OutRegCtrl(0x04), 0);
    EXPECT_EQ(events.text(), "NT NT");
    EXPECT_EQ(lpt.D7D0(), 0x11);
    EXPECT_EQ(lpt.RegCtrl(), 0x00);
    EXPECT_EQ(lpt.Read(lpt_RegOffset_Status), 0x78);
    EXPECT_EQ(port.traceText(), "R379");
}

// The mask is XORed in on the way to the pins and again on the way back, while the image keeps the
// logical value. Control 00 goes out as 00 XOR 0B = 0B yet reads as 00, and status 78 comes in as
// 78 XOR 80 = F8.
TEST_F(LptRegistersTest, InversionMasksMapLogicalValuesToPins) {
    initPort();
    lpt.setSuppressStrobePulse(true);
    lpt.setInversionMaskEnabled(true);
    port.clearTrace();
    lpt.OutRegData(0x5A);
    lpt.OutRegCtrl(0x00);
    EXPECT_EQ(port.traceText(), "W378=5A W37A=0B");
    EXPECT_EQ(lpt.RegCtrl(), 0x00);
    port.set(0x379, 0x78);
    EXPECT_EQ(lpt.Read(lpt_RegOffset_Status), 0xF8);
    lpt.setInversionMaskEnabled(false);
    EXPECT_EQ(lpt.Read(lpt_RegOffset_Status), 0x78);

    // A mask set from outside leaves the masks enabled, and the log shows both forms.
    lpt.SetRegInversionMask(lpt_RegOffset_Data, 0xFF);
    EXPECT_TRUE(lpt.InversionMaskEnabled());
    clearLog();
    port.clearTrace();
    lpt.OutRegData(0x5A);
    EXPECT_EQ(port.traceText(), "W378=A5");
    EXPECT_EQ(logLines(), QStringList({"Write.LPT 1 + 0 <- A5h = 5Ah Xored with FFh (Preset inversion mask is enabled)"}));
    clearLog();
    lpt.Read(lpt_RegOffset_Status);
    EXPECT_EQ(logLines(), QStringList({"Read.LPT 1 + 1 -> 78h Xored with 80h = F8h (Preset inversion mask is enabled)"}));
}

// A handler may change the value before it is written. The replacement 77 is returned, written,
// logged and reported by the later events, but D7D0 still gives the 5A that the caller passed.
TEST_F(LptRegistersTest, PreValidateReplacesTheValueButNotTheImage) {
    initPort();
    lpt.setSuppressStrobePulse(true);
    LptEvents events(lpt);
    events.replaceOffset = 0;
    events.replaceWith = 0x77;
    port.clearTrace();
    clearLog();
    EXPECT_EQ(lpt.OutRegData(0x5A), 0x77);
    EXPECT_EQ(port.traceText(), "W378=77");
    EXPECT_EQ(events.text(), "PV0=5A TR0=77 T=77");
    EXPECT_EQ(logLines(), QStringList({"Write.LPT 1 + 0 <- 77h"}));
    EXPECT_EQ(lpt.D7D0(), 0x5A);
}

TEST_F(LptRegistersTest, ReadsOfOtherOffsetsChangeNoImage) {
    initPort();
    port.set(0x37D, 0x99);
    port.clearTrace();
    const quint8 data = lpt.D7D0();
    // Offset 5 lies in the port's block, so 0x37D is really read, but the 99 found there is not
    // handed back: the result is 0 and the data image stays as it was.
    EXPECT_EQ(lpt.Read(enumLPTRegOffset(5)), 0);
    EXPECT_EQ(port.traceText(), "R37D");
    EXPECT_EQ(lpt.D7D0(), data);
    // Beyond the port's own block of addresses nothing is read; the read says why.
    port.clearTrace();
    for (int offset : {8, -1, 100000}) {
        prompter.clear();
        EXPECT_EQ(lpt.Read(enumLPTRegOffset(offset)), 0);
        ASSERT_EQ(prompter.asked().size(), 1);
        EXPECT_EQ(prompter.last()->title, "clsLPT.Read");
    }
    EXPECT_TRUE(port.trace().isEmpty());
}

// The driver is taken away before Init so that the very first write meets its absence. That write
// is repeated on the fallback, and the trace holds the same five writes as a normal start.
TEST_F(LptRegistersTest, MissingFirstDriverFallsBackWithoutLosingTheProbingWrite) {
    port.setMissing(sim::LptRegisterFile::Driver::First, true);
    initPort();
    EXPECT_EQ(port.traceText(), "W37A=00(FB) W37A=00(FB) W378=00(FB) W37A=01(FB) W37A=00(FB)");
    EXPECT_FALSE(menuItem("mnuOptions", optlpt_DLPortUsed)->isChecked());
    // Later accesses stay with the fallback even when the first driver returns.
    port.setMissing(sim::LptRegisterFile::Driver::First, false);
    port.clearTrace();
    lpt.setSuppressStrobePulse(true);
    lpt.OutRegData(0x42);
    lpt.Read(lpt_RegOffset_Status);
    EXPECT_EQ(port.traceText(), "W378=42(FB) R379(FB)");
}

// With neither driver present the value is still offered for validation, then NT replaces the
// events of a completed write. The panel is marked out of sync and the log gets an error line in
// place of the usual one.
TEST_F(LptRegistersTest, WriteThatReachesNoDriverIsReported) {
    port.setMissing(sim::LptRegisterFile::Driver::First, true);
    port.setMissing(sim::LptRegisterFile::Driver::Fallback, true);
    initPort();
    lpt.setSuppressStrobePulse(true);
    LptEvents events(lpt);
    clearLog();
    lpt.OutRegData(0x42);
    EXPECT_EQ(events.text(), "PV0=42 NT");
    EXPECT_TRUE(panel->findChild<QCheckBox *>(QStringLiteral("chkOutOfSync"))->isChecked());
    EXPECT_EQ(logLines(), QStringList({"ERROR: Write.LPT 1 + 0 <- 42h not transferred (no port driver)"}));
    EXPECT_TRUE(port.trace().isEmpty());
    // A read without a driver ends silently with 0.
    EXPECT_EQ(lpt.Read(lpt_RegOffset_Status), 0);
    EXPECT_TRUE(prompter.asked().isEmpty());
}

// A driver that is present but fails is told apart from one that is missing: both reads return 0,
// but only this one shows a message.
TEST_F(LptRegistersTest, FailingReadShowsItsMessage) {
    initPort();
    port.setFailing(sim::LptRegisterFile::Driver::First, true);
    EXPECT_EQ(lpt.Read(lpt_RegOffset_Status), 0);
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_EQ(prompter.last()->title, "clsLPT.Read");
}

// The first write is spent on initialising: its value 12 never reaches the data register, which
// sees only the 00 of the start. The caller learns this from the 0 returned and from NT, and has
// to write again.
TEST_F(LptRegistersTest, WriteBeforeInitInitialisesOnLpt1AndIsRefused) {
    clsLPT fresh;
    LptEvents events(fresh);
    EXPECT_EQ(fresh.OutRegData(0x12), 0);
    EXPECT_EQ(events.list.first(), "NT");
    EXPECT_EQ(port.writesTo(0x378), QList<quint8>({0x00}));
    EXPECT_EQ(fresh.D7D0(), 0x00);
    EXPECT_EQ(fresh.PortAdr(), 0x378);
    // Now initialised: the next write goes out.
    EXPECT_EQ(fresh.OutRegData(0x12), 0x12);
}

// A read does not initialise the port as a write does; it reports the failure and touches no
// register.
TEST_F(LptRegistersTest, ReadBeforeInitShowsMessage) {
    clsLPT fresh;
    EXPECT_EQ(fresh.Read(lpt_RegOffset_Status), 0);
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_EQ(prompter.last()->title, "clsLPT.Read");
    EXPECT_TRUE(port.trace().isEmpty());
}

// The address is looked up before anything is written, so an unknown port leaves the registers
// untouched.
TEST_F(LptRegistersTest, UnknownPortInInitRaises1001) {
    QString source;
    ASSERT_EQ(errorOf([&] { lpt.Init(enumPorts2(4), &host); }, nullptr, &source), 1001);
    EXPECT_EQ(source, "kxGlobals/GetLPTAdr");
    EXPECT_TRUE(port.trace().isEmpty());
}

// The adapter has no port address and bypasses the port drivers, so the register trace stays empty
// and the adapter's own fields are checked. With masks on, control 04 arrives as 04 XOR 0B = 0F.
TEST_F(LptRegistersTest, UsbAdapterHoldsWriteOnlyRegistersInTheImage) {
    initPort(port2_LPTviaUSB);
    EXPECT_EQ(lpt.PortAdr(), 0);
    EXPECT_TRUE(port.trace().isEmpty());
    lpt.setSuppressStrobePulse(true);
    lpt.setInversionMaskEnabled(true);
    lpt.OutRegCtrl(0x04);
    EXPECT_EQ(adapter.ctrlReg, 0x04 ^ 0x0B);
    lpt.OutRegData(0x5A);
    EXPECT_EQ(adapter.dataReg, 0x5A);

    // Data and control cannot be read back from the adapter, so these reads are answered from the
    // image and send it no bytes. The status read further down does send some.
    const QByteArray before = adapter.sent;
    clearLog();
    EXPECT_EQ(lpt.Read(lpt_RegOffset_Data), 0x5A);
    EXPECT_EQ(lpt.Read(lpt_RegOffset_Ctrl), 0x04);
    EXPECT_EQ(adapter.sent, before);
    EXPECT_EQ(lpt.D7D0(), 0x5A);
    EXPECT_EQ(lpt.RegCtrl(), 0x04);
    EXPECT_EQ(logLines().first(), "Read.LPT via USB + 0 -> 5Ah Xored with 0h = 5Ah (Preset inversion mask is enabled)");

    adapter.status = 0x78;
    EXPECT_EQ(lpt.Read(lpt_RegOffset_Status), 0xF8);
    EXPECT_TRUE(adapter.sent.endsWith(QByteArray::fromHex("0100")));
}

// An adapter that is absent or refuses writes fails the transfer exactly as a
// port without a driver does; a status read it never answers is a failed read.
TEST_F(LptRegistersTest, UsbAdapterFailuresAreReportedAsFailures) {
    struct Case {
        const char *name;
        bool attached;
        int failWritesWith;
    };
    for (const Case &c : {Case{"absent", false, 0}, Case{"refusing writes", true, 4}}) {
        SCOPED_TRACE(c.name);
        // The adapter's state is set before Init because that already writes to it. Each case
        // builds its own port and host, so nothing learnt about the adapter in one case carries
        // into the next.
        adapter.attached = c.attached;
        adapter.failWritesWith = c.failWritesWith;
        clsLPT usbPort;
        QWidget usbHost;
        usbPort.Init(port2_LPTviaUSB, &usbHost);
        auto *outOfSync = usbHost.findChild<QCheckBox *>(QStringLiteral("chkOutOfSync"));
        ASSERT_NE(outOfSync, nullptr);
        usbPort.setSuppressStrobePulse(true);
        LptEvents events(usbPort);
        clearLog();
        usbPort.OutRegData(0x42);
        EXPECT_EQ(events.text(), "PV0=42 NT");
        EXPECT_TRUE(outOfSync->isChecked());
        // Looks for single lines instead of comparing the whole log, which may hold other lines
        // about the adapter. The usual write line must be absent, or the log would claim a
        // transfer that did not happen.
        EXPECT_TRUE(logLines().contains("ERROR: Write.LPT via USB + 0 <- 42h not transferred (no port driver)"));
        EXPECT_FALSE(logLines().contains("Write.LPT via USB + 0 <- 42h"));

        events.clear();
        prompter.clear();
        EXPECT_EQ(usbPort.Read(lpt_RegOffset_Status), 0);
        EXPECT_TRUE(events.list.isEmpty()) << events.text().toStdString();
        ASSERT_EQ(prompter.asked().size(), 1);
        EXPECT_EQ(prompter.last()->title, "clsLPT.Read");
        for (const QString &line : logLines())
            EXPECT_FALSE(line.startsWith("Read.")) << line.toStdString();
    }
}

// The panel's readings of a port whose adapter is missing look for it once a
// second, not at every reading, and say a device passed over once.
TEST_F(LptRegistersTest, ReadingsWithoutTheUsbAdapterLookForItOnceASecond) {
    // The clock is replaced before the port is initialised, since the first look for the adapter,
    // from which the second is counted, happens there.
    useVirtualClock();
    adapter.attached = false;
    adapter.others = {{"1-1", "/dev/ttyUSB0", false}};
    adapter.devicesOpen = {"/dev/ttyUSB0"};
    // The first write looks, and so does the panel choosing its port.
    initPort(port2_LPTviaUSB);
    const int scansAtInit = adapter.scans;
    EXPECT_LE(scansAtInit, 2);
    // The 25 rounds advance the clock by 2.5 seconds, so two more looks fall due, after one second
    // and after two. Each round asks twice, by a scan request and by a write, and both share the
    // same limit.
    for (int tick = 0; tick < 25; ++tick) {
        emit panel->ScanStatusRequest();
        lpt.OutRegData(quint8(tick));
        vclock->advanceMs(100);
    }
    EXPECT_EQ(adapter.scans, scansAtInit + 2);
    // The list of open devices is fetched anew with each look, so a port closed in the meantime
    // would be noticed. The message about the device passed over still appears only once.
    EXPECT_EQ(adapter.openScans, adapter.scans);
    EXPECT_EQ(logLines().count("FTDI device at USB 1-1 passed over: /dev/ttyUSB0 is open as a serial port"), 1);
}

// A result of 0 is ambiguous, so failure shows elsewhere: a silent adapter brings a message and no
// events, while a real 0 brings RD1 and TR1.
TEST_F(LptRegistersTest, SilentUsbAdapterStatusReadIsAFailedRead) {
    initPort(port2_LPTviaUSB);
    LptEvents events(lpt);
    adapter.silent = true;
    prompter.clear();
    EXPECT_EQ(lpt.Read(lpt_RegOffset_Status), 0);
    EXPECT_TRUE(events.list.isEmpty()) << events.text().toStdString();
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_EQ(prompter.last()->prompt, "Port read failed on LPT via USB");
    // Once the adapter answers again, a 0 it sends is a reading like any other.
    adapter.silent = false;
    adapter.status = 0x00;
    EXPECT_EQ(lpt.Read(lpt_RegOffset_Status), 0x00);
    EXPECT_EQ(events.text(), "RD1=00 TR1=00");
}

} // namespace
} // namespace kx::test
