// The user ends the program while the LIN master waits: inside a frame's wait
// for its answer (a dummy frame, a "Data transfer" click, a line of the
// panel's list run), and between the requests of a click. The program ends
// once the master's wait has returned, never under it, and the master sends
// nothing more of the click.
#include "MainWindowTestSupport.h"
#include "SimLinSlave.h"
#include "buses/cmdlist/CommandListModel.h"
#include "buses/lin/frmLIN.h"
#include "clsLIN.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace kx::test {
namespace {

class EndingInsideAMastersWaitTest : public MainWindowTest, public sim::SimLinSlave::Node {
protected:
    std::unique_ptr<sim::SimLinSlave> slave;
    int headers = 0;
    int ends = 0;

    void SetUp() override {
        slave = std::make_unique<sim::SimLinSlave>();
        slave->installOnPort(1);
        slave->setNode(this);
        savePlainOptions();
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        slave.reset();
    }

    int frameLength(quint8 id) override { return id == 0x3C ? 2 : 0; }
    QByteArray response(quint8) override {
        ++headers;
        slaveEvent();
        return {};
    }
    void frameEnded(const sim::SimLinSlave::Frame &) override {
        ++ends;
        slaveEvent();
    }

    frmLIN &panel() const { return *static_cast<frmLIN *>(main->Lin()->F()); }
    // The LIN master shown on COM1, with or without its dummy frames.
    void startOnCom1(bool dummyFrames) {
        ASSERT_NO_FATAL_FAILURE(start());
        click("tbLIN");
        frmLIN &p = panel();
        p.chkSendDummyFrames->setChecked(false);
        p.mnuMode_Pro->trigger();
        p.cmbPort->setCurrentIndex(1);
        ASSERT_TRUE(main->Lin()->F()->findChild<QObject *>(QStringLiteral("MSComm"))->property("PortOpen").toBool());
        p.txtFrameTimeout->setText(QStringLiteral("150"));
        p.txtDummyInterval->setText(QStringLiteral("50"));
        p.txtDummyFrame->setText(QStringLiteral("7D"));
        if (dummyFrames)
            p.chkSendDummyFrames->setChecked(true);
    }
    // The user ends the program delayMs after the slave's n-th event from now.
    void endAt(int n, int delayMs = 0) {
        events = 0;
        endEvent = n;
        endDelayMs = delayMs;
    }
    int events = 0, endEvent = -1, endDelayMs = 0;
    void slaveEvent() {
        if (++events != endEvent)
            return;
        QTimer::singleShot(endDelayMs, main.get(), [this] {
            headersAtEnd = headers;
            main->close();
        });
    }
    int headersAtEnd = -1;
    // The program ended once the master's wait returned, and no frame began
    // after the user ended it.
    void expectEnded() {
        EXPECT_TRUE(waitUntil([this] { return main->HasEnded(); }, 5000));
        waitUntil([] { return false; }, 300);
        EXPECT_EQ(headers, headersAtEnd) << "a frame began after the end";
    }
};

// The dummy frames go on, as the master's own traffic, until the program has
// ended; then none goes out.
TEST_F(EndingInsideAMastersWaitTest, InsideADummyFrame) {
    ASSERT_NO_FATAL_FAILURE(startOnCom1(true));
    endAt(1);
    EXPECT_TRUE(waitUntil([this] { return main->HasEnded(); }, 5000));
    const int atTheEnd = headers;
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(headers, atTheEnd) << "a dummy frame after the end";
}

// What the user started: a "Data transfer" of a frame and 20 "7D" requests,
// or a run of the panel's list of 20 such requests 100 ms apart.
enum class Started { Click, ListRun };

struct EndCase {
    const char *name;
    Started started;
    int event;    // the slave's n-th header or frame end: a click's frame, then each request
    int delayMs;  // after the event
    bool answered;  // the slave answers the requests, which ends their frames before their time-out
};

class EndingInsideTest : public EndingInsideAMastersWaitTest, public ::testing::WithParamInterface<EndCase> {
protected:
    QByteArray response(quint8 id) override {
        EndingInsideAMastersWaitTest::response(id);
        return GetParam().answered && id == 0x3D ? QByteArray("\x11\x22", 2) : QByteArray();
    }
};

TEST_P(EndingInsideTest, TheProgramEndsOnceTheWaitReturnedAndSendsNoMore) {
    const EndCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startOnCom1(false));
    frmLIN &p = panel();
    if (c.started == Started::Click) {
        if (!p.chk7DRequests->isChecked())
            QTest::mouseClick(p.chk7DRequests, Qt::LeftButton);
        p.txtRequestsCount->setText(QStringLiteral("20"));
        p.txtRequestFrame->setText(QStringLiteral("7D"));
        p.cmbPatternToSend->setEditText(QStringLiteral("3C 01 02"));
        endAt(c.event, c.delayMs);
        QTest::mouseClick(p.cmdLIN, Qt::LeftButton);
    } else {
        p.commandList().clear();
        for (int i = 0; i < 20; ++i)
            p.commandList().addToLog(QStringLiteral("T<:000100:7D'request"));
        p.commandList().setCurrentLine(0);
        endAt(c.event, c.delayMs);
        emit p.cmdCtrlRun->Run();
    }
    expectEnded();
    EXPECT_GT(headers, 0);
    EXPECT_LT(headers, 20);
}

INSTANTIATE_TEST_SUITE_P(
    , EndingInsideTest,
    ::testing::Values(EndCase{"ClickInsideItsFrame", Started::Click, 1, 0, false},
                      EndCase{"ClickAtItsFramesEnd", Started::Click, 2, 0, false},
                      EndCase{"ClickInsideARequest", Started::Click, 3, 0, false},
                      EndCase{"ClickInsideALaterRequest", Started::Click, 7, 0, false},
                      EndCase{"ClickBetweenRequests", Started::Click, 3, 60, true},
                      EndCase{"ListRunInsideARequest", Started::ListRun, 1, 0, false},
                      EndCase{"ListRunBetweenLines", Started::ListRun, 1, 60, true},
                      EndCase{"ListRunBetweenLaterLines", Started::ListRun, 3, 60, true}),
    [](const ::testing::TestParamInfo<EndCase> &i) { return std::string(i.param.name); });

} // namespace
} // namespace kx::test
