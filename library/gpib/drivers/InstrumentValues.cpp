/*
 * Converts between instrument text, variants and Singles for the drivers, and asks a meter for its
 * measurement. Booleans are kept off the numeric shortcuts and go through their text instead.
 */
#include "gpib/drivers/InstrumentValues.h"

#include "clsGPIBCore.h"
#include "core/runtime/UtiLib.h"
#include "core/runtime/kxVariant.h"
#include "gpib/drivers/InstrumentDriver.h"

#include <QRegularExpression>
#include <cfloat>
#include <cmath>

namespace kx::instrument {

QString text(const QVariant &v) { return UtiLib::XToCInvariant(v); }

QVariant numberIn(const QVariant &reading) {
    if (!reading.isValid())
        return QVariant();
    // Numbers pass unchanged; the range check below applies only to parsed text.
    if (kx::isNumericValue(reading) && reading.typeId() != QMetaType::Bool)
        return reading;
    // The engineering reading takes what leads a text; a reply must begin with a number.
    static const QRegularExpression leadingNumber(QStringLiteral("^[+-]?([0-9]|[.,][0-9])"));
    const QString t = text(reading).trimmed();
    if (!leadingNumber.match(t).hasMatch())
        return QVariant();
    const QVariant v = UtiLib::ParseEngValue(t);
    // A Single holds no more.
    if (!v.isValid() || !std::isfinite(v.toDouble()) || std::fabs(v.toDouble()) > double(FLT_MAX))
        return QVariant();
    return v;
}

// The range is tested first because casting a double beyond float's range is undefined in C++. So
// 1e39 gives infinity, -1e39 minus infinity, and NaN stays NaN.
float toSingle(double d) {
    if (std::isnan(d) || std::fabs(d) <= double(FLT_MAX))
        return float(d);
    return d > 0 ? HUGE_VALF : -HUGE_VALF;
}

float singleOf(const QVariant &v) {
    if (kx::isNumericValue(v) && v.typeId() != QMetaType::Bool)
        return toSingle(v.toDouble());
    return UtiLib::XValEng(text(v).trimmed());
}

QVariant engNumber(const QVariant &v) {
    if (kx::isNumericValue(v) && v.typeId() != QMetaType::Bool)
        return v;
    const QVariant n = UtiLib::ParseEngValue(text(v).trimmed());
    return n.isValid() ? n : QVariant(0.0);
}

// Scale is ten to the number of decimals: with 100, 0.125 becomes 12.5, then 12, and returns 0.12.
float roundedTo(double value, double scale) { return toSingle(kx::roundHalfEven(value * scale) / scale); }

QString onOff(bool on) { return on ? QStringLiteral("ON") : QStringLiteral("OFF"); }

// Without a core the reply is an empty string, which numberIn turns into Empty.
QString readMeasurement(InstrumentSite &site) {
    const QString command = site.triggered() ? QStringLiteral(":FETCH?") : QStringLiteral(":READ?");
    return site.core() ? site.core()->GPIBRead(site.address(), command) : QString();
}

} // namespace kx::instrument
