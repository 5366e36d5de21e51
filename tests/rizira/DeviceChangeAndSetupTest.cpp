// Plugging and unplugging the box (on the virtual clock), and the set-up window
// driven by clicks.
#include "RizIraFixture.h"

#include "kxCtrlProps.h"
#include "kxControls.h"
#include "kxError.h"
#include "kxTwips.h"
#include "ports/rizira/frmSetRizIra.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>

using namespace kx::test;
using kx::sim::ScriptedPrompter;

namespace {

// Checks what the box object and its window do when the hardware or the user acts. The first group
// feeds device changes to the shared box object, either by unplugging and plugging the simulated
// box and pumping events or by calling the window procedure directly, and then reads the event
// codes, log lines and reports that follow. The second group starts at "None", works the port list
// and the buttons, and reads the resulting reports back from the box. Both depend on the hooked
// window, since closing the handles ends the watching. Recorded reports are cleared before a step
// so that a count or first() speaks for that step alone.
class DeviceChangeTest : public RizIraTest {
protected:
    // Borrowed from GetSharedRizIra(); TearDown releases riz and box but leaves this object alone.
    clsRizIra *shared = nullptr;
    void SetUp() override {
        RizIraTest::SetUp();
        useVirtualClock();
        shared = GetSharedRizIra();
        QObject::connect(shared, &clsRizIra::eventRizIra, shared, [this](eRizIraEvents e) { events.append(e); });
    }
};

TEST_F(DeviceChangeTest, UnplugThenReplugRestoresTheSpeeds) {
    shared->setLinRate(9600);
    QVariant sp = 200000;
    shared->setI2CSpeed(sp);
    shared->setChannel(RizIra_channel_LiN);   // the refresh's status says "LIN Selected"
    // Device changes are noticed only while the box is watched, so without a hooked window the
    // unplug below would raise no event.
    ASSERT_TRUE(UsbHid::HookedWindow() != nullptr);

    const double t0 = vclock->nowMs();
    box->unplug();
    processEvents();
    // In these tests code 5 follows a change that ends without the box, and code 6 one that ends
    // with it connected.
    EXPECT_EQ(events, QList<int>({5}));
    EXPECT_GE(vclock->nowMs() - t0, 1200.0);   // 200 ms settle, then 1000 ms of rescans
    EXPECT_TRUE(logged(QStringLiteral("RizIra disconnected!!!")));
    EXPECT_FALSE(UsbHid::IsRizIraConnected());
    EXPECT_EQ(box->liveHandles(), 0);

    // A transfer meanwhile: no box.
    shared->MasterTransmit(bytes({0x3C, 0x80, 0x81, 0x80}), -1);
    // The transmit returns normally and leaves its failure in Error(), so the code is read there
    // instead of being caught.
    EXPECT_EQ(shared->Error().Code.toInt(), 3);

    // With both speeds at zero, the box can report 9600 and 200000 below only if the reconnect has
    // sent them again.
    box->setSpeeds(0, 0);   // the box starts afresh
    box->clearRecords();
    box->plug();
    processEvents();
    EXPECT_EQ(events, QList<int>({5, 6}));
    EXPECT_TRUE(logged(QStringLiteral("RizIra reconnected")));
    // Channel text "LIN Selected": the I2C speed first, then the LIN rate; the
    // channel is not selected again.
    const QList<QByteArray> c = commands();
    ASSERT_EQ(c.size(), 2);
    // A speed goes out as bits 15 to 8, then 7 to 0, then 23 to 16: 200000 is 0x030D40 and gives
    // 0D 40 03, 9600 is 0x002580 and gives 25 80 00.
    EXPECT_EQ(c.at(0).left(5), bytes({0x5A, 0x24, 0x0D, 0x40, 0x03}));
    EXPECT_EQ(c.at(1).left(5), bytes({0x5A, 0x23, 0x25, 0x80, 0x00}));
    EXPECT_EQ(box->linRate(), 9600u);
    EXPECT_EQ(box->i2cSpeed(), 200000u);
    EXPECT_EQ(box->liveHandles(), 1);
}

TEST_F(DeviceChangeTest, OtherChangeWhileConnectedResendsWithoutRescan) {
    shared->setChannel(RizIra_channel_I2C);
    box->clearRecords();
    // The count so far, so that a single extra search for devices would show.
    const int enumerations = box->enumerations();
    UsbHid::DeviceChangeWindowProc(false);
    EXPECT_EQ(box->enumerations(), enumerations);
    EXPECT_EQ(events, QList<int>({6}));
    const QList<QByteArray> c = commands();
    ASSERT_EQ(c.size(), 2);
    // Taken with the LIN case in the first test, this fixes the order: the speed of the selected
    // channel is sent last.
    EXPECT_EQ(c.at(0).left(2), bytes({0x5A, 0x23}));   // LIN first when the channel is I2C
    EXPECT_EQ(c.at(1).left(2), bytes({0x5A, 0x24}));
}

TEST_F(DeviceChangeTest, ReconnectWithoutRememberedSpeeds) {
    // Nothing remembered yet: the I2C speed 0 is raised to 3900 with its box,
    // the LIN rate 0 is only logged.
    UsbHid::resetForTests();
    // The reset also drops the connection, so the box has to be found again before a change can
    // resend anything.
    ASSERT_TRUE(UsbHid::FindRizIraDevice());
    box->clearRecords();
    UsbHid::DeviceChangeWindowProc(true);
    const QList<QByteArray> c = commands();
    // A LIN rate of 0 is below 2000 and writes no report, which leaves only the I2C speed, 3900 =
    // 0x0F3C.
    ASSERT_EQ(c.size(), 1);
    EXPECT_EQ(c.at(0).left(5), bytes({0x5A, 0x24, 0x0F, 0x3C, 0x00}));
    EXPECT_EQ(UsbHid::RememberedI2CSpeed(), 3900);
    ASSERT_EQ(prompter.count(ScriptedPrompter::Asked::MsgBox), 1);
    EXPECT_TRUE(logged(QStringLiteral("UsbHID.SetSpeed (LiN): 2000 <= LIN Baudrate <= 35000")));
}

TEST_F(DeviceChangeTest, ChangeDuringARescanRunsAfterIt) {
    shared->setChannel(RizIra_channel_LiN);
    // The return is set for 300 ms from now, after the 200 ms settle and well before the rescans
    // end at 1200 ms.
    box->unplug();
    // The box comes back while the rescan is waiting; its notice is handled after.
    vclock->at(vclock->nowMs() + 300, [this] { box->plug(); });
    processEvents();
    processEvents();
    // No 5 appears because the first handling finds the box again before its rescans run out; the
    // plug notice then adds a second 6.
    EXPECT_EQ(events, QList<int>({6, 6}));
    EXPECT_EQ(box->liveHandles(), 1);
}

TEST_F(DeviceChangeTest, NotHookedMeansNotWatched) {
    UsbHid::CloseHidHandles();
    EXPECT_FALSE(box->watched());
    // The box really goes away here; only the missing watch keeps the event list empty.
    box->unplug();
    processEvents();
    EXPECT_TRUE(events.isEmpty());
}

// ---- Set-up window -----------------------------------------------------------------

class SetupWindowTest : public RizIraSetupWindowTest {
protected:
    // Finds a control by name, or an element of a control array when an index is given. The result
    // is null if nothing matches or the match is not a widget.
    QWidget *ctl(const char *name, int index = -1) const {
        QObject *o = index < 0 ? form->findChild<QObject *>(QString::fromLatin1(name))
                               : kx::ctrlArrayElement(form, QString::fromLatin1(name), index);
        return qobject_cast<QWidget *>(o);
    }
    // Index 0 is "None" and index 1 is "USB"; setting ListIndex makes the window react as to a
    // pick.
    void pickPort(int index) { kx::setCtrlProperty(ctl("cmbSetRizIraPort"), QStringLiteral("ListIndex"), index); }
    void click(QWidget *w) {
        // Near the left edge: a stretched option button only reacts over its indicator and caption.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
    }
    // True only when all six controls are enabled, so one disabled control is enough for false.
    bool boxFramesEnabled() const {
        return ctl("frmGetStatusRizIra")->isEnabled() && ctl("frmSelectChannel")->isEnabled() &&
               ctl("frmSetBaudSpeed")->isEnabled() && ctl("cmdSelectChannel")->isEnabled() &&
               ctl("cmdSetSpeed", 1)->isEnabled() && ctl("txtSetLinRate")->isEnabled();
    }
};

TEST_F(SetupWindowTest, ControlsAsShipped) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Set RizIra (HID)"));
    EXPECT_EQ(kx::listCount(ctl("cmbSetRizIraPort")), 2);
    EXPECT_EQ(kx::getCtrlProperty(ctl("optChannel", 0), QStringLiteral("Caption")).toString(), QStringLiteral("LIN"));
    EXPECT_EQ(kx::getCtrlProperty(ctl("cmdSetSpeed", 1), QStringLiteral("Caption")).toString(),
              QStringLiteral("Set I2C Speed"));
    EXPECT_FALSE(boxFramesEnabled());
    EXPECT_TRUE(ctl("frmSetRizIraHID")->isEnabled());
}

