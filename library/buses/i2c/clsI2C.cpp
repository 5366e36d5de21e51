// The I2C master as a public class: its window, settings, output options, the
// choice of target with its fall-backs, the panel's requests and the interface
// box's events. Frames are in I2CFrameTransfer.cpp, pins in I2CBitEngine.cpp.
#include "clsI2C.h"

#include "FrameLog.h"
#include "buses/i2c/I2CErrors.h"
#include "buses/i2c/I2CPanel.h"
#include "clsCOMport.h"
#include "core/runtime/kxVariant.h"
#include "kxControls.h"
#include "kxError.h"
#include "kxMdiPanel.h"
#include "kxPrompter.h"
#include "kxTwips.h"
#include "ports/hid/UsbHid.h"
#include "ports/serial/kxSerialControl.h"

#include <QScopedValueRollback>

using namespace kx::i2c;

clsI2C::clsI2C(QObject *parent) : QObject(parent) {
    connect(&kx::SerialPortChoices::instance(), &kx::SerialPortChoices::taken, this,
            [this](const QString &device, const kx::kxSerialControl *by) { onSerialPortTaken(device, by); });
}

clsI2C::~clsI2C() {
    UsbHid::UnhookDeviceChange();
    if (m_panel) {
        m_panel->Destroy();
        m_panel->unload();
        delete m_panel.data();
    }
    for (auto &t : m_targets)
        t = nullptr;
}

bool clsI2C::option(int index) const {
    const QVariant &v = m_options[size_t(index)];
    return v.isValid() && v.toBool();
}

void clsI2C::requirePanel() const {
    if (!m_panel)
        raiseNoObject(QStringLiteral("clsI2C"));
}

// ---- Window -------------------------------------------------------------------------

int clsI2C::H() const {
    requirePanel();
    return kx::pixelsToTwips(kx::panelWindow(m_panel)->height());
}

int clsI2C::W() const {
    requirePanel();
    return kx::pixelsToTwips(kx::panelWindow(m_panel)->width());
}

int clsI2C::Top() const {
    requirePanel();
    return kx::pixelsToTwips(kx::panelWindow(m_panel)->y());
}

void clsI2C::setTop(int top) {
    requirePanel();
    QWidget *w = kx::panelWindow(m_panel);
    w->move(w->x(), kx::twipsToPixels(top));
}

QWidget *clsI2C::F() const { return m_panel; }

qintptr clsI2C::GetVisualisationFormhwnd() const {
    requirePanel();
    return reinterpret_cast<qintptr>(m_panel.data());
}

void clsI2C::SetPosition(const QVariant &Top, const QVariant &Leftt) {
    requirePanel();
    QWidget *w = kx::panelWindow(m_panel);
    w->move(w->x(), kx::twipsToPixels(kx::toLong(Top)));
    w->move(kx::twipsToPixels(kx::toLong(Leftt)), w->y());
}

void clsI2C::Show() {
    requirePanel();
    // The host may have closed the serial port while the panel was hidden.
    m_panel->showComPort(openComPort());
    kx::bringToFront(m_panel);
}

void clsI2C::Hide() {
    if (!m_panel)
        return;
    m_panel->saveSettings();
    m_panel->hide();
}

// ---- Settings -------------------------------------------------------------------------

void clsI2C::setTimeout(qint32 ms) {
    m_timeout = ms;
    if (m_panel)
        m_panel->Settings(0, QString::number(ms));
}

void clsI2C::setInitDelay(qint32 ms) {
    m_initDelay = ms;
    if (m_panel)
        m_panel->Settings(1, QString::number(ms));
}

void clsI2C::setStartDelay(qint32 ms) {
    m_startDelay = ms;
    if (m_panel)
        m_panel->Settings(2, QString::number(ms));
}

void clsI2C::setLogFrameOnly(bool on) {
    m_logFrameOnly = on;
    if (m_panel)
        m_panel->setLogFrameOnlyBox(on);
}

QVariant clsI2C::GetfrmLIN() {
    bool visible = false;
    for (QWidget *form : kx::libraryForms()) {
        if (form->objectName() == QLatin1String("frmLIN")) {
            if (auto *rate = form->findChild<QWidget *>(QStringLiteral("cmbUSBLinRate")))
                visible = rate->isVisible();
            break;
        }
    }
    kx::prompter().msgBox(QStringLiteral("cmbUSBLinRate visibility is: ") +
                          (visible ? QStringLiteral("True") : QStringLiteral("False")));
    return QVariant();
}

// ---- Set-up ------------------------------------------------------------------------------

