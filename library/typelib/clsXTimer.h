#pragma once
// A high-resolution stopwatch in milliseconds, corrected by the measured cost of
// reading the counter.
#include <QObject>
#include <QVariant>

class clsXTimer : public QObject {
    Q_OBJECT
public:
    explicit clsXTimer(QObject *parent = nullptr);
    ~clsXTimer() override;

    // Measures the cost of two back-to-back counter readings.
    void Calibrate();
    // Starts a measurement; RunTime reads 0 until the next stop reading.
    void StartTimer();
    // Takes the stop reading.
    void StopTimer();
    // Milliseconds between the start and stop readings (a double; 0 when negative).
    QVariant RunTime() const;
    // Takes a stop reading, then returns RunTime.
    QVariant LapTime();

    double runTimeMs() const;

private:
    quint64 readCounter() const;
    static quint64 difference(quint64 stop, quint64 start);

    quint64 m_frequency = 0;
    quint64 m_start = 0;
    quint64 m_stop = 0;
    double m_overhead = 0.0;
};
