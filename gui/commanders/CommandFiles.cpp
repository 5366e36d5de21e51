#include "CommandFiles.h"

#include "clskxUtiLib.h"
#include "kxTextFile.h"
#include "kxUtiLib.h"

#include <QFileInfo>
#include <QLocale>
#include <cmath>

namespace kxgui::cmdfile {

namespace {

const QString kSixBlanks = QStringLiteral("      ");
const QChar kColon = QLatin1Char(':');
const QChar kTab = QLatin1Char('\t');
const QChar kApostrophe = QLatin1Char('\'');

bool isComment(const QString &line) {
    for (QChar c : line) {
        if (c == QLatin1Char(' '))
            continue;
        return c == kApostrophe;
    }
    return false;
}

bool isSentFrame(const QString &line) { return CommandLogModel::startsWith(line, QLatin1StringView("T")); }

bool isLid(const QString &line) { return CommandLogModel::startsWith(line, QLatin1StringView("Lid")); }

// The LIN commander's own notes: "M:" or "M :" messages and the "L :" lines
// of the assigned-identifier list. Their text after the tag is no time and no
// frame, so they are kept whole.
bool isNote(const QString &line) {
    if (line.isEmpty())
        return false;
    const QChar tag = line.at(0).toUpper();
    if (tag != QLatin1Char('M') && tag != QLatin1Char('L'))
        return false;
    qsizetype i = 1;
    while (i < line.size() && line.at(i) == QLatin1Char(' '))
        ++i;
    return i < line.size() && line.at(i) == kColon;
}

// Blanks off both ends, as the field reader trims.
QString trimBlanks(const QString &s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

} // namespace

QString restAfter(const QString &line, int colons) {
    qsizetype at = -1;
    for (int k = 0; k < colons; ++k) {
        at = line.indexOf(kColon, at + 1);
        if (at < 0)
            return QString();
    }
    return trimBlanks(line.mid(at + 1));
}

QString withExtension(const QString &fileSpec, CommanderDialect dialect, bool txOnly) {
    if (QFileInfo(fileSpec).fileName().contains(QLatin1Char('.')))
        return fileSpec;
    if (!txOnly)
        return fileSpec + QStringLiteral(".log");
    return fileSpec + (dialect == CommanderDialect::I2C ? QStringLiteral(".I2C") : QStringLiteral(".lin"));
}

bool isTxLine(const QString &line) {
    using L = QLatin1StringView;
    return CommandLogModel::startsWith(line, L("T")) || CommandLogModel::startsWith(line, L("W")) ||
           CommandLogModel::startsWith(line, L("Lid")) || CommandLogModel::startsWith(line, L("End")) ||
           CommandLogModel::startsWith(line, L("Repeat"));
}

QString fileLine(CommanderDialect dialect, const QString &logLine) {
    if (dialect == CommanderDialect::I2C)
        return logLine;
    // Comments, notes and "Lid" lines are no fields: they go whole, and a
    // reader takes them back whole. Elsewhere the rest of the line goes whole,
    // so a description holding ":" is kept.
    if (isComment(logLine) || isLid(logLine) || isNote(logLine))
        return logLine + kApostrophe;
    return field(logLine, 1) + kTab + field(logLine, 2) + kTab + restAfter(logLine, 2) + kApostrophe;
}

QString fileText(CommanderDialect dialect, const QStringList &logLines, bool txOnly, const QString &dateText) {
    QStringList lines = headerLines(dialect, dateText);
    lines.reserve(lines.size() + logLines.size());
    for (const QString &l : logLines)
        if (!txOnly || isTxLine(l))
            lines << cmdfile::fileLine(dialect, l);
    return kx::quotedLines(lines);
}

std::optional<QString> Reader::take(const QString &fileLine) {
    if (m_finished)
        return std::nullopt;
    QString line = fileLine;
    line.remove(QLatin1Char('"'));
    const QString bare = line.trimmed();
    if (bare.compare(QLatin1String("Commands Sent"), Qt::CaseInsensitive) == 0) {
        m_labView = true;
        return std::nullopt;
    }
    if (m_labView) {
        if (bare.compare(QLatin1String("Commands Received"), Qt::CaseInsensitive) == 0) {
            m_finished = true;
            return std::nullopt;
        }
        if (bare.isEmpty())
            return std::nullopt;
        // LabVIEW separates the bytes with TABs; the player would read them as
        // field separators.
        line.replace(kTab, QLatin1Char(' '));
        return QStringLiteral("T<:") + kSixBlanks + kColon + line;
    }
    QString out = ordinaryLine(line);
    m_firstLine = false;
    return out;
}

QString Reader::ordinaryLine(QString line) {
    // A LIN file's writer ends every line with an apostrophe and writes three
    // TAB-separated fields; both come off again so the line is the one saved.
    if (m_dialect == CommanderDialect::LIN && line.endsWith(kApostrophe))
        line.chop(1);
    while (line.endsWith(kTab))
        line.chop(1);
    line.replace(kTab, kColon);
    if (isLid(line) || isComment(line) || (m_dialect == CommanderDialect::LIN && isNote(line)))
        return line;
    // Only the first frame of a file goes out without its recorded pause; a
    // first wait or repeat line keeps its number.
    double time = 0.0;
    if (!(m_firstLine && isSentFrame(line)))
        time = std::nearbyint(double(utiLib().XVal(field(line, 2))));
    const QString t = time == 0.0 ? kSixBlanks : field(line, 2);
    if (m_dialect == CommanderDialect::I2C)
        return field(line, 1) + kColon + t + kColon + field(line, 3) + kColon + restAfter(line, 3);
    return field(line, 1) + kColon + t + kColon + restAfter(line, 2);
}

QStringList readText(CommanderDialect dialect, const QString &text) {
    Reader reader(dialect);
    QStringList out;
    for (const QString &l : kx::splitLines(text)) {
        if (reader.finished())
            break;
        if (std::optional<QString> line = reader.take(l))
            out << *line;
    }
    return out;
}

} // namespace kxgui::cmdfile
