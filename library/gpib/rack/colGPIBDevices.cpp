#include "colGPIBDevices.h"

#include "clsGPIBCore.h"
#include "core/UtiLib.h"
#include "kxError.h"
#include "kxPrompter.h"

#include <QScopedValueRollback>
#include <QWidget>

colGPIBDevices::colGPIBDevices(QObject *parent) : QObject(parent), m_devices(QStringLiteral("colGPIBDevices")) {}

colGPIBDevices::~colGPIBDevices() {
    while (!m_devices.isEmpty())
        delete m_devices.takeFirst();
}

// ---- The container window ----------------------------------------------------------------
// The devices' panels stay top-level windows until the rack has its container.

qint16 colGPIBDevices::H() const { return 0; }

qint16 colGPIBDevices::W() const { return 0; }

qint16 colGPIBDevices::Top() const { return 0; }

void colGPIBDevices::setTop(qint16) {}

void colGPIBDevices::SetPosition(const QVariant &, const QVariant &) {}

QVariant colGPIBDevices::DisplayDevices() { notAvailable("DisplayDevices"); }

void colGPIBDevices::ArrangeDevices(qint16, qint16) { notAvailable("ArrangeDevices"); }

void colGPIBDevices::LoadDevices(const QString &) { notAvailable("LoadDevices"); }

void colGPIBDevices::SaveDevices(const QString &) { notAvailable("SaveDevices"); }

void colGPIBDevices::notAvailable(const char *member) const {
    throw kx::Error(kx::errNoSuchMember, kx::Error::runtimeDescription(kx::errNoSuchMember),
                    QStringLiteral("colGPIBDevices.") + QLatin1String(member));
}

// ---- Life ------------------------------------------------------------------------------------

void colGPIBDevices::Init(clsGPIBCore *objptrGPIBCore, QWidget *ParentFormhWnd) {
    m_core = objptrGPIBCore;
    SetParentForm(ParentFormhWnd);
    m_loading = false;
}

void colGPIBDevices::SetParentForm(QWidget *ParentFormhWnd) { m_parent = ParentFormhWnd; }

clsDevice *colGPIBDevices::Add(clsGPIBCore *ptrGPIBobj, enumMode mode, const QString &DeviceId, qint16 GPIBAdr,
                               enumAccuracy Accuracy, const QString &DeviceName, enumSupportedDevices DeviceType,
                               enumUnits Units) {
    if (DeviceId.isEmpty())
        return nullptr;
    auto *device = new clsDevice(this);
    try {
        m_devices.add(device, DeviceId);
    } catch (...) {
        delete device;
        throw;
    }
    device->setSuppresTargetCtrlCheck(m_suppresTargetCtrlCheck);
    try {
        device->Init(this, ptrGPIBobj, mode, DeviceId, GPIBAdr, Accuracy, DeviceName, DeviceType, Units, false, nullptr);
    } catch (...) {
        // A device that could not be set up does not stay under its id.
        delete m_devices.take(m_devices.findKey(DeviceId));
        throw;
    }
    if (!m_loading)
        emit DeviceListChanged();
    return device;
}

clsDevice *colGPIBDevices::Item(const QVariant &vntIndexKey) const {
    try {
        return m_devices.item(vntIndexKey);
    } catch (const kx::Error &) {
        kx::prompter().msgBox(QStringLiteral("Device ") + UtiLib::XToCInvariant(vntIndexKey) + QStringLiteral("\r\n")
                                  + QStringLiteral("doesn't exist"),
                              kx::vbOKOnly);
        return nullptr;
    }
}

void colGPIBDevices::Remove(const QVariant &vntIndexKey) {
    clsDevice *device = m_devices.take(m_devices.indexOf(vntIndexKey));
    // Out of the rack at once; ended when the event loop next runs, as the call
    // may come from inside the device's own panel.
    disconnect(this, nullptr, device, nullptr);
    device->Hide();
    device->deleteLater();
    if (!m_loading)
        emit DeviceListChanged();
}

