// Reads and writes of the port follow the same errno rule as its line calls,
// on a pseudo-terminal whose driver answers as an adapter's does: only an
// error of a device that is gone (EIO, ENXIO, ENODEV) closes the port, once;
// an interrupted call is made again; a write refused otherwise fails that
// call alone (8015), and a read refused otherwise is made again later. Each
// errno once and always; the port stays open and carries bytes afterwards.
#include "kxTestFixture.h"

#include "PtyPeer.h"
#include "QtPrinters.h"
#include "SerialDriverShim.h"
#include "ports/serial/kxSerialControl.h"

#include <QSignalSpy>
#include <QTest>
#include <cstring>

using namespace kx;
using kx::test::errorOf;
using Shim = kx::sim::SerialDriverShim;

namespace {

enum class Meaning { Gone, Interrupted, Other };

const struct {
    int err;
    Meaning meaning;
} kErrnos[] = {
    {EIO, Meaning::Gone},        {ENXIO, Meaning::Gone},      {ENODEV, Meaning::Gone},
    {EINTR, Meaning::Interrupted}, {ENOTTY, Meaning::Other},  {EINVAL, Meaning::Other},
    {EOPNOTSUPP, Meaning::Other}, {EPIPE, Meaning::Other},    {EPERM, Meaning::Other},
    {EBUSY, Meaning::Other},
};

class TransferRefusalsTest : public test::KxTest {
protected:
    std::unique_ptr<sim::PtyPeer> pty;
    std::unique_ptr<Shim> driver;
    std::unique_ptr<kxSerialControl> ctl;
    QByteArray received;

    sim::PtyPeer &peer() { return *pty; }
    // A new line each time: bytes a gone port left unread stay behind on the old one.
    void open() {
        // One driver at a time: the one going gives the seams back.
        ctl.reset();
        driver.reset();
        pty = std::make_unique<sim::PtyPeer>();
        ASSERT_TRUE(pty->isOpen()) << pty->errorText().toStdString();
        pty->mapToPort(7);
        driver = std::make_unique<Shim>();
        ctl = std::make_unique<kxSerialControl>();
        ctl->setCommPort(7);
        ctl->setInputMode(kxSerialControl::comInputModeBinary);
        ctl->setRThreshold(1);
        received.clear();
        QObject::connect(ctl.get(), &kxSerialControl::OnComm, ctl.get(), [this] {
            if (ctl->CommEvent() == comEvReceive)
                received += ctl->Input().toByteArray();
        });
        ctl->setPortOpen(true);
        ASSERT_TRUE(ctl->PortOpen());
    }
    void TearDown() override {
        ctl.reset();
        driver.reset();
        pty.reset();
        processEvents();
    }
    // The port still carries bytes both ways.
    void expectCarries() {
        ctl->Output(QByteArray("\x55\x3c", 2));
        EXPECT_EQ(peer().read(2), QByteArray("\x55\x3c", 2));
        received.clear();
        ASSERT_TRUE(peer().write(QByteArray("\xa5", 1)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() >= 1; }, 2000));
        EXPECT_EQ(received, QByteArray("\xa5", 1));
    }
};

TEST_F(TransferRefusalsTest, AWriteByEveryErrnoOnceAndAlways) {
    for (bool always : {false, true}) {
        for (const auto &e : kErrnos) {
            SCOPED_TRACE(std::string(always ? "always " : "once ") + strerror(e.err));
            ASSERT_NO_FATAL_FAILURE(open());
            QSignalSpy lost(ctl.get(), &kxSerialControl::DeviceLost);
            if (always)
                driver->refuse[Shim::Write] = e.err;
            else
                driver->refuseOnce(Shim::Write, e.err);
            QString description;
            const long error = errorOf([&] { ctl->Output(QByteArray("AB")); }, &description);
            if (e.meaning == Meaning::Gone) {
                EXPECT_EQ(error, comPortNotOpen);
                EXPECT_FALSE(ctl->PortOpen());
                ASSERT_EQ(lost.count(), 1);
                EXPECT_TRUE(lost[0][0].toString().startsWith(
                    QStringLiteral("The serial device %1 is no longer available").arg(peer().slavePath())));
                continue;
            }
            EXPECT_TRUE(ctl->PortOpen());
            EXPECT_EQ(lost.count(), 0);
            if (e.meaning == Meaning::Interrupted && !always) {
                // Made again: the bytes went.
                EXPECT_EQ(error, 0);
                EXPECT_EQ(peer().read(2), QByteArray("AB"));
            } else {
                // That call failed, and none of its bytes is sent later.
                EXPECT_EQ(error, comSetCommStateFailed);
                EXPECT_TRUE(description.startsWith(QStringLiteral("Could not set comm state (")))
                    << description.toStdString();
                EXPECT_EQ(ctl->OutBufferCount(), 0);
            }
            if (always) {
                EXPECT_EQ(errorOf([&] { ctl->Output(QByteArray("CD")); }), comSetCommStateFailed);
            }
            driver->refuse.clear();
            expectCarries();
            EXPECT_TRUE(peer().readAvailable().isEmpty());
            EXPECT_EQ(lost.count(), 0);
        }
    }
}

