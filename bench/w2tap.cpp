// W2TAP frames through clsLPT on the register-file port with the simulated
// target on its pins: clock pulses and bits per second, without and with a
// WGL recording open.
#include "LptRegisterFile.h"
#include "ScriptedPrompter.h"
#include "SimW2TAPTarget.h"
#include "benchCommon.h"
#include "clsLPT.h"
#include "core/services/kxGlobals.h"
#include "w2tap/clsW2TAPhw.h"

#include <QTemporaryDir>
#include <cstdio>

namespace {

// Sets up the simulated port and target, then times 200 rounds of one address write, one data
// write and one data read. The folder is declared first and so removed last, after the objects
// that may use it.
void runFrames(benchmark::State &state, bool recording) {
    QTemporaryDir dir;
    kx::sim::ScriptedPrompter prompter;
    kxGlobals::SetAppPath(dir.path());
    kx::sim::LptRegisterFile port;
    kx::sim::SimW2TAPTarget target;
    clsLPT lpt;
    lpt.Init(port2_LPT1);
    target.attach(port);
    // The same 64 bytes as in data and in the DataWrite and DataRead calls; change them together.
    target.setDataBytes(64);
    clsW2TAPhw hw;
    hw.Init(&lpt);
    if (recording)
        hw.OpenWGLFile(dir.filePath(QStringLiteral("bench.wgl")), QString());
    QByteArray data(64, '\x5A');
    const int frames = 200;
    for (auto _ : state) {
        // Emptied before t starts, so this work stays out of the per-second figures.
        port.clearTrace();
        target.clearRecord();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < frames; ++i) {
            hw.AddrWrite(quint8(i));
            hw.DataWrite({1, 1}, 64, data);
            hw.DataRead({1, 1}, 64, data);
        }
        const double s = double(t.nsecsElapsed()) / 1e9;
        const double pulses = target.pulses();
        // A round carries 8 address bits and 64 * 8 data bits each way, 1,032 in all, so 200
        // rounds make 206,400 bits.
        const double bits = frames * (8.0 + 2 * 64 * 8.0);
        state.counters["pulses_per_s"] = pulses / s;
        state.counters["bits_per_s"] = bits / s;
        std::printf("%s: %.0f clock pulses per second, %.0f address and data bits per second\n",
                    recording ? "with a recording" : "without a recording", pulses / s, bits / s);
    }
    // Closed after the loop, so finishing the recording is not in the figures, and before dir
    // deletes the folder.
    if (recording)
        hw.CloseWGLFile();
}

void BM_Frames(benchmark::State &state) { runFrames(state, false); }
void BM_FramesRecorded(benchmark::State &state) { runFrames(state, true); }
BENCHMARK(BM_Frames)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramesRecorded)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return kx::bench::runBenchmarks(argc, argv, kx::bench::Display::OffscreenUnlessSet);
}
