#pragma once
// A window timer whose interval is measured on the clock in force (kxClock.h),
// so the panels' time-outs run on the virtual clock in tests as they run on the
// real one in the product. On the real clock a Qt timer wakes the event loop at
// the due time; a clock that moves time by itself (the virtual clock) asks for
// the next due time and fires what is due (nextDueNs, fireDue).
#include <QObject>
#include <QTimer>

namespace kx {

class ClockTimer : public QObject {
    Q_OBJECT
public:
    explicit ClockTimer(QObject *parent = nullptr);
    ~ClockTimer() override;

    // Milliseconds; 0 or less never fires (a window timer with interval 0 is off).
    void setInterval(int ms);
    int interval() const { return m_interval; }
    void setSingleShot(bool single) { m_singleShot = single; }
    bool isSingleShot() const { return m_singleShot; }

    // (Re)starts counting the interval from now.
    void start();
    void start(int ms);
    void stop();
    bool isActive() const { return m_active; }
    // Clock time (ns) at which it fires next; -1 when it will not fire.
    qint64 dueNs() const;

    // Held, a running timer does not fire, and the time until it released does
    // not count: it goes on where it stood, as if no time had passed (a box
    // shown in the middle of what the timer times). Holds nest; a timer started
    // while held starts counting when released. isActive() is unchanged.
    void hold();
    void release();
    bool isHeld() const { return m_holds > 0; }

    // For a clock that moves time by itself: the earliest due time of all running
    // timers (-1: none), and firing every timer due at nowNs, earliest first.
    static qint64 nextDueNs();
    static void fireDue(qint64 nowNs);

signals:
    void timeout();

private:
    void arm();
    void onWake();
    void fire(qint64 nowNs);

    QTimer m_wake;
    int m_interval = 0;
    bool m_singleShot = false;
    bool m_active = false;
    bool m_firing = false;
    qint64 m_due = 0;
    int m_holds = 0;
    qint64 m_heldSinceNs = 0;
};

} // namespace kx
