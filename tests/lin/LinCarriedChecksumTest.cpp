// "Data transfer" is checked against what the click will send. A forced
// checksum is the frame's: a click whose frame carries none (no frame, only
// the requests; an identifier alone through the interface box, which sends it
// as a header) goes out whatever the forced box says, while one whose frame
// carries it is refused before anything goes out, with one box, nothing sent,
// nothing logged and nothing added to the list of frames.
#include "LinTestSupport.h"
#include "QtPrinters.h"
#include "RunHaltCtrl.h"

#include "SimRizIraBox.h"
#include "buses/cmdlist/CommandListModel.h"
#include "buses/lin/frmLIN.h"
#include "clsLIN.h"
#include "clsRizIra.h"
#include "core/runtime/UtiLib.h"
#include "ports/rizira/RizIraShared.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

QString forcedRefusal(const char *text) {
    return QStringLiteral("Checksum forced to: Incorrect data: %1\ntwo-digit hex byte is expected\nExample: \"5A\"")
        .arg(QLatin1String(text));
}

} // namespace

class LinCarriedChecksumTest : public LinSlaveTest {
protected:
    std::unique_ptr<kx::sim::SimRizIraBox> box;

    void TearDown() override {
        LinSlaveTest::TearDown();
        box.reset();
        kx::internal::resetSharedRizIra();
    }
    void startSerial() {
        startOnSlave();
        slave->setResponse(0x3D, QByteArray("\x11\x22\x33", 3));
        setUpPanel();
    }
    // The checksum boxes are the serial path's: ticked there, they stay so
    // (greyed) when the master goes to the box.
    void startBox() {
        box = std::make_unique<kx::sim::SimRizIraBox>();
        startMaster();
        panel().chkSendDummyFrames->setChecked(false);
        setUpPanel();
        lin->LinTarget(lintarget_USBhid);
        ASSERT_EQ(lin->LinTargetCurrent(), lintarget_USBhid);
        ASSERT_TRUE(panel().chkForsed->isChecked());
        ASSERT_FALSE(panel().chkForsed->isEnabled());
    }
    // Pro mode, "Send Check Sum" and "forced" ticked, three "7D" requests.
    void setUpPanel() {
        frmLIN &p = panel();
        p.mnuMode_Pro->trigger();
        p.show();
        p.txtFrameTimeout->setText(QString::number(kRoomyFrameTimeoutMs));
        p.txtRequestsCount->setText(QStringLiteral("3"));
        p.txtRequestFrame->setText(QStringLiteral("7D"));
        p.chkSum->setChecked(true);
        p.chkForsed->setChecked(false);
        QTest::mouseClick(p.chkForsed, Qt::LeftButton);
        ASSERT_TRUE(p.chkSum->isChecked());
        ASSERT_TRUE(p.chkForsed->isChecked());
    }
    void setRequests(bool on) {
        if (panel().chk7DRequests->isChecked() != on)
            QTest::mouseClick(panel().chk7DRequests, Qt::LeftButton);
    }
    QStringList listed() {
        QStringList out;
        for (int i = 0; i < panel().cmbPatternToSend->count(); ++i)
            out << panel().cmbPatternToSend->itemText(i);
        return out;
    }
    // What went out: on the serial path every byte the slave received; through
    // the box its frame commands (transmit 10, header 11), each without the
    // report's zero padding.
    QStringList sent() const {
        if (!box) {
            if (slave->received().isEmpty())
                return {};
            return {QString::fromLatin1(slave->received().toHex(' '))};
        }
        QStringList out;
        for (const QByteArray &report : box->written()) {
            QByteArray cmd = report.mid(1);
            if (cmd.size() < 2 || quint8(cmd.at(0)) != 0x5A || (cmd.at(1) != 0x10 && cmd.at(1) != 0x11))
                continue;
            while (cmd.endsWith('\0'))
                cmd.chop(1);
            out << QString::fromLatin1(cmd.toHex(' '));
        }
        return out;
    }
    // The panel's log lines without separators, each frame's time field dropped.
    QStringList logLines() {
        QStringList out;
        static const QRegularExpression time(QStringLiteral("^T<:[0-9.]+:"));
        for (QString line : panel().commandList().lines()) {
            if (line.startsWith(QStringLiteral("==:")))
                continue;
            out << line.replace(time, QStringLiteral("T<:"));
        }
        return out;
    }
    // The path anew: the serial port with the slave, or the box.
    void startOn(bool boxPath) {
        TearDown();
        slave.reset();
        if (boxPath)
            startBox();
        else
            startSerial();
    }
    // forced: the forced box's text; nullptr: "forced" unticked, the checksum calculated.
    void click(const char *forced, const char *frame) {
        frmLIN &p = panel();
        p.chkForsed->setChecked(forced != nullptr);
        p.txtSum->setText(QLatin1String(forced ? forced : "0"));
        p.cmbPatternToSend->setEditText(QLatin1String(frame));
        p.commandList().clear();
        if (slave)
            slave->clearRecords();
        if (box) {
            box->clearRecords();
            for (int i = 0; i < 4; ++i)
                box->queueFrameAnswer(QByteArray("\x11\x22\x33", 3));
        }
        prompter.clear();
        events.clear();
        QTest::mouseClick(p.cmdLIN, Qt::LeftButton);
        // The last frame completes with its time-out; the slave reads what is on its way.
        kx::waitUntil([&] { return !p.tmrFrameTimeout().isActive(); }, 2000);
        idle(20);
    }

