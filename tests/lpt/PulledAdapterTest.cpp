// The parallel port's USB adapter pulled while the port works: a call that
// finds the device gone lets go of it, so that the next access opens it again
// once it is back; the panel's automatic read-out tells the user once per loss,
// shows no value it did not read, and asks nothing more while the adapter is
// away; plugging it back is enough.
#include "LptTestSupport.h"
#include "QtPrinters.h"
#include "clsUSBFTDI2XX.h"
#include "kxEventLoopWatch.h"
#include "ports/ftdi/FtdiDevice.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <functional>

namespace kx::test {
namespace {

using namespace kx::ftdi;

class UsbAdapterPulledTest : public LptTest {};

// Every status a driver call of the open device can answer, met by a write, a
// status read and a version read: only one that says no device is behind the
// handle closes it; the next request then opens the adapter anew. Any other
// failure keeps the device open, as the driver's own failures do.
TEST_F(UsbAdapterPulledTest, OnlyAStatusOfAMissingDeviceLetsGoOfIt) {
    const struct {
        const char *what;
        std::function<void(sim::FpgaAdapterSim &, int)> fail;
        std::function<void(clsUSBFTDI2XX &)> call;
    } calls[] = {
        {"write", [](sim::FpgaAdapterSim &a, int s) { a.failWritesWith = s; },
         [](clsUSBFTDI2XX &u) { EXPECT_FALSE(u.FTDI_Write(ftdicmd_lptWRITEDATA, 0x5A)); }},
        {"status read", [](sim::FpgaAdapterSim &a, int s) { a.failReadsWith = s; },
         [](clsUSBFTDI2XX &u) {
             bool answered = true;
             EXPECT_EQ(u.FTDI_Read(ftdicmd_lptREADSTATUS, &answered), 0);
             EXPECT_FALSE(answered);
         }},
        {"version read", [](sim::FpgaAdapterSim &a, int s) { a.failReadsWith = s; },
         [](clsUSBFTDI2XX &u) { EXPECT_EQ(u.FTDI_FPGAversion().toInt(), 0); }},
    };
    for (const auto &call : calls) {
        for (int status = 1; status <= 17; ++status) {
            SCOPED_TRACE(QStringLiteral("%1 failing with %2 (%3)")
                             .arg(QLatin1String(call.what))
                             .arg(status)
                             .arg(clsUSBFTDI2XX::StatusText(status))
                             .toStdString());
            const bool gone = status == FT_INVALID_HANDLE || status == FT_DEVICE_NOT_FOUND ||
                              status == FT_DEVICE_NOT_OPENED;
            adapter.failWritesWith = adapter.failReadsWith = 0;
            clsUSBFTDI2XX usb;
            ASSERT_EQ(usb.FTDI_Open(), 0);
            const int opens = adapter.opens;
            call.fail(adapter, status);
            clearLog();
            call.call(usb);
            EXPECT_EQ(usb.FTDI_Handle() == 0, gone);
            EXPECT_EQ(adapter.open, !gone);
            EXPECT_FALSE(logLines().isEmpty());  // every failure is logged
            // The next request: the device opened anew only when it was let go.
            adapter.failWritesWith = adapter.failReadsWith = 0;
            EXPECT_TRUE(usb.FTDI_Write(ftdicmd_lptWRITEDATA, 0x33));
            EXPECT_EQ(adapter.opens, opens + (gone ? 1 : 0));
            EXPECT_EQ(adapter.dataReg, 0x33);
        }
    }
}

// A pulled adapter at its calls: the first one that meets it closes the
// device; while it is away each request looks for it at most once a second
// (or at a USB change) and fails; plugged back, the next request opens it.
TEST_F(UsbAdapterPulledTest, PluggedBackTheNextRequestOpensIt) {
    useVirtualClock();
    clsUSBFTDI2XX usb;
    ASSERT_TRUE(usb.FTDI_Write(ftdicmd_lptWRITEDATA, 0x01));
    adapter.pull();
    EXPECT_FALSE(usb.FTDI_Write(ftdicmd_lptWRITEDATA, 0x02));
    EXPECT_EQ(usb.FTDI_Handle(), 0);
    EXPECT_FALSE(adapter.open);
    const int scans = adapter.scans;
    for (int i = 0; i < 9; ++i) {
        bool answered = true;
        usb.FTDI_Read(ftdicmd_lptREADSTATUS, &answered);
        EXPECT_FALSE(answered);
        vclock->advanceMs(100);
    }
    EXPECT_LE(adapter.scans, scans + 2);
    adapter.status = 0x40;
    adapter.plugBack();
    bool answered = false;
    EXPECT_EQ(usb.FTDI_Read(ftdicmd_lptREADSTATUS, &answered), 0x40);
    EXPECT_TRUE(answered);
    EXPECT_EQ(adapter.opens, 2);
    EXPECT_TRUE(usb.FTDI_Write(ftdicmd_lptWRITEDATA, 0x03));
    EXPECT_EQ(adapter.dataReg, 0x03);
}

class LptReadOutLossTest : public LptTest {};

// The read-out every 100 ms on a port whose hardware goes: on the adapter
// (pulled, then plugged back) and on LPT1 (its driver failing, then answering).
// The user is told once per loss, also when a tick or a request comes while
// the box is open; the status boxes and image keep the last reading; writes
// meanwhile are not transferred and say so; once the hardware is back the
// read-out reads it again without the port chosen anew, and a second loss is
// told again.
TEST_F(LptReadOutLossTest, ALossIsToldOnceAndTheHardwareBackIsReadAgain) {
    const struct {
        const char *what;
        enumPorts2 port;
        QString box;
        std::function<void()> lose, back;
        std::function<void(quint8)> setStatus;
    } cases[] = {
        {"the USB adapter pulled", port2_LPTviaUSB, QStringLiteral("Port read failed on LPT via USB"),
         [this] { adapter.pull(); }, [this] { adapter.plugBack(); }, [this](quint8 v) { adapter.status = v; }},
        {"the driver of LPT 1 failing", port2_LPT1, QStringLiteral("Port read failed at address 889"),
         [this] { port.setFailing(sim::LptRegisterFile::Driver::First, true); },
         [this] { port.setFailing(sim::LptRegisterFile::Driver::First, false); },
         [this](quint8 v) { port.set(kLpt1 + 1, v); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The port the panel ticked last would be chosen again.
        QFile::remove(tempDir.filePath(QStringLiteral(".frmLPT_default.kxC")));
        QWidget host;
        clsLPT lpt;
        lpt.Init(c.port, &host);
        auto *panel = host.findChild<frmLPT *>();
        ASSERT_NE(panel, nullptr);
        auto *statusBox = panel->findChild<QLineEdit *>(QStringLiteral("txtS"));
        host.show();
        quint8 shown = 0x78;
        c.setStatus(shown);
        lpt.setAutoReadOutPeriod(100);
        lpt.setAutoReadOutEnabled(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return lpt.RegStatus() == shown; }, 2000));
        EXPECT_EQ(statusBox->text(), QString::number(shown));
        lpt.setSuppressStrobePulse(true);
        prompter.clear();

        for (int loss = 0; loss < 2; ++loss) {
            SCOPED_TRACE(loss == 0 ? "first loss" : "second loss");
            int reads = 0;
            const QMetaObject::Connection counting =
                QObject::connect(panel, &LptPanel::ScanStatusRequest, &lpt, [&] { ++reads; });
            // Inside the box: the read-out ticks on, and an instrument asks for the status.
            prompter.whileNextBoxIsOpen([&] {
                const int before = reads;
                lpt.setAutoReadOutEnabled(true);
                QTest::qWait(350);
                QObject *txtS = statusBox;
                panel->GenericMeterReadout(txtS);
                EXPECT_GE(reads - before, 3);
            });
            const int opens = adapter.opens;
            const EventLoopWatch watch;
            c.lose();
            QTest::qWait(650);
            EXPECT_LT(watch.longestGapMs(), EventLoopWatch::kFrozenMs);
            EXPECT_GE(reads, 6);
            QObject::disconnect(counting);
            EXPECT_EQ(prompter.msgBoxTexts(), QStringList{c.box});
            EXPECT_EQ(lpt.RegStatus(), shown);
            EXPECT_EQ(statusBox->text(), QString::number(shown));
            if (c.port == port2_LPTviaUSB) {
                EXPECT_FALSE(adapter.open);
            }
            LptEvents events(lpt);
            lpt.OutRegData(0x11);
            EXPECT_EQ(events.text(), "PV0=11 NT");

            // Back: the read-out reads it again, nothing is asked, writes go out.
            shown = quint8(0x40 + loss);
            c.setStatus(shown);
            c.back();
            ASSERT_TRUE(QTest::qWaitFor([&] { return lpt.RegStatus() == shown; }, 2000));
            EXPECT_EQ(statusBox->text(), QString::number(shown));
            EXPECT_EQ(prompter.msgBoxTexts(), QStringList{c.box});
            events.clear();
            lpt.OutRegData(0x22);
            EXPECT_EQ(events.text(), "PV0=22 TR0=22 T=22");
            if (c.port == port2_LPTviaUSB) {
                EXPECT_EQ(adapter.dataReg, 0x22);
                EXPECT_EQ(adapter.opens, opens + 1);
            }
            prompter.clear();
        }
        lpt.setAutoReadOutEnabled(false);
    }
}

} // namespace
} // namespace kx::test
