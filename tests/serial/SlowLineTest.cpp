// A long output to a device that takes its bytes slowly: the far end of a
// pseudo-terminal that reads late, as a device at a low baud rate does. What
// the line cannot take at once is kept and goes out, in order, as the line
// takes it; no call fails, the port stays open, nothing is said, and the
// window handles events while the bytes wait. Through the bare control, the
// serial panel's Send and the LIN master's WriteArray, as a host calls them.
#include "LinTestSupport.h"

#include "PtyPeer.h"
#include "buses/cmdlist/CommandListModel.h"
#include "QtPrinters.h"
#include "clsCOMport.h"
#include "kxEventLoopWatch.h"
#include "kxUserHand.h"
#include "ports/serial/kxSerialControl.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>
#include <functional>

using namespace kx;
using kx::test::errorOf;
namespace hand = kx::test::hand;

namespace {

// Bytes whose order shows: no two runs of 256 alike.
QByteArray pattern(int size, bool printable = false) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i) {
        const int v = i + i / 256 * 7;
        b[i] = printable ? char(0x20 + v % 95) : char(v & 0xFF);
    }
    return b;
}

// Where two byte runs part, for a message that does not print kilobytes.
std::string firstDifference(const QByteArray &got, const QByteArray &sent) {
    qsizetype i = 0;
    while (i < got.size() && i < sent.size() && got[i] == sent[i])
        ++i;
    return "got " + std::to_string(got.size()) + " of " + std::to_string(sent.size()) + " bytes, first difference at " +
           std::to_string(i);
}

const struct OutputCase {
    const char *what;
    int total;
    int perCall;
} kOutputs[] = {
    {"20 KB in 4 KB calls", 20 * 1024, 4 * 1024},
    {"64 KB in one call", 64 * 1024, 64 * 1024},
    {"256 KB in one call", 256 * 1024, 256 * 1024},
};

// Generous: the bytes only have to arrive, the machine may be busy.
constexpr int kArrivalMs = 30000;

class SlowLineTest : public test::KxTest {};

TEST_F(SlowLineTest, TheControlKeepsWhatTheLineCannotTakeAndSendsItInOrder) {
    for (const OutputCase &c : kOutputs) {
        SCOPED_TRACE(c.what);
        sim::PtyPeer peer;
        ASSERT_TRUE(peer.isOpen()) << peer.errorText().toStdString();
        peer.mapToPort(7);
        kxSerialControl ctl;
        ctl.setCommPort(7);
        ctl.setPortOpen(true);
        QSignalSpy lost(&ctl, &kxSerialControl::DeviceLost);
        const QByteArray sent = pattern(c.total);
        for (int at = 0; at < c.total; at += c.perCall)
            EXPECT_EQ(errorOf([&] { ctl.Output(sent.mid(at, c.perCall)); }), 0) << "call at " << at;
        // The far end read nothing yet: the calls returned with bytes kept.
        EXPECT_TRUE(ctl.PortOpen());
        EXPECT_GT(ctl.OutBufferCount(), 0);

        const test::EventLoopWatch watch;
        const QByteArray got = peer.read(c.total, kArrivalMs);
        EXPECT_TRUE(got == sent) << firstDifference(got, sent);
        EXPECT_LT(watch.longestGapMs(), test::EventLoopWatch::kFrozenMs);
        EXPECT_TRUE(ctl.PortOpen());
        EXPECT_EQ(ctl.OutBufferCount(), 0);
        EXPECT_EQ(lost.count(), 0);

        // The line is free again: the next bytes go out at once.
        ctl.Output(QByteArray("\x55\x3c", 2));
        EXPECT_EQ(peer.read(2), QByteArray("\x55\x3c", 2));
    }
}

