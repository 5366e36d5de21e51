/*
 * Turns log lines into file text and file text back into log lines. headerText builds the opening
 * and appendLine adds one line to a text the caller holds. On the way back, read has units split
 * the text, then walks forward once through header, comments, identifier and body, holding one
 * unit at a time. appendLine and units must change together, since the joining in units undoes the
 * escape that appendLine writes.
 */
#include "w2tap/LogFileFormat.h"
#include "kxTextFile.h"

#include "core/runtime/UtiLib.h"

namespace kx::logfile {

namespace {

using kx::kCrLf;

// The units of a text, read one after the other; past the last one the reader
// stands at the end and reads empty units.
class UnitReader {
public:
    explicit UnitReader(QStringList units) : m_units(std::move(units)) {}
    QString next() {
        if (m_pos < m_units.size())
            return m_units.at(m_pos++);
        // Set only by a read past the last unit, so the last unit itself is still handled with
        // eof() false.
        m_eof = true;
        return QString();
    }
    bool eof() const { return m_eof; }

private:
    QStringList m_units;
    qsizetype m_pos = 0;
    bool m_eof = false;
};

bool carriesIdKey(const QString &unit, const QString &separator) {
    return UtiLib::TextParser(unit, separator, 1).contains(QLatin1String(kIdKey), Qt::CaseInsensitive);
}

bool carriesIdKey(const QString &unit) {
    return carriesIdKey(unit, QStringLiteral(":")) || carriesIdKey(unit, QStringLiteral("="));
}

// Quotes, outer blanks and case in the unit's value don't count. With "A:B" expected, "APPLICATION
// ID: A:B" matches because the text after the first colon is compared whole.
bool idMatches(const QString &unit, const QString &expectedId) {
    auto equal = [&expectedId](QString value) {
        value.remove(QLatin1Char('"'));
        return UtiLib::TrimBlanks(value).compare(expectedId, Qt::CaseInsensitive) == 0;
    };
    for (const QString &sep : {QStringLiteral(":"), QStringLiteral("=")}) {
        const qsizetype at = unit.indexOf(sep);
        if (at < 0 || !carriesIdKey(unit, sep))
            continue;
        // The identifier is all that follows the separator, so one holding
        // ":" or "=" reads back as written; the field up to the next
        // separator still counts, as files with more after it were accepted.
        if (equal(unit.mid(at + 1)) ||
            equal(UtiLib::GetKeyedValue(unit, QLatin1String(kIdKey), sep, false).toString()))
            return true;
    }
    // A file of an application without identifier needs no identifier line.
    return expectedId.isEmpty() && !carriesIdKey(unit);
}

} // namespace

QString headerText(const QString &commentMarker, const QString &fileId, const QString &writtenAt) {
    QString out = QLatin1String(kHeader) + kCrLf;
    out += commentMarker + QStringLiteral("File written: ") + writtenAt + kCrLf;
    out += commentMarker + QStringLiteral("This file stores the command/history log of a communication") + kCrLf;
    out += commentMarker + QStringLiteral("It can be reloaded by the appopriate application and viewed/run") + kCrLf;
    // Goes through appendLine because an identifier may end in "_" too.
    appendLine(out, QLatin1String(kIdKey) + QStringLiteral(": ") + fileId);
    if (!fileId.isEmpty())
        out += kCrLf;
    return out;
}

void appendLine(QString &out, const QString &line) {
    out += line;
    // "abc_" goes out as "abc__", CR LF, CR LF; units removes the second "_" with the first CR LF,
    // which leaves "abc_" and one line end.
    if (line.endsWith(QLatin1Char('_')))
        out += QLatin1Char('_') + kCrLf;
    out += kCrLf;
}

QStringList units(const QString &text) {
    QString delimiter = kCrLf;
    if (text.contains(QLatin1Char('\n')))
        delimiter = QStringLiteral("\n");
    if (text.contains(QLatin1Char('\r')))
        delimiter = QStringLiteral("\r");
    // Later tests override earlier ones, so a single CR LF decides for the whole text; a lone CR
    // or LF then stays inside its unit.
    if (text.contains(kCrLf))
        delimiter = kCrLf;
    QString joined = text;
    joined.replace(QLatin1Char('_') + delimiter, QString());
    // Splitting an empty text would give one empty unit instead of none.
    if (joined.isEmpty())
        return {};
    QStringList list = joined.split(delimiter);
    if (joined.endsWith(delimiter))
        list.removeLast();
    return list;
}

ReadResult read(const QString &text, bool idVerify, const QString &expectedId, const QString &commentMarker,
                const ReadQuestions &questions) {
    ReadResult result;
    UnitReader in(units(text));
    auto isComment = [&](const QString &unit) {
        return !commentMarker.isEmpty() && unit.contains(commentMarker, Qt::CaseInsensitive);
    };

    QString unit = in.next();
    if (idVerify && unit.compare(QLatin1String(kHeader), Qt::CaseInsensitive) != 0) {
        // An unset question counts as a refusal.
        if (!questions.loadWithoutHeader || !questions.loadWithoutHeader())
            return result;
    }
    if (unit.startsWith(QLatin1String(kHeader), Qt::CaseInsensitive))
        unit = in.next();

    // Past the end next() keeps giving empty units, so without the eof() test this loop would
    // never finish.
    while (!in.eof() && (unit.isEmpty() || isComment(unit)))
        unit = in.next();

    if (idVerify) {
        if (!idMatches(unit, expectedId) &&
            (!questions.loadDespiteIdMismatch || !questions.loadDespiteIdMismatch()))
            return result;
        // After an accepted mismatch, a unit without the key stays current and becomes the first
        // log line.
        if (carriesIdKey(unit))
            unit = in.next();
    } else if (unit.startsWith(QLatin1String(kIdKey) + QLatin1Char(':'), Qt::CaseInsensitive)) {
        unit = in.next();
    }

    while (!in.eof() && unit.isEmpty())
        unit = in.next();
    while (!in.eof()) {
        result.lines << unit;
        unit = in.next();
    }
    // Reached only when no question stopped the load; an empty text read without idVerify also
    // counts as loaded, with no lines.
    result.loaded = true;
    return result;
}

} // namespace kx::logfile
