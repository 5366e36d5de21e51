#pragma once
// How the LIN master reads the numbers of its panel's boxes (typed, or restored
// from a settings file): engineering notation, then a checked conversion to the
// integer the number is used as. A number beyond that integer raises overflow
// (6), a value that is no number at all (NaN) raises type mismatch (13); timer
// intervals saturate instead, as their Parts give bounds for them.
#include <QString>

namespace LinNumbers {

// A box's text in engineering notation ("4k7", "10m"); a text that is no number reads as 0.
double boxValue(const QString &text);

// Rounded to the nearest integer, halves to even.
qint32 toLong(double value, const QString &source);
qint16 toInteger(double value, const QString &source);
// Cut toward zero.
qint32 truncToLong(double value, const QString &source);

// A timer interval in ms: rounded, at least least, at most the largest 32-bit integer.
int timerInterval(double ms, int least);

} // namespace LinNumbers
