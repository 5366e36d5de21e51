#pragma once
// The NRVD dual-channel power meter of the EMC rack: channel A measures the
// forward power, channel B the reverse power.
#include "enumGPIBInstruments.h"

#include <QString>
#include <QVariant>

class clsGPIBCore;

namespace NRVD {

// Readings of 1E37 or more mean the NRVD has no valid measurement yet.
constexpr double kInvalidReading = 1e37;
constexpr int kReadTries = 5;
constexpr int kRetryWaitMs = 50;

// The reading of channel 1 or 2 as the NRVD wrote it; Empty when it gave no
// reading (no reply, or no valid measurement after the tries). A field that is
// no number raises 13.
QVariant ReadNRVDChannel(clsGPIBCore &core, qint16 GPIBAdr, int channel);
QVariant ReadNRVDForward(clsGPIBCore &core, qint16 GPIBAdr);
QVariant ReadNRVDReverse(clsGPIBCore &core, qint16 GPIBAdr);
// The first ";"-separated field of a reading.
QString GetNRVDFirstField(const QString &reading);
// Both channels to dual display, AC power, 40 dB attenuation, watts.
void InitNRVD(clsGPIBCore &core, qint16 GPIBAdr);

} // namespace NRVD
