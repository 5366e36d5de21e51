// The LIN panel on the serial target with no port open: dummy frames are not
// attempted and leave no line, real frames still report the closed port, and
// dummy frames go out again once a port opens.
#include "LinTestSupport.h"

#include "buses/cmdlist/CommandListModel.h"
#include "buses/lin/frmLIN.h"
#include "clsLIN.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

const QString kClosedPortLine = QStringLiteral("!!!'Operation valid only when the port is open");

class LinQuietWithoutPortTest : public LinMasterTest {
protected:
    QStringList listLines() { return panel().commandList().lines(); }
};

TEST_F(LinQuietWithoutPortTest, DummyFramesWaitForAPortAndRealFramesStillReport) {
    useVirtualClock();
    startMaster();
    frmLIN &p = panel();
    ASSERT_EQ(lin->LinTargetCurrent(), lintarget_COM);
    ASSERT_EQ(p.cmbPort->currentText(), QStringLiteral("None"));
    ASSERT_TRUE(p.chkSendDummyFrames->isChecked());
    p.commandList().clear();
    events.clear();

    idle(10 * 400 + 10);
    EXPECT_TRUE(listLines().isEmpty()) << listLines().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(prompter.asked().isEmpty());
    EXPECT_TRUE(p.tmrDummy().isActive()) << "the dummy timer keeps running for the port to come";

    // A real frame still says why it was not sent, once; the dummy frames
    // after its time-out add nothing.
    lin->FrameTransferStr(QStringLiteral("3C 01 02"), 50, false, linSum_Calculate);
    idle(60);
    EXPECT_EQ(listLines().count(kClosedPortLine), 1) << listLines().join(QLatin1Char('|')).toStdString();
    const int afterFrame = int(listLines().size());
    idle(10 * 400 + 10);
    EXPECT_EQ(listLines().size(), afterFrame) << listLines().join(QLatin1Char('|')).toStdString();
}

// Nothing went out and nothing can come back on a closed port: the frame's
// time-out must not report it as sent, received or wrong in its checksum.
TEST_F(LinQuietWithoutPortTest, AFrameNeverSentIsNotReportedAsReceived) {
    useVirtualClock();
    startMaster();
    frmLIN &p = panel();
    lin->setSendDummyFrames(false);
    p.commandList().clear();

    EXPECT_TRUE(lin->FrameTransferStr(QStringLiteral("3C 01 02"), 50, false, linSum_Calculate).isEmpty());
    idle(200);
    const QStringList lines = listLines();
    EXPECT_EQ(lines.count(kClosedPortLine), 1) << lines.join(QLatin1Char('|')).toStdString();
    for (const QString &line : lines)
        for (const char *tag : {"T<:", "R>:", "E!:"})
            EXPECT_FALSE(line.startsWith(QLatin1String(tag))) << line.toStdString();
}

TEST_F(LinQuietWithoutPortTest, DummyFramesResumeWhenAPortOpens) {
    kx::sim::SimLinSlave slave;
    slave.installOnPort(1);
    startMaster();
    frmLIN &p = panel();
    p.txtDummyInterval->setText(QStringLiteral("150"));
    p.commandList().clear();
    idle(400);
    EXPECT_EQ(slave.breaks(), 0);

    p.cmbPort->setCurrentIndex(1);
    kx::waitUntil([&] { return slave.breaks() >= 2; }, 3000);
    lin->setSendDummyFrames(false);
    EXPECT_GE(slave.breaks(), 2);
    for (const QString &line : listLines())
        EXPECT_FALSE(line.startsWith(QStringLiteral("!!!"))) << line.toStdString();
}

} // namespace
