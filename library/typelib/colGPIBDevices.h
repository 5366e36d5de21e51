#pragma once
// The rack of a test bench: the instrument devices one host uses, keyed by
// device id in order of insertion, and the one channel through which they
// report: a device calls a Member_ method and the rack raises the matching
// event. The rack owns its devices; hosts hold them in QPointer. Neither the
// rack nor a device ends while one of its calls runs (see runningCalls).
#include "clsDevice.h"
#include "clsRange.h"
#include "enumSweepStatus.h"
#include "kxKeyedCollection.h"
#include "kxRunningCalls.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

class QWidget;
class clsGPIBCore;
class DevicesWindow;

class colGPIBDevices : public QObject {
    Q_OBJECT
public:
    explicit colGPIBDevices(QObject *parent = nullptr);
    // Takes every device out and releases it; a device whose call is running
    // ends once that call has returned.
    ~colGPIBDevices() override;

    // Size and top of the container window, in twips.
    qint16 H() const;
    qint16 W() const;
    qint16 Top() const;
    void setTop(qint16 Top);
    // Kept for the host; nothing depends on it.
    QString ActiveDeviceid() const { return m_activeDeviceId; }
    void setActiveDeviceid(const QString &ActiveDeviceid) { m_activeDeviceId = ActiveDeviceid; }

    // Keeps the core (for devices added by hand or from a file) and the window
    // the rack's window belongs to.
    void Init(clsGPIBCore *objptrGPIBCore, QWidget *ParentFormhWnd = nullptr);
    // Arranges and shows the container window; returns Empty.
    QVariant DisplayDevices();
    // Creates and initialises a device under DeviceId; nullptr for an empty id
    // and for a device removed while its set-up ran, error 457 for an id in
    // use. A device whose Init fails is not kept.
    clsDevice *Add(clsGPIBCore *ptrGPIBobj, enumMode mode, const QString &DeviceId, qint16 GPIBAdr,
                   enumAccuracy Accuracy = acc_Slow, const QString &DeviceName = QString(),
                   enumSupportedDevices DeviceType = dev_Generic, enumUnits Units = units_DC);
    // By id or 1-based position; for a missing one the box "Device <key>" /
    // "doesn't exist" and nullptr.
    clsDevice *Item(const QVariant &vntIndexKey) const;
    qint32 Count() const { return qint32(m_devices.size()); }
    // Takes the device out at once and hides it; it is deleted once none of
    // its calls runs (the call may be the one that asked for the removal).
    // Error 5 for a missing key.
    void Remove(const QVariant &vntIndexKey);
    QList<clsDevice *> NewEnum() const { return m_devices.items(); }
    void SetParentForm(QWidget *ParentFormhWnd);
    void SetPosition(const QVariant &Top, const QVariant &Leftt);
    // Copied into every device the rack creates.
    bool SuppresTargetCtrlCheck() const { return m_suppresTargetCtrlCheck; }
    void setSuppresTargetCtrlCheck(bool SuppresTargetCtrlCheck) { m_suppresTargetCtrlCheck = SuppresTargetCtrlCheck; }
    // The id of the first device at that address; Empty when none.
    QVariant GetDeviceIdByGPIBAdr(qint16 Adr) const;
    void Show();
    void Hide();
    // "V1=#22, M2=#5," for the devices in order; "" for none.
    QString ListID() const;
    void AddDeviceManually();
    void RemoveDeviceManually();
    void SweeperStatusReport(enumSweepStatus SweeperStatus);
    // Whether a device has that id; never asks anything.
    bool Exists(const QString &DeviceId) const;

    // Called by the devices; each raises its event.
    void Member_NewValue(const QString &DeviceId, const QVariant &Value);
    void Member_DeviceTypeChanged();
    void Member_SuppressLog(const QString &DeviceId, bool SuppressLog);
    // Removes the device; a call while one is handled does nothing.
    void Member_UnloadRequest(const QString &DeviceId);
    void Member_DeviceIsWaitingForKey(const QString &DeviceId, bool WaitingForKey);
    void Member_OutOfRangeMessage(const QString &DeviceId, const QString &RangeId, enumRangeSeverity Severity);
    void Member_BackInRangeMessage(const QString &DeviceId, const QString &RangeId, enumRangeSeverity Severity);

    // The device configuration file (".kxD").
    void LoadDevices(const QString &FileSpec);
    void SaveDevices(const QString &FileSpec);
    // While a device file is read: a device may name one that comes later in
    // the file. DeviceListChanged follows once it is read.
    bool Loading() const { return m_loading; }

    // Raises ControlDropped; Ctrl comes back as the host left it.
    void RaiseControlDropped(const QVariant &DeviceId, QObject *&Ctrl);
    // Places the device panels in the container window (sizes in twips; 0 takes the first device's).
    void ArrangeDevices(qint16 W, qint16 H);

    // The container window, for hosts and tests (nullptr before Init or the first Add).
    QWidget *Container() const;

    // The calls of the rack and of its devices that are running: a host that
    // releases the rack meanwhile waits for them (a deleteLater waits by itself).
    kx::RunningCalls &runningCalls() { return m_calls; }
    const kx::RunningCalls &runningCalls() const { return m_calls; }

signals:
    void NewValue(const QString &DeviceId, const QVariant &Value);
    void DeviceListChanged();
    void SuppressLog(const QString &DeviceId, bool SuppressLog);
    // Not raised by the rack; part of its interface.
    void QueryForControlsByName(const QString &CtrlTargetName, QObject *&CtrlTarget, const QString &CtrlSourceName,
                                QObject *&CtrlSource);
    void DeviceIsWaitingForKey(const QString &DeviceId, bool WaitingForKey);
    void OutOfRangeMessage(const QString &DeviceId, const QString &RangeId, enumRangeSeverity Severity);
    void BackInRangeMessage(const QString &DeviceId, const QString &RangeId, enumRangeSeverity Severity);
    void UnloadRequest();
    void Message(const QString &Directive, const QVariant &Data);
    void ControlDropped(const QString &DeviceId, QObject *&Ctrl);

protected:
    bool event(QEvent *e) override;

private:
    void createContainer();
    void onDevicesResized();
    void onDevicesResizeEnded();
    void onScrollDevices();
    void onDescriptionChanged(const QString &NewDescription);
    void onContainerUnload();
    // The number of devices, a separator and the description.
    void showCaption(const QString &separator);
    // fn on each device in the rack's order; fn may let events run, and a
    // device that leaves the rack meanwhile is passed over.
    void forEachDevice(const std::function<void(clsDevice &)> &fn);

    kx::KeyedCollection<clsDevice> m_devices;
    QPointer<clsGPIBCore> m_core;
    QPointer<QWidget> m_parent;
    QVariant m_description;
    QString m_activeDeviceId;
    bool m_suppresTargetCtrlCheck = false;
    bool m_loading = false;
    bool m_removing = false;
    bool m_resizing = false;
    // The panels are being arranged: the window's sizes meanwhile are the program's.
    bool m_arranging = false;
    QPointer<DevicesWindow> m_container;
    // Item asks with a message box, a const member that lets events run too.
    mutable kx::RunningCalls m_calls{this};
};
