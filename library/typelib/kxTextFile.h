#pragma once
// Text files as the bench PCs keep them: Windows-1252, one byte per character,
// CR LF line ends; a text with characters beyond that code page (a path or a
// typed text on Linux) is kept as UTF-8 behind its byte-order mark. Saves go to
// a temporary file in the same folder and are renamed over the old file, so a
// failed save never destroys it.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kx {

// The line end of every file and box text the bench PCs share.
inline const QString kCrLf = QStringLiteral("\r\n");

// The code page alone, for bytes that go to and come from instruments and ports.
QString fromAnsi(const QByteArray &bytes);
QByteArray toAnsi(const QString &text);

// The program's own text files: Windows-1252 when every character fits, so
// such a file stays as the bench PCs read it; else the UTF-8 byte-order mark
// and UTF-8.
QByteArray encodeTextFile(const QString &text);
// Either form: Windows-1252 without the byte-order mark; after it (and after
// any repeat of it, never text) UTF-8, where a byte that is no part of valid
// UTF-8 reads as its Windows-1252 character. Whatever it reads, a save by
// encodeTextFile reads back the same.
QString decodeTextFile(const QByteArray &bytes);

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
    // A failed read: nothing is at the path (no file, or a link to none). Any
    // other failure (a loop of links, a folder that may not be searched, a
    // path through a file) is a file that cannot be reached, not one that is
    // not there.
    bool missing = false;
};

// The reason that a read or a save gives for a path where a FIFO, a device or
// a folder stands: "Not a regular file".
QString notRegularFile();

// Reads the whole file's bytes. Only a regular file is read (a link is followed
// to its target): a FIFO, a device or a folder is refused at once, "Not a
// regular file", never waited on or read from.
TextFileResult readFileBytes(const QString &path, QByteArray *bytes);
// Reads the whole file as readFileBytes does and decodes it as decodeTextFile;
// *result tells whether it could be read.
QString readAnsiFile(const QString &path, TextFileResult *result = nullptr);
// Writes the text (already carrying its line ends) as encodeTextFile gives it, atomically.
TextFileResult writeAnsiFileAtomic(const QString &path, const QString &text);
// Writes raw bytes atomically. A link is followed to its target; a target that
// is not a regular file (a FIFO, a device, a folder) is refused, not replaced.
TextFileResult writeFileAtomic(const QString &path, const QByteArray &bytes);

} // namespace kx
