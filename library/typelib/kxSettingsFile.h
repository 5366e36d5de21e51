#pragma once
// The open form settings file as its owner sees it during HandleUnknownObject:
// whole lines in the file's own order, so the owner's lines and the writer's or
// reader's lines form one stream. Same encoding and line ends as the rest of the file.
#include <QString>
#include <QStringList>

class kxSettingsFile {
public:
    kxSettingsFile() = default;
    // A file being read.
    explicit kxSettingsFile(QStringList lines) : m_lines(std::move(lines)) {}

    // Reading: the next line; raises error 62 (input past end of file) at the end.
    QString readLine();
    // True once the last line has been read.
    bool atEnd() const { return m_next >= m_lines.size(); }
    // Writing: appends one line (a text holding CR LF continues on further lines).
    void writeLine(const QString &line) { m_lines << line; }

    // The whole stream, and for reading the number of lines read so far.
    const QStringList &lines() const { return m_lines; }
    qsizetype linesRead() const { return m_next; }

private:
    QStringList m_lines;
    qsizetype m_next = 0;
};