bool colGPIBDevices::Exists(const QString &DeviceId) const { return m_devices.findKey(DeviceId) >= 0; }

QVariant colGPIBDevices::GetDeviceIdByGPIBAdr(qint16 Adr) const {
    for (const clsDevice *d : m_devices.items())
        if (d->GPIBAdr() == Adr)
            return d->DeviceId();
    return QVariant();
}

void colGPIBDevices::Show() {
    for (clsDevice *d : m_devices.items())
        d->Show();
}

void colGPIBDevices::Hide() {
    for (clsDevice *d : m_devices.items())
        d->Hide();
}

QString colGPIBDevices::ListID() const {
    QString list;
    for (const clsDevice *d : m_devices.items())
        list += d->DeviceId() + QStringLiteral("=#") + QString::number(d->GPIBAdr()) + QStringLiteral(", ");
    list.chop(1);
    return list;
}

void colGPIBDevices::AddDeviceManually() {
    const QString id = kx::prompter().inputBox(QStringLiteral("Short Device ID (Must be unique!)"),
                                               QStringLiteral("Add New (GPIB) Device - Device ID setting"));
    try {
        Add(m_core, mod_Voltmeter, id, 0, acc_Medium, QString(), dev_Generic, units_DC);
    } catch (const kx::Error &) {
        kx::prompter().msgBox(QStringLiteral("Device ID must be unique!"), kx::vbOKOnly);
    }
}

void colGPIBDevices::RemoveDeviceManually() {
    const QString id = kx::prompter().inputBox(
        QStringLiteral("Which device to be removed:\r\n(You can remove device also clicking upper right crosshair in "
                       "device window.)"),
        QStringLiteral("Remove GPIBDevice"));
    if (id.isEmpty())
        return;
    try {
        Remove(id);
    } catch (const kx::Error &) {
        kx::prompter().msgBox(QStringLiteral("Device ") + id + QStringLiteral(" doesn't exist"), kx::vbOKOnly);
    }
}

void colGPIBDevices::SweeperStatusReport(enumSweepStatus SweeperStatus) {
    for (clsDevice *d : m_devices.items())
        d->SweeperStatusReport(SweeperStatus);
}

// ---- What the devices report --------------------------------------------------------------------

void colGPIBDevices::Member_NewValue(const QString &DeviceId, const QVariant &Value) { emit NewValue(DeviceId, Value); }

void colGPIBDevices::Member_DeviceTypeChanged() { emit DeviceListChanged(); }

void colGPIBDevices::Member_SuppressLog(const QString &DeviceId, bool SuppressLog) {
    emit this->SuppressLog(DeviceId, SuppressLog);
}

void colGPIBDevices::Member_UnloadRequest(const QString &DeviceId) {
    if (m_removing)
        return;
    const QScopedValueRollback<bool> busy(m_removing, true);
    Remove(DeviceId);
}

void colGPIBDevices::Member_DeviceIsWaitingForKey(const QString &DeviceId, bool WaitingForKey) {
    emit DeviceIsWaitingForKey(DeviceId, WaitingForKey);
}

void colGPIBDevices::Member_OutOfRangeMessage(const QString &DeviceId, const QString &RangeId,
                                              enumRangeSeverity Severity) {
    emit OutOfRangeMessage(DeviceId, RangeId, Severity);
}

void colGPIBDevices::Member_BackInRangeMessage(const QString &DeviceId, const QString &RangeId,
                                               enumRangeSeverity Severity) {
    emit BackInRangeMessage(DeviceId, RangeId, Severity);
}

void colGPIBDevices::RaiseControlDropped(const QVariant &DeviceId, QObject *&Ctrl) {
    emit ControlDropped(UtiLib::XToCInvariant(DeviceId), Ctrl);
}
