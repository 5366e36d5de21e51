#include "kxTestFixture.h"

#include "FakeSerialLines.h"
#include "PtyPeer.h"
#include "kxError.h"
#include "kxUserAction.h"
#include "ports/serial/kxSerialControl.h"

#include <QSignalSpy>
#include <QTest>

using namespace kx;

using kx::test::errorOf;

namespace {

class SerialControlTest : public test::KxTest {
protected:
    sim::PtyPeer peer;
    kxSerialControl ctl;

    void SetUp() override {
        ASSERT_TRUE(peer.isOpen()) << peer.errorText().toStdString();
        peer.mapToPort(7);
        ctl.setCommPort(7);
    }
};

TEST_F(SerialControlTest, BytesBothWaysWithAReceiveEventPerArrival) {
    ctl.setSettings("19200,N,8,1");
    ctl.setInputMode(kxSerialControl::comInputModeBinary);
    ctl.setRThreshold(1);
    ctl.setPortOpen(true);
    ASSERT_TRUE(ctl.PortOpen());
    EXPECT_EQ(ctl.devicePath(), peer.slavePath());

    ctl.Output(QByteArray("\x55\x3c\xff\x00", 4));
    EXPECT_EQ(peer.read(4), QByteArray("\x55\x3c\xff\x00", 4));
    ctl.Output(QStringLiteral("A\u00e9"));   // text goes one byte per character
    EXPECT_EQ(peer.read(2), QByteArray("A\xe9"));
    EXPECT_EQ(ctl.OutBufferCount(), 0);

    QByteArray got;
    QObject::connect(&ctl, &kxSerialControl::OnComm, &ctl, [&] {
        EXPECT_EQ(ctl.CommEvent(), comEvReceive);
        got += ctl.Input().toByteArray();
    });
    ASSERT_TRUE(peer.write(QByteArray("\x00\x41\xfe", 3)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return got.size() >= 3; }, 2000));
    EXPECT_EQ(got, QByteArray("\x00\x41\xfe", 3));
}

TEST_F(SerialControlTest, TextInputModeAndNoEventsWithoutThreshold) {
    ctl.setPortOpen(true);
    QSignalSpy spy(&ctl, &kxSerialControl::OnComm);
    ASSERT_TRUE(peer.write("hi\xe9"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ctl.InBufferCount() == 3; }, 2000));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(ctl.Input(), QVariant(QStringLiteral("hi\u00e9")));
}

TEST_F(SerialControlTest, SettingsTextIsCheckedAndKeptWhenRefused) {
    struct Case {
        const char *text;
        long error;
    } cases[] = {
        {"9600,N,8,1", 0},   {"110,e,7,2", 0},     {"256000,M,5,1", 0}, {"19200,N,8,1.5", 380},
        {"19200,N,4,1", 380}, {"19200,X,8,1", 380}, {"0,N,8,1", 380},    {"19200,N,8", 380},
        {"abc,N,8,1", 380},  {"19200,N,9,1", 380},
    };
    for (const Case &c : cases) {
        ctl.setSettings("1200,N,8,1");
        EXPECT_EQ(errorOf([&] { ctl.setSettings(c.text); }), c.error) << c.text;
        if (c.error) {
            EXPECT_EQ(ctl.Settings(), "1200,N,8,1") << c.text;
        }
    }
    EXPECT_EQ(errorOf([&] { ctl.setSettings("110,e,7,2"); }), 0);
    EXPECT_EQ(ctl.Settings(), "110,E,7,2");

    // A pseudo-terminal only carries 8 data bits: the device refuses 7 while open
    // and the settings in force stay.
    ctl.setSettings("19200,N,8,1");
    ctl.setPortOpen(true);
    EXPECT_EQ(errorOf([&] { ctl.setSettings("19200,N,7,1"); }), 380);
    EXPECT_EQ(ctl.Settings(), "19200,N,8,1");
    ctl.setPortOpen(false);
    ctl.setSettings("19200,N,7,1");
    EXPECT_EQ(errorOf([&] { ctl.setPortOpen(true); }), 380);
    EXPECT_FALSE(ctl.PortOpen());
}

