// The device's record of settings, its initialisation and release, and its
// handling of the panel's set-up events. The numbered options are in
// DeviceOptions.cpp.
#include "clsDevice.h"

#include "clsGPIBCore.h"
#include "colGPIBDevices.h"
#include "colRanges.h"
#include "core/runtime/UtiLib.h"
#include "core/services/kxLogConsole.h"
#include "core/runtime/kxVariant.h"
#include "clsEMCrackHP34970.h"
#include "gpib/drivers/InstrumentDriver.h"
#include "gpib/drivers/NRVD.h"
#include "gpib/drivers/SMT.h"
#include "gpib/device/DevicePanel.h"
#include "gpib/rack/DeviceArrangement.h"
#include "kxCtrlProps.h"
#include "kxError.h"
#include "kxPrompter.h"
#include "kxTwips.h"

#include <QScopedValueRollback>
#include <QWidget>
#include <cmath>
#include <optional>

namespace {

// A handler of the panel's events runs inside Qt's event delivery: an error
// ends it with the error's box instead of leaving the event loop.
template <typename F>
void handled(const QString &deviceId, F &&f) {
    // Only kx::Error ends here. Any other exception type passes through to the caller.
    try {
        f();
    } catch (const kx::Error &e) {
        kx::prompter().msgBox(e.text(), kx::vbOKOnly, deviceId);
    }
}

// The text of a value in a log line.
QString valueText(const QVariant &v) { return UtiLib::XToCInvariant(v); }

// The option whose menu entry shows the NRVD channel.
enumDeviceOptions channelOption(bool toggle, int channel) {
    // The toggle wins over the channel. Without it, every channel other than channrvd_A_Forward
    // gives the B entry.
    return toggle                           ? devopt_EMCchannel_Toggle
        : channel == channrvd_A_Forward     ? devopt_EMCchannel_A_Forward
                                            : devopt_EMCchannel_B_Reverse;
}

} // namespace


// One object on the stack counts the same call at the device, its rack and its core. The pointers
// are read when the object is built, so a rack or core assigned later is not counted by it; a
// missing one is passed as nullptr.
clsDevice::Running::Running(clsDevice &d)
    : call{&d.m_calls, d.m_rack ? &d.m_rack->runningCalls() : nullptr,
           d.m_core ? &d.m_core->runningCalls() : nullptr} {}

// holdDeletion sees the event first. When it takes the event, QObject::event is skipped, and a
// deleteLater that arrives while a call is running does not delete the device under that call.
bool clsDevice::event(QEvent *e) { return m_calls.holdDeletion(e) || QObject::event(e); }

// The running mark is made before handled and so outlives it. The error box, which lets events run
// and takes its title from m_deviceId by reference, is still covered by the mark.
template <typename F>
void clsDevice::handledCall(F &&f) {
    const Running running(*this);
    handled(m_deviceId, std::forward<F>(f));
}

// The panel's events, each as one running call of the device.
class clsDevice::PanelEvents final : public DevicePanelEvents {
public:
    // The reference stays valid because the device owns this object through m_panelEvents and
    // hands it to the panel in connectPanel.
    explicit PanelEvents(clsDevice &d) : m_d(d) {}

    void NextMode(qint32 n) override { m_d.handledCall([&] { m_d.onNextMode(n); }); }
    void NextMeterUnits(qint32 n) override { m_d.handledCall([&] { m_d.onNextMeterUnits(n); }); }
    void NextDeviceType(qint32 n) override { m_d.handledCall([&] { m_d.onNextDeviceType(n); }); }
    void UnloadRequest() override { m_d.handledCall([&] { m_d.onUnloadRequest(); }); }
    // This one goes round handledCall on purpose: onNewReadRequest catches kx::Error itself, so a
    // periodic reading that fails opens no message box. The running mark is still needed.
    void NewReadRequest() override {
        const Running running(m_d);
        m_d.onNewReadRequest();
    }
    void GPIBAdrChanged(qint16 adr) override { m_d.handledCall([&] { m_d.onGPIBAdrChanged(adr); }); }
    void GPIBAdrChangedSwitch(qint16 adr, enumHP34970channels channel) override {
        m_d.handledCall([&] { m_d.onGPIBAdrChangedSwitch(adr, channel); });
    }
    void SwitchChanged(bool value, enumHP34970channels channel) override {
        m_d.handledCall([&] { m_d.SwitchOnOff(channel, value); });
    }
    void GeneratedValueChanged(const QVariant &value, float limitation) override {
        m_d.handledCall([&] { m_d.SetGeneratedValue(value, limitation, false, false, true); });
    }
    void AccuracyChanged(qint32 n) override { m_d.handledCall([&] { m_d.onAccuracyChanged(n); }); }
    void GeneratorFParametersChanged(qint32 type, qint32 frequency, qint32 depth) override {
        m_d.handledCall([&] { m_d.onGeneratorFParametersChanged(type, frequency, depth); });
    }
    void GPIBDirectRequest(qint32 mode, const QString &command, QString &response) override {
        m_d.handledCall([&] { m_d.onGPIBDirectRequest(mode, command, response); });
    }
    void OptionChanged(qint32 index, bool value, const QVariant &parameter) override {
        m_d.handledCall([&] { m_d.onOptionChanged(index, value, parameter); });
    }
    void NewTargetControlDropped(QObject *ctl) override { m_d.handledCall([&] { m_d.onControlDropped(ctl, true); }); }
    void NewSourceControlDropped(QObject *ctl) override { m_d.handledCall([&] { m_d.onControlDropped(ctl, false); }); }

private:
    clsDevice &m_d;
};

clsDevice::clsDevice(QObject *parent) : QObject(parent) {}

clsDevice::~clsDevice() {
    // A destructor is noexcept by default, so an exception leaving it would terminate the program.
    try {
        Destroy();
    } catch (...) {
        // Releasing goes on whatever the panel says.
    }
}

// ---- Panel pass-through ---------------------------------------------------------------

qint16 clsDevice::H() const { return panel() ? panel()->heightTwips() : 0; }

qint16 clsDevice::W() const { return panel() ? panel()->widthTwips() : 0; }

// Callers must expect nullptr: Destroy clears both the panel and its window, and the methods that
// move, show or dock the window do nothing from then on.
QWidget *clsDevice::Form() const { return m_panelWindow ? m_panel->widget() : nullptr; }

