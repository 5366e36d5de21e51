/*
 * Opens a pseudo-terminal pair and acts as the device on the far end of a serial line. The product
 * opens the slave path, found through an environment variable set by mapToPort, while the test
 * reads and writes the master. The waiting reads run the Qt event loop, so product code on the
 * same thread can go on working meanwhile. After a failed openpty or closeMaster the master is -1,
 * and reads return nothing and writes false.
 */
#include "PtyPeer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace kx::sim {

PtyPeer::PtyPeer(QObject *parent) : QObject(parent) {
    char name[256] = {};
    // Raw mode stops the terminal layer from echoing, translating line ends or acting on control
    // characters, so bytes pass unchanged.
    termios raw{};
    ::cfmakeraw(&raw);
    if (::openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        m_master = m_slave = -1;
        return;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
}

PtyPeer::~PtyPeer() {
    closeMaster();
    if (m_slave >= 0)
        ::close(m_slave);
    if (!m_envName.isEmpty())
        qunsetenv(m_envName.constData());
}

void PtyPeer::mapToPort(int port) {
    // A peer holds one mapping at a time; the former variable is removed so that the old port no
    // longer leads here.
    if (!m_envName.isEmpty())
        qunsetenv(m_envName.constData());
    m_envName = QByteArray("KXLIB_COM") + QByteArray::number(port);
    qputenv(m_envName.constData(), m_slavePath.toLocal8Bit());
}

QByteArray PtyPeer::readAvailable() {
    QByteArray out;
    if (m_master < 0)
        return out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Nothing left, end of file and a real error all end the loop alike; the caller just gets
        // what was read so far.
        break;
    }
    return out;
}

QByteArray PtyPeer::read(int count, int timeoutMs) {
    QByteArray out;
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        out += readAvailable();
        // The count is a minimum: whatever has arrived is returned, even when it is more. On
        // time-out the result may be shorter.
        if (out.size() >= count || deadline.hasExpired() || m_master < 0)
            return out;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        pollfd p{m_master, POLLIN, 0};
        ::poll(&p, 1, int(qMin<qint64>(5, deadline.remainingTime())));
    }
}

QByteArray PtyPeer::readUntilQuiet(int quietMs, int timeoutMs) {
    QByteArray out;
    QDeadlineTimer deadline(timeoutMs);
    // The quiet time runs from the call itself, so a line that never speaks ends the wait after
    // quietMs. Each arrival starts it afresh, up to the overall time-out.
    QDeadlineTimer quiet(quietMs);
    while (!deadline.hasExpired() && !quiet.hasExpired() && m_master >= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const QByteArray got = readAvailable();
        if (!got.isEmpty()) {
            out += got;
            quiet.setRemainingTime(quietMs);
        }
        pollfd p{m_master, POLLIN, 0};
        ::poll(&p, 1, 2);
    }
    return out;
}

bool PtyPeer::write(const QByteArray &bytes) {
    if (m_master < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The master does not block, so a full buffer is waited out for up to a second at a time.
        // A false result may follow a partial write.
        if (n < 0 && errno == EAGAIN) {
            pollfd p{m_master, POLLOUT, 0};
            if (::poll(&p, 1, 1000) <= 0)
                return false;
            continue;
        }
        return false;
    }
    return true;
}

void PtyPeer::setNotify(bool on) {
    if (on && !m_notifier && m_master >= 0) {
        m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &PtyPeer::readyRead);
    } else if (!on && m_notifier) {
        delete m_notifier;
        m_notifier = nullptr;
    }
}

void PtyPeer::closeMaster() {
    // The notifier goes first, as it must not watch a descriptor that is closed and may be reused.
    setNotify(false);
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
    // The peer's own slave handle would keep the line up; the device is gone.
    if (m_slave >= 0) {
        ::close(m_slave);
        m_slave = -1;
    }
}

} // namespace kx::sim