TEST_F(SerialControlTest, MembersThatNeedAnOpenPort) {
    EXPECT_FALSE(ctl.PortOpen());
    for (const auto &call : std::vector<std::function<void()>>{
             [&] { ctl.Output(QByteArray("x")); }, [&] { ctl.Input(); }, [&] { ctl.setBreak(true); },
             [&] { ctl.CDHolding(); }, [&] { ctl.CTSHolding(); }, [&] { ctl.DSRHolding(); },
             [&] { ctl.InBufferCount(); }})
        EXPECT_EQ(errorOf(call), 8018);
    // Output lines and settings may be set while closed.
    EXPECT_EQ(errorOf([&] { ctl.setDTREnable(true); }), 0);
    EXPECT_EQ(errorOf([&] { ctl.setRTSEnable(true); }), 0);
    EXPECT_EQ(errorOf([&] { ctl.setPortOpen(false); }), 0);

    ctl.setPortOpen(true);
    EXPECT_EQ(errorOf([&] { ctl.setPortOpen(true); }), 8005);
    EXPECT_EQ(errorOf([&] { ctl.setCommPort(2); }), 8000);
    ctl.setPortOpen(false);
    EXPECT_EQ(errorOf([&] { ctl.setCommPort(0); }), 8002);
    ctl.setCommPort(98);
    qunsetenv("KXLIB_COM98");
    qputenv("KXLIB_COM98", "/dev/kx-no-such-device");
    EXPECT_EQ(errorOf([&] { ctl.setPortOpen(true); }), 8002);
    qunsetenv("KXLIB_COM98");
}

TEST_F(SerialControlTest, APortHeldElsewhereIsAlreadyOpen) {
    kxSerialControl first;
    first.setCommPort(7);
    first.setPortOpen(true);
    EXPECT_EQ(errorOf([&] { ctl.setPortOpen(true); }), 8005);
    first.setPortOpen(false);
    EXPECT_EQ(errorOf([&] { ctl.setPortOpen(true); }), 0);
}

TEST_F(SerialControlTest, OutputLinesAndInputLineEvents) {
    auto lines = std::make_shared<sim::FakeSerialLines>();
    ctl.setLines(lines);
    ctl.setDTREnable(true);
    ctl.setRTSEnable(false);
    ctl.setPortOpen(true);
    EXPECT_TRUE(lines->dtr);
    EXPECT_FALSE(lines->rts);
    ctl.setRTSEnable(true);
    EXPECT_TRUE(lines->rts);
    ctl.setBreak(true);
    EXPECT_TRUE(lines->brk);
    EXPECT_TRUE(ctl.Break());

    std::vector<int> codes;
    QObject::connect(&ctl, &kxSerialControl::OnComm, &ctl, [&] { codes.push_back(ctl.CommEvent()); });
    ctl.pollLines();
    EXPECT_TRUE(codes.empty());
    lines->in.cts = true;
    lines->in.cd = true;
    ctl.pollLines();
    EXPECT_EQ(codes, (std::vector<int>{comEvCTS, comEvCD}));
    EXPECT_TRUE(ctl.CTSHolding());
    EXPECT_TRUE(ctl.CDHolding());
    EXPECT_FALSE(ctl.DSRHolding());
    codes.clear();
    lines->in.dsr = true;
    lines->in.ri = true;
    lines->count.brk = 1;
    lines->count.overrun = 2;
    ctl.pollLines();
    EXPECT_EQ(codes, (std::vector<int>{comEvDSR, comEvRing, comEventBreak, comEventOverrun}));

    // Closing releases the break.
    ctl.setPortOpen(false);
    EXPECT_FALSE(lines->brk);
}

TEST_F(SerialControlTest, AVanishedDeviceClosesThePortOnce) {
    ctl.setRThreshold(1);
    ctl.setPortOpen(true);
    QSignalSpy lost(&ctl, &kxSerialControl::DeviceLost);
    peer.closeMaster();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ctl.PortOpen(); }, 3000));
    QTest::qWait(50);
    EXPECT_EQ(lost.count(), 1);
    EXPECT_EQ(errorOf([&] { ctl.Output(QByteArray("x")); }), 8018);
}

TEST_F(SerialControlTest, VanishedLinesCloseThePort) {
    auto lines = std::make_shared<sim::FakeSerialLines>();
    ctl.setLines(lines);
    ctl.setPortOpen(true);
    QSignalSpy lost(&ctl, &kxSerialControl::DeviceLost);
    lines->gone = true;
    ctl.pollLines();
    ctl.pollLines();
    EXPECT_FALSE(ctl.PortOpen());
    EXPECT_EQ(lost.count(), 1);

    // Lines that fail at opening leave the port closed and free.
    EXPECT_EQ(errorOf([&] { ctl.setPortOpen(true); }), 8015);
    EXPECT_FALSE(ctl.PortOpen());
    lines->gone = false;
    EXPECT_EQ(errorOf([&] { ctl.setPortOpen(true); }), 0);
}

