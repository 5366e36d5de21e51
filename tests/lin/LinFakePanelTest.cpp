// The LIN master without its window: a simulated panel shows what the master
// writes and hands it what a user types, and the master keeps its settings,
// its frame state and its timers itself.
#include "kxTestFixture.h"

#include "SimLinPanel.h"
#include "SimLinSlave.h"
#include "SimRizIraBox.h"
#include "buses/lin/LinMasterPanel.h"
#include "buses/lin/LinTiming.h"
#include "clsLIN.h"
#include "core/services/kxGlobals.h"
#include "kxClock.h"
#include "ports/rizira/RizIraShared.h"

#include <memory>

using kx::sim::SimLinPanel;
using kx::test::bytes;

namespace {

class LinFakePanelTest : public kx::test::KxTest {
protected:
    std::unique_ptr<SimLinPanel> fake = std::make_unique<SimLinPanel>();
    std::unique_ptr<clsLIN> lin;
    QStringList events;

    void start() {
        kxGlobals::SetAppPath(tempDir.path());
        setLinPanelFactory([this] { return fake.get(); });
        lin = std::make_unique<clsLIN>();
        QObject::connect(lin.get(), &clsLIN::LiNLogEntry, [this](const QVariant &v) { events << v.toString(); });
        lin->Init(nullptr, false);
        setLinPanelFactory({});
    }
    void TearDown() override {
        setLinPanelFactory({});
        lin.reset();
        kx::internal::resetSharedRizIra();
        processEvents();
    }
    static void idle(int ms) { kx::waitUntil([] { return false; }, ms); }
    LinTiming &timing() { return fake->owner->timing(); }
};

TEST_F(LinFakePanelTest, InitGoesThroughThePanelAndShowsTheSyncByte) {
    start();
    EXPECT_EQ(lin->F(), fake->widget());
    EXPECT_EQ(fake->inits, 1);
    EXPECT_EQ(fake->calibrations, QList<qint32>{2000000});
    EXPECT_EQ(fake->targets.last(), int(lintarget_COM));
    EXPECT_EQ(lin->LinTargetCurrent(), lintarget_COM);
    EXPECT_EQ(fake->shown[int(LinSetting::SyncField)], QStringLiteral("55"));
    // The master's settings start as the panel lays them out.
    EXPECT_EQ(lin->FrameTimeout(), 50);
    EXPECT_EQ(lin->DummyFrameInterval(), 400);
    EXPECT_TRUE(lin->SendDummyFrames());
    EXPECT_TRUE(timing().dummyTimer().isActive());
    EXPECT_GT(timing().LoopsPerMs(), 0.0);
    // The master lets its panel go when it is released.
    lin.reset();
    EXPECT_EQ(fake->unloads, 1);
    EXPECT_EQ(fake->releases, 1);
    EXPECT_EQ(fake->owner, nullptr);
}

TEST_F(LinFakePanelTest, SettingsAreTheMastersAndTypedOnesReachIt) {
    start();
    const struct { LinSetting box; const char *typed; qint32 frameTimeout, dummyInterval; } cases[] = {
        {LinSetting::FrameTimeout, "1k", 1000, 400},
        {LinSetting::DummyInterval, "2k5", 1000, 2500},
        {LinSetting::FrameTimeout, "abc", 0, 2500},
    };
    for (const auto &c : cases) {
        fake->type(c.box, QLatin1String(c.typed));
        EXPECT_EQ(lin->FrameTimeout(), c.frameTimeout) << c.typed;
        EXPECT_EQ(lin->DummyFrameInterval(), c.dummyInterval) << c.typed;
    }
    // Set through the master: shown in the box as decimal text, once.
    fake->settingWrites = 0;
    lin->setFrameTimeout(75);
    EXPECT_EQ(fake->shown[int(LinSetting::FrameTimeout)], QStringLiteral("75"));
    lin->setFrameTimeout(75);
    EXPECT_EQ(fake->settingWrites, 1);

    // The dummy-frame switch: a change logs the click and starts or stops the timer.
    lin->setSendDummyFrames(false);
    EXPECT_FALSE(fake->sendDummyFrames);
    EXPECT_FALSE(timing().dummyTimer().isActive());
    lin->setSendDummyFrames(false);
    EXPECT_EQ(fake->plainLines, QStringList{QStringLiteral("chksenddummyframes_click")});
    fake->clickSendDummyFrames(true);
    EXPECT_TRUE(lin->SendDummyFrames());
    EXPECT_TRUE(timing().dummyTimer().isActive());
}

TEST_F(LinFakePanelTest, FramesThroughTheBoxShowOnThePanel) {
    useVirtualClock();
    vclock->setMs(1000);
    kx::sim::SimRizIraBox box;
    start();
    lin->setSendDummyFrames(false);
    fake->type(LinSetting::UsbLinRate, QStringLiteral("9600"));
    lin->LinTarget(lintarget_USBhid);
    ASSERT_EQ(lin->LinTargetCurrent(), lintarget_USBhid);
    EXPECT_EQ(box.linRate(), 9600u);
    EXPECT_FALSE(fake->serialControlsEnabled);
    EXPECT_TRUE(fake->itemUsb);
    EXPECT_FALSE(fake->itemCom);
    fake->logLines.clear();
    events.clear();

    lin->FrameTransferStr(QStringLiteral("3C 01 02"), 50, false, linSum_Calculate, QStringLiteral("d"));
    EXPECT_EQ(fake->patternsToSend.last(), QStringLiteral("3C 01 02"));
    EXPECT_EQ(fake->logLines, QStringList{QStringLiteral("T<:000000:3C 01 02 FC'd")});
    EXPECT_EQ(events, QStringList{QStringLiteral("T<:000000:3C 01 02 FC'd")});
    EXPECT_TRUE(timing().frameTimeoutTimer().isActive());

    box.queueFrameAnswer(bytes({0x11, 0x22, 0x33}));
    fake->logLines.clear();
    const QString answer = lin->FrameTransferStr(QStringLiteral("3D"), 50, true, linSum_Omit);
    EXPECT_TRUE(answer.contains(QStringLiteral("11 22 33"))) << answer.toStdString();
    ASSERT_FALSE(fake->patternsReceived.isEmpty());
    EXPECT_EQ(fake->patternsReceived.last(), answer);
    ASSERT_EQ(fake->logLines.size(), 2);
    EXPECT_EQ(fake->logLines[1], QStringLiteral("R>:      :") + answer.trimmed());

    // Dummy frames on the box: sent by the master's own timer, nothing shown or logged.
    fake->logLines.clear();
    fake->patternsToSend.clear();
    events.clear();
    box.clearRecords();
    lin->setSendDummyFrames(true);
    idle(410);
    EXPECT_FALSE(box.written().isEmpty());
    EXPECT_TRUE(fake->logLines.isEmpty()) << fake->logLines.join('|').toStdString();
    EXPECT_TRUE(fake->patternsToSend.isEmpty());
    EXPECT_TRUE(events.isEmpty());
    // A dummy frame too short for the box: its two lines, and nothing sent.
    lin->setSendDummyFrames(false);
    fake->type(LinSetting::DummyFrame, QStringLiteral("3C 80"));
    lin->setSendDummyFrames(true);
    box.clearRecords();
    idle(410);
    EXPECT_EQ(fake->logLines, QStringList({QStringLiteral("!!!'Dummy frame must contain at least 4 bytes!"),
                                           QStringLiteral("!!!'No dummy frame will be send!")}));
    EXPECT_TRUE(box.written().isEmpty());
}

// A command of the LIN commander takes the master's frame time-out and hands it
// back: the panel's box is not written for it.
TEST_F(LinFakePanelTest, ACommanderFrameLeavesTheTimeoutBoxAlone) {
    useVirtualClock();
    vclock->setMs(1000);
    kx::sim::SimRizIraBox box;
    start();
    lin->setSendDummyFrames(false);
    lin->LinTarget(lintarget_USBhid);
    ASSERT_EQ(lin->LinTargetCurrent(), lintarget_USBhid);
    fake->type(LinSetting::FrameTimeout, QStringLiteral("120"));
    fake->settingWrites = 0;
    lin->FrameTransferStr(QStringLiteral("3C 01 02"), lin->FrameTimeout(), true, linSum_Calculate);
    EXPECT_EQ(fake->settingWrites, 0);
    EXPECT_EQ(timing().frameTimeoutTimer().interval(), 120);
    // A time-out given by number is the master's from now on, and shown.
    lin->FrameTransferStr(QStringLiteral("3C 01 02"), 70, true, linSum_Calculate);
    EXPECT_EQ(fake->settingWrites, 1);
    EXPECT_EQ(fake->shown[int(LinSetting::FrameTimeout)], QStringLiteral("70"));
    EXPECT_EQ(lin->FrameTimeout(), 70);
}

TEST_F(LinFakePanelTest, SerialFramesOnTheSimulatedSlave) {
    kx::sim::SimLinSlave slave;
    slave.installOnPort(1);
    slave.setResponse(0x3D, bytes({0x11, 0x22, 0x33}));
    start();
    lin->setSendDummyFrames(false);
    // As the window sets its control up: bytes as they come, one event per arrival.
    fake->comm.setInputMode(kx::kxSerialControl::comInputModeBinary);
    fake->comm.setRThreshold(1);
    fake->comm.setCommPort(1);
    fake->comm.setPortOpen(true);
    fake->type(LinSetting::SyncField, QStringLiteral("55"));
    fake->type(LinSetting::FrameTimeout, QStringLiteral("250"));
    fake->logLines.clear();

    const QString answer = lin->FrameTransferStr(QStringLiteral("3D"), 0, true, linSum_Omit, QStringLiteral("q"));
    idle(20);
    EXPECT_EQ(slave.received(), bytes({0x00, 0x55, 0x7D}));
    EXPECT_EQ(answer, QStringLiteral("7D 11 22 33"));
    ASSERT_FALSE(fake->sums.isEmpty());
    EXPECT_EQ(fake->sums.last(), QStringLiteral("FF"));
    QStringList lines = fake->logLines;
    lines.removeIf([](const QString &l) { return l.startsWith(QStringLiteral("==:")); });
    ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(":7D'q"))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("R>:      :7D 11 22 33"));
    EXPECT_EQ(lin->ErrCount(), 0);
}

} // namespace

