#pragma once
// One instrument of the test bench: a meter, a generator, a switch unit, a
// thermal stream or a device driven by free GPIB commands. A device belongs to
// the rack (colGPIBDevices), which creates it, keys it by its id and raises
// what it reports; it owns one panel that mirrors its settings. Devices have no
// events of their own: they report through the rack's Member_ methods.
#include "colRanges.h"
#include "enumGPIBInstruments.h"
#include "enumSweepStatus.h"
#include "kxRunningCalls.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <array>
#include <memory>

struct DeviceInternals;

class QWidget;
class clsEMCrackHP34970;
class clsGPIBCore;
class colGPIBDevices;
class DevicePanel;
class InstrumentDriver;
namespace kx::tp042a {
enum class Table;
}

enum enumSupportedDevices : int {
    dev_NextDevice = -1,
    dev_Generic = 0,
    dev_Keithley2400 = 1,
    dev_NRVD = 2,
    dev_SMT = 3,
    dev_SWITCH = 4,
    dev_Auxiliary = 5,
    dev_TS2500 = 6,
    dev_TP04310A = 7,
    dev_TP042AKelpo = 8,
    _dev_Count = 9,
};

// Modes 5 to 10 and 14 to 15 are generators, 0 to 4 and 12 meters, 11 to 15
// special devices.
enum enumMode : int {
    mod_NextMode = -1,
    mod_Voltmeter = 0,
    mod_Ammeter = 1,
    mod_GenericMeter = 2,
    mod_Pmeter = 3,
    mod_ThermoMeter = 4,
    _mod_GeneratorsOffset = 5,
    mod_GeneratorV = 5,
    mod_GeneratorI = 6,
    mod_BinValueGenerator = 7,
    mod_GeneratorF = 8,
    mod_generatorP = 9,
    mod_ThermoGenerator = 10,
    _mod_SpecificDevicesOffset = 11,
    mod_StopWatch = 11,
    mod_GPIBDirectMeter = 12,
    mod_SwitchUnit = 13,
    _mod_SpecificDevicesGeneratorsOffset = 14,
    mod_TstreamerDirect = 14,
    mod_GPIBDirectGenerator = 15,
    _mod_Count = 16,
};

enum enumUnits : int {
    units_NextUnit = -1,
    units_DC = 0,
    units_AC = 1,
    units_Ratio = 2,
    units_Freq = 3,
    units_PowerW = 4,
    units_PowerdB = 5,
    units_T = 6,
    _units_Count = 7,
};

enum enumAccuracy : int {
    acc_Slow = 0,
    acc_Medium = 1,
    acc_Fast = 2,
    _acc_Count = 3,
};

enum enumDeviceOptions : int {
    devopt_ListEnabledOnly = -2,
    devopt_NotSpecdified = -1,
    devopt_InitFetch = 0,
    devopt_Autorange = 1,
    devopt_SuppressLog = 2,
    devopt_AutoReadOut = 3,
    devopt_ExtCallback = 4,
    devopt_WaitForKey = 5,
    devopt_EnableOutOfRangeMessage = 6,
    devopt_SingleOutOfRangeMessage = 7,
    devopt_EMCchannel_A_Forward = 8,
    devopt_EMCchannel_B_Reverse = 9,
    devopt_EMCchannel_Toggle = 10,
    devopt_RepeatCount = 11,
    devopt_RepeatReturnValue = 12,
    devopt_FeedbackMeter = 13,
    devopt_FeedbackTolerance = 14,
    devopt_FeedbackToleranceMode = 15,
    devopt_FeedbackFactor = 16,
    devopt_FeedbackStartAttenuation = 17,
    _devopt_Count = 18,
};

enum enumDeviceOptionsRepeat : int {
    devoptrep_Average = 0,
    devoptrep_Minimum = 1,
    devoptrep_Maximum = 2,
};

class clsDevice : public QObject {
    Q_OBJECT
public:
    explicit clsDevice(QObject *parent = nullptr);
    // Unloads the panel and drops what the device holds.
    ~clsDevice() override;

