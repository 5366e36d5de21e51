#include "FrameLog.h"
#include "FrameLogFile.h"

#include "core/runtime/UtiLib.h"
#include "kxTextFile.h"
#include "core/runtime/kxVariant.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace FrameLog {

namespace {
const QString kSixBlanks = QStringLiteral("      ");
const QChar kApostrophe = QLatin1Char('\'');
const QChar kColon = QLatin1Char(':');

// The masters write a line for every frame: each text below is built in one
// allocation of its final size, without intermediate strings.

// Copies text to out and moves out past it.
void put(QChar *&out, QStringView text) {
    out = std::copy(text.begin(), text.end(), out);
}

// Characters of a decimal number, sign included; at least minDigits digits.
struct Decimal {
    Decimal(qint64 value, int minDigits) : negative(value < 0) {
        // The magnitude in unsigned arithmetic: the most negative value has one too.
        magnitude = negative ? 0 - quint64(value) : quint64(value);
        int n = 1;
        for (quint64 v = magnitude; v >= 10; v /= 10)
            ++n;
        digits = std::max(n, minDigits);
    }
    qsizetype size() const { return digits + (negative ? 1 : 0); }
    void write(QChar *&out) const {
        if (negative)
            *out++ = QLatin1Char('-');
        quint64 v = magnitude;
        for (int i = digits - 1; i >= 0; --i) {
            out[i] = QLatin1Char(char('0' + v % 10));
            v /= 10;
        }
        out += digits;
    }
    bool negative;
    quint64 magnitude;
    int digits;
};

// The millisecond field: at least six digits with leading zeros.
Decimal msDecimal(qint64 ms) { return Decimal(ms, 6); }

// A string of size characters to be written from its start.
QString sized(qsizetype size, QChar *&out) {
    QString text(size, Qt::Uninitialized);
    out = text.data();
    return text;
}
} // namespace

QString listLine(const QString &tag, const QString &text) {
    QChar *out;
    QString line = sized(3 + text.size(), out);
    const QStringView t = QStringView(tag).left(3);
    put(out, t);
    for (qsizetype i = t.size(); i < 3; ++i)
        *out++ = QLatin1Char(' ');
    put(out, text);
    return line;
}

QString msField(qint64 ms) {
    const Decimal d = msDecimal(ms);
    QChar *out;
    QString text = sized(d.size(), out);
    d.write(out);
    return text;
}

QString hexByte(int value) { return UtiLib::HexPad(value & 0xFF, 2); }

QString hexBytes(const QByteArray &bytes) {
    QStringList parts;
    parts.reserve(bytes.size());
    for (char b : bytes)
        parts << hexByte(quint8(b));
    return parts.join(QLatin1Char(' '));
}

QString i2cTransmitText(qint64 ms, const QString &address, const QStringList &data, int bytesToReceive,
                        const QString &description) {
    const Decimal time = msDecimal(ms);
    const Decimal count(bytesToReceive, 1);
    // The data bytes joined by single blanks.
    qsizetype dataSize = data.isEmpty() ? 0 : data.size() - 1;
    for (const QString &b : data)
        dataSize += b.size();
    QChar *out;
    QString text =
        sized(time.size() + 1 + address.size() + 1 + dataSize + 1 + count.size() + 2 + description.size(), out);
    time.write(out);
    *out++ = kColon;
    put(out, address);
    *out++ = QLatin1Char(' ');
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (i > 0)
            *out++ = QLatin1Char(' ');
        put(out, data.at(i));
    }
    *out++ = kColon;
    count.write(out);
    *out++ = QLatin1Char(' ');
    *out++ = kApostrophe;
    put(out, description);
    return text;
}

QString linTransmitText(qint64 ms, const QString &bytes, const QString &description) {
    const Decimal time = msDecimal(ms);
    QChar *out;
    QString text = sized(time.size() + 1 + bytes.size() + 1 + description.size(), out);
    time.write(out);
    *out++ = kColon;
    put(out, bytes);
    *out++ = kApostrophe;
    put(out, description);
    return text;
}

