/*
 * Drives the instrument as a voltage or current meter, or as a source of either, and picks ranges
 * and record fields for it. As a meter, configure() selects the function and read() takes one
 * field from the record. As a source, generate() sends the one-time setup while the site is not
 * configured, then the ranges and level on each call, reads the output back and returns the
 * instrument to local. WaitForOPC keeps the steps in pace with the instrument, but its outcome
 * does not change what generate() returns.
 */
#include "gpib/drivers/clsKeithley2400.h"

#include "clsGPIBCore.h"
#include "core/runtime/UtiLib.h"
#include "gpib/drivers/InstrumentValues.h"
#include "kxClock.h"
#include "core/services/kxLogConsole.h"

#include <cmath>

namespace {

struct RangeRow {
    float below;  // the row matches a magnitude below this
    float range;
};

// Each threshold lies 5 % above the range it selects; a magnitude beyond the
// last row has no range (0). Exactly 0 is listed apart.
constexpr float kVoltageAtZero = 20.0f;
// Rows must stay in ascending order, because rangeFor takes the first one that fits.
constexpr RangeRow kVoltageRanges[] = {
    {0.21f, 0.2f}, {2.1f, 2.0f}, {21.0f, 20.0f}, {210.0f, 200.0f},
};
constexpr float kCurrentAtZero = 0.1f;
constexpr RangeRow kCurrentRanges[] = {
    {1.05e-6f, 1e-6f}, {1.05e-5f, 1e-5f}, {1.05e-4f, 1e-4f}, {1.05e-3f, 1e-3f},
    {0.0105f, 0.01f},  {0.105f, 0.1f},    {1.05f, 1.0f},
};

// The sign is ignored: -5 V has magnitude 5, which is not below 2.1 but is below 21, so the range
// is 20. 2.05 V still gets range 2, and 250 V passes every row and gives 0.
template <std::size_t N>
float rangeFor(float value, float atZero, const RangeRow (&rows)[N]) {
    const float magnitude = std::fabs(value);
    if (magnitude == 0.0f)
        return atZero;
    for (const RangeRow &r : rows)
        if (magnitude < r.below)
            return r.range;
    return 0.0f;
}

} // namespace

float clsKeithley2400::GetVoltageRangeCompliance(float Value) const {
    return rangeFor(Value, kVoltageAtZero, kVoltageRanges);
}

QVariant clsKeithley2400::GetCurrentRangeCompliance(float Value) const {
    return QVariant(rangeFor(Value, kCurrentAtZero, kCurrentRanges));
}

// In "1.5,0.02,9,7" the commas are at 3, 8 and 10, so "I" takes the text from 4 up to 8, "0.02".
// Fields 1 to 3 need a comma after them: "I" in "1.5,0.02" gives 0.
float clsKeithley2400::GetValueFromStream(const QString &Stream, const QString &Item) const {
    // Field n lies between comma n-1 and comma n; the last field ("4") runs to the end.
    int field = 0;
    if (Item == QLatin1String("V"))
        field = 1;
    else if (Item == QLatin1String("I"))
        field = 2;
    else if (Item == QLatin1String("3"))
        field = 3;
    else if (Item == QLatin1String("4"))
        field = 4;
    else
        return 0.0f;
    // -1 marks a comma that was not found; the search stops at the first one missing, so those
    // after it keep -1.
    qsizetype commas[3] = {-1, -1, -1};
    qsizetype from = 0;
    for (qsizetype &c : commas) {
        c = Stream.indexOf(QLatin1Char(','), from);
        if (c < 0)
            break;
        from = c + 1;
    }
    const qsizetype start = field == 1 ? 0 : commas[field - 2] + 1;
    if (field > 1 && commas[field - 2] < 0)
        return 0.0f;
    if (field == 4)
        return UtiLib::XValEng(Stream.mid(start));
    const qsizetype end = commas[field - 1];
    if (end < 0)
        return 0.0f;
    return UtiLib::XValEng(Stream.mid(start, end - start));
}

// The deadline is checked only between questions, so a slow read can outlast it. "0" comes back
// when the time ran out with the instrument still answering "0", or before a first question could
// be asked.
QString clsKeithley2400::WaitForOPC(clsGPIBCore &core, qint16 GPIBAdr) const {
    kx::Clock &clock = kx::currentClock();
    const qint64 deadline = clock.nowNs() + qint64(kOpcTimeoutMs) * 1000000;
    QString reply = QStringLiteral("0");
    while (reply != QLatin1String("1") && clock.nowNs() < deadline) {
        reply = core.GPIBRead(GPIBAdr, QStringLiteral("*OPC?"));
        // No answer at all (deferred mode, a failed read) will not change by asking again.
        if (reply.isEmpty())
            break;
        // Between two questions the user interface stays live and the bus rests.
        if (reply != QLatin1String("1"))
            UtiLib::WAITMS(1);
    }
    return reply;
}

