// The LIN master on an adapter whose driver cannot make a break (the
// USB-serial core without break support answers ENOTTY, CDC-ACM without the
// break capability EOPNOTSUPP), on the real lines of its pseudo-terminal: a
// frame clicked fails with the port's own error and the port stays open on
// "COM1"; dummy frames, which would meet the same refusal at every interval,
// stop with one message. Nothing says the device is gone, and once the break
// goes through, frames go out without the port picked again. A break or RTS
// drop the driver refuses for another reason (interrupted, busy, not now, not
// permitted) counts for that frame alone: an interrupted call is made again,
// and the dummy frames go on.
#include "LinTestSupport.h"
#include "QtPrinters.h"
#include "kxUserHand.h"

#include "SerialDriverShim.h"
#include "SimLinSlave.h"
#include "buses/cmdlist/CommandListModel.h"
#include "buses/lin/frmLIN.h"
#include "clsLIN.h"
#include "ports/serial/kxSerialControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <cstring>

namespace hand = kx::test::hand;

namespace {

const QString kFrameBox = QStringLiteral("8015:Could not set comm state\nclsLIN.FrameTransferArrayCOM(\?\?\?)");
const QString kDummyBox = QStringLiteral(
    "8015:Could not set comm state\nclsLIN.FrameTransferArrayCOM(SyncBreak)\nDummy frames are switched off.");

class LinBreakRefusedTest : public LinSlaveTest {
protected:
    std::unique_ptr<kx::sim::SerialDriverShim> driver;

    void SetUp() override {
        slave = std::make_unique<kx::sim::SimLinSlave>();
        slave->installOnPort(1);
        // The tty's own lines, under a driver that passes the break on to the slave.
        kx::kxSerialControl::setLinesFactory(nullptr);
        driver = std::make_unique<kx::sim::SerialDriverShim>();
        driver->modemLines = false;
        kx::sim::SimLinSlave *s = slave.get();
        driver->onBreak = [s](bool on) { s->lineBreak(on); };
        startMaster();
        frmLIN &p = panel();
        p.chkSendDummyFrames->setChecked(false);
        p.mnuMode_Pro->trigger();
        p.show();
        p.txtFrameTimeout->setText(QString::number(kRoomyFrameTimeoutMs));
        ASSERT_TRUE(hand::activate(p.cmbPort));
        hand::pickByArrowsTo(p.cmbPort, QStringLiteral("COM1"));
        ASSERT_TRUE(p.MSComm().PortOpen());
    }
    void TearDown() override {
        LinSlaveTest::TearDown();
        driver.reset();
        slave.reset();
    }
    void refuseBreak(int err) {
        driver->refuse[TIOCSBRK] = err;
        driver->refuse[TIOCCBRK] = err;
    }
    QStringList lossLines() {
        return panel().commandList().lines().filter(QStringLiteral("no longer available"));
    }
};

TEST_F(LinBreakRefusedTest, AFrameClickedFailsAndThePortStaysOpen) {
    frmLIN &p = panel();
    for (int err : {ENOTTY, EOPNOTSUPP}) {
        SCOPED_TRACE(strerror(err));
        refuseBreak(err);
        prompter.clear();
        slave->clearRecords();
        for (int click = 0; click < 2; ++click) {
            p.cmbPatternToSend->setEditText(QStringLiteral("3C 01 02"));
            hand::click(p.cmdLIN);
            idle(50);
        }
        // One box per click, the port's own error; nothing went out.
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList({kFrameBox, kFrameBox}));
        EXPECT_FALSE(lin->LastTransferOk());
        EXPECT_TRUE(slave->received().isEmpty()) << slave->received().toHex().toStdString();
        EXPECT_TRUE(p.MSComm().PortOpen());
        EXPECT_EQ(p.cmbPort->currentText(), QStringLiteral("COM1"));
        EXPECT_TRUE(lossLines().isEmpty()) << lossLines().join('|').toStdString();

        // The break goes through again: the next click sends the frame.
        driver->refuse.clear();
        prompter.clear();
        p.cmbPatternToSend->setEditText(QStringLiteral("3C 01 02"));
        hand::click(p.cmdLIN);
        idle(kRoomyFrameTimeoutMs + 50);
        EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
        EXPECT_EQ(slave->breaks(), 1);
        EXPECT_TRUE(lin->LastTransferOk());
    }
}