// Moves the panel window into another parent, or makes it a top-level window when Parenthwnd is
// null. A device without a panel ignores the call.
void clsDevice::SetParentForm(QWidget *Parenthwnd) {
    QWidget *window = Form();
    if (!window)
        return;
    // Read before setParent, because Qt hides a widget when its parent changes. Without the show()
    // at the end a visible panel would vanish on docking.
    const bool shown = window->isVisible();
    // The window it leaves must not keep a focus widget inside it.
    QWidget *focus = window->window()->focusWidget();
    // A widget is not its own ancestor, so the panel window itself has to be compared separately.
    if (focus && (focus == window || window->isAncestorOf(focus)))
        focus->clearFocus();
    // The flag must go with the parent: Qt::Widget embeds the panel, Qt::Window gives it a frame
    // of its own.
    window->setParent(Parenthwnd, Parenthwnd ? Qt::Widget : Qt::Window);
    if (shown)
        window->show();
}

void clsDevice::Show() {
    if (QWidget *window = Form())
        window->show();
}

void clsDevice::Hide() {
    if (QWidget *window = Form())
        window->hide();
}

void clsDevice::SetPosition(const QVariant &Top, const QVariant &Leftt) {
    QWidget *window = Form();
    if (!window)
        return;
    // Positions arrive in twips (1/1440 inch), while QWidget::move takes pixels, relative to the
    // parent when there is one.
    const int top = kx::twipsToPixels(kx::devicearrangement::hostTwips(Top));
    const int left = kx::twipsToPixels(kx::devicearrangement::hostTwips(Leftt));
    window->move(left, top);
    // Puts the panel at the bottom of the stacking order, so that it does not cover its siblings
    // after a move.
    window->lower();
}

// ---- Life ----------------------------------------------------------------------------------

void clsDevice::Init(colGPIBDevices *ptrCol, clsGPIBCore *ptrGPIBobj, enumMode mode, const QString &DeviceId,
                     qint16 GPIBAdr, enumAccuracy Accuracy, const QString &DeviceName,
                     enumSupportedDevices DeviceType, enumUnits Units, bool SuppressLog, QWidget *ParentFormhWnd) {
    // Init can run again on a device already set up, as onNextDeviceType does. The core is taken
    // only while none is held, so its signal is connected once and a later call with another
    // pointer changes nothing.
    if (!m_core && ptrGPIBobj) {
        m_core = ptrGPIBobj;
        connect(m_core, qOverload<bool>(&clsGPIBCore::SuppressLog), this, &clsDevice::onCoreSuppressLog);
    }
    // Same rule as for the core: a second connection would refresh the meter list twice for each
    // change of the rack.
    if (!m_rack && ptrCol) {
        m_rack = ptrCol;
        connectRack();
    }
    // Must follow the two assignments above, since Running reads m_rack and m_core when it is
    // built. Made earlier, a first Init would not be counted at the rack or the core.
    const Running running(*this);
    if (!m_switchUnit)
        m_switchUnit = std::make_unique<clsEMCrackHP34970>();
    // Ranges that the device already has survive a repeated Init.
    if (!m_ranges)
        m_ranges = new colRanges(this);
    m_switchUnit->Init(m_core, m_rack);

    // The settings go straight into the fields. The setters would act on each one: setMode and
    // setUnits can send a 0 output and report to the rack, and setDeviceName would lay out the
    // panel with half of the settings still old.
    m_mode = mode;
    m_units = Units;
    m_deviceId = DeviceId;
    m_gpibAdr = GPIBAdr;
    m_accuracy = Accuracy;
    // An empty name is replaced by one made from the id: id "G1" gives "Device G1".
    m_deviceName = DeviceName.isEmpty() ? QStringLiteral("Device ") + DeviceId : DeviceName;
    m_deviceType = DeviceType;
    // chooseDriver takes no argument, so the new device type must be stored before it runs.
    // setDeviceType and onNextDeviceType keep the same order.
    chooseDriver();
    m_suppressLog = SuppressLog;

    // Remembered before the panel is made, because it decides later steps: which way the feedback
    // values are copied, and whether the set-up by a device file is the first one.
    const bool firstPanel = !panel();
    if (firstPanel) {
        m_panel = newDevicePanel();
        m_panelWindow = m_panel->widget();
        connectPanel();
        // The channel read is checked from the start, as a device file checks it;
        // the set-up below decides whether the channel label shows.
        mirrorOption(channelOption(m_nrvdToggle, m_nrvdChannel), true, m_nrvdChannel);
    }
    setUpPanel();
    panel()->SetRanges(m_ranges);
    if (firstPanel) {
        // A new panel holds no feedback values: it takes the device's starting
        // ones, so that the power loop never starts from an unsafe 0 dB.
        mirrorOption(devopt_FeedbackTolerance, true, m_feedbackTolerance);
        mirrorOption(devopt_FeedbackToleranceMode, true, m_feedbackTolerancePercent);
        mirrorOption(devopt_FeedbackFactor, true, m_feedbackFactor);
        mirrorOption(devopt_FeedbackStartAttenuation, true, m_feedbackStartAttenuation);
    } else {
        // A panel that already exists is the source here: its values are read back and go through
        // the setters, which apply their limits and write the result to the panel. A factor of 150
        // held by the panel thus comes back as 100.
        setFeedBackTolerance(panel()->FeedbackTolerance());
        setFeedBackTolerancePercent(kx::toBoolean(panel()->FeedbackTolerancePercent()));
        setFeedbackFactor2(float(kx::toNumber(panel()->FeedbackFactor())));
        setFeedbackStartAttenuation(float(kx::toNumber(panel()->FeedbackStartAttenuation())));
    }
    // Default addresses fill only places that hold 0, so an address the user or a file has set is
    // kept. The unit's own address below follows the same rule.
    if (m_deviceType == dev_SWITCH) {
        for (enumHP34970channels channel :
             {HP34970Channel_MainsSMTGenerator, HP34970Channel_MainsAmp, HP34970Channel_MainsNRVDPmeter})
            if (kx::equalsNumber(panel()->GetGPIBAdrSwitch(channel), 0))
                panel()->SetGPIBAdrSwitch(qint16(m_switchUnit->GetDefaultGPIBAdr(channel)), channel);
        if (m_gpibAdr == 0)
            m_gpibAdr = qint16(m_switchUnit->GetDefaultGPIBAdr(HP34970Channel_Switch));
        if (m_core)
            m_core->setDefferedMode(true);
        panel()->ShowSwitchStates(m_switchStates);
    }
    // The set-up that a device file runs again after a device's ranges talks
    // to no instrument: the device was set up when the file made it.
    const bool loading = outputsHeld();
    // True only when a device file is loading and the panel existed before this call. A first Init
    // during loading gives false and still initialises the instrument; outside loading it is false
    // in either case.
    const bool setUpAgainByFile = loading && !firstPanel;
    if (m_mode == mod_Pmeter && m_core && !setUpAgainByFile)
        NRVD::InitNRVD(*m_core, m_gpibAdr);
    // A null parent means "leave the panel where it is", not "undock it". onNextDeviceType relies
    // on this when it runs Init again.
    if (ParentFormhWnd)
        SetParentForm(ParentFormhWnd);
    Form()->show();
    // Outputs start from a known level when the device is made, also by a
    // device file: its settings come from the file afterwards, as a user sets
    // them on a device made by hand. The rack hears nothing of it while the
    // file loads.
    if (setUpAgainByFile)
        return;
    // Reporting is switched off while a file loads and can't be switched on here: true becomes
    // false during loading, and false stays false. The old value returns when Init ends, also when
    // SetGeneratedValue throws.
    const QScopedValueRollback<bool> quiet(m_reportOutputs, m_reportOutputs && !loading);
    // A thermo generator starts at 25, the other generators at 0. The range test depends on the
    // order of the enum, and it stops at mod_ThermoGenerator: the second range that IsGenerator
    // accepts, from mod_TstreamerDirect on, gets no start level.
    if (m_mode == mod_ThermoGenerator)
        SetGeneratedValue(25, 1, true);
    else if (m_mode >= _mod_GeneratorsOffset && m_mode <= mod_ThermoGenerator && m_mode != mod_BinValueGenerator)
        SetGeneratedValue(0, 0.1f, true);
}

