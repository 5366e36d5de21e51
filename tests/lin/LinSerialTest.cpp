// Frames through a real pseudo-terminal to the simulated LIN slave: the bytes
// on the wire, the answer in the result whatever its chunking, and what a
// wrong checksum, a silent slave, a dead bus or a refused frame log.
#include "LinTestSupport.h"

#include "SimLinSlave.h"
#include "buses/cmdlist/CommandListModel.h"
#include "buses/lin/frmLIN.h"
#include "clsLIN.h"
#include "core/services/kxGlobals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

using kx::sim::SimLinSlave;
using kx::test::bytes;

class LinSerialTest : public LinSlaveTest {
protected:
    void SetUp() override {
        startOnSlave();
        ASSERT_EQ(lin->LinTargetCurrent(), lintarget_COM);
        panel().commandList().clear();
        events.clear();
    }

    // The lines of the frames, without the separator that a frame gets when the
    // test program has run for more than 10 s.
    QStringList listLines() {
        QStringList lines = panel().commandList().lines();
        lines.removeIf([](const QString &l) { return l.startsWith(QStringLiteral("==:")); });
        return lines;
    }
    // Lets the slave read what is still on its way.
    void settle() { idle(20); }
    // A frame time-out with room for a loaded machine: the slave's chunks must
    // all arrive before the frame completes.
    static constexpr int kFrameTimeoutMs = 250;
    QString send(const QString &frame, bool parity, int checkSum) {
        const QString r = lin->FrameTransferStr(frame, kFrameTimeoutMs, parity, checkSum, QStringLiteral("d"));
        settle();
        return r;
    }
};

TEST_F(LinSerialTest, MasterFrameExactBytesEchoAndLogLines) {
    const QString result = send(QStringLiteral("3C 01 02"), false, linSum_Calculate);
    EXPECT_EQ(slave->received(), bytes({0x00, 0x55, 0x3C, 0x01, 0x02, 0xFC}));
    ASSERT_EQ(slave->frames().size(), 1);
    const auto f = slave->frames().first();
    EXPECT_TRUE(f.syncOk);
    EXPECT_TRUE(f.pidOk);
    EXPECT_TRUE(f.checksumOk());
    // The echo read back: identifier and data without the checksum byte.
    EXPECT_EQ(result, QStringLiteral("3C 01 02"));
    EXPECT_EQ(panel().txtSumReceived->text(), QStringLiteral("FF"));
    EXPECT_EQ(lin->ErrCount(), 0);
    const QStringList lines = listLines();
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("T<:"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(":3C 01 02 FC'd"))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("R>:      :3C 01 02"));
    events.removeIf([](const QString &l) { return l.startsWith(QStringLiteral("==:")); });
    ASSERT_EQ(events.size(), 2);
    EXPECT_TRUE(events[0].startsWith(QStringLiteral("T<:")));
}

TEST_F(LinSerialTest, HeaderAnswerIsTheSameWhateverTheChunking) {
    slave->setResponse(0x3D, bytes({0x11, 0x00, 0x33}));
    const QList<QList<int>> cuttings = {{}, {1}, {2}, {3, 1}, {5, 2}};
    for (const auto &cutting : cuttings) {
        slave->setChunks(cutting);
        slave->clearRecords();
        const QString result = send(QStringLiteral("3D"), true, linSum_Omit);
        EXPECT_EQ(slave->received(), bytes({0x00, 0x55, 0x7D})) << cutting.size();
        EXPECT_EQ(result, QStringLiteral("7D 11 00 33")) << cutting.size();
        EXPECT_EQ(panel().txtSumReceived->text(), QStringLiteral("FF"));
        EXPECT_EQ(lin->ErrCount(), 0);
        EXPECT_EQ(listLines().last(), QStringLiteral("R>:      :7D 11 00 33"));
    }
}

