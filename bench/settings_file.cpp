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
#include <string>
#include <vector>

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
    double loadUsPerSection = 1e300;
    double saveUsPerSection = 1e300;
    double saveFixedUs = 1e300;  // a save of the window without controls
};
constexpr int kSizes[] = {10, 100, 1000};
std::map<int, Figures> g_figures;

// One file size: its window, its settings and where its files go.
class Case {
public:
    Case(int sections, const QString &folder)
        : m_sections(sections), m_path(QDir(folder).filePath(QStringLiteral("frmBench%1.kxC").arg(sections))),
          m_emptyPath(QDir(folder).filePath(QStringLiteral("frmEmpty%1.kxC").arg(sections))),
          m_form(makeForm(sections)), m_emptyForm(makeForm(0)) {
        m_settings.Init(m_form.get());
        m_emptySettings.Init(m_emptyForm.get());
    }

    // One round of saves and loads; the best time of each kind is kept.
    bool measure(Figures &best) {
        // Enough rounds that the small files are timed over as many sections as the large.
        const int rounds = std::max(3, 3000 / m_sections);
        const int emptyRounds = std::max(rounds, 100);
        bool ok = true;
        QElapsedTimer t;
        t.start();
        for (int r = 0; r < emptyRounds; ++r)
            ok &= m_emptySettings.SaveItems(m_emptyPath) == 0;
        best.saveFixedUs = std::min(best.saveFixedUs, double(t.nsecsElapsed()) / 1e3 / emptyRounds);
        t.restart();
        for (int r = 0; r < rounds; ++r)
            ok &= m_settings.SaveItems(m_path) == 0;
        best.saveUsPerSection = std::min(best.saveUsPerSection, double(t.nsecsElapsed()) / 1e3 / rounds / m_sections);
        t.restart();
        for (int r = 0; r < rounds; ++r)
            ok &= m_settings.LoadItems(m_path, false) == 0;
        best.loadUsPerSection = std::min(best.loadUsPerSection, double(t.nsecsElapsed()) / 1e3 / rounds / m_sections);
        return ok;
    }

private:
    int m_sections;
    QString m_path, m_emptyPath;
    std::unique_ptr<QWidget> m_form, m_emptyForm;
    clsSaveLoadSettings m_settings, m_emptySettings;
};

// The sizes take turns, round after round, so a stretch in which the whole
// machine runs slower falls on all of them alike instead of on one size.
void BM_SettingsFile(benchmark::State &state) {
    QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/kxbench-XXXXXX")
                                                               : QDir::tempPath() + QStringLiteral("/kxbench-XXXXXX"));
    std::vector<std::unique_ptr<Case>> cases;
    for (const int sections : kSizes)
        cases.push_back(std::make_unique<Case>(sections, dir.path()));
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round)
            for (std::size_t i = 0; i < cases.size(); ++i)
                if (!cases[i]->measure(g_figures[kSizes[i]]))
                    state.SkipWithError("a file was not saved or not loaded");
    }
    for (const auto &[sections, f] : g_figures) {
        const std::string n = std::to_string(sections);
        state.counters["load_us_per_section_" + n] = f.loadUsPerSection;
        state.counters["save_us_per_section_" + n] = f.saveUsPerSection;
        state.counters["save_fixed_us_" + n] = f.saveFixedUs;
    }
}
BENCHMARK(BM_SettingsFile)->Iterations(1)->Unit(benchmark::kMillisecond);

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
