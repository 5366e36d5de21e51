#pragma once
// Devices against the bench's simulated instruments, on the virtual clock.
#include "DeviceTestSupport.h"

#include "SimGpibInstruments.h"
#include "core/runtime/UtiLib.h"
#include "kxClock.h"

namespace kx::test {

class DeviceIoTest : public DeviceTest {
protected:
    void SetUp() override {
        useVirtualClock();
        DeviceTest::SetUp();
        QObject::connect(&rack, &colGPIBDevices::NewValue, &rack, [this](const QString &id, const QVariant &v) {
            reported << id + ' ' + UtiLib::XToCInvariant(v);
        });
    }
    static double nowMs() { return currentClock().nowMs(); }
    // "id value" of every NewValue, numbers as commands write them.
    QStringList reported;
    static QStringList linesWith(const QString &part) {
        QStringList out;
        for (const QString &l : log())
            if (l.contains(part))
                out << l;
        return out;
    }
    static QVariant foreColor(clsDevice *d, const char *box) { return prop(ctl(d, box), "ForeColor"); }
};

} // namespace kx::test
