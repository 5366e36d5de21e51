#pragma once
// Text files as the bench PCs keep them: Windows-1252, one byte per character,
// CR LF line ends. Saves go to a temporary file in the same folder and are
// renamed over the old file, so a failed save never destroys it.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kx {

// The line end of every file and box text the bench PCs share.
inline const QString kCrLf = QStringLiteral("\r\n");

QString fromAnsi(const QByteArray &bytes);
QByteArray toAnsi(const QString &text);

// Splits at CR LF, bare LF or bare CR; a trailing line end does not add an empty line.
QStringList splitLines(const QString &text);
// Joins lines with CR LF; with trailingNewline every line, the last too, ends in CR LF.
QString joinLines(const QStringList &lines, bool trailingNewline = true);
// Every line between double quotes and ending in CR LF, the form in which the
// bus masters' and commanders' logs and command lists are saved.
QString quotedLines(const QStringList &lines);

struct TextFileResult {
    bool ok = false;
    QString error;  // the reason, for a failed read or write
};

// Reads the whole file; *result tells whether it could be read.
QString readAnsiFile(const QString &path, TextFileResult *result = nullptr);
// Writes the text (already carrying its line ends) atomically.
TextFileResult writeAnsiFileAtomic(const QString &path, const QString &text);
// Writes raw bytes atomically. A link is followed to its target; a target that
// is not a regular file (a FIFO, a device, a folder) is refused, not replaced.
TextFileResult writeFileAtomic(const QString &path, const QByteArray &bytes);

} // namespace kx
