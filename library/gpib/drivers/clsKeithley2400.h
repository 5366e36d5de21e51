#pragma once
// Command helpers for the Keithley 2400 SourceMeter: its source ranges with
// their 5 % head room, the fields of its comma-separated reading record, and the
// wait for a finished operation; and the 2400 as a device drives it: a meter
// of voltage or current, or a source of either. The device that drives a 2400
// owns one.
#include "gpib/drivers/InstrumentDriver.h"

#include <QString>
#include <QVariant>

class clsGPIBCore;

class clsKeithley2400 final : public InstrumentDriver {
public:
    // The meter mode's function and range, before every reading.
    void configure(InstrumentSite &site) override;
    // The field of the mode from the reading record; Empty when the record lacks it.
    QVariant read(InstrumentSite &site) override;
    // The source of the mode, set up once until a setting changes; the output
    // reads itself back, waits for the operation and goes back to local.
    bool generate(InstrumentSite &site, QVariant &Value, float &Limitation, bool Reset) override;
    void release(InstrumentSite &site) override;

    // The voltage range for a source value; 0 when the 2400 has none.
    float GetVoltageRangeCompliance(float Value) const;
    // The current range for a source value (a Single); 0 when there is none.
    QVariant GetCurrentRangeCompliance(float Value) const;
    // One field of a reading record: "V" voltage, "I" current, "3", "4" the
    // later fields; 0 for a record that lacks the field or a field that is no number.
    float GetValueFromStream(const QString &Stream, const QString &Item) const;
    // Asks "*OPC?" until the instrument answers "1" or 50 ms have passed, and
    // returns the last answer (empty when the instrument gave none).
    QString WaitForOPC(clsGPIBCore &core, qint16 GPIBAdr) const;

    static constexpr int kOpcTimeoutMs = 50;
};
