/*
 * Passes each sweep call straight on to the device or rack it is given. The class keeps no state,
 * so one shared instance is enough.
 */
#include "sweeper/SweepInstruments.h"

#include "clsDevice.h"
#include "colGPIBDevices.h"

void SweepInstruments::StartMeasurement(clsDevice &device) { device.StartMeasurement(); }

QVariant SweepInstruments::ReadValue(clsDevice &device) { return device.ReadValue(true); }

void SweepInstruments::SetGeneratedValue(clsDevice &device, const QVariant &value, bool suppressWaitForKey) {
    device.SetGeneratedValue(value, 0, false, false, suppressWaitForKey);
}

QVariant SweepInstruments::LastValue(const clsDevice &device) const { return device.LastValue(); }

void SweepInstruments::SweeperStatusReport(colGPIBDevices &rack, enumSweepStatus status) {
    rack.SweeperStatusReport(status);
}

// Built on the first call and owned here; callers must not delete it.
SweepInstruments &SweepInstruments::rack() {
    static SweepInstruments instruments;
    return instruments;
}