    // The panel's height and width in twips.
    qint16 H() const;
    qint16 W() const;
    bool SuppresTargetCtrlCheck() const { return m_suppresTargetCtrlCheck; }
    void setSuppresTargetCtrlCheck(bool SuppresTargetCtrlCheck) { m_suppresTargetCtrlCheck = SuppresTargetCtrlCheck; }
    void setAccuracy(enumAccuracy Accuracy);
    enumAccuracy Accuracy() const { return m_accuracy; }
    // The panel.
    QWidget *Form() const;
    void setMode(enumMode mode);
    enumMode mode() const { return m_mode; }
    void setUnits(enumUnits Units);
    enumUnits Units() const { return m_units; }
    QString DeviceId() const { return m_deviceId; }
    void setDeviceName(const QString &DeviceName);
    QString DeviceName() const { return m_deviceName; }
    void setDeviceType(enumSupportedDevices DeviceType);
    enumSupportedDevices DeviceType() const { return m_deviceType; }
    // The last generated value of a generator, else the last read value.
    QVariant LastValue() const;
    void setGPIBAdr(qint16 GPIBAdr);
    qint16 GPIBAdr() const { return m_gpibAdr; }
    bool InitFetchMode() const { return m_initFetchMode; }
    void setInitFetchMode(bool InitFetchMode);
    bool AutoRangeMode() const { return m_autoRangeMode; }
    void setAutoRangeMode(bool AutoRangeMode);
    // Also sets the GPIB core's SuppressLog: the last device set decides for the bus log.
    void setSuppressLog(bool SuppressLog);
    bool SuppressLog() const { return m_suppressLog; }
    bool AutoReadOutEnabled() const { return m_autoReadOutEnabled; }
    void setAutoReadOutEnabled(bool AutoReadOutEnabled);
    qint16 AutoReadOutPeriod() const { return m_autoReadOutPeriod; }
    void setAutoReadOutPeriod(qint16 AutoReadOutPeriod);
    bool ExternalCallBackEnabled() const { return m_externalCallBackEnabled; }
    void setExternalCallBackEnabled(bool ExternalCallBackEnabled);
    bool WaitForKey() const { return m_waitForKey; }
    void setWaitForKey(bool WaitForKey);
    // A control of another window that a generator writes its value into, and
    // one that a generic meter reads its value from.
    QObject *GenericTargetControl() const { return m_genericTarget; }
    void setGenericTargetControl(QObject *GenericTargetControl);
    QObject *GenericSourceControl() const { return m_genericSource; }
    void setGenericSourceControl(QObject *GenericSourceControl);
    enumSMTmodulations GeneratorFModulationType() const { return m_modulationType; }
    void setGeneratorFModulationType(enumSMTmodulations GeneratorFModulationType);
    qint32 GeneratorFModulationFrequency() const { return m_modulationFrequency; }
    void setGeneratorFModulationFrequency(qint32 GeneratorFModulationFrequency);
    qint32 GeneratorFModulationDepth() const { return m_modulationDepth; }
    void setGeneratorFModulationDepth(qint32 GeneratorFModulationDepth);
    // Held by the panel's GPIB direct command boxes.
    QString GPIBDirectGeneratorCommand() const;
    void setGPIBDirectGeneratorCommand(const QString &GPIBDirectGeneratorCommand);
    QString GPIBDirectMeterCommand() const;
    void setGPIBDirectMeterCommand(const QString &GPIBDirectMeterCommand);
    bool EnableOutOfRangeMessage() const { return m_enableOutOfRangeMessage; }
    void setEnableOutOfRangeMessage(bool EnableOutOfRangeMessage);
    bool SingleOutOfRangeMessage() const { return m_singleOutOfRangeMessage; }
    void setSingleOutOfRangeMessage(bool SingleOutOfRangeMessage);
    // 0 while the channels toggle, else the channel read (A until one is chosen).
    enumNRVDchannels EMCChannelNRVD() const;
    void setEMCChannelNRVD(enumNRVDchannels EMCChannelNRVD);
    // Creates the ranges when the device has none.
    colRanges *Ranges();
    void setRanges(colRanges *Ranges);
    qint16 RepeatCount();
    // A count below 1 becomes 1, also in the caller's variable.
    void setRepeatCount(qint16 &RepeatCount);
    enumDeviceOptionsRepeat RepeatReturnMode() const { return m_repeatReturnMode; }
    void setRepeatReturnMode(enumDeviceOptionsRepeat &RepeatReturnMode);
    QString FeedbackMeterId() const { return m_feedbackMeterId; }
    // "(None)" stores the empty id.
    void setFeedbackMeterId(const QString &FeedbackMeterId);
    QVariant FeedBackTolerance() const { return m_feedbackTolerance; }
    void setFeedBackTolerance(const QVariant &FeedBackTolerance);
    QVariant FeedBackTolerancePercent() const { return m_feedbackTolerancePercent; }
    void setFeedBackTolerancePercent(const QVariant &FeedBackTolerancePercent);
    // The loop factor K, 1 to 100 (clamped with a log line); the Single form
    // rounds to a whole number.
    qint32 FeedbackFactor() const { return m_feedbackFactor; }
    void setFeedbackFactor(qint32 FeedbackFactor);
    float FeedbackFactor2() const { return float(m_feedbackFactor); }
    void setFeedbackFactor2(float FeedbackFactor2);
    // Start attenuation in dB, stored as a magnitude up to 144.
    float FeedbackStartAttenuation() const { return m_feedbackStartAttenuation; }
    void setFeedbackStartAttenuation(float FeedbackStartAttenuation);

