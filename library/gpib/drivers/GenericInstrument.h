#pragma once
// A generic SCPI instrument: a multimeter for the voltmeter and ammeter modes
// (set up once until a setting changes), and a function generator whose DC
// offset is the output.
#include "gpib/drivers/InstrumentDriver.h"

#include <QStringList>

class GenericInstrument final : public InstrumentDriver {
public:
    void configure(InstrumentSite &site) override;
    QVariant read(InstrumentSite &site) override;
    bool generate(InstrumentSite &site, QVariant &Value, float &Limitation, bool Reset) override;

    // The commands of an accuracy in a meter mode; none for other modes.
    static QStringList AccuracyCommands(enumMode mode, enumAccuracy accuracy);
};
