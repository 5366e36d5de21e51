#include "buses/lin/LinNumbers.h"

#include "core/runtime/UtiLib.h"
#include "kxError.h"
#include "core/runtime/kxVariant.h"

#include <climits>
#include <cmath>

namespace LinNumbers {

namespace {

// Raises unless lo <= value <= hi; the comparisons are made in double, where
// both bounds are exact.
void checkRange(double value, double lo, double hi, const QString &source) {
    if (std::isnan(value))
        kx::Error::raise(kx::errTypeMismatch, source);
    if (!(value >= lo && value <= hi))
        kx::Error::raise(kx::errOverflow, source);
}

} // namespace

double boxValue(const QString &text) { return double(UtiLib::XValEng(text)); }

qint32 toLong(double value, const QString &source) {
    const double r = kx::roundHalfEven(value);
    checkRange(r, double(INT_MIN), double(INT_MAX), source);
    return qint32(r);
}

qint16 toInteger(double value, const QString &source) {
    const double r = kx::roundHalfEven(value);
    checkRange(r, -32768.0, 32767.0, source);
    return qint16(r);
}

qint32 truncToLong(double value, const QString &source) {
    const double r = std::trunc(value);
    checkRange(r, double(INT_MIN), double(INT_MAX), source);
    return qint32(r);
}

int timerInterval(double ms, int least) {
    // NaN, like a value beyond the integers, gives the longest interval.
    if (!(ms < double(INT_MAX)))
        return INT_MAX;
    const double r = kx::roundHalfEven(ms);
    return r < double(least) ? least : int(r);
}

} // namespace LinNumbers