TEST_F(SetupWindowTest, PickingUsbOpensTheBoxAndNoneClosesIt) {
    pickPort(1);
    EXPECT_TRUE(boxFramesEnabled());
    // The simulated box's starting state, in the order of the txtStatus array: firmware, INH,
    // master or slave, channel, LIN rate, I2C speed.
    const QStringList expected = {"1.2", "LIN INH High", "LIN Master", "LIN Selected", "19200", "100000"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(static_cast<QLineEdit *>(ctl("txtStatus", i))->text(), expected.at(i));
        EXPECT_FALSE(ctl("txtStatus", i)->isEnabled());
    }
    EXPECT_EQ(UsbHid::HookedWindow(), form);
    EXPECT_EQ(box->liveHandles(), 1);

    // Channel and speeds through the buttons.
    click(ctl("optChannel", 1));
    // Cleared after the option is clicked, so the report checked next comes from the button.
    box->clearRecords();
    click(ctl("cmdSelectChannel"));
    EXPECT_EQ(commands().first().left(3), bytes({0x5A, 0x21, 0x01}));
    static_cast<QLineEdit *>(ctl("txtSetLinRate"))->setText(QStringLiteral("19200"));
    box->clearRecords();
    click(ctl("cmdSetSpeed", 0));
    EXPECT_EQ(commands().first().left(5), bytes({0x5A, 0x23, 0x4B, 0x00, 0x00}));
    static_cast<QLineEdit *>(ctl("txtSetI2CSpeed"))->setText(QStringLiteral("2000"));
    box->clearRecords();
    click(ctl("cmdSetSpeed", 1));
    EXPECT_EQ(commands().first().left(5), bytes({0x5A, 0x24, 0x0F, 0x3C, 0x00}));
    // The box is sent 3900, but the raised value is not written back into the field, which keeps
    // what was typed.
    EXPECT_EQ(static_cast<QLineEdit *>(ctl("txtSetI2CSpeed"))->text(), QStringLiteral("2000"));
    EXPECT_EQ(prompter.last()->title, QStringLiteral("3.9kbps <= I2C Speed <= 375kbps"));
    // Changes the speeds behind the window's back, so the new texts can come only from the status
    // button.
    box->setSpeeds(9600, 3900);
    click(ctl("cmdGetStatusRizIra"));
    EXPECT_EQ(static_cast<QLineEdit *>(ctl("txtStatus", 4))->text(), QStringLiteral("9600"));
    EXPECT_EQ(static_cast<QLineEdit *>(ctl("txtStatus", 3))->text(), QStringLiteral("I2C Selected"));

    pickPort(0);
    EXPECT_FALSE(boxFramesEnabled());
    EXPECT_EQ(UsbHid::HookedWindow(), nullptr);
    EXPECT_EQ(box->liveHandles(), 0);
}

