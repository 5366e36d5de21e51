#pragma once
// How the sweep engine reaches the rack's instruments: the few device calls a
// sweep makes, in one place. The product uses this class as it is, which hands
// each call to the device; tests put scripted instruments in its place.
#include "enumSweepStatus.h"

#include <QVariant>

class clsDevice;
class colGPIBDevices;

class SweepInstruments {
public:
    virtual ~SweepInstruments() = default;

    virtual void StartMeasurement(clsDevice &device);
    virtual QVariant ReadValue(clsDevice &device);
    // Limitation 0, no reset; a device with WaitForKey waits unless suppressWaitForKey.
    virtual void SetGeneratedValue(clsDevice &device, const QVariant &value, bool suppressWaitForKey);
    virtual QVariant LastValue(const clsDevice &device) const;
    virtual void SweeperStatusReport(colGPIBDevices &rack, enumSweepStatus status);

    // The one that hands every call to the devices.
    static SweepInstruments &rack();
};