    // The unit text of the current mode and unit, as the panel shows it.
    QString GetUnitsLiteral() const;
    bool IsGenerator() const;
    // "DeviceId=<id>: <Msg>" to the log console; returns Empty.
    QVariant logentry(const QString &Msg);
    // Commits the panel's range editor.
    void Flush();

    // The numbered options.
    void SetOption(enumDeviceOptions OptionIndex, const QVariant &vData, const QVariant &Data);
    QVariant GetOptionCount() const;
    QVariant GetOption(enumDeviceOptions OptionIndex);
    // "<index>:<caption>,<checked>[,<data>]" lines, CR LF between them.
    QVariant GetOptionList(enumDeviceOptions OptionIndex = devopt_NotSpecdified);
    // Applies option lines up to an empty one; a line that does not convert
    // raises error 13, the lines before it staying applied.
    void SetOptionList(const QString &OptionList);

    // Read-out and generation.
    // Switches a channel (1 to 10, else error 9) of the EMC rack's switch unit
    // with what the rack's other instruments need around it.
    void SwitchOnOff(enumHP34970channels Channel, bool Value);
    void StartMeasurement();
    // One reading, or repeated ones combined. A reading that fails (no reply, a
    // reply that is no number, an instrument error) returns Empty, keeps the
    // last read value and reports nothing to the rack.
    QVariant ReadValue(bool ReleaseDeviceAfterRead = true);
    // Makes the device produce Value. The rack hears of it through NewValue
    // only when the value went out (and, with a feedback meter, settled); a
    // value a range refuses is shown in red and logged, never sent or reported.
    void SetGeneratedValue(const QVariant &Value, float Limitation = 0, bool Reset = false,
                           bool ReleaseDeviceAfterSet = false, bool SuppressWaitForKey = false);

    // Takes the rack and core (a second Init keeps those of the first), stores
    // the settings, sets the panel up and shows it, docked into ParentFormhWnd
    // when given.
    void Init(colGPIBDevices *ptrCol, clsGPIBCore *ptrGPIBobj, enumMode mode, const QString &DeviceId,
              qint16 GPIBAdr, enumAccuracy Accuracy = acc_Slow, const QString &DeviceName = QString(),
              enumSupportedDevices DeviceType = dev_Generic, enumUnits Units = units_DC, bool SuppressLog = false,
              QWidget *ParentFormhWnd = nullptr);
    // Unloads the panel and drops the references to panel, core and rack.
    void Destroy();

    // Makes the panel a child of that window.
    void SetParentForm(QWidget *Parenthwnd);
    // The GPIB core's write and read at the device's address; the write is
    // true when the command reached the bus.
    bool GPIBWrite(const QString &Cmd);
    QVariant GPIBRead(const QString &Cmd);
    // Makes source the generic target control as a drop on the panel's target box does.
    void DropTarget(QObject *&source);
    void SweeperStatusReport(enumSweepStatus SweeperStatus);
    void Show();
    void Hide();
    // Top and left in twips within the window that holds the panel; the panel
    // goes behind its siblings.
    void SetPosition(const QVariant &Top, const QVariant &Leftt);

