/*
 * Reads and writes Intel HEX files, one record at a time. For reading, OpenFile loads the whole
 * file and each ReadData call parses records until one with data or the end record turns up; the
 * getters then tell its address. For writing, CreateFile opens a save file, the write methods
 * collect records in a buffer, and CloseFile adds the end record and puts the file in place. Both
 * ways share m_space, which settles on segmented or linear addressing and refuses the other until
 * the next file, and m_startProcessed, which allows one start address per file.
 */
#include "clsIntelHex.h"

#include "core/runtime/UtiLib.h"
#include "core/services/kxSaveFile.h"
#include "core/runtime/kxVariant.h"
#include "kxError.h"
#include "kxTextFile.h"

#include <QSaveFile>

#include <array>
#include <cstring>

namespace {

const QString kSource = QStringLiteral("clsIntelHex");

[[noreturn]] void fail(int code, const QString &text) {
    // The code is added to a common base, so fail(2) raises kObjectErrorBase + 514; callers can
    // tell the failures apart by number.
    throw kx::Error(kx::kObjectErrorBase + 512 + code, text, kSource);
}

[[noreturn]] void failAccess(const QString &reason) {
    throw kx::Error(kx::errPathFileAccess, QStringLiteral("Path/File access error: ") + reason, kSource);
}

const char *const kAddrWrite = "Cannot write address in different addressing space";
const char *const kDataWrite = "Cannot write data in different addressing space";
const char *const kAddrRead = "Cannot compute address in different addressing space";

quint8 recordCheckSum(std::initializer_list<int> numbers, const QByteArray &bytes = QByteArray(),
                      int count = -1) {
    int sum = 0;
    for (int n : numbers)
        sum = (sum + n) % 256;
    const int k = count < 0 ? int(bytes.size()) : count;
    for (int i = 0; i < k; ++i)
        sum = (sum + quint8(bytes[i])) % 256;
    // The checksum brings the sum of all bytes to a multiple of 256. For count 2, address 0, type
    // 4 and data 00 01 the sum is 7, so it is 249, or F9. The outer modulo turns 256 into 0 when
    // the sum is 0.
    return quint8((256 - sum) % 256);
}

// The value of each byte as a hex digit, -1 for every other byte.
constexpr std::array<qint8, 256> kHexValue = [] {
    std::array<qint8, 256> t{};
    t.fill(-1);
    for (int i = 0; i < 10; ++i)
        t['0' + i] = qint8(i);
    for (int i = 0; i < 6; ++i)
        t['a' + i] = t['A' + i] = qint8(10 + i);
    return t;
}();

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Records are collected up to this size before they go to the file.
constexpr qsizetype kOutChunk = qsizetype(1) << 20;

char *putHex2(char *p, int v) {
    // Masking keeps the low 8 bits, so WriteRecord can pass a whole address for its low byte:
    // 0x1234 writes "34".
    p[0] = kHexDigits[(v >> 4) & 0xF];
    p[1] = kHexDigits[v & 0xF];
    return p + 2;
}

void checkWord(qint32 v) {
    if (v < 0 || v > 0xFFFF)
        kx::Error::raise(kx::errOverflow, kSource);
}

// Words as a record holds them: high byte first.
QByteArray wordBytes(std::initializer_list<qint32> words) {
    QByteArray b;
    for (qint32 w : words)
        b.append(char(w / 256)).append(char(w % 256));
    return b;
}

} // namespace

clsIntelHex::clsIntelHex(QObject *parent) : QObject(parent), m_data(16, '\0') { ResetState(); }

clsIntelHex::~clsIntelHex() {
    // Released without CloseFile: what was written is kept, without an end
    // record, unless a write failed; then the old file stays.
    if (m_out) {
        try {
            flushOut();
        } catch (const kx::Error &) {
            // Nobody is left to be told; the failure keeps the old file below.
        }
        QString ignored;
        if (m_writeError.isEmpty())
            kx::commitSave(*m_out, &ignored);
    }
}

void clsIntelHex::ResetState() {
    m_linAddrHi = 0;
    m_segAddrSeg = 0;
    m_recordsProcessed = 0;
    m_recordNumber = 0;
    m_position = 0;
    m_startProcessed = false;
    m_eof = false;
    // 1 means that no addressing has been chosen yet, 3 segmented and 4 linear.
    m_space = 1;
    m_pendingBegin = m_pendingEnd = 0;
}

