// The instrument device panel in the form table, in each of its modes and with
// its range editor.
#include "FormTable.h"

#include "clsDevice.h"
#include "gpib/panel/frmDevice.h"

#include <memory>

namespace {

using kx::forms::OpenedForm;

// Adds the frmDevice panel to the form table, one mode for each entry of kModes plus the range
// editor. The table serves twice: modeNames offers its names, and openDevice looks the chosen name
// up again to get the mode, type and units for a new clsDevice. The panel shown is the one that
// device returns from Form(), so the two travel together in the OpenedForm.
struct ModeCase {
    const char *name;
    enumMode mode;
    enumSupportedDevices type;
    enumUnits units;
};

// Each mode on a device type that offers it.
const ModeCase kModes[] = {
    {"V meter", mod_Voltmeter, dev_Generic, units_DC},
    {"A meter", mod_Ammeter, dev_Generic, units_AC},
    {"Generic meter", mod_GenericMeter, dev_Auxiliary, units_DC},
    {"P meter", mod_Pmeter, dev_NRVD, units_PowerW},
    {"T meter", mod_ThermoMeter, dev_TS2500, units_T},
    {"V generator", mod_GeneratorV, dev_Generic, units_DC},
    {"I generator", mod_GeneratorI, dev_Keithley2400, units_DC},
    {"Generic generator", mod_BinValueGenerator, dev_Auxiliary, units_DC},
    {"f generator", mod_GeneratorF, dev_SMT, units_Freq},
    {"P generator", mod_generatorP, dev_SMT, units_PowerdB},
    {"T generator", mod_ThermoGenerator, dev_TP04310A, units_T},
    {"Stop watch", mod_StopWatch, dev_Auxiliary, units_DC},
    {"GPIB Direct Read", mod_GPIBDirectMeter, dev_Auxiliary, units_DC},
    {"Switch unit", mod_SwitchUnit, dev_SWITCH, units_DC},
    {"T-streamer direct", mod_TstreamerDirect, dev_TP042AKelpo, units_T},
    {"GPIB Direct Write", mod_GPIBDirectGenerator, dev_Auxiliary, units_DC},
};

// The range editor has no entry in kModes, so its name is appended here and openDevice tests for
// it by the same text.
QStringList modeNames() {
    QStringList names;
    for (const ModeCase &m : kModes)
        names << QLatin1String(m.name);
    return names << QStringLiteral("Range editor");
}

OpenedForm openDevice(const QString &mode) {
    auto device = std::make_shared<clsDevice>();
    // The first entry is the fallback: "Range editor" matches no name in the table, so its editor
    // opens on the generic voltmeter panel.
    const ModeCase *chosen = &kModes[0];
    for (const ModeCase &m : kModes)
        if (mode == QLatin1String(m.name))
            chosen = &m;
    device->Init(nullptr, nullptr, chosen->mode, QStringLiteral("Irun"), 5, acc_Medium, QString(), chosen->type,
                 chosen->units);
    auto *panel = static_cast<frmDevice *>(device->Form());
    if (mode == QLatin1String("Range editor"))
        panel->ShowRangeEditor(true);
    // The panel is a plain pointer taken from the device, so the device goes along to keep it
    // alive.
    return {panel, device};
}

[[maybe_unused]] const int rows = kx::forms::addFormRows({
    {QStringLiteral("frmDevice"), modeNames(), openDevice},
});

} // namespace
