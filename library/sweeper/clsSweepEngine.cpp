/*
 * Runs a two-level sweep as a state machine on a timer: each tick does one state's work, stores
 * the state that follows and starts the timer again if there is more to do. Timer1_Timer looks
 * after requests, progress, pauses and endings, while RunSweepStep works the generators and meters
 * and names the next state. A normal pass prepares a top value and the inner level, then
 * alternates between generating and measuring until the inner level is passed. Pause and Stop
 * leave requests for a later tick, and because status updates process events, shared fields can
 * change in mid-step.
 */
#include "sweeper/clsSweepEngine.h"

#include "clsDevice.h"
#include "colRanges.h"
#include "core/services/GlobalLogEntry.h"
#include "core/runtime/UtiLib.h"
#include "core/runtime/kxClockTimer.h"
#include "core/runtime/kxVariant.h"
#include "kxClock.h"
#include "kxError.h"
#include "kxPrompter.h"
#include "sweeper/SweepDevices.h"
#include "sweeper/SweepInstruments.h"
#include "sweeper/SweepPanel.h"
#include "sweeper/clsSweepResults.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <limits>

using SweepLevels::RoundValue;
using SweepLevels::SingleText;

namespace {
constexpr double kNsPerDay = 86400.0 * 1e9;
// These set how long the timer runs in a key wait: between two questions to the user, after the
// engine has confirmed in the user's place, and after a device has reported the end of its wait.
constexpr int kKeyWaitRepeatMs = 60000;
constexpr int kKeyWaitLookAgainMs = 10;
constexpr int kKeyWaitEndedMs = 100;

QString numberText(float v) { return SingleText(v); }
} // namespace

QString SweepReadings::textOf(qsizetype n) const {
    QString t;
    // A column without a reading still gets its semicolon, so items stay in column order: with the
    // second of three devices unread the text is "1.5;;2;". With ranges, each value is followed by
    // its range item.
    for (const QString &c : columns.mid(0, n)) {
        t += values.value(c) + QLatin1Char(';');
        if (withRanges)
            t += ranges.value(c) + QLatin1Char(';');
    }
    return t;
}

clsSweepEngine::clsSweepEngine(SweepPanel &panel, clsSweepResults &results, QObject *parent)
    : QObject(parent), Timer1(new kx::ClockTimer(this)), m_panel(panel), m_results(results),
      m_instruments(&SweepInstruments::rack()) {
    connect(Timer1, &kx::ClockTimer::timeout, this, &clsSweepEngine::Timer1_Timer);
    // A stop before the first run still gets its tick.
    Timer1->setInterval(1);
}

clsSweepEngine::~clsSweepEngine() = default;

void clsSweepEngine::SetDevices(colGPIBDevices *devices) {
    // The old rack is disconnected first; otherwise its devices could still change the wait and
    // range fields of this engine.
    if (mvarDevices)
        disconnect(mvarDevices, nullptr, this, nullptr);
    mvarDevices = devices;
    if (!devices)
        return;
    connect(devices, &colGPIBDevices::DeviceIsWaitingForKey, this, &clsSweepEngine::onDeviceIsWaitingForKey);
    connect(devices, &colGPIBDevices::OutOfRangeMessage, this, &clsSweepEngine::onOutOfRangeMessage);
}

void clsSweepEngine::SetInstruments(SweepInstruments *instruments) {
    m_instruments = instruments ? instruments : &SweepInstruments::rack();
}

int clsSweepEngine::ClampPeriodMs(double ms) {
    // Halves go to the even neighbour, so 2.5 gives 2. The negated test also sends NaN to 1, which
    // a plain r < 1 would let through to the int conversion; 70000 is cut to 65535.
    const double r = kx::roundHalfEven(ms);
    if (!(r >= 1))
        return 1;
    return r > 65535 ? 65535 : int(r);
}

// ---- Run, pause, stop ------------------------------------------------------------------------

void clsSweepEngine::Run() {
    m_panel.SetRunHaltButtons(false, true, true);
    // A paused sweep goes on at the generate state, which sends the current point again and keeps
    // TopIndex and PointsDone; from another state the run begins anew at swp_Idle.
    SweepStatus = SweepStatus == swp_Paused ? swp_RunGenerate : swp_Idle;
    CancelRequest = false;
    PauseRequest = false;
    SweepProgress = 0;
    m_panel.SetProgress(0);
    Timer1->setInterval(1);
    Timer1->start();
}

