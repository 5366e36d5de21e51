/*
 * Clamps the requested value, writes the clamped number back into the caller's variable and sends
 * it as a generator command; outside the two generator modes it sends nothing and returns false.
 */
#include "gpib/drivers/SmtInstrument.h"

#include "gpib/drivers/InstrumentValues.h"
#include "gpib/drivers/SMT.h"

using namespace kx::instrument;

bool SmtInstrument::generate(InstrumentSite &site, QVariant &Value, float &, bool) {
    if (site.mode() == mod_GeneratorF) {
        Value = SMT::LimitSMTValue(engNumber(Value), site.units());
        return site.write(SMT::GetSMTCommandString(cmdsmt_RFFrequency, text(Value)).toString());
    }
    if (site.mode() == mod_generatorP) {
        Value = SMT::LimitSMTValue(engNumber(Value), units_PowerdB);
        return site.write(SMT::GetSMTCommandString(cmdsmt_RFLevel, text(Value)).toString());
    }
    return false;
}
