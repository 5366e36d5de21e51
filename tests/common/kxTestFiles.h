#pragma once
// Files of the tests: raw bytes in and out, and the golden files kept beside
// the tests that compare against them.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <source_location>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kx::test {

// The whole file, or "<missing>" when it cannot be read, so that a missing
// file never passes for an empty one.
inline QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Replaces the file with exactly these bytes; a file that cannot be written
// is a fatal failure (wrap the call in ASSERT_NO_FATAL_FAILURE to stop there).
inline void writeBytes(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
}

// The lines of one control's block in a form settings file, from its section
// line "[name]" up to the empty line that ends it, without the section line.
inline QStringList settingsBlock(const QString &path, const QString &control) {
    const QStringList lines = QString::fromLatin1(fileBytes(path)).split(QStringLiteral("\r\n"));
    const qsizetype start = lines.indexOf(QLatin1Char('[') + control + QLatin1Char(']'));
    QStringList block;
    for (qsizetype i = start + 1; start >= 0 && i < lines.size() && !lines[i].isEmpty(); ++i)
        block << lines[i];
    return block;
}

// Rewrites lines of one control's block in a form settings file, "Key=" ones
// by each key's new line, as a file of another session may hold them.
inline void setSettingsLines(const QString &path, const QString &control, const QStringList &newLines) {
    QStringList lines = QString::fromLatin1(fileBytes(path)).split(QStringLiteral("\r\n"));
    bool inBlock = false;
    for (QString &line : lines) {
        if (line.startsWith(QLatin1Char('[')))
            inBlock = line == QLatin1Char('[') + control + QLatin1Char(']');
        else if (inBlock)
            for (const QString &replacement : newLines)
                if (line.section(QLatin1Char('='), 0, 0) == replacement.section(QLatin1Char('='), 0, 0))
                    line = replacement;
    }
    writeBytes(path, lines.join(QStringLiteral("\r\n")).toLatin1());
}

// What stands at path itself, a link not followed: "file", "link", "fifo",
// "folder", "device" or "missing"; a save must not turn one kind into another.
inline QString kindAt(const QString &path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("link");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("fifo");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("folder");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("device");
    return QStringLiteral("file");
}

// Makes a FIFO at path; failing to is a fatal failure.
inline void makeFifo(const QString &path) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0) << path.toStdString();
}

// What a reader or a print into a file must refuse at once, each made in folder:
// a FIFO, a link to it, a folder, and a character device (the null device's
// numbers) where this user may make one, as root may. Readers may also be
// given /dev/null and /dev/zero themselves; nothing must write to those.
struct NotAFile {
    const char *what;
    QString path;
};
inline std::vector<NotAFile> notRegularFiles(const QString &folder) {
    const QDir dir(folder);
    std::vector<NotAFile> made;
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    if (::mkfifo(QFile::encodeName(fifo).constData(), 0644) == 0) {
        made.push_back({"a FIFO", fifo});
        if (QFile::link(fifo, dir.filePath(QStringLiteral("to-pipe"))))
            made.push_back({"a link to a FIFO", dir.filePath(QStringLiteral("to-pipe"))});
    }
    if (dir.mkpath(QStringLiteral("folder")))
        made.push_back({"a folder", dir.filePath(QStringLiteral("folder"))});
    const QString device = dir.filePath(QStringLiteral("null"));
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        made.push_back({"a device node", device});
    EXPECT_GE(made.size(), 3u) << "FIFOs, links and folders can be made in " << folder.toStdString();
    return made;
}

// Paths of a file that is there but cannot be reached, each made in folder and
// failing for root too, with the system's reason: a loop of links, and a path
// that goes on through a regular file. Only a path where nothing is, is "not
// found".
struct UnreachableFile {
    const char *what;
    QString path;
    QString reason;
};
inline std::vector<UnreachableFile> unreachableFiles(const QString &folder, const QString &name) {
    const QDir dir(folder);
    std::vector<UnreachableFile> made;
    const QString loop = dir.filePath(QStringLiteral("loop-a-") + name);
    const QString back = dir.filePath(QStringLiteral("loop-b-") + name);
    if (QFile::link(back, loop) && QFile::link(loop, back))
        made.push_back({"a loop of links", loop, QString::fromLocal8Bit(std::strerror(ELOOP))});
    QFile plain(dir.filePath(QStringLiteral("plain")));
    if (plain.open(QIODevice::WriteOnly)) {
        plain.close();
        made.push_back({"a path through a file", plain.fileName() + QLatin1Char('/') + name,
                        QString::fromLocal8Bit(std::strerror(ENOTDIR))});
    }
    EXPECT_EQ(made.size(), 2u) << "links and files can be made in " << folder.toStdString();
    return made;
}

// While it lives, whoever waits on one of the FIFOs for the other end gets it:
// a reader a writer that writes a line and closes, a writer a reader that takes
// all it writes. A reader or a print that blocks then ends (and fails its test)
// instead of hanging the test run.
class FifoUnblocker {
public:
    explicit FifoUnblocker(const std::vector<NotAFile> &paths) {
        for (const NotAFile &p : paths) {
            struct stat st {};
            if (::lstat(QFile::encodeName(p.path).constData(), &st) == 0 && S_ISFIFO(st.st_mode))
                m_fifos.push_back(QFile::encodeName(p.path));
        }
        m_thread = std::thread([this] {
            while (!m_stop) {
                for (const QByteArray &f : m_fifos)
                    serve(f);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~FifoUnblocker() {
        m_stop = true;
        m_thread.join();
    }
    FifoUnblocker(const FifoUnblocker &) = delete;
    FifoUnblocker &operator=(const FifoUnblocker &) = delete;

private:
    void serve(const QByteArray &fifo) {
        // A writer's end opens only where a reader already waits.
        int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            const char line[] = "unblocked\r\n";
            (void)!::write(fd, line, sizeof line - 1);
            ::close(fd);
            return;
        }
        // A reader's end always opens; with no writer it reads the end at once.
        fd = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return;
        char buf[4096];
        while (!m_stop) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                break;
            if (n < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::close(fd);
    }

    std::vector<QByteArray> m_fifos;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A file of the folder "golden" beside the source file of the calling test.
// A compiler cache may have made the source path relative to the build
// folder, so the folder of the tests is taken from the build where it can.
inline QString goldenPath(const QString &name, std::source_location where = std::source_location::current()) {
    QDir dir = QFileInfo(QString::fromUtf8(where.file_name())).dir();
#ifdef QT_TESTCASE_SOURCEDIR
    if (dir.isRelative())
        dir.setPath(QStringLiteral(QT_TESTCASE_SOURCEDIR "/") + dir.dirName());
#endif
    return dir.filePath(QStringLiteral("golden/") + name);
}

} // namespace kx::test
