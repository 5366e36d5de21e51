#pragma once
// The SMT signal generator of the EMC rack: its command texts, the limits of
// its frequency and level, and its amplitude modulation.
#include "enumGPIBInstruments.h"

#include <QString>
#include <QVariant>

class clsGPIBCore;

namespace SMT {

// The command for an SMT command number with its value (a level without a
// value is -144 dBm); Empty for a number the SMT has no command for.
QVariant GetSMTCommandString(int command, const QString &Value = QString());
// Value clamped to what the SMT can generate in that unit (frequency, power in
// W, power in dBm); other units leave it unchanged. Raises 13 for a value that
// is no number.
QVariant LimitSMTValue(const QVariant &Value, int unit);
// Switches the modulation; for AM a frequency the internal source lacks
// becomes 1000 Hz and a depth outside 0..100 % becomes 80 %, in the caller's variables.
void SetSMTModulation(clsGPIBCore &core, qint16 GPIBAdr, int modulation, qint32 &frequency, qint32 &depth);

} // namespace SMT