void clsIntelHex::finishOutput() {
    // Another file replaces the one being written: that one is ended and put in
    // place as CloseFile does, or its failure reported, never dropped.
    if (m_out)
        CloseFile();
}

void clsIntelHex::OpenFile(const QString &FName) {
    // Must come before ResetState: CloseFile sets m_eof, and with that left on ReadData would
    // return 0 at once. If ending the old file fails, the error leaves here and the new one is not
    // opened.
    finishOutput();
    ResetState();
    // A file that cannot be opened leaves nothing to read, the last one's rest neither.
    m_reading = false;
    m_text.clear();
    m_textPos = 0;
    QByteArray text;
    const kx::TextFileResult read = kx::readFileBytes(FName, &text);
    if (read.missing)
        kx::Error::raise(kx::errFileNotFound, kSource);
    if (!read.ok)
        failAccess(read.error);
    m_text = std::move(text);
    m_reading = true;
    m_fileName = FName;
}

void clsIntelHex::CreateFile(const QString &FName) {
    finishOutput();
    ResetState();
    // Upper address and segment 0 hold without a record, so data in the first 64 KB needs no
    // address record in front.
    m_lastLinHiWritten = 0;
    m_lastSegWritten = 0;
    auto out = std::make_unique<QSaveFile>(FName);
    QString error;
    if (!kx::openSave(*out, &error))
        failAccess(error);
    // Taken over after the open succeeded; otherwise m_out stays null and WriteRecord raises.
    m_out = std::move(out);
    m_writeError.clear();
    m_outBuf.resize(0);
    // The longest record takes 2 * (5 + 255) + 3 = 523 characters, so the one that crosses
    // kOutChunk still fits without the buffer growing.
    m_outBuf.reserve(kOutChunk + 1024);
    m_reading = false;
    m_text.clear();
    m_fileName = FName;
}

void clsIntelHex::CloseFile() {
    if (!m_eof) {
        if (m_out) {
            try {
                // The end record has no data and comes out as ":00000001FF".
                WriteRecord(0, 1, QByteArray(), 0);
            } catch (const kx::Error &) {
                // Kept in m_writeError like the flush's: the file is not put in place.
            }
        }
        m_eof = true;
    }
    if (m_out) {
        try {
            flushOut();
        } catch (const kx::Error &) {
            // Kept in m_writeError: the file is not put in place, as below.
        }
        // Copied because m_writeError is cleared before the error is raised. By then m_out is gone
        // too, so the object can take another file after a failed save.
        QString error = m_writeError;
        if (error.isEmpty())
            kx::commitSave(*m_out, &error);
        // A failed save leaves the old file as it was.
        m_out.reset();
        m_outBuf = QByteArray();
        m_writeError.clear();
        if (!error.isEmpty())
            failAccess(error);
    }
    m_reading = false;
    m_text.clear();
}

// Lines end at CR or CR LF; a bare LF stays inside the line.
bool clsIntelHex::nextLine(qsizetype &begin, qsizetype &end) {
    if (!m_reading || m_textPos >= m_text.size())
        return false;
    const char *text = m_text.constData();
    const qsizetype size = m_text.size();
    begin = m_textPos;
    const void *cr = std::memchr(text + m_textPos, '\r', size_t(size - m_textPos));
    if (!cr) {
        // The last line may lack its CR and then runs to the end of the text.
        end = size;
        m_textPos = size;
    } else {
        end = static_cast<const char *>(cr) - text;
        m_textPos = end + 1;
        if (m_textPos < size && text[m_textPos] == '\n')
            ++m_textPos;
    }
    return true;
}

int clsIntelHex::hexField(int chars) {
    // A field cut short and a character that is no hex digit raise the same error. m_col moves on
    // after a whole field has been read.
    if (m_col + chars > m_recSize)
        kx::Error::raise(kx::errTypeMismatch, kSource);
    int v = 0;
    for (int i = 0; i < chars; ++i) {
        const int digit = kHexValue[quint8(m_rec[m_col + i])];
        if (digit < 0)
            kx::Error::raise(kx::errTypeMismatch, kSource);
        v = v * 16 + digit;
    }
    m_col += chars;
    return v;
}