void clsSweepEngine::Pause() {
    m_panel.SetRunHaltButtons(true, false, true);
    // Only a request: the tick honours it when the next state is swp_RunGenerate, so a point
    // already generated is still measured first.
    PauseRequest = true;
    CancelRequest = false;
    ShowSweepStatus(QStringLiteral("Pause request - finishing cycle"), true);
}

void clsSweepEngine::Stop() {
    m_panel.SetRunHaltButtons(true, false, false);
    PauseRequest = false;
    CancelRequest = true;
    WaitingKeyDevice.clear();
    ShowSweepStatus(QStringLiteral("Cancel request - finishing cycle"), true);
    // A paused sweep has its timer stopped, and without this start no tick would come to carry out
    // the cancellation.
    if (!Timer1->isActive())
        Timer1->start();
}

void clsSweepEngine::EndSweep() {
    // A call from inside a tick, through the events processed there, must not reset the state
    // under the running step; it leaves a cancel request instead.
    if (TickBusy) {
        CancelRequest = true;
        return;
    }
    Timer1->stop();
    if (SweepStatus == swp_Idle)
        return;
    // The fields are reset before the devices are waited for, because that wait processes events:
    // a second call arriving then finds swp_Idle and returns.
    SweepStatus = swp_Idle;
    PauseRequest = false;
    CancelRequest = false;
    WaitingKeyDevice.clear();
    enumSweepStatus report = swp_Canceled;
    try {
        WaitDevicesReady(report);
    } catch (const kx::Error &e) {
        GlobalLogEntry(QStringLiteral("Sweeper: ") + e.description());
    }
    ShowSweepStatus(QStringLiteral("Canceled."), false);
}

bool clsSweepEngine::Running() const { return Timer1->isActive() || TickBusy; }

// ---- The tick ---------------------------------------------------------------------------------

void clsSweepEngine::timerOn() { Timer1->start(); }

