#pragma once
// A periodic timer whose Timer event reaches its listeners on the UI thread.
// The period runs on a thread of its own, which does nothing but post a tick.
#include <QObject>
#include <memory>

namespace hTimerBas {
class PeriodicThread;
}

class hTimerCls : public QObject {
    Q_OBJECT
public:
    explicit hTimerCls(QObject *parent = nullptr);
    ~hTimerCls() override;

    qint32 Interval() const { return m_interval; }
    // On a running timer a new value restarts the period from now.
    void setInterval(qint32 ms);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool on);
    // Raises Timer only for the library's own cookie.
    void Timer_Event(qint32 &hCode);

signals:
    void Timer();

private:
    void start();
    void stop();

    qint32 m_interval = 1000;
    bool m_enabled = false;
    quintptr m_window = 0;  // the tick address while running, 0 otherwise
    std::unique_ptr<hTimerBas::PeriodicThread> m_thread;
};
