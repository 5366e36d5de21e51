// The log interpreter over 100,000 lines: a run with a host that does nothing
// (microseconds per line), a run with wait lines (process CPU over wall time,
// which stays low when the waits sleep instead of spinning), and a save and a
// load of the same log; a run through blocks nested 10,000 deep; and a run
// through 100,000 lines of blocks in other spellings of their keywords.
#include "ScriptedPrompter.h"
#include "SimLogInterpretPanel.h"
#include "benchCommon.h"
#include "clsLogInterpret.h"
#include "core/services/kxGlobals.h"
#include "kxLineListModel.h"
#include "w2tap/LogInterpreter.h"
#include "w2tap/frmLogInterpret.h"

#include <QTemporaryDir>
#include <cstdio>

namespace {

const int kLines = qEnvironmentVariableIsSet("KX_BENCH_LINES") ? qEnvironmentVariableIntValue("KX_BENCH_LINES") : 100000;

// A shown log interpreter holding kLines command lines.
struct Fixture {
    QTemporaryDir dir;
    kx::sim::ScriptedPrompter prompter;
    clsLogInterpret log;
    QString path;

    Fixture() {
        kxGlobals::SetAppPath(dir.path());
        log.Init(false);
        log.Show();
        path = dir.filePath(QStringLiteral("bench.log"));
        QString text = QStringLiteral("[kxLib Log File]\r\n");
        for (int i = 0; i < kLines; ++i)
            text += QStringLiteral("CMD %1 0A FF\r\n").arg(i);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(text.toLatin1());
        f.close();
        frmLogInterpret::of(log)->LoadLogFile(path);
        QApplication::processEvents();
    }
};

void BM_RunWithIdleHost(benchmark::State &state) {
    Fixture fx;
    int commands = 0;
    QObject::connect(&fx.log, &clsLogInterpret::RunCommandRequest, [&](QString &, enumRunStatus &) { ++commands; });
    kx::bench::CpuOverWall meter;
    double perLineUs = 0;
    for (auto _ : state) {
        meter.start();
        QElapsedTimer t;
        t.start();
        fx.log.RunExecution(0, -1);
        perLineUs = double(t.nsecsElapsed()) / 1e3 / kLines;
        meter.stop();
    }
    state.counters["us_per_line"] = perLineUs;
    state.counters["cpu_over_wall"] = meter.ratio();
    std::printf("run of %d lines (%d commands): %.2f us per line, CPU over wall %.2f\n", kLines, commands, perLineUs,
                meter.ratio());
}
BENCHMARK(BM_RunWithIdleHost)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Wait lines between the commands: the waits sleep, so CPU over wall stays low.
void BM_RunWithWaits(benchmark::State &state) {
    Fixture fx;
    frmLogInterpret &w = *frmLogInterpret::of(fx.log);
    w.ClearLog();
    for (int i = 0; i < 100; ++i) {
        w.Entry(QStringLiteral("CMD %1").arg(i));
        w.Entry(QStringLiteral("!WAIT=000010 '[ms]"));
    }
    kx::bench::CpuOverWall meter;
    for (auto _ : state) {
        meter.start();
        fx.log.RunExecution(0, -1);
        meter.stop();
    }
    state.counters["cpu_over_wall"] = meter.ratio();
    std::printf("run of 100 commands with 10 ms waits: %.2f s, CPU over wall %.3f\n", meter.wall(), meter.ratio());
}
BENCHMARK(BM_RunWithWaits)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SaveAndLoad(benchmark::State &state) {
    Fixture fx;
    frmLogInterpret &w = *frmLogInterpret::of(fx.log);
    const QString out = fx.dir.filePath(QStringLiteral("saved.log"));
    double saveMs = 0, loadMs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        bool ok = false;
        w.SaveLogFile(out, ok);
        saveMs = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        w.LoadLogFile(out);
        loadMs = double(t.nsecsElapsed()) / 1e6;
    }
    state.counters["save_ms"] = saveMs;
    state.counters["load_ms"] = loadMs;
    std::printf("%d lines: save %.1f ms, load %.1f ms\n", kLines, saveMs, loadMs);
}
BENCHMARK(BM_SaveAndLoad)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