// Takes the device apart so that it can be called more than once: each part is tested before use
// and its pointer cleared. The destructor calls it again after an explicit call, and finds nothing
// left to do.
void clsDevice::Destroy() {
    if (DevicePanel *p = panel()) {
        QWidget *window = p->widget();
        // Cleared before Unload, so that whatever runs during the unloading finds a device without
        // a panel and does not use the one that is going.
        m_panel = nullptr;
        m_panelWindow = nullptr;
        // The events are cut off first. Nothing the panel raises while it closes reaches the
        // device any more.
        p->SetEvents(nullptr, this);
        p->Unload();
        // The panel may be inside one of its own handlers: the event loop ends it.
        window->deleteLater();
    }
    if (m_core)
        disconnect(m_core, nullptr, this, nullptr);
    // This also ends the lambda connected in connectRack, because that connection was made with
    // this device as its context object.
    if (m_rack)
        disconnect(m_rack, nullptr, this, nullptr);
    // The other methods test these pointers before use, so calls that still arrive after this
    // point skip the instruments and the rack.
    m_core = nullptr;
    m_rack = nullptr;
    // A switching that waits is still inside the driver: it goes with the device.
    if (!m_calls.any())
        m_switchUnit.reset();
}

// The event object is made once and used again if a later Init creates another panel after
// Destroy.
void clsDevice::connectPanel() {
    if (!m_panelEvents)
        m_panelEvents = std::make_unique<PanelEvents>(*this);
    m_panel->SetEvents(m_panelEvents.get(), this);
}

void clsDevice::connectRack() {
    // The device is given as the context object, so Qt drops the connection when the device dies,
    // and the lambda can't run with a dangling this.
    connect(m_rack, &colGPIBDevices::DeviceListChanged, this,
            [this] { handledCall([&] { onDeviceListChanged(); }); });
}

// The panel's set-up with the device's settings.
void clsDevice::setUpPanel() {
    // Without a panel this does nothing, which lets the setters run before Init. SetUp passes the
    // whole set of settings each time, so the fields must be up to date before the call.
    if (panel())
        panel()->SetUp(m_mode, m_units, m_deviceId, m_gpibAdr, m_deviceName, m_accuracy, m_deviceType,
                       GetDeviceTypeLiteral(m_deviceType), m_suppressLog);
}

// True while the rack reads a device file: mode and unit changes must not send a 0 to the outputs
// then. A device without a rack is never held.
bool clsDevice::outputsHeld() const { return m_rack && m_rack->Loading(); }

// Writes to the panel only. The caller has to store the value in the device's own field as well,
// or the two drift apart.
void clsDevice::mirrorOption(enumDeviceOptions index, bool vData, const QVariant &Data) {
    if (panel())
        panel()->SetOption(index, vData, Data);
}

// ---- Properties ------------------------------------------------------------------------------

void clsDevice::setMode(enumMode mode) {
    const Running running(*this);
    // Sent while m_mode still holds the old mode, so it is the old output that goes to 0. After
    // the assignment the 0 would be treated as a value of the new mode. Setting the same mode
    // again leaves the output alone.
    if (mode != m_mode && !outputsHeld())
        SetGeneratedValue(0);
    m_mode = mode;
    if (m_rack)
        m_rack->Member_DeviceTypeChanged();
    // The range test relies on the meter modes standing together in the enum. Entering a meter
    // mode or the stop watch stops the automatic read-out; other modes keep it as it was.
    if ((mode >= mod_Voltmeter && mode <= mod_ThermoMeter) || mode == mod_GPIBDirectMeter) {
        setAutoReadOutEnabled(false);
    } else if (mode == mod_StopWatch) {
        m_stopWatchState = 0;
        m_stopWatchStart = 0;
        if (panel())
            panel()->ShowStopWatch(QStringLiteral("0"), QStringLiteral("0"));
        setAutoReadOutEnabled(false);
    }
    // The mode's display name replaces the name the device had, and a mode without one gives an
    // empty name. This call also brings the new mode to the panel, since setDeviceName runs the
    // panel's whole set-up.
    setDeviceName(GetModeLiteral(mode).toString());
    // The instrument's configuration belonged to the old mode. The other setters that change what
    // the instrument must be set to clear this flag for the same reason.
    m_configured = false;
    m_suppresTargetCtrlCheck = false;
    if (m_rack)
        m_rack->Member_DeviceTypeChanged();
}