// A frame whose checksum character the control refuses, after the rest went
// out: its box is shown while the frame is under way. However long the user
// reads it, the frame's time-out waits for it: no line of the frame appears
// while the box is open, and the log ends as with a box answered at once.
TEST_F(LinFakePanelTest, AFrameWaitsForTheBoxInItsMiddle) {
    kx::sim::SimLinSlave slave;
    slave.installOnPort(1);
    start();
    lin->setSendDummyFrames(false);
    fake->comm.setInputMode(kx::kxSerialControl::comInputModeBinary);
    fake->comm.setRThreshold(1);
    fake->comm.setCommPort(1);
    fake->comm.setPortOpen(true);
    fake->type(LinSetting::SyncField, QStringLiteral("55"));
    fake->beforeWriteByte = [](quint8 b) {
        if (b == 0xFC)
            kx::raiseSerialError(kx::comBadComm);
    };
    QList<QStringList> logs;
    for (const int boxOpenMs : {0, 500}) {
        SCOPED_TRACE(boxOpenMs);
        idle(100);
        fake->logLines.clear();
        prompter.clear();
        QStringList inTheBox;
        prompter.whileNextBoxIsOpen([&] {
            idle(boxOpenMs);
            inTheBox = fake->logLines;
        });
        lin->FrameTransferStr(QStringLiteral("3C 01 02"), 50, false, linSum_Calculate, QStringLiteral("d"));
        idle(300);
        ASSERT_EQ(prompter.msgBoxTexts().size(), 1);
        EXPECT_TRUE(prompter.msgBoxTexts()[0].endsWith(QStringLiteral("\nclsLIN.FrameTransferArrayCOM(\?\?\?)")))
            << prompter.msgBoxTexts()[0].toStdString();
        // A separator line comes with the frame's start, before the box.
        const auto separator = [](const QString &l) { return l.startsWith(QStringLiteral("==:")); };
        inTheBox.removeIf(separator);
        EXPECT_TRUE(inTheBox.isEmpty()) << inTheBox.join('|').toStdString();
        QStringList lines = fake->logLines;
        lines.removeIf(separator);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines[0], QStringLiteral("!  1 errors counted during data transfer"));
        // The milliseconds since the previous frame differ from run to run.
        for (QString &l : lines)
            if (l.startsWith(QStringLiteral("T<:")))
                l = QStringLiteral("T<:") + l.mid(l.indexOf(QLatin1Char(':'), 3));
        logs << lines;
    }
    ASSERT_EQ(logs.size(), 2);
    EXPECT_EQ(logs[1], logs[0]);
    EXPECT_TRUE(logs[0].contains(QStringLiteral("T<::3C 01 02 FC'd"))) << logs[0].join('|').toStdString();
}
