#include "clsLIN.h"

#include "FrameLog.h"
#include "kxLinFrame.h"
#include "buses/lin/LinNumbers.h"
#include "buses/lin/LinMasterPanel.h"
#include "buses/lin/LinReceiver.h"
#include "buses/lin/LinTiming.h"
#include "clsRizIra.h"
#include "clsSaveLoadSettings.h"
#include "core/runtime/UtiLib.h"
#include "core/services/kxScopedFlag.h"
#include "core/runtime/kxVariant.h"
#include "kxClock.h"
#include "kxError.h"
#include "kxMdiPanel.h"
#include "kxPrompter.h"
#include "kxTwips.h"
#include "kxUserAction.h"
#include "ports/hid/UsbHid.h"
#include "ports/rizira/RizIraShared.h"
#include "ports/serial/kxSerialControl.h"

#include <QWidget>
#include <functional>
#include <utility>

namespace {

constexpr quint32 kSeparatorGapMs = 10000;
constexpr int kFrameWaitMs = 2000;
constexpr int kBoxReceiveTimeoutMs = 20;
constexpr long kErrDivideByZero = 11;
constexpr long kBoxInitFailed = 1000;
constexpr long kBoxReported = 1001;
constexpr long kNoBox = 1002;
const QString kSource = QStringLiteral("clsLIN");

// A box shown while a frame is under way runs events of its own as long as the
// user reads it: the frame's time-out must not complete the frame meanwhile,
// nor the dummy timer slip a frame in. Both wait for the box, as if no time
// had passed. The master may go while the box is open; its timing with it.
class FrameTimersHeld {
public:
    explicit FrameTimersHeld(LinTiming &timing) : m_timing(&timing) { timing.holdTimers(true); }
    ~FrameTimersHeld() {
        if (m_timing)
            m_timing->holdTimers(false);
    }
    FrameTimersHeld(const FrameTimersHeld &) = delete;
    FrameTimersHeld &operator=(const FrameTimersHeld &) = delete;

private:
    QPointer<LinTiming> m_timing;
};

bool isForcedChecksumOutOfRange(qint16 checkSum) {
    return checkSum != LinFrame::kSumCalculate && checkSum != LinFrame::kSumOmit && (checkSum < 0 || checkSum > 255);
}

// What refuses a frame before any byte of it goes out: an error, named with
// the setting or argument it came from and its text, or a refusal with a
// message of its own.
struct FrameRefusal {
    long number = 0;
    QString description;
    QString what;
    QString message;
    QString title;
    int style = kx::vbOKOnly;
    bool ofTheFrame = false;  // refused for what the frame is, not for a setting
    bool refused() const { return number != 0 || !message.isEmpty(); }
};

// A box that a frame or an action of the user's would show again and again
// (every frame of a run meets the same setting, or frames the path cannot
// send): once per action.
void tellOnce(const FrameRefusal &r) {
    if (r.ofTheFrame ? kx::UserAction::firstNoticeOfFrame(r.message) : kx::UserAction::firstNotice(r.message))
        kx::prompter().msgBox(r.message, r.style, r.title);
}

} // namespace

// ---- The master as its panel sees it ---------------------------------------------------------

class clsLIN::PanelLink : public LinPanelOwner {
public:
    explicit PanelLink(clsLIN &master) : m(master) {}

    // The settings the panel shows, as typed.
    QString frameTimeout = QStringLiteral("50");
    QString dummyInterval = QStringLiteral("400");
    QString dummyFrame = QStringLiteral("3C 80 81 80");
    QString syncCountDown = QStringLiteral("100");
    QString syncField = QStringLiteral("0");
    QString intercharDelay = QStringLiteral("0");
    QString usbLinRate = QStringLiteral("19200");
    LinTiming clock;

    QString &text(LinSetting setting) {
        switch (setting) {
        case LinSetting::FrameTimeout: return frameTimeout;
        case LinSetting::DummyInterval: return dummyInterval;
        case LinSetting::DummyFrame: return dummyFrame;
        case LinSetting::SyncCountDown: return syncCountDown;
        case LinSetting::SyncField: return syncField;
        case LinSetting::IntercharDelay: return intercharDelay;
        case LinSetting::UsbLinRate: break;
        }
        return usbLinRate;
    }
    double ftMs() const { return LinNumbers::boxValue(frameTimeout); }
    double diMs() const { return LinNumbers::boxValue(dummyInterval); }

    // A setting the master changes: kept, and shown when its text is new.
    void show(LinSetting setting, const QString &value) {
        QString &kept = text(setting);
        if (kept == value)
            return;
        kept = value;
        if (m.hasPanel())
            m.m_panel->showSetting(setting, value);
    }