void clsSweepEngine::Timer1_Timer() {
    // A timeout can arrive in mid-tick, since timerOn is called before some states end and status
    // updates process events; a nested tick would run into a state that is half done.
    if (TickBusy)
        return;
    Timer1->stop();
    TickBusy = true;
    // This is the default wait before the next tick; a step that needs another one sets the
    // interval itself before the timer starts.
    Timer1->setInterval(ClampPeriodMs(UtiLib::XValEng(m_panel.DelayNextSweepText())));
    if (CancelRequest) {
        SweepStatus = swp_Canceled;
        CancelRequest = false;
    }
    if (PauseRequest && SweepStatus == swp_RunGenerate) {
        SweepStatus = swp_Paused;
        PauseRequest = false;
    }
    float scratch = 0;
    try {
        switch (SweepStatus) {
        case swp_Idle:
            SweepStatus = swp_Start;
            SweepStartTime = QDateTime::currentDateTime();
            // Elapsed time counts from here. A resumed sweep does not pass swp_Idle, so the time
            // spent in a pause counts as elapsed.
            m_sweepStartNs = kx::currentClock().nowNs();
            timerOn();
            m_panel.SetStartTime(UtiLib::XToC(SweepStartTime));
            m_panel.SetFinishTime(QString());
            m_panel.SetFinishTimeLabel(QStringLiteral("Remaining time"));
            ReturnToZeroPass = false;
            break;
        case swp_Start: {
            m_panel.SetMousePointer(13);
            m_panel.SetCurrentLocked(true);
            enumSweepStatus report = ReturnToZeroPass ? swp_ReturnToZero : swp_Start;
            WaitDevicesReady(report);
            // The return pass leaves the results alone: clearing them here would wipe what the
            // sweep has just recorded.
            if (m_panel.IsChecked(SweepPanel::ClearBeforeStart) && !ReturnToZeroPass)
                m_results.ClearResults();
            SweepStatus = RunSweepStep(SweepStatus, scratch);
            timerOn();
            break;
        }
        case swp_NextSweep:
        case swp_StartSweep:
            SweepStatus = RunSweepStep(SweepStatus, scratch);
            timerOn();
            break;
        case swp_RunGenerate:
            SweepStatus = RunSweepStep(SweepStatus, scratch);
            timerOn();
            // The return pass only sets the generators to their first values. With the first point
            // generated it goes back to the saved swp_Canceled or swp_Finished, which runs a
            // second time and, as ReturnToZeroPass is set, asks for no further pass.
            if (ReturnToZeroPass)
                SweepStatus = SavedStatus;
            break;
        case swp_RunMeasurement:
            SweepStatus = RunSweepStep(SweepStatus, SweepProgress);
            // A point that was not measured leaves no progress to estimate from.
            if (SweepProgress > 0) {
                // With a quarter of the points done in 0.01 day the whole takes 0.01 / 0.25 = 0.04
                // day, which leaves 0.03.
                ElapsedTime = double(kx::currentClock().nowNs() - m_sweepStartNs) / kNsPerDay;
                RemainingTime = std::max(0.0, ElapsedTime / double(SweepProgress) - ElapsedTime);
                // The counts are estimates: past the end the bar stays at its maximum.
                m_panel.SetProgress(std::min(1.0, double(SweepProgress)));
                m_panel.SetFinishTime(SweepLevels::FormatDuration(RemainingTime));
            }
            timerOn();
            break;
        case swp_Canceled: {
            enumSweepStatus report = SweepStatus;
            WaitDevicesReady(report);
            SavedStatus = SweepStatus;
            SweepStatus = RunSweepStep(SweepStatus, scratch);
            if (m_panel.IsChecked(SweepPanel::ReturnToZero) && !ReturnToZeroPass) {
                SweepStatus = swp_ReturnToZero;
                timerOn();
            }
            ShowSweepStatus(QStringLiteral("Canceled."), false);
            m_panel.SetMousePointer(1);
            break;
        }
        case swp_Finished: {
            enumSweepStatus report = SweepStatus;
            WaitDevicesReady(report);
            SavedStatus = SweepStatus;
            SweepStatus = RunSweepStep(SweepStatus, scratch);
            m_panel.SetFinishTime(UtiLib::XToC(QDateTime::currentDateTime()));
            m_panel.SetFinishTimeLabel(QStringLiteral("Finished at"));
            m_panel.SetRunHaltButtons(true, false, false);
            m_panel.SetMousePointer(1);
            if (m_panel.IsChecked(SweepPanel::ReturnToZero) && !ReturnToZeroPass) {
                SweepStatus = swp_ReturnToZero;
                timerOn();
            }
            if (m_panel.IsChecked(SweepPanel::Forever)) {
                SweepStatus = swp_Idle;
                timerOn();
                // The next pass starts at once: it must stay stoppable.
                m_panel.SetRunHaltButtons(false, true, true);
            }
            break;
        }
        case swp_PauseRequest:
            break;
        case swp_Paused:
            // The timer stays off until Run or Stop starts it. The unlocked boxes can be edited
            // meanwhile, and swp_RunGenerate reads them when the sweep goes on.
            Timer1->stop();
            SweepStatus = RunSweepStep(SweepStatus, scratch);
            m_panel.SetCurrentLocked(false);
            break;
        case swp_WaitingForDeviceKeyPress:
            Timer1->stop();
            SweepStatus = RunSweepStep(SweepStatus, scratch);
            timerOn();
            break;
        case swp_ReturnToZero:
            SweepStatus = swp_Start;
            timerOn();
            ShowSweepStatus(QStringLiteral("Return to initial values"), false);
            ReturnToZeroPass = true;
            break;
        }
    } catch (const kx::Error &e) {
        // The engine stops where it stands until the next run.
        Timer1->stop();
        kx::prompter().msgBox(e.description(), kx::vbOKOnly, e.source());
    }
    // Reached after a caught kx::Error as well; left set, the flag would make later ticks return
    // at once.
    TickBusy = false;
}

// Processing events here lets clicks and device signals in between two lines of a step. Callers
// have to reckon with new requests and with WaitingKeyDevice set or cleared.
void clsSweepEngine::ShowSweepStatus(const QString &Text, bool Highlight) {
    m_panel.SetStatus(Text, Highlight);
    QCoreApplication::processEvents();
}

