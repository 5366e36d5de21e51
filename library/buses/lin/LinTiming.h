#pragma once
// The LIN master's timing: the frame time-out timer that completes a frame, the
// dummy-frame timer that keeps the bus busy, and the calibrated busy loop that
// holds the break and the intercharacter pauses (window timers are far too
// coarse for 15 bit times). It takes numbers; what they come from, and what a
// dummy frame sends, is its master's business.
#include "core/runtime/kxClockTimer.h"

#include <QObject>

class LinTiming : public QObject {
    Q_OBJECT
public:
    explicit LinTiming(QObject *parent = nullptr);

    kx::ClockTimer &frameTimeoutTimer() { return m_tmrFrameTimeout; }
    kx::ClockTimer &dummyTimer() { return m_tmrDummy; }

    // Every frame start: the frame time-out runs ft ms (at least 10), and the
    // next dummy frame follows it by di - ft (10 ms when ft is not below di).
    void ResetFrameTimeout(double ft, double di);

    // Whether dummy frames are on (the panel's check box).
    bool dummyFramesOn() const { return m_dummyOn; }
    // Switched by the user or the host: the dummy timer starts or stops at once.
    void switchDummyFrames(bool on);
    // The dummy interval di and the timer following the switch (form load, Init).
    void followDummySwitch(double di);
    // No dummy frame while held (a wait line of the sequencer).
    void holdDummyFrames(bool hold);
    // A box shown while a frame is under way runs events of its own: neither
    // timer fires while it is open, and the time it stays open does not count
    // (holds nest).
    void holdTimers(bool hold);
    // A dummy frame is under way: from its start to its time-out.
    bool DummyActive() const { return m_dummyActive; }
    void setDummyActive(bool active) { m_dummyActive = active; }
    void stop();

    // Counts Loops rounds, processing nothing.
    void BusyLoop(qint32 Loops);
    // The busy loop, held at least for the time its count stands for.
    void holdBusy(qint32 loops);
    // Measures the busy loop's speed.
    void Calibrate(qint32 Loops);
    double LoopsPerMs() const;
    qint32 calibLoops() const { return m_calibLoops; }
    double calibMs() const { return m_calibMs; }
    bool calibrated() const { return m_calibMs > 0; }
    // Busy-loop rounds that last 15 bit times at baud.
    static qint32 BreakRounds(double calibLoops, double calibMs, qint32 baud);

signals:
    // The frame time-out elapsed (the dummy timer is already re-armed when wanted).
    void frameTimedOut();
    // The dummy timer fired: the master sends a dummy frame.
    void dummyDue();

private:
    void onFrameTimeoutTimer();

    kx::ClockTimer m_tmrFrameTimeout;
    kx::ClockTimer m_tmrDummy;
    bool m_dummyOn = true;
    bool m_dummyWanted = false;
    bool m_dummyHeld = false;
    bool m_dummyActive = false;
    qint32 m_calibLoops = 0;
    double m_calibMs = 0;  // duration of the last calibration, at least 1 µs
    volatile qint32 m_busySink = 0;
};
