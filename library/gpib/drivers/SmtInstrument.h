#pragma once
// The SMT signal generator as a device drives it: the frequency in the
// frequency-generator mode, the level in the power-generator mode, each
// clamped to what the generator can give.
#include "gpib/drivers/InstrumentDriver.h"

class SmtInstrument final : public InstrumentDriver {
public:
    bool generate(InstrumentSite &site, QVariant &Value, float &Limitation, bool Reset) override;
};
