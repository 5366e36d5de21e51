#include "clsTP04310A.h"

#include "clsGPIBCore.h"
#include "core/runtime/UtiLib.h"
#include "core/runtime/kxVariant.h"
#include "gpib/drivers/InstrumentValues.h"
#include "kxError.h"

#include <cmath>

namespace {

// Runs one step of the read; a step that fails is passed over.
template <typename Fn>
void step(Fn fn) {
    try {
        fn();
    } catch (const kx::Error &) {
        // The steps are independent: one that fails (a bus error the core has
        // dealt with, a panel without its label) is passed over.
    }
}

// The value with one decimal and at least intDigits digits before the point.
QString fixed(double v, int intDigits) {
    const double r = std::round(v * 10.0) / 10.0;
    QString text = QString::number(std::fabs(r), 'f', 1);
    const int pad = intDigits + 2 - int(text.size());
    if (pad > 0)
        text.prepend(QString(pad, QLatin1Char('0')));
    return r < 0 ? QLatin1Char('-') + text : text;
}

} // namespace

QString clsTP04310A::ReadTemperature(clsGPIBCore &core, qint16 GPIBAdr) {
    pause();
    QString mode;
    step([&] { mode = withoutCr(core.GPIBRead(GPIBAdr, QStringLiteral("DUTM?"))); });
    commandSent();
    QString reply;
    if (mode.startsWith(QLatin1Char('1'))) {
        UtiLib::WAITMS(kMinPauseMs, true);
        step([&] { reply = core.GPIBRead(GPIBAdr, QStringLiteral("TEMP?")); });
        commandSent();
        UtiLib::WAITMS(kMinPauseMs, true);
        QString sensor;
        step([&] {
            const double n = kx::roundHalfEven(double(UtiLib::XValEng(core.GPIBRead(GPIBAdr, QStringLiteral("DSNS?")))));
            sensor = n == 0 ? QStringLiteral("?") : n == 1 ? QStringLiteral("T") : n == 2 ? QStringLiteral("K") : QString();
        });
        commandSent();
        step([&] { showControl(QStringLiteral("DUT sensor ") + sensor); });
    } else if (mode.startsWith(QLatin1Char('0'))) {
        UtiLib::WAITMS(kMinPauseMs, true);
        step([&] { reply = core.GPIBRead(GPIBAdr, QStringLiteral("TEMP?")); });
        commandSent();
        step([&] { showControl(QStringLiteral("Air sensor")); });
    } else {
        step([&] { log(QStringLiteral("TP04310A: Unknown response. Command=DUTM? Response=") + mode); });
        step([&] { core.GPIBWrite(GPIBAdr, QStringLiteral("*RST")); });
        commandSent();
    }
    return TemperatureText(reply);
}

QString clsTP04310A::SetPointSlotCommand(float t) {
    if (t > 25.0f)
        return QStringLiteral("SETN 0");
    if (t == 25.0f)
        return QStringLiteral("SETN 1");
    return QStringLiteral("SETN 2");
}

QString clsTP04310A::SetPointValueCommand(float t, const QVariant &Value) {
    // The value as given, not narrowed to a single as t is, but read as t was
    // read: a text in engineering notation, "," a decimal mark ("1,234" is
    // 1.234 for the slot and for the set point alike).
    double v = kx::instrument::engNumber(Value).toDouble();
    if (!std::isfinite(v))
        v = double(t);
    return QStringLiteral("SETP ") + fixed(v, t < 0.0f ? 2 : 3);
}

bool clsTP04310A::SetTemperature(clsGPIBCore &core, qint16 GPIBAdr, const QVariant &Value) {
    pause();
    const float t = UtiLib::XValEng(UtiLib::XToCInvariant(Value));
    const bool slot = core.GPIBWrite(GPIBAdr, SetPointSlotCommand(t));
    commandSent();
    UtiLib::WAITMS(kMinPauseMs, true);
    const bool value = core.GPIBWrite(GPIBAdr, SetPointValueCommand(t, Value));
    commandSent();
    return slot && value;
}

QVariant clsTP04310A::read(InstrumentSite &site) {
    // An empty text is no reading.
    return site.core() ? QVariant(ReadTemperature(*site.core(), site.address())) : QVariant();
}

bool clsTP04310A::generate(InstrumentSite &site, QVariant &Value, float &, bool) {
    return site.core() && SetTemperature(*site.core(), site.address(), Value);
}
