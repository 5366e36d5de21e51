#pragma once
// Watches the event dispatcher of the real clock's waits: a wait that is about
// to sleep although what it waits for has already happened is counted, and
// woken at once by a posted event, so that a test of it never hangs.
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QObject>
#include <functional>

namespace kx::test {

class SleepWatch {
public:
    explicit SleepWatch(std::function<bool()> alreadyHappened) : m_happened(std::move(alreadyHappened)) {
        m_connection = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                                        &m_waker, [this] {
                                            if (!m_happened())
                                                return;
                                            ++m_sleptNeedlessly;
                                            QMetaObject::invokeMethod(&m_waker, [] {}, Qt::QueuedConnection);
                                        });
    }
    ~SleepWatch() { QObject::disconnect(m_connection); }
    SleepWatch(const SleepWatch &) = delete;
    SleepWatch &operator=(const SleepWatch &) = delete;

    int sleptNeedlessly() const { return m_sleptNeedlessly; }

private:
    std::function<bool()> m_happened;
    QObject m_waker;
    QMetaObject::Connection m_connection;
    int m_sleptNeedlessly = 0;
};

} // namespace kx::test