    // The first setting that refuses a frame of frameLength bytes with this
    // checksum: the forced checksum when the frame carries it, a frame the
    // interface box cannot send (with the box's own message, which the box
    // would show without reporting an error) and, on the serial path, the
    // Sync Field and the break and pause that their boxes count. A frame of
    // no bytes puts nothing on the bus: nothing refuses it.
    FrameRefusal frameRefusal(qint16 checkSum, int frameLength, bool serial) const {
        FrameRefusal r;
        if (frameLength <= 0)
            return r;
        auto refuseNumber = [&r](const QString &label, const QString &text, const std::function<void()> &convert) {
            try {
                convert();
            } catch (const kx::Error &e) {
                r.number = e.number();
                r.description = e.description();
                r.what = label + QStringLiteral(": ") + text;
            }
        };
        if (LinFrame::carriesChecksum(frameLength, !serial) && isForcedChecksumOutOfRange(checkSum)) {
            r.number = kx::errOverflow;
            r.description = kx::Error::runtimeDescription(kx::errOverflow);
            r.what = QStringLiteral("CheckSum: ") + QString::number(checkSum);
            return r;
        }
        if (!LinFrame::sendable(frameLength, !serial)) {
            r.message = RizIraShortFrameText();
            r.title = RizIraShortFrameTitle();
            r.style = kx::vbOKOnly | kx::vbCritical;
            r.ofTheFrame = true;
            return r;
        }
        if (!serial)
            return r;
        // Every frame carries the sync byte: a Sync Field that is no byte would
        // put a 00 before each of them.
        quint8 sync = 0;
        if (!UtiLib::ReadHexByte(syncField, &sync)) {
            r.message = UtiLib::HexByteRefusal(QStringLiteral("Sync Field"), syncField);
            return r;
        }
        refuseNumber(QStringLiteral("Syncbreak duration"), syncCountDown,
                     [this] { LinNumbers::toLong(LinNumbers::boxValue(syncCountDown), kSource); });
        if (r.refused())
            return r;
        refuseNumber(QStringLiteral("Intercharacter delay [ms]"), intercharDelay, [this] {
            LinNumbers::truncToLong(clock.LoopsPerMs() * LinNumbers::boxValue(intercharDelay), kSource);
        });
        return r;
    }

    bool serialPath() const { return m.m_linTargetCurrent == lintarget_COM; }
    bool carriesChecksum(int frameLength) const override {
        return LinFrame::carriesChecksum(frameLength, !serialPath());
    }
    bool frameAccepted(qint16 checkSum, int frameLength) override {
        const bool serial = serialPath();
        const FrameRefusal r = frameRefusal(checkSum, frameLength, serial);
        if (!r.refused())
            return true;
        if (!r.message.isEmpty())
            tellOnce(r);
        else
            m.tellFailure(r.number, r.description, kSource, !serial, r.what);
        return false;
    }

    void actionRunning(bool running) override {
        if (running && m.m_panelActions++ == 0)
            m.m_sendingStopped = false;
        else if (!running && m.m_panelActions > 0)
            --m.m_panelActions;
    }
    bool sendingStopped() const override { return m.m_sendingStopped; }

    LinTiming &timing() override { return clock; }
    void settingEdited(LinSetting setting, const QString &value) override { text(setting) = value; }
    void sendDummyFramesClicked(bool on) override {
        if (m.hasPanel())
            m.m_panel->addToLog(QStringLiteral("chksenddummyframes_click"));
        clock.switchDummyFrames(on);
    }
    void dummyTimerFollowsSwitch() override { clock.followDummySwitch(diMs()); }
    void resetFrameTimeout() override { clock.ResetFrameTimeout(ftMs(), diMs()); }
    void commEvent(int port, int ev, const QByteArray &data) override { m.onCommEvent(port, ev, data); }
    void unloadRequested() override { emit m.UnloadRequest(); }
    void linLog(const QString &tag, const QString &value) override { m.WriteLinLog(tag, value); }
    void panelUnloaded() override { clock.stop(); }

private:
    clsLIN &m;
};

clsLIN::clsLIN(QObject *parent)
    : QObject(parent), m_link(std::make_unique<PanelLink>(*this)), m_rx(std::make_unique<LinReceiver>()) {
    connect(&m_link->clock, &LinTiming::frameTimedOut, this, &clsLIN::onFrameTimeout);
    connect(&m_link->clock, &LinTiming::dummyDue, this, &clsLIN::onDummyFrame);
}

clsLIN::~clsLIN() {
    UsbHid::UnhookDeviceChange();
    if (hasPanel())
        m_panel->Unload();
    releasePanel();
}

void clsLIN::releasePanel() {
    if (hasPanel()) {
        disconnect(&m_panel->MSComm(), nullptr, this, nullptr);
        m_panel->attach(nullptr);
        m_panel->release();
    }
    m_panel = nullptr;
    mvarfrmLIN = nullptr;
}

bool clsLIN::hasPanel() const { return m_panel && mvarfrmLIN; }

bool clsLIN::IsBusy() const { return m_strBusy || m_comBusy || m_usbBusy || m_panelActions > 0; }

void clsLIN::StopSending() {
    if (m_panelActions > 0)
        m_sendingStopped = true;
}

LinMasterPanel &clsLIN::panel() const {
    if (!hasPanel())
        kx::Error::raise(kx::errObjectNotSet, kSource);
    return *m_panel;
}

bool clsLIN::dummyActive() const { return m_link->clock.DummyActive(); }

// ---- Panel pass-throughs ---------------------------------------------------------------

int clsLIN::H() const { return kx::pixelsToTwips(kx::panelWindow(panel().widget())->height()); }
int clsLIN::W() const { return kx::pixelsToTwips(kx::panelWindow(panel().widget())->width()); }
int clsLIN::Top() const { return kx::pixelsToTwips(kx::panelWindow(panel().widget())->y()); }
void clsLIN::setTop(int top) {
    QWidget *w = kx::panelWindow(panel().widget());
    w->move(w->x(), kx::twipsToPixels(top));
}
clsSaveLoadSettings *clsLIN::objSaveLoad() const { return panel().objSaveLoad(); }
void clsLIN::setObjSaveLoad(clsSaveLoadSettings *settings) { panel().setObjSaveLoad(settings); }
QWidget *clsLIN::F() const { return mvarfrmLIN; }

