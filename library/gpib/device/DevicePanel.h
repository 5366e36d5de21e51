#pragma once
// The device's panel as the device sees it: what the device shows on it and
// reads back from it, and the events the panel raises for the device. The
// panel window implements DevicePanel; the device implements
// DevicePanelEvents and hands it to the panel.
#include "clsDevice.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>

class QObject;
class QWidget;
class colRanges;

// What the panel raises; the device acts on it and pushes the result back.
class DevicePanelEvents {
public:
    virtual ~DevicePanelEvents() = default;
    virtual void NewReadRequest() = 0;
    virtual void GPIBAdrChanged(qint16 Adr) = 0;
    virtual void GPIBAdrChangedSwitch(qint16 Adr, enumHP34970channels Channel) = 0;
    virtual void SwitchChanged(bool Value, enumHP34970channels Channel) = 0;
    virtual void GeneratedValueChanged(const QVariant &Value, float Limitation) = 0;
    virtual void AccuracyChanged(qint32 Value) = 0;
    virtual void GeneratorFParametersChanged(qint32 ModulationType, qint32 Frequency, qint32 Depth) = 0;
    virtual void NextMode(qint32 n) = 0;
    virtual void NextMeterUnits(qint32 n) = 0;
    virtual void NextDeviceType(qint32 n) = 0;
    virtual void GPIBDirectRequest(qint32 Mode, const QString &Command, QString &Response) = 0;
    virtual void UnloadRequest() = 0;
    virtual void OptionChanged(qint32 OptionIndex, bool Value, const QVariant &Parameter) = 0;
    virtual void NewTargetControlDropped(QObject *Ctl) = 0;
    virtual void NewSourceControlDropped(QObject *Ctl) = 0;
};

class DevicePanel {
public:
    virtual ~DevicePanel() = default;

    // The unit text of a mode and unit ("[=V]", "[dB]", ...), "" for a pair
    // without one.
    static QString UnitsCaption(int mode, int unit);

    // The panel as a window: shown, hidden, moved and docked by the device, its
    // controls found by name. It ends by deleteLater.
    virtual QWidget *widget() = 0;
    // Hands the panel's events to events as long as receiver lives; nullptr
    // events: none to receiver any more.
    virtual void SetEvents(DevicePanelEvents *events, QObject *receiver) = 0;

    // Keeps the settings and lays the panel out for them (see frmDevice::SetUp).
    virtual void SetUp(enumMode mode, enumUnits units, const QString &deviceId, qint16 gpibAdr,
                       const QString &deviceName, enumAccuracy accuracy, enumSupportedDevices deviceType,
                       const QString &typeName, bool suppressLog) = 0;
    virtual void SetUnits(enumUnits units) = 0;
    virtual void ShowGPIBAdr(qint16 adr) = 0;
    virtual void ShowAccuracy(enumAccuracy accuracy) = 0;
    virtual void SetReadOutInterval(int ms) = 0;
    virtual void SetRanges(colRanges *ranges) = 0;
    // The feedback values the panel keeps.
    virtual QVariant FeedbackTolerance() const = 0;
    virtual QVariant FeedbackTolerancePercent() const = 0;
    virtual QVariant FeedbackFactor() const = 0;
    virtual QVariant FeedbackStartAttenuation() const = 0;
    virtual bool AutoReadOut() const = 0;
    virtual void ShowModulation(enumSMTmodulations type, qint32 frequency, qint32 depth) = 0;
    virtual void ShowStopWatch(const QString &lap, const QString &now) = 0;
    virtual void ShowSwitchStates(const std::array<qint32, 11> &states) = 0;
    virtual void ShowValue(const QVariant &value, const QVariant &second, const QString &outOfRangeId,
                           bool inProgress) = 0;
    virtual void ShowMeasuringMark() = 0;
    virtual void ShowWaitingValue(const QVariant &value) = 0;
    virtual void ShowLink(bool target, const QString &description) = 0;
    virtual QString GPIBDirectGeneratorCommand() const = 0;
    virtual void SetGPIBDirectGeneratorCommand(const QString &command) = 0;
    virtual QString GPIBDirectMeterCommand() const = 0;
    virtual void SetGPIBDirectMeterCommand(const QString &command) = 0;
    virtual void SetOption(enumDeviceOptions OptionIndex, bool vData, const QVariant &Data = QVariant()) = 0;
    virtual void ShowFeedbackMeters(const QStringList &meterIds, const QString &chosen, bool showTolerance) = 0;
    virtual void ShowRangeEditor(bool Show) = 0;
    virtual void TakeDroppedTarget(QObject *control) = 0;
    virtual QVariant GetGPIBAdrSwitch(enumHP34970channels Channel) const = 0;
    virtual void SetGPIBAdrSwitch(qint16 Adr, enumHP34970channels Channel) = 0;
    // The instrument's answer to its identity question, as the window's title.
    virtual void ShowIdentity(const QString &identity) = 0;
    // Size in twips.
    virtual qint16 heightTwips() const = 0;
    virtual qint16 widthTwips() const = 0;
    // Closes the panel for good without raising UnloadRequest.
    virtual void Unload() = 0;
    // The panel's handlers that are running: its deleteLater waits for them.
    virtual kx::RunningCalls &runningCalls() = 0;
};

// A new panel window, not yet shown.
DevicePanel *newDevicePanel();