void clsDevice::setUnits(enumUnits Units) {
    const Running running(*this);
    // As in setMode, the 0 goes out in the old unit, before m_units changes. onNextMeterUnits does
    // it the other way round and sends the 0 in the new unit.
    if (Units != m_units && !outputsHeld())
        SetGeneratedValue(0);
    m_units = Units;
    if (panel())
        panel()->SetUnits(Units);
    m_configured = false;
    if (m_rack)
        m_rack->Member_DeviceTypeChanged();
}

void clsDevice::setDeviceType(enumSupportedDevices DeviceType) {
    const Running running(*this);
    m_deviceType = DeviceType;
    chooseDriver();
    setUpPanel();
    m_configured = false;
    if (m_rack)
        m_rack->Member_DeviceTypeChanged();
}

void clsDevice::setDeviceName(const QString &DeviceName) {
    m_deviceName = DeviceName;
    setUpPanel();
}

// Stores and shows the accuracy but doesn't call ApplyAccuracy; that happens in onAccuracyChanged,
// when the panel asks for the change.
void clsDevice::setAccuracy(enumAccuracy Accuracy) {
    m_accuracy = Accuracy;
    if (panel())
        panel()->ShowAccuracy(Accuracy);
    m_configured = false;
}

// Takes the address without talking to the instrument. The identity question is asked only in
// onGPIBAdrChanged.
void clsDevice::setGPIBAdr(qint16 GPIBAdr) {
    m_gpibAdr = GPIBAdr;
    if (panel())
        panel()->ShowGPIBAdr(GPIBAdr);
    m_configured = false;
}

void clsDevice::setInitFetchMode(bool InitFetchMode) {
    m_initFetchMode = InitFetchMode;
    mirrorOption(devopt_InitFetch, InitFetchMode);
}

void clsDevice::setAutoRangeMode(bool AutoRangeMode) {
    // The instrument is configured again only for a range mode it does not have.
    if (AutoRangeMode != m_autoRangeMode)
        m_configured = false;
    m_autoRangeMode = AutoRangeMode;
    mirrorOption(devopt_Autorange, AutoRangeMode);
}

void clsDevice::setSuppressLog(bool SuppressLog) {
    // The device passes the setting on to the rack and the core, and the core's SuppressLog signal
    // leads back here through onCoreSuppressLog. The flag ends that circle after the first pass.
    if (m_inSuppressLog)
        return;
    const Running running(*this);
    const QScopedValueRollback<bool> busy(m_inSuppressLog, true);
    m_suppressLog = SuppressLog;
    kx::logConsole().logentry(QStringLiteral("Device ") + m_deviceId
                              + (SuppressLog ? QStringLiteral(": Log suppressed by setting SuppressLog=True")
                                             : QStringLiteral(": Log enabled by setting SuppressLog=False")));
    setUpPanel();
    if (m_rack)
        m_rack->Member_SuppressLog(m_deviceId, SuppressLog);
    if (m_core)
        m_core->setSuppressLog(SuppressLog);
}

void clsDevice::setAutoReadOutEnabled(bool AutoReadOutEnabled) {
    m_autoReadOutEnabled = AutoReadOutEnabled;
    mirrorOption(devopt_AutoReadOut, AutoReadOutEnabled);
}

// The panel takes the period in milliseconds. A qint16 holds at most 32767, so the longest period
// is a little under 33 seconds.
void clsDevice::setAutoReadOutPeriod(qint16 AutoReadOutPeriod) {
    m_autoReadOutPeriod = AutoReadOutPeriod;
    if (panel())
        panel()->SetReadOutInterval(AutoReadOutPeriod);
}

void clsDevice::setExternalCallBackEnabled(bool ExternalCallBackEnabled) {
    m_externalCallBackEnabled = ExternalCallBackEnabled;
    mirrorOption(devopt_ExtCallback, ExternalCallBackEnabled);
}

void clsDevice::setWaitForKey(bool WaitForKey) {
    m_waitForKey = WaitForKey;
    mirrorOption(devopt_WaitForKey, WaitForKey);
}

void clsDevice::setEnableOutOfRangeMessage(bool EnableOutOfRangeMessage) {
    m_enableOutOfRangeMessage = EnableOutOfRangeMessage;
    mirrorOption(devopt_EnableOutOfRangeMessage, EnableOutOfRangeMessage);
}

void clsDevice::setSingleOutOfRangeMessage(bool SingleOutOfRangeMessage) {
    m_singleOutOfRangeMessage = SingleOutOfRangeMessage;
    mirrorOption(devopt_SingleOutOfRangeMessage, SingleOutOfRangeMessage);
}

void clsDevice::setGenericTargetControl(QObject *GenericTargetControl) {
    m_genericTarget = GenericTargetControl;
    describeLink(GenericTargetControl, true);
}

void clsDevice::setGenericSourceControl(QObject *GenericSourceControl) {
    m_genericSource = GenericSourceControl;
    describeLink(GenericSourceControl, false);
}

// The link box shows the control's window caption, "/" and the control's
// caption (check box), tag, or tool tip; a control that lacks them leaves the
// box as it was.
void clsDevice::describeLink(QObject *control, bool target) {
    if (!panel())
        return;
    // A null control means the link was removed, and the box then says so instead of keeping the
    // old text.
    if (!control) {
        panel()->ShowLink(target, target ? QStringLiteral("Unknown target") : QStringLiteral("Unknown source"));
        return;
    }
    // The caller has stored the link already, so an error in here costs only the text in the box.
    try {
        // The cast is valid only after isWidgetType. An object that is no widget has no window,
        // and the box keeps its text.
        QWidget *window = control->isWidgetType() ? static_cast<QWidget *>(control)->window() : nullptr;
        if (!window)
            return;
        QString what;
        if (kx::ctrlKind(control) == kx::CtrlKind::CheckBox)
            what = kx::getCtrlProperty(control, QStringLiteral("Caption")).toString();
        else if (const QString tag = kx::getCtrlProperty(control, QStringLiteral("Tag")).toString(); !tag.isEmpty())
            what = tag;
        else
            what = kx::getCtrlProperty(control, QStringLiteral("ToolTipText")).toString();
        // A window titled "Setup" and a control with the tag "U1" give "Setup/U1".
        panel()->ShowLink(target, window->windowTitle() + '/' + what);
    } catch (const kx::Error &) {
        // A control without these properties is linked all the same.
    }
}

