// The I2C commander's command log: a 10,000-line log replayed by the player to
// the simulated chip through the real I2C master, once with recorded pauses of
// a few milliseconds (CPU time over wall time: the waits must sleep) and once
// without pauses (microseconds per line); and a 32,000-line file loaded into
// the log (microseconds per line).
#include "CommandFiles.h"
#include "CommandLogTools.h"
#include "RunHaltCtrl.h"
#include "ScriptedPrompter.h"
#include "Sim5180xChip.h"
#include "benchCommon.h"
#include "clsI2C.h"
#include "frmM801Commands.h"
#include "kxTextFile.h"

#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

const int kReplayLines = qEnvironmentVariableIsSet("KX_BENCH_LINES") ? qEnvironmentVariableIntValue("KX_BENCH_LINES")
                                                                     : 10000;
constexpr int kFileLines = 32000;

// A commander on a master whose pins drive the simulated chip.
struct Bench {
    QTemporaryDir dir;
    kx::sim::ScriptedPrompter prompter;
    clsI2C master;
    kx::sim::Sim5180xChip chip{kx::sim::Sim5180xChip::ZEPH51804, 0, false};
    kxgui::frmM801Commands window;
    Bench() {
        master.Init();
        chip.attach(master);
        window.Init(&master, nullptr, nullptr, nullptr);
        window.show();
        QApplication::processEvents();
    }
};

// Frame lines with their answers, as a session logs them.
QStringList sessionLog(int lines, int pauseMs) {
    QStringList log;
    const QString ms = FrameLog::msField(pauseMs);
    while (log.size() < lines) {
        log << "T<:" + ms + ":C0 85:0 'HardStop";
        log << "T<:" + ms + ":C0 81:8 'GetFullStatus";
        log << "R>:      :C1 60 00 00 00 00 00 FF 00";
    }
    return log.mid(0, lines);
}

void replay(benchmark::State &state, int pauseMs) {
    Bench b;
    kx::bench::CpuOverWall load;
    double usPerLine = 0;
    for (auto _ : state) {
        b.window.logModel().setLines(sessionLog(kReplayLines, pauseMs));
        b.window.logModel().setCursor(0);
        load.start();
        b.window.logTools().player().runEvent();
        load.stop();
        usPerLine = load.wall() * 1e6 / kReplayLines;
    }
    state.counters["us_per_line"] = usPerLine;
    state.counters["cpu_over_wall"] = load.ratio();
    std::printf("%d lines replayed with %d ms pauses: %.1f us per line, CPU %.2f s over wall %.2f s (%.3f)\n",
                kReplayLines, pauseMs, usPerLine, load.cpu(), load.wall(), load.ratio());
}

void BM_ReplayWithPauses(benchmark::State &state) { replay(state, 2); }
BENCHMARK(BM_ReplayWithPauses)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ReplayWithoutPauses(benchmark::State &state) { replay(state, 0); }
BENCHMARK(BM_ReplayWithoutPauses)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LoadFile(benchmark::State &state) {
    Bench b;
    const QString path = b.dir.filePath("session.I2C");
    kx::writeAnsiFileAtomic(path, kxgui::cmdfile::fileText(kxgui::CommanderDialect::I2C, sessionLog(kFileLines, 12),
                                                           false, kxgui::cmdfile::headerDateText()));
    double usPerLine = 0;
    for (auto _ : state) {
        b.window.logTools().resetLog();
        QElapsedTimer t;
        t.start();
        b.window.logTools().LoadLogFile(path);
        b.window.logModel().flush();
        QApplication::processEvents();
        usPerLine = double(t.nsecsElapsed()) / 1e3 / kFileLines;
    }
    state.counters["us_per_line"] = usPerLine;
    std::printf("%d-line file loaded: %.2f us per line\n", kFileLines, usPerLine);
}
BENCHMARK(BM_LoadFile)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return kx::bench::runBenchmarks(argc, argv, kx::bench::Display::OffscreenUnlessSet);
}