// The settings the panel's boxes show are the master's; before Init there is
// no panel to read them from.
qint32 clsLIN::FrameTimeout() const {
    panel();
    return LinNumbers::toLong(m_link->ftMs(), kSource);
}
void clsLIN::setFrameTimeout(qint32 ms) {
    panel();
    m_link->show(LinSetting::FrameTimeout, QString::number(ms));
}
bool clsLIN::SendDummyFrames() const {
    panel();
    return m_link->clock.dummyFramesOn();
}
void clsLIN::setSendDummyFrames(bool on) {
    LinMasterPanel &p = panel();
    // As a click on the check box: only a change counts.
    if (on == m_link->clock.dummyFramesOn())
        return;
    p.showSendDummyFrames(on);
    m_link->sendDummyFramesClicked(on);
}
qint32 clsLIN::DummyFrameInterval() const {
    panel();
    return LinNumbers::toLong(m_link->diMs(), kSource);
}
void clsLIN::setDummyFrameInterval(qint32 ms) {
    panel();
    m_link->show(LinSetting::DummyInterval, QString::number(ms));
}

void clsLIN::Show() { kx::bringToFront(panel().widget()); }

void clsLIN::Hide() {
    LinMasterPanel &p = panel();
    if (p.objSaveLoad()) {
        p.objSaveLoad()->Init(p.widget());
        p.objSaveLoad()->DefaultSaveForm();
    }
    p.widget()->hide();
}

// ---- Init and target -------------------------------------------------------------------

void clsLIN::Init(QWidget *ParentForm, bool LoadSettings) {
    if (!hasPanel()) {
        m_panel = createLinPanel();
        mvarfrmLIN = m_panel->widget();
        m_panel->attach(m_link.get());
        connect(&m_panel->MSComm(), &kx::kxSerialControl::DeviceLost, this, &clsLIN::onPortLost);
        // Form load: the dummy timer follows its check box.
        m_link->dummyTimerFollowsSwitch();
    }
    if (!m_panel->objSaveLoad())
        m_panel->setObjSaveLoad(new clsSaveLoadSettings(mvarfrmLIN));
    m_syncByte = 0x55;
    m_rx->setSyncByte(quint8(m_syncByte));
    m_panel->Init(this, LoadSettings);
    if (!hasPanel())
        return;
    if (ParentForm)
        kx::attachPanel(mvarfrmLIN, ParentForm);
    m_link->show(LinSetting::SyncField, FrameLog::hexByte(m_syncByte));
    m_panel->Calibrate(2000000);
}

void clsLIN::setSerialControlsEnabled(bool enabled) { panel().setSerialControlsEnabled(enabled); }

void clsLIN::showTargetItems(bool com, bool usb) {
    panel().showTargetItems(com, usb);
    m_itemCom = com;
    m_itemUsb = usb;
}

void clsLIN::applyTarget(qint32 target) {
    if (!hasPanel())
        return;
    m_panel->SetTarget(target);
    m_itemCom = target == lintarget_COM;
    m_itemUsb = target == lintarget_USBhid;
}

void clsLIN::LinTarget(int Target) {
    // A chain of fall-backs runs box server → HID → serial port at most.
    if (m_targetDepth > 4)
        Target = lintarget_COM;
    ++m_targetDepth;
    if (Target == lintarget_COM) {
        m_linTargetCurrent = lintarget_COM;
        panel();
        applyTarget(lintarget_COM);
        setSerialControlsEnabled(true);
        showTargetItems(true, false);
    } else if (Target < lintarget_COM || Target > lintarget_USBhid) {
        m_linTargetCurrent = lintarget_COM;
    } else {
        LinTargetBox(Target);
    }
    applyTarget(m_linTargetCurrent);
    --m_targetDepth;
}

void clsLIN::LinTargetBox(int target) {
    auto passOn = [](const kx::Error &e) {
        return kx::Error(e.number() == kNoBox ? kNoBox : kBoxInitFailed, e.description(), e.source());
    };
    auto checkBox = [this](bool askFirst) {
        if (mvarUSBRizIra->Error().Code.toInt() == 0)
            return;
        if (askFirst)
            kx::prompter().msgBox(QStringLiteral("Error detected"), kx::vbOKOnly);
        throw kx::Error(kBoxReported, mvarUSBRizIra->Error().Description.toString(), kSource);
    };
    try {
        m_linTargetCurrent = target;
        try {
            clsRizIra *box = GetSharedRizIra();
            if (mvarUSBRizIra != box) {
                mvarUSBRizIra = box;
                connect(box, &clsRizIra::eventRizIra, this, [this](eRizIraEvents ev) { onBoxEvent(int(ev)); });
            }
        } catch (const kx::Error &e) {
            throw passOn(e);
        }
        try {
            if (target == lintarget_USBrudedu)
                mvarUSBRizIra->Init();
            else
                mvarUSBRizIra->InitHID();
        } catch (const kx::Error &e) {
            throw passOn(e);
        }
        mvarUSBRizIra->setChannel(RizIra_channel_LiN);
        checkBox(false);
        mvarUSBRizIra->setLinRate(QVariant(LinNumbers::boxValue(m_link->usbLinRate)));
        checkBox(false);
        RizIraStatus status;
        mvarUSBRizIra->GetStatus(status);
        checkBox(true);
        setSerialControlsEnabled(false);
        panel().checkSendChecksum();
        showTargetItems(false, true);
    } catch (const kx::Error &e) {
        switch (e.number()) {
        case kBoxInitFailed:
            // The HID back end is the last box back end: after it, the serial port.
            LinTarget(target == lintarget_USBhid ? lintarget_COM : lintarget_USBhid);
            break;
        case kBoxReported:
            kx::prompter().msgBox(mvarUSBRizIra ? mvarUSBRizIra->ListErr(mvarUSBRizIra->Error()).toString()
                                                : e.description(),
                                  kx::vbOKOnly);
            LinTarget(lintarget_COM);
            break;
        case kNoBox:
            kx::prompter().msgBox(UsbHid::NoRizIraMessage(), kx::vbOKOnly, QStringLiteral("LinMaster"));
            LinTarget(lintarget_COM);
            break;
        default:
            // Any other failure ends the choice quietly, on the target set so far.
            break;
        }
    }
}

