// CPU time spent by a 2 s wait that lets events run, over its wall time. The
// wait sleeps in the event dispatcher, so the ratio should stay near 0.
#include "benchCommon.h"
#include "core/runtime/UtiLib.h"

#include <cstdio>

namespace {

void BM_WaitMs2000(benchmark::State &state) {
    QVariant status = 1;
    kx::bench::CpuOverWall meter;
    for (auto _ : state) {
        meter.start();
        UtiLib::WAITMS(2000, true, &status);
        meter.stop();
    }
    const double ratio = meter.ratio();
    state.counters["cpu_over_wall"] = ratio;
    std::printf("WAITMS(2000, True): cpu %.4f s over wall %.4f s, ratio %.4f\n", meter.cpu(), meter.wall(), ratio);
}
BENCHMARK(BM_WaitMs2000)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return kx::bench::runBenchmarks(argc, argv, kx::bench::Display::OffscreenUnlessSet);
}