// Only an SMT takes these commands. It may correct frequency and depth; the
// device keeps what was sent.
void clsDevice::sendModulation() {
    const Running running(*this);
    // The modulation setters call this for any device type. For other types, or without a core,
    // the values are only stored and shown.
    if (!m_core || m_deviceType != dev_SMT)
        return;
    SMT::SetSMTModulation(*m_core, m_gpibAdr, m_modulationType, m_modulationFrequency, m_modulationDepth);
}

void clsDevice::setGeneratorFModulationType(enumSMTmodulations GeneratorFModulationType) {
    if (GeneratorFModulationType == m_modulationType)
        return;
    // Stored before the defaults are filled in, because each of the setters below sends type,
    // frequency and depth together. Changing to AM from 0 and 0 sends (AM, 1000, 0), then (AM,
    // 1000, 80), and the call after the block sends the last set once more.
    m_modulationType = GeneratorFModulationType;
    if (m_modulationType == smtmodul_AM) {
        // Only a zero is replaced, so values chosen earlier are kept. The defaults apply when the
        // type changes to AM; setting AM again returns above and leaves a zero as it is.
        if (m_modulationFrequency == 0)
            setGeneratorFModulationFrequency(1000);
        if (m_modulationDepth == 0)
            setGeneratorFModulationDepth(80);
    }
    sendModulation();
    if (panel())
        panel()->ShowModulation(m_modulationType, m_modulationFrequency, m_modulationDepth);
}

void clsDevice::setGeneratorFModulationFrequency(qint32 GeneratorFModulationFrequency) {
    // An unchanged value is not sent again, which keeps repeated panel events off the bus.
    if (GeneratorFModulationFrequency == m_modulationFrequency)
        return;
    m_modulationFrequency = GeneratorFModulationFrequency;
    sendModulation();
    if (panel())
        panel()->ShowModulation(m_modulationType, m_modulationFrequency, m_modulationDepth);
}

void clsDevice::setGeneratorFModulationDepth(qint32 GeneratorFModulationDepth) {
    if (GeneratorFModulationDepth == m_modulationDepth)
        return;
    m_modulationDepth = GeneratorFModulationDepth;
    sendModulation();
    if (panel())
        panel()->ShowModulation(m_modulationType, m_modulationFrequency, m_modulationDepth);
}

// The command text lives in the panel and not in the device: without a panel it reads as empty,
// and setting it has no effect.
QString clsDevice::GPIBDirectGeneratorCommand() const {
    return panel() ? panel()->GPIBDirectGeneratorCommand() : QString();
}

void clsDevice::setGPIBDirectGeneratorCommand(const QString &GPIBDirectGeneratorCommand) {
    if (panel())
        panel()->SetGPIBDirectGeneratorCommand(GPIBDirectGeneratorCommand);
}

QString clsDevice::GPIBDirectMeterCommand() const { return panel() ? panel()->GPIBDirectMeterCommand() : QString(); }

void clsDevice::setGPIBDirectMeterCommand(const QString &GPIBDirectMeterCommand) {
    if (panel())
        panel()->SetGPIBDirectMeterCommand(GPIBDirectMeterCommand);
}

enumNRVDchannels clsDevice::EMCChannelNRVD() const {
    // While toggling is on, the stored channel is hidden from the caller but still kept in
    // m_nrvdChannel.
    return m_nrvdToggle ? channrvd_Toggle : enumNRVDchannels(m_nrvdChannel);
}

void clsDevice::setEMCChannelNRVD(enumNRVDchannels EMCChannelNRVD) {
    // Toggle leaves m_nrvdChannel untouched, whereas choosing A or B ends the toggling. Any other
    // value changes neither the device nor the panel.
    if (EMCChannelNRVD == channrvd_Toggle)
        m_nrvdToggle = true;
    else if (EMCChannelNRVD == channrvd_A_Forward || EMCChannelNRVD == channrvd_B_Reverse) {
        m_nrvdChannel = EMCChannelNRVD;
        m_nrvdToggle = false;
    } else {
        return;
    }
    mirrorOption(channelOption(m_nrvdToggle, m_nrvdChannel), true, m_nrvdChannel);
}

// Makes the collection on first use, and again after setRanges(nullptr), so the caller gets one in
// every case. A new collection is handed to the panel at once, so that both work on the same
// object.
colRanges *clsDevice::Ranges() {
    if (!m_ranges) {
        m_ranges = new colRanges(this);
        if (panel())
            panel()->SetRanges(m_ranges);
    }
    return m_ranges;
}

void clsDevice::setRanges(colRanges *Ranges) {
    m_ranges = Ranges;
    if (panel())
        panel()->SetRanges(Ranges);
}

// Reading the count also refreshes the panel's menu entry, which is why this getter is not const.
// A count of 1 shows the option as off.
qint16 clsDevice::RepeatCount() {
    mirrorOption(devopt_RepeatCount, m_repeatCount > 1, m_repeatCount);
    return m_repeatCount;
}

void clsDevice::setRepeatCount(qint16 &RepeatCount) {
    // The argument is a reference, so the caller sees the corrected value: 0 or -3 comes back as
    // 1.
    if (RepeatCount < 1)
        RepeatCount = 1;
    m_repeatCount = RepeatCount;
    mirrorOption(devopt_RepeatCount, m_repeatCount > 1, m_repeatCount);
}

void clsDevice::setRepeatReturnMode(enumDeviceOptionsRepeat &RepeatReturnMode) {
    m_repeatReturnMode = RepeatReturnMode;
    mirrorOption(devopt_RepeatReturnValue, true, int(RepeatReturnMode));
}

void clsDevice::setFeedbackMeterId(const QString &FeedbackMeterId) {
    // "(None)" is the text for no meter and is stored as an empty id.
    m_feedbackMeterId = FeedbackMeterId == QLatin1String("(None)") ? QString() : FeedbackMeterId;
    // Checks the new id against the rack. An id that isn't accepted is cleared by a nested call of
    // this method, whose own refresh returns at once through the busy flag. Without a panel the
    // refresh does nothing and the id stays unchecked.
    RefreshFeedbackMeterList();
    // The menu shows the meter the device kept, not one it refused.
    mirrorOption(devopt_FeedbackMeter, !m_feedbackMeterId.isEmpty(), m_feedbackMeterId);
}

