// "Data transfer" is checked against what the click will send. A forced
// checksum is the frame's: a click whose frame carries none (no frame, only
// the requests; an identifier alone through the interface box, which sends it
// as a header) goes out whatever the forced box says, while one whose frame
// carries it is refused before anything goes out, with one box, nothing sent,
// nothing logged and nothing added to the list of frames.
#include "LinClickPaths.h"
#include "RunHaltCtrl.h"

#include "core/runtime/UtiLib.h"

namespace {

QString forcedRefusal(const char *text) {
    return QStringLiteral("Checksum forced to: Incorrect data: %1\ntwo-digit hex byte is expected\nExample: \"5A\"")
        .arg(QLatin1String(text));
}

} // namespace

class LinCarriedChecksumTest : public LinClickPathsTest {};

TEST_F(LinCarriedChecksumTest, AForcedChecksumThatIsNoByteRefusesOnlyAClickWhoseFrameCarriesIt) {
    // Every frame on the serial path carries the checksum, an identifier
    // alone too; without a frame only the requests go, which carry none.
    startOn(false);
    runTable(
        {
            {"100", "", {}, {}, {}},
            {"1FFFF", "", {}, {}, {}},
            {"100", "3C", forcedRefusal("100"), {}, {}},
            {"1FFFF", "3C", forcedRefusal("1FFFF"), {}, {}},
            {"100", "3C 01 02", forcedRefusal("100"), {}, {}},
            {"1FFFF", "3C 01 02", forcedRefusal("1FFFF"), {}, {}},
        },
        kSerialRequest, kSerialRequestLog);
    // Through the box an identifier alone carries none either.
    startOn(true);
    runTable(
        {
            {"100", "", {}, {}, {}},
            {"1FFFF", "", {}, {}, {}},
            {"100", "3C", {}, kBoxHeader3C, kBoxHeader3CLog},
            {"1FFFF", "3C", {}, kBoxHeader3C, kBoxHeader3CLog},
            {"100", "3C 01 02", forcedRefusal("100"), {}, {}},
            {"1FFFF", "3C 01 02", forcedRefusal("1FFFF"), {}, {}},
        },
        kBoxRequest, kBoxRequestLog);
}

// A forced checksum that is a byte goes out where the frame carries one, as
// does a calculated one; a click without a frame sends its requests.
TEST_F(LinCarriedChecksumTest, ChecksumsThatAreBytesGoOutWhereTheFrameCarriesThem) {
    startOn(false);
    // A forced 5A is no classic checksum of these frames: the log says so.
    const QStringList wrongSum = {QStringLiteral("E!:      :Checksum error"),
                                  QStringLiteral("!  1 errors counted during data transfer")};
    runTable(
        {
            {"5A", "", {}, {}, {}},
            {nullptr, "", {}, {}, {}},
            {"5A", "3C", {}, {QStringLiteral("00 55 3c 5a")},
             QStringList{QStringLiteral("T<:3C 5A'"), QStringLiteral("R>:      :3C")} + wrongSum},
            {"5ah", "3C", {}, {QStringLiteral("00 55 3c 5a")},
             QStringList{QStringLiteral("T<:3C 5A'"), QStringLiteral("R>:      :3C")} + wrongSum},
            {nullptr, "3C", {}, {QStringLiteral("00 55 3c ff")},
             {QStringLiteral("T<:3C FF'"), QStringLiteral("R>:      :3C")}},
            {"5A", "3C 01 02", {}, {QStringLiteral("00 55 3c 01 02 5a")},
             QStringList{QStringLiteral("T<:3C 01 02 5A'"), QStringLiteral("R>:      :3C 01 02")} + wrongSum},
            {nullptr, "3C 01 02", {}, {QStringLiteral("00 55 3c 01 02 fc")},
             {QStringLiteral("T<:3C 01 02 FC'"), QStringLiteral("R>:      :3C 01 02")}},
        },
        kSerialRequest, kSerialRequestLog);
    // A whole frame through the box is command 10 with the checksum in its last slot.
    startOn(true);
    runTable(
        {
            {"5A", "", {}, {}, {}},
            {nullptr, "", {}, {}, {}},
            {"5A", "3C", {}, kBoxHeader3C, kBoxHeader3CLog},
            {nullptr, "3C", {}, kBoxHeader3C, kBoxHeader3CLog},
            {"5A", "3C 01 02", {}, {QStringLiteral("5a 10 01 3c 01 02 5a")}, {QStringLiteral("T<:3C 01 02 5A'")}},
            {"5ah", "3C 01 02", {}, {QStringLiteral("5a 10 01 3c 01 02 5a")}, {QStringLiteral("T<:3C 01 02 5A'")}},
            {nullptr, "3C 01 02", {}, {QStringLiteral("5a 10 01 3c 01 02 fc")}, {QStringLiteral("T<:3C 01 02 FC'")}},
        },
        kBoxRequest, kBoxRequestLog);
}

