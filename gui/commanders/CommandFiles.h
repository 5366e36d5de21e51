#pragma once
// Command and log files of both commanders, as pure functions over lines: the
// writer's header and line forms, the Tx-only choice, the default extensions,
// and the reader that turns the lines of a file (a commander's, a bus-master
// panel's or a LabVIEW log) into command-log lines.
//
// On disk: Windows-1252 (UTF-8 with its byte-order mark when a line needs
// more), CR LF, every line between double quotes. Lines 1 to 3
// are comments (apostrophe first). An I2C file holds the log lines unchanged; a
// LIN file holds field 1, TAB, field 2, TAB, the rest of the line and an
// apostrophe (comments, "Lid" lines and the commander's "M :" and "L :" notes
// whole, with the apostrophe).
#include "CommandLog.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace kxgui::cmdfile {

using FrameLog::field;
// The text after the n-th ":", trimmed of blanks; empty when the line has fewer.
QString restAfter(const QString &line, int colons);

// FileSpec with ".log", or with TxOnly ".I2C" / ".lin", when its file name has
// no "." (dots in folder names do not count).
QString withExtension(const QString &fileSpec, CommanderDialect dialect, bool txOnly);

using FrameLog::headerDateText;
using FrameLog::headerLines;

// Lines a command file keeps: "T", "W", "Lid", "End" and "Repeat" lines.
bool isTxLine(const QString &line);
// One log line as the file holds it (without the quotes).
QString fileLine(CommanderDialect dialect, const QString &logLine);
// The whole file: header and chosen lines, each quoted and ending in CR LF.
QString fileText(CommanderDialect dialect, const QStringList &logLines, bool txOnly, const QString &dateText);

// Reads a file line by line.
class Reader {
public:
    explicit Reader(CommanderDialect dialect) : m_dialect(dialect) {}
    // The log line for one line of the file; nothing for a line that adds none.
    std::optional<QString> take(const QString &fileLine);
    // True once "Commands Received" ended a LabVIEW section: read no further.
    bool finished() const { return m_finished; }

private:
    QString ordinaryLine(QString line);

    CommanderDialect m_dialect;
    bool m_firstLine = true;
    bool m_labView = false;
    bool m_finished = false;
};

// Every log line of a file's text.
QStringList readText(CommanderDialect dialect, const QString &text);

} // namespace kxgui::cmdfile