void clsDevice::setFeedBackTolerance(const QVariant &FeedBackTolerance) {
    m_feedbackTolerance = FeedBackTolerance;
    mirrorOption(devopt_FeedbackTolerance, true, FeedBackTolerance);
}

void clsDevice::setFeedBackTolerancePercent(const QVariant &FeedBackTolerancePercent) {
    m_feedbackTolerancePercent = FeedBackTolerancePercent;
    mirrorOption(devopt_FeedbackToleranceMode, true, FeedBackTolerancePercent);
}

// Both forms of the factor store a whole number from 1 to 100.
void clsDevice::clampedFactor(double value, const QString &passed) {
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    qint32 factor = qint32(kx::roundHalfEven(value));
    // The limits are tested on the value before rounding. So 0.6, which rounds to 1 anyway, is
    // still logged as too small, and 100.4 as too big.
    if (value < 1) {
        factor = 1;
        if (m_core)
            m_core->logentry(QStringLiteral("Feedback factor < 1 is useless; =1 used instead of required ") + passed);
    } else if (value > 100) {
        factor = 100;
        if (m_core)
            m_core->logentry(QStringLiteral("Feedback factor > 100 is useless; =100 used instead of required ") + passed);
    }
    m_feedbackFactor = factor;
    mirrorOption(devopt_FeedbackFactor, true, m_feedbackFactor);
}

void clsDevice::setFeedbackFactor(qint32 FeedbackFactor) { clampedFactor(FeedbackFactor, QString::number(FeedbackFactor)); }

void clsDevice::setFeedbackFactor2(float FeedbackFactor2) {
    clampedFactor(double(FeedbackFactor2), valueText(FeedbackFactor2));
}

void clsDevice::setFeedbackStartAttenuation(float FeedbackStartAttenuation) {
    // The sign is dropped: -50 is stored as 50. The log lines show the value as it was passed.
    float attenuation = std::fabs(FeedbackStartAttenuation);
    const QString passed = valueText(FeedbackStartAttenuation);
    // A small attenuation is only reported and then used as given, so 20 stays 20. Only the upper
    // limit changes the value: 200 becomes 144.
    if (attenuation < 30) {
        if (m_core)
            m_core->logentry(
                QStringLiteral("SMT_P start attenuation seems to be not safe enough. Check, if RF amp gain is low enough.")
                + passed);
    } else if (attenuation > 144) {
        attenuation = 144;
        if (m_core)
            m_core->logentry(QStringLiteral("SMT_P start attenuation too big. 144 used instead of required ") + passed);
    }
    m_feedbackStartAttenuation = attenuation;
    mirrorOption(devopt_FeedbackStartAttenuation, true, m_feedbackStartAttenuation);
}

// The current mode decides which of the two stored values counts. RunTP042AControl puts this value
// back as the set point when the unit could not be driven to a new one.
QVariant clsDevice::LastValue() const { return IsGenerator() ? m_lastGeneratedValue : m_lastReadValue; }

QString clsDevice::GetUnitsLiteral() const { return DevicePanel::UnitsCaption(m_mode, m_units); }

bool clsDevice::IsGenerator() const {
    // Two separate ranges of the enum hold the generators, so a new mode must be placed with care
    // for where it falls between these limits.
    return (m_mode >= mod_GeneratorV && m_mode <= mod_ThermoGenerator)
        || (m_mode >= mod_TstreamerDirect && m_mode <= mod_GPIBDirectGenerator);
}

QVariant clsDevice::logentry(const QString &Msg) {
    kx::logConsole().logentry(QStringLiteral("DeviceId=") + m_deviceId + QStringLiteral(": ") + Msg);
    return QVariant();
}

void clsDevice::Flush() {
    const Running running(*this);
    if (panel())
        panel()->ShowRangeEditor(false);
}

// ---- Read-out and generation ---------------------------------------------------------------------

// Only a switch unit acts: RF is on while a sweep runs.
void clsDevice::SweeperStatusReport(enumSweepStatus SweeperStatus) {
    const Running running(*this);
    if (m_mode != mod_SwitchUnit)
        return;
    // Statuses other than start, cancel and finish leave the channel as it is.
    if (SweeperStatus == swp_Start)
        SwitchOnOff(HP34970Channel_RFVirtual, true);
    else if (SweeperStatus == swp_Canceled || SweeperStatus == swp_Finished)
        SwitchOnOff(HP34970Channel_RFVirtual, false);
}

void clsDevice::DropTarget(QObject *&source) {
    const Running running(*this);
    if (panel())
        panel()->TakeDroppedTarget(source);
}

// ---- Pass-through to the GPIB core ------------------------------------------------------------

bool clsDevice::GPIBWrite(const QString &Cmd) {
    const Running running(*this);
    return m_core && m_core->GPIBWrite(m_gpibAdr, Cmd);
}

QVariant clsDevice::GPIBRead(const QString &Cmd) {
    const Running running(*this);
    // Without a core the result is an empty string, which is still a valid QVariant. Callers can't
    // use isValid() to notice the missing core.
    return m_core ? m_core->GPIBRead(m_gpibAdr, Cmd) : QString();
}

// ---- The panel's and the rack's events ----------------------------------------------------------

void clsDevice::onNextMode(qint32 n) {
    // A request from the panel's own set-up (99 and above) is handled even
    // while another one is.
    if (m_inNextMode && n < 99)
        return;
    // Takes the panel's offset off again: 103 becomes mode 3, and 99 becomes -1.
    if (n >= 99)
        n -= 100;
    // The rollback restores the earlier value, not false. A set-up request nested in another one
    // therefore leaves the outer request's guard in place.
    const QScopedValueRollback<bool> busy(m_inNextMode, true);
    // The step to the next mode wraps round: after the last mode, the remainder by _mod_Count
    // leads back to 0. setMode takes the old output to 0 and updates the panel.
    setMode(n == mod_NextMode ? enumMode((m_mode + 1) % _mod_Count) : enumMode(n));
    RefreshFeedbackMeterList();
}

