// Any instrument reply read by the rack's devices (generic voltmeter and
// ammeter, Keithley 2400 meters, NRVD power meter, GPIB direct meter) on the
// simulated bus: a reading is Empty or a number, a device that gave none keeps
// its last value and reports nothing, never a crash. Waits run on a virtual clock.
// Grow: fuzz/seeds/devicereadings/dmm.txt 65600 bytes
// MaxLen: 131072
#include "kxFuzz.h"
#include "kxFuzzGpib.h"

#include "colGPIBDevices.h"

#include <QList>
#include <cmath>
#include <cstdlib>

namespace {

struct Bench {
    kx::fuzz::GpibBench &gpib = kx::fuzz::gpibBench({2, 5, 7, 24});
    clsGPIBCore &core = gpib.core;
    colGPIBDevices rack;
    QList<clsDevice *> devices;
    int reported = 0;
};

Bench &bench() {
    static Bench *b = [] {
        auto *n = new Bench;
        n->rack.Init(&n->core);
        n->devices << n->rack.Add(&n->core, mod_Voltmeter, QStringLiteral("V"), 5)
                   << n->rack.Add(&n->core, mod_Ammeter, QStringLiteral("A"), 5)
                   << n->rack.Add(&n->core, mod_Voltmeter, QStringLiteral("KV"), 24, acc_Slow, QString(), dev_Keithley2400)
                   << n->rack.Add(&n->core, mod_Ammeter, QStringLiteral("KI"), 24, acc_Slow, QString(), dev_Keithley2400)
                   << n->rack.Add(&n->core, mod_Pmeter, QStringLiteral("P"), 2, acc_Slow, QString(), dev_NRVD, units_PowerW)
                   << n->rack.Add(&n->core, mod_GPIBDirectMeter, QStringLiteral("D"), 7, acc_Slow, QString(),
                                  dev_Auxiliary);
        n->devices.last()->setGPIBDirectMeterCommand(QStringLiteral("MEAS?"));
        // Hidden panels are not painted between the readings: the input decides
        // what the devices do, not the drawing of their value boxes.
        for (clsDevice *d : n->devices)
            d->Hide();
        n->devices.at(4)->setEMCChannelNRVD(channrvd_Toggle);
        QObject::connect(&n->rack, &colGPIBDevices::NewValue, &n->rack,
                         [n](const QString &, const QVariant &) { ++n->reported; });
        return n;
    }();
    return *b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Bench &b = bench();
    b.core.setDefferedMode(false);
    const QByteArray reply = kx::fuzz::bytes(data, size);
    for (int address : {2, 5, 7, 24})
        kx::fuzz::answerWith(b.gpib, address, [reply](const QByteArray &command) {
            return command.endsWith('?') || command == "*TRG" ? reply : QByteArray();
        });
    for (clsDevice *d : b.devices) {
        const QVariant before = d->LastValue();
        const int reportedBefore = b.reported;
        const QVariant v = d->ReadValue(true);
        if (!v.isValid()) {
            if (b.reported != reportedBefore || d->LastValue() != before)
                std::abort();
        } else if (v.typeId() != QMetaType::Float || b.reported != reportedBefore + 1) {
            std::abort();
        }
    }
    kx::fuzz::resetPrompter();
    return 0;
}
