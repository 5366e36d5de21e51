// Reading and writing form settings files of 10, 100 and 1,000 sections: a
// window with that many controls (check boxes, control-array members, one-line
// and multi-line text boxes, lists with item data, labels, menu items) saved by
// SaveItems and read back by LoadItems. Prints the time per section of each
// size and the largest over the smallest; the goal is linear time, a ratio of 2
// at most, for the reader and the writer alike. The files live in memory
// (/dev/shm where there is one): the flush to disk that ends every save costs
// the same for any size and would hide the writer's own time. So would the
// rest of a save's fixed cost (the temporary file, its link and rename, some
// twenty system calls) in a file of 10 sections: the writer's ratio is taken
// over the time per section beyond that of saving a window without controls,
// timed beside each size; the plain figures are printed too.
#include "benchCommon.h"
#include "clsSaveLoadSettings.h"
#include "kxControls.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace {

// A window of n controls, each a section of its own, under a few nested
// widgets as real panels have them.
std::unique_ptr<QWidget> makeForm(int n) {
    auto form = std::make_unique<QWidget>();
    kx::markForm(form.get(), QStringLiteral("frmBench"));
    form->setWindowTitle(QStringLiteral("Bench form"));
    QWidget *parent = form.get();
    for (int i = 0; i < n; ++i) {
        if (i % 50 == 0) {
            parent = new QWidget(form.get());
            parent->setObjectName(QStringLiteral("fra%1").arg(i / 50));
        }
        const QString tag = QString::number(i);
        switch (i % 7) {
        case 0: {
            auto *c = kx::named(new QCheckBox(QStringLiteral("Bit ") + tag, parent), QStringLiteral("chkBit"), i);
            c->setChecked(i % 2);
            c->setToolTip(QStringLiteral("bit ") + tag);
            break;
        }
        case 1:
            kx::named(new QLineEdit(QStringLiteral("0x") + tag, parent), QStringLiteral("txtValue") + tag);
            break;
        case 2: {
            auto *c = kx::named(new QComboBox(parent), QStringLiteral("cmbMode") + tag);
            for (int k = 0; k < 4; ++k)
                c->addItem(QStringLiteral("mode %1").arg(k), k * 10);
            c->setCurrentIndex(i % 4);
            break;
        }
        case 3:
            kx::named(new QLabel(QStringLiteral("Label ") + tag, parent), QStringLiteral("lblField") + tag);
            break;
        case 4: {
            auto *l = kx::named(new QListWidget(parent), QStringLiteral("lstLog") + tag);
            l->addItems({QStringLiteral("one"), QStringLiteral("two")});
            break;
        }
        case 5:
            kx::named(new QPlainTextEdit(QStringLiteral("line 1\nline 2"), parent), QStringLiteral("txtNotes") + tag);
            break;
        default: {
            auto *a = kx::named(new QAction(QStringLiteral("&Item ") + tag, parent), QStringLiteral("mnuItem"), i);
            a->setCheckable(true);
            a->setChecked(i % 3 == 0);
            break;
        }
        }
    }
    return form;
}

struct Figures {
    double loadUsPerSection = 0;
    double saveUsPerSection = 0;
    double saveFixedUs = 0;  // a save of the window without controls
};
std::map<int, Figures> g_figures;

void BM_SettingsFile(benchmark::State &state) {
    const int sections = int(state.range(0));
    QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/kxbench-XXXXXX")
                                                               : QDir::tempPath() + QStringLiteral("/kxbench-XXXXXX"));
    const QString path = QDir(dir.path()).filePath(QStringLiteral("frmBench.kxC"));
    const QString emptyPath = QDir(dir.path()).filePath(QStringLiteral("frmEmpty.kxC"));
    auto form = makeForm(sections);
    clsSaveLoadSettings settings;
    settings.Init(form.get());
    auto emptyForm = makeForm(0);
    clsSaveLoadSettings emptySettings;
    emptySettings.Init(emptyForm.get());
    // Enough rounds that the small files are timed over as many sections as the large.
    const int rounds = std::max(3, 3000 / sections);
    double bestLoad = 1e300, bestSave = 1e300, bestFixed = 1e300;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const int emptyRounds = std::max(rounds, 100);
        for (int r = 0; r < emptyRounds; ++r)
            if (emptySettings.SaveItems(emptyPath) != 0)
                state.SkipWithError("the file was not saved");
        bestFixed = std::min(bestFixed, double(t.nsecsElapsed()) / 1e3 / emptyRounds);
        t.restart();
        for (int r = 0; r < rounds; ++r)
            if (settings.SaveItems(path) != 0)
                state.SkipWithError("the file was not saved");
        bestSave = std::min(bestSave, double(t.nsecsElapsed()) / 1e3 / rounds / sections);
        t.restart();
        for (int r = 0; r < rounds; ++r)
            if (settings.LoadItems(path, false) != 0)
                state.SkipWithError("the file was not loaded");
        bestLoad = std::min(bestLoad, double(t.nsecsElapsed()) / 1e3 / rounds / sections);
    }
    g_figures[sections] = {bestLoad, bestSave, bestFixed};
    state.counters["load_us_per_section"] = bestLoad;
    state.counters["save_us_per_section"] = bestSave;
    state.counters["save_fixed_us"] = bestFixed;
}
BENCHMARK(BM_SettingsFile)->Arg(10)->Arg(100)->Arg(1000)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return kx::bench::runBenchmarks(argc, argv, kx::bench::Display::OffscreenUnlessSet, [] {
        if (g_figures.empty())
            return;
        double loadMin = 1e300, loadMax = 0, saveMin = 1e300, saveMax = 0, netMin = 1e300, netMax = 0;
        for (const auto &[sections, f] : g_figures) {
            const double net = f.saveUsPerSection - f.saveFixedUs / sections;
            std::printf("%5d sections: read %.2f us per section, write %.2f us per section (%.2f beyond the "
                        "%.1f us of a save without controls)\n",
                        sections, f.loadUsPerSection, f.saveUsPerSection, net, f.saveFixedUs);
            loadMin = std::min(loadMin, f.loadUsPerSection);
            loadMax = std::max(loadMax, f.loadUsPerSection);
            saveMin = std::min(saveMin, f.saveUsPerSection);
            saveMax = std::max(saveMax, f.saveUsPerSection);
            netMin = std::min(netMin, net);
            netMax = std::max(netMax, net);
        }
        std::printf("time per section, largest over smallest: read %.2f, write beyond a save's fixed cost %.2f "
                    "(goal <= 2 for both); write with it %.2f\n",
                    loadMax / loadMin, netMax / netMin, saveMax / saveMin);
    });
}
