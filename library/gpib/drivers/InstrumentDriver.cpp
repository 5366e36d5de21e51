/*
 * Supplies the do-nothing defaults of the driver interface and the factory that picks a driver by
 * device type. Drivers override only what their instrument supports, so callers can make every
 * call without testing the type.
 */
#include "gpib/drivers/InstrumentDriver.h"

#include "gpib/drivers/GenericInstrument.h"
#include "gpib/drivers/NrvdInstrument.h"
#include "gpib/drivers/SmtInstrument.h"
#include "gpib/drivers/clsKeithley2400.h"
#include "gpib/drivers/clsTP04310A.h"
#include "gpib/drivers/clsTS2500.h"

void InstrumentDriver::configure(InstrumentSite &) {}

QVariant InstrumentDriver::read(InstrumentSite &) { return QVariant(); }

// Returns false because nothing was sent; Value and Limitation stay as the caller had them.
bool InstrumentDriver::generate(InstrumentSite &, QVariant &, float &, bool) { return false; }

void InstrumentDriver::release(InstrumentSite &) {}

// Never returns null, and the caller owns the result.
std::unique_ptr<InstrumentDriver> makeInstrumentDriver(enumSupportedDevices type, clsDevice *device) {
    switch (type) {
    case dev_Generic: return std::make_unique<GenericInstrument>();
    case dev_Keithley2400: return std::make_unique<clsKeithley2400>();
    case dev_NRVD: return std::make_unique<NrvdInstrument>();
    case dev_SMT: return std::make_unique<SmtInstrument>();
    case dev_TS2500: {
        auto d = std::make_unique<clsTS2500>();
        // The driver receives its device here, before the caller can use it; the pointer passes no
        // ownership.
        d->SetParentDevice(device);
        return d;
    }
    case dev_TP04310A: {
        auto d = std::make_unique<clsTP04310A>();
        d->SetParentDevice(device);
        return d;
    }
    default:
        // The switch unit has its own driver for its channels; the auxiliary
        // devices and the TP042A-2 have no instrument of their own to drive.
        return std::make_unique<InstrumentDriver>();
    }
}
