// The box targets against the simulated interface box (and its server): target
// selection with its fall-backs, frames through the box, the box's failures and
// events.
#include "I2CTestSupport.h"

#include "SimRizIraBox.h"
#include "SimVoradIradiriServer.h"
#include "buses/i2c/frmI2C.h"
#include "kxControls.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QPushButton>

using namespace kx::test;

// Runs the I2C master against a simulated interface box and, in one test, a simulated server, and
// checks what each side sees. Selecting a target opens the box or falls back to another target;
// frames then become reports that the box records, and its answers and failures come back through
// the return value, the log and the error count. Tests inject faults on the box just before the
// step that should meet them. The box has to exist before the master's fixture is set up and
// outlive its teardown.
class I2CBoxTest : public I2CMasterTest {
protected:
    std::unique_ptr<kx::sim::SimRizIraBox> box;

    void SetUp() override {
        box = std::make_unique<kx::sim::SimRizIraBox>();
        I2CMasterTest::SetUp();
    }
    void TearDown() override {
        I2CMasterTest::TearDown();
        // Runs after every test, including those that installed no server, so an installed one
        // cannot leak into the next test, where the fall-back depends on its absence.
        kx::sim::SimVoradIradiriServer::uninstall();
        box.reset();
    }
    QWidget *panel() const { return master->F(); }
    // Entry 3 is the box over HID and entry 1 the serial target. A missing entry gives a null
    // pointer, as qobject_cast passes null through.
    QAction *targetEntry(int i) const {
        return qobject_cast<QAction *>(kx::ctrlArrayElement(panel(), "mnu_Options", i));
    }
    QStringList messages() const { return prompter.msgBoxTexts(); }
};

TEST_F(I2CBoxTest, UsbTargetOpensTheBoxOverHidAndSetsItUp) {
    master->I2Ctarget(i2ctarget_USBHID);
    EXPECT_EQ(master->CurrentTarget(), i2ctarget_USBHID);
    // This flag stays false although the box is in use: the HID target is an option of its own, so
    // CurrentTarget is what tells that the box is selected.
    EXPECT_FALSE(master->OutputViaUSB());
    EXPECT_FALSE(master->OutputViaCom());
    // Channel 1 is the box's I2C channel.
    EXPECT_EQ(box->channel(), 1);
    EXPECT_EQ(box->i2cSpeed(), 10000u);
    EXPECT_FALSE(panel()->findChild<QGroupBox *>("frRizIra")->isHidden());
    EXPECT_TRUE(panel()->findChild<QGroupBox *>("frCom")->isHidden());
    EXPECT_FALSE(qobject_cast<QPushButton *>(kx::ctrlArrayElement(panel(), "cmdI2C", 1))->isEnabled());
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
}

TEST_F(I2CBoxTest, UsbMenuEntryOpensTheBoxAndCarriesTheOnlyMark) {
    targetEntry(3)->trigger();
    EXPECT_EQ(master->CurrentTarget(), i2ctarget_USBHID);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(targetEntry(i)->isChecked(), i == 3) << i;
}

TEST_F(I2CBoxTest, PanelActivationKeepsTheBoxTarget) {
    master->I2Ctarget(i2ctarget_USBHID);
    panel()->show();
    // The activation event is sent by hand, so the test does not depend on a window manager giving
    // the panel the focus.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(panel(), &activate);
    EXPECT_EQ(master->CurrentTarget(), i2ctarget_USBHID);
    EXPECT_FALSE(master->OutputViaCom());
}