void clsI2C::Init(qint32 Timeout, qint32 InitDelay, qint32 StartDelay, QWidget *ParentForm, bool LoadSettings) {
    m_timeout = Timeout ? Timeout : 10;
    m_initDelay = InitDelay ? InitDelay : 50;
    m_startDelay = StartDelay ? StartDelay : 50;

    if (m_panel) {
        m_panel->Destroy();
        m_panel->hide();
        m_panel->deleteLater();
    }
    m_panel = kx::i2c::newPanel();
    I2CPanel *panel = m_panel;
    connect(panel, &I2CPanel::SettingChangeRequest, this, &clsI2C::onSettingChangeRequest);
    connect(panel, &I2CPanel::QueryListener, this, &clsI2C::onQueryListener);
    connect(panel, &I2CPanel::NewTargetControlDropped, this, [this](QObject *control, int signal) {
        try {
            SetTargetControlI2C(control, signal);
        } catch (const kx::Error &) {
            // A drop that cannot be assigned leaves the targets as they were.
        }
    });
    connect(panel, &I2CPanel::OptionChangeRequest, this, &clsI2C::onOptionChangeRequest);
    connect(panel, &I2CPanel::UnloadRequest, this, &clsI2C::UnloadRequest);
    connect(panel, &I2CPanel::Log, this,
            [this](const QString &direction, const QString &description) { logentry(direction, description, false); });
    panel->Init(this, LoadSettings);
    // The port the settings file names opens as the user's choice of it did;
    // one that does not open leaves the box on "None", says nothing at the
    // start, and stays in the file.
    if (const int port = panel->chosenComPort(); port > 0 && m_comPort) {
        try {
            m_comPort->RestoreComPort(qint16(port));
        } catch (const kx::Error &) {
            // Set-up goes on statement by statement; the box shows what is open.
        }
    }
    panel->showComPort(openComPort());
    if (ParentForm)
        kx::attachPanel(panel, ParentForm);
    panel->Settings(0, QString::number(m_timeout));
    panel->Settings(1, QString::number(m_initDelay));
    panel->Settings(2, QString::number(m_startDelay));
    emit I2CListenerReady(m_listenerName);
    panel->ShowListener(m_listenerName);
}

void clsI2C::COMPort(clsCOMport *objptrCOM) {
    if (m_comPort)
        disconnect(m_comPort, nullptr, this, nullptr);
    m_comPort = objptrCOM;
    if (m_comPort) {
        connect(m_comPort, &clsCOMport::PortChosen, this, [this](qint16 port) { onSerialPortChosen(port); });
        connect(m_comPort, &clsCOMport::DeviceLost, this, &clsI2C::onSerialDeviceLost);
    }
}

void clsI2C::onSerialDeviceLost(const QString &description) {
    ++m_serialLosses;
    // The choice stays in the settings file: the port opens again at the next
    // start, or when the user picks it once the device is back.
    if (m_panel)
        m_panel->showComPort(openComPort());
    // On the serial target the log says it where the frames are, also between
    // frames; the serial panel has told the user.
    if (m_currentTarget == i2ctarget_com)
        logentry(FrameLog::kTagFailure, FrameLog::failureText(description));
}

QString clsI2C::boxTitle() const {
    return m_panel ? m_panel->windowTitle() : QStringLiteral("I2CMaster");
}

void clsI2C::onSerialPortChosen(int port) {
    if (!m_panel)
        return;
    // The serial panel's port is the master's: the user's choice there is the
    // master's choice, kept as a choice in the master's own port box is.
    m_panel->chooseComPort(kx::SerialPortChoices::kept(port, openComPort()));
    m_panel->showComPort(openComPort());
}

void clsI2C::onSerialPortTaken(const QString &device, const QObject *by) {
    if (!m_panel)
        return;
    const QObject *mine = nullptr;
    try {
        if (m_comPort)
            mine = m_comPort->MSComm().value<QObject *>();
    } catch (const kx::Error &) {
        // A serial port without its panel has no control to compare.
    }
    if (by != mine && kx::SerialPortChoices::names(m_panel->chosenComPort(), device))
        m_panel->chooseComPort(0);
}

// ---- Log ----------------------------------------------------------------------------------

void clsI2C::logentry(const QString &Direction, const QString &Description, bool LogAlthoughSuppressed) {
    Q_UNUSED(LogAlthoughSuppressed);
    if (m_panel)
        m_panel->logentry(Direction, Description);
    try {
        emit logentry(QVariant(Direction + Description));
    } catch (const kx::Error &) {
        // A host that fails on a log line must not leave a frame half-done.
    }
}

// ---- Options ------------------------------------------------------------------------------