void clsLIN::onBoxEvent(int event) {
    switch (event) {
    case RizIraEvent_ZephMororControllerEXE_Present:
        m_linTargetCurrent = lintarget_USBrudedu;
        break;
    case RizIraEvent_ZephVoradIradirilerEXE_NotPresent:
    case RizIraEvent_HID_NotPresent:
        LinTarget(lintarget_COM);
        break;
    case RizIraEvent_HID_Present:
        m_linTargetCurrent = lintarget_USBhid;
        break;
    case RizIraEvent_Disconnected:
        if (m_disconnectCount < 3) {
            LinTarget(lintarget_COM);
            ++m_disconnectCount;
        }
        m_reconnectCount = 0;
        if (hasPanel()) {
            m_panel->addToLog(QStringLiteral("RizIraDisconnectedCount"));
            setSendDummyFrames(false);
        }
        break;
    case RizIraEvent_Reconnected:
        if (m_reconnectCount < 3) {
            LinTarget(lintarget_USBhid);
            ++m_reconnectCount;
        }
        m_disconnectCount = 0;
        if (hasPanel()) {
            setSendDummyFrames(false);
            m_panel->addToLog(QStringLiteral("RizIraEvent_Reconnected"));
        }
        break;
    default:
        break;
    }
}

// ---- Log and display ---------------------------------------------------------------------

void clsLIN::WriteLinLog(const QString &tag, const QString &text) {
    // A dummy frame leaves no line but its "!!!" lines, and raises no event.
    if (hasPanel() && (!dummyActive() || tag.compare(FrameLog::kTagFailure, Qt::CaseInsensitive) == 0))
        m_panel->LiNLogEntry(tag, text);
    if (!hasPanel() || !dummyActive())
        emit LiNLogEntry(QVariant(tag + text));
}

void clsLIN::setPatternToSend(const QString &text) {
    if (!dummyActive())
        panel().setPatternToSend(text);
}

void clsLIN::setPatternReceived(const QString &text) {
    if (dummyActive())
        return;
    m_patternReceived = text;
    panel().setPatternReceived(text);
}

void clsLIN::setSumReceived(const QString &text) {
    if (!dummyActive())
        panel().setSumReceived(text);
}

void clsLIN::writeSeparatorIfIdle() {
    if (kx::currentClock().tickCount() - m_lastFrameTick > kSeparatorGapMs)
        WriteLinLog(FrameLog::kTagSeparator, FrameLog::separatorText());
}

void clsLIN::startFrameTiming(bool dummy) {
    if (dummy)
        return;
    const quint32 tick = kx::currentClock().tickCount();
    if (m_lastFrameTick == 0)
        m_lastFrameTick = tick;
    m_msSincePrevious = qint64(tick - m_lastFrameTick);
    m_lastFrameTick = tick;
}

// ---- Frame operations ----------------------------------------------------------------------

QString clsLIN::FrameTransferStr(const QString &Frame, const QVariant &FrameTimeout, bool CalculateParity,
                                 const QVariant &CheckSum, const QString &Description) {
    m_lastTransferOk = false;
    m_lastFrameSent = false;
    if (m_strBusy)
        return QString();
    const kx::ScopedFlag busy(m_strBusy);
    QString result;
    try {
        // A token that is no byte has had its message box; the frame is not
        // sent with a 0 in its place.
        QByteArray data;
        if (UtiLib::ParseHexFrame(Frame, data) && !data.isEmpty()) {
            const qint32 ft = kx::toLong(FrameTimeout);
            const qint16 cs = kx::toInteger(CheckSum);
            m_frameSent = false;
            result = FrameTransferArray(data, ft, CalculateParity, cs, Description);
            m_lastFrameSent = m_frameSent;
            m_lastTransferOk = m_frameSent && m_errCount == 0;
            if (m_lastTransferOk)
                kx::UserAction::frameWent();
        }
    } catch (const kx::Error &e) {
        const QString text = QStringLiteral("%1:%2").arg(e.number()).arg(e.description());
        if (kx::UserAction::firstNotice(text)) {
            const FrameTimersHeld held(m_link->clock);
            kx::prompter().msgBox(text, kx::vbOKOnly, e.source());
        }
        result.clear();
    }
    return result;
}

QString clsLIN::FrameTransfer(qint32 FrameTimeout, bool CalculateParity, qint16 CheckSum, const QString &Description,
                              QVariantList &Data) {
    try {
        QByteArray bytes;
        for (const QVariant &v : std::as_const(Data)) {
            const qint32 b = kx::toLong(v);
            if (b < 0 || b > 255)
                kx::Error::raise(kx::errOverflow);
            bytes.append(char(b));
        }
        const QString result = FrameTransferArray(bytes, FrameTimeout, CalculateParity, CheckSum, Description);
        for (int i = 0; i < Data.size() && i < bytes.size(); ++i)
            Data[i] = int(quint8(bytes.at(i)));
        return result;
    } catch (const kx::Error &e) {
        const FrameTimersHeld held(m_link->clock);
        kx::prompter().msgBox(QStringLiteral("%1:%2\nclsLiN.FrameTransfer(\?\?\?)").arg(e.number()).arg(e.description()),
                              kx::vbOKOnly, e.source());
        return QString();
    }
}

