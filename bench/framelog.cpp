// 100,000 frame-log lines appended to a shown command list (the panel's list
// and its view, offscreen) the way a master logs them, with events processed
// between lines; prints the time per line. Processing events costs something
// of its own even when nothing happens (on some virtual machines a microsecond
// and more a pass, most of it the system call that asks for ready descriptors),
// so the same loop also runs over the same shown panel without logging, in
// chunks that take turns with the logged ones; its time per pass and the rest
// (the log's own work) are printed beside the figure, and of the rest the
// share of the automatic saves. The goal is the
// log's own work: 1.5 us a line at most.
#include "ScriptedPrompter.h"
#include "benchCommon.h"
#include "buses/cmdlist/CommandListModel.h"

#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdio>

namespace {

const int kLines = qEnvironmentVariableIsSet("KX_BENCH_LINES") ? qEnvironmentVariableIntValue("KX_BENCH_LINES") : 100000;

void BM_FrameLogAppend(benchmark::State &state) {
    QTemporaryDir dir;
    // Automatic saves less than a second apart meet their own file: answer the
    // overwrite question instead of showing it.
    kx::sim::ScriptedPrompter prompter;
    double perLineUs = 0;
    double bareUs = 0;
    double savesUs = 0;
    for (auto _ : state) {
        QWidget panel;
        auto *layout = new QVBoxLayout(&panel);
        kx::CommandListModel list(FrameLog::Dialect::I2C);
        list.setAutoSaveFolder(dir.path());
        auto *view = new kx::CommandListView(&panel);
        view->setCommandList(&list);
        layout->addWidget(view);
        panel.resize(600, 400);
        panel.show();
        QApplication::processEvents();

        // The bare passes and the logged lines take turns in chunks, so a slower
        // stretch of the machine falls on both figures alike.
        QElapsedTimer t;
        qint64 bareNs = 0;
        qint64 logNs = 0;
        qint64 savesNs = 0;
        const int chunk = 10000;
        for (int done = 0; done < kLines; done += chunk) {
            const int end = std::min(kLines, done + chunk);
            t.start();
            for (int i = done; i < end; ++i)
                QApplication::processEvents();
            bareNs += t.nsecsElapsed();

            t.start();
            for (int i = done; i < end; ++i) {
                // The line that finds the list full saves it first: timed on its own.
                const bool saves = list.count() >= kx::CommandListModel::kMaxLines;
                const qint64 before = saves ? t.nsecsElapsed() : 0;
                if (i % 2 == 0)
                    list.logEntry(FrameLog::kTagTransmit,
                                  FrameLog::i2cTransmitText(i % 1000, "C0", {"81"}, 2, QStringLiteral("GetStatus")));
                else
                    list.logEntry(FrameLog::kTagReceive, FrameLog::receiveText(QStringLiteral("60 12 34")));
                if (saves)
                    savesNs += t.nsecsElapsed() - before;
                QApplication::processEvents();
            }
            // What the lines still owe the view is theirs, not the next bare passes'.
            list.flush();
            QApplication::processEvents();
            logNs += t.nsecsElapsed();
        }
        bareUs = double(bareNs) / 1e3 / kLines;
        perLineUs = double(logNs) / 1e3 / kLines;
        savesUs = double(savesNs) / 1e3 / kLines;
    }
    state.counters["us_per_line"] = perLineUs;
    state.counters["bare_us_per_line"] = bareUs;
    state.counters["saves_us_per_line"] = savesUs;
    std::printf("%d frame-log lines (with automatic saves every 32000): %.2f us per line\n", kLines, perLineUs);
    std::printf("event processing alone: %.2f us per line; the log's own work: %.2f us per line (goal <= 1.5)\n",
                bareUs, perLineUs - bareUs);
    // The automatic saves sync their files to the disk: their share depends on
    // what else the disk is doing.
    std::printf("of the log's own work, the automatic saves (written and synced to disk): %.2f us per line\n",
                savesUs);
}
BENCHMARK(BM_FrameLogAppend)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return kx::bench::runBenchmarks(argc, argv, kx::bench::Display::OffscreenUnlessSet);
}
