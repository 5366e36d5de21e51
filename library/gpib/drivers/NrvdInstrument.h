#pragma once
// The NRVD power meter as a device reads it: the device's channel, or the two
// channels in turn when the device toggles.
#include "gpib/drivers/InstrumentDriver.h"

class NrvdInstrument final : public InstrumentDriver {
public:
    QVariant read(InstrumentSite &site) override;
};