QString receiveText(const QString &bytes) {
    QChar *out;
    QString text = sized(kSixBlanks.size() + 1 + bytes.size(), out);
    put(out, kSixBlanks);
    *out++ = kColon;
    put(out, bytes);
    return text;
}

QString separatorText() { return QStringLiteral("======:").leftJustified(25, QLatin1Char(' ')); }

QString waitText(qint64 ms) {
    static const QString wait = QStringLiteral(":*** WAIT ***");
    const Decimal time = msDecimal(ms);
    QChar *out;
    QString text = sized(time.size() + wait.size(), out);
    time.write(out);
    put(out, wait);
    return text;
}

QString checksumErrorText() { return kSixBlanks + QStringLiteral(":Checksum error"); }

QString errorSummaryText(int count) {
    return QString::number(count) + QStringLiteral(" errors counted during data transfer");
}

QString nackText(int byteValue) {
    return QStringLiteral("Slave didn't acknowledge byte ") + QString::number(byteValue, 16).toUpper() +
           QStringLiteral(" of the frame");
}

QString errorText(long number, const QString &source, const QString &description) {
    return QString::number(number) + kColon + source + kColon + description;
}

QString clockLowText(const QString &timeMs) {
    return QStringLiteral("I2C slave holds SCL down for longer than ") + timeMs + QStringLiteral("[ms]");
}

QString failureText(const QString &description) { return kApostrophe + description; }

QString field(const QString &line, int n) { return UtiLib::TextParser(line, QStringLiteral(":"), n); }

QString lastField(const QString &line, int n) {
    if (n < 1)
        return QString();
    qsizetype start = 0;
    for (int k = 1; k < n; ++k) {
        const qsizetype c = line.indexOf(kColon, start);
        if (c < 0)
            return QString();
        start = c + 1;
    }
    const qsizetype end = line.indexOf(kColon, start);
    const qsizetype apo = line.indexOf(kApostrophe);
    if (end < 0 || (apo >= 0 && apo < end))
        return line.mid(start).trimmed();
    return line.mid(start, end - start).trimmed();
}

QString frameToReplay(const QString &frameField) {
    // The text stays as written but for the marks: the frame reader judges
    // the rest, and its message shows what the line holds.
    const QChar mark = QLatin1Char('!');
    const qsizetype n = frameField.size();
    QString frame;
    frame.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = frameField.at(i);
        const QChar before = i > 0 ? frameField.at(i - 1) : QChar(QLatin1Char(' '));
        const bool afterByte = before != mark && !UtiLib::IsHexFrameSeparator(before);
        const bool endsToken = i + 1 == n || UtiLib::IsHexFrameSeparator(frameField.at(i + 1));
        if (!(c == mark && afterByte && endsToken))
            frame += c;
    }
    return frame;
}

QString description(const QString &line) {
    const qsizetype a = line.indexOf(kApostrophe);
    if (a < 0)
        return QString();
    const qsizetype b = line.indexOf(kApostrophe, a + 1);
    return (b < 0 ? line.mid(a + 1) : line.mid(a + 1, b - a - 1)).trimmed();
}

QString beforeDescription(const QString &line) {
    const qsizetype a = line.indexOf(kApostrophe);
    return (a < 0 ? line : line.left(a)).trimmed();
}

LineKind kindOf(const QString &line) {
    if (line.isEmpty())
        return LineKind::Other;
    // Every line logged passes here: plain ASCII needs no case table.
    char16_t c = line.at(0).unicode();
    c = c < 0x80 ? (c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c) : char16_t(QChar::toUpper(char32_t(c)));
    switch (c) {
    case 'T':
        return LineKind::Transmit;
    case 'W':
        return LineKind::Wait;
    case 'B':
        return LineKind::Breakpoint;
    default:
        return LineKind::Other;
    }
}

bool isCommandLine(const QString &line) {
    const LineKind k = kindOf(line);
    return k == LineKind::Transmit || k == LineKind::Wait;
}

QString withDefaultExtension(Dialect dialect, const QString &fileSpec) {
    // Only the file name counts: a folder such as ~/.local holds dots too.
    if (fileSpec.mid(fileSpec.lastIndexOf(QLatin1Char('/')) + 1).contains(QLatin1Char('.')))
        return fileSpec;
    return fileSpec + (dialect == Dialect::I2C ? QStringLiteral(".I2C") : QStringLiteral(".lin"));
}