const int kDepth =
    qEnvironmentVariableIsSet("KX_BENCH_DEPTH") ? qEnvironmentVariableIntValue("KX_BENCH_DEPTH") : 10000;

// One run of a script on the engine alone, with a host that does nothing.
struct EngineRun {
    double ms = 0;
    qint64 scanned = 0;  // lines looked at for block ends
    int commands = 0;    // texts handed to the host
};

EngineRun runEngineAlone(benchmark::State &state, const QStringList &script) {
    kx::sim::ScriptedPrompter prompter;
    kx::sim::SimLogInterpretPanel panel;
    LogInterpreter engine;
    engine.setPanel(&panel);
    EngineRun r;
    QObject::connect(&engine, &LogInterpreter::RunCommandRequest, [&r](QString &, enumRunStatus &) { ++r.commands; });
    for (auto _ : state) {
        engine.model().setLines(script);
        r.commands = 0;
        const qint64 before = engine.repeatLinesScanned();
        QElapsedTimer t;
        t.start();
        engine.ExecuteLog(0, -1);
        r.ms = double(t.nsecsElapsed()) / 1e6;
        r.scanned = engine.repeatLinesScanned() - before;
    }
    state.counters["run_ms"] = r.ms;
    state.counters["lines_scanned"] = double(r.scanned);
    return r;
}

// Blocks nested 10,000 deep, each run once: every REPEAT and END REPEAT finds
// the other end of its block. The engine alone, then with its window shown,
// whose list also redraws each rewritten END REPEAT line.
void BM_NestedRepeatEngine(benchmark::State &state) {
    QStringList script;
    for (int i = 0; i < kDepth; ++i)
        script << QStringLiteral("!REPEAT: 000001");
    script << QStringLiteral("CMD");
    for (int i = 0; i < kDepth; ++i)
        script << QStringLiteral("!END REPEAT");
    const EngineRun r = runEngineAlone(state, script);
    std::printf("engine alone, blocks nested %d deep: run %.1f ms, %lld lines looked at for block ends\n", kDepth, r.ms,
                static_cast<long long>(r.scanned));
}
BENCHMARK(BM_NestedRepeatEngine)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Blocks written "!REPEA" and "!END R", each run twice, over kLines lines: the
// block ends are found in one pass like those of the canonical spelling.
void BM_RepeatSpellings(benchmark::State &state) {
    QStringList script;
    while (script.size() + 3 <= kLines)
        script << QStringLiteral("!REPEA 000002") << QStringLiteral("CMD") << QStringLiteral("!END R");
    const EngineRun r = runEngineAlone(state, script);
    std::printf("%lld lines of blocks spelled !REPEA / !END R: run %.1f ms, %d commands, %lld lines looked at for "
                "block ends\n",
                static_cast<long long>(script.size()), r.ms, r.commands, static_cast<long long>(r.scanned));
}
BENCHMARK(BM_RepeatSpellings)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_NestedRepeat(benchmark::State &state) {
    const int depth = kDepth;
    Fixture fx;
    QString text = QStringLiteral("[kxLib Log File]\r\n");
    for (int i = 0; i < depth; ++i)
        text += QStringLiteral("!REPEAT: 000001\r\n");
    text += QStringLiteral("CMD\r\n");
    for (int i = 0; i < depth; ++i)
        text += QStringLiteral("!END REPEAT\r\n");
    const QString path = fx.dir.filePath(QStringLiteral("nested.log"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text.toLatin1());
    f.close();
    frmLogInterpret &w = *frmLogInterpret::of(fx.log);
    w.LoadLogFile(path);
    double ms = 0;
    qint64 scanned = 0;
    for (auto _ : state) {
        const qint64 before = w.engine().repeatLinesScanned();
        QElapsedTimer t;
        t.start();
        fx.log.RunExecution(0, -1);
        ms = double(t.nsecsElapsed()) / 1e6;
        scanned = w.engine().repeatLinesScanned() - before;
    }
    state.counters["run_ms"] = ms;
    state.counters["lines_scanned"] = double(scanned);
    std::printf("blocks nested %d deep: run %.1f ms, %lld lines looked at for block ends\n", depth, ms,
                static_cast<long long>(scanned));
}
BENCHMARK(BM_NestedRepeat)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return kx::bench::runBenchmarks(argc, argv, kx::bench::Display::OffscreenUnlessSet);
}
