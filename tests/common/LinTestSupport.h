#pragma once
// The LIN master of the tests: its panel keeps its settings in the test's
// temporary folder, its log events are collected, and it is gone before the
// next test. LinSlaveTest puts it on COM1, the simulated slave's
// pseudo-terminal (a simulated chip can take the slave's frames); the master's
// tests and the LIN commander's share it.
#include "kxTestFixture.h"

#include "SimLinSlave.h"

#include "buses/lin/frmLIN.h"
#include "clsLIN.h"
#include "core/services/kxGlobals.h"
#include "kxClock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QStringList>
#include <memory>

class LinMasterTest : public kx::test::KxTest {
protected:
    std::unique_ptr<clsLIN> lin;
    QStringList events;

    void startMaster(bool loadSettings = false) {
        kxGlobals::SetAppPath(tempDir.path());  // the panel keeps its settings file there
        lin = std::make_unique<clsLIN>();
        QObject::connect(lin.get(), &clsLIN::LiNLogEntry, [this](const QVariant &v) { events << v.toString(); });
        lin->Init(nullptr, loadSettings);
    }
    void TearDown() override {
        lin.reset();
        processEvents();
    }
    frmLIN &panel() { return *static_cast<frmLIN *>(lin->F()); }
    // Lets events run for ms on the current clock.
    static void idle(int ms) { kx::waitUntil([] { return false; }, ms); }
};

class LinSlaveTest : public LinMasterTest {
protected:
    std::unique_ptr<kx::sim::SimLinSlave> slave;

    // The slave on COM1 and the master talking to it, without dummy frames.
    void startOnSlave() {
        slave = std::make_unique<kx::sim::SimLinSlave>();
        slave->installOnPort(1);
        startMaster();
        panel().chkSendDummyFrames->setChecked(false);
        panel().cmbPort->setCurrentIndex(1);
    }
    // A frame time-out with room for a loaded machine: the slave's answer must
    // be in before the frame completes.
    static constexpr int kRoomyFrameTimeoutMs = 150;
    // Sends one frame as the commander does (parity calculated) and lets the
    // slave read what is still on its way.
    QString sendFrame(const QString &frame, int checkSum = -1, bool parity = true) {
        const QString r = lin->FrameTransferStr(frame, kRoomyFrameTimeoutMs, parity, checkSum, QStringLiteral("t"));
        idle(20);
        return r;
    }
};
