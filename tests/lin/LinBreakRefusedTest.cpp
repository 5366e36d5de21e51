// The LIN master on an adapter whose driver cannot make a break (the
// USB-serial core without break support answers ENOTTY, CDC-ACM without the
// break capability EOPNOTSUPP), on the real lines of its pseudo-terminal: a
// frame clicked fails with the port's own error and the port stays open on
// "COM1"; dummy frames, which would meet the same refusal at every interval,
// stop with one message. Nothing says the device is gone, and once the break
// goes through, frames go out without the port picked again.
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

} // namespace
