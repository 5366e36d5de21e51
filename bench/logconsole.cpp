// 100,000 lines through GlobalLogEntry into the shown log console, with events
// processed between lines as during a replay, against a plain QListWidget that
// selects its newest line after every append (10,000 lines are enough for it).
#include "benchCommon.h"
#include "core/services/GlobalLogEntry.h"
#include "core/windows/frmWinQuillCC.h"
#include "kxLineListModel.h"

#include <QListWidget>
#include <cstdio>

namespace {

// Nanoseconds per line from the last iteration of each benchmark, kept at file scope because the
// closing report in main runs after both have returned. Zero means that benchmark did not run, for
// example because a filter left it out.
double g_consoleNsPerLine = 0;
double g_baselineNsPerLine = 0;

void BM_ConsoleGlobalLogEntry(benchmark::State &state) {
    const int lines = int(state.range(0));
    kx::LogConsole &console = kx::logConsole();
    console.setLogEnabled(true);
    console.window(true)->show();
    for (auto _ : state) {
        // Emptied before the timer starts, so clearing earlier lines is not charged to the new
        // ones.
        console.window()->lines().clear();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < lines; ++i) {
            GlobalLogEntry(QStringLiteral("T<:000012:C0 81 00:2 'line %1").arg(i));
            QCoreApplication::processEvents();
        }
        // Still inside the timed stretch: work put off until after the last line counts towards
        // the figure.
        console.window()->lines().flush();
        QCoreApplication::processEvents();
        g_consoleNsPerLine = double(t.nsecsElapsed()) / lines;
    }
    const kx::frmWinQuillCC *w = console.window();
    state.counters["ns_per_line"] = g_consoleNsPerLine;
    state.counters["lines_kept"] = w->lines().count();
    state.counters["selected_row"] = w->ccConsole()->currentRow();
}
BENCHMARK(BM_ConsoleGlobalLogEntry)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_QListWidgetBaseline(benchmark::State &state) {
    const int lines = int(state.range(0));
    QListWidget list;
    list.resize(531, 277);
    list.show();
    for (auto _ : state) {
        list.clear();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < lines; ++i) {
            // Checked before the append, so the list levels off at 5001 rows: at i = 5001 it holds
            // 5001, drops to 5000 and grows back. takeItem gives up ownership, hence the delete.
            if (list.count() > 5000)
                delete list.takeItem(0);
            list.addItem(QStringLiteral("T<:000012:C0 81 00:2 'line %1").arg(i));
            list.setCurrentRow(list.count() - 1);
            QCoreApplication::processEvents();
        }
        // An average per line, so 10,000 lines here compare with 100,000 in the console run.
        g_baselineNsPerLine = double(t.nsecsElapsed()) / lines;
    }
    state.counters["ns_per_line"] = g_baselineNsPerLine;
}
BENCHMARK(BM_QListWidgetBaseline)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return kx::bench::runBenchmarks(argc, argv, kx::bench::Display::OffscreenUnlessSet, [] {
        // Needs both figures, which also keeps the division from meeting a zero. A quotient above
        // 1 means the console took less time per line.
        if (g_consoleNsPerLine > 0 && g_baselineNsPerLine > 0)
            std::printf(
                "log console: %.1f us per line; QListWidget baseline: %.1f us per line; baseline / console = %.1f\n",
                g_consoleNsPerLine / 1000, g_baselineNsPerLine / 1000, g_baselineNsPerLine / g_consoleNsPerLine);
    });
}
