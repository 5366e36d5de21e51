#include "colGPIBDevices.h"

#include "clsGPIBCore.h"
#include "core/runtime/UtiLib.h"
#include "core/runtime/kxVariant.h"
#include "gpib/device/DevicePanel.h"
#include "gpib/rack/DeviceArrangement.h"
#include "gpib/rack/DevicesWindow.h"
#include "kxError.h"
#include "kxMdiPanel.h"
#include "kxPrompter.h"
#include "kxTwips.h"

#include <QCoreApplication>
#include <QScopedValueRollback>
#include <QWidget>
#include <algorithm>

colGPIBDevices::colGPIBDevices(QObject *parent) : QObject(parent), m_devices(QStringLiteral("colGPIBDevices")) {}

colGPIBDevices::~colGPIBDevices() {
    while (!m_devices.isEmpty()) {
        clsDevice *d = m_devices.takeFirst();
        // A device or a panel inside one of its calls outlives the rack: the
        // panel leaves the container, which goes below.
        auto *panel = dynamic_cast<DevicePanel *>(d->Form());
        if (d->runningCalls().any() || (panel && panel->runningCalls().any())) {
            d->Hide();
            d->SetParentForm(nullptr);
        }
        if (d->runningCalls().any()) {
            d->setParent(nullptr);
            d->deleteLater();
        } else {
            delete d;
        }
    }
    delete m_container;
}

bool colGPIBDevices::event(QEvent *e) { return m_calls.holdDeletion(e) || QObject::event(e); }

// ---- The container window ----------------------------------------------------------------

namespace da = kx::devicearrangement;

QWidget *colGPIBDevices::Container() const { return m_container; }

qint16 colGPIBDevices::H() const { return m_container ? kx::toInteger(m_container->heightTwips()) : 0; }

qint16 colGPIBDevices::W() const { return m_container ? kx::toInteger(m_container->widthTwips()) : 0; }

qint16 colGPIBDevices::Top() const {
    return m_container ? kx::toInteger(kx::pixelsToTwips(kx::panelWindow(m_container)->y())) : 0;
}

void colGPIBDevices::setTop(qint16 Top) {
    if (!m_container)
        return;
    QWidget *w = kx::panelWindow(m_container);
    w->move(w->x(), kx::twipsToPixels(Top));
}

void colGPIBDevices::SetPosition(const QVariant &Top, const QVariant &Leftt) {
    if (!m_container)
        return;
    QWidget *w = kx::panelWindow(m_container);
    const int top = kx::twipsToPixels(da::hostTwips(Top));
    const int left = kx::twipsToPixels(da::hostTwips(Leftt));
    w->move(left, top);
}

void colGPIBDevices::createContainer() {
    m_container = newDevicesWindow();
    connect(m_container, &DevicesWindow::ScrollDevices, this, &colGPIBDevices::onScrollDevices);
    connect(m_container, &DevicesWindow::UnloadRequest, this, &colGPIBDevices::onContainerUnload);
    connect(m_container, &DevicesWindow::LoadDevices, this, &colGPIBDevices::LoadDevices);
    connect(m_container, &DevicesWindow::SaveDevices, this, &colGPIBDevices::SaveDevices);
    connect(m_container, &DevicesWindow::AddDeviceManually, this, &colGPIBDevices::AddDeviceManually);
    connect(m_container, &DevicesWindow::RemoveDeviceManually, this, &colGPIBDevices::RemoveDeviceManually);
    connect(m_container, &DevicesWindow::DescriptionChanged, this, &colGPIBDevices::onDescriptionChanged);
    connect(m_container, &DevicesWindow::DevicesResized, this, &colGPIBDevices::onDevicesResized);
    connect(m_container, &DevicesWindow::DevicesResizeEnded, this, &colGPIBDevices::onDevicesResizeEnded);
    kx::attachPanel(m_container, m_parent);
}

QVariant colGPIBDevices::DisplayDevices() {
    const kx::RunningCalls::Call running(m_calls);
    ArrangeDevices(0, 0);
    return QVariant();
}

void colGPIBDevices::showCaption(const QString &separator) {
    if (m_container)
        m_container->setWindowTitle(QString::number(Count()) + separator + UtiLib::XToCInvariant(m_description));
}

// Puts the device panels where an arrangement places them, the ones before
// the scroll bar's hidden.
static void placePanels(const kx::KeyedCollection<clsDevice> &devices, const QList<da::PanelPlace> &places) {
    for (int i = 0; i < places.size(); ++i) {
        clsDevice *d = devices.items().value(i);
        if (!d)
            break;
        d->SetPosition(places[i].top + da::kHeadTwips, 0);
        if (places[i].visible)
            d->Show();
        else
            d->Hide();
    }
}

