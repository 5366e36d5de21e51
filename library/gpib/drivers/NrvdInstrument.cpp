/*
 * Reads one power meter channel per call and returns the first field of its reply as text, or
 * Empty without a bus or valid reading.
 */
#include "gpib/drivers/NrvdInstrument.h"

#include "gpib/drivers/NRVD.h"

QVariant NrvdInstrument::read(InstrumentSite &site) {
    clsGPIBCore *core = site.core();
    if (!core)
        return QVariant();
    const QVariant r = site.powerMeterChannel() == channrvd_B_Reverse ? NRVD::ReadNRVDReverse(*core, site.address())
                                                                       : NRVD::ReadNRVDForward(*core, site.address());
    // Reached after an Empty reading too, but not when the read raises.
    site.powerMeterChannelRead();
    return r.isValid() ? QVariant(NRVD::GetNRVDFirstField(r.toString())) : QVariant();
}