QString clsLIN::FrameTransferArray(QByteArray &Data, qint32 FrameTimeout, bool CalculateParity, qint16 CheckSum,
                                   const QString &Description) {
    if (m_linTargetCurrent == lintarget_COM)
        return FrameTransferArrayCOM(Data, FrameTimeout, CalculateParity, CheckSum, Description);
    if (m_linTargetCurrent == lintarget_USBrudedu || m_linTargetCurrent == lintarget_USBhid)
        return FrameTransferArrayUSB(Data, FrameTimeout, CalculateParity, CheckSum, Description);
    return QString();
}

// ---- USB path -------------------------------------------------------------------------------

QString clsLIN::FrameTransferArrayUSB(QByteArray &Data, qint32 FrameTimeout, bool CalculateParity, qint16 CheckSum,
                                      const QString &Description) {
    const int n = int(Data.size());
    if (n == 0 || m_usbBusy)
        return QString();
    const kx::ScopedFlag busy(m_usbBusy);
    m_errCount = 0;
    QString result;
    // Every box call leaves its outcome in the box's error record: a failure is
    // logged and counted, and the frame goes on.
    auto checkBox = [this] {
        const RizIraError err = mvarUSBRizIra->Error();
        if (err.Code.toInt() != 0) {
            WriteLinLog(FrameLog::kTagFailure, FrameLog::failureText(err.Description.toString()));
            ++m_errCount;
        }
    };
    QString refusedFor;
    try {
        panel();
        // A frame the box cannot send (it would refuse it, say so and report
        // success) and a forced checksum that is no byte, where the frame
        // carries it, refuse the frame before the box is addressed: nothing
        // goes out, nothing is logged as sent, and the frame does not count
        // as sent for what follows it.
        const FrameRefusal refusal = m_link->frameRefusal(CheckSum, n, false);
        if (!refusal.message.isEmpty()) {
            tellOnce(refusal);
            return QString();
        }
        if (refusal.number) {
            refusedFor = refusal.what;
            throw kx::Error(refusal.number, refusal.description, kSource);
        }
        if (!mvarUSBRizIra)
            kx::Error::raise(kx::errObjectNotSet, kSource);
        mvarUSBRizIra->setChannel(RizIra_channel_LiN);
        checkBox();
        writeSeparatorIfIdle();
        startFrameTiming(dummyActive());
        if (FrameTimeout > 0)
            setFrameTimeout(FrameTimeout);
        m_link->resetFrameTimeout();
        if (CalculateParity)
            Data[0] = char(LinFrame::CalcProtectedId(quint8(Data.at(0))));
        setPatternToSend(LinFrame::FormatDataBytes(Data, n));
        setPatternReceived(QString());
        m_frameDescription = Description;
        if (LinFrame::carriesChecksum(n, true)) {
            const LinFrame::Plan plan = LinFrame::planFrame(Data, CheckSum);
            Data = plan.bytes;
            m_sentText = plan.sentText;
            m_checksum = plan.boxChecksum;
            // The box takes the last element as its checksum slot; without a
            // checksum byte of our own that slot would swallow the last data byte.
            if (m_checksum < 0)
                Data.append('\0');
            m_inTransfer = true;
            m_frameSent = true;
            mvarUSBRizIra->MasterTransmit(Data, qint16(m_checksum));
            WriteLinLog(FrameLog::kTagTransmit,
                        FrameLog::linTransmitText(m_msSincePrevious, m_sentText.trimmed(), m_frameDescription));
            checkBox();
            m_inTransfer = false;
        } else {
            // An identifier alone is a header: the slave's answer brings its own checksum.
            const quint8 id = quint8(Data.at(0));
            m_sentText = QLatin1Char(' ') + FrameLog::hexByte(id);
            m_inTransfer = true;
            m_frameSent = true;
            WriteLinLog(FrameLog::kTagTransmit,
                        FrameLog::linTransmitText(m_msSincePrevious, UtiLib::HexPad(id, 1), m_frameDescription));
            const QString answer =
                mvarUSBRizIra->MasterReceive(kBoxReceiveTimeoutMs, LinFrame::AnswerLength(id), QVariantList{int(id)});
            checkBox();
            result = answer;
            // The box's answer is shown even during a dummy frame.
            m_patternReceived = answer;
            panel().showBoxAnswer(answer);
            WriteLinLog(FrameLog::kTagReceive, FrameLog::receiveText(m_patternReceived.trimmed()));
            m_inTransfer = false;
        }
    } catch (const kx::Error &e) {
        failTransfer(e.number(), e.description(), e.source(), true, refusedFor);
        result.clear();
        m_inTransfer = false;
    }
    if (m_errCount > 0)
        WriteLinLog(FrameLog::kTagSummary, FrameLog::errorSummaryText(m_errCount));
    return result;
}

