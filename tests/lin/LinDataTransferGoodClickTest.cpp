// "Data transfer" checks the whole click before anything goes out; what the
// frame reader takes still goes out as before: any case, commas, a trailing
// "h", a frame of its identifier only, no frame at all before the requests.
// A frame that went out takes its requests along, whatever came back.
#include "LinTestSupport.h"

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
#include <QTest>
#include <QTimer>
#include <functional>

using kx::test::bytes;

namespace {
// A "7D" request as the slave receives it: the break (read as 00), the sync
// byte and the identifier.
const QByteArray kReq = bytes({0x00, 0x55, 0x7D});
}

class LinGoodClickTest : public LinSlaveTest {
protected:
    void SetUp() override {
        startOnSlave();
        frmLIN &p = panel();
        p.mnuMode_Pro->trigger();
        p.show();
        QTest::mouseClick(p.chk7DRequests, Qt::LeftButton);
        standard();
    }
    void standard() {
        frmLIN &p = panel();
        p.txtFrameTimeout->setText(QString::number(kRoomyFrameTimeoutMs));
        p.txtRequestsCount->setText(QStringLiteral("3"));
        p.txtRequestFrame->setText(QStringLiteral("7D"));
        p.chkForsed->setChecked(false);
        p.chkSum->setChecked(true);
        p.chkParity->setChecked(false);
        p.txtSum->setText(QStringLiteral("0"));
        p.txtSyncField->setText(QStringLiteral("55"));
        p.txtSyncCountDown->setText(QStringLiteral("100"));
        p.txtIntercharDelay->setText(QStringLiteral("0"));
        if (!p.chk7DRequests->isChecked())
            QTest::mouseClick(p.chk7DRequests, Qt::LeftButton);
    }
    void clickTransfer(const QString &frame) {
        frmLIN &p = panel();
        p.cmbPatternToSend->setEditText(frame);
        p.commandList().clear();
        slave->clearRecords();
        prompter.clear();
        QTest::mouseClick(p.cmdLIN, Qt::LeftButton);
        idle(200);  // the last request's bytes reach the slave
    }
    QStringList sentLines() {
        return panel().commandList().lines().filter(QStringLiteral("T<:"));
    }
};

