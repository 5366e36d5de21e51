// Any instrument reply to any command, read through the GPIB core on each of its
// back ends over the simulated bus: no crash, no overrun, never more than the
// reply cap.
// Grow: fuzz/seeds/gpibreply/file_line.bin 65600 bytes
// Grow: fuzz/seeds/gpibreply/ni.bin 65600 bytes
// Grow: fuzz/seeds/gpibreply/visa.bin 65600 bytes
// MaxLen: 131072
#include "kxFuzz.h"

#include "SimGpibBus.h"
#include "clsGPIBCore.h"
#include "kxError.h"

#include <cstdlib>
#include <memory>

namespace {

struct Bench {
    kx::sim::SimGpibBus bus;
    std::unique_ptr<clsGPIBCore> cores[3];
};

Bench &bench() {
    static Bench *b = [] {
        auto *n = new Bench;
        n->bus.instrument(5);
        for (int i = 0; i < 3; ++i) {
            // The layers before the wanted one are missing.
            kx::sim::SimGpibBus &bus = n->bus;
            bus.failLoad(kx::sim::SimGpibBus::Layer::NI, i > 0 ? kx::errFileNotFound : 0);
            bus.failLoad(kx::sim::SimGpibBus::Layer::VISA, i > 1 ? kx::errFileNotFound : 0);
            n->cores[i] = std::make_unique<clsGPIBCore>();
            n->cores[i]->GPIBInit();
        }
        return n;
    }();
    return *b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    Bench &b = bench();
    clsGPIBCore &core = *b.cores[data[0] % 3];
    // A question answered Yes switches to deferred mode; every input starts normal.
    core.setDefferedMode(false);
    const size_t split = qMin<size_t>(data[1], size - 2);
    const QString command = kx::fuzz::text(data + 2, split);
    const QByteArray reply = kx::fuzz::bytes(data + 2 + split, size - 2 - split);
    kx::sim::SimGpibInstrument &dmm = b.bus.instrument(5);
    dmm.clearRules();
    dmm.clearReceived();
    dmm.replyWith([reply](const QByteArray &) { return reply; });
    if (core.GPIBRead(5, command).size() > 65536)
        std::abort();
    core.GPIBWrite(5, command);
    kx::fuzz::resetPrompter();
    return 0;
}
