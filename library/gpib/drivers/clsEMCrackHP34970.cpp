/*
 * Switches the rack's relays, shows each switching on the switch unit's display and does the extra
 * work that some channels need. HP34970_Switch is the centre: a channel with a relay gets
 * ROUT:CLOS or ROUT:OPEN, while HP34970Channel_RFVirtual goes to HP34970_SwitchRF, which calls
 * back into HP34970_Switch for the relays of its sequence. Init comes first, as it supplies the
 * bus and the device list. Without a bus the relay and display writes are skipped but the waits
 * still run; without a device list, switching the power meter on raises an error.
 */
#include "clsEMCrackHP34970.h"

#include "clsDevice.h"
#include "clsGPIBCore.h"
#include "colGPIBDevices.h"
#include "core/runtime/UtiLib.h"
#include "gpib/drivers/NRVD.h"
#include "gpib/drivers/SMT.h"
#include "kxError.h"
#include "kxPrompter.h"

namespace {

struct ChannelRow {
    int channel;
    const char *name;
    enumHP34970DefaultGPIBAdr address;
};

// Channel n is relay 100 + n; channel 8 has no relay.
constexpr ChannelRow kChannels[] = {
    {HP34970Channel_MainsAmp, "AMP", HP34970GPIBAdr_Amp},
    {HP34970Channel_MainsNRVDPmeter, "NRVD", HP34970GPIBAdr_NRVDPmeter},
    {HP34970Channel_MainsSMTGenerator, "SMT", HP34970GPIBAdr_SMTGenerator},
    {HP34970Channel_Switch, "", HP34970GPIBAdr_Switch},
    {HP34970Channel_Unknown5, "CHAN5", enumHP34970DefaultGPIBAdr(0)},
    {HP34970Channel_Unknown6, "CHAN6", enumHP34970DefaultGPIBAdr(0)},
    {HP34970Channel_Unknown7, "CHAN7", enumHP34970DefaultGPIBAdr(0)},
    {HP34970Channel_RFVirtual, "", enumHP34970DefaultGPIBAdr(0)},
};

const ChannelRow *channelRow(int channel) {
    for (const ChannelRow &r : kChannels)
        if (r.channel == channel)
            return &r;
    return nullptr;
}

// The rack's own devices of the power meter and the generator.
struct RackDeviceRow {
    // HP34970_Switch falls back on the ids "SMT_F" and "NRVD_F" when it is given none, so these
    // must keep their spelling.
    const char *id;
    enumMode mode;
    qint16 address;
    const char *name;
    enumSupportedDevices type;
    enumUnits units;
    enumNRVDchannels nrvdChannel;  // channrvd_Toggle: none to set
};

constexpr RackDeviceRow kRackDevices[] = {
    {"SMT_P", mod_generatorP, HP34970GPIBAdr_SMTGenerator, "RF power generator", dev_SMT, units_PowerdB, channrvd_Toggle},
    {"SMT_F", mod_GeneratorF, HP34970GPIBAdr_SMTGenerator, "RF frequency generator", dev_SMT, units_Freq, channrvd_Toggle},
    {"NRVD_F", mod_Pmeter, HP34970GPIBAdr_NRVDPmeter, "Forward power", dev_NRVD, units_PowerW, channrvd_A_Forward},
    {"NRVD_R", mod_Pmeter, HP34970GPIBAdr_NRVDPmeter, "Reverse Power", dev_NRVD, units_PowerW, channrvd_B_Reverse},
};

// Channel 3 gives "(@103)".
QString relay(int channel) { return QStringLiteral("(@") + QString::number(100 + channel) + QLatin1Char(')'); }

QString onOffText(bool on) { return on ? QStringLiteral("ON") : QStringLiteral("OFF"); }

} // namespace

void clsEMCrackHP34970::Init(clsGPIBCore *ptrGPIBobj, colGPIBDevices *ptrDevices) {
    m_core = ptrGPIBobj;
    m_devices = ptrDevices;
}

