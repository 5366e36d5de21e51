#pragma once
// The EMC rack's HP 34970A switch unit: its relay channels 101 to 107 switch the
// mains of the rack's amplifier, power meter and signal generator and three
// further lines; channel 8 stands for the generator's RF output. The class knows
// the channel plan, the 34970A's commands and the rack's power-up and power-down
// sequences; the power meter and the generator are driven through their devices
// in the rack, which it adds when they are first needed.
#include "enumGPIBInstruments.h"

#include <QPointer>
#include <QString>

class clsGPIBCore;
class colGPIBDevices;

class clsEMCrackHP34970 {
public:
    void Init(clsGPIBCore *ptrGPIBobj, colGPIBDevices *ptrDevices);
    // Shows a text on the 34970A's display.
    void HP34970_Display(qint16 GPIBAdr, const QString &text);
    // Switches one channel with the steps the rack needs around it. With a
    // duration the channel is pulsed: closed for Durationms, then opened, and
    // OnOff comes back False. An empty device id names the rack's own devices
    // (added on first use for channels 2 and 3).
    void HP34970_Switch(qint16 GPIBAdr, enumHP34970channels Channel, bool &OnOff, qint32 Durationms = 0,
                        const QString &EMCrackDeviceId = QString());
    enumHP34970DefaultGPIBAdr GetDefaultGPIBAdr(enumHP34970channels Channel) const;
    // Switches the generator's RF output: the RF path's relays and the
    // generator device SMTId.
    void HP34970_SwitchRF(qint16 GPIBAdr, bool OnOff, const QString &SMTId);
    QString GetEquipmentName(enumHP34970channels Channel) const;

    // Waits of the sequences, in milliseconds.
    static constexpr int kSettleMs = 100;
    static constexpr int kPulseMs = 250;
    static constexpr int kAmpOffWaitMs = 1000;
    static constexpr int kNrvdWarmUpMs = 10000;
    static constexpr int kSmtWarmUpMs = 5000;

private:
    void AddEMCrackDevices(const QString &DeviceId, enumHP34970channels Channel);
    void pulse(qint16 GPIBAdr, enumHP34970channels Channel);

    QPointer<clsGPIBCore> m_core;
    QPointer<colGPIBDevices> m_devices;
};
