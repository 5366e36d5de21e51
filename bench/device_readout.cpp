// Ten device panels on Auto Readout every 500 ms against simulated meters that
// answer after 20 ms, for 20 s on the real clock: the process's CPU time over
// the wall time. The timers, the core's waits and the device code sleep
// between readings, so the ratio should stay at 0.05 or below.
#include "benchCommon.h"

#include "SimGpibBus.h"
#include "SimGpibInstruments.h"
#include "clsDevice.h"
#include "clsGPIBCore.h"
#include "colGPIBDevices.h"
#include "core/windows/frmWinQuillCC.h"

#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kDevices = 10;
constexpr int kPeriodMs = 500;
constexpr int kRunMs = 20000;

void BM_TenPanelsOnAutoReadout(benchmark::State &state) {
    kx::logConsole().setLogEnabled(false);
    kx::sim::SimGpibBus bus;
    std::vector<std::unique_ptr<kx::sim::SimDmm>> meters;
    for (int adr = 1; adr <= kDevices; ++adr) {
        meters.push_back(std::make_unique<kx::sim::SimDmm>(bus, adr));
        meters.back()->setReadings({"1.25"});
        meters.back()->setResponseMs(20);
    }
    clsGPIBCore core;
    core.GPIBInit();
    colGPIBDevices rack;
    rack.Init(&core);
    int reports = 0;
    QObject::connect(&rack, &colGPIBDevices::NewValue, &rack, [&] { ++reports; });
    for (int adr = 1; adr <= kDevices; ++adr) {
        clsDevice *d = rack.Add(&core, mod_Voltmeter, QStringLiteral("V%1").arg(adr), qint16(adr));
        d->setAutoReadOutPeriod(kPeriodMs);
        d->setAutoReadOutEnabled(true);
    }

    kx::bench::CpuOverWall meter;
    for (auto _ : state) {
        QEventLoop loop;
        QTimer::singleShot(kRunMs, &loop, &QEventLoop::quit);
        meter.start();
        loop.exec();
        meter.stop();
    }
    for (clsDevice *d : rack.NewEnum())
        d->setAutoReadOutEnabled(false);
    const double ratio = meter.ratio();
    state.counters["cpu_over_wall"] = ratio;
    state.counters["new_values"] = reports;
    std::printf("%d panels every %d ms for %d s: %d NewValue reports, cpu %.3f s over wall %.3f s, ratio %.4f (goal <= 0.05)\n",
                kDevices, kPeriodMs, kRunMs / 1000, reports, meter.cpu(), meter.wall(), ratio);
}
BENCHMARK(BM_TenPanelsOnAutoReadout)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return kx::bench::runBenchmarks(argc, argv, kx::bench::Display::OffscreenUnlessSet);
}