QStringList headerLines(Dialect dialect, const QString &dateText) {
    const bool i2c = dialect == Dialect::I2C;
    return {(i2c ? QStringLiteral("'kxLib I2C master log file ") : QStringLiteral("'kxLib LiN master log file ")) +
                dateText,
            i2c ? QStringLiteral("'(Can be reload to I2C via kxLib/I2C/Load)")
                : QStringLiteral("'(Can be reload to LiN via kxLib/LiN/Load)"),
            QLatin1Char('\'') + QString(41, QLatin1Char('-'))};
}

QString headerDateText(const QDateTime &when) {
    const QLocale loc = QLocale::system();
    return loc.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           when.time().toString(QStringLiteral("HH:mm:ss"));
}

namespace {

// Blanks only, as the field reader trims a field.
QStringView trimBlanks(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == QLatin1Char(' '))
        ++b;
    while (e > b && s[e - 1] == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

// Copies text to a byte buffer of the code page; only for plain ASCII text,
// whose characters are their own bytes there.
void put(char *&out, QStringView text) {
    for (QChar c : text)
        *out++ = char(c.unicode());
}

// The longest tab form of a list line: every field whole, three tabs and the
// apostrophe that a LIN line gets.
qsizetype maxFileLineSize(qsizetype listLineSize) { return listLineSize + 4; }

// Writes the tab form of one list line to out, reading the line once: what
// field() and lastField() give, without parsing the line again for every
// field. Returns the end of what was written. Char is QChar, or char for a
// line of plain ASCII.
template <typename Char>
Char *writeFileLine(Char *out, Dialect dialect, QStringView line) {
    const Char tab = Char(u'\t');
    // I2C keeps fields 1 to 4, LIN 1 to 3; the last may run on past its colon.
    const int last = dialect == Dialect::I2C ? 4 : 3;
    qsizetype colon[4] = {};
    int colons = 0;
    bool apostropheFirst = false;  // an apostrophe comes before colon `last`
    for (qsizetype i = 0; i < line.size() && colons < last; ++i) {
        if (line[i] == kColon)
            colon[colons++] = i;
        else if (line[i] == kApostrophe)
            apostropheFirst = true;
    }
    for (int k = 1; k < last; ++k) {
        if (k > 1)
            *out++ = tab;
        if (k - 1 > colons)
            continue;  // the line has fewer fields
        const qsizetype start = k == 1 ? 0 : colon[k - 2] + 1;
        const qsizetype end = k - 1 < colons ? colon[k - 1] : line.size();
        put(out, trimBlanks(line.mid(start, end - start)));
    }
    *out++ = tab;
    if (last - 1 <= colons) {
        const qsizetype start = colon[last - 2] + 1;
        if (colons < last || apostropheFirst)
            put(out, line.mid(start).trimmed());
        else
            put(out, line.mid(start, colon[last - 1] - start).trimmed());
    }
    if (dialect == Dialect::LIN)
        *out++ = Char(u'\'');
    return out;
}

// The longest file text of a header and count list lines.
template <typename LineAt>
qsizetype maxFileSize(const QStringList &header, qsizetype count, const LineAt &lineAt) {
    qsizetype size = 0;
    for (const QString &l : header)
        size += l.size() + 4;
    for (qsizetype i = 0; i < count; ++i)
        size += maxFileLineSize(lineAt(i).size()) + 4;
    return size;
}

// Writes the file: header and kept lines, each quoted and ended by CR LF.
// Returns the end of what was written.
template <typename Char, typename LineAt>
Char *writeFile(Char *p, Dialect dialect, const QStringList &header, qsizetype count, const LineAt &lineAt,
                bool txOnly) {
    const QStringView quoteCrLf(u"\"\r\n");
    for (const QString &l : header) {
        *p++ = Char(u'"');
        put(p, l);
        put(p, quoteCrLf);
    }
    for (qsizetype i = 0; i < count; ++i) {
        const QString &l = lineAt(i);
        if (txOnly && !isCommandLine(l))
            continue;
        *p++ = Char(u'"');
        p = writeFileLine(p, dialect, l);
        put(p, quoteCrLf);
    }
    return p;
}

} // namespace

QString fileLine(Dialect dialect, const QString &listLine) {
    QString out(maxFileLineSize(listLine.size()), Qt::Uninitialized);
    const QChar *end = writeFileLine(out.data(), dialect, listLine);
    out.truncate(end - out.constData());
    return out;
}

QString fileText(Dialect dialect, const QStringList &listLines, bool txOnly, const QString &dateText) {
    const QStringList header = headerLines(dialect, dateText);
    const auto lineAt = [&](qsizetype i) -> const QString & { return listLines.at(i); };
    // The text is cut to its length at the end.
    QString out(maxFileSize(header, listLines.size(), lineAt), Qt::Uninitialized);
    const QChar *end = writeFile(out.data(), dialect, header, listLines.size(), lineAt, txOnly);
    out.truncate(end - out.constData());
    return out;
}

QByteArray fileBytes(Dialect dialect, qsizetype count, const std::function<const QString &(qsizetype)> &lineAt,
                     bool txOnly, const QString &dateText) {
    const QStringList header = headerLines(dialect, dateText);
    const auto ascii = [](const QString &l) { return QtPrivate::isAscii(QStringView(l)); };
    bool allAscii = std::all_of(header.begin(), header.end(), ascii);
    for (qsizetype i = 0; i < count && allAscii; ++i)
        allAscii = ascii(lineAt(i));
    if (!allAscii) {
        QStringList lines;
        lines.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            lines << lineAt(i);
        return kx::encodeTextFile(fileText(dialect, lines, txOnly, dateText));
    }
    // Plain ASCII: the bytes are written straight from the lines.
    QByteArray out(maxFileSize(header, count, lineAt), Qt::Uninitialized);
    const char *end = writeFile(out.data(), dialect, header, count, lineAt, txOnly);
    out.truncate(end - out.constData());
    return out;
}

QString autoLogFileName(Dialect dialect, const QDateTime &when) {
    return (dialect == Dialect::I2C ? QStringLiteral("I2CMasterLog_D") : QStringLiteral("LinMasterLog_D")) +
           when.toString(QStringLiteral("MMddyyyy")) + QStringLiteral("_T") +
           when.toString(QStringLiteral("HHmmss")) + QStringLiteral(".log");
}

std::optional<QString> FileReader::take(const QString &rawLine) {
    if (m_finished)
        return std::nullopt;
    QString line = rawLine;
    line.remove(QLatin1Char('"'));
    if (line.trimmed().compare(QLatin1String("Commands Sent"), Qt::CaseInsensitive) == 0) {
        m_inSent = true;
        return std::nullopt;
    }
    if (m_inSent) {
        if (line.trimmed().compare(QLatin1String("Commands Received"), Qt::CaseInsensitive) == 0) {
            m_finished = true;
            return std::nullopt;
        }
        if (line.isEmpty())
            return std::nullopt;
        // LabVIEW lines are taken whole, TABs included.
        return QStringLiteral("T<:") + kSixBlanks + kColon + line;
    }
    line.replace(QLatin1Char('\t'), kColon);
    QString out = ordinaryLine(line);
    m_firstLine = false;
    return out;
}

QString FileReader::ordinaryLine(const QString &line) {
    if (!line.isEmpty() && line.at(0).toUpper() == QLatin1Char('L')) {
        // Lines of the commanders ("Lid:", "L :"); never executed.
        return field(line, 1) + kColon + field(line, 2) + kColon + description(line);
    }
    // Computed in double: the value only decides whether the field is blanked.
    const double d = m_firstLine ? 0.0 : kx::roundHalfEven(double(UtiLib::XValEng(field(line, 2))));
    const QString f2 = d == 0.0 ? kSixBlanks : field(line, 2);
    if (m_dialect == Dialect::I2C)
        return field(line, 1) + kColon + f2 + kColon + field(line, 3) + kColon + lastField(line, 4);
    return field(line, 1) + kColon + f2 + kColon + lastField(line, 3);
}

} // namespace FrameLog