void clsLIN::failTransfer(long number, const QString &description, const QString &source, bool usbPath,
                          const QString &what) {
    if (number == kx::comPortNotOpen) {
        const FrameTimersHeld held(m_link->clock);
        if (usbPath)
            kx::prompter().msgBox(QStringLiteral("Error: %1").arg(number), kx::vbOKOnly);
        WriteLinLog(FrameLog::kTagFailure, FrameLog::failureText(description));
        kx::showPortNotOpen(boxTitle());
    } else {
        tellFailure(number, description, source, usbPath, what);
    }
    ++m_errCount;
}

void clsLIN::tellFailure(long number, const QString &description, const QString &source, bool usbPath,
                         const QString &what) {
    // The box names what the frame was refused for; an error of unknown cause
    // names nothing.
    const QString where = (usbPath ? QStringLiteral("clsLIN.FrameTransferArrayUSB(")
                                   : QStringLiteral("clsLIN.FrameTransferArrayCOM(")) +
                          (what.isEmpty() ? QStringLiteral("\?\?\?") : what) + QLatin1Char(')');
    const QString text = QStringLiteral("%1:%2\n%3").arg(number).arg(description, where);
    if (!kx::UserAction::firstNotice(text))
        return;
    const FrameTimersHeld held(m_link->clock);
    if (usbPath)
        kx::prompter().msgBox(QStringLiteral("Error: %1").arg(number), kx::vbOKOnly);
    kx::prompter().msgBox(text, kx::vbOKOnly, source);
}

// ---- Serial path ----------------------------------------------------------------------------

QString clsLIN::FrameTransferArrayCOM(QByteArray &Data, qint32 FrameTimeout, bool CalculateParity, qint16 CheckSum,
                                      const QString &Description) {
    if (m_comBusy)
        return QString();
    const kx::ScopedFlag busy(m_comBusy);
    m_errCount = 0;
    QString result;
    QString refusedFor;
    bool frameOpened = false;
    bool breakFailed = false;
    // A device that goes during the frame ends it; its loss is the frame's line.
    const quint64 lossesBefore = m_portLosses;
    const auto lostMeanwhile = [this, lossesBefore] { return m_portLosses != lossesBefore; };
    try {
        LinMasterPanel &p = panel();
        // A forced checksum that is no byte (every frame of at least one byte
        // carries it), a Sync Field that is no byte, and a break or a pause
        // between characters that its box cannot give, refuse the frame before
        // anything goes out or any timer starts. A frame of no bytes sends
        // nothing and is refused for nothing.
        const FrameRefusal refusal = m_link->frameRefusal(CheckSum, int(Data.size()), true);
        if (!refusal.message.isEmpty()) {
            tellOnce(refusal);
            return QString();
        }
        if (refusal.number) {
            refusedFor = refusal.what;
            throw kx::Error(refusal.number, refusal.description, kSource);
        }
        quint8 sync = 0;
        UtiLib::ReadHexByte(m_link->syncField, &sync);
        if (FrameTimeout > 0)
            setFrameTimeout(FrameTimeout);
        m_link->resetFrameTimeout();
        writeSeparatorIfIdle();
        // A frame of no bytes opens no frame: its time-out completes nothing,
        // logs no frame that never went out and counts no checksum of it.
        if (Data.isEmpty())
            return QString();
        m_frameComplete = false;
        m_frameSent = false;
        frameOpened = true;
        if (CalculateParity)
            Data[0] = char(LinFrame::CalcProtectedId(quint8(Data.at(0))));
        setPatternToSend(LinFrame::FormatDataBytes(Data, int(Data.size())));
        setPatternReceived(QString());
        m_sentText.clear();
        m_frameDescription = Description;
        const LinFrame::Plan plan = LinFrame::planFrame(Data, CheckSum);
        // Whatever waits in the input belongs to no frame of ours.
        p.MSComm().Input();
        m_checksum = 0;
        m_rx->resetFrame();
        m_rx->setSentLength(int(plan.bytes.size()));
        try {
            m_breakUnsupported = false;
            SyncBreak(true);
        } catch (const kx::Error &) {
            breakFailed = true;
            throw;
        }
        m_inTransfer = true;
        m_syncByte = sync;
        m_rx->setSyncByte(quint8(m_syncByte));
        WriteByte(quint8(m_syncByte));
        m_frameSent = true;
        WriteArray(Data);
        m_sentText = plan.sentText;
        if (plan.bytes.size() > Data.size()) {
            m_checksum = quint8(plan.bytes.back());
            WriteByte(quint8(m_checksum));
        }
        WaitUntil(m_frameComplete, kFrameWaitMs);
        if (lostMeanwhile()) {
            // Nothing of an answer is kept, and nothing follows the frame
            // (its requests): what went before the loss is no frame.
            m_frameSent = false;
            ++m_errCount;
        } else {
            // A frame time-out longer than the wait: what came so far is the answer.
            if (!m_frameComplete && !m_rx->expectsSync())
                setPatternReceived(m_rx->text());
            result = m_patternReceived.trimmed();
        }
    } catch (const kx::Error &e) {
        // A frame of which no byte went out, or whose port is closed (no echo
        // can come back through it), is over: its time-out must not report it
        // as sent and received, also not while the box below is open.
        if ((frameOpened && !m_frameSent) || e.number() == kx::comPortNotOpen) {
            m_frameComplete = true;
            m_inTransfer = false;
        }
        if (lostMeanwhile()) {
            m_frameSent = false;
            ++m_errCount;  // the loss has its line and its box
        } else if (breakFailed && e.number() == kx::comSetCommStateFailed && dummyActive()) {
            // A break the adapter cannot make at all refuses every dummy frame
            // alike: they stop with one message, not a box at every interval.
            // Any other refusal was this frame's alone, and the next one goes.
            if (m_breakUnsupported)
                m_dummyRefusal = QStringLiteral("%1:%2\nclsLIN.FrameTransferArrayCOM(SyncBreak)")
                                     .arg(e.number())
                                     .arg(e.description());
            ++m_errCount;
        } else if (e.number() != kErrDivideByZero) {
            failTransfer(e.number(), e.description(), e.source(), false, refusedFor);
        }
        result.clear();
    }
    if (m_errCount > 0)
        WriteLinLog(FrameLog::kTagSummary, FrameLog::errorSummaryText(m_errCount));
    return result;
}

