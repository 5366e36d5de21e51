/*
 * Sorts log lines into directives and host commands, reads the number a directive carries, and
 * writes directive lines. kindOf decides by a short fixed-width prefix, while waitDelayMs and
 * countOf expect a line of their own kind and do not check it again. The wait and repeat lines
 * written here keep the layout that these two read back. The functions share no state, so their
 * order of calls is free.
 */
#include "w2tap/LogScript.h"

#include "core/runtime/UtiLib.h"
#include "core/runtime/kxVariant.h"

namespace kx::logscript {

namespace {

bool startsNumber(const QString &s, qsizetype i) {
    if (i >= s.size())
        return false;
    const QChar c = s.at(i);
    if (c.isDigit())
        return true;
    // A sign or point counts when a digit or a further point follows it: "-5" and "-.5" start a
    // number, "- 5" does not.
    if (c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('.'))
        return i + 1 < s.size() && (s.at(i + 1).isDigit() || s.at(i + 1) == QLatin1Char('.'));
    return false;
}

} // namespace

LineKind kindOf(const QString &line) {
    if (line.isEmpty())
        return LineKind::Empty;
    if (line.at(0) != QLatin1Char('!'))
        return LineKind::Command;
    // Five characters decide, in either case: "!end repeat" gives "END R". A bare "!WAIT" gives
    // four and matches neither wait form, so it is an unknown directive.
    const QString keyword = line.mid(1, 5).toUpper();
    if (keyword == QLatin1String("BREAK"))
        return LineKind::Breakpoint;
    if (keyword == QLatin1String("WAIT ") || keyword == QLatin1String("WAIT="))
        return LineKind::Wait;
    if (keyword == QLatin1String("REPEA"))
        return LineKind::Repeat;
    if (keyword == QLatin1String("END R"))
        return LineKind::EndRepeat;
    return LineKind::UnknownDirective;
}

qint32 waitDelayMs(const QString &line) {
    const QString body = line.mid(1);
    const qsizetype eq = body.indexOf(QLatin1Char('='));
    if (eq < 0)
        return 0;
    const qsizetype next = body.indexOf(QLatin1Char('='), eq + 1);
    QString value = body.mid(eq + 1, next < 0 ? -1 : next - eq - 1);
    value = UtiLib::TrimBlanks(value).remove(QLatin1Char('"'));
    return wholeNumber(double(UtiLib::XValEng(value)));
}

// In "!END REPEAT (000003)" the scan starts at "PEAT", passes the letters and then " (", and reads
// from "000003)". In "!REPEAT: 000003" it starts at the colon.
std::optional<double> countOf(const QString &line) {
    // Past the seven characters that name the directive and the rest of its word.
    qsizetype i = qMin<qsizetype>(7, line.size());
    while (i < line.size() && line.at(i).isLetter())
        ++i;
    while (i < line.size()) {
        const QChar c = line.at(i);
        if (c != QLatin1Char(' ') && c != QLatin1Char(':') && c != QLatin1Char('=') && c != QLatin1Char('('))
            break;
        ++i;
    }
    if (!startsNumber(line, i))
        return std::nullopt;
    return double(UtiLib::XValEng(line.mid(i)));
}

qint32 wholeNumber(double value) { return kx::toLong(QVariant(value)); }

QString sixDigits(qint64 n) {
    const QString digits = QString::number(n < 0 ? -n : n).rightJustified(6, QLatin1Char('0'));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

QString breakpointLine() { return QLatin1String(kBreakpointPrefix); }

QString waitLine(qint32 ms, const QString &commentMarker) {
    return QStringLiteral("!WAIT=") + sixDigits(ms) + QLatin1Char(' ') + commentMarker + QStringLiteral("[ms]");
}

QString repeatLine(qint32 count) {
    QString line = QStringLiteral("!REPEAT: ") + sixDigits(count);
    // The apostrophe is part of the remark whatever the comment marker is.
    if (count == 0)
        line += QStringLiteral(" '--- repeat forever ---");
    return line;
}

QString endRepeatLine(std::optional<qint32> count) {
    QString line = QLatin1String(kEndRepeatPrefix);
    if (count)
        line += QStringLiteral(" (") + sixDigits(*count) + QLatin1Char(')');
    return line;
}

QString endRepeatCountLine(qint64 count) { return QLatin1String(kEndRepeatPrefix) + QLatin1Char(' ') + sixDigits(count); }

} // namespace kx::logscript
