// The I2C and the LIN master share one interface box: each selects its own
// channel before its frame, so frames of the two alternate as they come. A
// LIN frame the box cannot send is refused before the box is addressed; the
// I2C frames around it go out as ever.
#include "I2CTestSupport.h"

#include "SimRizIraBox.h"
#include "clsLIN.h"
#include "ports/rizira/RizIraShared.h"

using namespace kx::test;

class SharedBoxTest : public I2CMasterTest {
protected:
    std::unique_ptr<kx::sim::SimRizIraBox> box;
    std::unique_ptr<clsLIN> lin;

    void SetUp() override {
        box = std::make_unique<kx::sim::SimRizIraBox>();
        I2CMasterTest::SetUp();
        master->I2Ctarget(i2ctarget_USBHID);
        lin = std::make_unique<clsLIN>();
        lin->Init(nullptr, false);
        lin->setSendDummyFrames(false);
        lin->LinTarget(lintarget_USBhid);
    }
    void TearDown() override {
        lin.reset();
        I2CMasterTest::TearDown();
        box.reset();
        kx::internal::resetSharedRizIra();
    }
    // The frame commands the box got since the last look: the channel it was
    // on and the command's bytes up to the frame's last one.
    QStringList frames() {
        QStringList out;
        for (const QByteArray &report : box->written()) {
            const QByteArray cmd = report.mid(1);
            if (cmd.startsWith(QByteArray("\x5A\x10", 2)))
                out << QString::fromLatin1(cmd.left(8).toHex(' '));
        }
        box->clearRecords();
        return out;
    }
};

TEST_F(SharedBoxTest, EachMasterSendsOnItsChannelAndARefusedLinFrameAddressesNothing) {
    ASSERT_EQ(master->CurrentTarget(), i2ctarget_USBHID);
    ASSERT_EQ(lin->LinTargetCurrent(), lintarget_USBhid);
    const QString i2cWrite = QStringLiteral("5a 10 02 00 60 81 02 00");
    box->clearRecords();
    prompter.clear();

    master->FrameTransferStr("C0 81 02", 0, "w");
    EXPECT_EQ(frames(), QStringList{i2cWrite});
    EXPECT_EQ(box->channel(), 1);

    lin->FrameTransferStr(QStringLiteral("3C 01"), 0, false, int(linSum_Calculate), QStringLiteral("short"));
    EXPECT_TRUE(box->written().isEmpty());
    EXPECT_FALSE(lin->LastFrameSent());
    EXPECT_EQ(box->channel(), 1);
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList{QStringLiteral("Data should be at least 3 bytes!")});

    master->FrameTransferStr("C0 81 02", 0, "w");
    EXPECT_EQ(frames(), QStringList{i2cWrite});

    lin->FrameTransferStr(QStringLiteral("3C 01 02"), 0, false, int(linSum_Calculate), QStringLiteral("whole"));
    EXPECT_EQ(frames(), QStringList{QStringLiteral("5a 10 01 3c 01 02 fc 00")});
    EXPECT_TRUE(lin->LastTransferOk());
    EXPECT_EQ(box->channel(), 0);

    master->FrameTransferStr("C0 81 02", 0, "w");
    EXPECT_EQ(frames(), QStringList{i2cWrite});
    EXPECT_EQ(box->channel(), 1);
    EXPECT_EQ(master->ErrCount(), 0);
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList{QStringLiteral("Data should be at least 3 bytes!")});
}