TEST_F(I2CBoxTest, WriteGoesOutAsTheBoxsTransmitReport) {
    master->I2Ctarget(i2ctarget_USBHID);
    box->clearRecords();
    EXPECT_EQ(master->FrameTransferStr("C0 81 02", 0, "w"), "");
    // After 5A 10 come the count of data bytes, 02, a zero, the 7-bit address 0x60 (C0 shifted
    // right) and eight data slots: 81 02 and six zeros of padding.
    const QByteArray expected = QByteArray("\x5A\x10\x02\x00\x60\x81\x02", 7) + QByteArray(6, '\0');
    bool found = false;
    for (const QByteArray &r : box->written())
        found = found || r.mid(1, 13) == expected;
    EXPECT_TRUE(found);
    EXPECT_EQ(logWithTag("T<:"), QStringList{"T<:000000:C0 81 02:0 'w"});
    EXPECT_TRUE(logWithTag("R>:").isEmpty());
    EXPECT_EQ(master->ErrCount(), 0);
}

TEST_F(I2CBoxTest, WriteThenReadPutsTheChipsAnswerIntoTheReceiveSlots) {
    master->I2Ctarget(i2ctarget_USBHID);
    // The answer has to be queued before the transfer, because FrameTransferStr returns the
    // received bytes from the same call.
    box->queueFrameAnswer(QByteArray("\x12\x34", 2));
    box->clearRecords();
    EXPECT_EQ(master->FrameTransferStr("C0 81", 2, "rd"), "12 34");
    // The register pointer goes out first, then the receive request for two bytes.
    QList<QByteArray> commands;
    for (const QByteArray &r : box->written())
        commands << r.mid(1, 5);
    EXPECT_TRUE(commands.contains(QByteArray("\x5A\x10\x01\x00\x60", 5)));
    EXPECT_TRUE(commands.contains(QByteArray("\x5A\x11\x02\x00\x60", 5)));
    EXPECT_EQ(logWithTag("R>:"), QStringList{"R>:      :60 81 12 34"});

    // The array form takes the 7-bit address separately and works in place: the first byte is
    // sent, and the two zero bytes after it are the slots that the answer AB CD fills.
    QByteArray frame("\x81\x00\x00", 3);
    box->queueFrameAnswer(QByteArray("\xAB\xCD", 2));
    master->FrameTransferArray(0x60, 2, frame, "array");
    EXPECT_EQ(frame, QByteArray("\x81\xAB\xCD", 3));
}

TEST_F(I2CBoxTest, BoxFailuresAreLoggedCountedAndNeverShownAsAnAnswer) {
    master->I2Ctarget(i2ctarget_USBHID);
    // An answer is ready in the box, so the empty result below comes from the timeouts and not
    // from a lack of data.
    box->queueFrameAnswer(QByteArray("\x12\x34", 2));
    box->timeoutReads(3);  // every read of this frame: status refresh, transmit reply, answer
    EXPECT_EQ(master->FrameTransferStr("C0 81", 2, "t"), "") << log.join('|').toStdString();
    EXPECT_EQ(master->ErrCount(), 1);
    ASSERT_EQ(logWithTag("Er!").size(), 1);
    EXPECT_TRUE(logWithTag("Er!")[0].startsWith("Er!1001:RizIra.MasterReceiveI2C:"));
    EXPECT_TRUE(logWithTag("R>:").isEmpty());
    EXPECT_EQ(logWithTag("!").last(), "!1 errors counted during data transfer");

    // A write the box cannot send is no "sent" frame either.
    log.clear();
    // One failed write is enough to spoil the frame. The count is checked as at least one, so the
    // test does not fix how many steps report the failure.
    box->failWrites(1);
    master->FrameTransferStr("C0 81 02", 0, "w");
    EXPECT_GE(master->ErrCount(), 1);
    EXPECT_FALSE(logWithTag("Er!").isEmpty());
}

