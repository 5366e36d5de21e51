// Any reply of the Keithley 2400 and the NRVD, read through their drivers on the
// simulated bus: a number, 0, no reading or the NRVD's conversion error (13),
// never a crash. Waits run on a virtual clock.
#include "kxFuzz.h"

#include "SimGpibBus.h"
#include "VirtualClock.h"
#include "clsGPIBCore.h"
#include "gpib/drivers/NRVD.h"
#include "gpib/drivers/clsKeithley2400.h"
#include "kxError.h"

#include <cstdlib>
#include <memory>

namespace {

struct Bench {
    kx::sim::VirtualClock clock;
    kx::sim::SimGpibBus bus;
    std::unique_ptr<clsGPIBCore> core;
};

Bench &bench() {
    static Bench *b = [] {
        auto *n = new Bench;
        n->bus.instrument(2);
        n->bus.instrument(24);
        n->core = std::make_unique<clsGPIBCore>();
        n->core->GPIBInit();
        return n;
    }();
    return *b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Bench &b = bench();
    b.core->setDefferedMode(false);
    const QByteArray reply = kx::fuzz::bytes(data, size);
    const QString text = kx::fuzz::text(data, size);

    clsKeithley2400 keithley;
    for (const char *item : {"V", "I", "3", "4"})
        keithley.GetValueFromStream(text, QLatin1String(item));

    for (int address : {2, 24}) {
        kx::sim::SimGpibInstrument &i = b.bus.instrument(address);
        i.clearRules();
        i.clearReceived();
        i.replyWith([reply](const QByteArray &) { return reply; });
    }
    keithley.WaitForOPC(*b.core, 24);
    for (int channel : {1, 2}) {
        try {
            NRVD::ReadNRVDChannel(*b.core, 2, channel);
        } catch (const kx::Error &e) {
            if (e.number() != kx::errTypeMismatch)
                std::abort();
        }
    }
    kx::fuzz::resetPrompter();
    return 0;
}