// The status is passed by reference; the callers hand in a copy, so a change made by the report
// leaves SweepStatus as it was.
void clsSweepEngine::WaitDevicesReady(enumSweepStatus &Status) {
    ShowSweepStatus(QStringLiteral("Waiting for status report response from devices"), false);
    if (mvarDevices)
        m_instruments->SweeperStatusReport(*mvarDevices, Status);
    ShowSweepStatus(QStringLiteral("Devices Ready"), false);
}

// ---- The step ----------------------------------------------------------------------------------

SweepLevels::LevelBoxes clsSweepEngine::levelBoxes(int index) const {
    return {m_panel.StartText(index), m_panel.StepText(index), m_panel.FinishText(index)};
}

bool clsSweepEngine::repeatValues() const { return m_panel.IsChecked(SweepPanel::SingleSweep); }

qint64 clsSweepEngine::countTotalPoints() const {
    const qint64 top = SweepLevels::CountTopValues(m_panel.RepeatValueList(), repeatValues(), levelBoxes(0));
    const qint64 inner = SweepLevels::CountCyclePoints(levelBoxes(1));
    // The division tests for overflow before multiplying, and a product too large is held at the
    // maximum. In the normal case 3 top values with 11 inner points give 33.
    return inner > 0 && top > std::numeric_limits<qint64>::max() / inner ? std::numeric_limits<qint64>::max()
                                                                         : top * inner;
}

clsDevice *clsSweepEngine::requireDevice(const QString &id) const { return SweepDevice(mvarDevices, id); }

void clsSweepEngine::setGenerator(const QString &id, const QVariant &value) {
    // Stored before the device is told, because a device that then waits for its key needs the
    // same value again in confirmWaitingDevice.
    m_askedValues[id] = value;
    m_instruments->SetGeneratedValue(*requireDevice(id), value, false);
}

void clsSweepEngine::confirmWaitingDevice() {
    // What the device's own Enter sends: the waiting value, without a new wait.
    const QString id = WaitingKeyDevice;
    m_instruments->SetGeneratedValue(*requireDevice(id), m_askedValues.value(id), true);
}

void clsSweepEngine::showStepError(long number, const QString &description) {
    const QString text = number == 1001 ? QStringLiteral("Target for repeater values not defined.")
                                        : QStringLiteral("%1:%2").arg(number).arg(description);
    kx::prompter().msgBox(text, kx::vbOKOnly, SweepPanel::FormName());
}

