// The sweeper window in the form table.
#include "FormTable.h"

#include "clsGPIBCore.h"
#include "clsSweeper.h"
#include "colGPIBDevices.h"
#include "sweeper/frmSweeper.h"

#include <QTemporaryDir>
#include <memory>

namespace {

using kx::forms::OpenedForm;

// The window on a deferred core and an empty rack, its results in a folder of
// its own; released in this order.
struct SweeperRig {
    QTemporaryDir folder;
    clsGPIBCore core;
    colGPIBDevices rack;
    clsSweeper sweeper;
};

OpenedForm openSweeper(const QString &) {
    auto rig = std::make_shared<SweeperRig>();
    rig->core.GPIBInit(true, true);
    rig->rack.Init(&rig->core);
    rig->sweeper.SweeperInit(&rig->core, &rig->rack, true, rig->folder.path());
    return {frmSweeper::of(rig->sweeper), rig};
}

[[maybe_unused]] const int rows = kx::forms::addFormRows({
    {QStringLiteral("frmSweeper"), {}, openSweeper},
});

} // namespace
