// CPU time spent by a 2 s wait that lets events run, over its wall time. The
// wait sleeps in the event dispatcher, so the ratio should stay near 0.
#include "core/UtiLib.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>

namespace {

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void BM_WaitMs2000(benchmark::State &state) {
    QVariant status = 1;
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        const double c0 = processCpuSeconds();
        t.start();
        UtiLib::WAITMS(2000, true, &status);
        wall += double(t.nsecsElapsed()) / 1e9;
        cpu += processCpuSeconds() - c0;
    }
    const double ratio = wall > 0 ? cpu / wall : 0;
    state.counters["cpu_over_wall"] = ratio;
    std::printf("WAITMS(2000, True): cpu %.4f s over wall %.4f s, ratio %.4f\n", cpu, wall, ratio);
}
BENCHMARK(BM_WaitMs2000)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