TEST_F(LinBreakRefusedTest, DummyFramesStopWithOneMessage) {
    frmLIN &p = panel();
    p.txtDummyInterval->setText(QStringLiteral("100"));
    for (int err : {ENOTTY, EOPNOTSUPP}) {
        SCOPED_TRACE(strerror(err));
        refuseBreak(err);
        driver->calls.clear();
        prompter.clear();
        slave->clearRecords();
        hand::click(p.chkSendDummyFrames);
        idle(600);  // several intervals
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList{kDummyBox});
        EXPECT_FALSE(p.chkSendDummyFrames->isChecked());
        EXPECT_EQ(driver->count(TIOCSBRK), 1);
        EXPECT_TRUE(p.MSComm().PortOpen());
        EXPECT_EQ(p.cmbPort->currentText(), QStringLiteral("COM1"));
        EXPECT_TRUE(lossLines().isEmpty()) << lossLines().join('|').toStdString();

        // Switched on again with the break going through: the dummy frames run.
        driver->refuse.clear();
        prompter.clear();
        hand::click(p.chkSendDummyFrames);
        EXPECT_TRUE(kx::waitUntil([&] { return slave->breaks() >= 2; }, 3000));
        hand::click(p.chkSendDummyFrames);
        ASSERT_FALSE(p.chkSendDummyFrames->isChecked());
        idle(kRoomyFrameTimeoutMs + 50);
        EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    }
}

const struct {
    const char *what;
    unsigned long request;
    int line;
} kFrameStarts[] = {{"break", TIOCSBRK, 0}, {"RTS drop", TIOCMBIC, TIOCM_RTS}};

TEST_F(LinBreakRefusedTest, AFrameClickedWhoseBreakIsRefusedOnce) {
    frmLIN &p = panel();
    for (const auto &start : kFrameStarts) {
        for (int err : {EINTR, EAGAIN, EBUSY, EPERM}) {
            SCOPED_TRACE(std::string(start.what) + " refused once with " + strerror(err));
            prompter.clear();
            slave->clearRecords();
            driver->refuseOnce(start.request, err, 0, start.line);
            p.cmbPatternToSend->setEditText(QStringLiteral("3C 01 02"));
            hand::click(p.cmdLIN);
            EXPECT_FALSE(driver->refusalsPending());
            if (err == EINTR) {
                // Made again: the frame went out.
                EXPECT_TRUE(kx::waitUntil([&] { return lin->LastTransferOk(); }, 3000));
                EXPECT_EQ(slave->breaks(), 1);
                EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
            } else {
                EXPECT_EQ(prompter.msgBoxTexts(), QStringList{kFrameBox});
                EXPECT_FALSE(lin->LastTransferOk());
                EXPECT_TRUE(slave->received().isEmpty()) << slave->received().toHex().toStdString();
            }
            EXPECT_TRUE(p.MSComm().PortOpen());
            EXPECT_EQ(p.cmbPort->currentText(), QStringLiteral("COM1"));
            EXPECT_FALSE(p.MSComm().Break());
            EXPECT_TRUE(p.MSComm().RTSEnable());
            EXPECT_TRUE(lossLines().isEmpty()) << lossLines().join('|').toStdString();

            // The next click sends its frame.
            prompter.clear();
            slave->clearRecords();
            p.cmbPatternToSend->setEditText(QStringLiteral("3C 01 02"));
            hand::click(p.cmdLIN);
            EXPECT_TRUE(kx::waitUntil([&] { return lin->LastTransferOk(); }, 3000));
            EXPECT_EQ(slave->breaks(), 1);
            EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
        }
    }
}

