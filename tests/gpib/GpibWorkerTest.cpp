// The thread the GPIB libraries are called on: the UI thread's wait for a call
// ends with the call.
#include "kxSleepWatch.h"
#include "kxTestFixture.h"

#include "gpib/core/GpibWorker.h"

#include <atomic>
#include <thread>

using namespace kx;

namespace {

// Counts the events delivered to the application object itself, which is where
// the GPIB thread posts its wake-up.
class AppEvents : public QObject {
public:
    AppEvents() { qApp->installEventFilter(this); }
    ~AppEvents() override { qApp->removeEventFilter(this); }
    int metaCalls() const { return m_metaCalls; }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (watched == qApp && e->type() == QEvent::MetaCall)
            ++m_metaCalls;
        return false;
    }

private:
    int m_metaCalls = 0;
};

} // namespace

// Calls that end in microseconds, each with a bound far above that. A wait
// whose wake-up was used up by the events it ran first, and which then slept
// all the same, is caught as it is about to sleep (and woken, so that the test
// never hangs).
TEST(GpibWorkerTest, ThousandsOfShortCallsNeverSleepPastTheirEnd) {
    // Wake-ups of calls before this test are delivered first.
    QCoreApplication::processEvents();
    AppEvents app;
    std::atomic<bool> finished{false};
    int i = 0;
    // Each call posts one wake-up, in order: once i + 1 of them arrived, the
    // current call's own wake-up has been used up.
    test::SleepWatch watch([&] { return finished.load() && app.metaCalls() >= i + 1; });
    for (i = 0; i < 20000; ++i) {
        finished = false;
        ASSERT_TRUE(gpib::runOnGpibThread([&finished, i] {
            // A few microseconds of work for some calls, none for the others.
            if (i % 3 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(i % 7));
            finished = true;
        }, 600000)) << i;
    }
    EXPECT_EQ(watch.sleptNeedlessly(), 0);
}