// The text stands between single quotes in the command, so it must not contain one itself.
void clsEMCrackHP34970::HP34970_Display(qint16 GPIBAdr, const QString &text) {
    if (m_core)
        m_core->GPIBWrite(GPIBAdr, QStringLiteral(":DISP:TEXT '") + text + QLatin1Char('\''));
}

// A channel outside the table gives an empty name, just like the rows without one; the display
// then shows only the state.
QString clsEMCrackHP34970::GetEquipmentName(enumHP34970channels Channel) const {
    const ChannelRow *r = channelRow(Channel);
    return r ? QLatin1String(r->name) : QString();
}

enumHP34970DefaultGPIBAdr clsEMCrackHP34970::GetDefaultGPIBAdr(enumHP34970channels Channel) const {
    const ChannelRow *r = channelRow(Channel);
    return r ? r->address : enumHP34970DefaultGPIBAdr(0);
}

// Closes the relay for a moment and opens it again. The state needs a variable of its own because
// HP34970_Switch takes it by reference and sets it to false once the relay is open again.
void clsEMCrackHP34970::pulse(qint16 GPIBAdr, enumHP34970channels Channel) {
    bool on = true;
    HP34970_Switch(GPIBAdr, Channel, on, kPulseMs);
}

// With OnOff true and a Durationms other than 0 the relay is closed only for a time, and OnOff
// comes back false. The nested pulses use channels that match none of the special cases below, so
// the recursion ends after one level.
void clsEMCrackHP34970::HP34970_Switch(qint16 GPIBAdr, enumHP34970channels Channel, bool &OnOff, qint32 Durationms,
                                       const QString &EMCrackDeviceId) {
    // Comes before the switching because the power meter branch below looks up "NRVD_F", which
    // this call adds when no id is given. It runs when switching off as well.
    AddEMCrackDevices(EMCrackDeviceId, Channel);
    // The amplifier is muted through channel 6 before its mains go off.
    if (Channel == HP34970Channel_MainsAmp && !OnOff) {
        pulse(GPIBAdr, HP34970Channel_Unknown6);
        UtiLib::WAITMS(kAmpOffWaitMs);
    }
    if (Channel != HP34970Channel_RFVirtual) {
        if (m_core)
            m_core->GPIBWrite(GPIBAdr, QStringLiteral("ROUT:") + (OnOff ? QStringLiteral("CLOS") : QStringLiteral("OPEN"))
                                           + QLatin1Char(' ') + relay(Channel));
        UtiLib::WAITMS(kSettleMs);
        HP34970_Display(GPIBAdr, GetEquipmentName(Channel) + QLatin1Char(' ') + onOffText(OnOff));
        UtiLib::WAITMS(kSettleMs);
        // The two settle waits above already count as closed time, so the relay stays closed for
        // them plus Durationms. The same duration is waited again after opening, before the
        // display changes.
        if (OnOff && Durationms != 0) {
            UtiLib::WAITMS(Durationms);
            if (m_core)
                m_core->GPIBWrite(GPIBAdr, QStringLiteral("ROUT:OPEN ") + relay(Channel));
            // The steps below test OnOff again, so a mains channel that was on only for a time
            // gets no amplifier pulse, no warm-up wait and no InitNRVD.
            OnOff = false;
            UtiLib::WAITMS(Durationms);
            HP34970_Display(GPIBAdr, GetEquipmentName(Channel) + QLatin1Char(' ') + onOffText(false));
        }
    } else {
        HP34970_SwitchRF(GPIBAdr, OnOff, EMCrackDeviceId.isEmpty() ? QStringLiteral("SMT_F") : EMCrackDeviceId);
        UtiLib::WAITMS(kSettleMs);
    }
    if (Channel == HP34970Channel_MainsAmp && OnOff)
        pulse(GPIBAdr, HP34970Channel_Unknown6);
    if (Channel == HP34970Channel_MainsNRVDPmeter && OnOff) {
        UtiLib::WAITMS(kNrvdWarmUpMs);
        // The warm-up wait has to be over before InitNRVD talks to the meter. The meter is reached
        // at its own device's address; GPIBAdr belongs to the switch unit.
        clsDevice *meter = m_devices ? m_devices->Item(EMCrackDeviceId.isEmpty() ? QStringLiteral("NRVD_F") : EMCrackDeviceId) : nullptr;
        if (!meter)
            kx::Error::raise(kx::errObjectNotSet, QStringLiteral("HP34970_Switch"));
        if (m_core)
            NRVD::InitNRVD(*m_core, meter->GPIBAdr());
    }
    if (Channel == HP34970Channel_MainsSMTGenerator && OnOff)
        UtiLib::WAITMS(kSmtWarmUpMs);
}