// A dummy frame whose break or RTS drop is refused, once or at every frame,
// for a reason that is not the adapter's lack of a break: that frame is not
// sent, nothing is said, and the series goes on.
TEST_F(LinBreakRefusedTest, ADummyFrameRefusedForAnotherReasonLeavesTheSeriesRunning) {
    frmLIN &p = panel();
    p.txtDummyInterval->setText(QStringLiteral("100"));
    for (const auto &start : kFrameStarts) {
        for (bool always : {false, true}) {
            for (int err : {EINTR, EAGAIN, EBUSY, EPERM}) {
                SCOPED_TRACE(std::string(start.what) + (always ? " refused always with " : " refused once with ") +
                             strerror(err));
                prompter.clear();
                slave->clearRecords();
                driver->calls.clear();
                if (always) {
                    driver->refuse[start.request] = err;
                    driver->refuseLines = start.line;
                } else {
                    driver->refuseOnce(start.request, err, 0, start.line);
                }
                hand::click(p.chkSendDummyFrames);
                ASSERT_TRUE(p.chkSendDummyFrames->isChecked());
                if (always) {
                    // Refused frame after frame, and the series still runs.
                    EXPECT_TRUE(kx::waitUntil([&] { return driver->count(start.request) >= 4; }, 5000));
                    EXPECT_EQ(slave->breaks(), 0);
                    driver->refuse.clear();
                    driver->refuseLines = 0;
                }
                const int breaks = slave->breaks();
                EXPECT_TRUE(kx::waitUntil([&] { return slave->breaks() >= breaks + 2; }, 5000));
                EXPECT_FALSE(driver->refusalsPending());
                EXPECT_TRUE(p.chkSendDummyFrames->isChecked());
                hand::click(p.chkSendDummyFrames);
                ASSERT_FALSE(p.chkSendDummyFrames->isChecked());
                EXPECT_TRUE(kx::waitUntil([&] { return !lin->IsBusy(); }, 3000));
                EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
                EXPECT_TRUE(p.MSComm().PortOpen());
                EXPECT_EQ(p.cmbPort->currentText(), QStringLiteral("COM1"));
                EXPECT_TRUE(lossLines().isEmpty()) << lossLines().join('|').toStdString();
            }
        }
    }
}

// A line the driver does not set once while the port opens: the port opens
// with the baud rate of the box all the same, and frames go out.
TEST_F(LinBreakRefusedTest, ALineRefusedOnceAsThePortOpensLeavesTheRestApplied) {
    frmLIN &p = panel();
    for (int err : {EAGAIN, EBUSY, EPERM}) {
        SCOPED_TRACE(strerror(err));
        hand::pickByArrowsTo(p.cmbPort, QStringLiteral("None"));
        ASSERT_FALSE(p.MSComm().PortOpen());
        p.MSComm().setSettings(QStringLiteral("9600,N,8,1"));
        prompter.clear();
        // RTS on: the opening sets it once (a line it did not set then is set
        // again by the panel), then the panel's settings.
        driver->refuseOnce(TIOCMBIS, err, 1);
        hand::pickByArrowsTo(p.cmbPort, QStringLiteral("COM1"));
        ASSERT_TRUE(p.MSComm().PortOpen());
        EXPECT_FALSE(driver->refusalsPending());
        EXPECT_EQ(p.MSComm().Settings(), QStringLiteral("%1,N,8,1").arg(p.cmbBaud->currentText()));
        slave->clearRecords();
        p.cmbPatternToSend->setEditText(QStringLiteral("3C 01 02"));
        hand::click(p.cmdLIN);
        EXPECT_TRUE(kx::waitUntil([&] { return lin->LastTransferOk(); }, 3000));
        EXPECT_EQ(slave->breaks(), 1);
        EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    }
}

} // namespace
