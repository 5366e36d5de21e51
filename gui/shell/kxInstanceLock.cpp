#include "kxInstanceLock.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kxgui {
namespace {

QString reasonOf(int error) {
    switch (error) {
    case ENOENT: return QStringLiteral("the folder does not exist");
    case ENOTDIR: return QStringLiteral("it is not a folder");
    case EACCES:
    case EPERM: return QStringLiteral("permission denied");
    case EROFS: return QStringLiteral("the file system is read-only");
    case ELOOP: return QStringLiteral("the lock file is a symbolic link");
    case EISDIR: return QStringLiteral("the lock file is no regular file");
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

kxInstanceLock::Attempt cannot(QString reason) {
    kxInstanceLock::Attempt a;
    a.outcome = kxInstanceLock::Outcome::CannotLock;
    a.reason = std::move(reason);
    return a;
}

// Never a link to follow, never a terminal to adopt, never a wait on a FIFO; and
// closed in every program this one starts, so a viewer it launched cannot keep
// the lock after the program ended.
constexpr int kOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;

} // namespace

kxInstanceLock::Attempt kxInstanceLock::take(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // A device node is not even opened: opening one can act on the device.
    if (::lstat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return cannot(S_ISLNK(st.st_mode) ? reasonOf(ELOOP) : reasonOf(EISDIR));

    int fd = ::open(name.constData(), O_RDWR | O_CREAT | kOpenFlags, 0644);
    bool writable = fd >= 0;
    if (fd < 0) {
        const int error = errno;
        // A lock file left in a folder this user may no longer write to is
        // still locked through a descriptor that only reads.
        if (error == EACCES || error == EPERM || error == EROFS)
            fd = ::open(name.constData(), O_RDONLY | kOpenFlags);
        if (fd < 0)
            return cannot(reasonOf(error));
    }
    const auto fail = [fd](QString reason) {
        ::close(fd);
        return cannot(std::move(reason));
    };
    if (::fstat(fd, &st) != 0)
        return fail(reasonOf(errno));
    if (!S_ISREG(st.st_mode))
        return fail(reasonOf(EISDIR));
    // In a shared folder another user's file would let that user refuse this
    // user's start, and a second name of some other file would have that file
    // overwritten by the holder's lines.
    if (st.st_uid != ::geteuid())
        return fail(QStringLiteral("the lock file belongs to another user"));
    if (st.st_nlink != 1)
        return fail(QStringLiteral("the lock file is another file's second name"));

    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            ::close(fd);
            Attempt a;
            a.outcome = Outcome::HeldByRunningInstance;
            return a;
        }
        return fail(reasonOf(error));
    }

    if (writable) {
        // Who holds it, for a person who looks, in the layout Qt's lock files
        // use, so an older build of the program that reads it sees the holder.
        const QByteArray who = QByteArray::number(qint64(::getpid())) + '\n' +
                               QCoreApplication::applicationName().toUtf8() + '\n' +
                               QSysInfo::machineHostName().toUtf8() + '\n';
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const ssize_t n = ::pwrite(fd, who.constData(), size_t(who.size()), 0);
        }
    }
    Attempt a;
    a.outcome = Outcome::Taken;
    a.lock.reset(new kxInstanceLock(fd, path));
    return a;
}

kxInstanceLock::~kxInstanceLock() {
    // The file stays: removing it would let a start that opened it just before
    // lock a file no longer in the folder while a third start locks a new one.
    ::close(m_fd);
}

} // namespace kxgui