void clsIntelHex::parseRecord(int &callSpace, bool &isData, bool &isStart) {
    // A new line is fetched once the current one is used up. Running out of lines here means the
    // file had no end record, which raises instead of passing for a normal end.
    if (m_pendingBegin >= m_pendingEnd) {
        if (!nextLine(m_pendingBegin, m_pendingEnd))
            kx::Error::raise(kx::errInputPastEnd, kSource);
    }
    m_rec = m_text.constData() + m_pendingBegin;
    m_recSize = m_pendingEnd - m_pendingBegin;
    m_col = 0;
    ++m_recordNumber;
    // Positions count bytes, not characters, for the error text in ReadData: the colon is 1, the
    // count 2, the address 3 and 4, the type 5, and data starts at 6.
    m_position = 1;
    if (m_recSize == 0 || m_rec[0] != ':')
        fail(1, QStringLiteral("Syntax Error: Expected ':'"));
    m_col = 1;
    m_position = 2;
    const int count = hexField(2);
    m_position = 3;
    const int address = hexField(4);
    m_position = 5;
    const int type = hexField(2);
    m_position = 6;
    const int ah = address / 256, al = address % 256;
    // A word of the record's data counts as two positions.
    auto wordField = [this] {
        const int w = hexField(4);
        m_position += 2;
        return w;
    };
    m_recordAddress = address;
    quint8 computed = 0;
    isData = isStart = false;
    switch (type) {
    case 0: {
        // ReadData returns 0 for the end of the file, so a data record without data could not be
        // told from it.
        if (count == 0)
            kx::Error::raise(kx::errSubscriptOutOfRange, kSource);
        // Two hex digits give at most 255, so the array holds any record. Collecting here first
        // leaves m_data as it was when a digit is bad.
        char bytes[255];
        for (int i = 0; i < count; ++i) {
            bytes[i] = char(hexField(2));
            ++m_position;
        }
        m_data.resize(count);
        std::memcpy(m_data.data(), bytes, size_t(count));
        computed = recordCheckSum({count, ah, al, type}, m_data);
        isData = true;
        break;
    }
    case 1:
        m_eof = true;
        computed = recordCheckSum({count, ah, al, type});
        break;
    case 2:
        m_segAddrSeg = wordField();
        computed = recordCheckSum({count, ah, al, type}, wordBytes({m_segAddrSeg}));
        // Types 2 and 3 ask for segmented addressing, 4 and 5 for linear. Data and end records
        // leave callSpace alone and so fit either.
        callSpace = 3;
        break;
    case 3:
        m_segCS = wordField();
        m_segIP = wordField();
        computed = recordCheckSum({count, ah, al, type}, wordBytes({m_segCS, m_segIP}));
        callSpace = 3;
        isStart = true;
        break;
    case 4:
        m_linAddrHi = wordField();
        computed = recordCheckSum({count, ah, al, type}, wordBytes({m_linAddrHi}));
        callSpace = 4;
        break;
    case 5:
        m_linEIPhi = wordField();
        m_linEIPlo = wordField();
        computed = recordCheckSum({count, ah, al, type}, wordBytes({m_linEIPhi, m_linEIPlo}));
        callSpace = 4;
        isStart = true;
        break;
    default:
        fail(3, QStringLiteral("Unknown record number: ") + UtiLib::HexPad(type, 2) + QLatin1Char('H'));
    }
    const int sum = hexField(2);
    // What follows the record on its line is read as the next record.
    qsizetype rest = m_col;
    // Lines are split at CR, so a file with bare LF endings is one long line; skipping the breaks
    // here lets its records be read one after another.
    while (rest < m_recSize && (m_rec[rest] == '\r' || m_rec[rest] == '\n'))
        ++rest;
    // Moved on before the checks below, so after a wrong checksum the next call goes on with the
    // following record.
    m_pendingBegin += rest;
    if (sum != computed)
        fail(2, QStringLiteral("CRC check failed"));
    // The first address or start record settles the addressing. After a type 2 record m_space is
    // 3, and a type 4 record then fails.
    if (m_space == 1) {
        if (callSpace > 1)
            m_space = callSpace;
    } else if (callSpace != m_space) {
        fail(4, QStringLiteral("The addressing has been changed from Segmented to Linear (or vice versa)"));
    }
    if (isStart) {
        if (m_startProcessed)
            fail(6, QStringLiteral("Multiple start address record detected"));
        m_startProcessed = true;
    }
}

