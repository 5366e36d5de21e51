#include "kxTextFile.h"

#include "core/services/kxSaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx {

namespace {
// Plain ASCII, most of what these files hold, is the same in the code page and
// needs no converter; so is everything from 0xA0 on (the accented letters and
// signs such as the superscript two): there the code page and Latin-1 agree
// character for character, and only 0x80-0x9F need the code page's own table.
bool isLatin1Alike(const QByteArray &bytes) {
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80 || uchar(c) >= 0xA0; });
}
bool isLatin1Alike(const QString &text) {
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() < 0x80 || (c.unicode() >= 0xA0 && c.unicode() <= 0xFF); });
}
} // namespace

QString fromAnsi(const QByteArray &bytes) {
    if (isLatin1Alike(bytes))
        return QString::fromLatin1(bytes);
    QStringDecoder dec("windows-1252");
    if (!dec.isValid())
        return QString::fromLatin1(bytes);
    return dec.decode(bytes);
}

QByteArray toAnsi(const QString &text) {
    if (isLatin1Alike(text))
        return text.toLatin1();
    QStringEncoder enc("windows-1252");
    if (!enc.isValid())
        return text.toLatin1();
    return enc.encode(text);
}

namespace {
const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// The length of the well-formed UTF-8 sequence that starts the bytes, 0 where
// none does: no overlong form, no surrogate, nothing beyond U+10FFFF, nothing
// cut off by the end.
qsizetype utf8SequenceLength(const uchar *p, qsizetype avail) {
    const uchar c = p[0];
    qsizetype len = 0;
    uchar lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    if (avail < len || p[1] < lo || p[1] > hi)
        return 0;
    for (qsizetype k = 2; k < len; ++k)
        if (p[k] < 0x80 || p[k] > 0xBF)
            return 0;
    return len;
}

// The code page's characters of the bytes 0x80 to 0xFF.
const std::array<char16_t, 128> &cp1252High() {
    static const std::array<char16_t, 128> table = [] {
        std::array<char16_t, 128> t{};
        QByteArray bytes;
        for (int b = 0x80; b <= 0xFF; ++b)
            bytes += char(b);
        const QString text = fromAnsi(bytes);
        for (int k = 0; k < 128; ++k)
            t[size_t(k)] = text.at(k).unicode();
        return t;
    }();
    return table;
}

QString decodeUtf8Run(QByteArrayView bytes) {
    // A U+FEFF inside the text is the text's own.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return dec.decode(bytes);
}

// The text after the mark: UTF-8 where the bytes are UTF-8, and each byte that
// is not its Windows-1252 character, as an editor that saved a code-page
// letter into a UTF-8 file meant it. Nothing is lost and nothing is replaced.
QString decodeMarked(QByteArrayView bytes) {
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    QString out;
    qsizetype run = 0, i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        if (const qsizetype len = utf8SequenceLength(p + i, n - i)) {
            i += len;
            continue;
        }
        if (run == 0)
            out.reserve(n);  // the first stray byte
        out += decodeUtf8Run(bytes.sliced(run, i - run));
        out += QChar(cp1252High()[p[i] - 0x80]);
        run = ++i;
    }
    if (run == 0)
        return decodeUtf8Run(bytes);
    out += decodeUtf8Run(bytes.sliced(run));
    return out;
}
} // namespace

QByteArray encodeTextFile(const QString &text) {
    QByteArray ansi = toAnsi(text);
    // The code page's five unassigned bytes come back as the control characters
    // they stand for, so a text read from such a file still fits. A code-page
    // file that began like the mark would lose those three characters.
    if ((isLatin1Alike(text) || fromAnsi(ansi) == text) && !ansi.startsWith(kUtf8Bom))
        return ansi;
    return kUtf8Bom + text.toUtf8();
}

