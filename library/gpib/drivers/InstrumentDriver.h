#pragma once
// One instrument kind as a device drives it: the set-up before a reading, the
// reading, an output, and the release of the instrument to its front panel.
// A device chooses its driver when its type is set and lends it, for each
// call, the site below: its bus, its settings and its marks.
#include "clsDevice.h"

#include <QString>
#include <QVariant>
#include <memory>

class clsGPIBCore;

// What a driver sees of its device during one call.
class InstrumentSite {
public:
    virtual ~InstrumentSite() = default;
    // The GPIB core, or nullptr when the device has none.
    virtual clsGPIBCore *core() const = 0;
    virtual qint16 address() const = 0;
    virtual QString deviceId() const = 0;
    virtual enumMode mode() const = 0;
    virtual enumUnits units() const = 0;
    virtual enumAccuracy accuracy() const = 0;
    virtual bool autoRange() const = 0;
    // A measurement was triggered: the reading fetches its result.
    virtual bool triggered() const = 0;
    // Whether the instrument still has the device's settings, and marking that it has.
    virtual bool configured() const = 0;
    virtual void setConfigured() = 0;
    // The power meter's channel to read now, and the move to the other one
    // after a reading when the device toggles.
    virtual int powerMeterChannel() const = 0;
    virtual void powerMeterChannelRead() = 0;
    // The device's write at its address; true when the command reached the bus.
    virtual bool write(const QString &command) = 0;
    // The device's accuracy commands for its mode.
    virtual void applyAccuracy() = 0;
    // The device's own reading of an output it has just set, which the rack
    // does not hear of.
    virtual void readOwnOutput() = 0;
};

class InstrumentDriver {
public:
    virtual ~InstrumentDriver() = default;

    // Brings the instrument to the device's mode, unit, range and accuracy
    // before a reading.
    virtual void configure(InstrumentSite &site);
    // One reading of a meter mode: the instrument's text or a number; Empty
    // when there is none.
    virtual QVariant read(InstrumentSite &site);
    // Sends the output Value in a generator mode (set up as the output needs;
    // a driver may correct Value and Limitation in the caller's variables).
    // True when the whole sequence reached the bus; false for a kind that
    // generates nothing in that mode.
    virtual bool generate(InstrumentSite &site, QVariant &Value, float &Limitation, bool Reset);
    // Hands the instrument back to its front panel after a reading.
    virtual void release(InstrumentSite &site);
};

// The driver of a device type; a kind with nothing to drive gets one that does nothing.
std::unique_ptr<InstrumentDriver> makeInstrumentDriver(enumSupportedDevices type, clsDevice *device);
