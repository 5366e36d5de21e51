// The LIN panel on the serial target with no port open: dummy frames are not
// attempted and leave no line, real frames still report the closed port, in
// the log and once per click in a message box, and dummy frames go out again
// once a port opens.
#include "LinTestSupport.h"

#include "buses/cmdlist/CommandListModel.h"
#include "buses/lin/frmLIN.h"
#include "RunHaltCtrl.h"
#include "clsLIN.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

namespace {

const QString kClosedPortLine = QStringLiteral("!!!'Operation valid only when the port is open");
const QString kClosedPortBox = QStringLiteral("8018:Operation valid only when the port is open");
const QString kSeparatorLine = QStringLiteral("==:") + QStringLiteral("======:").leftJustified(25);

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
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList{kClosedPortBox});
    const int afterFrame = int(listLines().size());
    idle(10 * 400 + 10);
    EXPECT_EQ(listLines().size(), afterFrame) << listLines().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList{kClosedPortBox});
}

// Nothing went out and nothing can come back on a closed port: the frame's
// time-out must not report it as sent, received or wrong in its checksum, not
// even while the user reads the box that says so (it runs events, and time
// passes in it); dummy frames wanted meanwhile change nothing either.
TEST_F(LinQuietWithoutPortTest, AFrameNeverSentIsNotReportedAsReceived) {
    const struct {
        const char *name;
        int boxOpenMs;  // how long the user takes to read the box
        bool dummyFrames;
    } cases[] = {
        {"a box answered at once", 0, false},
        {"a box read past the frame time-out", 60, false},
        {"a box read past the frame wait", 3000, false},
        {"dummy frames on, a box read for a while", 1000, true},
    };
    useVirtualClock();
    startMaster();
    frmLIN &p = panel();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        lin->setSendDummyFrames(c.dummyFrames);
        p.commandList().clear();
        events.clear();
        prompter.clear();
        QStringList linesInTheBox;
        prompter.whileNextBoxIsOpen([&] {
            idle(c.boxOpenMs);
            linesInTheBox = listLines();
        });
        // No frame ever started, so a frame after 10 s of the master's life
        // is set apart by a separator line.
        const bool separator = kx::currentClock().tickCount() > 10000;
        EXPECT_TRUE(lin->FrameTransferStr(QStringLiteral("3C 01 02"), 50, false, linSum_Calculate).isEmpty());
        idle(3000);
        QStringList expected{kClosedPortLine, QStringLiteral("!  1 errors counted during data transfer")};
        QStringList expectedEvents{kClosedPortLine, QStringLiteral("!1 errors counted during data transfer")};
        if (separator) {
            expected.prepend(kSeparatorLine);
            expectedEvents.prepend(kSeparatorLine);
        }
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList{kClosedPortBox});
        EXPECT_EQ(linesInTheBox, expected.mid(0, expected.size() - 1));
        EXPECT_EQ(listLines(), expected);
        EXPECT_EQ(events, expectedEvents);
    }
}

// The user may close the panel, or the program unload it, while the box of a
// frame that never left is open: the frame still ends with its "!!!" line and
// its count, and the timers it held are the panel's again afterwards: running
// for a panel that was only closed, stopped for one that was unloaded.
TEST_F(LinQuietWithoutPortTest, ThePanelMayGoWhileTheBoxOfAFrameIsOpen) {
    useVirtualClock();
    startMaster();
    QObject::connect(lin.get(), &clsLIN::UnloadRequest, lin.get(), [this] { lin->Hide(); });
    frmLIN &p = panel();
    p.show();
    ASSERT_TRUE(p.tmrDummy().isActive());
    const struct {
        const char *name;
        bool unload;
    } cases[] = {{"closed by the user", false}, {"unloaded", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        prompter.clear();
        prompter.whileNextBoxIsOpen([&] {
            if (c.unload)
                p.Unload();
            else
                p.close();
            idle(1000);
        });
        EXPECT_TRUE(lin->FrameTransferStr(QStringLiteral("3C 01 02"), 50, false, linSum_Calculate).isEmpty());
        idle(3000);
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList{kClosedPortBox});
        QStringList framed = events;
        framed.removeAll(kSeparatorLine);
        EXPECT_EQ(framed, (QStringList{kClosedPortLine, QStringLiteral("!1 errors counted during data transfer")}));
        EXPECT_FALSE(p.tmrFrameTimeout().isHeld());
        EXPECT_FALSE(p.tmrDummy().isHeld());
        EXPECT_EQ(p.tmrDummy().isActive(), !c.unload);
        EXPECT_FALSE(p.isVisible());
    }
}

// One click says once that no port is open, however many frames it sends:
// "Data transfer" with its requests, a run of the command list. Each new click
// says it again; every frame tried leaves its line in the log. The requests of
// "Data transfer" read the answer to its frame: a frame that never left takes
// them with it, so that click tries one frame.
TEST_F(LinQuietWithoutPortTest, OneClickSaysOnceThatNoPortIsOpen) {
    useVirtualClock();
    startMaster();
    frmLIN &p = panel();
    lin->setSendDummyFrames(false);
    p.mnuMode_Pro->trigger();
    p.show();
    p.chkSum->setChecked(false);
    p.cmbPatternToSend->setEditText(QStringLiteral("3C 80 81 80"));
    QTest::mouseClick(p.chk7DRequests, Qt::LeftButton);
    p.txtRequestsCount->setText(QStringLiteral("2"));
    p.txtRequestFrame->setText(QStringLiteral("7D"));
    p.commandList().addToLog(QStringLiteral("T<:000000:3C 01 02'first"));
    p.commandList().addToLog(QStringLiteral("T<:000010:3C 03 04'second"));
    p.commandList().addToLog(QStringLiteral("T<:000010:7D'third"));

    struct Case {
        const char *name;
        std::function<void()> click;
        int framesTried;
    };
    const Case cases[] = {
        {"Data transfer with two requests", [&] { QTest::mouseClick(p.cmdLIN, Qt::LeftButton); }, 1},
        {"the same again", [&] { QTest::mouseClick(p.cmdLIN, Qt::LeftButton); }, 1},
        {"a run of the command list",
         [&] {
             p.commandList().setCurrentLine(0);
             emit p.cmdCtrlRun->Run();
         },
         3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        const qsizetype before = listLines().count(kClosedPortLine);
        c.click();
        idle(200);
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList{kClosedPortBox});
        EXPECT_EQ(listLines().count(kClosedPortLine) - before, c.framesTried)
            << listLines().join(QLatin1Char('|')).toStdString();
    }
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
