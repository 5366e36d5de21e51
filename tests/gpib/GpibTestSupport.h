#pragma once
// A GPIB core over the simulated bus, with the log console switched on so the
// core's lines can be compared.
#include "QtPrinters.h"
#include "kxConsoleLines.h"
#include "kxTestFixture.h"

#include "SimGpibBus.h"
#include "clsGPIBCore.h"
#include "core/windows/frmWinQuillCC.h"

#include <memory>

namespace kx::test {

class GpibTest : public KxTest {
protected:
    void SetUp() override {
        logConsole().setLogEnabled(true);
        logConsole().unloadWindow();
        processEvents();
    }
    void TearDown() override {
        core.reset();
        logConsole().setLogEnabled(false);
        logConsole().unloadWindow();
        processEvents();
    }

    static QStringList log() { return consoleLines(); }
    static void clearLog() { clearConsoleLines(); }
    // Initialises the core on one back end: the layers before it are missing.
    void initOn(enumGPIBSupportType type) {
        if (type != typGPIB_NI)
            bus.failLoad(sim::SimGpibBus::Layer::NI, errFileNotFound);
        if (type == typGPIB_Win9x)
            bus.failLoad(sim::SimGpibBus::Layer::VISA, errFileNotFound);
        core->GPIBInit();
        ASSERT_EQ(core->SupportType(), type);
        ASSERT_TRUE(core->Initialised());
        bus.clearCalls();
        clearLog();
    }

    sim::SimGpibBus bus;  // before the core: it outlives it
    std::unique_ptr<clsGPIBCore> core = std::make_unique<clsGPIBCore>();
};

} // namespace kx::test
