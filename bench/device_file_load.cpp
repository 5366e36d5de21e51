// Loading a device file of 10, 100 and 1,000 meters of one unit into an empty
// rack: every device's feedback-meter menu lists every other one, so a menu
// that is rebuilt or grown entry by entry makes the load quadratic or worse.
// Prints the time per device of each size and the ratio of the largest to the
// smallest; a load in linear time keeps that ratio near 1.
#include "benchCommon.h"

#include "ScriptedPrompter.h"
#include "SimGpibBus.h"
#include "clsGPIBCore.h"
#include "colGPIBDevices.h"
#include "core/windows/frmWinQuillCC.h"
#include "kxTextFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <cstdio>

namespace {

QMap<int, double> &secondsPerDevice() {
    static QMap<int, double> m;
    return m;
}

QString deviceFile(const QString &folder, int devices) {
    QString text = QStringLiteral("\"[kxLib Device Configuration]:1.2.2024\"\r\n\"[DESCRIPTION]:Bench\"\r\n"
                                  "\"[DATA]:\"\r\n");
    for (int i = 1; i <= devices; ++i)
        text += QStringLiteral("\"[BEGIN DEVICE]\"\r\n\"V%1\",\"Meter %1\",0,0,%2,0,0,#FALSE#,#FALSE#,#FALSE#,#FALSE#,"
                               "0,#FALSE#,\"Nothing\",\"Nothing\",\"Nothing\",\"Nothing\",#FALSE#,#FALSE#,0\r\n"
                               "\"[BEGIN OPTIONS]\"\r\n\"[END OPTIONS]\"\r\n\"[END DEVICE]\"\r\n")
                    .arg(i)
                    .arg(1 + i % 30);
    const QString path = folder + QStringLiteral("/bench%1.kxD").arg(devices);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(kx::toAnsi(text));
    return path;
}

void BM_LoadDeviceFile(benchmark::State &state) {
    const int devices = int(state.range(0));
    kx::logConsole().setLogEnabled(false);
    kx::sim::ScriptedPrompter prompter;
    kx::sim::SimGpibBus bus;
    for (int adr = 1; adr <= 30; ++adr)
        bus.instrument(adr);
    clsGPIBCore core;
    core.GPIBInit();
    QTemporaryDir folder;
    const QString path = deviceFile(folder.path(), devices);
    double total = 0;
    int loads = 0;
    for (auto _ : state) {
        colGPIBDevices rack;
        rack.Init(&core);
        QElapsedTimer timer;
        timer.start();
        rack.LoadDevices(path);
        total += double(timer.nsecsElapsed()) / 1e9;
        ++loads;
        state.PauseTiming();
        if (rack.Count() != devices)
            state.SkipWithError("the file did not load whole");
        while (rack.Count() > 0)
            rack.Remove(1);
        for (int i = 0; i < 2; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    const double perDevice = loads > 0 ? total / loads / devices : 0;
    secondsPerDevice()[devices] = perDevice;
    state.counters["ms_per_device"] = perDevice * 1000;
}
BENCHMARK(BM_LoadDeviceFile)->Arg(10)->Arg(100)->Arg(1000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void report() {
    const QMap<int, double> &m = secondsPerDevice();
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        std::printf("%5d devices: %.3f ms per device\n", it.key(), it.value() * 1000);
    if (m.contains(10) && m.contains(1000) && m.value(10) > 0)
        std::printf("time per device, 1000 over 10 devices: %.2f (linear load: near 1)\n", m.value(1000) / m.value(10));
}

} // namespace

int main(int argc, char **argv) {
    return kx::bench::runBenchmarks(argc, argv, kx::bench::Display::OffscreenUnlessSet, report);
}