// While bytes wait for a full line, events run: the port is closed, the host
// deletes the control (from a timer, or inside its own receive event), or the
// device goes. Nothing kept outlives its port, and what is left works on.
TEST_F(SlowLineTest, WhileBytesWaitForTheLineThePortClosesGoesOrIsDeleted) {
    enum class Act { Close, Delete, DeleteOnReceive, Pulled };
    const struct {
        const char *what;
        Act act;
    } cases[] = {{"the port closed", Act::Close},
                 {"the control deleted", Act::Delete},
                 {"the control deleted by its receive event", Act::DeleteOnReceive},
                 {"the device pulled", Act::Pulled}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        sim::PtyPeer peer;
        ASSERT_TRUE(peer.isOpen()) << peer.errorText().toStdString();
        peer.mapToPort(7);
        auto ctl = std::make_unique<kxSerialControl>();
        ctl->setCommPort(7);
        ctl->setPortOpen(true);
        ctl->setRThreshold(1);
        int lost = 0;
        QObject::connect(ctl.get(), &kxSerialControl::DeviceLost, [&] { ++lost; });
        ctl->Output(pattern(64 * 1024));
        ASSERT_GT(ctl->OutBufferCount(), 0);
        switch (c.act) {
        case Act::Close:
            QTimer::singleShot(0, ctl.get(), [&] { ctl->setPortOpen(false); });
            break;
        case Act::Delete:
            QTimer::singleShot(0, [&] { ctl.reset(); });
            break;
        case Act::DeleteOnReceive:
            QObject::connect(ctl.get(), &kxSerialControl::OnComm, [&] {
                if (ctl && ctl->CommEvent() == comEvReceive)
                    ctl.reset();
            });
            ASSERT_TRUE(peer.write(QByteArray("\x01", 1)));
            break;
        case Act::Pulled:
            QTimer::singleShot(0, [&] { peer.closeMaster(); });
            break;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ctl || !ctl->PortOpen(); }, kArrivalMs));
        // The far end takes what the driver still holds, which wakes any
        // notifier or retry left behind.
        peer.readUntilQuiet(50, 2000);
        processEvents();
        if (c.act == Act::Pulled) {
            EXPECT_EQ(lost, 1);
            continue;
        }
        EXPECT_EQ(lost, 0);
        if (!ctl)
            continue;
        // Opened again, the line is free: new bytes go out, and no old ones after them.
        ctl->setPortOpen(true);
        EXPECT_EQ(ctl->OutBufferCount(), 0);
        ctl->Output(QByteArray("\x55\x3c", 2));
        EXPECT_EQ(peer.read(2, kArrivalMs).right(2), QByteArray("\x55\x3c", 2));
        EXPECT_TRUE(peer.readUntilQuiet(50, 500).isEmpty());
    }
}

// The user's serial panel, with a host sending a long text through it.
TEST_F(SlowLineTest, TheSerialPanelsSendKeepsThePortAndEveryByte) {
    for (const OutputCase &c : kOutputs) {
        SCOPED_TRACE(c.what);
        sim::PtyPeer peer;
        ASSERT_TRUE(peer.isOpen()) << peer.errorText().toStdString();
        peer.mapToPort(1);
        clsCOMport com;
        com.Init(comPort_COM1, nullptr);
        auto *portBox = qobject_cast<QComboBox *>(com.GetCtrl("cmbPort").value<QObject *>());
        ASSERT_TRUE(hand::activate(portBox));
        hand::pickByArrowsTo(portBox, QStringLiteral("COM1"));
        auto *comm = com.MSComm().value<QObject *>();
        ASSERT_TRUE(comm->property("PortOpen").toBool());
        prompter.clear();

        const QByteArray sent = pattern(c.total, true);
        for (int at = 0; at < c.total; at += c.perCall)
            com.Send(QString::fromLatin1(sent.mid(at, c.perCall)));
        const test::EventLoopWatch watch;
        const QByteArray got = peer.read(c.total, kArrivalMs);
        EXPECT_TRUE(got == sent) << firstDifference(got, sent);
        EXPECT_LT(watch.longestGapMs(), test::EventLoopWatch::kFrozenMs);
        EXPECT_TRUE(comm->property("PortOpen").toBool());
        EXPECT_EQ(portBox->currentText(), "COM1");
        EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
        auto *sentBox = qobject_cast<QLineEdit *>(com.GetCtrl("txtTxD").value<QObject *>());
        EXPECT_EQ(sentBox->text(), QString::number(quint8(sent.back())));
    }
}

class SlowLinLineTest : public LinMasterTest {};

// A host hands the LIN master's WriteArray more than the line takes at once.
TEST_F(SlowLinLineTest, WriteArrayKeepsThePortAndEveryByte) {
    for (const OutputCase &c : kOutputs) {
        SCOPED_TRACE(c.what);
        sim::PtyPeer peer;
        ASSERT_TRUE(peer.isOpen()) << peer.errorText().toStdString();
        peer.mapToPort(1);
        startMaster();
        frmLIN &p = panel();
        p.chkSendDummyFrames->setChecked(false);
        p.show();
        ASSERT_TRUE(hand::activate(p.cmbPort));
        hand::pickByArrowsTo(p.cmbPort, QStringLiteral("COM1"));
        ASSERT_TRUE(p.MSComm().PortOpen());
        prompter.clear();

        const QByteArray sent = pattern(c.total);
        for (int at = 0; at < c.total; at += c.perCall)
            lin->WriteArray(sent.mid(at, c.perCall));
        const QByteArray got = peer.read(c.total, kArrivalMs);
        EXPECT_TRUE(got == sent) << firstDifference(got, sent);
        EXPECT_TRUE(p.MSComm().PortOpen());
        EXPECT_EQ(p.cmbPort->currentText(), "COM1");
        EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
        EXPECT_TRUE(p.commandList().lines().filter(QStringLiteral("no longer available")).isEmpty());
        lin.reset();
        processEvents();
    }
}

} // namespace