void clsLIN::SyncBreak(bool Value, qint32 Duration) {
    LinMasterPanel &p = panel();
    kx::kxSerialControl &comm = p.MSComm();
    LinTiming &timing = m_link->clock;
    if (Duration != 0) {
        comm.setBreak(Value);
        timing.holdBusy(Duration);
        comm.setBreak(!Value);
        return;
    }
    if (!Value)
        return;
    // The count is read before the line changes: a count that is no 32-bit
    // number leaves the line as it was.
    const qint32 rounds = LinNumbers::toLong(LinNumbers::boxValue(m_link->syncCountDown), kSource);
    m_rx->breakSeen();
    comm.setRTSEnable(false);
    try {
        comm.setBreak(true);
        timing.holdBusy(rounds);
        comm.setBreak(false);
        comm.setRTSEnable(true);
    } catch (const kx::Error &) {
        m_breakUnsupported = comm.lastLineResult() == kx::SerialLines::Result::Unsupported;
        // A change the driver refused is not left holding the bus: the break
        // off and RTS on again, as far as the port still lets them.
        try {
            if (comm.PortOpen() && comm.Break())
                comm.setBreak(false);
        } catch (const kx::Error &) {
            // The frame fails with the first refusal; this one adds nothing.
        }
        try {
            comm.setRTSEnable(true);
        } catch (const kx::Error &) {
            // As above.
        }
        throw;
    }
}

void clsLIN::WriteByte(quint8 Data) { panel().WriteByte(Data); }

void clsLIN::WriteArray(const QByteArray &Data) {
    LinMasterPanel &p = panel();
    LinTiming &timing = m_link->clock;
    QString sent;
    try {
        const qint32 rounds =
            LinNumbers::truncToLong(timing.LoopsPerMs() * LinNumbers::boxValue(m_link->intercharDelay), kSource);
        if (rounds > 0) {
            for (char b : Data) {
                sent += QLatin1Char(' ') + FrameLog::hexByte(quint8(b));
                p.MSComm().Output(QByteArray(1, b));
                timing.BusyLoop(rounds);
            }
        } else if (rounds == 0) {
            for (char b : Data)
                sent += QLatin1Char(' ') + FrameLog::hexByte(quint8(b));
            p.MSComm().Output(Data);
        }
    } catch (const kx::Error &e) {
        // Inside a frame, a port that closed (its device went) ends the frame,
        // which says so.
        if (e.number() == kx::comPortNotOpen && m_comBusy)
            throw;
        const FrameTimersHeld held(timing);
        kx::prompter().msgBox(
            QStringLiteral("%1:%2\nclsLIN.WriteArray(%3)").arg(e.number()).arg(e.description(), sent), kx::vbOKOnly,
            e.source());
    }
}

bool clsLIN::WaitUntil(const bool &flag, int ms) {
    return kx::waitUntil([&flag] { return flag; }, ms);
}

// ---- Reception and completion ---------------------------------------------------------------

void clsLIN::onCommEvent(int port, int ev, const QByteArray &data) {
    if (m_linTargetCurrent != lintarget_COM || !hasPanel())
        return;
    LinMasterPanel &p = *m_panel;
    switch (ev) {
    case kx::comEventBreak:
        p.DisplayMsg(QStringLiteral("SyncBreak received"));
        setPatternReceived(QString());
        m_rx->breakSeen();
        m_rx->resetFrame();
        m_checksum = 0;
        break;
    case kx::comEventFrame: p.DisplayMsg(QStringLiteral("Framing Error")); break;
    case kx::comEventOverrun: p.DisplayMsg(QStringLiteral("Data Lost")); break;
    case kx::comEventRxOver: p.DisplayMsg(QStringLiteral("Receive buffer overflow")); break;
    case kx::comEventRxParity: p.DisplayMsg(QStringLiteral("Parity Error")); break;
    case kx::comEventTxFull: p.DisplayMsg(QStringLiteral("Transmit buffer full")); break;
    case kx::comEventDCB: p.DisplayMsg(QStringLiteral("Unexpected error retrieving DCB")); break;
    case kx::comEvCD: p.DisplayMsg(QStringLiteral("Change in the CD line")); break;
    case kx::comEvCTS: p.DisplayMsg(QStringLiteral("Change in the CTS line")); break;
    case kx::comEvDSR: p.DisplayMsg(QStringLiteral("Change in the DSR line")); break;
    case kx::comEvRing: p.DisplayMsg(QStringLiteral("Change in the Ring Indicator")); break;
    case kx::comEvEOF: p.DisplayMsg(QStringLiteral("An EOF charater was found in the input stream")); break;
    case kx::comEvReceive: OnReceive(port, data); break;
    default: break;
    }
}

