#pragma once
// The log-interpreter file: the header "[kxLib Log File]", three comment lines,
// the application's identifier line, an empty line when the identifier is not
// empty, then the log's lines, every line ending in CR LF. The reader also takes
// CR or LF line ends, "_" continuations, any comments and empty lines before the
// identifier, and "=" in place of ":" in the identifier line.
#include <QString>
#include <QStringList>
#include <functional>

namespace kx::logfile {

inline constexpr char kHeader[] = "[kxLib Log File]";
inline constexpr char kIdKey[] = "APPLICATION ID";

// Lines 1 to 6 of a file, each with its CR LF.
QString headerText(const QString &commentMarker, const QString &fileId, const QString &writtenAt);
// One log line as written. A line ending in "_" would come back joined with
// the next one, so it gets one more "_" and an empty line after it, which the
// reader turns back into the line.
void appendLine(QString &out, const QString &line);

// The units of a file's text: one line end for the whole text (CR LF before CR
// before LF), "_" continuations joined, a final line end adding no unit.
QStringList units(const QString &text);

// The reader's questions; each returns true to go on loading.
struct ReadQuestions {
    // The first line is no header while the identifier is checked.
    std::function<bool()> loadWithoutHeader;
    // The identifier line does not carry the expected identifier.
    std::function<bool()> loadDespiteIdMismatch;
};

struct ReadResult {
    bool loaded = false;      // false: abandoned after a question
    QStringList lines;        // the body lines
};

// Reads a file's text. With idVerify the header and the identifier
// (expectedId, compared without regard to case) are checked; a line in the
// header's or identifier's place that is neither is kept in the log.
ReadResult read(const QString &text, bool idVerify, const QString &expectedId, const QString &commentMarker,
                const ReadQuestions &questions);

} // namespace kx::logfile
