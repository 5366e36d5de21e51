/*
 * Builds the generator's command texts from a table, clamps values to its limits and switches its
 * amplitude modulation. The first two only compute a result and send nothing, so the caller
 * clamps, then builds the text, then writes it. SetSMTModulation writes to the bus itself.
 */
#include "gpib/drivers/SMT.h"

#include "clsGPIBCore.h"
#include "core/runtime/kxVariant.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace SMT {

namespace {

struct CommandRow {
    int command;
    const char *text;
    const char *valueWhenEmpty;  // nullptr: the command takes no value
};

constexpr CommandRow kCommands[] = {
    {cmdsmt_RFOFF, "OUTPUT:STATE OFF", nullptr},
    {cmdstm_RFON, "OUTPUT:STATE ON", nullptr},
    {cmdsmt_RFFrequency, ":FREQ ", ""},
    {cmdsmt_RFLevel, ":POW ", "-144"},
    {cmdsmt_RFlevelLimit, ":POW:LIM ", "-144"},
};

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// Values below low become low, values above high become high; NaN: no limit.
struct LimitRow {
    int unit;
    double low;
    double high;
};

// Units as enumUnits numbers them: frequency in Hz, power in W, power in dBm.
constexpr LimitRow kLimits[] = {
    {3, 1000.0, 1e9},
    {4, kNone, 5.0},
    {5, -144.0, 16.0},
};

constexpr int kAmFrequencies[] = {smtamfreq_k4, smtamfreq_1k, smtamfreq_3k, smtamfreq_15k};

} // namespace

// The value is appended as given, without a range check. cmdsmt_RFLevel with "-10" gives ":POW
// -10", and without a value ":POW -144".
QVariant GetSMTCommandString(int command, const QString &Value) {
    for (const CommandRow &r : kCommands) {
        if (r.command != command)
            continue;
        QString text = QLatin1String(r.text);
        if (r.valueWhenEmpty)
            text += Value.isEmpty() ? QLatin1String(r.valueWhenEmpty) : Value;
        return text;
    }
    return QVariant();
}

// A value within the limits comes back as it was passed, not as the converted number; only a
// clamped one becomes a double. In unit 3, 500 gives 1000.0 and 2e9 gives 1e9; in unit 4 only the
// upper limit of 5.0 applies.
QVariant LimitSMTValue(const QVariant &Value, int unit) {
    for (const LimitRow &r : kLimits) {
        if (r.unit != unit)
            continue;
        const double v = kx::toNumber(Value);
        if (!std::isnan(r.low) && v < r.low)
            return r.low;
        if (!std::isnan(r.high) && v > r.high)
            return r.high;
        return Value;
    }
    return Value;
}

void SetSMTModulation(clsGPIBCore &core, qint16 GPIBAdr, int modulation, qint32 &frequency, qint32 &depth) {
    if (modulation == smtmodul_CW) {
        core.GPIBWrite(GPIBAdr, QStringLiteral("AM:STAT OFF"));
    } else if (modulation == smtmodul_AM) {
        if (std::find(std::begin(kAmFrequencies), std::end(kAmFrequencies), frequency) == std::end(kAmFrequencies))
            frequency = smtamfreq_1k;
        if (depth < 0 || depth >= 101)
            depth = 80;
        // Source, frequency and depth are sent before AM:STAT ON, so the modulation starts with
        // the new settings.
        core.GPIBWrite(GPIBAdr, QStringLiteral("AM:SOUR INT1;INT1:FREQ ") + QString::number(frequency));
        core.GPIBWrite(GPIBAdr, QStringLiteral("AM ") + QString::number(depth) + QStringLiteral("PCT"));
        core.GPIBWrite(GPIBAdr, QStringLiteral("AM:STAT ON"));
    }
}

} // namespace SMT