// The master itself refuses a frame only for what it carries: a checksum out
// of a byte's range where the frame carries a checksum, the serial path's
// settings where a frame goes out at all. A frame of no bytes is never
// refused, and an identifier alone through the box never for its checksum.
TEST_F(LinCarriedChecksumTest, TheMasterRefusesAFrameOnlyForWhatItCarries) {
    struct Call {
        const char *frame;
        int checkSum;
        const char *sync;
        QStringList boxes;
        QStringList sent;
        int errors;  // counted by the master: a refusal by error, not by message
    };
    const auto run = [&](const std::vector<Call> &calls) {
        for (const Call &c : calls) {
            SCOPED_TRACE(std::string("frame \"") + c.frame + "\", checksum " + std::to_string(c.checkSum) +
                         ", Sync Field " + c.sync);
            panel().txtSyncField->setText(QLatin1String(c.sync));
            QByteArray data;
            ASSERT_TRUE(UtiLib::ParseHexFrame(QLatin1String(c.frame), data));
            if (slave)
                slave->clearRecords();
            if (box) {
                box->clearRecords();
                box->queueFrameAnswer(QByteArray("\x11\x22\x33", 3));
            }
            prompter.clear();
            lin->FrameTransferArray(data, kRoomyFrameTimeoutMs, false, qint16(c.checkSum), QStringLiteral("t"));
            idle(20);
            EXPECT_EQ(prompter.msgBoxTexts(), c.boxes);
            EXPECT_EQ(sent(), c.sent);
            EXPECT_EQ(lin->ErrCount(), c.errors);
        }
    };
    const QString overflow = QStringLiteral("6:Overflow\nclsLIN.FrameTransferArray%1(CheckSum: 256)");
    startOn(false);
    run({
        {"", 256, "55", {}, {}, 0},
        {"", linSum_Omit, "ZZ", {}, {}, 0},
        {"3C", 256, "55", {overflow.arg(QLatin1String("COM"))}, {}, 1},
        {"3C 01 02", 256, "55", {overflow.arg(QLatin1String("COM"))}, {}, 1},
        {"3C", linSum_Omit, "ZZ", {UtiLib::HexByteRefusal(QStringLiteral("Sync Field"), QStringLiteral("ZZ"))}, {},
         0},
        {"3C", 0xFF, "55", {}, {QStringLiteral("00 55 3c ff")}, 0},
    });
    startOn(true);
    run({
        {"", 256, "55", {}, {}, 0},
        {"3C", 256, "55", {}, {QStringLiteral("5a 11 07 3c")}, 0},
        {"3C 01 02", 256, "55", {QStringLiteral("Error: 6"), overflow.arg(QLatin1String("USB"))}, {}, 1},
        {"3C 01 02", 0x5A, "55", {}, {QStringLiteral("5a 10 01 3c 01 02 5a")}, 0},
    });
}