// The resize handling of a rack of n panels like the first, for the
// window's height now and this width.
static da::Resized resizedTo(const clsDevice &first, int n, const DevicesWindow &c, int width) {
    // A pixel holds more than one twip: an area of all panels' pixels holds them all.
    int height = c.heightTwips() - da::kHeadTwips;
    if (kx::twipsToPixels(height) >= kx::twipsToPixels(n * first.H()))
        height = std::max(height, n * first.H());
    return da::resize(n, first.W(), first.H(), width, height, c.scrollBarWidthTwips());
}

void colGPIBDevices::ArrangeDevices(qint16 W, qint16 H) {
    const kx::RunningCalls::Call running(m_calls);
    if (!m_container)
        return;
    const QPointer<colGPIBDevices> alive(this);
    auto panelSize = [this, &W, &H] {
        if (const QList<clsDevice *> devices = m_devices.items(); !devices.isEmpty()) {
            if (W == 0)
                W = devices.first()->W();
            if (H == 0)
                H = devices.first()->H();
        }
    };
    if (m_container->isHidden()) {
        // The window system maps a window at the size it has when it is first
        // shown, and may tell that size again after a later one: the window
        // shows at its arranged size.
        panelSize();
        const int n = int(Count());
        const da::Arrangement a = da::arrange(n, W, H, m_container->scrollValue(), m_container->scrollBarWidthTwips());
        m_container->setLeastPanelArea(n > 0 ? W : 0, n > 0 ? H : 0);
        m_container->setSizeTwips(a.containerWidth, a.containerHeight);
    }
    m_container->show();
    QCoreApplication::processEvents();
    if (!alive || !m_container)
        return;
    panelSize();
    // The panels move while nothing of them is painted: the window is laid out
    // anew only at the next pass of the event loop.
    QCoreApplication::processEvents();
    if (!alive || !m_container)
        return;
    const int n = int(Count());
    DevicesWindow *c = m_container;
    const QScopedValueRollback<bool> arranging(m_arranging, true);
    c->setScrollMax(n);
    const int scrolled = c->scrollValue();
    da::Arrangement a = da::arrange(n, W, H, scrolled, c->scrollBarWidthTwips());
    // The user may make the window as small as one panel under its menu.
    c->setLeastPanelArea(n > 0 ? W : 0, n > 0 ? H : 0);
    // Asked for in one go, where the window stands: a screen (below the
    // window's top), or an MDI area's view, too low for the panels gives the
    // window its room at once, with the scroll bar's width.
    int width = a.containerWidth;
    bool bar = a.scrollBarVisible;
    if (const QSize room = c->sizeTwipsFor(a.containerWidth, a.containerHeight);
        n > 0 && room.height() < a.containerHeight) {
        const da::Resized r = da::resize(n, W, H, room.width(), room.height() - da::kHeadTwips,
                                         c->scrollBarWidthTwips());
        width = r.containerWidth;
        bar = r.scrollBarVisible;
    }
    c->setPanelSteps(n > 0 ? W : 0, bar);
    c->setSizeTwips(width, a.containerHeight);
    // A screen, or an MDI area's view, too small for the panels: the scroll
    // bar pages through them in the room the window has.
    const bool cramped = n > 0 && c->heightTwips() < a.containerHeight;
    if (!a.scrollBarVisible && !cramped && scrolled > 1) {
        // All panels fit, and without its scroll bar the window could not
        // reach those before the bar's place: they show from the first.
        c->setScrollValue(0);
        a = da::arrange(n, W, H, 0, c->scrollBarWidthTwips());
    }
    placePanels(m_devices, a.panels);
    c->setScrollMax(a.scrollBarMax);
    c->placeScrollBar(a.scrollBarHeight, a.scrollBarLeft, a.scrollBarVisible);
    showCaption(QStringLiteral(" "));
    kx::attachPanel(c, m_parent);
    c->show();
    // The window system may give the window another size than the one asked
    // for, now or later: the panels are laid out for the size it has.
    onDevicesResized();
}

