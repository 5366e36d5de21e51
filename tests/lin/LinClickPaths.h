#pragma once
// "Data transfer" clicked on either path: the serial port with the simulated
// slave (which answers the header 3D with 11 22 33), or the simulated
// interface box. Pro mode, "Send Check Sum" and "forced" ticked, three "7D"
// requests. What went out, the panel's log lines and the list of frames are
// read back as a user would see them.
#include "LinTestSupport.h"
#include "QtPrinters.h"

#include "SimRizIraBox.h"
#include "buses/cmdlist/CommandListModel.h"
#include "buses/lin/frmLIN.h"
#include "clsLIN.h"
#include "clsRizIra.h"
#include "ports/rizira/RizIraShared.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

class LinClickPathsTest : public LinSlaveTest {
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
