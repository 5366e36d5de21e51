// The commander's player through the interface box, which sends a lone
// identifier as a header and a longer frame only from three bytes on: a line
// of two bytes is refused with the box's one message for the run, and is
// neither sent nor logged; the lines around it go out and are logged as ever.
#include "LinTestSupport.h"
#include "M801LinTestSupport.h"

#include "FrameLog.h"
#include "SimRizIraBox.h"
#include "clsLIN.h"
#include "ports/rizira/RizIraShared.h"

#include <QToolButton>

class M801LinBoxReplayTest : public LinSlaveTest, public kx::test::LinWindowAccess {
protected:
    std::unique_ptr<kx::sim::SimRizIraBox> box;
    std::unique_ptr<kxgui::frmM801LiNCommands> window;

    kxgui::frmM801LiNCommands &win() const override { return *window; }

    void SetUp() override {
        box = std::make_unique<kx::sim::SimRizIraBox>();
        startOnSlave();
        window = std::make_unique<kxgui::frmM801LiNCommands>();
        window->Init(lin.get(), nullptr, nullptr, nullptr);
        window->show();
        QApplication::processEvents();
        lin->LinTarget(lintarget_USBhid);
        ASSERT_EQ(lin->LinTargetCurrent(), lintarget_USBhid);
        lin->setFrameTimeout(20);
    }
    void TearDown() override {
        window.reset();
        LinSlaveTest::TearDown();
        box.reset();
        kx::internal::resetSharedRizIra();
    }
    // The frames of the master's "T<:" lines, as they went out.
    QStringList sentFrames() const {
        QStringList out;
        for (const QString &l : events)
            if (l.startsWith(FrameLog::kTagTransmit))
                out << FrameLog::field(FrameLog::beforeDescription(l), 3);
        return out;
    }
    // The box's transmit commands (10), without their zero padding.
    QStringList transmits() const {
        QStringList out;
        for (const QByteArray &report : box->written()) {
            QByteArray cmd = report.mid(1);
            if (!cmd.startsWith(QByteArray("\x5A\x10", 2)))
                continue;
            while (cmd.endsWith('\0'))
                cmd.chop(1);
            out << QString::fromLatin1(cmd.toHex(' '));
        }
        return out;
    }
};

TEST_F(M801LinBoxReplayTest, ALineTheBoxCannotSendIsRefusedOnceAndNotLogged) {
    const QStringList log = {
        QStringLiteral("T<:000000:3C 01'short'"),
        QStringLiteral("T<:000000:3C 80 81 8A FF FF FF FF FF'GetFullStatus"),
        QStringLiteral("T<:000000:3C 02'short again'"),
        QStringLiteral("T<:000000:7D'DataRequest"),
    };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        win().logModel().setLines(log);
        win().logModel().selectLine(0);
        processEvents();
        events.clear();
        prompter.clear();
        box->clearRecords();
        box->queueFrameAnswer(QByteArray("\x11\x22\x33", 3));
        click(ctl<QToolButton>("cmdRun"));
        idle(50);
        // Each run is an action of its own: one box each.
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList{QStringLiteral("Data should be at least 3 bytes!")});
        EXPECT_EQ(sentFrames(), (QStringList{"3C 80 81 8A FF FF FF FF FF", "7D"}));
        EXPECT_EQ(transmits(), QStringList{"5a 10 07 3c 80 81 8a ff ff ff ff ff"});
        EXPECT_EQ(win().logModel().lines().filter(QStringLiteral("short")).size(), 2)
            << win().logModel().lines().join('|').toStdString();
    }
}