// Whatever size the window has (the user's, the window manager's or the one
// the arrangement asked for), the scroll bar stands at the panel area's right
// edge, as tall as the area, and shows whenever the area is lower than all
// panels; a window that holds them all shows them from the first. The user's
// resize steps through whole panel widths: the window system steps the
// width, or the rack once the user's resize has ended (see
// DevicesResizeEnded). An
// empty rack has no panel width to step by: the window keeps the size the
// user gives it.
void colGPIBDevices::onDevicesResized() {
    if (m_resizing || !m_container)
        return;
    const QScopedValueRollback<bool> busy(m_resizing, true);
    DevicesWindow *c = m_container;
    if (Count() == 0) {
        c->setPanelSteps(0, false);
        return;
    }
    try {
        clsDevice *first = m_devices.items().first();
        const int n = int(Count());
        const da::Resized r = resizedTo(*first, n, *c, c->widthTwips());
        c->setPanelSteps(first->W(), r.scrollBarVisible);
        c->placeScrollBarAtEdge(r.scrollBarVisible);
        if (!r.scrollBarVisible && c->scrollValue() > 1) {
            c->setScrollValue(0);
            placePanels(m_devices, da::arrange(n, first->W(), first->H(), 0, c->scrollBarWidthTwips()).panels);
        }
    } catch (const kx::Error &) {
        // A failing step is passed over; the window keeps what it has.
    }
}

// The user's resize has ended where nothing stepped its width (an MDI area),
// or where the steps changed under it as the scroll bar came or went (a
// window manager steps the width by new steps only from the drag's next step
// on): it snaps to whole panels, with the scroll bar's width when it shows.
void colGPIBDevices::onDevicesResizeEnded() {
    if (m_resizing || m_arranging || !m_container || Count() == 0)
        return;
    try {
        const da::Resized r =
            resizedTo(*m_devices.items().first(), int(Count()), *m_container, m_container->widthTwips());
        if (r.containerWidth != m_container->widthTwips())
            m_container->setWidthTwips(r.containerWidth);
    } catch (const kx::Error &) {
    }
    onDevicesResized();
}

// "Line-up" and the scroll bar; with no device there is nothing to line up.
void colGPIBDevices::onScrollDevices() {
    const kx::RunningCalls::Call running(m_calls);
    if (Count() > 0)
        ArrangeDevices(0, 0);
}

void colGPIBDevices::onDescriptionChanged(const QString &NewDescription) {
    m_description = NewDescription;
    // A character of its own until the next arrangement writes a blank there.
    showCaption(QString(QChar(0x00FF)));
}

void colGPIBDevices::onContainerUnload() {
    const kx::RunningCalls::Call running(m_calls);
    if (m_container)
        m_container->hide();
    emit UnloadRequest();
}

// ---- Life ------------------------------------------------------------------------------------

void colGPIBDevices::Init(clsGPIBCore *objptrGPIBCore, QWidget *ParentFormhWnd) {
    m_core = objptrGPIBCore;
    if (!m_container)
        createContainer();
    SetParentForm(ParentFormhWnd);
    m_loading = false;
}

void colGPIBDevices::SetParentForm(QWidget *ParentFormhWnd) {
    m_parent = ParentFormhWnd;
    if (m_container)
        kx::attachPanel(m_container, m_parent);
}

clsDevice *colGPIBDevices::Add(clsGPIBCore *ptrGPIBobj, enumMode mode, const QString &DeviceId, qint16 GPIBAdr,
                               enumAccuracy Accuracy, const QString &DeviceName, enumSupportedDevices DeviceType,
                               enumUnits Units) {
    const kx::RunningCalls::Call running(m_calls);
    if (DeviceId.isEmpty()) {
        ArrangeDevices(0, 0);
        return nullptr;
    }
    auto *device = new clsDevice(this);
    try {
        m_devices.add(device, DeviceId);
    } catch (...) {
        delete device;
        throw;
    }
    {
        // The set-up may wait on the instrument, and the device may be removed
        // meanwhile: it ends only after Add.
        const kx::RunningCalls::Call pinned(device->runningCalls());
        device->setSuppresTargetCtrlCheck(m_suppresTargetCtrlCheck);
        try {
            device->Init(this, ptrGPIBobj, mode, DeviceId, GPIBAdr, Accuracy, DeviceName, DeviceType, Units, false,
                         nullptr);
        } catch (...) {
            // A device that could not be set up does not stay under its id.
            if (m_devices.items().contains(device))
                m_devices.take(m_devices.items().indexOf(device));
            device->Hide();
            device->deleteLater();
            throw;
        }
        if (!m_devices.items().contains(device))
            return nullptr;
        if (!m_container)
            createContainer();
        device->SetParentForm(m_container->panelArea());
    }
    // A device file arranges its panels once, when they are all there: each
    // arrangement places every panel.
    if (!m_loading)
        ArrangeDevices(0, 0);
    if (!m_loading)
        emit DeviceListChanged();
    return device;
}