// ---- As a device drives it ------------------------------------------------------------------

using namespace kx::instrument;

void clsKeithley2400::configure(InstrumentSite &site) {
    const QString autoRange = onOff(site.autoRange());
    if (site.mode() == mod_Voltmeter) {
        site.write(QStringLiteral(":CONFigure:VOLTage:DC"));
        site.write(QStringLiteral(":VOLTage:RANGe:AUTO ") + autoRange);
    } else if (site.mode() == mod_Ammeter) {
        site.write(QStringLiteral(":CONFigure:CURRent:DC"));
        site.write(QStringLiteral("CURRent:RANGe:AUTO ") + autoRange);
    }
}

QVariant clsKeithley2400::read(InstrumentSite &site) {
    if (site.mode() != mod_Voltmeter && site.mode() != mod_Ammeter)
        return QVariant();
    const bool voltage = site.mode() == mod_Voltmeter;
    const int field = voltage ? 1 : 2;
    const QString record = readMeasurement(site);
    const QStringList fields = record.split(QLatin1Char(','));
    // GetValueFromStream returns 0 for a missing or unreadable field, which would look like a real
    // reading, so both cases are sorted out here first. The size test demands the comma after the
    // field: "1.5" alone splits into one part and gives Empty for voltage.
    if (fields.size() <= field || !numberIn(fields.at(field - 1)).isValid())
        return QVariant();
    return text(GetValueFromStream(record, voltage ? QStringLiteral("V") : QStringLiteral("I")));
}

// f is the quantity sourced and g the other one, which is measured and limited: sourcing VOLT puts
// Limitation on CURR. A mode other than mod_GeneratorV sources current.
bool clsKeithley2400::generate(InstrumentSite &site, QVariant &Value, float &Limitation, bool Reset) {
    bool allSent = true;
    // The write stands before allSent in the condition, so a failed command does not stop the
    // later ones from being sent; it only makes the result false.
    const auto write = [&](const QString &command) { allSent = site.write(command) && allSent; };
    const bool voltage = site.mode() == mod_GeneratorV;
    const QString f = voltage ? QStringLiteral("VOLT") : QStringLiteral("CURR");
    const QString g = voltage ? QStringLiteral("CURR") : QStringLiteral("VOLT");
    if (Reset)
        write(QStringLiteral("*RST"));
    if (!site.configured()) {
        write(QStringLiteral(":SOURce:FUNC ") + f);
        write(QStringLiteral(":SOURce:") + f + QStringLiteral(":MODE FIXED"));
        UtiLib::WAITMS(1);
    }
    kx::currentClock().waitForEvents(0);
    // Asked again rather than remembered, since events were given the chance to run in between.
    if (!site.configured()) {
        write(QStringLiteral(":SENS:FUNC \"") + g + QLatin1Char('"'));
        // The limit is sent before the output is switched on. It belongs to the one-time setup, so
        // a changed Limitation reaches the instrument only when the site is no longer configured.
        write(QStringLiteral(":SENS:") + g + QStringLiteral(":PROT ") + text(Limitation));
        write(QStringLiteral(":OUTP ON"));
        // Set before the OPC check, so an instrument that keeps answering "0" is only logged and
        // does not cause the setup to be repeated.
        site.setConfigured();
        if (site.core() && WaitForOPC(*site.core(), site.address()) == QLatin1String("0"))
            kx::logConsole().logentry(QStringLiteral("Device ") + site.deviceId()
                                      + QStringLiteral(": !!! Keithley doesn't set OPC=1"));
    }
    const QString autoRange = onOff(site.autoRange());
    write(QStringLiteral(":SENS:") + g + QStringLiteral(":RANG:AUTO ") + autoRange);
    write(QStringLiteral(":SOURce:") + f + QStringLiteral(":RANG:AUTO ") + autoRange);
    write(QStringLiteral(":SOURce:") + f + QStringLiteral(":LEV ") + text(engNumber(Value)));
    write(QStringLiteral(":OUTPut ON"));
    site.readOwnOutput();
    if (site.core())
        WaitForOPC(*site.core(), site.address());
    // Comes last because the readback and the OPC question above still talk to the instrument.
    write(QStringLiteral("SYSTem:LOCal"));
    return allSent;
}

void clsKeithley2400::release(InstrumentSite &site) { site.write(QStringLiteral(":SYSTem:LOCal")); }