TEST(SerialPortMap, DevicesInFamilyAndNumericOrder) {
    const QStringList found = {"/dev/ttyACM0", "/dev/ttyUSB1", "/dev/ttyS10", "/dev/ttyS2",
                               "/dev/ttyUSB0", "/dev/ttyAMA0", "/dev/ttyS0"};
    EXPECT_EQ(kxSerialControl::orderDevicePaths(found),
              (QStringList{"/dev/ttyS0", "/dev/ttyS2", "/dev/ttyS10", "/dev/ttyUSB0", "/dev/ttyUSB1",
                           "/dev/ttyACM0"}));
    qputenv("KXLIB_COM3", "/tmp/some-device");
    EXPECT_EQ(kxSerialControl::devicePathFor(3), "/tmp/some-device");
    qunsetenv("KXLIB_COM3");
}

} // namespace

// The closed port's message box comes once per user action, however many
// frames meet the closed port; outside an action every call is one. An action
// that starts inside another (a click during a run) says it again, and the
// outer one, having said it, stays quiet.
class PortNotOpenNotice : public test::KxTest {};

TEST_F(PortNotOpenNotice, OncePerUserAction) {
    const QString box = QStringLiteral("8018:Operation valid only when the port is open");
    showPortNotOpen();
    showPortNotOpen();
    EXPECT_EQ(prompter.msgBoxTexts(), (QStringList{box, box}));

    prompter.clear();
    {
        const UserAction run;
        showPortNotOpen();
        showPortNotOpen();
        EXPECT_EQ(prompter.msgBoxTexts().size(), 1);
        {
            const UserAction clickDuringTheRun;
            showPortNotOpen();
            showPortNotOpen();
            EXPECT_EQ(prompter.msgBoxTexts().size(), 2);
        }
        showPortNotOpen();
        EXPECT_EQ(prompter.msgBoxTexts().size(), 2);
    }
    {
        const UserAction nextClick;
        showPortNotOpen();
    }
    EXPECT_EQ(prompter.msgBoxTexts(), (QStringList{box, box, box}));
    // Other notices of the same action are not held back by this one.
    const UserAction action;
    showPortNotOpen();
    EXPECT_TRUE(UserAction::firstNotice(12345));
    EXPECT_FALSE(UserAction::firstNotice(12345));
}

// Actions of something that acts again and again on its own (an instrument
// that hands a value on every reading) keep their notices standing: said once
// over all of them, again only once a port was opened. A handler that such an
// action calls at once (the command button's) and that marks itself as an
// action says nothing anew; a click while it runs still says it.
TEST_F(PortNotOpenNotice, StandingNoticesHoldUntilAPortOpens) {
    const QString box = QStringLiteral("8018:Operation valid only when the port is open");
    StandingNotices standing;
    auto reading = [&](const std::function<void()> &inTheHandler = {}) {
        UserAction link(standing);
        link.lendToNext();
        const UserAction commandHandler;
        showPortNotOpen();
        if (inTheHandler)
            inTheHandler();
        showPortNotOpen();
    };
    for (int i = 0; i < 4; ++i)
        reading();
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList{box});
    reading([] {
        const UserAction clickMeanwhile;
        showPortNotOpen();
    });
    EXPECT_EQ(prompter.msgBoxTexts(), (QStringList{box, box}));
    // Lent to the next action only, and only while the lender lasts.
    {
        UserAction link(standing);
        link.lendToNext();
    }
    {
        const UserAction laterClick;
        showPortNotOpen();
    }
    EXPECT_EQ(prompter.msgBoxTexts().size(), 3);

    // A port opened (then closed again): the next reading says it once more.
    prompter.clear();
    sim::PtyPeer peer;
    ASSERT_TRUE(peer.isOpen()) << peer.errorText().toStdString();
    peer.mapToPort(7);
    kxSerialControl port;
    port.setCommPort(7);
    port.setPortOpen(true);
    port.setPortOpen(false);
    reading();
    reading();
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList{box});
}