TEST_F(SetupWindowTest, PickingUsbWithoutABoxGoesBackToNone) {
    // No events need pumping: the fixture has closed the handles, and the pick itself has to
    // discover that the box is gone.
    box->unplug();
    pickPort(1);
    ASSERT_GE(prompter.count(ScriptedPrompter::Asked::MsgBox), 1);
    EXPECT_EQ(prompter.asked().first().title, QStringLiteral("RizIra not responding!"));
    EXPECT_EQ(prompter.asked().first().prompt,
              QStringLiteral("Rizira is not responding! Check if RizIra is connected. If necessary, reconnect the device."));
    EXPECT_EQ(kx::getCtrlProperty(ctl("cmbSetRizIraPort"), QStringLiteral("ListIndex")).toInt(), 0);
    EXPECT_FALSE(boxFramesEnabled());
    EXPECT_EQ(UsbHid::HookedWindow(), nullptr);
}

TEST_F(SetupWindowTest, RefreshWritesPortAndStatus) {
    riz->setChannel(RizIra_channel_I2C);   // rediscovers, writes "USB" and the texts
    EXPECT_EQ(kx::getCtrlProperty(ctl("cmbSetRizIraPort"), QStringLiteral("Text")).toString(), QStringLiteral("USB"));
    EXPECT_EQ(form->statusText(3), QStringLiteral("I2C Selected"));
    box->unplug();
    // This failure is thrown, unlike the transmit error above, and the refresh still writes the
    // port text and raises event 4.
    ASSERT_EQ(errorOf([&] { riz->setChannel(RizIra_channel_LiN); }), 1002);
    EXPECT_EQ(kx::getCtrlProperty(ctl("cmbSetRizIraPort"), QStringLiteral("Text")).toString(), QStringLiteral("NONE"));
    EXPECT_EQ(riz->controller(), -1);
    EXPECT_EQ(events.last(), 4);
    // The position passes through in twips.
    riz->SetPosition(1500, 3000);
    // SetPosition takes the top first and the left second. At 96 dpi, with 15 twips to a pixel,
    // 1500 and 3000 give the point (200, 100).
    EXPECT_EQ(form->pos(), QPoint(kx::twipsToPixels(3000), kx::twipsToPixels(1500)));
    riz->Hide();
    EXPECT_TRUE(form->isHidden());
}

TEST_F(SetupWindowTest, ClosingOnlyHides) {
    pickPort(1);
    form->close();
    processEvents();
    ASSERT_NE(riz->setupForm(), nullptr);
    EXPECT_TRUE(form->isHidden());
    // Hiding the window does not end the watching; it stays hooked until the box object is
    // released.
    EXPECT_EQ(UsbHid::HookedWindow(), form);
    riz.reset();   // releasing the box unloads the window and unhooks it
    EXPECT_EQ(UsbHid::HookedWindow(), nullptr);
}

} // namespace
