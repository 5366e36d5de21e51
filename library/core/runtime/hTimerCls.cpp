#include "hTimerCls.h"

#include "core/runtime/hTimerBas.h"

hTimerCls::hTimerCls(QObject *parent) : QObject(parent) {}

hTimerCls::~hTimerCls() { setEnabled(false); }

void hTimerCls::setEnabled(bool on) {
    if (on == m_enabled)
        return;
    m_enabled = on;
    if (on)
        start();
    else
        stop();
}

void hTimerCls::setInterval(qint32 ms) {
    if (m_enabled && ms != m_interval) {
        m_interval = ms;
        setEnabled(false);
        setEnabled(true);
    }
    m_interval = ms;
}

void hTimerCls::start() {
    if (!m_window)
        m_window = hTimerBas::CreateTimerWindow(this);
    // A period the system timer would refuse gives no ticks and no error.
    if (m_interval > 0 && m_interval <= hTimerBas::kMaxPeriodMs)
        m_thread = std::make_unique<hTimerBas::PeriodicThread>(m_interval, m_window);
}

void hTimerCls::stop() {
    m_thread.reset();  // the period ends before the timer is unfiled
    if (m_window) {
        hTimerBas::DestroyTimerWindow(m_window);
        m_window = 0;
    }
}

void hTimerCls::Timer_Event(qint32 &hCode) {
    if (hCode == hTimerBas::TimerCookie())
        emit Timer();
}