clsDevice *colGPIBDevices::Item(const QVariant &vntIndexKey) const {
    const kx::RunningCalls::Call running(m_calls);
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
    const kx::RunningCalls::Call running(m_calls);
    clsDevice *device = m_devices.take(m_devices.indexOf(vntIndexKey));
    // Out of the rack at once; ended from the event loop once none of its calls
    // runs, as the removal may come from inside one (its own panel's close).
    disconnect(this, nullptr, device, nullptr);
    device->Hide();
    device->deleteLater();
    if (m_devices.isEmpty()) {
        if (m_container)
            m_container->hide();
    } else if (!m_loading) {
        ArrangeDevices(0, 0);
    }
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
    if (m_container)
        m_container->hide();
}

QString colGPIBDevices::ListID() const {
    QString list;
    for (const clsDevice *d : m_devices.items())
        list += d->DeviceId() + QStringLiteral("=#") + QString::number(d->GPIBAdr()) + QStringLiteral(", ");
    list.chop(1);
    return list;
}

void colGPIBDevices::AddDeviceManually() {
    const kx::RunningCalls::Call running(m_calls);
    const QString id = kx::prompter().inputBox(QStringLiteral("Short Device ID (Must be unique!)"),
                                               QStringLiteral("Add New (GPIB) Device - Device ID setting"));
    try {
        Add(m_core, mod_Voltmeter, id, 0, acc_Medium, QString(), dev_Generic, units_DC);
    } catch (const kx::Error &) {
        kx::prompter().msgBox(QStringLiteral("Device ID must be unique!"), kx::vbOKOnly);
    }
}

void colGPIBDevices::RemoveDeviceManually() {
    const kx::RunningCalls::Call running(m_calls);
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

void colGPIBDevices::forEachDevice(const std::function<void(clsDevice &)> &fn) {
    QList<QPointer<clsDevice>> devices;
    for (clsDevice *d : m_devices.items())
        devices << d;
    for (const QPointer<clsDevice> &d : std::as_const(devices))
        if (d && m_devices.items().contains(d.data()))
            fn(*d);
}

void colGPIBDevices::SweeperStatusReport(enumSweepStatus SweeperStatus) {
    const kx::RunningCalls::Call running(m_calls);
    forEachDevice([&](clsDevice &d) { d.SweeperStatusReport(SweeperStatus); });
}

// ---- What the devices report --------------------------------------------------------------------

void colGPIBDevices::Member_NewValue(const QString &DeviceId, const QVariant &Value) {
    const kx::RunningCalls::Call running(m_calls);
    emit NewValue(DeviceId, Value);
}

void colGPIBDevices::Member_DeviceTypeChanged() {
    const kx::RunningCalls::Call running(m_calls);
    emit DeviceListChanged();
}

void colGPIBDevices::Member_SuppressLog(const QString &DeviceId, bool SuppressLog) {
    const kx::RunningCalls::Call running(m_calls);
    emit this->SuppressLog(DeviceId, SuppressLog);
}

void colGPIBDevices::Member_UnloadRequest(const QString &DeviceId) {
    const kx::RunningCalls::Call running(m_calls);
    if (m_removing)
        return;
    const QScopedValueRollback<bool> busy(m_removing, true);
    Remove(DeviceId);
}

void colGPIBDevices::Member_DeviceIsWaitingForKey(const QString &DeviceId, bool WaitingForKey) {
    const kx::RunningCalls::Call running(m_calls);
    emit DeviceIsWaitingForKey(DeviceId, WaitingForKey);
}

void colGPIBDevices::Member_OutOfRangeMessage(const QString &DeviceId, const QString &RangeId,
                                              enumRangeSeverity Severity) {
    const kx::RunningCalls::Call running(m_calls);
    emit OutOfRangeMessage(DeviceId, RangeId, Severity);
}

void colGPIBDevices::Member_BackInRangeMessage(const QString &DeviceId, const QString &RangeId,
                                               enumRangeSeverity Severity) {
    const kx::RunningCalls::Call running(m_calls);
    emit BackInRangeMessage(DeviceId, RangeId, Severity);
}

void colGPIBDevices::RaiseControlDropped(const QVariant &DeviceId, QObject *&Ctrl) {
    const kx::RunningCalls::Call running(m_calls);
    emit ControlDropped(UtiLib::XToCInvariant(DeviceId), Ctrl);
}