// Does the work of one state and returns the next without storing it in SweepStatus. Fraction is
// written by the measurement state alone. A kx::Error is shown here and turned into swp_Canceled,
// so it does not reach the handler of the tick.
enumSweepStatus clsSweepEngine::RunSweepStep(enumSweepStatus Status, float &Fraction) {
    enumSweepStatus result = Status;
    try {
        switch (Status) {
        case swp_Idle:
            result = swp_Idle;
            break;
        case swp_Start: {
            const QStringList fields = m_results.Fields();
            auto generatorIdOf = [this](const QString &column) {
                clsDevice *d = requireDevice(column);
                return d->IsGenerator() ? d->DeviceId() : QString();
            };
            TopGeneratorId = SweepLevels::GetGeneratorId(fields, 0, generatorIdOf);
            InnerGeneratorId = SweepLevels::GetGeneratorId(fields, 1, generatorIdOf);
            TopIndex = 0;
            PointsDone = 0;
            m_results.Requery();
            m_results.LayoutGridColumns();
            // A single inner cycle means there is no top level to step: either no top generator
            // or, in repeat mode, a blank list of values.
            SingleInnerCycle = TopGeneratorId.isEmpty() ||
                               (repeatValues() && UtiLib::TrimBlanks(m_panel.RepeatValueList()).isEmpty());
            result = swp_NextSweep;
            break;
        }
        case swp_NextSweep: {
            ResetRangeTriggers();
            QString stepText;
            TopValue = SweepLevels::GetNextTopValue(m_panel.RepeatValueList(), TopIndex, repeatValues(),
                                                    levelBoxes(0), m_top, &stepText);
            if (!repeatValues())
                m_panel.SetStepText(0, stepText);
            // An index of 1 or more means a top value is there to set. Below that, a single inner
            // cycle still runs without one, while a two-level sweep has no values left and is
            // finished.
            if (TopIndex >= 1) {
                if (TopGeneratorId.isEmpty())
                    throw kx::Error(1001, QStringLiteral("Target for repeater values not defined."),
                                    SweepPanel::FormName());
                ShowSweepStatus(QStringLiteral("Preparing next sweep: ") + TopGeneratorId + QLatin1Char('=') +
                                    numberText(TopValue),
                                false);
                setGenerator(TopGeneratorId, TopValue);
                m_panel.SetCurrentText(0, numberText(TopValue));
                // The device's signal may have arrived while the value was being set. The flag
                // stored below then tells the wait where to go on.
                if (!WaitingKeyDevice.isEmpty()) {
                    ShowSweepStatus(QStringLiteral("Waiting for keypress (Enter) in ") + TopGeneratorId +
                                        QStringLiteral(" device."),
                                    false);
                    result = swp_WaitingForDeviceKeyPress;
                    m_keyWaitOfTop = true;
                } else {
                    ShowSweepStatus(QStringLiteral("New sweep prepared."), false);
                    result = swp_StartSweep;
                }
            } else if (SingleInnerCycle) {
                result = swp_StartSweep;
            } else {
                result = swp_Finished;
            }
            Timer1->setInterval(1);
            break;
        }
        case swp_StartSweep: {
            ShowSweepStatus(QStringLiteral("Preparing measurements..."), false);
            // Emptied so that the first point of a cycle cannot be recorded with the last readings
            // of the cycle before.
            PreviousReadings = SweepReadings();
            InnerStart = UtiLib::XValEng(m_panel.StartText(1));
            InnerFinish = UtiLib::XValEng(m_panel.FinishText(1));
            InnerCurrent = InnerStart;
            m_panel.SetCurrentText(1, numberText(InnerCurrent));
            float s = UtiLib::XValEng(m_panel.StepText(1));
            // A step of 0 means one step across the whole level: from 0 to 10 it becomes 10,
            // giving the points 0 and 10.
            if (s == 0)
                s = InnerFinish - InnerStart;
            // The direction comes from the two ends and the size from the box, so from 5 down to 0
            // a step of 1 or -1 both give -1.
            InnerStep = RoundValue(double(SweepLevels::LevelSign(InnerStart, InnerFinish)) * std::fabs(double(s)));
            m_panel.SetStepText(1, numberText(InnerStep));
            if (InnerStep == 0)
                InnerStep = InnerFinish - InnerStart;
            TotalPoints = countTotalPoints();
            Timer1->setInterval(1);
            result = swp_RunGenerate;
            break;
        }
        case swp_RunGenerate: {
            if (TopIndex >= 1) {
                // The box may have been edited during a pause. The top generator is set again when
                // the value differs, and an unchanged one is not sent for each point.
                const float top = UtiLib::XValEng(m_panel.CurrentText(0));
                if (top != TopValue) {
                    TopValue = top;
                    setGenerator(TopGeneratorId, TopValue);
                }
            }
            // The boxes are read anew for each point, so a changed end or step takes effect at the
            // next one and also moves the estimate of the total.
            InnerCurrent = UtiLib::XValEng(m_panel.CurrentText(1));
            InnerStart = UtiLib::XValEng(m_panel.StartText(1));
            InnerFinish = UtiLib::XValEng(m_panel.FinishText(1));
            InnerStep = RoundValue(double(SweepLevels::LevelSign(InnerStart, InnerFinish)) *
                                   std::fabs(double(UtiLib::XValEng(m_panel.StepText(1)))));
            if (InnerStep == 0)
                InnerStep = RoundValue(double(InnerFinish) - double(InnerStart));
            TotalPoints = countTotalPoints();
            ShowSweepStatus(QStringLiteral("Generating ") + InnerGeneratorId + QLatin1Char('=') +
                                numberText(InnerCurrent),
                            false);
            setGenerator(InnerGeneratorId, numberText(InnerCurrent));
            m_panel.SetCurrentText(1, numberText(InnerCurrent));
            if (!WaitingKeyDevice.isEmpty()) {
                ShowSweepStatus(QStringLiteral("Waiting for keypress (Enter) in ") + InnerGeneratorId +
                                    QStringLiteral(" device."),
                                false);
                result = swp_WaitingForDeviceKeyPress;
                m_keyWaitOfTop = false;
                // The question to the user comes after this minute; a key pressed earlier shortens
                // the wait through onDeviceIsWaitingForKey.
                Timer1->setInterval(kKeyWaitRepeatMs);
            } else {
                SettleDelayMs = ClampPeriodMs(std::fabs(double(UtiLib::XValEng(m_panel.DelayText()))));
                ShowSweepStatus(QStringLiteral("Waiting %1ms...").arg(SettleDelayMs), false);
                result = swp_RunMeasurement;
                Timer1->setInterval(SettleDelayMs);
            }
            break;
        }
        case swp_RunMeasurement: {
            ShowSweepStatus(QStringLiteral("Meters initiated..."), false);
            StartMeasurements();
            const QString answer = ReadMeasurements(result, TopGeneratorId, InnerGeneratorId);
            // The flag ends at the first ":"; a reading may hold more of them.
            const qsizetype colon = answer.indexOf(QLatin1Char(':'));
            LastRecorded = int(UtiLib::XValEng(answer.left(colon)));
            const QString readingsText = answer.mid(colon + 1);
            if (m_recordError.isEmpty())
                ShowSweepStatus(QStringLiteral("Meters read: ") + readingsText, false);
            else
                ShowSweepStatus(QStringLiteral("Not recorded (") + m_recordError + QStringLiteral("). Meters read: ") +
                                    readingsText,
                                true);
            // Taken before result is changed below, where the end of the level would otherwise
            // replace an abort with another sweep.
            const bool abortAsked = result == swp_Finished;
            if (result == swp_RunMeasurement)
                result = swp_RunGenerate;
            Timer1->setInterval(ClampPeriodMs(UtiLib::XValEng(m_panel.DelayNextSweepText())));
            // The sign turns a falling level into a rising one for the comparison below: from 10
            // to 0 in steps of 5, the value -5 gives 5 > 0 and ends the level after 0 was
            // measured.
            const float sign = SweepLevels::LevelSign(InnerStart, InnerFinish);
            InnerCurrent = RoundValue(double(InnerCurrent) + double(InnerStep));
            m_panel.SetCurrentText(1, numberText(InnerCurrent));
            ++PointsDone;
            // With 11 of 44 points done this is 0.25. A changed box can make the count exceed the
            // total, so the value may pass 1.
            Fraction = TotalPoints > 0 ? float(double(PointsDone) / double(TotalPoints)) : 1.0f;
            // Moved on before the extra record below, so that with swpopt_LastInRangeOnly the row
            // of the last point holds its own readings.
            PreviousReadings = m_pointReadings;
            // A level without a step (start equal to finish, step box 0) never
            // passes its finish: its point is measured until a stop, a skip or
            // an abort.
            if (RoundValue(double(sign) * InnerCurrent) > RoundValue(double(sign) * InnerFinish)) {
                if (m_panel.OptionChecked(swpopt_RecordAtLeastLast) && LastRecorded == 0)
                    RecordMeasurement(m_pointReadings);
                // An abort asked for at the last point still ends the sweep.
                if (!abortAsked)
                    result = repeatValues() && SingleInnerCycle ? swp_Finished : swp_NextSweep;
            }
            break;
        }
        case swp_Canceled:
        case swp_Finished:
            m_results.Requery();
            m_results.LayoutGridColumns();
            if (Status == swp_Finished)
                ShowSweepStatus(QStringLiteral("Finished."), false);
            result = swp_Idle;
            break;
        case swp_PauseRequest:
            break;
        case swp_Paused:
            ShowSweepStatus(QStringLiteral("Paused at ") + TopGeneratorId + QLatin1Char('=') + numberText(TopValue) +
                                QStringLiteral(", ") + InnerGeneratorId + QLatin1Char('=') + numberText(InnerCurrent),
                            false);
            result = swp_Paused;
            break;
        case swp_WaitingForDeviceKeyPress: {
            ShowSweepStatus(QStringLiteral("Waiting for Keypress (Enter) in ") + WaitingKeyDevice +
                                QStringLiteral(" device."),
                            false);
            if (WaitingKeyDevice.isEmpty()) {
                // After the top generator the inner level is still to be prepared
                // and its first point generated; measuring now would record a point
                // that was never set.
                result = m_keyWaitOfTop ? swp_StartSweep : swp_RunMeasurement;
                break;
            }
            // Yes waits another minute, No sends the value again as confirmed in place of the key,
            // and Cancel stops the sweep. The default button is No.
            const int answer = kx::prompter().msgBox(QStringLiteral("Device ") + WaitingKeyDevice +
                                                         QStringLiteral(" is still not responding.\n"
                                                                        "Continue waiting for keypress?"),
                                                     kx::vbYesNoCancel | kx::vbDefaultButton2);
            if (answer == kx::vbYes) {
                Timer1->setInterval(kKeyWaitRepeatMs);
            } else if (answer == kx::vbNo) {
                Timer1->setInterval(kKeyWaitLookAgainMs);
                confirmWaitingDevice();
            } else {
                Stop();
            }
            break;
        }
        case swp_ReturnToZero:
            break;
        }
    } catch (const kx::Error &e) {
        showStepError(e.number(), e.description());
        result = swp_Canceled;
    }
    return result;
}