// When the box cannot be switched to its I2C channel nothing goes to it: the
// frame leaves its error line only, never a transmit line that a replay of
// the log would send.
TEST_F(I2CBoxTest, AFrameWhoseChannelCannotBeChosenLeavesItsErrorLineOnly) {
    master->I2Ctarget(i2ctarget_USBHID);
    // Zero bytes takes the pure write path and two the write-then-read path; both have to stop at
    // the channel selection.
    for (int bytesToReceive : {0, 2}) {
        SCOPED_TRACE(bytesToReceive);
        box->clearRecords();
        log.clear();
        box->failWrites(1);  // the channel's selection, the frame's first report
        EXPECT_EQ(master->FrameTransferStr("C0 85", qint16(bytesToReceive), "HardStop"), "");
        EXPECT_FALSE(master->LastTransferOk());
        // A single log line means that neither a transmit line nor an error summary follows.
        ASSERT_EQ(log.size(), 1) << log.join('|').toStdString();
        EXPECT_TRUE(log[0].startsWith("Er!1001:RizIra.Channel:")) << log[0].toStdString();
        // 5A 10 is the transmit command and 5A 11 the receive request; neither may reach the box
        // once the selection has failed.
        for (const QByteArray &r : box->written())
            EXPECT_FALSE(r.mid(1, 2) == QByteArray("\x5A\x10", 2) || r.mid(1, 2) == QByteArray("\x5A\x11", 2))
                << r.toHex(' ').toStdString();
    }
    // The next frame goes out and is logged as sent.
    log.clear();
    // A good write returns an empty string just as a failed one does, so the transmit line in the
    // log is what shows the difference.
    EXPECT_EQ(master->FrameTransferStr("C0 85", 0, "HardStop"), "");
    EXPECT_EQ(logWithTag("T<:").size(), 1) << log.join('|').toStdString();
}

TEST_F(I2CBoxTest, UnpluggedBoxEndsTheFrameWithAMessageAndAnEmptyAnswer) {
    master->I2Ctarget(i2ctarget_USBHID);
    // The box disappears after the target was selected, so it is the frame that runs into the loss
    // and not the selection.
    box->unplug();
    prompter.clear();
    EXPECT_EQ(master->FrameTransferStr("C0 81", 2, "u"), "");
    EXPECT_FALSE(prompter.asked().isEmpty());
    EXPECT_TRUE(logWithTag("R>:").isEmpty());
    // The box's events put the master back on its serial target.
    EXPECT_EQ(master->CurrentTarget(), i2ctarget_com);
}

// The message says what is missing here: the box on the bus, or this user's
// right to open it.
TEST_F(I2CBoxTest, NoBoxFallsBackToTheSerialTargetWithOneMessage) {
    // The plugged flag also drives denyAccess: the box is either absent, or present but closed to
    // this user.
    struct Case {
        const char *name;
        bool plugged;
        const char *reason;
    };
    const Case cases[] = {
        {"unplugged", false, "No RizIra box, USB vendor 10c4 product d0e1, is on the USB bus."},
        {"no access", true,
         "The RizIra box at /dev/hidraw-sim-rizira cannot be opened: Permission denied. This user needs read and "
         "write access to it: install the box's udev rule and join the plugdev group."},
    };
    for (const Case &c : cases) {
        if (c.plugged)
            box->plug();
        else
            box->unplug();
        box->denyAccess(c.plugged);
        prompter.clear();
        // No server is installed, so the selection goes from the server to HID and from there to
        // serial. The whole chain must still produce the message just once.
        master->I2Ctarget(i2ctarget_USBrudedu);
        EXPECT_EQ(master->CurrentTarget(), i2ctarget_com) << c.name;
        EXPECT_TRUE(master->OutputViaCom()) << c.name;
        EXPECT_FALSE(master->OutputViaUSB()) << c.name;
        const QString expected = QStringLiteral("Rizira doesn't respond!\n(") + QLatin1String(c.reason) +
                                 ")\nCheck if RizIra is connected. If necessary, reconnect the device.";
        EXPECT_EQ(messages().count(expected), 1) << c.name << ": " << messages().join('|').toStdString();
        EXPECT_EQ(prompter.last()->title, "I2CMaster") << c.name;
        EXPECT_FALSE(panel()->findChild<QGroupBox *>("frCom")->isHidden()) << c.name;
    }
}

TEST_F(I2CBoxTest, ServerTargetWithoutServerEndsOnTheBoxOverHid) {
    // A missing server alone is no error to the user: the master goes on to the box over HID
    // without a message.
    master->I2Ctarget(i2ctarget_USBrudedu);
    EXPECT_EQ(master->CurrentTarget(), i2ctarget_USBHID);
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
}

