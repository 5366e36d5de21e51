#pragma once
// Tagged values on QVariant: an invalid QVariant is "empty" and counts as 0 in
// arithmetic and comparisons; a null value is a QVariant holding std::nullptr_t.
#include <QVariant>

namespace kx {

inline QVariant emptyValue() { return QVariant(); }
inline QVariant nullValue() { return QVariant::fromValue(nullptr); }
inline bool isEmptyValue(const QVariant &v) { return !v.isValid(); }
bool isNullValue(const QVariant &v);
// True for integers, floating point numbers and Booleans (a Boolean is -1 or 0).
bool isNumericValue(const QVariant &v);
// A number from a tagged value: empty is 0, True is -1, a text must read as a
// number in "." notation, else error 13 (type mismatch).
double toNumber(const QVariant &v);
// As toNumber, rounded to the nearest integer, halves to even; error 6 when out of 32-bit range.
qint32 toLong(const QVariant &v);
// As toLong for a 16-bit integer.
qint16 toInteger(const QVariant &v);
// A Boolean from a tagged value: empty is False, a number is True when not 0, a
// text must read "True" or "False" (any case) or as a number, else error 13.
bool toBoolean(const QVariant &v);
// Compares a tagged value with a number: empty equals 0.
bool equalsNumber(const QVariant &v, double n);
// Rounds halves to even, as the platform's integer conversion did.
double roundHalfEven(double x);

} // namespace kx