// A dummy frame of no bytes puts nothing on the serial bus, the sync byte
// included: the Sync Field does not refuse it, the dummy frames stay on, and
// the user's frames after it are logged as ever, not taken for a dummy frame's.
TEST_F(LinCarriedChecksumTest, AnEmptyDummyFrameSendsNothingAndRefusesNothing) {
    startOn(false);
    frmLIN &p = panel();
    p.txtFrameTimeout->setText(QStringLiteral("20"));
    p.txtDummyInterval->setText(QStringLiteral("100"));
    p.txtDummyFrame->setText(QString());
    for (const char *sync : {"ZZ", "55"}) {
        SCOPED_TRACE(sync);
        p.txtSyncField->setText(QLatin1String(sync));
        slave->clearRecords();
        prompter.clear();
        lin->setSendDummyFrames(true);
        idle(500);
        EXPECT_TRUE(prompter.msgBoxTexts().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
        EXPECT_TRUE(p.chkSendDummyFrames->isChecked());
        EXPECT_TRUE(slave->received().isEmpty()) << slave->received().toHex(' ').toStdString();
        EXPECT_FALSE(p.DummyActive());

        p.txtSyncField->setText(QStringLiteral("55"));
        p.commandList().clear();
        events.clear();
        sendFrame(QStringLiteral("3C 01 02"), linSum_Calculate, false);
        idle(100);
        EXPECT_EQ(logLines().filter(QStringLiteral("T<:")), QStringList{QStringLiteral("T<:3C 01 02 FC't")});
        EXPECT_FALSE(events.filter(QStringLiteral(":3C 01 02 FC't")).isEmpty()) << events.join('|').toStdString();
        lin->setSendDummyFrames(false);
    }
}

// What the other settings do around the checksum, as users had it: requests
// alone meet the Sync Field, which refuses them with its box; "Send Check
// Sum" off sends the frame without a checksum.
TEST_F(LinCarriedChecksumTest, RequestsAloneMeetTheSyncFieldAndAFrameGoesWithoutAChecksumWhileItIsOff) {
    startOn(false);
    frmLIN &p = panel();
    setRequests(true);
    p.txtSyncField->setText(QStringLiteral("ZZ"));
    click(nullptr, "");
    EXPECT_EQ(sent(), QStringList{});
    EXPECT_EQ(prompter.msgBoxTexts(),
              QStringList{UtiLib::HexByteRefusal(QStringLiteral("Sync Field"), QStringLiteral("ZZ"))});
    EXPECT_EQ(logLines(), QStringList{});

    p.txtSyncField->setText(QStringLiteral("55"));
    p.chkSum->setChecked(false);
    click(nullptr, "3C 01 02");
    EXPECT_EQ(sent(), QStringList{QStringLiteral("00 55 3c 01 02 00 55 7d 00 55 7d 00 55 7d")});
    EXPECT_TRUE(prompter.msgBoxTexts().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
}

// A run of the command list sends each frame with the checksum calculated
// while "Send Check Sum" is ticked, and without one while it is not; a forced
// checksum, even one that is no byte, takes no part, on either path.
TEST_F(LinCarriedChecksumTest, ARunCalculatesTheChecksumWhateverTheForcedBoxSays) {
    for (bool boxPath : {false, true}) {
        for (bool sum : {true, false}) {
            SCOPED_TRACE(std::string(boxPath ? "box" : "serial") + (sum ? ", forced 100" : ", checksum off"));
            startOn(boxPath);
            frmLIN &p = panel();
            // Forced ticks "Send Check Sum"; unticking that unticks forced.
            p.chkForsed->setChecked(sum);
            p.chkSum->setChecked(sum);
            p.txtSum->setText(QStringLiteral("100"));
            ASSERT_EQ(p.chkForsed->isChecked(), sum);
            p.commandList().clear();
            if (box) {
                for (int i = 0; i < 2; ++i)
                    box->queueFrameAnswer(QByteArray("\x11\x22\x33", 3));
            }
            prompter.clear();
            p.commandList().addToLog(QStringLiteral("T<:000000:3C 01 02'first"));
            p.commandList().addToLog(QStringLiteral("T<:000010:3C 03 04'second"));
            p.commandList().setCurrentLine(0);
            emit p.cmdCtrlRun->Run();
            idle(600);
            EXPECT_TRUE(prompter.msgBoxTexts().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
            const QStringList lines = logLines().filter(QStringLiteral("T<:"));
            const QStringList expected = sum ? QStringList{QStringLiteral("T<:3C 01 02 FC'first"),
                                                           QStringLiteral("T<:3C 03 04 F8'second")}
                                             : QStringList{QStringLiteral("T<:3C 01 02'first"),
                                                           QStringLiteral("T<:3C 03 04'second")};
            ASSERT_EQ(lines.size(), 4) << lines.join('|').toStdString();
            EXPECT_EQ(lines.mid(2), expected);
        }
    }
}

// A frame of no bytes on the serial path opens no frame: when its time-out
// runs out, nothing is logged for it, no checksum error is counted, nothing
// went out, and the next frame is logged as ever.
TEST_F(LinCarriedChecksumTest, AFrameOfNoBytesIsNotCompletedByItsTimeOut) {
    startOn(false);
    frmLIN &p = panel();
    p.txtFrameTimeout->setText(QStringLiteral("20"));
    for (const qint16 checkSum : {qint16(linSum_Calculate), qint16(256)}) {
        SCOPED_TRACE(checkSum);
        p.commandList().clear();
        slave->clearRecords();
        prompter.clear();
        QByteArray none;
        lin->FrameTransferArray(none, 20, false, checkSum, QStringLiteral("t"));
        idle(200);
        EXPECT_EQ(logLines(), QStringList{});
        EXPECT_EQ(lin->ErrCount(), 0);
        EXPECT_EQ(sent(), QStringList{});
        EXPECT_TRUE(prompter.msgBoxTexts().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    }
    QByteArray frame("\x3C\x01\x02", 3);
    lin->FrameTransferArray(frame, 20, false, qint16(linSum_Calculate), QStringLiteral("t"));
    idle(100);
    EXPECT_EQ(logLines().filter(QStringLiteral("T<:")), QStringList{QStringLiteral("T<:3C 01 02 FC't")});
    EXPECT_EQ(lin->ErrCount(), 0);
}