// ---- Measurement and range evaluation -----------------------------------------------------------------

void clsSweepEngine::StartMeasurements() {
    // The meters are all started before ReadMeasurements reads the first. Generators have columns
    // too and are read there, but are not started.
    for (const QString &column : m_results.DeviceColumns()) {
        clsDevice *d = requireDevice(column);
        if (d->mode() == mod_Voltmeter || d->mode() == mod_Ammeter)
            m_instruments->StartMeasurement(*d);
    }
}

QString clsSweepEngine::lastValueText(const QString &id) const {
    try {
        return UtiLib::XToC(m_instruments->LastValue(*requireDevice(id)));
    } catch (const kx::Error &) {
        return QString();
    }
}

void clsSweepEngine::logSweepEvent(const QString &what, const QString &top, const QString &inner) const {
    QString line = QStringLiteral("Sweep of ") + inner + what + lastValueText(inner);
    if (!top.isEmpty())
        line += QStringLiteral(" (") + top + QLatin1Char('=') + lastValueText(top) + QLatin1Char(')');
    GlobalLogEntry(line);
}

// Reads the devices column by column, decides by range whether the point is recorded, and answers
// the recorded flag, a colon and the readings. NextStatus is changed for a skip or an abort and
// otherwise left to the caller.
QString clsSweepEngine::ReadMeasurements(enumSweepStatus &NextStatus, const QString &TopGeneratorId,
                                         const QString &InnerGeneratorId) {
    MaxSeverity = rangeseverity_Unknown;
    int recorded = 0;
    SweepReadings readings;
    readings.withRanges = m_results.RangeRecording();
    readings.columns = m_results.DeviceColumns();
    // A failure is shown with the readings gathered so far, and the point is still judged.
    auto reportReadError = [&](const kx::Error &e, qsizetype gathered) {
        kx::prompter().msgBox(QStringLiteral("%1:%2\nReadMeasurements()->").arg(e.number()).arg(e.description()) +
                                  readings.textOf(gathered),
                              kx::vbOKOnly);
    };
    for (qsizetype i = 0; i < readings.columns.size(); ++i) {
        const QString &column = readings.columns.at(i);
        // Cleared before each device, because a violation is reported by a signal during
        // ReadValue; a flag set afterwards belongs to this column.
        OutOfRangeFlag = false;
        OutOfRangeDeviceId.clear();
        OutOfRangeRangeId.clear();
        // A device that cannot be read keeps an empty item in its own place.
        try {
            readings.values[column] = UtiLib::XToC(m_instruments->ReadValue(*requireDevice(column)));
        } catch (const kx::Error &e) {
            reportReadError(e, i);
        }
        if (!OutOfRangeFlag)
            continue;
        try {
            clsRange *range = requireDevice(OutOfRangeDeviceId)->Ranges()->Item(OutOfRangeRangeId);
            if (readings.withRanges)
                readings.ranges[column] = range->RangeDescription();
            // The highest severity number among the devices decides for the whole point; a lower
            // one from another device has no effect of its own.
            MaxSeverity = std::max(MaxSeverity, int(range->RangeSeverity()));
        } catch (const kx::Error &e) {
            reportReadError(e, i + 1);
        }
    }

    m_recordError.clear();
    auto record = [&] { recorded = RecordMeasurement(readings) ? 1 : 0; };
    if (!readings.withRanges) {
        record();
    } else {
        switch (MaxSeverity) {
        // No violation: with range recording a point inside its ranges is not recorded, unless the
        // user asked for a skip, which records it and moves to the next sweep.
        case rangeseverity_Unknown:
            if (ManualSkipRequest) {
                record();
                NextStatus = swp_NextSweep;
                logSweepEvent(QStringLiteral(" manually skipped at "), TopGeneratorId, InnerGeneratorId);
            }
            break;
        case rangeseverity_RegisterAndContinue:
            record();
            break;
        case rangeseverity_RegisterAndNextSweep:
            record();
            NextStatus = swp_NextSweep;
            logSweepEvent(QStringLiteral(" skipped at "), TopGeneratorId, InnerGeneratorId);
            break;
        case rangeseverity_RegisterAndAbortSweep:
            record();
            try {
                setGenerator(InnerGeneratorId, m_panel.StartText(1));
            } catch (const kx::Error &e) {
                reportReadError(e, readings.columns.size());
            }
            NextStatus = swp_Finished;
            logSweepEvent(QStringLiteral(" aborted at "), TopGeneratorId, InnerGeneratorId);
            break;
        default:
            break;
        }
    }
    // Cleared whether or not it was used, so a request holds for a single point.
    ManualSkipRequest = false;
    m_results.LayoutGridColumns();
    // RunSweepStep takes these as the previous readings of the next point and for the extra record
    // of the last one.
    m_pointReadings = readings;
    return QString::number(recorded) + QLatin1Char(':') + readings.text();
}

