// The checksum settings as users had them around "Data transfer": a click
// refused for a setting that its frame or its requests meet (the Sync Field
// for requests alone, a forced checksum that is no byte on a frame of the
// interface box), a forced checksum that is left alone while "Send Check Sum"
// is off, and runs of the command list, which send the checksum they
// calculate whatever the forced box says, on either path.
#include "LinTestSupport.h"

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
#include <QTest>
#include <functional>
#include <memory>

class LinChecksumSettingsTest : public LinSlaveTest {
protected:
    std::unique_ptr<kx::sim::SimRizIraBox> box;

    void TearDown() override {
        LinSlaveTest::TearDown();
        box.reset();
        kx::internal::resetSharedRizIra();
    }
    // Pro mode, three "7D" requests after each frame, the checksum calculated.
    void standard() {
        frmLIN &p = panel();
        p.mnuMode_Pro->trigger();
        p.show();
        p.txtFrameTimeout->setText(QString::number(kRoomyFrameTimeoutMs));
        p.txtRequestsCount->setText(QStringLiteral("3"));
        p.txtRequestFrame->setText(QStringLiteral("7D"));
        p.txtSyncField->setText(QStringLiteral("55"));
        p.chkSum->setChecked(true);
        p.chkForsed->setChecked(false);
        p.txtSum->setText(QStringLiteral("0"));
        if (!p.chk7DRequests->isChecked())
            QTest::mouseClick(p.chk7DRequests, Qt::LeftButton);
    }
    void startSerial() {
        startOnSlave();
        standard();
    }
    void startBox() {
        box = std::make_unique<kx::sim::SimRizIraBox>();
        startMaster();
        panel().chkSendDummyFrames->setChecked(false);
        standard();
        lin->LinTarget(lintarget_USBhid);
        ASSERT_EQ(lin->LinTargetCurrent(), lintarget_USBhid);
    }
    void clearRecords() {
        panel().commandList().clear();
        if (slave)
            slave->clearRecords();
        if (box) {
            box->clearRecords();
            for (int i = 0; i < 4; ++i)
                box->queueFrameAnswer(QByteArray("\x11\x22\x33", 3));
        }
        prompter.clear();
    }
    void click(const char *frame) {
        frmLIN &p = panel();
        p.cmbPatternToSend->setEditText(QLatin1String(frame));
        clearRecords();
        QTest::mouseClick(p.cmdLIN, Qt::LeftButton);
        kx::waitUntil([&] { return !p.tmrFrameTimeout().isActive(); }, 2000);
        idle(20);
    }
    QStringList sentLines() { return panel().commandList().lines().filter(QStringLiteral("T<:")); }
};

// A click whose requests meet a Sync Field that is no byte is refused with
// its box, also without a frame; a click with "Send Check Sum" off sends its
// frame without a checksum.
TEST_F(LinChecksumSettingsTest, SerialClicksMeetTheSettingsTheirFramesCarry) {
    startSerial();
    frmLIN &p = panel();
    struct Case {
        const char *name;
        const char *frame;
        std::function<void()> set;
        QByteArray wire;
        QStringList boxes;
    };
    const QByteArray request = kx::test::bytes({0x00, 0x55, 0x7D});
    const Case cases[] = {
        {"requests alone, Sync Field no byte", "", [&] { p.txtSyncField->setText(QStringLiteral("ZZ")); }, {},
         {UtiLib::HexByteRefusal(QStringLiteral("Sync Field"), QStringLiteral("ZZ"))}},
        {"requests alone, calculated", "", [] {}, request + request + request, {}},
        {"checksum off", "3C 01 02", [&] { p.chkSum->setChecked(false); },
         kx::test::bytes({0x00, 0x55, 0x3C, 0x01, 0x02}) + request + request + request, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        standard();
        c.set();
        click(c.frame);
        idle(200);
        EXPECT_EQ(slave->received(), c.wire) << slave->received().toHex(' ').toStdString();
        EXPECT_EQ(prompter.msgBoxTexts(), c.boxes);
    }
}

// Through the box a whole frame carries the forced checksum: one that is no
// byte refuses it, and nothing goes out; an identifier alone goes out as a
// header with the checksum calculated or forced to a byte.
TEST_F(LinChecksumSettingsTest, BoxClicksRefuseAForcedChecksumOnAWholeFrame) {
    startBox();
    frmLIN &p = panel();
    struct Case {
        const char *frame;
        const char *forced;  // nullptr: calculated
        int tLines;          // frames and requests logged as sent
        QStringList boxes;
    };
    const Case cases[] = {
        {"3C 01", "100", 0, {UtiLib::HexByteRefusal(QStringLiteral("Checksum forced to"), QStringLiteral("100"))}},
        {"3C 01 02", "100", 0, {UtiLib::HexByteRefusal(QStringLiteral("Checksum forced to"), QStringLiteral("100"))}},
        {"3C 01 02", "5A", 4, {}},
        {"3C", nullptr, 4, {}},
        {"3C", "5A", 4, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.frame) + ", forced " + (c.forced ? c.forced : "no"));
        standard();
        p.chkForsed->setChecked(c.forced != nullptr);
        p.txtSum->setText(QLatin1String(c.forced ? c.forced : "0"));
        click(c.frame);
        EXPECT_EQ(sentLines().size(), c.tLines) << panel().commandList().lines().join('|').toStdString();
        EXPECT_EQ(prompter.msgBoxTexts(), c.boxes);
    }
}

// A run of the command list sends each frame with the checksum calculated
// while "Send Check Sum" is ticked, and without one while it is not; a forced
// checksum, even one that is no byte, takes no part.
TEST_F(LinChecksumSettingsTest, ARunCalculatesTheChecksumWhateverTheForcedBoxSays) {
    for (bool boxPath : {false, true}) {
        for (bool sum : {true, false}) {
            SCOPED_TRACE(std::string(boxPath ? "box" : "serial") + (sum ? ", checksum ticked" : ", checksum off"));
            TearDown();
            slave.reset();
            if (boxPath)
                startBox();
            else
                startSerial();
            frmLIN &p = panel();
            // Forced ticks "Send Check Sum"; unticking that unticks forced.
            p.chkForsed->setChecked(sum);
            p.chkSum->setChecked(sum);
            p.txtSum->setText(QStringLiteral("100"));
            ASSERT_EQ(p.chkForsed->isChecked(), sum);
            clearRecords();
            p.commandList().addToLog(QStringLiteral("T<:000000:3C 01 02'first"));
            p.commandList().addToLog(QStringLiteral("T<:000010:3C 03 04'second"));
            p.commandList().setCurrentLine(0);
            emit p.cmdCtrlRun->Run();
            idle(600);
            EXPECT_TRUE(prompter.msgBoxTexts().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
            const QStringList lines = p.commandList().lines().filter(QStringLiteral("T<:")).filter(QStringLiteral("3C 0"));
            const QStringList expected = sum ? QStringList{QStringLiteral("3C 01 02 FC'first"), QStringLiteral("3C 03 04 F8'second")}
                                             : QStringList{QStringLiteral("3C 01 02'first"), QStringLiteral("3C 03 04'second")};
            ASSERT_GE(lines.size(), 4) << p.commandList().lines().join('|').toStdString();
            EXPECT_TRUE(lines.at(2).endsWith(QLatin1String(":") + expected.at(0))) << lines.join('|').toStdString();
            EXPECT_TRUE(lines.at(3).endsWith(QLatin1String(":") + expected.at(1))) << lines.join('|').toStdString();
        }
    }
}