TEST_F(LinGoodClickTest, GoodClicksSendTheFrameAndItsRequests) {
    frmLIN &p = panel();
    struct Case {
        const char *name;
        const char *frame;
        std::function<void()> set;
        QByteArray wire;
        int tLines;
    };
    const QByteArray good = bytes({0x00, 0x55, 0x3C, 0x01, 0x02, 0xFC});
    const Case cases[] = {
        {"plain", "3C 01 02", [] {}, good + kReq + kReq + kReq, 4},
        {"lower case", "3c 01 02", [] {}, good + kReq + kReq + kReq, 4},
        {"commas", "3C,01,02", [] {}, good + kReq + kReq + kReq, 4},
        {"h suffix", "3Ch 01h 02", [] {}, good + kReq + kReq + kReq, 4},
        {"forced checksum with h", "3C 01 02",
         [&] {
             p.chkForsed->setChecked(true);
             p.txtSum->setText(QStringLiteral("5Ah"));
         },
         bytes({0x00, 0x55, 0x3C, 0x01, 0x02, 0x5A}) + kReq + kReq + kReq, 4},
        {"forced checksum lower case", "3C 01 02",
         [&] {
             p.chkForsed->setChecked(true);
             p.txtSum->setText(QStringLiteral("5a"));
         },
         bytes({0x00, 0x55, 0x3C, 0x01, 0x02, 0x5A}) + kReq + kReq + kReq, 4},
        {"identifier only", "3C", [] {}, bytes({0x00, 0x55, 0x3C, 0xFF}) + kReq + kReq + kReq, 4},
        {"empty frame with requests", "", [] {}, kReq + kReq + kReq, 3},
        {"requests unticked", "3C 01 02", [&] { QTest::mouseClick(p.chk7DRequests, Qt::LeftButton); }, good, 1},
        {"count zero", "3C 01 02", [&] { p.txtRequestsCount->setText(QStringLiteral("0")); }, good, 1},
        {"count two", "3C 01 02", [&] { p.txtRequestsCount->setText(QStringLiteral("2")); },
         good + kReq + kReq, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        standard();
        c.set();
        clickTransfer(QLatin1String(c.frame));
        EXPECT_EQ(slave->received().toHex(' '), c.wire.toHex(' '));
        EXPECT_TRUE(prompter.msgBoxTexts().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
        EXPECT_EQ(sentLines().size(), c.tLines) << panel().commandList().lines().join('|').toStdString();
    }
}

// A frame that went out but whose answer came back with a wrong checksum
// still has its requests behind it.
TEST_F(LinGoodClickTest, AnAnswerWithAWrongChecksumKeepsTheRequests) {
    slave->setResponse(0x3D, bytes({0x11, 0x22}));
    slave->setWrongChecksum(true);
    clickTransfer(QStringLiteral("7D"));
    EXPECT_EQ(slave->received().toHex(' '), (kReq + kReq + kReq + kReq).toHex(' '));
    EXPECT_EQ(sentLines().size(), 4) << panel().commandList().lines().join('|').toStdString();
}

// Through the interface box: the frame and its three requests.
class LinBoxGoodClickTest : public LinMasterTest {
protected:
    void TearDown() override {
        LinMasterTest::TearDown();
        kx::internal::resetSharedRizIra();
    }
};

TEST_F(LinBoxGoodClickTest, AGoodClickOnTheBoxSendsFrameAndRequests) {
    kx::sim::SimRizIraBox box;
    startMaster();
    frmLIN &p = panel();
    p.chkSendDummyFrames->setChecked(false);
    lin->LinTarget(lintarget_USBhid);
    ASSERT_EQ(lin->LinTargetCurrent(), lintarget_USBhid);
    p.mnuMode_Pro->trigger();
    p.show();
    QTest::mouseClick(p.chk7DRequests, Qt::LeftButton);
    p.txtFrameTimeout->setText(QStringLiteral("50"));
    p.txtRequestsCount->setText(QStringLiteral("3"));
    p.txtRequestFrame->setText(QStringLiteral("7D"));
    p.chkSum->setChecked(true);
    p.chkForsed->setChecked(false);
    for (const char *frame : {"3C 01 02", "3c,01,02", ""}) {
        SCOPED_TRACE(frame);
        for (int i = 0; i < 3; ++i)
            box.queueFrameAnswer(QByteArray("\x11\x22\x33", 3));
        p.cmbPatternToSend->setEditText(QLatin1String(frame));
        p.commandList().clear();
        box.clearRecords();
        prompter.clear();
        QTest::mouseClick(p.cmdLIN, Qt::LeftButton);
        idle(400);
        const QStringList t = p.commandList().lines().filter(QStringLiteral("T<:"));
        EXPECT_EQ(t.size(), QByteArray(frame).isEmpty() ? 3 : 4) << p.commandList().lines().join('|').toStdString();
        if (!QByteArray(frame).isEmpty()) {
            ASSERT_FALSE(t.isEmpty());
            EXPECT_TRUE(t.first().endsWith(QStringLiteral(":3C 01 02 FC'"))) << t.first().toStdString();
        }
        EXPECT_EQ(t.filter(QStringLiteral(":7D'")).size(), 3);
        EXPECT_TRUE(prompter.msgBoxTexts().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    }
}

// While a click waits for the bus the master is busy, so that the program
// does not take it away meanwhile; asked to stop sending (the program ends),
// the click sends no request after the frame on the bus.
class LinBusyDuringClickTest : public LinGoodClickTest, public kx::sim::SimLinSlave::Node {
protected:
    QList<bool> busyAtEvents;  // at every header and frame end the slave met
    int requestHeaders = 0;
    int stopAt = -1;  // the request whose header stops the sending
    void seen() { busyAtEvents << lin->IsBusy(); }
    int frameLength(quint8 id) override { return id == 0x3C ? 2 : 0; }
    QByteArray response(quint8 id) override {
        seen();
        if (id == 0x3D && ++requestHeaders == stopAt)
            QTimer::singleShot(0, [this] { lin->StopSending(); });
        return {};
    }
    void frameEnded(const kx::sim::SimLinSlave::Frame &) override { seen(); }
    int headers() const { return slave->received().count(char(0x7D)); }
};

TEST_F(LinBusyDuringClickTest, TheMasterIsBusyThroughTheClickAndStopsItsRequestsWhenAsked) {
    slave->setNode(this);
    EXPECT_FALSE(lin->IsBusy());
    panel().txtRequestsCount->setText(QStringLiteral("5"));
    clickTransfer(QStringLiteral("3C 01 02"));
    EXPECT_EQ(headers(), 5);
    EXPECT_FALSE(busyAtEvents.isEmpty());
    EXPECT_FALSE(busyAtEvents.contains(false));
    EXPECT_FALSE(lin->IsBusy());

    // Stopped inside the second request: the third does not go out, and the
    // next click sends all of its requests again.
    busyAtEvents.clear();
    requestHeaders = 0;
    stopAt = 2;
    clickTransfer(QStringLiteral("3C 01 02"));
    EXPECT_EQ(headers(), 2);
    EXPECT_FALSE(lin->IsBusy());
    stopAt = -1;
    clickTransfer(QStringLiteral("3C 01 02"));
    EXPECT_EQ(headers(), 5);

    // Stopping with no click under way stops nothing to come.
    lin->StopSending();
    clickTransfer(QStringLiteral("3C 01 02"));
    EXPECT_EQ(headers(), 5);
}
