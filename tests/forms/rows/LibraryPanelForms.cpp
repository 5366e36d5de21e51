// The library's pattern sender in the form table.
#include "FormTable.h"

#include "LptRegisterFile.h"
#include "clsLPT.h"
#include "clsWaveGen.h"
#include "sweeper/frmWaveGenControl.h"

#include <memory>

namespace {

using kx::forms::OpenedForm;

// The window on a port of the simulated register file, released in this order.
struct WaveGenRig {
    kx::sim::LptRegisterFile port;
    clsLPT lpt;
    clsWaveGen gen;
};

OpenedForm openWaveGen(const QString &) {
    auto rig = std::make_shared<WaveGenRig>();
    rig->lpt.Init(port2_LPT1);
    rig->gen.Init(&rig->lpt);
    rig->gen.Show();
    return {frmWaveGenControl::of(rig->gen), rig};
}

[[maybe_unused]] const int rows = kx::forms::addFormRows({
    {QStringLiteral("frmWaveGenControl"), {}, openWaveGen},
});

} // namespace