void clsDevice::onNextMeterUnits(qint32 n) {
    if (m_inNextMeterUnits && n < 99)
        return;
    if (n >= 99)
        n -= 100;
    const QScopedValueRollback<bool> busy(m_inNextMeterUnits, true);
    // Stored directly instead of through setUnits, so the 0 sent below already goes out in the new
    // unit.
    m_units = n == units_NextUnit ? enumUnits((m_units + 1) % _units_Count) : enumUnits(n);
    // An output in another unit starts from 0.
    if (m_units != m_unitsSeenLast && !outputsHeld())
        SetGeneratedValue(0);
    setUpPanel();
    RefreshFeedbackMeterList();
    m_configured = false;
    // Set last. If SetGeneratedValue throws, the old unit stays remembered, and the next request
    // still sees the change and tries the 0 again.
    m_unitsSeenLast = m_units;
}

void clsDevice::onNextDeviceType(qint32 n) {
    if (m_inNextDeviceType)
        return;
    const QScopedValueRollback<bool> busy(m_inNextDeviceType, true);
    m_deviceType = n == dev_NextDevice ? enumSupportedDevices((m_deviceType + 1) % _dev_Count)
                                       : enumSupportedDevices(n);
    chooseDriver();
    // Runs the whole initialisation again with the settings unchanged except the type. The panel
    // is kept and laid out anew, and unless a file is loading, a generator goes back to its start
    // level.
    Init(m_rack, m_core, m_mode, m_deviceId, m_gpibAdr, m_accuracy, m_deviceName, m_deviceType, m_units,
         m_suppressLog, nullptr);
    RefreshFeedbackMeterList();
    m_configured = false;
    if (m_rack)
        m_rack->Member_DeviceTypeChanged();
}

void clsDevice::onUnloadRequest() {
    // A switch unit leaves the rack with its channels open; the device goes
    // whatever an instrument says, and the first error is shown afterwards.
    std::optional<kx::Error> failed;
    if (m_mode == mod_SwitchUnit && m_switchUnit) {
        for (enumHP34970channels channel :
             {HP34970Channel_RFVirtual, HP34970Channel_MainsNRVDPmeter, HP34970Channel_MainsAmp,
              HP34970Channel_MainsSMTGenerator, HP34970Channel_Unknown5, HP34970Channel_Unknown6, HP34970Channel_Unknown7}) {
            // The try stands inside the loop, so a channel that fails does not keep the remaining
            // ones from being switched off.
            try {
                bool off = false;
                m_switchUnit->HP34970_Switch(m_gpibAdr, channel, off);
            } catch (const kx::Error &e) {
                // Later errors are dropped; often they repeat the first one.
                if (!failed)
                    failed = e;
            }
        }
    }
    if (m_rack)
        m_rack->Member_UnloadRequest(m_deviceId);
    // Thrown only after the rack has been told, and shown by handledCall, whose running mark keeps
    // the device alive until the box is closed.
    if (failed)
        throw *failed;
}

void clsDevice::onDeviceListChanged() {
    RefreshFeedbackMeterList();
    if (m_deviceType == dev_TP042AKelpo)
        RefreshTP042ALinks();
}

void clsDevice::onNewReadRequest() {
    // A failed reading is no reading: nothing goes to the rack.
    try {
        // The rack is tested after the reading, because events can run during a read and the
        // device may have left the rack by then.
        if (ReadValue(true).isValid() && m_rack)
            m_rack->Member_NewValue(m_deviceId, m_lastReadValue);
    } catch (const kx::Error &) {
        // A timer's reading that failed has been shown as no reading; the
        // next tick tries again.
    }
    // A try of its own, so the triggers are reset also after a reading that failed.
    try {
        if (m_ranges)
            m_ranges->ResetTriggers();
    } catch (const kx::Error &) {
        // Triggers that stay set only hold back a repeated out-of-range message.
    }
}

void clsDevice::onGPIBAdrChanged(qint16 Adr) {
    // The panel's own echo of the address finds it equal.
    if (Adr == m_gpibAdr)
        return;
    // Taken before the instrument is asked, so the question below and later commands go to the
    // same address.
    m_gpibAdr = Adr;
    m_configured = false;
    if (panel())
        panel()->ShowGPIBAdr(Adr);
    // Asked last: an instrument that does not answer leaves the address taken.
    if (m_core && panel())
        panel()->ShowIdentity(m_core->GPIBRead(Adr, QStringLiteral("*IDN?")));
}

void clsDevice::onGPIBAdrChangedSwitch(qint16 Adr, enumHP34970channels Channel) {
    // Channels other than these three have no address of their own here and are ignored.
    if (Channel == HP34970Channel_MainsAmp)
        m_ampAdr = Adr;
    else if (Channel == HP34970Channel_MainsNRVDPmeter)
        m_powerMeterAdr = Adr;
    else if (Channel == HP34970Channel_MainsSMTGenerator)
        m_generatorAdr = Adr;
}

void clsDevice::onAccuracyChanged(qint32 n) {
    // Values outside the three levels are moved to the nearest one: -1 gives 0 and 5 gives 2.
    m_accuracy = enumAccuracy(qBound(0, n, 2));
    ApplyAccuracy(m_accuracy, m_mode);
    if (panel())
        panel()->ShowAccuracy(m_accuracy);
    m_configured = false;
}

void clsDevice::onGeneratorFParametersChanged(qint32 Type, qint32 Frequency, qint32 Depth) {
    // Frequency and depth come before the type, so that a change to AM finds the user's values and
    // fills in its defaults only for zeros. With 400 and 30 nothing is replaced; with 400 and 0
    // the depth becomes 80.
    setGeneratorFModulationFrequency(Frequency);
    setGeneratorFModulationDepth(Depth);
    setGeneratorFModulationType(enumSMTmodulations(Type));
}

void clsDevice::onGPIBDirectRequest(qint32 Mode, const QString &Command, QString &Response) {
    if (!m_core)
        return;
    // Mode 1 reads and mode 0 writes; other modes do nothing. Response is filled only by a read,
    // so after a write or without a core it holds what the caller put in.
    if (Mode == 1)
        Response = m_core->GPIBRead(m_gpibAdr, Command);
    else if (Mode == 0)
        m_core->GPIBWrite(m_gpibAdr, Command);
}

