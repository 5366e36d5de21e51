/*
 * Sets up a two-channel power meter and reads one channel at a time over the GPIB core passed in.
 * Each channel-specific command acts on the input last chosen with INP:NSEL, so selection must
 * come before it.
 */
#include "gpib/drivers/NRVD.h"

#include "core/services/GlobalLogEntry.h"
#include "clsGPIBCore.h"
#include "core/runtime/UtiLib.h"
#include "core/runtime/kxVariant.h"

namespace NRVD {

namespace {

// Order matters: each INP:NSEL picks the channel for the line after it, so the pairs must stay
// together when commands are added or moved.
const char *const kInitCommands[] = {
    "DISP:ANN:AMPL DUAL",
    "INP:NSEL 1",
    "FUNC \"POW:AC\"",
    "INP:NSEL 2",
    "FUNC \"POW:AC\"",
    "INP:NSEL 1",
    "AMPL:ATT 40",
    "INP:NSEL 2",
    "AMPL:ATT 40",
    "INP:NSEL 1",
    "AMPL:UNIT W",
    "INP:NSEL 2",
    "AMPL:UNIT W",
};

} // namespace

// Selects the channel itself, so it does not depend on what InitNRVD or an earlier read left
// selected. The channel number also picks the semicolon-separated field of the reply.
QVariant ReadNRVDChannel(clsGPIBCore &core, qint16 GPIBAdr, int channel) {
    core.GPIBWrite(GPIBAdr, QStringLiteral("INP:NSEL ") + QString::number(channel));
    for (int i = 0; i < kReadTries; ++i) {
        const QString value = UtiLib::TextParser(core.GPIBRead(GPIBAdr, QStringLiteral("*TRG")), QStringLiteral(";"), channel);
        // Nothing came back (deferred mode, a failed read): asking again will not help.
        if (value.isEmpty())
            return QVariant();
        // Values at or above kInvalidReading are logged and measured again, up to kReadTries
        // times; a good one is returned as text.
        if (kx::toNumber(value) < kInvalidReading)
            return value;
        GlobalLogEntry(QStringLiteral("Device ") + QString::number(GPIBAdr) + QStringLiteral(" NRVD returned ") + value
                       + QStringLiteral(". Measurement is to be repeated in 50ms"));
        UtiLib::WAITMS(kRetryWaitMs);
    }
    // Still no valid measurement: the invalid value must not pass for a reading.
    return QVariant();
}

QVariant ReadNRVDForward(clsGPIBCore &core, qint16 GPIBAdr) { return ReadNRVDChannel(core, GPIBAdr, channrvd_A_Forward); }

QVariant ReadNRVDReverse(clsGPIBCore &core, qint16 GPIBAdr) { return ReadNRVDChannel(core, GPIBAdr, channrvd_B_Reverse); }

QString GetNRVDFirstField(const QString &reading) { return UtiLib::TextParser(reading, QStringLiteral(";"), 1); }

void InitNRVD(clsGPIBCore &core, qint16 GPIBAdr) {
    for (const char *cmd : kInitCommands)
        core.GPIBWrite(GPIBAdr, QLatin1String(cmd));
}

} // namespace NRVD
