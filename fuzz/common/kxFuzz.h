#pragma once
// What the fuzz targets share: one application on the offscreen platform (set
// up before the first input), a prompter that answers every box with its default
// button, and the input as a file for the readers that only read files.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace kx::fuzz {

// The input as bytes.
inline QByteArray bytes(const uint8_t *data, size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The input as text, decoded as the files on disk are: after the byte-order
// mark UTF-8 with each stray byte its Windows-1252 character, else each byte
// one Windows-1252 character. A text that would not come back the same through
// a save and a read aborts.
QString text(const uint8_t *data, size_t size);

// Writes the input to a file with this name in the target's temporary folder
// and returns its path; the next call overwrites it. Its text passes the
// read-back check of text() first.
QString inputFile(const uint8_t *data, size_t size, const QString &name);

// Forgets what the prompter recorded, so a long run holds no growing list.
void resetPrompter();

} // namespace kx::fuzz
