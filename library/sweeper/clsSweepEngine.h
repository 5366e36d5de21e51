#pragma once
// The sweep engine of the sweeper window: a state machine over enumSweepStatus
// advanced one state per tick of Timer1 (a clock timer, so a whole sweep runs
// on the virtual clock in tests). An outer level sets the top-cycle generator
// to each outer value; for each, the inner level steps the inner-cycle
// generator from start to finish, and at every point the meters of the result
// table's device columns are started and read, their range violations judged,
// and the point recorded. The window owns it, forwards its run/halt events and
// implements its panel.
#include "clsRange.h"
#include "colGPIBDevices.h"
#include "enumSweepStatus.h"
#include "sweeper/SweepLevels.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class SweepInstruments;
class SweepPanel;
class clsDevice;
class clsSweepResults;

namespace kx {
class ClockTimer;
}

// The readings of one point: per device column its reading and, with range
// recording, the description of the range it violated.
struct SweepReadings {
    QStringList columns;
    QHash<QString, QString> values;
    QHash<QString, QString> ranges;
    bool withRanges = false;

    bool isEmpty() const { return columns.isEmpty(); }
    // Each reading followed by ";" (and each range description with its ";").
    QString text() const { return textOf(columns.size()); }
    // The same for the first n columns.
    QString textOf(qsizetype n) const;
};

class clsSweepEngine : public QObject {
    Q_OBJECT
public:
    clsSweepEngine(SweepPanel &panel, clsSweepResults &results, QObject *parent = nullptr);
    ~clsSweepEngine() override;

    // mvarDevices: the rack whose devices are swept; its key waits and range
    // violations reach the engine directly.
    void SetDevices(colGPIBDevices *devices);
    colGPIBDevices *Devices() const { return mvarDevices; }
    // The way to the instruments; the rack's devices unless a test sets its own.
    void SetInstruments(SweepInstruments *instruments);

    // The run/halt control's events 9 run, 10 pause and 11 stop, and the
    // button "Record && next sweep".
    void Run();
    void Pause();
    void Stop();
    void RequestManualSkip() { ManualSkipRequest = true; }
    // Ends a running or paused sweep at once through its cancel, so the devices
    // hear of it; inside a tick the cancel is left to the next one.
    void EndSweep();
    bool Running() const;

    // ---- Sweep state the window and the tests read --------------------------------
    enumSweepStatus SweepStatus = swp_Idle;
    bool CancelRequest = false;
    bool PauseRequest = false;
    float SweepProgress = 0;
    qint64 TotalPoints = 0;
    QString WaitingKeyDevice;
    SweepReadings PreviousReadings;
    bool OutOfRangeFlag = false;
    QString OutOfRangeDeviceId;
    QString OutOfRangeRangeId;
    int MaxSeverity = rangeseverity_Unknown;
    bool ManualSkipRequest = false;
    kx::ClockTimer *Timer1;

    // ---- The engine's routines -----------------------------------------------------
    void Timer1_Timer();
    enumSweepStatus RunSweepStep(enumSweepStatus Status, float &Fraction);
    void ShowSweepStatus(const QString &Text, bool Highlight);
    void WaitDevicesReady(enumSweepStatus &Status);

    // ---- Measurement and range evaluation --------------------------------------------
    void StartMeasurements();
    // "1:" or "0:" (recorded or not) and the readings text; NextStatus becomes
    // swp_NextSweep for a skip and swp_Finished for an abort.
    QString ReadMeasurements(enumSweepStatus &NextStatus, const QString &TopGeneratorId,
                             const QString &InnerGeneratorId);
    // Appends the point's row; false (with a log line) when it was not stored.
    bool RecordMeasurement(const SweepReadings &Readings);
    void ResetRangeTriggers();

    // ---- The rack's events ----------------------------------------------------------------
    void onDeviceIsWaitingForKey(const QString &DeviceId, bool WaitingForKey);
    void onOutOfRangeMessage(const QString &DeviceId, const QString &RangeId, enumRangeSeverity Severity);

    // Timer periods are read from the window's boxes within these bounds: a
    // period of 0 would stop the timer and leave the sweep hanging.
    static int ClampPeriodMs(double ms);

private:
    // The rack's device of a result column; raises when it has left the rack.
    clsDevice *requireDevice(const QString &id) const;
    void setGenerator(const QString &id, const QVariant &value);
    // Answers the waiting device's prompt through the device, as its own Enter does.
    void confirmWaitingDevice();
    QString lastValueText(const QString &id) const;
    void logSweepEvent(const QString &what, const QString &top, const QString &inner) const;
    void showStepError(long number, const QString &description);
    void timerOn();
    SweepLevels::LevelBoxes levelBoxes(int index) const;
    bool repeatValues() const;
    qint64 countTotalPoints() const;

    SweepPanel &m_panel;
    clsSweepResults &m_results;
    QPointer<colGPIBDevices> mvarDevices;
    SweepInstruments *m_instruments;

    // The tick's state.
    bool TickBusy = false;
    QDateTime SweepStartTime;
    qint64 m_sweepStartNs = 0;
    double ElapsedTime = 0;    // days
    double RemainingTime = 0;  // days
    bool ReturnToZeroPass = false;
    enumSweepStatus SavedStatus = swp_Idle;

    // The step's state.
    QString TopGeneratorId;
    QString InnerGeneratorId;
    qint32 TopIndex = 0;
    float TopValue = 0;
    bool SingleInnerCycle = false;
    float InnerStart = 0;
    float InnerFinish = 0;
    float InnerStep = 0;
    float InnerCurrent = 0;
    qint32 SettleDelayMs = 0;
    qint64 PointsDone = 0;
    int LastRecorded = 0;
    SweepLevels::TopCycleState m_top;
    QHash<QString, QVariant> m_askedValues;  // the last value each generator was asked for
    SweepReadings m_pointReadings;           // of the point just read
    QString m_recordError;          // why the last point was not stored
    bool m_keyWaitOfTop = false;    // the key wait came from setting the top generator
};
