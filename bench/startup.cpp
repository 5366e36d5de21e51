// Time from launching the GUI program to its main window shown, without the
// splash pause, against a minimal MDI window launched the same way: the median
// of ten launches each, and their ratio.
#include "benchCommon.h"

#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Launch {
    double shownMs = -1;  // from the launch to the "shown" report
    double pauseMs = 0;   // the splash pause the program reported
};

// Launches the program with the start-up report on and reads its phases.
Launch launch(const QString &program, const QString &lockFolder) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KXGUI_STARTUP_REPORT"), QStringLiteral("1"));
    env.insert(QStringLiteral("KXGUI_LOCK_DIR"), lockFolder);
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    p.start(program, {});
    Launch r;
    double pauseStart = -1;
    QByteArray pending;
    while (r.shownMs < 0 && p.waitForReadyRead(30000)) {
        pending += p.readAllStandardError();
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> f = pending.left(nl).trimmed().split(' ');
            pending.remove(0, nl + 1);
            if (f.size() != 3 || f[0] != "kxgui-startup")
                continue;
            if (f[1] == "pause")
                pauseStart = f[2].toDouble();
            else if (f[1] == "loaded" && pauseStart >= 0)
                r.pauseMs = f[2].toDouble() - pauseStart;
            else if (f[1] == "shown")
                r.shownMs = double(clock.nsecsElapsed()) / 1e6;
        }
    }
    p.waitForFinished(30000);
    return r;
}

std::vector<double> g_program, g_minimal;

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void measure(benchmark::State &state, const char *program, std::vector<double> &times) {
    QTemporaryDir lock;
    for (auto _ : state) {
        const Launch l = launch(QString::fromLocal8Bit(program), lock.path());
        if (l.shownMs < 0) {
            state.SkipWithError("the program did not report its window shown");
            return;
        }
        const double ms = l.shownMs - l.pauseMs;
        times.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["median_ms"] = median(times);
}

void BM_StartUpProgram(benchmark::State &state) { measure(state, KX_GUI_EXE, g_program); }
void BM_StartUpMinimalMdi(benchmark::State &state) { measure(state, KX_MINIMAL_EXE, g_minimal); }

BENCHMARK(BM_StartUpProgram)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpMinimalMdi)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return kx::bench::runBenchmarks(argc, argv, kx::bench::Display::OffscreenUnlessSet, [] {
        const double program = median(g_program), minimal = median(g_minimal);
        std::printf("Start-up to main window shown, median of %zu and %zu launches: program %.1f ms (splash pause "
                    "left out), minimal MDI window %.1f ms, ratio %.2f\n",
                    g_program.size(), g_minimal.size(), program, minimal, minimal > 0 ? program / minimal : 0.0);
    });
}
