#pragma once
// The bench of the targets that read instrument replies through the drivers:
// one GPIB core on the simulated bus, its waits on a virtual clock.
#include "SimGpibBus.h"
#include "VirtualClock.h"
#include "clsGPIBCore.h"

#include <initializer_list>

namespace kx::fuzz {

struct GpibBench {
    kx::sim::VirtualClock clock;
    kx::sim::SimGpibBus bus;
    clsGPIBCore core;
};

// Built by the first call, with instruments listening at these addresses, and
// kept for the whole run: libFuzzer ends the process with exit().
inline GpibBench &gpibBench(std::initializer_list<int> addresses) {
    static GpibBench *b = [addresses] {
        auto *n = new GpibBench;
        for (int address : addresses)
            n->bus.instrument(address);
        n->core.GPIBInit();
        return n;
    }();
    return *b;
}

// The instrument at that address forgets the previous input's rules and
// commands and answers every command by the responder.
inline void answerWith(GpibBench &b, int address, kx::sim::SimGpibInstrument::Responder responder) {
    kx::sim::SimGpibInstrument &i = b.bus.instrument(address);
    i.clearRules();
    i.clearReceived();
    i.replyWith(std::move(responder));
}

} // namespace kx::fuzz
