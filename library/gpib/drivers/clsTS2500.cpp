/*
 * Talks to a thermal stream over GPIB in short text commands. A reading first asks which sensor is
 * in control and then queries that sensor; a set point is reduced to a number and turned into one
 * command text. Both paths call pause() before their first transfer and commandSent() after each
 * one, which is how they work with the gap given to the base class.
 */
#include "clsTS2500.h"
#include "kxTextFile.h"

#include "clsGPIBCore.h"
#include "core/runtime/UtiLib.h"

namespace {

using kx::kCrLf;

} // namespace

QString clsTS2500::ReadTemperature(clsGPIBCore &core, qint16 GPIBAdr) {
    pause();
    const QString mode = withoutCr(core.GPIBRead(GPIBAdr, QStringLiteral("RR")));
    commandSent();
    // Stays empty when the mode is neither D nor A, so TemperatureText is then handed an empty
    // text.
    QString reply;
    if (mode.startsWith(QLatin1Char('D'))) {
        reply = core.GPIBRead(GPIBAdr, QStringLiteral("RD") + kCrLf);
        commandSent();
        showControl(QStringLiteral("DUT sensor"));
    } else if (mode.startsWith(QLatin1Char('A'))) {
        reply = core.GPIBRead(GPIBAdr, QStringLiteral("RA") + kCrLf);
        commandSent();
        showControl(QStringLiteral("Air sensor"));
    } else {
        log(QStringLiteral("TS2500: Unknown response. Command=RR Response=") + mode);
        core.GPIBWrite(GPIBAdr, QStringLiteral("FX"));
        commandSent();
    }
    return TemperatureText(reply);
}

QString clsTS2500::SetPointCommand(float t) {
    const QString text = UtiLib::XToCInvariant(t);
    if (t == 25.0f)
        return QStringLiteral("AF");
    // 30 itself still cools: its text goes between TC and AC, while 31 goes between TH and AH.
    if (t <= 30.0f)
        return QStringLiteral("TC") + text + QStringLiteral("AC");
    return QStringLiteral("TH") + text + QStringLiteral("AH");
}

bool clsTS2500::SetTemperature(clsGPIBCore &core, qint16 GPIBAdr, const QVariant &Value) {
    pause();
    const float t = UtiLib::XValEng(UtiLib::XToCInvariant(Value));
    const bool sent = core.GPIBWrite(GPIBAdr, SetPointCommand(t) + kCrLf);
    commandSent();
    return sent;
}

QVariant clsTS2500::read(InstrumentSite &site) {
    // An empty text is no reading.
    return site.core() ? QVariant(ReadTemperature(*site.core(), site.address())) : QVariant();
}

bool clsTS2500::generate(InstrumentSite &site, QVariant &Value, float &, bool) {
    return site.core() && SetTemperature(*site.core(), site.address(), Value);
}