// The order matters: the generator is told to go on only after channel 7 has closed, and to go off
// before channel 7 opens. A kx::Error ends the sequence at the step that raised it and is shown in
// a message box instead of reaching HP34970_Switch; steps already sent stay in effect.
void clsEMCrackHP34970::HP34970_SwitchRF(qint16 GPIBAdr, bool OnOff, const QString &SMTId) {
    // The generator device writes at its own address; a missing one has shown
    // the rack's message already and the sequence goes on.
    const auto generatorWrites = [&](int command) {
        clsDevice *smt = m_devices ? m_devices->Item(SMTId) : nullptr;
        if (smt)
            smt->GPIBWrite(SMT::GetSMTCommandString(command).toString());
    };
    try {
        if (OnOff) {
            bool on = true;
            // No duration is passed here, so channel 7 stays closed until the off sequence opens
            // it.
            HP34970_Switch(GPIBAdr, HP34970Channel_Unknown7, on);
            pulse(GPIBAdr, HP34970Channel_Unknown5);
            UtiLib::WAITMS(kSettleMs);
            generatorWrites(cmdstm_RFON);
        } else {
            pulse(GPIBAdr, HP34970Channel_Unknown6);
            UtiLib::WAITMS(kSettleMs);
            generatorWrites(cmdsmt_RFOFF);
            UtiLib::WAITMS(kSettleMs);
            bool off = false;
            HP34970_Switch(GPIBAdr, HP34970Channel_Unknown7, off);
            UtiLib::WAITMS(kSettleMs);
        }
    } catch (const kx::Error &e) {
        kx::prompter().msgBox(QString::number(e.number()) + QLatin1Char(':') + e.description() + QStringLiteral("\r\n")
                                  + QStringLiteral("HP34970_SwitchRF(") + QString::number(GPIBAdr) + QLatin1Char(',')
                                  + (OnOff ? QStringLiteral("True") : QStringLiteral("False")) + QLatin1Char(',') + SMTId
                                  + QLatin1Char(')'),
                              kx::vbOKOnly);
    }
}

// Adds all four table rows at once, whichever of the two mains channels is switched. A given
// DeviceId means the caller has its own device, so nothing is added.
void clsEMCrackHP34970::AddEMCrackDevices(const QString &DeviceId, enumHP34970channels Channel) {
    if (!DeviceId.isEmpty() || !m_devices || (Channel != HP34970Channel_MainsNRVDPmeter && Channel != HP34970Channel_MainsSMTGenerator))
        return;
    for (const RackDeviceRow &r : kRackDevices) {
        // Each row has its own try, so an id that is already taken does not keep the remaining
        // rows from being added. The raise also skips setEMCChannelNRVD, which leaves the channel
        // of the existing device alone.
        try {
            clsDevice *d = m_devices->Add(m_core, r.mode, QLatin1String(r.id), r.address, acc_Slow, QLatin1String(r.name), r.type, r.units);
            if (d && r.nrvdChannel != channrvd_Toggle)
                d->setEMCChannelNRVD(r.nrvdChannel);
        } catch (const kx::Error &) {
            // A device already in the rack (its id taken) stays as it is.
        }
    }
}