TEST_F(I2CBoxTest, ServerTargetUsesTheServerAndItsRefusalFallsBackToSerial) {
    kx::sim::SimVoradIradiriServer::install();
    master->I2Ctarget(i2ctarget_USBrudedu);
    EXPECT_EQ(master->CurrentTarget(), i2ctarget_USBrudedu);
    ASSERT_NE(kx::sim::SimVoradIradiriServer::last(), nullptr);
    // The server accepted the first selection; the error on the speed call makes the second one
    // fail. Unlike a missing server, this refusal leads to the serial target and not to HID,
    // although the box is plugged in.
    kx::sim::SimVoradIradiriServer::last()->setErrorCode("Rizira_Set_I2C_Speed", 3);
    prompter.clear();
    master->I2Ctarget(i2ctarget_USBrudedu);
    EXPECT_EQ(master->CurrentTarget(), i2ctarget_com);
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_TRUE(prompter.asked()[0].prompt.startsWith("RizIra error:"));
}

TEST_F(I2CBoxTest, DisconnectionsSwitchToSerialOnlyThreeTimesInARow) {
    master->I2Ctarget(i2ctarget_USBHID);
    clsRizIra *rizIra = master->RizIra();
    ASSERT_NE(rizIra, nullptr);
    // Each round selects the box again, which does not reset the count of disconnections. Rounds 1
    // to 3 end on serial; in round 4 the master stays on the box.
    for (int i = 1; i <= 4; ++i) {
        master->I2Ctarget(i2ctarget_USBHID);
        rizIra->RizIraEvent(RizIraEvent_Disconnected);
        EXPECT_EQ(master->CurrentTarget(), i <= 3 ? i2ctarget_com : i2ctarget_USBHID) << i;
    }
    // A reconnection resets the count.
    rizIra->RizIraEvent(RizIraEvent_Reconnected);
    EXPECT_EQ(master->CurrentTarget(), i2ctarget_USBHID);
    EXPECT_TRUE(targetEntry(3)->isChecked());
    EXPECT_FALSE(targetEntry(1)->isChecked());
    // After the reset this counts as the first disconnection again, so it switches to serial,
    // where a fifth in a row would follow the limit passed in round 4.
    rizIra->RizIraEvent(RizIraEvent_Disconnected);
    EXPECT_EQ(master->CurrentTarget(), i2ctarget_com);
}

TEST_F(I2CBoxTest, OutputViaUsbDropsTheSerialPinsAndReadsFalseOnceTheBoxIsOpen) {
    QWidget other;
    kx::markForm(&other, "frmOther");
    auto *pin = new QPushButton(&other);
    // The pin lies on a form other than the master's panel. Assigning it gives the master a serial
    // pin control that the switch to USB has to drop.
    master->SetTargetControlI2C(pin, i2c_SDA);
    master->setOutputViaUSB(true);
    EXPECT_FALSE(master->OutputViaCom());
    EXPECT_FALSE(master->OutputViaUSB());  // the box target set option 3 instead
    EXPECT_EQ(master->CurrentTarget(), i2ctarget_USBHID);
}

TEST_F(I2CBoxTest, FramesBeyondTheBoxsCapacityAreNotLoggedAsDone) {
    master->I2Ctarget(i2ctarget_USBHID);
    // Nine data bytes do not fit the box's transmit report; ten answer bytes not its slots.
    master->FrameTransferStr("C0 01 02 03 04 05 06 07 08 09", 0, "long");
    // The error count restarts with each transfer: both oversized frames fail, yet it reads 1
    // after each of them.
    EXPECT_EQ(master->ErrCount(), 1) << log.join('|').toStdString();
    log.clear();
    EXPECT_EQ(master->FrameTransferStr("C0 01", 10, "many"), "");
    EXPECT_EQ(master->ErrCount(), 1) << log.join('|').toStdString();
}
