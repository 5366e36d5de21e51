#pragma once
// The TP04310A thermal stream: reads the temperature of the sensor in control
// (in device-under-test mode also which DUT sensor) and takes set points
// through its three set-point slots. The instrument needs 200 ms between two
// commands.
#include "ThermalStreamDriver.h"

#include <QString>
#include <QVariant>

class clsGPIBCore;

class clsTP04310A final : public ThermalStreamDriver {
public:
    static constexpr int kMinPauseMs = 200;
    clsTP04310A() : ThermalStreamDriver(kMinPauseMs) {}

    // The device's reading and output: ReadTemperature and SetTemperature at
    // its address; nothing without a bus.
    QVariant read(InstrumentSite &site) override;
    bool generate(InstrumentSite &site, QVariant &Value, float &Limitation, bool Reset) override;

    // The temperature with one decimal; "" when the instrument gave none. A
    // failing step is passed over and the next one runs.
    QString ReadTemperature(clsGPIBCore &core, qint16 GPIBAdr);
    // Chooses the set point slot (0 hot, 1 ambient, 2 cold), then its value;
    // true when both commands reached the bus.
    bool SetTemperature(clsGPIBCore &core, qint16 GPIBAdr, const QVariant &Value);
    // The two commands for a set point.
    static QString SetPointSlotCommand(float t);
    static QString SetPointValueCommand(float t, const QVariant &Value);
};
