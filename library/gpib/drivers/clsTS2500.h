#pragma once
// The TS2500 thermal stream: reads the temperature of the sensor in control
// (at the device under test or in the air stream) and takes set points. The
// instrument needs 100 ms between two commands.
#include "ThermalStreamDriver.h"

#include <QString>
#include <QVariant>

class clsGPIBCore;

class clsTS2500 final : public ThermalStreamDriver {
public:
    static constexpr int kMinPauseMs = 100;
    clsTS2500() : ThermalStreamDriver(kMinPauseMs) {}

    // The device's reading and output: ReadTemperature and SetTemperature at
    // its address; nothing without a bus.
    QVariant read(InstrumentSite &site) override;
    bool generate(InstrumentSite &site, QVariant &Value, float &Limitation, bool Reset) override;

    // The temperature with one decimal; "" when the instrument gave none.
    // The panel's control label names the sensor.
    QString ReadTemperature(clsGPIBCore &core, qint16 GPIBAdr);
    // 25 turns the stream to ambient; up to 30 it cools, above it heats. True
    // when the command reached the bus.
    bool SetTemperature(clsGPIBCore &core, qint16 GPIBAdr, const QVariant &Value);
    // The command for a set point, without its CR LF.
    static QString SetPointCommand(float t);
};
