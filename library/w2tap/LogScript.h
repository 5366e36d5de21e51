#pragma once
// The script lines of the log interpreter: a line beginning with "!" is a
// directive that the interpreter runs itself (breakpoint, wait, repeat, end of
// repeat); every other line goes to the host. These functions classify a line,
// read a directive's number and write the directive lines that the editing
// commands insert.
#include <QString>
#include <optional>

namespace kx::logscript {

enum class LineKind { Empty, Breakpoint, Wait, Repeat, EndRepeat, UnknownDirective, Command };

// The one rule for every line, the pairing of repeat blocks included.
LineKind kindOf(const QString &line);

// Milliseconds of a wait line: the text between its first and second "=",
// read in engineering notation and rounded; 0 without "=". Error 6 when the
// value does not fit a 32-bit number.
qint32 waitDelayMs(const QString &line);

// The number that follows the keyword of a REPEAT or END REPEAT line (after
// ":", "=", "(" or blanks), in engineering notation; none when the keyword is
// followed by anything else.
std::optional<double> countOf(const QString &line);

// Rounded to a whole number, halves to even; error 6 beyond 32 bits.
qint32 wholeNumber(double value);

// A number with at least six digits, "-000001" for -1.
QString sixDigits(qint64 n);

QString breakpointLine();
QString waitLine(qint32 ms, const QString &commentMarker);
QString repeatLine(qint32 count);
QString endRepeatLine(std::optional<qint32> count = std::nullopt);
// The END REPEAT line as the interpreter rewrites it with its running count.
QString endRepeatCountLine(qint64 count);

// Prefixes by which the editing commands recognise their own directives.
inline constexpr char kBreakpointPrefix[] = "!BREAKPOINT";
inline constexpr char kWaitPrefix[] = "!WAIT";
inline constexpr char kRepeatPrefix[] = "!REPEAT";
inline constexpr char kEndRepeatPrefix[] = "!END REPEAT";

} // namespace kx::logscript