void clsLIN::OnReceive(int port, const QByteArray &data) {
    emit CharReceived(qint16(port), QVariant(data));
    if (!hasPanel())
        return;
    const bool dummy = dummyActive();
    const int syncs = m_rx->feed(data, m_inTransfer, dummy);
    for (int i = 0; i < syncs; ++i) {
        m_frameComplete = false;
        startFrameTiming(dummy);
    }
    // The received text is formed once, when the frame completes.
}

void clsLIN::onFrameTimeout() {
    if (m_frameComplete || !hasPanel())
        return;
    // The frame is formed here from everything received, however it was chunked.
    const quint8 sum = m_rx->sum();
    setPatternReceived(m_rx->text());
    setSumReceived(FrameLog::hexByte(sum));
    WriteLinLog(FrameLog::kTagTransmit,
                FrameLog::linTransmitText(m_msSincePrevious, m_inTransfer ? m_sentText.trimmed() : QString(),
                                          m_frameDescription));
    WriteLinLog(FrameLog::kTagReceive, FrameLog::receiveText(m_patternReceived.trimmed()));
    // A dummy frame leaves no trace, so its checksum is not counted either.
    if (sum != 0xFF && !dummyActive()) {
        WriteLinLog(FrameLog::kTagChecksum, FrameLog::checksumErrorText());
        ++m_errCount;
    }
    m_frameComplete = true;
    m_inTransfer = false;
}

void clsLIN::onPortLost(const QString &description) {
    ++m_portLosses;
    // Nothing more comes back through the port: a frame under way is over,
    // and its time-out must not log it as sent and received.
    m_frameComplete = true;
    m_inTransfer = false;
    if (!hasPanel())
        return;
    m_panel->showOpenPort();
    // The line stays in the list also during a dummy frame, and reaches the host.
    const QString text = FrameLog::failureText(description);
    m_panel->LiNLogEntry(FrameLog::kTagFailure, text);
    emit LiNLogEntry(QVariant(FrameLog::kTagFailure + text));
    if (!hasPanel())
        return;
    const FrameTimersHeld held(m_link->clock);
    kx::tellDeviceLost(description, boxTitle());
}

QString clsLIN::boxTitle() const {
    return mvarfrmLIN ? mvarfrmLIN->windowTitle() : QStringLiteral("LinMaster");
}

// ---- Dummy frames ---------------------------------------------------------------------------

void clsLIN::onDummyFrame() {
    if (!hasPanel())
        return;
    // Without an open port a dummy frame could only fail, and its failure line
    // would bury the user's lines every interval; it resumes once a port opens.
    if (m_itemCom && !m_panel->MSComm().PortOpen())
        return;
    // A frame under way (one that waits for the user to read its box) refuses
    // the dummy frame: the tick is skipped, and the frame's lines are not
    // taken for a dummy frame's.
    if (m_strBusy || m_comBusy || m_usbBusy)
        return;
    LinTiming &timing = m_link->clock;
    timing.setDummyActive(true);
    bool sent = false;
    const QString text = m_link->dummyFrame;
    // A dummy frame is the same text at every interval: one that is no frame
    // is told once and the dummy frames stop, rather than a box or a 00 byte
    // every interval.
    QByteArray bytes;
    QString refusedAt;
    const bool frameOk = UtiLib::ParseHexFrame(text, bytes, &refusedAt);
    const QString dummyRefused = QStringLiteral("Dummy frame: Incorrect data: %1\ntwo-digit hex stream is expected")
                                     .arg(refusedAt);
    // The message lets events run: nothing of the master is touched after it.
    if (m_itemCom) {
        quint8 sync = 0;
        if (!frameOk)
            return refuseDummyFrames(dummyRefused);
        // A dummy frame of no bytes puts nothing on the bus, not even the sync
        // byte: nothing refuses it, and no frame of it is under way.
        if (!bytes.isEmpty()) {
            if (!UtiLib::ReadHexByte(m_link->syncField, &sync))
                return refuseDummyFrames(UtiLib::HexByteRefusal(QStringLiteral("Sync Field"), m_link->syncField));
            sent = true;
            m_dummyRefusal.clear();
            FrameTransferStr(text, m_link->ftMs(), false, int(linSum_Omit), QString());
            if (!m_dummyRefusal.isEmpty())
                return refuseDummyFrames(std::exchange(m_dummyRefusal, QString()));
        }
    } else if (m_itemUsb) {
        // The tokens as the frame reader takes them, commas and runs of
        // separators alike, so that both paths read the same frame.
        const QStringList tokens = UtiLib::HexFrameTokens(text);
        if (tokens.size() < 4) {
            m_panel->LiNLogEntry(FrameLog::kTagFailure, QStringLiteral("'Dummy frame must contain at least 4 bytes!"));
            m_panel->LiNLogEntry(FrameLog::kTagFailure, QStringLiteral("'No dummy frame will be send!"));
        } else if (!frameOk) {
            return refuseDummyFrames(dummyRefused);
        } else {
            // The last byte is the frame's checksum: it goes out once, as the
            // forced checksum, not also as a data byte.
            sent = true;
            FrameTransferStr(tokens.mid(0, tokens.size() - 1).join(QLatin1Char(' ')), m_link->ftMs(), false,
                             int(quint8(bytes.back())), QString());
        }
    }
    if (!sent)
        timing.setDummyActive(false);
}

void clsLIN::refuseDummyFrames(const QString &why) {
    m_link->clock.setDummyActive(false);
    if (hasPanel())
        m_panel->showSendDummyFrames(false);
    m_link->clock.switchDummyFrames(false);
    kx::prompter().msgBox(why + QStringLiteral("\nDummy frames are switched off."), kx::vbOKOnly);
}