// Returns the size of the next data record, 1 to 255, with its bytes in m_data, or 0 at the end.
// Address and start records on the way are taken in silently, and m_recordsProcessed counts them
// along once the call succeeds.
quint8 clsIntelHex::ReadData() {
    if (m_eof)
        return 0;
    int callSpace = m_space;
    int records = 0;
    try {
        for (;;) {
            bool isData = false, isStart = false;
            parseRecord(callSpace, isData, isStart);
            ++records;
            if (isData) {
                m_recordsProcessed += records;
                return quint8(m_data.size());
            }
            if (m_eof) {
                m_recordsProcessed += records;
                return 0;
            }
        }
    } catch (const kx::Error &e) {
        // Number and source stay the same, so callers can still test for the error; the text gains
        // the place. The number after "Line" counts records parsed since the file was opened.
        throw kx::Error(e.number(),
                        e.description() + QStringLiteral("\r\nFile: ") + m_fileName + QStringLiteral("\r\nLine: ")
                            + QString::number(m_recordNumber) + QStringLiteral(", Position: ")
                            + QString::number(m_position),
                        e.source());
    }
}

void clsIntelHex::requireSpaceNot(int space, const char *what) const {
    // Before any addressing is chosen m_space is 1, which passes both for segmented and for linear
    // calls.
    if (m_space == space)
        fail(5, QString::fromLatin1(what));
}

qint32 clsIntelHex::LinAddrHi() const {
    requireSpaceNot(3, kAddrRead);
    return m_space == 4 ? m_linAddrHi : 0;
}

void clsIntelHex::setLinAddrHi(qint32 value) {
    requireSpaceNot(3, kAddrWrite);
    if (m_space == 1)
        m_space = 4;
    // Writes nothing yet: LinWriteData checks the range and puts out the type 4 record before the
    // next data.
    m_linAddrHi = value;
}

qint32 clsIntelHex::LinEIPhi() const {
    // Stricter than LinAddrHi: it raises until linear addressing has been chosen, where LinAddrHi
    // gives 0.
    if (m_space != 4)
        fail(5, QString::fromLatin1(kAddrRead));
    return m_linEIPhi;
}

qint32 clsIntelHex::LinEIPlo() const {
    if (m_space != 4)
        fail(5, QString::fromLatin1(kAddrRead));
    return m_linEIPlo;
}

qint32 clsIntelHex::SegAddrSeg() const {
    requireSpaceNot(4, kAddrRead);
    return m_space == 3 ? m_segAddrSeg : 0;
}

qint32 clsIntelHex::SegAddrOffs() const {
    requireSpaceNot(4, kAddrRead);
    // The address field of the record parsed last, without any segment.
    return m_recordAddress;
}

// Segment 0x1000 with offset 0x0020 gives 0x10020. The sum is not wrapped at 1 MB; its largest
// value, 0x10FFEF, fits easily.
qint32 clsIntelHex::SegAddrAbs() const { return SegAddrSeg() * 16 + SegAddrOffs(); }

qint32 clsIntelHex::SegCS() const {
    requireSpaceNot(4, kAddrRead);
    return m_segCS;
}

qint32 clsIntelHex::SegIP() const {
    requireSpaceNot(4, kAddrRead);
    return m_segIP;
}

int clsIntelHex::writeCount(const QByteArray &stream, const QVariant &dataBytes) const {
    // Without dataBytes the whole stream is meant. For 4 bytes, a dataBytes of 2 writes the first
    // two and 5 raises errSubscriptOutOfRange; 300 bytes without dataBytes raise errOverflow, as
    // the count has two hex digits.
    const qint32 n = dataBytes.isValid() ? kx::toLong(dataBytes) : qint32(stream.size());
    if (n > stream.size())
        kx::Error::raise(kx::errSubscriptOutOfRange, kSource);
    if (n < 1 || n > 255)
        kx::Error::raise(kx::errOverflow, kSource);
    return n;
}

