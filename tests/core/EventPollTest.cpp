// The main thread's event loop as the program sets it up (the tests' main does
// the same): a pass that must not wait asks the system for ready descriptors
// only now and then, yet whatever becomes ready is still seen, by such passes
// and by waits alike.
#include "kxClock.h"
#include "kxEventPoll.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

// A pipe whose reading end is watched the way a serial port's is; every byte
// read is counted.
class WatchedPipe {
public:
    WatchedPipe() {
        EXPECT_EQ(::pipe2(m_fds, O_NONBLOCK | O_CLOEXEC), 0);
        m_notifier = std::make_unique<QSocketNotifier>(m_fds[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
            char buf[64];
            for (ssize_t n; (n = ::read(m_fds[0], buf, sizeof buf)) > 0;)
                m_read += int(n);
        });
    }
    ~WatchedPipe() {
        m_notifier.reset();
        ::close(m_fds[0]);
        ::close(m_fds[1]);
    }
    void write() const { EXPECT_EQ(::write(m_fds[1], "x", 1), 1); }
    int read() const { return m_read; }

private:
    int m_fds[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
    int m_read = 0;
};

class EventPoll : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QAbstractEventDispatcher::instance()->inherits("QEventDispatcherGlib"))
            GTEST_SKIP() << "the event loop is not GLib's";
        ASSERT_TRUE(kx::pollDescriptorsAtMostEveryRecheck());
    }
};

TEST_F(EventPoll, SettingUpAgainKeepsOnePoll) {
    // A second set-up must not hand the polls to itself (it would never return).
    EXPECT_TRUE(kx::pollDescriptorsAtMostEveryRecheck());
    WatchedPipe pipe;
    pipe.write();
    EXPECT_TRUE(kx::waitUntil([&] { return pipe.read() == 1; }, 5000));
}

TEST_F(EventPoll, APassOnceTheRecheckIsDueSeesWhatBecameReady) {
    WatchedPipe pipe;
    for (int round = 1; round <= 50; ++round) {
        QCoreApplication::processEvents();
        pipe.write();
        std::this_thread::sleep_for(std::chrono::microseconds(kx::kPollRecheckUs * 5));
        QCoreApplication::processEvents();
        ASSERT_EQ(pipe.read(), round);
    }
}

TEST_F(EventPoll, BackToBackPassesSeeEveryWriteOfAnotherThread) {
    WatchedPipe pipe;
    constexpr int kWrites = 200;
    std::thread writer([&pipe] {
        for (int i = 0; i < kWrites; ++i) {
            pipe.write();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    QElapsedTimer t;
    t.start();
    while (pipe.read() < kWrites && t.elapsed() < 10000)
        QCoreApplication::processEvents();
    writer.join();
    EXPECT_EQ(pipe.read(), kWrites);
}

TEST_F(EventPoll, PostedEventsRunOnTheVeryNextPass) {
    bool ran = false;
    // Posted from another thread right after a pass: no descriptor is asked about.
    QCoreApplication::processEvents();
    std::thread([&ran] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&ran] { ran = true; }, Qt::QueuedConnection);
    }).join();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

TEST_F(EventPoll, AWaitWakesForDataFromAnotherThread) {
    WatchedPipe pipe;
    std::thread writer([&pipe] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pipe.write();
    });
    QElapsedTimer t;
    t.start();
    const bool seen = kx::waitUntil([&] { return pipe.read() == 1; }, 5000);
    writer.join();
    EXPECT_TRUE(seen);
    EXPECT_LT(t.elapsed(), 2500);  // woken by the data, not by the wait's end
}

} // namespace