QString decodeTextFile(const QByteArray &bytes) {
    if (!bytes.startsWith(kUtf8Bom))
        return fromAnsi(bytes);
    // A mark is never text: an editor that marks what it saves may have put a
    // second one in front of a file that had one already.
    QByteArrayView rest(bytes);
    while (rest.startsWith(kUtf8Bom))
        rest = rest.sliced(kUtf8Bom.size());
    return decodeMarked(rest);
}

QStringList splitLines(const QString &text) {
    QStringList lines;
    const char16_t *const data = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i];
        if (c > u'\r' || (c != u'\r' && c != u'\n'))
            continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < n && data[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

QString joinLines(const QStringList &lines, bool trailingNewline) {
    QString out = lines.join(QStringLiteral("\r\n"));
    if (trailingNewline && !lines.isEmpty())
        out += QStringLiteral("\r\n");
    return out;
}

QString quotedLines(const QStringList &lines) {
    qsizetype size = 0;
    for (const QString &l : lines)
        size += l.size() + 4;
    QString out;
    out.reserve(size);
    for (const QString &l : lines) {
        out += QLatin1Char('"');
        out += l;
        out += QStringLiteral("\"\r\n");
    }
    return out;
}

namespace {
QString systemReason() { return QString::fromLocal8Bit(std::strerror(errno)); }
} // namespace

QString notRegularFile() { return QStringLiteral("Not a regular file"); }

TextFileResult readFileBytes(const QString &path, QByteArray *bytes) {
    bytes->clear();
    const QByteArray name = QFile::encodeName(path);
    const auto notRegular = [] { return TextFileResult{false, notRegularFile()}; };
    // A FIFO would block the open until a writer came, a device node would be
    // read without end: neither is opened at all where stat can tell.
    struct stat st {};
    if (::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return notRegular();
    // Whatever took the file's place since is not waited for either.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const bool missing = errno == ENOENT;
        return {false, systemReason(), missing};
    }
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return notRegular();
    QByteArray read;
    read.reserve(qsizetype(st.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {false, systemReason()};
        }
        read.append(chunk, qsizetype(n));
    }
    *bytes = std::move(read);
    return {true, QString()};
}

QString readAnsiFile(const QString &path, TextFileResult *result) {
    QByteArray bytes;
    const TextFileResult read = readFileBytes(path, &bytes);
    if (result)
        *result = read;
    return read.ok ? decodeTextFile(bytes) : QString();
}

bool saveTarget(const QString &path, QString *target, QString *error) {
    // The chain is followed by hand, as QSaveFile follows it, so that a link
    // to a file yet to be made still leads to that file.
    QFileInfo info(path);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    *target = info.isSymLink() ? path : info.filePath();
    struct stat st {};
    if (::stat(QFile::encodeName(*target).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        *error = notRegularFile();
        return false;
    }
    return true;
}

bool openSave(QSaveFile &file, QString *error) {
    // Renaming over a FIFO or a device (as root: /dev/null) would replace it
    // with a plain file and call that a save.
    QString target;
    if (!saveTarget(file.fileName(), &target, error))
        return false;
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return true;
    *error = file.errorString();
    return false;
}

bool writeSave(QSaveFile &file, const char *data, qsizetype size, QString *error) {
    const int fd = file.handle();
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = QString::fromLocal8Bit(std::strerror(errno));
            file.cancelWriting();
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool commitSave(QSaveFile &file, QString *error) {
    // commit() would report success over a failed last write of its own:
    // nothing is left to write here, and the bytes are on the disk first.
    if (::fsync(file.handle()) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        return false;
    }
    if (file.commit())
        return true;
    *error = file.errorString();
    return false;
}

TextFileResult writeFileAtomic(const QString &path, const QByteArray &bytes) {
    QSaveFile f(path);
    QString error;
    if (!openSave(f, &error) || !writeSave(f, bytes.constData(), bytes.size(), &error) || !commitSave(f, &error))
        return {false, error};
    return {true, QString()};
}

TextFileResult writeAnsiFileAtomic(const QString &path, const QString &text) {
    return writeFileAtomic(path, encodeTextFile(text));
}

} // namespace kx
