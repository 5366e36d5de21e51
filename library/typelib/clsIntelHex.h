#pragma once
// Reads and writes Intel HEX files record by record: data records with 16-bit
// offsets, extended segment or linear addresses, start addresses and the
// end-of-file record. Errors are object errors 0x80040201 to 0x80040206.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

class QSaveFile;

enum enumAddressSpace {
    addr16bit = 1,
    addr20bit = 3,
    addr32bit = 4,
    addrLinear = 5,
    addrSegmented = 3,
};

class clsIntelHex : public QObject {
    Q_OBJECT
public:
    explicit clsIntelHex(QObject *parent = nullptr);
    ~clsIntelHex() override;

    void OpenFile(const QString &FName);
    void CloseFile();
    void CreateFile(const QString &FName);

    enumAddressSpace AddressSpace() const { return enumAddressSpace(m_space); }
    bool StartAddrProcessed() const { return m_startProcessed; }
    // Reads up to the next data record; its byte count, or 0 at the end of file.
    quint8 ReadData();
    qint32 RecordsProcessed() const { return m_recordsProcessed; }
    QByteArray Data() const { return m_data; }
    bool EOFreached() const { return m_eof; }

    qint32 LinAddrHi() const;
    void setLinAddrHi(qint32 value);
    qint32 LinAddrLo() const { return m_recordAddress; }
    void LinWriteData(qint32 AddrLo, const QByteArray &ByteStream, const QVariant &dataBytes = QVariant());
    void LinWriteStartAddress(qint32 aEIPhi, qint32 aEIPlo);
    qint32 LinEIPhi() const;
    qint32 LinEIPlo() const;

    qint32 SegAddrSeg() const;
    qint32 SegAddrOffs() const;
    qint32 SegAddrAbs() const;
    void SegWriteData(qint32 AddrSeg, qint32 AddrOffs, const QByteArray &ByteStream,
                      const QVariant &dataBytes = QVariant());
    void SegWriteStartAddress(qint32 aCS, qint32 aIP);
    qint32 SegCS() const;
    qint32 SegIP() const;

private:
    void ResetState();
    void finishOutput();
    bool nextLine(qsizetype &begin, qsizetype &end);
    void parseRecord(int &callSpace, bool &isData, bool &isStart);
    int hexField(int chars);
    void WriteRecord(qint32 address, int type, const QByteArray &bytes, int count);
    void flushOut();
    // Writes a start-address record of the given type, unless the file is in otherSpace.
    void writeStartAddress(int otherSpace, int type, qint32 hi, qint32 lo, qint32 &keptHi, qint32 &keptLo);
    int writeCount(const QByteArray &stream, const QVariant &dataBytes) const;
    void requireSpaceNot(int space, const char *what) const;

    int m_space = 1;
    qint32 m_linAddrHi = 0;
    qint32 m_segAddrSeg = 0;
    qint32 m_recordAddress = 0;
    qint32 m_linEIPhi = 0, m_linEIPlo = 0;
    qint32 m_segCS = 0, m_segIP = 0;
    QByteArray m_data;
    bool m_startProcessed = false;
    bool m_eof = false;
    QString m_fileName;
    qint32 m_recordNumber = 0;
    qint32 m_position = 0;
    qint32 m_recordsProcessed = 0;
    qint32 m_lastLinHiWritten = 0;
    qint32 m_lastSegWritten = 0;

    // Reading: the file's bytes (plain ASCII, read as they are) and the line
    // reader's place in them.
    QByteArray m_text;
    qsizetype m_textPos = 0;
    bool m_reading = false;
    // What is left of the current line after the last record parsed from it.
    qsizetype m_pendingBegin = 0, m_pendingEnd = 0;
    // Writing: records are formatted into one buffer that goes out in large
    // chunks; committed over the old file on close.
    std::unique_ptr<QSaveFile> m_out;
    QByteArray m_outBuf;
    // The reason of the first failed write; the file is then never put in place.
    QString m_writeError;
    // The record being parsed (a range of m_text) and the place in it.
    const char *m_rec = nullptr;
    qsizetype m_recSize = 0;
    int m_col = 0;
};
