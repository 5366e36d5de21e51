#pragma once
// The W2TAP tests: the register-file parallel port with a simulated W2TAP
// target on its pins, a port object on LPT1, and a W2TAP on that port.
#include "LptRegisterFile.h"
#include "QtPrinters.h"
#include "SimW2TAPTarget.h"
#include "clsLPT.h"
#include "clsW2TAP.h"
#include "core/services/kxGlobals.h"
#include "kxTestFiles.h"
#include "kxTestFixture.h"
#include "w2tap/clsW2TAPhw.h"
#include "w2tap/frmLogInterpret.h"
#include "w2tap/frmW2TAP.h"

#include <QCoreApplication>

namespace kx::test {

class W2TapTest : public KxTest {
protected:
    void SetUp() override {
        kxGlobals::SetAppPath(tempDir.path());
        useVirtualClock();
        lpt.Init(port2_LPT1);
        target.attach(port);
    }
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        KxTest::TearDown();
    }
    // The control register writes of the port (clock and data out live there).
    QList<quint8> ctrlWrites() const { return port.writesTo(0x37A); }

    sim::LptRegisterFile port;
    sim::SimW2TAPTarget target;
    clsLPT lpt;
};

// A W2TAP facade on the port, its window loaded.
class W2TapFacadeTest : public W2TapTest {
protected:
    void SetUp() override {
        W2TapTest::SetUp();
        tap.Init(&lpt);
        // Lines assigned to no port signal are the target's too, through the host.
        QObject::connect(&tap, &clsW2TAP::TAPComm, &tap, [this](eCommEvents e, const QVariant &data, QVariant &response) {
            switch (e) {
            case eTAPClock: target.pulse(); break;
            case eTAPDout: target.setDataOut(data.toInt()); break;
            case eTAPDin: response = target.dataIn(); break;
            case eTAPRst: target.resetPulse(); break;
            }
        });
        tap.LoadForm();
        // Enabling the port's inversion masks gave the clock a pulse: the device starts afresh.
        target.resync();
        target.clearRecord();
        port.clearTrace();
    }
    frmW2TAP &w() { return *frmW2TAP::of(tap); }
    clsW2TAPhw &hw() { return *w().TAPhw(); }
    template <typename T = QWidget>
    T *ctl(const char *name, int index = -1) {
        for (T *c : w().findChildren<T *>(QLatin1String(name)))
            if (index < 0 || c->property("index").toInt() == index)
                return c;
        return nullptr;
    }
    QStringList history() {
        auto *log = w().HistLog();
        return frmLogInterpret::of(*log)->lines();
    }

    clsW2TAP tap;
};

} // namespace kx::test