    // The device's calls that are running. A removal meanwhile takes the device
    // out of its rack at once; its deleteLater waits for the outermost call.
    // A caller that keeps using a device across its own waits holds a Call.
    kx::RunningCalls &runningCalls() { return m_calls; }
    const kx::RunningCalls &runningCalls() const { return m_calls; }

protected:
    bool event(QEvent *e) override;

private:
    // One running call of the device, its rack and its core: none of them ends
    // while the call is on the stack.
    struct Running {
        explicit Running(clsDevice &d);
        kx::RunningCalls::Call call;
    };
    // A handler of the panel's or the rack's events, as one running call.
    template <typename F>
    void handledCall(F &&f);

    // Tests read the configured flag.
    friend struct DeviceInternals;
    // The panel's events, and the device as its instrument driver sees it.
    class PanelEvents;
    class Site;
    // The panel while its window lives.
    DevicePanel *panel() const { return m_panelWindow ? m_panel : nullptr; }
    // The driver of the device's type, chosen when the type is set.
    void chooseDriver();
    InstrumentDriver &driver();
    // The display names of device types and modes.
    static QString GetDeviceTypeLiteral(int DeviceType);
    static QVariant GetModeLiteral(int mode);
    void sendModulation();
    void onControlDropped(QObject *ctl, bool target);
    void connectPanel();
    void connectRack();
    void setUpPanel();
    // While the rack reads a device file: a device gets its start output when
    // the file makes it, as one made by hand does, but no other output (the
    // zero of a mode or unit the file's panel set-up chooses, the file's second
    // set-up after a device's ranges); the meter of a loop may come later in
    // the file.
    bool outputsHeld() const;
    void mirrorOption(enumDeviceOptions index, bool vData, const QVariant &Data = QVariant());
    void describeLink(QObject *control, bool target);
    void RefreshFeedbackMeterList();
    void onNextMode(qint32 n);
    void onNextMeterUnits(qint32 n);
    void onNextDeviceType(qint32 n);
    void onUnloadRequest();
    void onNewReadRequest();
    void onGPIBAdrChanged(qint16 Adr);
    void onGPIBAdrChangedSwitch(qint16 Adr, enumHP34970channels Channel);
    void onAccuracyChanged(qint32 n);
    void onGeneratorFParametersChanged(qint32 Type, qint32 Frequency, qint32 Depth);
    void onGPIBDirectRequest(qint32 Mode, const QString &Command, QString &Response);
    void onOptionChanged(qint32 Index, bool Value, const QVariant &Parameter);
    void onDeviceListChanged();
    void onCoreSuppressLog(bool suppress);
    void clampedFactor(double value, const QString &passed);
    // The TP042A-2 unit: its link lists, the set point turned into the linked
    // generator's voltage, and the wait for its supply current to settle.
    void RefreshTP042ALinks();
    void RunTP042AControl(QVariant &Value, qint16 &Polarity);
    float GetTP042AControlVoltage(float T, const QVariant &TableSelect = QVariant());
    bool CheckTP042ASupplyCurrent(clsDevice *Meter);

    // Per-type instrument I/O (DeviceIO.cpp). A reading is Empty when there is none.
    QVariant ReadMeterValue(bool ReleaseDeviceAfterRead);
    void ApplyAccuracy(enumAccuracy &Accuracy, enumMode mode);
    // True when the instrument was sent the value.
    bool SetGeneratorOutput(QVariant &Value, float Limitation, bool Reset);
    bool SendGPIBDirectGeneratorCommand(const QVariant &Value);
    bool WriteGenericTarget(QVariant &Value);
    QVariant ReadGenericSource();
    QVariant ReadStopWatch();
    QString GetSwitchUnitState();
    QVariant GetAbsoluteFeedbackTolerance(const QVariant &Reference, const QVariant &Tolerance) const;
    QVariant readingByMode(bool ReleaseDeviceAfterRead, bool repeated);
    QVariant noReading();
    void reportOutOfRange(const QString &rangeId, const QString &firstLine, bool refused);
    // The power feedback loop; false when it did not settle (already logged).
    bool runFeedbackLoop(const QVariant &Value, QVariant &level, float Limitation, bool Reset);
    void switchChannel(enumHP34970channels Channel, bool &Value);
    clsDevice *rackDevice(const QString &id) const;
    void showValue(const QVariant &value, const QVariant &second, const QString &outOfRangeId, bool inProgress);

