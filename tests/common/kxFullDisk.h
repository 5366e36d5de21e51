#pragma once
// A folder on a disk that runs full, for the tests of saves that fail there.
//
// Where the test may mount (root with the right to make a mount namespace, as
// CI runs), the folder is a small tmpfs in a mount namespace of this process's
// own, so nothing is seen or left outside the test. Elsewhere a file size limit
// stops every file from growing past the room given, which fails the same
// writes ("File too large" in place of "No space left on device"). Either way
// the writes really fail in the kernel; the test never skips.
// The kind used is recorded as the test property "full_disk".
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace kx::test {

class FullDisk {
public:
    enum class Kind { Tmpfs, FileSizeLimit };

    // The kind this process can have: a tmpfs where it may mount one, unless
    // KX_TEST_FULL_DISK=limit asks for the limit (to try it where both work).
    static Kind best() {
        static const bool mountable = qEnvironmentVariable("KX_TEST_FULL_DISK") != QLatin1String("limit") &&
                                      privateMounts();
        return mountable ? Kind::Tmpfs : Kind::FileSizeLimit;
    }

    // Makes the folder (which must not exist yet) on a disk of its own kind.
    explicit FullDisk(const QString &folder, Kind kind = best()) : m_folder(folder), m_kind(kind) {
        EXPECT_TRUE(QDir().mkpath(folder)) << folder.toStdString();
        if (m_kind == Kind::Tmpfs) {
            m_mounted = ::mount("kxfull", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                                "size=1m,mode=0755") == 0;
            EXPECT_TRUE(m_mounted) << "tmpfs on " << folder.toStdString() << ": " << std::strerror(errno);
        }
        ::testing::Test::RecordProperty("full_disk", m_kind == Kind::Tmpfs ? "tmpfs" : "file size limit");
    }
    ~FullDisk() {
        release();
        if (m_mounted) {
            QFile::remove(fillerPath());
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
        }
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    QString folder() const { return m_folder; }
    QString path(const QString &name) const { return QDir(m_folder).filePath(name); }
    Kind kind() const { return m_kind; }
    // What the kernel says when the room is used up.
    QString reason() const {
        return QString::fromLocal8Bit(std::strerror(m_kind == Kind::Tmpfs ? ENOSPC : EFBIG));
    }

    // From now on files grow by about `room` bytes at most: on the tmpfs all
    // of them together (in whole pages), under the limit each file.
    void fill(qint64 room = 0) {
        if (m_kind == Kind::Tmpfs) {
            fillTmpfs(room);
        } else {
            m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            ::getrlimit(RLIMIT_FSIZE, &m_oldLimit);
            rlimit small = m_oldLimit;
            small.rlim_cur = rlim_t(room);
            ::setrlimit(RLIMIT_FSIZE, &small);
            m_limited = true;
        }
    }
    // Gives the room back: the filler goes, the limit is lifted.
    void release() {
        if (m_limited) {
            ::setrlimit(RLIMIT_FSIZE, &m_oldLimit);
            std::signal(SIGXFSZ, m_oldHandler);
            m_limited = false;
        }
        if (m_mounted)
            QFile::remove(fillerPath());
    }
    // Runs fn with the disk full (but for `room`), and gives the room back after.
    template <class Fn>
    void whileFull(Fn &&fn, qint64 room = 0) {
        fill(room);
        fn();
        release();
    }

private:
    // A mount namespace of this process's own whose mounts reach no other.
    static bool privateMounts() {
        if (::unshare(CLONE_NEWNS) != 0)
            return false;
        return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }
    QString fillerPath() const { return path(QStringLiteral(".filler")); }
    void fillTmpfs(qint64 room) {
        const int fd = ::open(QFile::encodeName(fillerPath()).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        static const QByteArray page(4096, 'f');
        qint64 size = 0;
        for (;;) {
            const ssize_t n = ::write(fd, page.constData(), size_t(page.size()));
            if (n <= 0)
                break;
            size += n;
        }
        const qint64 pages = (room + page.size() - 1) / page.size();
        const qint64 keep = size - pages * page.size();
        EXPECT_GE(keep, 0) << "room beyond the disk's size";
        EXPECT_EQ(::ftruncate(fd, keep > 0 ? keep : 0), 0);
        ::close(fd);
    }

    QString m_folder;
    Kind m_kind;
    bool m_mounted = false;
    bool m_limited = false;
    rlimit m_oldLimit{};
    void (*m_oldHandler)(int) = SIG_DFL;
};

} // namespace kx::test