bool clsSweepEngine::RecordMeasurement(const SweepReadings &Readings) {
    // With this option a row combines the values of the point before with the ranges of the
    // present one: the last values before the violation next to what was violated. The first point
    // of a cycle has no predecessor and is recorded with its own values.
    const bool previous = m_panel.OptionChecked(swpopt_LastInRangeOnly) && !PreviousReadings.isEmpty();
    const SweepReadings &valueSet = previous ? PreviousReadings : Readings;
    QHash<QString, QString> row;
    for (const QString &column : Readings.columns) {
        row[column] = valueSet.values.value(column);
        row[clsSweepResults::RangeColumn(column)] = Readings.ranges.value(column);
    }
    QString error;
    if (m_results.AppendRow(row, &error))
        return true;
    // ReadMeasurements clears this text before recording; the step shows it in the status line as
    // the reason, and the sweep goes on.
    m_recordError = error;
    GlobalLogEntry(QStringLiteral("Sweeper: point not recorded (") + error + QStringLiteral(")"));
    return false;
}

void clsSweepEngine::ResetRangeTriggers() {
    const QStringList fields = m_results.Fields();
    try {
        for (qsizetype i = fields.size() - 1; i >= 1; --i)
            if (!fields.at(i).startsWith(QLatin1String("Range_")))
                requireDevice(fields.at(i))->Ranges()->ResetTriggers();
    } catch (const kx::Error &) {
        // The first failure ends the reset; the devices left keep their triggers.
    }
}

