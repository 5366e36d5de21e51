#pragma once
// A text buffer that grows in clusters, read back in delimiter-separated units
// with a 1-based cursor (the log interpreter loads its scripts through it).
#include <QObject>
#include <QString>
#include <QVariant>

class clsTString : public QObject {
    Q_OBJECT
public:
    explicit clsTString(QObject *parent = nullptr);
    ~clsTString() override;

    // Data characters from the cursor to the end (1 for an empty buffer).
    qint32 Length() const { return m_used - m_pointer + 1; }
    QString Delimiter() const { return m_delimiter; }
    void setDelimiter(const QString &d) { m_delimiter = d; }
    qint32 Pointer() const { return m_pointer; }
    // Stays 0 while the buffer holds no data.
    void setPointer(qint32 p) { m_pointer = m_used == 0 ? 0 : p; }
    // Appends the whole file; errors of the read reach the caller.
    void ReadFromFile(const QString &FileSpec);
    bool Eof() const { return m_eof; }
    // The data from the cursor on; Pos > 0 moves the cursor first.
    QString GetStr(const QVariant &Pos = 0);
    QString GetNextUnit();
    // Replaces every occurrence (case-insensitive) within the data.
    void StripOut(const QString &ToBeStrippedOut, const QString &ReplaceByString);
    void Add(const QString &strData);
    void SetBuffer(qint32 BaseBufSize = 10000, qint32 ClusterSize = 1000,
                   const QString &Delimiter = QStringLiteral("\r\n"));

    // The storage's size in characters.
    qint32 Capacity() const { return qint32(m_buffer.size()); }
    qint32 Used() const { return m_used; }

private:
    QString m_buffer;
    qint32 m_used = 0;
    qint32 m_cluster = 1000;
    qint32 m_pointer = 0;
    QString m_delimiter;
    bool m_eof = false;
};