// A driver that answers a write "not now" (EAGAIN), as a full line does: the
// bytes are kept and go out once it takes them; the call does not fail.
TEST_F(TransferRefusalsTest, AWriteTheLineTakesLaterGoesOutLater) {
    ASSERT_NO_FATAL_FAILURE(open());
    QSignalSpy lost(ctl.get(), &kxSerialControl::DeviceLost);
    driver->refuseOnce(Shim::Write, EAGAIN);
    EXPECT_EQ(errorOf([&] { ctl->Output(QByteArray("AB")); }), 0);
    EXPECT_EQ(errorOf([&] { ctl->Output(QByteArray("CD")); }), 0);
    EXPECT_EQ(peer().read(4), QByteArray("ABCD"));
    EXPECT_TRUE(ctl->PortOpen());
    EXPECT_EQ(lost.count(), 0);
}

// Bytes kept for the line whose later write the driver refuses: they are
// written again a little later, not dropped and not taken for a loss.
TEST_F(TransferRefusalsTest, KeptBytesWhoseWriteIsRefusedGoOutWhenTheDriverTakesThem) {
    for (const auto &e : kErrnos) {
        if (e.meaning == Meaning::Gone)
            continue;
        SCOPED_TRACE(strerror(e.err));
        ASSERT_NO_FATAL_FAILURE(open());
        QSignalSpy lost(ctl.get(), &kxSerialControl::DeviceLost);
        driver->refuseOnce(Shim::Write, EAGAIN);
        driver->refuseOnce(Shim::Write, e.err);
        driver->refuseOnce(Shim::Write, e.err);
        EXPECT_EQ(errorOf([&] { ctl->Output(QByteArray("AB")); }), 0);
        EXPECT_EQ(peer().read(2), QByteArray("AB"));
        EXPECT_FALSE(driver->refusalsPending());
        EXPECT_TRUE(ctl->PortOpen());
        EXPECT_EQ(lost.count(), 0);
    }
}

TEST_F(TransferRefusalsTest, AReadByEveryErrnoOnceAndAlways) {
    for (bool always : {false, true}) {
        for (const auto &e : kErrnos) {
            SCOPED_TRACE(std::string(always ? "always " : "once ") + strerror(e.err));
            ASSERT_NO_FATAL_FAILURE(open());
            QSignalSpy lost(ctl.get(), &kxSerialControl::DeviceLost);
            if (always)
                driver->refuse[Shim::Read] = e.err;
            else
                driver->refuseOnce(Shim::Read, e.err);
            driver->calls.clear();
            ASSERT_TRUE(peer().write(QByteArray("\x01\x02\x03", 3)));
            if (e.meaning == Meaning::Gone) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return !ctl->PortOpen(); }, 2000));
                EXPECT_EQ(lost.count(), 1);
                continue;
            }
            if (always) {
                // Read again and again (an interrupted read at once, up to
                // a few times), never taken for a loss; the bytes wait.
                const int perRead = e.meaning == Meaning::Interrupted ? 8 : 1;
                EXPECT_TRUE(QTest::qWaitFor([&] { return driver->count(Shim::Read) >= 3 * perRead; }, 3000));
                EXPECT_TRUE(received.isEmpty());
                EXPECT_TRUE(ctl->PortOpen());
                driver->refuse.clear();
            }
            EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() >= 3; }, 2000));
            EXPECT_EQ(received, QByteArray("\x01\x02\x03", 3));
            EXPECT_TRUE(ctl->PortOpen());
            EXPECT_EQ(lost.count(), 0);
            expectCarries();
        }
    }
}

} // namespace
