// The library's main panel and pattern sender in the form table.
#include "FormTable.h"

#include "LptRegisterFile.h"
#include "SimGpibBus.h"
#include "clsLPT.h"
#include "clsWaveGen.h"
#include "clskxLib.h"
#include "sweeper/frmWaveGenControl.h"

#include <QWidget>
#include <memory>

namespace {

using kx::forms::OpenedForm;

// The simulated port and bus, shared by every window open at one time (a form
// opened twice must not put the real drivers back under the first).
struct Sims {
    kx::sim::LptRegisterFile port;
    kx::sim::SimGpibBus bus;
};

std::shared_ptr<Sims> sims() {
    static std::weak_ptr<Sims> shared;
    std::shared_ptr<Sims> s = shared.lock();
    if (!s)
        shared = s = std::make_shared<Sims>();
    return s;
}

// Released in reverse order: the window's owner before the port and the sims.
struct WaveGenRig {
    std::shared_ptr<Sims> sims = ::sims();
    clsLPT lpt;
    clsWaveGen gen;
};

struct PanelRig {
    std::shared_ptr<Sims> sims = ::sims();
    QWidget host;
    clskxLib lib;
};

OpenedForm openWaveGen(const QString &) {
    auto rig = std::make_shared<WaveGenRig>();
    rig->lpt.Init(port2_LPT1);
    rig->gen.Init(&rig->lpt);
    rig->gen.Show();
    return {frmWaveGenControl::of(rig->gen), rig};
}

OpenedForm openMainPanel(const QString &) {
    auto rig = std::make_shared<PanelRig>();
    rig->lib.Show(&rig->host);
    return {rig->lib.MainForm(), rig};
}

[[maybe_unused]] const int rows = kx::forms::addFormRows({
    {QStringLiteral("frmWaveGenControl"), {}, openWaveGen},
    {QStringLiteral("frmkxMain"), {}, openMainPanel},
});

} // namespace