// Each option through its property; unlike SetOption the NRVD channel does not
// look at Value, the tolerance is stored as it comes and the factor is set.
void clsDevice::onOptionChanged(qint32 Index, bool Value, const QVariant &Parameter) {
    switch (Index) {
    case devopt_InitFetch: setInitFetchMode(Value); break;
    case devopt_Autorange: setAutoRangeMode(Value); break;
    case devopt_SuppressLog: setSuppressLog(Value); break;
    case devopt_AutoReadOut:
        setAutoReadOutEnabled(Value);
        // An empty parameter switches the read-out on or off and keeps the period set before.
        if (!kx::isEmptyValue(Parameter))
            setAutoReadOutPeriod(kx::toInteger(Parameter));
        break;
    case devopt_ExtCallback: setExternalCallBackEnabled(Value); break;
    case devopt_WaitForKey: setWaitForKey(Value); break;
    case devopt_EnableOutOfRangeMessage: setEnableOutOfRangeMessage(Value); break;
    case devopt_SingleOutOfRangeMessage: setSingleOutOfRangeMessage(Value); break;
    case devopt_EMCchannel_A_Forward: setEMCChannelNRVD(channrvd_A_Forward); break;
    case devopt_EMCchannel_B_Reverse: setEMCChannelNRVD(channrvd_B_Reverse); break;
    case devopt_EMCchannel_Toggle: setEMCChannelNRVD(channrvd_Toggle); break;
    case devopt_RepeatCount: {
        // A named variable is needed because setRepeatCount takes a reference and may correct the
        // value.
        qint16 count = kx::toInteger(Parameter);
        setRepeatCount(count);
        break;
    }
    case devopt_RepeatReturnValue: {
        auto mode = enumDeviceOptionsRepeat(kx::toLong(Parameter));
        setRepeatReturnMode(mode);
        break;
    }
    case devopt_FeedbackMeter: setFeedbackMeterId(UtiLib::XToC(Parameter)); break;
    case devopt_FeedbackTolerance: setFeedBackTolerance(Parameter); break;
    // The choice between percent and absolute comes in Value here, not in Parameter as for the
    // other feedback options.
    case devopt_FeedbackToleranceMode: setFeedBackTolerancePercent(Value); break;
    case devopt_FeedbackFactor: setFeedbackFactor2(float(kx::toNumber(Parameter))); break;
    case devopt_FeedbackStartAttenuation: setFeedbackStartAttenuation(float(kx::toNumber(Parameter))); break;
    default: break;
    }
}

// The device keeps the dropped control, whatever a host leaves in the rack's event.
void clsDevice::onControlDropped(QObject *ctl, bool target) {
    if (target)
        setGenericTargetControl(ctl);
    else
        setGenericSourceControl(ctl);
    QObject *reported = ctl;
    if (m_rack)
        m_rack->RaiseControlDropped(m_deviceId, reported);
}

void clsDevice::onCoreSuppressLog(bool suppress) {
    // The signal can arrive from the event loop, so it gets the same running mark and error box as
    // the panel's events.
    handledCall([&] { setSuppressLog(suppress); });
}

// Offers every meter of the rack with this device's unit as feedback meter; the
// chosen one is kept only by a device in watts, which alone shows the tolerance.
// While the rack reads a device file the chosen meter may come later in it, so
// it is kept until the list is refreshed once the file is read.
void clsDevice::RefreshFeedbackMeterList() {
    // This method and setFeedbackMeterId call each other; the flag stops the recursion at the
    // second entry.
    if (m_inRefreshFeedbackMeters || !panel())
        return;
    const QScopedValueRollback<bool> busy(m_inRefreshFeedbackMeters, true);
    QStringList meters;
    bool found = false;
    if (m_rack) {
        for (const clsDevice *d : m_rack->NewEnum()) {
            // The direct GPIB meter is named separately because it isn't among the modes below
            // _mod_GeneratorsOffset. The units must match, since the feedback compares the two
            // values directly in the list's sense of one common unit.
            if ((d->mode() < _mod_GeneratorsOffset || d->mode() == mod_GPIBDirectMeter) && d->Units() == m_units)
                meters << d->DeviceId();
            // The search covers every device of the rack, not just those offered in the list.
            if (d->DeviceId() == m_feedbackMeterId)
                found = true;
        }
    }
    const bool pending = !m_feedbackMeterId.isEmpty() && m_rack && m_rack->Loading();
    // With meter "P1" chosen and a file loading, a device in watts keeps the id although "P1"
    // isn't in the rack yet. In any other unit the id is cleared, even when the meter is there.
    const bool kept = (found || pending) && m_units == units_PowerW;
    if (!kept)
        setFeedbackMeterId(QString());
    panel()->ShowFeedbackMeters(meters, m_feedbackMeterId, kept);
}

// ---- Display names --------------------------------------------------------------------------------

QString clsDevice::GetDeviceTypeLiteral(int DeviceType) {
    // Indexed by the enum's value, so the names must stay in the enum's order, and a new type
    // needs its name at the same place.
    static const char *names[] = {
        "Generic device", "Keithley 2400", "EMCrack - NRVD", "EMCrack - SMT", "EMCrack - SWITCH",
        "Special devices", "TS2500 thermostreamer", "TP04310A thermostreamer", "TP042A-2 (Kelpo) T-streamer",
    };
    return DeviceType >= 0 && DeviceType < _dev_Count ? QLatin1String(names[DeviceType]) : QStringLiteral("Unknown");
}

QVariant clsDevice::GetModeLiteral(int mode) {
    // The nullptr entries stand for modes without a display name and keep the later names at their
    // index. Mode 3 gives "P-meter", mode 4 an invalid QVariant.
    static const char *names[] = {
        "V-meter", "I-meter", "Generic meter", "P-meter", nullptr, "V-generator", "I-generator", "Generic generator",
        "F-generator", "P-generator", nullptr, "Stop watch", "GPIB Direct Meter", "Switch unit", nullptr,
        "GPIB Direct Generator",
    };
    // The bounds are tested first, so the table is not read outside its entries when a caller
    // passes a number that is no mode.
    if (mode < 0 || mode >= _mod_Count || !names[mode])
        return QVariant();
    return QString::fromLatin1(names[mode]);
}