TEST_F(LinSerialTest, BadAnswersEndInTheirLogLines) {
    const struct {
        const char *name;
        std::function<void(SimLinSlave &)> setup;
        QString result;
    } cases[] = {
        {"wrong checksum", [](SimLinSlave &s) { s.setResponse(0x3D, bytes({1, 2, 3})); s.setWrongChecksum(true); },
         QStringLiteral("7D 01 02 03")},
        {"silent slave", [](SimLinSlave &s) { s.setSilent(true); }, QStringLiteral("7D")},
        {"no transceiver", [](SimLinSlave &s) { s.setEcho(false); }, QString()},
        {"too few bytes", [](SimLinSlave &s) { s.setRawResponse(0x3D, bytes({0x42})); }, QStringLiteral("7D")},
    };
    for (const auto &c : cases) {
        slave->clearResponses();
        slave->setWrongChecksum(false);
        slave->setSilent(false);
        slave->setEcho(true);
        c.setup(*slave);
        panel().commandList().clear();
        events.clear();
        const QString result = send(QStringLiteral("3D"), true, linSum_Omit);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(lin->ErrCount(), 1) << c.name;
        const QStringList lines = listLines();
        EXPECT_TRUE(lines.contains(QStringLiteral("E!:      :Checksum error"))) << c.name;
        EXPECT_EQ(lines.last(), QStringLiteral("!  1 errors counted during data transfer")) << c.name;
        EXPECT_NE(panel().txtSumReceived->text(), QStringLiteral("FF")) << c.name;
    }
}

// A token that is not all hex is no byte: the frame is refused whole with one
// message, however many tokens are bad, as one with a token above FF, and
// nothing reaches the slave (never a 00 nor the value of leading digits).
TEST_F(LinSerialTest, AFrameWithATokenThatIsNoHexIsRefusedWhole) {
    for (const char *frame : {"3C ZZ 02", "ZZ 3C 01", "3C 01 02 zz", "3C 1FF 02", "3C 01 0x55", "3C 1G",
                              "0x 3C 01", "3C 0x", "3C 01\t02", "3C ZZ YY 02"}) {
        SCOPED_TRACE(frame);
        slave->clearRecords();
        prompter.clear();
        panel().commandList().clear();
        EXPECT_TRUE(send(QString::fromLatin1(frame), false, linSum_Calculate).isEmpty());
        EXPECT_TRUE(slave->received().isEmpty()) << slave->received().toHex(' ').toStdString();
        EXPECT_EQ(slave->breaks(), 0);
        ASSERT_EQ(prompter.msgBoxTexts().size(), 1);
        EXPECT_TRUE(prompter.msgBoxTexts().first().startsWith(QStringLiteral("ParseByteFromHexStream: Incorrect data: ")));
        EXPECT_FALSE(lin->LastTransferOk());
        for (const QString &line : listLines())
            EXPECT_FALSE(line.startsWith(QStringLiteral("T<:"))) << line.toStdString();
    }
}

// Every serial frame carries the Sync Field's byte: one that is no hex byte
// refuses the frame with one message before the break, not a 00 sync byte.
TEST_F(LinSerialTest, ASyncFieldThatIsNoByteRefusesTheFrame) {
    for (const char *sync : {"ZZ", "0x55", "5G", "155", ""}) {
        SCOPED_TRACE(sync);
        panel().txtSyncField->setText(QString::fromLatin1(sync));
        slave->clearRecords();
        prompter.clear();
        panel().commandList().clear();
        EXPECT_TRUE(send(QStringLiteral("3C 01 02"), false, linSum_Calculate).isEmpty());
        EXPECT_TRUE(slave->received().isEmpty()) << slave->received().toHex(' ').toStdString();
        EXPECT_EQ(slave->breaks(), 0);
        EXPECT_EQ(prompter.msgBoxTexts(),
                  QStringList{QStringLiteral("Sync Field: Incorrect data: %1\ntwo-digit hex byte is expected\n"
                                             "Example: \"5A\"")
                                  .arg(QString::fromLatin1(sync))});
        EXPECT_FALSE(lin->LastTransferOk());
        EXPECT_TRUE(listLines().isEmpty()) << listLines().join(QLatin1Char('|')).toStdString();
    }
    // Written whole, with or without its "h", the sync byte goes out.
    for (const char *sync : {"55h", " 55 "}) {
        panel().txtSyncField->setText(QString::fromLatin1(sync));
        slave->clearRecords();
        send(QStringLiteral("3C 01 02"), false, linSum_Calculate);
        EXPECT_EQ(slave->received(), bytes({0x00, 0x55, 0x3C, 0x01, 0x02, 0xFC})) << sync;
    }
}