    // One click of the table: the forced text and the frame; what goes out,
    // the log lines and the box for the frame alone; the requests, when
    // ticked, follow a frame that went out.
    struct Row {
        const char *forced;
        const char *frame;
        QString box;             // empty: the click goes out
        QStringList frameSent;   // units of sent() for the frame
        QStringList frameLog;    // its log lines
    };
    void runTable(const std::vector<Row> &rows, const QStringList &requestSent, const QStringList &requestLog) {
        const bool serial = !box;
        for (bool requests : {false, true}) {
            for (const Row &r : rows) {
                SCOPED_TRACE(std::string(serial ? "serial, " : "box, ") + (requests ? "requests, " : "no requests, ") +
                             (r.forced ? std::string("forced \"") + r.forced + "\"" : std::string("calculated")) +
                             ", frame \"" + r.frame + "\"");
                setRequests(requests);
                const QStringList listedBefore = listed();
                click(r.forced, r.frame);
                QStringList wire = r.box.isEmpty() ? r.frameSent : QStringList{};
                QStringList log = r.box.isEmpty() ? r.frameLog : QStringList{};
                if (requests && r.box.isEmpty()) {
                    for (int i = 0; i < 3; ++i) {
                        wire << requestSent;
                        log << requestLog;
                    }
                }
                if (serial && !wire.isEmpty())
                    wire = QStringList{wire.join(QLatin1Char(' '))};
                EXPECT_EQ(sent(), wire);
                EXPECT_EQ(prompter.msgBoxTexts(), r.box.isEmpty() ? QStringList{} : QStringList{r.box});
                EXPECT_EQ(logLines(), log);
                // The master's log events carry the same lines.
                const QStringList eventLines = events.filter(QRegularExpression(QStringLiteral("^(?!==:)")));
                EXPECT_EQ(eventLines.size(), log.size()) << events.join('|').toStdString();
                if (r.box.isEmpty()) {
                    EXPECT_EQ(panel().cmbPatternToSend->currentText(), QLatin1String(r.frame));
                    EXPECT_TRUE(listed().contains(QLatin1String(r.frame)));
                } else {
                    EXPECT_EQ(listed(), listedBefore);
                }
            }
        }
    }
};

// What the requests put on the bus and in the log, on either path.
const QStringList kSerialRequest = {QStringLiteral("00 55 7d")};
const QStringList kSerialRequestLog = {QStringLiteral("T<:7D'"), QStringLiteral("R>:      :7D 11 22 33")};
const QStringList kBoxRequest = {QStringLiteral("5a 11 07 7d")};
const QStringList kBoxRequestLog = {QStringLiteral("T<:7D'"), QStringLiteral("R>:      :7D 11 22 33 00 00 00 00 00")};
// Through the box an identifier alone is a header (command 11, seven answer
// slots for 3C and 7D): the slave answers it with a checksum of its own.
const QStringList kBoxHeader3C = {QStringLiteral("5a 11 07 3c")};
const QStringList kBoxHeader3CLog = {QStringLiteral("T<:3C'"), QStringLiteral("R>:      :3C 11 22 33 00 00 00 00 00")};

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
