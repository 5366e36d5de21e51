// Any file as the sweeper window's settings file: its controls and its grid
// section, whose lines may only name columns of the results table. The window
// lives for the whole run; its table is recreated after every input.
// Grow: fuzz/seeds/sweeper_settings/lines.kxC 32800 lines
// MaxLen: 36864
#include "kxFuzz.h"

#include "clsGPIBCore.h"
#include "clsSaveLoadSettings.h"
#include "clsSweeper.h"
#include "colGPIBDevices.h"
#include "sweeper/clsSweepResults.h"
#include "sweeper/frmSweeper.h"

#include <QFileInfo>

namespace {

struct Rig {
    clsGPIBCore core;
    colGPIBDevices rack;
    clsSweeper sweeper;
    frmSweeper *window = nullptr;

    explicit Rig(const QString &folder) {
        core.GPIBInit(true, true);  // deferred: nothing is sent
        rack.Init(&core);
        sweeper.SweeperInit(&core, &rack, false, folder);
        window = frmSweeper::of(sweeper);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString path = kx::fuzz::inputFile(data, size, QStringLiteral("frmSweeper_input.kxC"));
    static Rig *rig = new Rig(QFileInfo(path).path());
    if (rig->window && rig->window->SaveLoadSett() && rig->window->Results()) {
        rig->window->SaveLoadSett()->LoadItems(path, false);
        rig->window->Results()->CreateResultsTable();
    }
    kx::fuzz::resetPrompter();
    return 0;
}
