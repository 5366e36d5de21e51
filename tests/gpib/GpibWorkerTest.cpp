// The thread the GPIB libraries are called on: the UI thread's wait for a call
// ends with the call, and a call abandoned at its time-out leaves nothing behind
// that is read while the library may still write it.
#include "kxSleepWatch.h"
#include "kxTestFixture.h"

#include "gpib/core/GpibBackEnds.h"
#include "gpib/core/GpibWorker.h"

#include <QLibrary>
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

class AbandonedVisaCallTest : public test::KxTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(control.load()) << control.errorString().toStdString();
        hold = reinterpret_cast<void (*)(int)>(control.resolve("fakeVisaHold"));
        waitIdle = reinterpret_cast<void (*)()>(control.resolve("fakeVisaWaitIdle"));
        waitHeld = reinterpret_cast<void (*)()>(control.resolve("fakeVisaWaitHeld"));
        ASSERT_TRUE(hold && waitIdle && waitHeld);
        visa = gpib::loadVisaLibrary(QStringLiteral(KX_FAKE_VISA));
    }
    void TearDown() override {
        // The abandoned call ends on the GPIB thread before the next test uses it.
        if (hold)
            hold(0);
        if (waitIdle)
            waitIdle();
    }

    QLibrary control{QStringLiteral(KX_FAKE_VISA)};
    void (*hold)(int) = nullptr;
    void (*waitIdle)() = nullptr;
    void (*waitHeld)() = nullptr;
    std::unique_ptr<gpib::VisaApi> visa;
};

// The library has written part of its outputs when the call is given up: that
// part is neither a reply nor a handle.
TEST_F(AbandonedVisaCallTest, OutputsOfACallThatTimedOutAreDiscarded) {
    // The virtual clock lets the 30 s of a library call pass at once.
    useVirtualClock();
    struct Case {
        const char *name;
        std::function<void(gpib::VisaApi &)> call;
    };
    const Case cases[] = {
        {"a read", [](gpib::VisaApi &v) {
             QByteArray reply = "before";
             EXPECT_EQ(v.viRead(9, reply, 64), gpib::VI_ERROR_TMO);
             EXPECT_TRUE(reply.isEmpty()) << reply.constData();
         }},
        {"the resource manager", [](gpib::VisaApi &v) {
             quint32 rm = 99;
             EXPECT_EQ(v.viOpenDefaultRM(&rm), gpib::VI_ERROR_TMO);
             EXPECT_EQ(rm, 0u);
         }},
        {"an instrument session", [](gpib::VisaApi &v) {
             quint32 session = 99;
             EXPECT_EQ(v.viOpen(7, "GPIB0::5::INSTR", 0, 0, &session), gpib::VI_ERROR_TMO);
             EXPECT_EQ(session, 0u);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hold(1);
        // The time-out comes once the call is inside the library.
        vclock->at(vclock->nowMs() + 1, [this] { waitHeld(); });
        c.call(*visa);
        hold(0);
        waitIdle();
    }
}

TEST_F(AbandonedVisaCallTest, ACallThatEndsInTimeGivesItsOutputs) {
    QByteArray reply;
    EXPECT_EQ(visa->viRead(9, reply, 64), gpib::VI_SUCCESS);
    EXPECT_EQ(reply, "12");
    quint32 rm = 0;
    EXPECT_EQ(visa->viOpenDefaultRM(&rm), gpib::VI_SUCCESS);
    EXPECT_EQ(rm, 7u);
}