// On the serial path too, a dummy frame that cannot go out as written (a bad
// token, or a Sync Field that is no byte) is told once and the dummy frames
// stop: no byte reaches the bus, no message every interval.
TEST_F(LinSerialTest, ADummyFrameThatCannotGoOutStopsTheDummyFramesWithOneMessage) {
    frmLIN &p = panel();
    p.txtFrameTimeout->setText(QStringLiteral("20"));
    p.txtDummyInterval->setText(QStringLiteral("100"));
    const struct {
        const char *frame, *sync;
        const char *message;
    } cases[] = {
        {"3C ZZ 81 80", "55", "Dummy frame: Incorrect data: ZZ 81 80\ntwo-digit hex stream is expected"},
        {"3C 80 81 80 0x", "55", "Dummy frame: Incorrect data: 0x\ntwo-digit hex stream is expected"},
        {"3C 80 81 80", "ZZ",
         "Sync Field: Incorrect data: ZZ\ntwo-digit hex byte is expected\nExample: \"5A\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.frame);
        p.txtDummyFrame->setText(QLatin1String(c.frame));
        p.txtSyncField->setText(QLatin1String(c.sync));
        slave->clearRecords();
        prompter.clear();
        lin->setSendDummyFrames(true);
        idle(600);
        EXPECT_TRUE(slave->received().isEmpty()) << slave->received().toHex(' ').toStdString();
        EXPECT_EQ(slave->breaks(), 0);
        EXPECT_EQ(prompter.msgBoxTexts(),
                  QStringList{QLatin1String(c.message) + QStringLiteral("\nDummy frames are switched off.")});
        EXPECT_FALSE(p.chkSendDummyFrames->isChecked());
        EXPECT_FALSE(p.tmrDummy().isActive());
    }
    // Mended, the dummy frame goes out as written.
    p.txtDummyFrame->setText(QStringLiteral("3C 80 81 80"));
    p.txtSyncField->setText(QStringLiteral("55"));
    slave->clearRecords();
    prompter.clear();
    lin->setSendDummyFrames(true);
    kx::waitUntil([&] { return slave->received().size() >= 6; }, 2000);
    lin->setSendDummyFrames(false);
    settle();
    EXPECT_EQ(slave->received().left(6), bytes({0x00, 0x55, 0x3C, 0x80, 0x81, 0x80}));
    EXPECT_TRUE(prompter.asked().isEmpty());
}

// Commas part a dummy frame's bytes on the serial path as in every frame text.
TEST_F(LinSerialTest, ADummyFrameWithCommasGoesOutAsWritten) {
    frmLIN &p = panel();
    p.txtDummyInterval->setText(QStringLiteral("400"));
    p.txtFrameTimeout->setText(QString::number(kFrameTimeoutMs));
    p.txtDummyFrame->setText(QStringLiteral("3C,80,81,80,"));
    slave->clearRecords();
    lin->setSendDummyFrames(true);
    kx::waitUntil([&] { return slave->breaks() >= 1; }, 3000);
    lin->setSendDummyFrames(false);
    settle();
    EXPECT_EQ(slave->received().left(6), bytes({0x00, 0x55, 0x3C, 0x80, 0x81, 0x80}));
    EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
}

TEST_F(LinSerialTest, ForcedChecksumAboveAByteIsRefusedAndNothingSent) {
    for (int forced : {300, 0x1A5}) {
        slave->clearRecords();
        prompter.clear();
        EXPECT_TRUE(send(QStringLiteral("3C 01"), false, forced).isEmpty());
        EXPECT_TRUE(slave->received().isEmpty());
        EXPECT_EQ(lin->ErrCount(), 1);
        ASSERT_EQ(prompter.msgBoxTexts().size(), 1);
        EXPECT_TRUE(prompter.msgBoxTexts().first().startsWith(QStringLiteral("6:")));
        // The box names the checksum it refused.
        EXPECT_TRUE(prompter.msgBoxTexts().first().endsWith(
            QStringLiteral("clsLIN.FrameTransferArrayCOM(CheckSum: %1)").arg(forced)))
            << prompter.msgBoxTexts().first().toStdString();
    }
    // A forced checksum that is a byte goes out in place of the computed one.
    slave->clearRecords();
    send(QStringLiteral("3C 01"), false, 0xA5);
    EXPECT_EQ(slave->received(), bytes({0x00, 0x55, 0x3C, 0x01, 0xA5}));
    // Identifier 3D in calculate mode gets no checksum byte.
    slave->clearRecords();
    send(QStringLiteral("3D 01"), true, linSum_Calculate);
    EXPECT_EQ(slave->received(), bytes({0x00, 0x55, 0x7D, 0x01}));
}

TEST_F(LinSerialTest, ClosedPortLogsTheFailureAndNestedCallsAreRefused) {
    panel().cmbPort->setCurrentIndex(0);  // "None"
    EXPECT_TRUE(send(QStringLiteral("3C 01"), false, linSum_Calculate).isEmpty());
    const QStringList lines = listLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("!!!'"))) << lines.first().toStdString();
    EXPECT_GE(lin->ErrCount(), 1);
    EXPECT_TRUE(slave->received().isEmpty());

    // A transfer started while one waits for its completion returns empty at once.
    panel().cmbPort->setCurrentIndex(1);
    QString nested = QStringLiteral("not run");
    kx::ClockTimer inside;
    inside.setSingleShot(true);
    QObject::connect(&inside, &kx::ClockTimer::timeout,
                     [&] { nested = lin->FrameTransferStr(QStringLiteral("3C 02"), 50, false, -1); });
    inside.start(10);
    send(QStringLiteral("3C 01"), false, linSum_Calculate);
    EXPECT_TRUE(nested.isEmpty());
    EXPECT_EQ(slave->breaks(), 1);
}

TEST_F(LinSerialTest, DummyFramesOnTheSerialPortLeaveNoTrace) {
    frmLIN &p = panel();
    // Time-out and interval with room for a loaded machine, as for the frames above.
    p.txtDummyInterval->setText(QStringLiteral("400"));
    p.txtFrameTimeout->setText(QString::number(kFrameTimeoutMs));
    slave->clearRecords();
    lin->setSendDummyFrames(true);
    kx::waitUntil([&] { return slave->breaks() >= 3; }, 6000);
    lin->setSendDummyFrames(false);
    settle();
    ASSERT_GE(slave->breaks(), 3);
    // Each dummy frame goes out exactly as its text says, checksum byte included.
    for (const auto &f : slave->frames()) {
        EXPECT_EQ(f.pid, 0x3C);
        EXPECT_EQ(f.data, bytes({0x80, 0x81, 0x80}));
    }
    EXPECT_EQ(listLines(), QStringList({QStringLiteral("chksenddummyframes_click"),
                                        QStringLiteral("chksenddummyframes_click")}));
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(p.txtPatternReceived->text().isEmpty());
    EXPECT_EQ(lin->ErrCount(), 0);
}
