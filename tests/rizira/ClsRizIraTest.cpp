// The interface box object against the simulated box (HID back end), the
// simulated server (server back end) and no box at all.
#include "RizIraFixture.h"

#include "clskxUtiLib.h"
#include "kxError.h"
#include "kxCtrlProps.h"
#include "ports/rizira/frmSetRizIra.h"

using namespace kx::test;
using kx::sim::ScriptedPrompter;
using kx::sim::SimVoradIradiriServer;

namespace {

// Adds nothing to the fixture, but gives these tests a suite name of their own, apart from the
// server tests below, which need another SetUp.
class ClsRizIraTest : public RizIraTest {};

TEST_F(ClsRizIraTest, InitHIDFindsTheBoxAndLogsItsStatus) {
    riz = std::make_unique<clsRizIra>();
    EXPECT_EQ(riz->ControllerStr(), QString());
    // Init itself raises the events, so the handler has to be connected between construction and
    // Init; connected later, the list would stay empty.
    QObject::connect(riz.get(), &clsRizIra::eventRizIra, riz.get(), [this](eRizIraEvents e) { events.append(e); });
    riz->Init();   // no server registered: HID
    // Event 2 comes before the outcome is known and 3 follows when the box is found. Without a box
    // the second one is 4, and with a server there is a lone 1.
    EXPECT_EQ(events, QList<int>({2, 3}));
    EXPECT_EQ(riz->ControllerStr(), QStringLiteral("HID"));
    EXPECT_EQ(riz->controller(), 2);
    ASSERT_NE(riz->setupForm(), nullptr);
    EXPECT_TRUE(riz->setupForm()->isHidden());
    // The setup form has to exist even though it stays hidden, because it is also the window that
    // UsbHid hooks.
    EXPECT_EQ(UsbHid::HookedWindow(), riz->setupForm());
    EXPECT_TRUE(logged(QStringLiteral("RizIra reached via USB HID unterface reports:")));
    EXPECT_TRUE(logged(QStringLiteral("Firmware version: 1.2")));
    EXPECT_TRUE(logged(QStringLiteral("I2C bitrate     : 100000")));
    EXPECT_EQ(riz->setupForm()->statusText(0), QStringLiteral("1.2"));
    EXPECT_EQ(kx::getCtrlProperty(riz->setupForm()->findChild<QObject *>(QStringLiteral("cmbSetRizIraPort")),
                                  QStringLiteral("Text")),
              QVariant(QStringLiteral("USB")));
}

TEST_F(ClsRizIraTest, NoBoxRaises1002AfterItsEvent) {
    box->unplug();
    riz = std::make_unique<clsRizIra>();
    QObject::connect(riz.get(), &clsRizIra::eventRizIra, riz.get(), [this](eRizIraEvents e) { events.append(e); });
    // The error leaves Init but the object stays usable, so the checks below can read the state it
    // is left in: controller -1 and an empty name.
    ASSERT_EQ(errorOf([&] { riz->Init(); }), 1002);
    EXPECT_EQ(events, QList<int>({2, 4}));
    EXPECT_EQ(riz->controller(), -1);
    EXPECT_EQ(riz->ControllerStr(), QString());
    // Every operation now yields -1; receives give "".
    riz->MasterTransmit(bytes({1, 2, 3, 4}), -1);
    EXPECT_EQ(riz->Error().Code.toInt(), -1);
    EXPECT_EQ(riz->Error().Description.toString(), QStringLiteral(":Unknown error code"));
    EXPECT_EQ(riz->MasterReceive(20, 2, {0x21}), QString());
    EXPECT_TRUE(logged(QStringLiteral("RizIra error:-1 :Unknown error code")));
    // Both the transmit and the receive ended before the USB layer; their errors come from the
    // missing controller and not from a failed write.
    EXPECT_TRUE(box->written().isEmpty());
}

TEST_F(ClsRizIraTest, SharedBoxIsCreatedOnceEvenWhenInitFails) {
    box->unplug();
    ASSERT_EQ(errorOf([] { GetSharedRizIra(); }), 1002);
    clsRizIra *first = kx::internal::sharedRizIraIfAny();
    ASSERT_NE(first, nullptr);
    // Taken after the failed Init. The same number after the next call proves that no new search
    // was made, although a box could be found by then.
    const int enumerations = box->enumerations();
    box->plug();
    EXPECT_EQ(GetSharedRizIra(), first);   // no new Init
    EXPECT_EQ(box->enumerations(), enumerations);
    // Dropping the shared object is what lets the next GetSharedRizIra run Init again; this time
    // the box is plugged in and the controller becomes 2.
    kx::internal::resetSharedRizIra();
    EXPECT_EQ(kx::internal::sharedRizIraIfAny(), nullptr);
    clsRizIra *second = GetSharedRizIra();
    EXPECT_EQ(second->controller(), 2);
}

TEST_F(ClsRizIraTest, StatusRecordAndText) {
    box->setFlags(0x04);
    box->setSpeeds(19200, 10000);
    clsRizIra &r = hidBox();
    r.SelectChannel(RizIra_channel_I2C);
    RizIraStatus st;
    // On success the return value is an invalid QVariant and the data arrives in the record passed
    // in. The object keeps the same values, which Status() gives back.
    EXPECT_FALSE(r.GetStatus(st).isValid());
    EXPECT_EQ(st.Version.Value.toInt(), 20);
    // The raw value joins the flag set above with the selected channel: 0x04 plus 1 for I2C gives
    // 5.
    EXPECT_EQ(st.Flags.RawValue.Value.toInt(), 5);
    EXPECT_EQ(st.Flags.LiN_INH.Value.toString(), QStringLiteral("low"));
    EXPECT_EQ(st.Flags.LiN_mode.Value.toString(), QStringLiteral("Master"));
    EXPECT_EQ(st.Flags.Channel.Value.toString(), QStringLiteral("I2C"));
    EXPECT_EQ(st.LinRate.Value.toInt(), 19200);
    EXPECT_EQ(st.I2Crate.Value.toInt(), 10000);
    EXPECT_EQ(r.Status().Version.Value, st.Version.Value);
    EXPECT_EQ(r.Error().Code.toInt(), 0);
    EXPECT_EQ(r.ListStatus(st), QStringLiteral("Version = 20\r\nFlags = 5: LiN INH=low, LiN Mode=Master, "
                                               "Channel=I2C\r\nLiN_rate = 19200\r\nI2C_rate = 10000\r\n"));
    EXPECT_TRUE(logged(QStringLiteral("RUDEDU RizIra USB->LiN/I2C module is present.")));
    // Versions 1.1 and 1.0 as the status value gives them.
    box->setFirmware(0x11);
    r.GetStatus(st);
    // The value is the low hex digit of the firmware byte times ten: 0x11 gives 10 and 0x10 gives
    // 0. The high digit does not show in it.
    EXPECT_EQ(st.Version.Value.toInt(), 10);
    box->setFirmware(0x10);
    r.GetStatus(st);
    EXPECT_EQ(st.Version.Value.toInt(), 0);
    // A status read that times out is an error, not a status.
    box->timeoutReads();
    r.GetStatus(st);
    EXPECT_EQ(r.Error().Code.toInt(), 100);
    EXPECT_TRUE(logged(QStringLiteral("RUDEDU RizIra USB->LiN/I2C module is NOT present!")));
}

TEST_F(ClsRizIraTest, ErrorTextsFollowTheTable) {
    clsRizIra r;
    // The codes include edges of the table: 201 and 207 share one text while 208, just after them,
    // is already unknown, as is any negative code tried here.
    const QList<QPair<int, QString>> table = {
        {0, "Ok"}, {1, ":USB Write Error"}, {3, ":Open USB Timeout"}, {100, ":Timeout"},
        {101, ":Invalid data length"}, {117, ":Invalid parameter value for Acc. Divider"},
        {201, ":Could not convert given parameter"}, {207, ":Could not convert given parameter"},
        {250, ":Invalid message header"}, {300, ":Receive timeout"}, {302, ":Error in LiN/I2C readback"},
        {208, ":Unknown error code"}, {-1, ":Unknown error code"}};
    for (const auto &[code, text] : table) {
        RizIraError e{code, text};
        // ListErr joins code and text and ends the line itself: code 1 gives "RizIra error:1 :USB
        // Write Error" followed by CR and LF.
        EXPECT_EQ(r.ListErr(e).toString(), QStringLiteral("RizIra error:%1 %2\r\n").arg(code).arg(text));
    }
    // Records built by the box carry the table's text.
    box->unplug();
    r.MasterTransmit(bytes({1, 2, 3, 4}), -1);   // controller 0: nothing sent
    EXPECT_EQ(r.Error().Description.toString(), QStringLiteral(":Unknown error code"));
}

TEST_F(ClsRizIraTest, ChannelAssignmentSelectsAndRefreshesWithoutReopening) {
    clsRizIra &r = hidBox();
    const int opens = box->openCount();
    // Even rounds select LiN (0) and odd rounds I2C (1). The last round is 19, so the object ends
    // on I2C, as checked after the loop.
    for (int i = 0; i < 20; ++i) {
        box->clearRecords();
        r.setChannel(i % 2 ? RizIra_channel_I2C : RizIra_channel_LiN);
        // At least two reports are needed before first() and last() can stand for different
        // commands, the channel selection and the status read.
        ASSERT_GE(box->written().size(), 2);
        EXPECT_EQ(commands().first().left(3), bytes({0x5A, 0x21, i % 2}));
        EXPECT_EQ(commands().last().left(2), bytes({0x5A, 0x20}));   // the refresh's status read
        EXPECT_EQ(r.Error().Code.toInt(), 0);
    }
    // An unchanged open count rules out reopening, and one live handle rules out a handle left
    // behind by the twenty switches.
    EXPECT_EQ(box->openCount(), opens);
    EXPECT_EQ(box->liveHandles(), 1);
    EXPECT_EQ(r.Channel(), RizIra_channel_I2C);
    EXPECT_TRUE(logged(QStringLiteral("RizIra USB->I2C channel selected")));
}

TEST_F(ClsRizIraTest, SelectChannelSpeedGoesToTheSelectedChannel) {
    clsRizIra &r = hidBox();
    r.SelectChannel(RizIra_channel_LiN);
    RizIraStatus st;
    r.GetStatus(st);   // the box reports the LIN channel
    box->clearRecords();
    // The last status still names LIN, so the speed must follow the channel passed here and not
    // the one in the stored status. Otherwise it would go out with 0x23, the LIN command, instead
    // of 0x24.
    r.SelectChannel(RizIra_channel_I2C, 100000);
    const QList<QByteArray> c = commands();
    ASSERT_GE(c.size(), 2);
    EXPECT_EQ(c.at(0).left(3), bytes({0x5A, 0x21, 0x01}));
    // The speed takes three bytes: the low 16 bits with their high byte first, then the top byte.
    // 100000 is 0x0186A0 and goes out as 86 A0 01; 9600 is 0x2580 and goes out as 25 80 00 below.
    EXPECT_EQ(c.at(1).left(5), bytes({0x5A, 0x24, 0x86, 0xA0, 0x01}));
    EXPECT_EQ(box->i2cSpeed(), 100000u);
    EXPECT_TRUE(logged(QStringLiteral("RizIra USB->LiN/I2C speed set to 100000")));
    box->clearRecords();
    r.SelectChannel(RizIra_channel_LiN, 9600);
    EXPECT_EQ(commands().at(1).left(5), bytes({0x5A, 0x23, 0x25, 0x80, 0x00}));
}

TEST_F(ClsRizIraTest, SpeedsFromNumbersAndTexts) {
    clsRizIra &r = hidBox();
    struct Case {
        QVariant asked;
        qint32 set;
        int boxes;
    };
    // The number set can differ from the one asked for: 400000 comes down to 375000 and "2k" goes
    // up to 3900, both with a message box. "100k" is read as 100000 and taken without one.
    const Case cases[] = {{QStringLiteral("100k"), 100000, 0}, {400000, 375000, 1}, {QStringLiteral("2k"), 3900, 1}};
    for (const Case &c : cases) {
        prompter.clear();
        // The setter writes the speed really set back into its argument, so it gets a copy and the
        // table entry stays as it was for the failure text.
        QVariant v = c.asked;
        r.setI2CSpeed(v);
        EXPECT_EQ(v.toInt(), c.set) << c.asked.toString().toStdString();
        EXPECT_EQ(box->i2cSpeed(), quint32(c.set));
        // The prompter is cleared in every round, so this counts the boxes of one case and not the
        // sum so far.
        EXPECT_EQ(prompter.count(ScriptedPrompter::Asked::MsgBox), c.boxes);
        EXPECT_EQ(r.Error().Code.toInt(), 0);
    }
    r.setLinRate(9600);
    EXPECT_EQ(box->linRate(), 9600u);
    EXPECT_TRUE(logged(QStringLiteral("RUDEDU RizIra LiN rate set to 9600")));
}

TEST_F(ClsRizIraTest, TransmitCommandsAreExact) {
    clsRizIra &r = hidBox();
    r.setChannel(RizIra_channel_I2C);
    box->clearRecords();
    QByteArray data = bytes({0x81, 0x02});
    r.MasterTransmitI2C(0x60, data, -1);
    // The address is put in front of the caller's own array, which grows from two bytes to three.
    // A caller that sends the same array again has to allow for this.
    EXPECT_EQ(data, bytes({0x60, 0x81, 0x02}));
    ASSERT_EQ(box->written().size(), 1);
    // The count byte is 2, for 0x81 and 0x02; the address in front of them is not counted. The
    // byte before the address stays 0 on the I2C channel, while on LIN the first frame byte stands
    // there.
    EXPECT_EQ(commands().first().left(13), padded({0x5A, 0x10, 0x02, 0x00, 0x60, 0x81, 0x02}, 13));
    EXPECT_EQ(r.Error().Code.toInt(), 0);

    r.setChannel(RizIra_channel_LiN);
    for (qint16 cs : {qint16(0x7D), qint16(-1)}) {
        box->clearRecords();
        r.MasterTransmit(bytes({0x3C, 0x80, 0x81, 0x80, 0x00}), cs);
        ASSERT_EQ(box->written().size(), 1);
        // After the count come the first four bytes given, and the next place holds the checksum.
        // A negative checksum is sent as 0, so -1 leaves 00 where 0x7D stood in the round before.
        EXPECT_EQ(commands().first().left(16),
                  padded({0x5A, 0x10, 0x02, 0x3C, 0x80, 0x81, 0x80, cs < 0 ? 0 : cs}, 16));
        EXPECT_EQ(r.Error().Code.toInt(), 0);
    }
    box->clearRecords();
    prompter.clear();
    // Three bytes are refused before anything is written, and the user is told by a message box.
    // The server back end takes an array of this length.
    r.MasterTransmit(bytes({0x3C, 0x80, 0x81}), -1);
    EXPECT_TRUE(box->written().isEmpty());
    ASSERT_EQ(prompter.count(ScriptedPrompter::Asked::MsgBox), 1);
    EXPECT_EQ(prompter.last()->prompt, QStringLiteral("Data should be at least 3 bytes!"));
    EXPECT_EQ(prompter.last()->title, QStringLiteral("Too few data bytes!"));
    EXPECT_EQ(prompter.last()->style, kx::vbOKOnly | kx::vbCritical);
}

TEST_F(ClsRizIraTest, TransferFailuresCarryTheirCodes) {
    clsRizIra &r = hidBox();
    r.setChannel(RizIra_channel_LiN);
    struct Case {
        const char *what;
        // Kept as a function so that the fault is set up right before its own transfer; set up
        // together, the faults would mix.
        std::function<void()> arrange;
        int code;
    };
    const QList<Case> cases = {
        {"reply never came", [&] { box->timeoutReads(); }, 100},
        {"write failed", [&] { box->failWrites(); }, 1},
        {"unplugged mid-transfer", [&] { box->unplugAfterWrites(1); }, 3},
    };
    for (const Case &c : cases) {
        c.arrange();
        r.MasterTransmit(bytes({0x3C, 0x80, 0x81, 0x80, 0x00}), 0x7D);
        EXPECT_EQ(r.Error().Code.toInt(), c.code) << c.what;
        // Brings the box back for the next case. Plugging it in is not enough after an unplug: the
        // device also has to be looked up again before a transfer can reach it.
        box->plug();
        UsbHid::FindRizIraDevice();
    }
    // The log line names the server although these transfers went over USB, so it cannot be used
    // to tell which back end was active.
    EXPECT_TRUE(logged(QStringLiteral("Error returned by VoradIradiri.exe server:")));
}

TEST_F(ClsRizIraTest, LinReceiveAnswersAndFailures) {
    clsRizIra &r = hidBox();
    r.setChannel(RizIra_channel_LiN);
    box->clearRecords();
    box->queueFrameAnswer(bytes({0x11, 0x22, 0xCC}));
    // The text starts with the identifier sent and then shows three answer bytes, one more than
    // the 2 asked for. An I2C receive stops at the number asked for.
    EXPECT_EQ(r.MasterReceive(20, 2, {0x21}), QStringLiteral("21 11 22 CC "));
    EXPECT_EQ(commands().first().left(14), padded({0x5A, 0x11, 0x02, 0x21, 0x00}, 14));
    EXPECT_EQ(r.Error().Code.toInt(), 0);

    // A time-out is no answer of the chip.
    box->timeoutReads();
    EXPECT_EQ(r.MasterReceive(20, 2, {0x21}), QString());
    // The same lost reply gives 300 in a receive but 100 in a transmit, so callers must not test
    // for one time-out code alone.
    EXPECT_EQ(r.Error().Code.toInt(), 300);
    EXPECT_EQ(r.Error().Description.toString(), QStringLiteral(":Receive timeout"));
    // A reply too short for the bytes expected.
    box->queueFrameAnswer(bytes({0x11, 0x22, 0xCC}));
    box->answerShort(7);
    // The queued answer is the one that succeeded above; just the cut to 7 bytes turns it into a
    // length error with an empty text.
    EXPECT_EQ(r.MasterReceive(20, 2, {0x21}), QString());
    EXPECT_EQ(r.Error().Code.toInt(), 101);
    // Unplugged: nothing is sent once the device change has been seen.
    box->unplug();
    EXPECT_EQ(r.MasterReceive(20, 2, {0x21}), QString());
    EXPECT_EQ(r.Error().Code.toInt(), 3);
}

TEST_F(ClsRizIraTest, I2CReceiveWritesTheAnswerBack) {
    clsRizIra &r = hidBox();
    r.setChannel(RizIra_channel_I2C);
    box->clearRecords();
    box->queueFrameAnswer(bytes({0xA1, 0xB2, 0xC3}));
    QByteArray frame = bytes({0xC1, 0x81, 0x00, 0x00});   // address, one byte to send, two to receive
    const QString text = r.MasterReceiveI2C(0xC1, 20, 2, frame);
    EXPECT_EQ(text, QStringLiteral("C1 A1 B2 "));
    // The frame takes as many answer bytes as fit behind the address, three here, while the text
    // holds the two asked for. So C3 is found in the frame but not in the text.
    EXPECT_EQ(frame, bytes({0xC1, 0xA1, 0xB2, 0xC3}));
    const QList<QByteArray> c = commands();
    // The frame's length decides whether a write comes first: 4 bytes less the address and the 2
    // to receive leave 1 to send. In the plain read below, 2 less 1 less 1 leaves none, so a
    // single command goes out.
    ASSERT_EQ(c.size(), 2);
    EXPECT_EQ(c.at(0).left(13), padded({0x5A, 0x10, 0x01, 0x00, 0xC1, 0x81}, 13));
    EXPECT_EQ(c.at(1).left(13), padded({0x5A, 0x11, 0x02, 0x00, 0xC1}, 13));
    EXPECT_EQ(r.Error().Code.toInt(), 0);

    // A plain read sends no write frame first.
    box->clearRecords();
    QByteArray plain = bytes({0xC1, 0x00});
    box->queueFrameAnswer(bytes({0x42}));
    EXPECT_EQ(r.MasterReceiveI2C(0xC1, 20, 1, plain), QStringLiteral("C1 42 "));
    EXPECT_EQ(commands().size(), 1);

    // Time-out: "" and the caller's frame stays as it was.
    QByteArray kept = bytes({0xC1, 0x81, 0x00, 0x00});
    // Two time-outs, because this receive waits twice: for the reply to the write frame and for
    // the answer itself.
    box->timeoutReads(2);
    EXPECT_EQ(r.MasterReceiveI2C(0xC1, 20, 2, kept), QString());
    EXPECT_EQ(kept, bytes({0xC1, 0x81, 0x00, 0x00}));
    EXPECT_NE(r.Error().Code.toInt(), 0);
}

TEST_F(ClsRizIraTest, ReceivesSurviveAnyReply) {
    clsRizIra &r = hidBox();
    for (EnumRizIraChannels ch : {RizIra_channel_LiN, RizIra_channel_I2C}) {
        r.setChannel(ch);
        // Lengths from 0 to 27 in steps of 3 cover an empty report, reports that are too short and
        // reports longer than needed.
        for (int len = 0; len < 30; len += 3) {
            QByteArray rep(len, '\0');
            // Fills the report with mixed bytes, for example 0xF0 at index 0 and 0xD5 at index 1,
            // so that the outcome can depend on the length alone.
            for (int i = 0; i < len; ++i)
                rep[i] = char(0xF0 ^ (i * 37));
            // With 12 bytes in the frame and 8 to receive, 3 are left to send, so the I2C path
            // reads a reply before the answer. This one must be queued first, or the report under
            // test would be used up by the write.
            if (ch == RizIra_channel_I2C)
                box->queueRawReport(bytes({0, 0x5A, 0x10}));   // the write frame's reply
            box->queueRawReport(rep);
            QByteArray frame = bytes({0xC1, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
            const QString t = ch == RizIra_channel_LiN ? r.MasterReceive(20, 8, {0x21})
                                                       : r.MasterReceiveI2C(0xC1, 20, 8, frame);
            const int code = r.Error().Code.toInt();
            // With 8 bytes asked for, the longest failing length tried is 12 and the shortest good
            // one is 15.
            if (len >= 14)
                EXPECT_EQ(code, 0) << len;
            else
                EXPECT_TRUE(code == 101 || code == 300) << len << " " << code;
            // Callers may test either one: the text is empty exactly when the code is not 0.
            EXPECT_EQ(t.isEmpty(), code != 0);
        }
    }
}

TEST_F(ClsRizIraTest, FullStatusNeedsTheServer) {
    clsRizIra &r = hidBox();
    // Over USB the full status is refused with an error and an empty text, and nothing is sent to
    // the box.
    EXPECT_EQ(r.M80x_GetFullStatus(0x20).toString(), QString());
    EXPECT_NE(r.Error().Code.toInt(), 0);
    EXPECT_EQ(r.M80x_GetFullStatus2(0x20).toString(), QString());
    EXPECT_NE(r.Error().Code.toInt(), 0);
    EXPECT_TRUE(box->written().isEmpty());
    // An object that never ran Init has to give the same empty answer and not fail on the server
    // it does not have.
    clsRizIra none;
    EXPECT_EQ(none.M80x_GetFullStatus(1).toString(), QString());
}

// ---- The server back end ----------------------------------------------------------

class ServerPathTest : public RizIraTest {
protected:
    // Points at the simulated server that the box object works with; the fixture does not delete
    // it.
    SimVoradIradiriServer *srv = nullptr;
    void SetUp() override {
        RizIraTest::SetUp();
        // Has to come before Init, which picks the back end once it runs: with a server registered
        // it takes that one, otherwise it goes to HID.
        SimVoradIradiriServer::install();
        riz = std::make_unique<clsRizIra>();
        QObject::connect(riz.get(), &clsRizIra::eventRizIra, riz.get(), [this](eRizIraEvents e) { events.append(e); });
        riz->Init();
        // Read after Init, since the server object is there only once the box has asked for it;
        // the assertion stops a test from using a null pointer.
        srv = SimVoradIradiriServer::last();
        ASSERT_NE(srv, nullptr);
    }
};

TEST_F(ServerPathTest, InitChoosesTheServer) {
    EXPECT_EQ(events, QList<int>({1}));
    EXPECT_EQ(riz->ControllerStr(), QStringLiteral("ZephVoradIradiriler.EXE"));
    EXPECT_EQ(riz->VoradIradiriler(), srv);
    riz->Init();   // reuses the object
    EXPECT_EQ(riz->VoradIradiriler(), srv);
    EXPECT_EQ(events, QList<int>({1, 1}));
    EXPECT_TRUE(box->written().isEmpty());
    // The setup form belongs to the HID path. With a server there is none, so code that uses
    // setupForm() has to expect null.
    EXPECT_EQ(riz->setupForm(), nullptr);
}

TEST_F(ServerPathTest, MethodsGetTheirArgumentsInOrder) {
    riz->setChannel(RizIra_channel_I2C);
    riz->setLinRate(19200);
    QVariant sp = QStringLiteral("100k");
    // The text goes to the server as it is, "100k", whereas the HID path turns it into a number
    // and may adjust it.
    riz->setI2CSpeed(sp);
    riz->MasterTransmit(bytes({0x3C, 0x80, 0x81}), 0x7D);
    // The first two arguments follow the length: two bytes give 1, the three bytes above gave 2.
    // The missing checksum -1 arrives as 0 in the last place.
    riz->MasterTransmit(bytes({0x3C, 0x80}), -1);
    srv->receiveAnswer = {0x11, 0x22, 0xCC};
    srv->receiveCount = 2;
    EXPECT_EQ(riz->MasterReceive(20, 2, {0x21}), QStringLiteral("21 11 22 CC "));
    QByteArray frame = bytes({0xC1, 0x81, 0, 0});
    // The address passed, 0x60, goes to the server as 96 ahead of the frame bytes 193 and 129. The
    // text nevertheless begins with the frame's own first byte, C1.
    EXPECT_EQ(riz->MasterReceiveI2C(0x60, 20, 2, frame), QStringLiteral("C1 11 22 "));
    // The address loses its 0x40 bit on the way: 0x61 is 97 and arrives as 33, while 0x20 below
    // arrives unchanged as 32.
    EXPECT_EQ(riz->M80x_GetFullStatus(0x61).toString(), QStringLiteral("01 02 03 04 05 06 07 08 AB 00 "));
    EXPECT_EQ(riz->M80x_GetFullStatus2(0x20).toString(), QStringLiteral("1234 BEEF 0007 "));
    // One list for all calls checks their order as well as their arguments, and would also show an
    // extra call. The bytes appear in decimal, so 0x3C is 60 and 0x7D is 125.
    EXPECT_EQ(srv->calls, QStringList({
                              "Rizira_Select_Channel(1)",
                              "Rizira_Set_LIN_Baudrate(19200)",
                              "Rizira_Set_I2C_Speed(100k)",
                              "Rizira_Transmit_Frame_Raw(2,2,60,128,129,0,0,0,0,0,0,125)",
                              "Rizira_Transmit_Frame_Raw(1,1,60,128,0,0,0,0,0,0,0,0)",
                              "Rizira_Receive_Frame_Raw(20,2,125,33,0,0,0,0,0,0,0,0)",
                              "Rizira_Receive_Frame_Raw(20,2,96,193,129,0,0,0,0,0,0,0)",
                              "GetFullStatus1(33)",
                              "GetFullStatus2(32)",
                          }));
    EXPECT_TRUE(box->written().isEmpty());
}

TEST_F(ServerPathTest, ServerCodesAndErrors) {
    srv->setErrorCode(QStringLiteral("Rizira_Receive_Frame_Raw"), 105);
    EXPECT_EQ(riz->MasterReceive(20, 2, {0x21}), QString());
    // The server's code is taken over unchanged and gets its text from the same table that the HID
    // errors use.
    EXPECT_EQ(riz->Error().Code.toInt(), 105);
    EXPECT_EQ(riz->Error().Description.toString(), QStringLiteral(":Invalid CheckSum"));
    EXPECT_TRUE(logged(QStringLiteral("RizIra.MasterReceive.Rizira_Receive_Frame_Raw()")));

    // Code 301 still returns the text.
    srv->setErrorCode(QStringLiteral("Rizira_Receive_Frame_Raw"), 301);
    srv->receiveAnswer = {0x11};
    // The LIN text shows one byte more than the server's count: 0 still gives the byte 11, as 2
    // gave three bytes in the test above.
    srv->receiveCount = 0;
    EXPECT_EQ(riz->MasterReceive(20, 0, {0x21}), QStringLiteral("21 11 "));

    // A method that throws leaves -1 where errors are skipped ...
    srv->throwFrom(QStringLiteral("Rizira_Transmit_Frame_Raw"), 440);
    riz->MasterTransmit(bytes({1, 2, 3, 4}), -1);
    // The number thrown, 440, is not kept in the error record; the log line with the method and
    // its arguments is what tells where the call failed.
    EXPECT_EQ(riz->Error().Code.toInt(), -1);
    EXPECT_TRUE(logged(QStringLiteral("RizIra.MasterTransmit.Rizira_Transmit_Frame_Raw(1,2,3,4,0,0,0,0,0,0,,-1)")));
    // ... reaches the caller of LinRate ...
    srv->throwFrom(QStringLiteral("Rizira_Set_LIN_Baudrate"), 440);
    EXPECT_THROW(riz->setLinRate(9600), kx::Error);
    // ... and GetStatus turns 1000..1999 into a logged box error and goes on.
    srv->throwFrom(QStringLiteral("RizIra_Get_Status"), 1100);
    RizIraStatus st;
    // Less 1000, the number 1100 becomes the box code 100, which is what the log shows. The error
    // record still ends at -1, and the user is not asked anything.
    riz->GetStatus(st);
    EXPECT_EQ(riz->Error().Code.toInt(), -1);
    EXPECT_TRUE(logged(QStringLiteral("RizIra error:100 :Timeout")));
    EXPECT_TRUE(prompter.asked().isEmpty());
    // Any other error ends it with a box.
    srv->throwFrom(QStringLiteral("RizIra_Get_Status"), 7);
    // 7 lies outside 1000 to 1999, so it is shown to the user as number, colon and description.
    riz->GetStatus(st);
    ASSERT_EQ(prompter.count(ScriptedPrompter::Asked::MsgBox), 1);
    EXPECT_EQ(prompter.last()->title, QStringLiteral("clsRizIra.Init()"));
    EXPECT_EQ(prompter.last()->prompt, QStringLiteral("7:server failure"));
    // A failed full status gives no stale values.
    srv->setErrorCode(QStringLiteral("GetFullStatus1"), 100);
    EXPECT_EQ(riz->M80x_GetFullStatus(1).toString(), QString());
    EXPECT_EQ(riz->Error().Code.toInt(), 100);
}

} // namespace

namespace {

TEST_F(ClsRizIraTest, UtilityClassHandsOutTheSharedBox) {
    // Two separate objects, to show that the box belongs to neither: the first call creates and
    // initialises it, and later calls from either place return the same pointer.
    clskxUtiLib a;
    clskxUtiLib b;
    clsRizIra *first = a.RizIra();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->ControllerStr(), QStringLiteral("HID"));
    EXPECT_EQ(b.RizIra(), first);
    EXPECT_EQ(GetSharedRizIra(), first);
}

} // namespace