void clsIntelHex::WriteRecord(qint32 address, int type, const QByteArray &bytes, int count) {
    if (!m_out)
        kx::Error::raise(kx::errBadFileNameOrNumber, kSource);
    // A larger offset would need more than four digits and corrupt the file.
    checkWord(address);
    const quint8 sum = recordCheckSum({count, address / 256, address % 256, type}, bytes, count);
    // ':', count, address, type, the data and the checksum in hex, CR LF.
    const qsizetype at = m_outBuf.size();
    // Count, two address bytes, type and checksum make five bytes besides the data, at two digits
    // each, plus three single characters: 16 data bytes take 2 * 21 + 3 = 45. The pointer is taken
    // after the resize, which may move the buffer.
    m_outBuf.resize(at + 2 * (5 + qsizetype(count)) + 3);
    char *p = m_outBuf.data() + at;
    *p++ = ':';
    p = putHex2(p, count);
    p = putHex2(p, address >> 8);
    p = putHex2(p, address);
    p = putHex2(p, type);
    for (int i = 0; i < count; ++i)
        p = putHex2(p, quint8(bytes[i]));
    p = putHex2(p, sum);
    *p++ = '\r';
    *p = '\n';
    ++m_recordsProcessed;
    if (m_outBuf.size() >= kOutChunk)
        flushOut();
}

void clsIntelHex::flushOut() {
    if (!m_out || m_outBuf.isEmpty())
        return;
    // After a failed write the file is lost: every later write fails the same way.
    if (m_writeError.isEmpty())
        kx::writeSave(*m_out, m_outBuf.constData(), m_outBuf.size(), &m_writeError);
    // Emptied after a failure as well, so the buffer does not keep growing while a caller goes on
    // writing.
    m_outBuf.resize(0);
    if (!m_writeError.isEmpty())
        failAccess(m_writeError);
}

void clsIntelHex::LinWriteData(qint32 AddrLo, const QByteArray &ByteStream, const QVariant &dataBytes) {
    requireSpaceNot(3, kDataWrite);
    const int n = writeCount(ByteStream, dataBytes);
    checkWord(AddrLo);
    // A type 4 record goes out when the upper half differs from the last one written; for 1 it is
    // ":020000040001F9". The value is remembered after the write, so a failed write does not count
    // as done.
    if (m_linAddrHi != m_lastLinHiWritten) {
        checkWord(m_linAddrHi);
        WriteRecord(0, 4, wordBytes({m_linAddrHi}), 2);
        m_lastLinHiWritten = m_linAddrHi;
    }
    m_data = ByteStream.left(n);
    WriteRecord(AddrLo, 0, m_data, n);
}

void clsIntelHex::SegWriteData(qint32 AddrSeg, qint32 AddrOffs, const QByteArray &ByteStream,
                               const QVariant &dataBytes) {
    requireSpaceNot(4, kDataWrite);
    const int n = writeCount(ByteStream, dataBytes);
    checkWord(AddrOffs);
    // As in LinWriteData, a type 2 record is written when the segment changes, and the arguments
    // are checked before anything goes out.
    if (AddrSeg != m_lastSegWritten) {
        checkWord(AddrSeg);
        m_segAddrSeg = AddrSeg;
        WriteRecord(0, 2, wordBytes({AddrSeg}), 2);
        m_space = 3;
        m_lastSegWritten = AddrSeg;
    }
    m_data = ByteStream.left(n);
    WriteRecord(AddrOffs, 0, m_data, n);
    m_data = ByteStream;
}

void clsIntelHex::writeStartAddress(int otherSpace, int type, qint32 hi, qint32 lo, qint32 &keptHi,
                                    qint32 &keptLo) {
    // otherSpace is the addressing that rules this record out: 3 for the linear start address, 4
    // for the segmented one.
    requireSpaceNot(otherSpace, kAddrWrite);
    if (m_startProcessed)
        fail(6, QStringLiteral("Writing multiple start address record is not allowed"));
    checkWord(hi);
    checkWord(lo);
    // These refer to the caller's members, so the getters report what was written.
    keptHi = hi;
    keptLo = lo;
    WriteRecord(0, type, wordBytes({hi, lo}), 4);
    m_startProcessed = true;
}

void clsIntelHex::LinWriteStartAddress(qint32 aEIPhi, qint32 aEIPlo) {
    // For the start address 0x00012345, aEIPhi is 1 and aEIPlo 0x2345, which gives
    // ":04000005000123458E".
    writeStartAddress(3, 5, aEIPhi, aEIPlo, m_linEIPhi, m_linEIPlo);
}

void clsIntelHex::SegWriteStartAddress(qint32 aCS, qint32 aIP) {
    writeStartAddress(4, 3, aCS, aIP, m_segCS, m_segIP);
}