void clsI2C::setExternalCallBackEnabled(bool on) {
    m_options[opti2c_Callback2] = on;
    if (m_panel)
        m_panel->DisplayOptions(m_options);
}

void clsI2C::setOutputViaCom(bool on) {
    if (m_outputViaComBusy)
        return;
    const QScopedValueRollback<bool> busy(m_outputViaComBusy, true);
    m_options[opti2c_ViaCom2] = on;
    if (on)
        setOutputViaUSB(false);
    if (m_panel)
        m_panel->DisplayOptions(m_options);
    assignSerialPinTargets(on);
    if (on) {
        I2Ctarget(i2ctarget_com);
        serialTxD(1);
    }
}

void clsI2C::setOutputViaUSB(bool on) {
    if (m_outputViaUsbBusy)
        return;
    const QScopedValueRollback<bool> busy(m_outputViaUsbBusy, true);
    m_options[opti2c_ViaUSB] = on;
    if (on)
        setOutputViaCom(false);
    if (m_panel)
        m_panel->DisplayOptions(m_options);
    if (on)
        I2Ctarget(i2ctarget_USBrudedu);
}

// ---- Panel requests ----------------------------------------------------------------------------

void clsI2C::onSettingChangeRequest(int index, QVariant &value) {
    try {
        switch (index) {
        case 0: setTimeout(kx::toLong(value)); break;
        case 1: setInitDelay(kx::toLong(value)); break;
        case 2: setStartDelay(kx::toLong(value)); break;
        case 3: setLogFrameOnly(value.typeId() == QMetaType::Bool ? value.toBool() : kx::toNumber(value) != 0); break;
        default: return;
        }
    } catch (const kx::Error &) {
        // A text that is no number leaves the setting as it was.
    }
    switch (index) {
    case 0: value = QString::number(m_timeout); break;
    case 1: value = QString::number(m_initDelay); break;
    case 2: value = QString::number(m_startDelay); break;
    case 3: value = m_logFrameOnly; break;
    default: break;
    }
}

void clsI2C::onQueryListener() {
    emit I2CListenerReady(m_listenerName);
    for (int i = 1; i <= 4; ++i) {
        if (m_targets[size_t(i)])
            m_listenerName.clear();
    }
    if (m_panel)
        m_panel->ShowListener(m_listenerName);
}

void clsI2C::onOptionChangeRequest(int index, const QVariant &value) {
    const bool on = value.isValid() && value.toBool();
    switch (index) {
    case 0: setExternalCallBackEnabled(on); break;
    case 1: setOutputViaCom(on); break;
    case 2: setOutputViaUSB(on); break;
    default: break;
    }
}

// ---- Target selection ------------------------------------------------------------------------------

void clsI2C::I2Ctarget(int Target) { selectTarget(Target, 0); }

void clsI2C::selectSerialTarget() {
    m_currentTarget = i2ctarget_com;
    if (m_panel) {
        m_panel->setTargetMenuChecked(1, true);
        m_panel->setTargetMenuChecked(2, false);
        m_panel->setTargetMenuChecked(3, false);
    }
    m_options[opti2c_ViaCom2] = true;
    m_options[opti2c_ViaUSB] = false;
    m_options[opti2c_ViaUSBHid] = false;
    if (m_panel) {
        m_panel->setBusControlsEnabled(true);
        m_panel->showComSettings(true);
    }
}

void clsI2C::selectTarget(int Target, int depth) {
    try {
        if (Target == i2ctarget_com)
            selectSerialTarget();
        else if (Target == i2ctarget_USBrudedu || Target == i2ctarget_USBHID)
            openBox(Target);
        else
            m_currentTarget = i2ctarget_com;
        if (m_panel) {
            m_panel->ShowTarget(m_currentTarget);
            m_panel->setTargetMenuChecked(2, false);
        }
    } catch (const kx::Error &e) {
        switch (e.number()) {
        case kBoxOpenFailed:
            // The server back end failed: try the box over HID once, then give up on the box.
            selectTarget(Target == i2ctarget_USBrudedu && depth == 0 ? int(i2ctarget_USBHID) : int(i2ctarget_com),
                         depth + 1);
            break;
        case kBoxReportedError:
            kx::prompter().msgBox(e.description(), kx::vbOKOnly, QString());
            selectTarget(i2ctarget_com, depth + 1);
            break;
        case kNoBox:
            kx::prompter().msgBox(UsbHid::NoRizIraMessage(), kx::vbOKOnly, QStringLiteral("I2CMaster"));
            selectTarget(i2ctarget_com, depth + 1);
            break;
        default:
            break;
        }
    }
}