    DevicePanel *m_panel = nullptr;
    // The panel's window, watched for its end.
    QPointer<QObject> m_panelWindow;
    std::unique_ptr<PanelEvents> m_panelEvents;
    // One driver per type the device has had, the current one first used.
    std::array<std::unique_ptr<InstrumentDriver>, _dev_Count> m_drivers;
    InstrumentDriver *m_driver = nullptr;
    // The TP042A-2 table serving 40 to 50 °C; none chosen yet.
    kx::tp042a::Table m_tp042aTable{};
    QPointer<clsGPIBCore> m_core;
    QPointer<colGPIBDevices> m_rack;
    QPointer<colRanges> m_ranges;
    QPointer<QObject> m_genericTarget;
    QPointer<QObject> m_genericSource;

    QString m_deviceId;
    QString m_deviceName;
    enumSupportedDevices m_deviceType = dev_Generic;
    enumMode m_mode = mod_Voltmeter;
    enumUnits m_units = units_DC;
    enumAccuracy m_accuracy = acc_Slow;
    qint16 m_gpibAdr = 0;
    bool m_suppressLog = false;
    bool m_initFetchMode = false;
    bool m_autoRangeMode = false;
    bool m_autoReadOutEnabled = false;
    qint16 m_autoReadOutPeriod = 0;
    bool m_externalCallBackEnabled = false;
    bool m_waitForKey = false;
    bool m_enableOutOfRangeMessage = false;
    bool m_singleOutOfRangeMessage = false;
    bool m_suppresTargetCtrlCheck = false;
    enumSMTmodulations m_modulationType = enumSMTmodulations(0);
    qint32 m_modulationFrequency = 0;
    qint32 m_modulationDepth = 0;
    // A device whose channel was never chosen reads A, and says so: 0 is the
    // channel of a device that toggles, in the device file too.
    int m_nrvdChannel = channrvd_A_Forward;
    bool m_nrvdToggle = false;
    qint16 m_repeatCount = 0;
    enumDeviceOptionsRepeat m_repeatReturnMode = devoptrep_Average;
    QString m_feedbackMeterId;
    QVariant m_feedbackTolerance;
    QVariant m_feedbackTolerancePercent;
    qint32 m_feedbackFactor = 2;
    float m_feedbackStartAttenuation = 100;
    QVariant m_lastGeneratedValue;
    QVariant m_lastReadValue;
    bool m_configured = false;
    // Switch-unit channel states, indexes 1 to 10.
    std::array<qint32, 11> m_switchStates{};
    // Addresses of the switch unit's mains instruments: amplifier, power meter, generator.
    qint16 m_ampAdr = 0, m_powerMeterAdr = 0, m_generatorAdr = 0;
    qint32 m_stopWatchState = 0;
    // Milliseconds of the clock; 64 bits, so a long run never wraps.
    qint64 m_stopWatchStart = 0;
    bool m_initiated = false;
    float m_limitation = 0;
    bool m_waitingForKey = false;
    qint32 m_loopTimeoutMs = 0;
    // The channel SwitchOnOff is switching; -1 when none.
    int m_switchBusyChannel = -1;
    std::unique_ptr<clsEMCrackHP34970> m_switchUnit;

    // Re-entry marks.
    bool m_inSuppressLog = false;
    bool m_inNextMode = false;
    bool m_inNextMeterUnits = false;
    bool m_inNextDeviceType = false;
    bool m_inRefreshFeedbackMeters = false;
    enumUnits m_unitsSeenLast = units_DC;
    // Off while an output takes its own reading, which is not a new value.
    bool m_reportReadings = true;
    // Off while a device file sets a new device's start output: the rack
    // hears of no output while it loads.
    bool m_reportOutputs = true;
    kx::RunningCalls m_calls{this};
};
