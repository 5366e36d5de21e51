#pragma once
// What the benchmark programs share: the CPU time of the process against the
// wall time of a measured stretch, and a main that runs the registered
// benchmarks inside a QApplication with a temporary application folder.
#include "core/services/kxGlobals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>
#include <functional>

namespace kx::bench {

inline double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Sums process CPU seconds and wall seconds over the stretches between
// start() and stop(); a ratio near 0 means the waits slept.
class CpuOverWall {
public:
    void start() {
        m_cpu0 = processCpuSeconds();
        m_timer.start();
    }
    void stop() {
        m_wall += double(m_timer.nsecsElapsed()) / 1e9;
        m_cpu += processCpuSeconds() - m_cpu0;
    }
    double cpu() const { return m_cpu; }
    double wall() const { return m_wall; }
    double ratio() const { return m_wall > 0 ? m_cpu / m_wall : 0; }

private:
    QElapsedTimer m_timer;
    double m_cpu0 = 0;
    double m_cpu = 0;
    double m_wall = 0;
};

enum class Display { AsGiven, OffscreenUnlessSet };

// The whole main of a benchmark program; `after` runs once the benchmarks are
// done (e.g. to print a comparison of two of them).
inline int runBenchmarks(int argc, char **argv, Display display = Display::OffscreenUnlessSet,
                         const std::function<void()> &after = {}) {
    if (display == Display::OffscreenUnlessSet && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    // The panels' default files go here, not into the folder the program runs in.
    QTemporaryDir appFolder;
    kxGlobals::SetAppPath(appFolder.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (after)
        after();
    return 0;
}

} // namespace kx::bench
