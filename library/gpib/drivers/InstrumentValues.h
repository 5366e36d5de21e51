#pragma once
// How devices and their drivers read and write instrument values: the text of
// a value, a number in engineering notation held by a reply, the narrowing to
// a Single, and the rounding of a reading.
#include <QString>
#include <QVariant>

class InstrumentSite;

namespace kx::instrument {

// The text of a value as commands and log lines write it.
QString text(const QVariant &v);
// A number in engineering notation, or Empty for a text that is none. Line
// ends around an instrument's reply do not count.
QVariant numberIn(const QVariant &reading);
// A double narrowed to a Single; beyond its range the infinity of the sign.
float toSingle(double d);
float singleOf(const QVariant &v);
// A value to send: a number as it is, a text in engineering notation (0 when
// it is none), in double precision so a frequency keeps its digits.
QVariant engNumber(const QVariant &v);
// Rounds to a number of decimals, halves to even, in single precision.
float roundedTo(double value, double scale);
QString onOff(bool on);
// The meter's reply to its measurement question: ":FETCH?" after a trigger,
// else ":READ?"; "" without a bus.
QString readMeasurement(InstrumentSite &site);

} // namespace kx::instrument
