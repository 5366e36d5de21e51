// The serial path against what a real bus does to it: a loaded PC while the
// break is held, and a bus that chatters while the master waits for nothing.
#include "LinTestSupport.h"

#include "FakeSerialLines.h"
#include "buses/lin/LinReceiver.h"
#include "buses/lin/frmLIN.h"
#include "clsLIN.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <atomic>
#include <thread>
#include <vector>

using kx::test::bytes;

namespace {

// Keeps every core busy while it lives.
class CpuLoad {
public:
    CpuLoad() {
        const unsigned n = 2 * qMax(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i)
            m_threads.emplace_back([this] {
                volatile unsigned sink = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    sink = sink + 1;
            });
    }
    ~CpuLoad() {
        m_stop = true;
        for (auto &t : m_threads)
            t.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

class LinSerialBusTest : public LinSlaveTest {
protected:
    void SetUp() override {
        startOnSlave();
        ASSERT_EQ(lin->LinTargetCurrent(), lintarget_COM);
    }
    // Opens the port again on lines that time the break and tell whether an
    // event handler of the port ran while it was held.
    void openOnTimedLines() {
        lines = std::make_shared<kx::sim::FakeSerialLines>();
        lines->onBreak = [this](bool on) {
            (on ? breakOnNs : breakOffNs) = clock.nsecsElapsed();
            // A modem line that changes as the break starts: its event must
            // wait until the break has ended.
            if (on)
                lines->in.cts = !lines->in.cts;
            slave->lineBreak(on);
        };
        kx::kxSerialControl::setLinesFactory([this](kx::kxSerialControl &) { return lines; });
        panel().cmbPort->setCurrentIndex(0);
        panel().cmbPort->setCurrentIndex(1);
        QObject::connect(&panel().MSComm(), &kx::kxSerialControl::OnComm, &panel(), [this] {
            if (lines->brk)
                ++handlersDuringBreak;
            if (panel().MSComm().CommEvent() == kx::comEvCTS)
                ++ctsEvents;
        });
        clock.start();
    }

    std::shared_ptr<kx::sim::FakeSerialLines> lines;
    QElapsedTimer clock;
    qint64 breakOnNs = 0, breakOffNs = 0;
    int handlersDuringBreak = 0;
    int ctsEvents = 0;
};

TEST_F(LinSerialBusTest, BreakIsHeldAtLeastTheTimeItsCountStandsFor) {
    openOnTimedLines();
    {
        // A calibration disturbed by load counts too few rounds per millisecond.
        CpuLoad load;
        panel().Calibrate(2000000);
    }
    const double loopsPerMs = panel().LoopsPerMs();
    ASSERT_GT(loopsPerMs, 0);
    for (const double ms : {0.78, 2.0}) {
        SCOPED_TRACE(ms);
        const qint32 count = qint32(loopsPerMs * ms);
        panel().txtSyncCountDown->setText(QString::number(count));
        lin->FrameTransferStr(QStringLiteral("3C 01"), 50, false, linSum_Calculate, QString());
        ASSERT_GT(breakOffNs, breakOnNs);
        EXPECT_GE(double(breakOffNs - breakOnNs) / 1e6, double(count) / loopsPerMs);
    }
    {
        // Load while the break is held only lengthens it.
        CpuLoad load;
        const qint32 count = qint32(loopsPerMs * 1.0);
        panel().txtSyncCountDown->setText(QString::number(count));
        lin->SyncBreak(true);
        EXPECT_GE(double(breakOffNs - breakOnNs) / 1e6, double(count) / loopsPerMs);
    }
    EXPECT_EQ(handlersDuringBreak, 0);
    // The line changes were not lost: each was seen once its break had ended.
    EXPECT_EQ(ctsEvents, 3);
}

TEST_F(LinSerialBusTest, ReceiverKeepsOnlyWhatAFrameCanHold) {
    LinReceiver rx;
    rx.breakSeen();
    rx.feed(bytes({0x00, 0x55, 0x3C}), true, false);
    // A megabyte of chatter after a frame: nothing of it piles up.
    const QByteArray chatter(4096, char(0xA5));
    for (int i = 0; i < 256; ++i)
        rx.feed(chatter, false, false);
    EXPECT_LE(rx.bytes().size(), rx.capacity());
    EXPECT_EQ(rx.capacity(), LinReceiver::kDefaultCapacity);

    // The next frame comes whole, its echo and the answer both.
    rx.breakSeen();
    rx.resetFrame();
    rx.setSentLength(1);
    rx.feed(bytes({0x00, 0x55, 0x7D, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}), true, false);
    rx.feed(bytes({0xA3}), true, false);
    EXPECT_EQ(rx.text(), QStringLiteral("7D 11 22 33 44 55 66 77 88"));

    // A master frame longer than LIN allows keeps its whole echo and an answer.
    QByteArray longFrame(1, char(0x3C));
    for (int i = 0; i < 30; ++i)
        longFrame.append(char(i));
    rx.breakSeen();
    rx.resetFrame();
    rx.setSentLength(int(longFrame.size()) + 1);
    rx.feed(QByteArray(1, '\0') + QByteArray(1, char(0x55)) + longFrame + QByteArray(1, char(0x00)), true, false);
    EXPECT_EQ(rx.bytes(), longFrame + QByteArray(1, char(0x00)));
}

TEST_F(LinSerialBusTest, ChatterWhileIdleLeavesTheNextFrameWhole) {
    // The frame completes on its time-out, so the answer must be back by then
    // even on a loaded machine: an answer after it shows without its sum.
    constexpr int kFrameTimeoutMs = 500;
    // A frame, then another node chatters on the bus while the master is idle.
    slave->setResponse(0x3D, bytes({0x11, 0x22, 0x33}));
    EXPECT_EQ(lin->FrameTransferStr(QStringLiteral("3D"), kFrameTimeoutMs, true, linSum_Omit, QString()),
              QStringLiteral("7D 11 22 33"));
    qsizetype received = 0;
    QObject::connect(lin.get(), &clsLIN::CharReceived, lin.get(),
                     [&](qint16, const QVariant &data) { received += data.toByteArray().size(); });
    // In pieces a pseudo-terminal takes at once, as a bus delivers them.
    constexpr qsizetype kChatter = 256 * 1024;
    slave->setChunks({1024});
    slave->sendRaw(QByteArray(kChatter, char(0xA5)));
    ASSERT_TRUE(kx::waitUntil([&] { return received >= kChatter; }, 60000)) << received;
    slave->setChunks({});
    EXPECT_EQ(lin->FrameTransferStr(QStringLiteral("3D"), kFrameTimeoutMs, true, linSum_Omit, QString()),
              QStringLiteral("7D 11 22 33"));
    EXPECT_EQ(panel().txtSumReceived->text(), QStringLiteral("FF"));
}

} // namespace
