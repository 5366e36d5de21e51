// 200 LIN frames (a master frame and a header with its answer, in turn) through
// a pseudo-terminal to the simulated LIN slave; prints the process CPU time over
// the wall time. Each frame waits for its frame time-out in the event
// dispatcher (the panel's default frame time-out, 50 ms), so apart from the
// calibrated breaks (15 bit times each, busy by design) the ratio stays low.
#include "SimLinSlave.h"
#include "benchCommon.h"
#include "buses/lin/frmLIN.h"
#include "clsLIN.h"

#include <QCheckBox>
#include <QComboBox>
#include <cstdio>

namespace {

void BM_LinFrames200(benchmark::State &state) {
    kx::sim::SimLinSlave slave;
    slave.installOnPort(1);
    slave.setResponse(0x3D, QByteArray("\x11\x22\x33", 3));
    clsLIN lin;
    lin.Init(nullptr, false);
    auto *panel = static_cast<frmLIN *>(lin.F());
    panel->chkSendDummyFrames->setChecked(false);
    panel->cmbPort->setCurrentIndex(1);
    kx::bench::CpuOverWall meter;
    int answered = 0;
    for (auto _ : state) {
        meter.start();
        for (int i = 0; i < 200; ++i) {
            if (i % 2)
                answered += lin.FrameTransferStr(QStringLiteral("3D"), 50, true, int(linSum_Omit)).size() > 2;
            else
                lin.FrameTransferStr(QStringLiteral("3C 01 02 03"), 50, false, int(linSum_Calculate));
        }
        meter.stop();
    }
    const double ratio = meter.ratio();
    state.counters["cpu_over_wall"] = ratio;
    state.counters["answered"] = answered;
    std::printf("200 LIN frames: cpu %.3f s over wall %.3f s, ratio %.4f, headers answered %d\n", meter.cpu(),
                meter.wall(), ratio, answered);
}
BENCHMARK(BM_LinFrames200)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return kx::bench::runBenchmarks(argc, argv, kx::bench::Display::OffscreenUnlessSet);
}
