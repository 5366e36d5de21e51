// Time from launching the GUI program to its main window shown, without the
// splash pause, against a minimal MDI window launched the same way: ten
// launches of each in turn, their medians and the median of the pairs' ratios
// (the goal: 3 at most). The program runs
// as a used installation: from a folder of its own, which a first, untimed
// launch fills with the default settings files that every later launch reads.
// Its shut-down, which saves those files again, is timed too.
#include "benchCommon.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Launch {
    double shownMs = -1;     // from the launch to the "shown" report
    double pauseMs = 0;      // the splash pause the program reported
    double shutDownMs = -1;  // from "shown" to "ended", by the program's clock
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
    double pauseStart = -1, shownAt = -1;
    QByteArray pending;
    while (r.shutDownMs < 0 && p.waitForReadyRead(30000)) {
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
            else if (f[1] == "shown") {
                r.shownMs = double(clock.nsecsElapsed()) / 1e6;
                shownAt = f[2].toDouble();
            } else if (f[1] == "ended" && shownAt >= 0) {
                r.shutDownMs = f[2].toDouble() - shownAt;
            }
        }
    }
    p.waitForFinished(30000);
    return r;
}

std::vector<double> g_program, g_minimal, g_programEnd, g_minimalEnd, g_ratio;
int g_settingsFiles = 0;
int g_sections = 0;

// The program copied into a folder of its own, the folder it keeps its
// settings files in, after one launch that left them there.
class Installation {
public:
    Installation() {
        const QString exe = QDir(m_dir.path()).filePath(QStringLiteral("ZEPH-5180x_EvalKit_GUI"));
        if (!QFile::copy(QStringLiteral(KX_GUI_EXE), exe))
            return;
        QFile::setPermissions(exe, QFile::permissions(exe) | QFileDevice::ExeOwner);
        QTemporaryDir lock;
        if (launch(exe, lock.path()).shownMs < 0)
            return;
        const QStringList files = QDir(m_dir.path()).entryList({QStringLiteral(".*_default.kxC")}, QDir::Files | QDir::Hidden);
        g_settingsFiles = int(files.size());
        for (const QString &f : files) {
            QFile file(QDir(m_dir.path()).filePath(f));
            if (file.open(QIODevice::ReadOnly))
                for (const QByteArray &line : file.readAll().split('\n'))
                    g_sections += line.startsWith('[') && !line.startsWith("[kxLib") ? 1 : 0;
        }
        m_exe = exe;
    }
    // Empty when the program could not be set up.
    QString exe() const { return m_exe; }

private:
    QTemporaryDir m_dir;
    QString m_exe;
};

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One launch of each in turn, so that both meet the same load of the machine;
// the ratio is taken pair by pair.
void BM_StartUpProgramAndMinimalMdi(benchmark::State &state) {
    static Installation installed;
    if (installed.exe().isEmpty()) {
        state.SkipWithError("the program could not be installed in a folder of its own");
        return;
    }
    QTemporaryDir lock;
    for (auto _ : state) {
        const Launch p = launch(installed.exe(), lock.path());
        const Launch m = launch(QStringLiteral(KX_MINIMAL_EXE), lock.path());
        if (p.shownMs < 0 || p.shutDownMs < 0 || m.shownMs < 0) {
            state.SkipWithError("a program did not report its window shown and its end");
            return;
        }
        const double ms = p.shownMs - p.pauseMs;
        g_program.push_back(ms);
        g_programEnd.push_back(p.shutDownMs);
        g_minimal.push_back(m.shownMs);
        g_minimalEnd.push_back(m.shutDownMs);
        g_ratio.push_back(ms / m.shownMs);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["program_median_ms"] = median(g_program);
    state.counters["minimal_median_ms"] = median(g_minimal);
    state.counters["shut_down_median_ms"] = median(g_programEnd);
}
BENCHMARK(BM_StartUpProgramAndMinimalMdi)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return kx::bench::runBenchmarks(argc, argv, kx::bench::Display::OffscreenUnlessSet, [] {
        std::printf("Start-up to main window shown, median of %zu launches each, in turn: program %.1f ms (splash "
                    "pause left out; %d default settings files of %d sections present), minimal MDI window %.1f ms; "
                    "ratio, median of the pairs, %.2f (goal <= 3)\n",
                    g_program.size(), median(g_program), g_settingsFiles, g_sections, median(g_minimal),
                    median(g_ratio));
        std::printf("Shut-down from the window shown to the end (settings files saved), median: program %.1f ms, "
                    "minimal MDI window %.1f ms\n",
                    median(g_programEnd), median(g_minimalEnd));
    });
}