// ---- The rack's events ------------------------------------------------------------------------------------

void clsSweepEngine::onDeviceIsWaitingForKey(const QString &DeviceId, bool WaitingForKey) {
    // One name is held, so a second device that starts to wait replaces the first, and the end of
    // a wait clears the field whichever device reports it.
    WaitingKeyDevice = WaitingForKey ? DeviceId : QString();
    if (WaitingKeyDevice.isEmpty())
        Timer1->setInterval(kKeyWaitEndedMs);  // restarts a running timer, leaves a stopped one stopped
}

void clsSweepEngine::onOutOfRangeMessage(const QString &DeviceId, const QString &RangeId, enumRangeSeverity Severity) {
    // ReadMeasurements looks up the range by these ids once the device has been read. The severity
    // counts towards MaxSeverity even if that lookup fails.
    OutOfRangeFlag = true;
    OutOfRangeDeviceId = DeviceId;
    OutOfRangeRangeId = RangeId;
    QString literal;
    try {
        literal = requireDevice(DeviceId)->Ranges()->Item(RangeId)->ListRange(rangelistmode_Literal, false);
    } catch (const kx::Error &) {
        // A device or range removed meanwhile: the line is logged without the range.
    }
    GlobalLogEntry(QStringLiteral("OutOfRangeFlag from ") + DeviceId + QStringLiteral(". Range violated:") + literal);
    MaxSeverity = std::max(MaxSeverity, int(Severity));
}
