/*
 * Drives a parallel port, or a USB adapter when the port address is 0, and keeps the logical
 * register values in m_data, m_ctrl and m_status. A write runs from the Out methods through iOut,
 * which adds the strobe pulse, and writePortRegister, which applies the inversion mask, to output,
 * which picks the driver; Read does its own driver choice and unmasking. Both paths share
 * m_dlPortUsed and m_driverProbed to decide between first and fallback driver. Init creates the
 * panel and the adapter object; a write calls it on demand, a read does not.
 */
#include "clsLPT.h"
#include "kxTextFile.h"

#include "clsUSBFTDI2XX.h"
#include "core/services/GlobalLogEntry.h"
#include "core/runtime/UtiLib.h"
#include "kxCtrlProps.h"
#include "core/services/kxGlobals.h"
#include "core/runtime/kxVariant.h"
#include "kxError.h"
#include "kxMdiPanel.h"
#include "kxPrompter.h"
#include "kxTwips.h"
#include "ports/lpt/PortIo.h"
#include "ports/lpt/LptPanel.h"

#include <QWidget>
#include <cmath>
#include <utility>

namespace {

constexpr long kErrLpt = 1001;
using kx::kCrLf;

// The tens digit of a signal is the register offset and the units digit its bit, so 13 is bit 3 of
// the status register and 20 is bit 0 of control. Numbers in the gaps name no line.
bool isSignal(int s) {
    return s == sig_NoSignal || (s >= 0 && s <= 7) || (s >= 13 && s <= 17) || (s >= 20 && s <= 23);
}

// Restores a flag when the scope ends, also on an error.
class FlagScope {
public:
    explicit FlagScope(bool &flag) : m_flag(flag) { m_flag = true; }
    // The flag ends up false whatever it was before, so two scopes on the same flag must not be
    // nested: the inner one would end it for the outer.
    ~FlagScope() { m_flag = false; }

private:
    bool &m_flag;
};

} // namespace

clsLPT::clsLPT(QObject *parent) : QObject(parent) {}

clsLPT::~clsLPT() {
    if (m_panel) {
        // The signals are cut before Unload, so nothing the panel emits while closing can call
        // into an object that is being destroyed.
        m_panel->disconnect(this);
        m_panel->Unload();
        // The panel may be inside one of its own handlers; let the event loop end it.
        m_panel->deleteLater();
    }
}

// ---- Panel pass-through ---------------------------------------------------------

qint16 clsLPT::H() const { return m_panel ? kx::toInteger(kx::pixelsToTwips(kx::panelWindow(m_panel)->height())) : 0; }
// Size and position are those of the window kx::panelWindow gives for the panel, in twips, and 0
// without a panel.
qint16 clsLPT::W() const { return m_panel ? kx::toInteger(kx::pixelsToTwips(kx::panelWindow(m_panel)->width())) : 0; }
qint16 clsLPT::Top() const { return m_panel ? kx::toInteger(kx::pixelsToTwips(kx::panelWindow(m_panel)->y())) : 0; }

void clsLPT::setTop(qint16 top) {
    if (QWidget *w = kx::panelWindow(m_panel))
        w->move(w->x(), kx::twipsToPixels(top));
}

void clsLPT::SetPosition(const QVariant &Top, const QVariant &Leftt) {
    QWidget *w = kx::panelWindow(m_panel);
    if (!w)
        return;
    // Each move changes one coordinate and takes the other from the window, so the second keeps
    // the top just set.
    w->move(w->x(), kx::twipsToPixels(kx::toLong(Top)));
    w->move(kx::twipsToPixels(kx::toLong(Leftt)), w->y());
}

void clsLPT::Show() {
    if (m_panel)
        m_panel->show();
}

void clsLPT::Hide() {
    if (m_panel)
        m_panel->hide();
}

// ---- Properties ------------------------------------------------------------------

void clsLPT::setPulse(bool pulse) { m_pulse = pulse; }

// A false value makes iOut refuse writes; Read does not look at it.
void clsLPT::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (m_panel)
        m_panel->InitPanel(m_enabled, m_osIsNT, m_dlPortUsed);
}

void clsLPT::setAutoReadOutEnabled(bool enabled) {
    m_autoReadOutEnabled = enabled;
    if (m_panel)
        m_panel->SetAutoReadOut(enabled);
}

void clsLPT::setAutoReadOutPeriod(qint16 periodMs) {
    if (m_panel)
        m_panel->SetAutoReadOutPeriod(periodMs);
    m_autoReadOutPeriod = periodMs;
}

// The panel's direct-output setting is this same flag: iOut then leaves out the pulse even when
// its caller asks for one.
void clsLPT::setSuppressStrobePulse(bool suppress) {
    m_suppressStrobePulse = suppress;
    if (m_panel)
        m_panel->SetDirectOutput(suppress);
}

void clsLPT::setSuppressLog(bool suppress) {
    m_suppressLog = suppress;
    if (m_panel)
        m_panel->SetSuppressLog(suppress);
}

void clsLPT::setSuppressEcho(bool suppress) {
    m_suppressEcho = suppress;
    if (m_panel)
        m_panel->SetSuppressEcho(suppress);
}

void clsLPT::setInversionMaskEnabled(bool enabled) {
    m_invEnabled = enabled;
    if (m_panel)
        m_panel->SetInversionMaskEnabled(enabled);
    // The images hold logical values, so a changed flag means different bytes on the port and both
    // registers are written again. With mask 0Bh a control image of 0 goes out as 00h with the
    // masks off and as 0Bh with them on. The status is read again because its logical value
    // depends on the flag too.
    OutRegData(m_data, modlpt_FORCE, msk_No, false, true);
    OutRegCtrl(m_ctrl, modlpt_FORCE, msk_No, false, false);
    m_status = Read(lpt_RegOffset_Status, false);
}

// The new mask is stored first and the register then written or read again, so that port and image
// agree under it. Offsets other than the three registers change no mask.
void clsLPT::SetRegInversionMask(enumLPTRegOffset RegOffset, quint8 D7D0) {
    switch (int(RegOffset)) {
    case lpt_RegOffset_Data:
        m_dataMask = D7D0;
        OutReg(lpt_RegOffset_Data, m_data, modlpt_FORCE, msk_No, false, true);
        break;
    case lpt_RegOffset_Status:
        m_statusMask = D7D0;
        m_status = Read(lpt_RegOffset_Status, m_suppressEcho);
        break;
    case lpt_RegOffset_Ctrl:
        m_ctrlMask = D7D0;
        OutReg(lpt_RegOffset_Ctrl, m_ctrl, modlpt_FORCE, msk_No, false, true);
        break;
    default:
        break;
    }
    if (int(RegOffset) >= 0 && int(RegOffset) <= 2 && m_panel)
        m_panel->UpdateReg(int(RegOffset), GetRegister(RegOffset), m_enabled);
    if (!m_inPanelMaskRequest) {
        // A mask set from outside always leaves the masks in force.
        setInversionMaskEnabled(false);
        // Data and control are written in both passes, so between the two calls the port carries
        // the unmasked values for a moment.
        setInversionMaskEnabled(true);
    }
}

// ---- Life --------------------------------------------------------------------------

void clsLPT::Init(enumPorts2 Port, QWidget *ParentForm) {
    // A repeated Init replaces the panel, and the old one must be disconnected first or its
    // requests would still arrive here.
    if (m_panel) {
        m_panel->disconnect(this);
        m_panel->Unload();
        m_panel->deleteLater();
    }
    m_panel = createLptPanel();
    connectPanel();
    m_osIsNT = UtiLib::IsOsVersionNT();
    m_port = int(Port);
    m_portAdr = kxGlobals::GetLPTAdr(int(Port));
    m_panel->ShowPort(m_port, m_portAdr);
    m_dataMask = 0x00;
    // Control bits 0, 1 and 3 and status bit 7 are the lines the port hardware inverts. The masks
    // are only prepared here and have no effect until m_invEnabled is set.
    m_ctrlMask = 0x0B;
    m_statusMask = 0x80;
    m_invEnabled = false;
    // Three things must be in place before the first write below: the panel, or iOut would call
    // Init again; the adapter object, which output() uses at address 0; and m_enabled, or iOut
    // would refuse the zero byte.
    m_usb = std::make_unique<clsUSBFTDI2XX>();
    m_enabled = true;
    setStrobeLine(0);
    m_data = 0;
    OutStrobed(0, modlpt_FORCE, msk_No, false);
    // Comes after the zero write, so m_dlPortUsed already shows what that write found out about
    // the driver.
    m_panel->InitPanel(m_enabled, m_osIsNT, m_dlPortUsed);
    m_panel->hide();
    if (ParentForm)
        kx::attachPanel(m_panel, ParentForm);
}

void clsLPT::connectPanel() {
    LptPanel *p = m_panel;
    // Passing this as the context object is what lets m_panel->disconnect(this) remove these
    // lambdas in Init and in the destructor.
    connect(p, &LptPanel::DataChangeRequest, this, [this](quint8 off, quint8 v, bool strobe) {
        guarded("DataChangeRequest", [&] { onDataChangeRequest(off, v, strobe); });
    });
    connect(p, &LptPanel::EnableChangeRequest, this, [this](bool f) {
        guarded("EnableChangeRequest", [&] { setEnabled(f); });
    });
    connect(p, &LptPanel::LPTPortChangeRequest, this, [this](qint16 port) {
        guarded("LPTPortChangeRequest", [&] { onLPTPortChangeRequest(port); });
    });
    connect(p, &LptPanel::AccessMethodChangeRequest, this, [this](bool f) {
        guarded("AccessMethodChangeRequest", [&] { onAccessMethodChangeRequest(f); });
    });
    connect(p, &LptPanel::DirectOutputChangeRequest, this, [this](bool f) {
        guarded("DirectOutputChangeRequest", [&] { setSuppressStrobePulse(f); });
    });
    connect(p, &LptPanel::SuppressLog, this, [this](bool f) {
        guarded("SuppressLog", [&] { setSuppressLog(f); });
    });
    connect(p, &LptPanel::NoEchoToObjects, this, [this](bool f) {
        guarded("NoEchoToObjects", [&] { setSuppressEcho(f); });
    });
    connect(p, &LptPanel::ScanStatusRequest, this, [this] {
        // The read keeps the status image itself, and only when it read the
        // port: a failed read leaves no 0 that was never on the pins.
        guarded("ScanStatusRequest", [&] { Read(lpt_RegOffset_Status, false); });
    });
    // Copies the present settings into the emitter's own variables. It touches no port and needs
    // no guard.
    connect(p, &LptPanel::GetRegInversionMasks, this,
            [this](QVariant &enabled, quint8 &data, quint8 &ctrl, quint8 &status) {
                enabled = m_invEnabled;
                data = m_dataMask;
                ctrl = m_ctrlMask;
                status = m_statusMask;
            });
    connect(p, &LptPanel::GetRegisterContent, this, [this](quint8 &data, quint8 &ctrl, quint8 &status) {
        data = m_data;
        ctrl = m_ctrl;
        status = m_status;
    });
    connect(p, &LptPanel::InversionMaskChangeRequest, this, [this](quint8 off, quint8 mask) {
        guarded("InversionMaskChangeRequest", [&] {
            // While the flag is set, the writes and reads below leave the panel's mask toggle
            // alone, and SetRegInversionMask does not switch the masks on by itself.
            FlagScope scope(m_inPanelMaskRequest);
            SetRegInversionMask(enumLPTRegOffset(off), mask);
        });
    });
    connect(p, &LptPanel::InversionEnabledChangeRequest, this, [this](bool f) {
        guarded("InversionEnabledChangeRequest", [&] {
            FlagScope scope(m_inPanelMaskRequest);
            setInversionMaskEnabled(f);
        });
    });
    // Not wrapped in guarded(), because the handler catches kx::Error itself and adds a hint about
    // the period.
    connect(p, &LptPanel::AutoReadoutChangeRequest, this, [this](bool f, qint16 period) {
        onAutoReadoutChangeRequest(f, period);
    });
    connect(p, &LptPanel::ExternalI2CCallback, this,
            [this](QObject *&ctl, QVariant &direction, QVariant &line, QVariant &result) {
                guarded("ExternalI2CCallback", [&] { onExternalI2CCallback(ctl, direction, line, result); });
            });
    connect(p, &LptPanel::UnloadRequest, this, &clsLPT::UnloadRequest);
}

// An error inside a panel request cannot travel back through the panel's
// handlers; the owner shows it, as the panel shows no messages of its own.
template <typename F>
void clsLPT::guarded(const char *request, F &&f) {
    try {
        f();
    } catch (const kx::Error &e) {
        // An error without a source in setEnabled gives the title
        // clsLPT/mvarfrmLPT_EnableChangeRequest. Exceptions of other types are not caught here.
        const QString src = e.source().isEmpty() ? QStringLiteral("clsLPT") : e.source();
        kx::prompter().msgBox(e.text(), kx::vbOKOnly,
                              src + QStringLiteral("/mvarfrmLPT_") + QString::fromLatin1(request));
    }
}

// ---- Writes ---------------------------------------------------------------------------

quint8 clsLPT::OutStrobed(quint8 D7D0, enumLPTMode mode, enumBitMask BitMask, bool NoEchoToObjects) {
    // Asks for the strobe pulse, which iOut still leaves out while m_suppressStrobePulse is set.
    return iOut(lpt_RegOffset_Data, D7D0, mode, BitMask, NoEchoToObjects, true);
}

quint8 clsLPT::OutRegCtrl(quint8 D7D0, enumLPTMode mode, enumBitMask BitMask, bool NoEchoToObjects,
                          bool ApplyStrobePulse) {
    return iOut(lpt_RegOffset_Ctrl, D7D0, mode, BitMask, NoEchoToObjects, ApplyStrobePulse);
}

quint8 clsLPT::OutRegData(quint8 D7D0, enumLPTMode mode, enumBitMask BitMask, bool NoEchoToObjects,
                          bool ApplyStrobePulse) {
    return iOut(lpt_RegOffset_Data, D7D0, mode, BitMask, NoEchoToObjects, ApplyStrobePulse);
}

// Takes the register at run time, so unlike the three writers above it can pass the status
// register on to iOut, which throws.
quint8 clsLPT::OutReg(enumLPTRegOffset RegOffset, quint8 D7D0, enumLPTMode mode, enumBitMask BitMask,
                      bool NoEchoToObjects, bool ApplyStrobePulse) {
    return iOut(int(RegOffset), D7D0, mode, BitMask, NoEchoToObjects, ApplyStrobePulse);
}

quint8 clsLPT::iOut(int regOffset, quint8 value, int mode, int bitMask, bool noEcho, bool strobe) {
    const qint64 address = qint64(m_portAdr) + regOffset;
    // Checked before anything else, so a wrong register neither creates a panel nor changes an
    // image.
    if (regOffset != lpt_RegOffset_Data && regOffset != lpt_RegOffset_Ctrl)
        throw kx::Error(kErrLpt,
                        QStringLiteral("Access denied to port ") + QString::number(address) + kCrLf
                            + QStringLiteral("You can write to Data or ctrl register of LPT1,LPT2 ports"),
                        QStringLiteral("clsLPT.x.iOut"));
    if (!m_panel) {
        // A first write on an object that was never initialised sets it up on LPT1;
        // it then completes as it began, refused while the port was not enabled.
        if (!m_enabled) {
            if (echo(noEcho))
                emit DataNotTransfered();
            // Init leaves the port enabled, so the next write goes through. This one is only shown
            // in the panel, out of sync, and returns 0.
            Init(port2_LPT1);
            m_panel->UpdateReg(regOffset, value, false);
            return 0;
        }
        Init(port2_LPT1);
    }
    if (!m_enabled) {
        if (echo(noEcho))
            emit DataNotTransfered();
        m_panel->UpdateReg(regOffset, value, false);
        return 0;
    }
    const bool pulse = strobe && !m_suppressStrobePulse;
    // The line starts low, so that the 1 and 0 after the write form one full pulse once the new
    // value is on the port.
    if (pulse)
        setStrobeLine(0);
    // The mask is combined with the value passed in, not with what the register holds: 0Fh with
    // mask 10h sends 1Fh under OR, 00h under AND and 1Fh under XOR. Other modes send the value
    // unchanged.
    switch (mode) {
    case modlpt_OR: value = quint8(value | bitMask); break;
    case modlpt_AND: value = quint8(value & bitMask); break;
    case modlpt_XOR: value = quint8(value ^ bitMask); break;
    default: break;
    }
    const bool reached = writePortRegister(address, value, noEcho);
    if (pulse) {
        // Both steps are full control-register writes with their own log lines and signals. A
        // strobed write of 0Dh to the control register itself therefore ends with 0Ch in m_ctrl,
        // as the pulse leaves bit 0 low.
        setStrobeLine(1);
        setStrobeLine(0);
    }
    // A value that reached no port is not reported as transferred, and the
    // panel marks it out of sync.
    if (reached && echo(noEcho))
        emit DataTransfered(value);
    if (m_panel)
        m_panel->UpdateReg(regOffset, value, reached);
    // The value comes back even when it reached no port; only the signals and the panel tell the
    // difference.
    return value;
}

// Changes bit 0 of the control image and keeps the others: from 0Ch, level 1 writes 0Dh and level
// 0 writes 0Ch. Levels are logical, so an enabled mask with bit 0 set inverts them on the port.
// Any other level writes nothing.
void clsLPT::setStrobeLine(int level) {
    quint8 v = 0;
    if (level == 0)
        v = m_ctrl & 0xFE;
    else if (level == 1)
        v = m_ctrl | 0x01;
    else
        return;
    writePortRegister(qint64(m_portAdr) + lpt_RegOffset_Ctrl, v, false);
}

// Offsets without a mask give 0, which leaves a byte unchanged when XORed.
quint8 clsLPT::maskOf(int offset) const {
    switch (offset) {
    case lpt_RegOffset_Data: return m_dataMask;
    case lpt_RegOffset_Status: return m_statusMask;
    case lpt_RegOffset_Ctrl: return m_ctrlMask;
    default: return 0;
    }
}

QString clsLPT::portCaption() const {
    return m_panel ? m_panel->PortCaption() : QString();
}

bool clsLPT::writePortRegister(qint64 address, quint8 &value, bool noEcho) {
    // A register access that does not come from the panel's own mask controls clears their toggle.
    if (!m_inPanelMaskRequest && m_panel)
        m_panel->UncheckMaskToggle();
    const int offset = int(address - m_portAdr);
    if (offset == lpt_RegOffset_Data) {
        // The old image is kept for SignalLastEdge. Both images move before the driver is asked,
        // so they hold the new value even if no driver takes it, and a directly connected
        // PreValidate receiver already sees it through GetRegister.
        m_prevData = m_data;
        m_data = value;
    } else if (offset == lpt_RegOffset_Ctrl) {
        m_prevCtrl = m_ctrl;
        m_ctrl = value;
    }
    if (echo(noEcho))
        emit PreValidate(enumLPTRegOffset(offset), value);
    const quint8 logical = value;
    const quint8 mask = maskOf(offset);
    // The image stays logical and only the byte sent is masked: control 04h with mask 0Bh goes out
    // as 0Fh.
    const quint8 hw = m_invEnabled ? quint8(logical ^ mask) : logical;
    const bool reached = output(address, offset, hw);
    // A requested pulse lasts for one register write. In a strobed write the first one is the
    // strobe line, so SignalWrite writes without strobe to keep the pulse for its own bits.
    m_pulse = false;
    QString line = QStringLiteral("Write.") + portCaption() + QStringLiteral(" + ") + QString::number(offset)
        + QStringLiteral(" <- ") + UtiLib::HexPad(hw, 1) + QStringLiteral("h");
    if (m_invEnabled)
        line += QStringLiteral(" = ") + UtiLib::HexPad(logical, 1) + QStringLiteral("h Xored with ")
            + UtiLib::HexPad(mask, 1) + QStringLiteral("h (Preset inversion mask is enabled)");
    if (reached) {
        if (!m_suppressLog)
            GlobalLogEntry(line);
        if (echo(noEcho))
            emit DataTransferedToReg(enumLPTRegOffset(offset), logical);
    } else {
        // No driver took the write: say so instead of reporting it as done.
        if (!m_suppressLog)
            GlobalLogEntry(QStringLiteral("ERROR: ") + line + QStringLiteral(" not transferred (no port driver)"));
        if (echo(noEcho))
            emit DataNotTransfered();
    }
    value = logical;
    // Set after a failed write too: if m_dlPortUsed is still false, the next access to a real port
    // goes to the fallback driver.
    m_driverProbed = true;
    return reached;
}

bool clsLPT::output(qint64 address, int offset, quint8 hw) {
    if (m_portAdr == 0) {
        // Set even when the adapter fails, so a later LPT port still tries ppdev first.
        m_dlPortUsed = true;
        if (!m_usb->FTDI_Write(enumFTDIcommands(offset), hw))
            return false;
        // The pulse is a second write with the signal bits flipped: 05h with pulse mask 01h is
        // followed by 04h.
        if (m_pulse)
            m_usb->FTDI_Write(enumFTDIcommands(offset), quint8(hw ^ m_pulseMask));
        return true;
    }
    // Before the first probe m_dlPortUsed may be false merely because nothing was tried yet, so
    // both flags are needed to rule the first driver out.
    if (!m_dlPortUsed && m_driverProbed)
        return writeVia(fallbackDriver(), address, hw);
    switch (firstDriver().write(quint32(address), hw)) {
    case kx::lpt::IoResult::Ok:
        if (m_pulse)
            firstDriver().write(quint32(address), quint8(hw ^ m_pulseMask));
        m_dlPortUsed = true;
        return true;
    case kx::lpt::IoResult::DriverMissing:
        driverMissing();
        // The probing write is not lost: it goes out through the fallback.
        return writeVia(fallbackDriver(), address, hw);
    case kx::lpt::IoResult::Failed:
        // The driver is there but this access failed, so the byte is not sent again through the
        // fallback and m_dlPortUsed keeps its value.
        break;
    }
    return false;
}

bool clsLPT::writeVia(kx::lpt::PortIo &driver, qint64 address, quint8 hw) {
    if (driver.write(quint32(address), hw) != kx::lpt::IoResult::Ok)
        return false;
    // Only the first write decides the result.
    if (m_pulse)
        driver.write(quint32(address), quint8(hw ^ m_pulseMask));
    return true;
}

// With these two flags set, output() and Read() pass over the first driver until an access-method
// request or a write to the USB adapter sets m_dlPortUsed again.
void clsLPT::driverMissing() {
    m_dlPortUsed = false;
    if (m_panel)
        m_panel->SetDLPortUsed(false);
    m_driverProbed = true;
}

kx::lpt::PortIo &clsLPT::firstDriver() {
    // Made at first use and then kept, so makers installed with setPortDrivers later do not reach
    // this object. The fallback works the same way.
    if (!m_first)
        m_first = kx::lpt::createFirstDriver();
    return *m_first;
}

kx::lpt::PortIo &clsLPT::fallbackDriver() {
    if (!m_fallback)
        m_fallback = kx::lpt::createFallbackDriver();
    return *m_fallback;
}

// ---- Reads ---------------------------------------------------------------------------

quint8 clsLPT::GetRegister(enumLPTRegOffset RegOffset) const {
    // Gives the stored logical image without touching the port.
    switch (int(RegOffset)) {
    case lpt_RegOffset_Data: return m_data;
    case lpt_RegOffset_Status: return m_status;
    case lpt_RegOffset_Ctrl: return m_ctrl;
    default: return 0;
    }
}

quint8 clsLPT::Read(enumLPTRegOffset RegOffset, bool NoEchoToObjects) {
    const QString title = QStringLiteral("clsLPT.Read");
    // Unlike a write, a read does not set the object up; it reports the missing object and returns
    // 0. Failed reads below return 0 as well, so a caller cannot tell them from a real 0 by the
    // result.
    if (!m_panel) {
        kx::prompter().msgBox(kx::Error::runtimeDescription(kx::errObjectNotSet), kx::vbOKOnly, title);
        return 0;
    }
    const int offset = int(RegOffset);
    const qint64 address = qint64(m_portAdr) + offset;
    // Only the port's own block of eight addresses is ever read.
    if (offset < 0 || offset > 7) {
        kx::prompter().msgBox(QStringLiteral("Access denied to port ") + QString::number(address), kx::vbOKOnly,
                              title);
        return 0;
    }
    if (!m_inPanelMaskRequest)
        m_panel->UncheckMaskToggle();

    quint8 raw = 0;
    bool writeOnlyImage = false;
    if (m_portAdr == 0) {
        if (offset == lpt_RegOffset_Data || offset == lpt_RegOffset_Ctrl) {
            // The adapter cannot read back what it holds: the image is the register.
            writeOnlyImage = true;
            const quint8 image = GetRegister(enumLPTRegOffset(offset));
            // The image is masked here because the common code below masks it once more: image 05h
            // with mask 0Bh gives raw 0Eh, and 0Eh XORed with 0Bh is 05h again.
            raw = m_invEnabled ? quint8(image ^ maskOf(offset)) : image;
        } else {
            bool answered = false;
            raw = m_usb->FTDI_Read(enumFTDIcommands(offset), &answered);
            if (!answered) {
                // The adapter has logged why; a 0 it never sent must not pass for a reading.
                tellReadFailed(QStringLiteral("Port read failed on ") + portCaption());
                return 0;
            }
        }
    } else {
        // The same choice as in output(), so reads and writes of a port use the same driver.
        const bool useFallback = !m_dlPortUsed && m_driverProbed;
        kx::lpt::PortIo &driver = useFallback ? fallbackDriver() : firstDriver();
        switch (driver.read(quint32(address), raw)) {
        case kx::lpt::IoResult::Ok:
            if (!useFallback)
                m_dlPortUsed = true;
            break;
        case kx::lpt::IoResult::DriverMissing:
            if (!useFallback)
                driverMissing();
            // No retry and no message: after driverMissing() the next access goes to the fallback.
            return 0;
        case kx::lpt::IoResult::Failed:
            tellReadFailed(QStringLiteral("Port read failed at address ") + QString::number(address));
            return 0;
        }
    }
    // A port that answered again: its next failure is a new one.
    if (!writeOnlyImage)
        m_readFailureTold = false;

    quint8 value = 0;
    const quint8 mask = maskOf(offset);
    if (offset <= 2) {
        value = m_invEnabled ? quint8(raw ^ mask) : raw;
        // Taking an image for a reading would copy it over the previous value and lose the edge
        // SignalLastEdge looks for.
        if (!writeOnlyImage) {
            switch (offset) {
            case lpt_RegOffset_Data: m_prevData = m_data; m_data = value; break;
            case lpt_RegOffset_Status: m_prevStatus = m_status; m_status = value; break;
            case lpt_RegOffset_Ctrl: m_prevCtrl = m_ctrl; m_ctrl = value; break;
            }
        }
    }
    m_panel->UpdateReg(offset, value, true);
    if (!m_suppressLog) {
        QString line = QStringLiteral("Read.") + portCaption() + QStringLiteral(" + ") + QString::number(offset)
            + QStringLiteral(" -> ") + UtiLib::HexPad(raw, 1) + QStringLiteral("h");
        if (m_invEnabled)
            line += QStringLiteral(" Xored with ") + UtiLib::HexPad(mask, 1) + QStringLiteral("h = ")
                + UtiLib::HexPad(value, 1) + QStringLiteral("h (Preset inversion mask is enabled)");
        GlobalLogEntry(line);
    }
    if (echo(NoEchoToObjects)) {
        emit DataRead(RegOffset, value);
        emit DataTransferedToReg(RegOffset, value);
    }
    m_driverProbed = true;
    return value;
}

// ---- Signals and edges -------------------------------------------------------------------

void clsLPT::checkSignal(int signal, const char *member) {
    if (!isSignal(signal))
        throw kx::Error(kx::errInvalidArgument,
                        QStringLiteral("Unknown parallel-port signal ") + QString::number(signal),
                        QStringLiteral("clsLPT.") + QString::fromLatin1(member));
}

qint16 clsLPT::BitIndex(enumLPTSignals Signal) const {
    if (Signal == sig_NoSignal)
        return -1;
    // Signal 17 is bit 7.
    return qint16(int(Signal) % 10);
}

enumLPTRegOffset clsLPT::RegIndex(enumLPTSignals Signal) const {
    // sig_NoSignal counts as the data register, so a caller for which that matters has to test for
    // it first.
    if (Signal == sig_NoSignal)
        return lpt_RegOffset_Data;
    return enumLPTRegOffset(int(Signal) / 10);
}

void clsLPT::SignalWrite(enumLPTSignals Signal1, int Value1, enumLPTSignals Signal2, int Value2,
                         enumLPTSignals Signal3, int Value3, enumLPTSignals Signal4, int Value4,
                         enumLPTSignals Signal5, int Value5, enumLPTSignals Signal6, int Value6,
                         enumLPTSignals Signal7, int Value7, enumLPTSignals Signal8, int Value8) {
    const enumLPTSignals sigs[8] = {Signal1, Signal2, Signal3, Signal4, Signal5, Signal6, Signal7, Signal8};
    const int values[8] = {Value1, Value2, Value3, Value4, Value5, Value6, Value7, Value8};
    // The first signal fixes the register for the whole call. With sig_NoSignal in first place
    // that is the data register, and a status or control signal after it raises the error below.
    const enumLPTRegOffset reg = RegIndex(Signal1);
    // All eight are checked before anything is written, so a bad argument leaves the port as it
    // was.
    for (enumLPTSignals s : sigs) {
        checkSignal(s, "SignalWrite");
        // A bit number only means something within its own register.
        if (s != sig_NoSignal && RegIndex(s) != reg)
            throw kx::Error(kx::errInvalidArgument,
                            QStringLiteral("Signals of different registers cannot be written together"),
                            QStringLiteral("clsLPT.SignalWrite"));
    }
    qint16 bits[8];
    for (int i = 0; i < 8; ++i)
        bits[i] = BitIndex(sigs[i]);
    const quint8 mask = UtiLib::GetBitsMask(bits[0], bits[1], bits[2], bits[3], bits[4], bits[5], bits[6], bits[7]);
    quint8 next = 0;
    // A signal given twice goes high if either of its values is not 0.
    for (int i = 0; i < 8; ++i)
        if (bits[i] != -1 && values[i] != 0)
            next |= UtiLib::GetBitsMask(bits[i]);
    m_pulseMask = mask;
    const quint8 current = GetRegister(reg);
    // Only the named bits change, and all of them in one write. From F0h, signal 0 set to 1 and
    // signal 4 to 0 give mask 11h and next 01h, so E0h combined with 01h sends E1h. The other bits
    // come from the stored image, not from a read of the port.
    const quint8 merged = quint8((current & ~mask) | (next & mask));
    try {
        OutReg(reg, merged, modlpt_FORCE, msk_No, false, false);
    } catch (...) {
        // Cleared on an error too, so a later pulse does not flip the bits of this call.
        m_pulseMask = 0;
        throw;
    }
    m_pulseMask = 0;
}

// Reads the port anew, which also updates the image and its previous value. A failed read looks
// like a low line.
qint16 clsLPT::SignalRead(enumLPTSignals Signal) {
    checkSignal(Signal, "SignalRead");
    const quint8 v = Read(RegIndex(Signal), false);
    return (v & UtiLib::GetBitsMask(BitIndex(Signal))) ? 1 : 0;
}

// Takes the bit from the stored image, so it shows the last value written or read and causes no
// port access.
qint16 clsLPT::SignalGet(enumLPTSignals Signal) const {
    checkSignal(Signal, "SignalGet");
    return (GetRegister(RegIndex(Signal)) & UtiLib::GetBitsMask(BitIndex(Signal))) ? 1 : 0;
}

enumEdge clsLPT::WhatEdge(int BitValueOld, int BitValueNew) const {
    // Old 0 and new 1 give 1, old 1 and new 0 give 2, equal bits give 0 or 3. Both arguments must
    // be 0 or 1, as other numbers would run into these sums.
    switch (2 * BitValueOld + BitValueNew) {
    case 1: return edge_rising;
    case 2: return edge_falling;
    default: return edge_None;
    }
}

enumEdge clsLPT::SignalLastEdge(enumLPTSignals Signal) const {
    checkSignal(Signal, "SignalLastEdge");
    // Its bit index is -1, which cannot be used as a shift count below.
    if (Signal == sig_NoSignal)
        kx::Error::raise(kx::errOverflow, QStringLiteral("clsLPT.SignalLastEdge"));
    quint8 prev = 0;
    quint8 now = 0;
    switch (RegIndex(Signal)) {
    case lpt_RegOffset_Data: prev = m_prevData; now = m_data; break;
    case lpt_RegOffset_Status: prev = m_prevStatus; now = m_status; break;
    // Previous and present image come from the last two accesses to the register, so repeating a
    // value clears the edge. The strobe pulse of a data write counts as control accesses and wipes
    // the edges of the other control lines.
    case lpt_RegOffset_Ctrl: prev = m_prevCtrl; now = m_ctrl; break;
    }
    const int b = BitIndex(Signal);
    // For signal 16 with status going from 00h to 40h, bit 6 changes from 0 to 1, which is a
    // rising edge.
    return WhatEdge((prev >> b) & 1, (now >> b) & 1);
}

// ---- Panel requests --------------------------------------------------------------------

void clsLPT::onDataChangeRequest(quint8 regOffset, quint8 value, bool strobe) {
    // Requests for any other offset are dropped, since iOut would throw for them.
    if (regOffset == lpt_RegOffset_Data)
        OutRegData(value, modlpt_FORCE, msk_No, false, strobe);
    else if (regOffset == lpt_RegOffset_Ctrl)
        OutRegCtrl(value, modlpt_FORCE, msk_No, false, strobe);
}

void clsLPT::tellReadFailed(const QString &text) {
    // One message per run of failures: the flag is cleared by the next successful read of the port
    // or by a port change. Without it, repeated status scans would raise a box for each failure.
    if (std::exchange(m_readFailureTold, true))
        return;
    // Told before the box: a tick or a request that runs inside its wait
    // meets a failure already told.
    kx::prompter().msgBox(text, kx::vbOKOnly, QStringLiteral("clsLPT.Read"));
}

void clsLPT::onLPTPortChangeRequest(qint16 port) {
    m_readFailureTold = false;
    // The adapter is closed while m_port still names the old port. Choosing the USB port again
    // therefore closes and reopens it.
    if (m_port == port2_LPTviaUSB && m_usb)
        m_usb->FTDI_Close();
    if (port == port2_LPT1 || port == port2_LPT2) {
        m_port = port;
    } else if (port == port2_LPTviaUSB) {
        m_port = port;
        if (m_usb)
            m_usb->FTDI_Open();
    } else {
        kx::prompter().msgBox(QStringLiteral("Unknown LPT port"), kx::vbOKOnly);
        m_port = port2_LPT1;
    }
    // The address is that of the port now selected, never of the number asked for.
    qint32 address = m_portAdr;
    // The variable starts with the old address, which remains if the panel does not change it.
    m_panel->GetPortAddress(qint16(m_port), address);
    // output() and Read() recognise the adapter by address 0 and not by m_port, so address and
    // port must change together.
    m_portAdr = address;
    m_panel->ShowPort(qint16(m_port), m_portAdr);
}

void clsLPT::onAccessMethodChangeRequest(bool useFirstDriver) {
    m_dlPortUsed = useFirstDriver;
    if (!useFirstDriver)
        return;
    // Writing the current data byte again is the probe. With m_dlPortUsed true it goes to the
    // first driver, and if that is missing driverMissing() sets the flag back to false and the
    // byte goes out through the fallback. A disabled port refuses the write, so nothing is probed
    // and the flag stays true.
    OutStrobed(m_data, modlpt_FORCE, msk_No, false);
    if (!m_dlPortUsed) {
        kx::prompter().msgBox(QStringLiteral("DLPort support not avaliable on this system") + kCrLf
                                  + QStringLiteral("Please install DLportIO.dll, sys first"),
                              kx::vbOKOnly);
        if (m_panel)
            m_panel->SetDLPortUsed(false);
    }
}

void clsLPT::onAutoReadoutChangeRequest(bool enabled, qint16 period) {
    try {
        setAutoReadOutEnabled(enabled);
        double p = period;
        if (m_autoReadOutEnabled) {
            bool cancelled = false;
            const QString answer = kx::prompter().inputBox(QStringLiteral("Auto Readout period [ms]"),
                                                           QStringLiteral("LPT Status readout"),
                                                           QString::number(period), &cancelled);
            // A cancelled or empty answer keeps the period the panel sent; a parsed 12.7 becomes
            // 12.
            if (!cancelled && !answer.isEmpty())
                p = std::floor(double(UtiLib::XValEng(answer)));
            // A period of 0 means off, though it is still stored below.
            if (p == 0)
                setAutoReadOutEnabled(false);
        }
        // Must come before the cast, because converting a double outside the range of qint16 is
        // undefined. The error raised here is caught below, which switches the readout off.
        if (!std::isfinite(p) || p < -32768 || p > 32767)
            kx::Error::raise(kx::errOverflow, QStringLiteral("kxlib3"));
        setAutoReadOutPeriod(qint16(p));
    } catch (const kx::Error &e) {
        setAutoReadOutEnabled(false);
        kx::prompter().msgBox(e.description() + kCrLf + QStringLiteral("Acceptable period is within [0..65535] ms"),
                              kx::vbOKOnly, e.source() + QStringLiteral("/mvarfrmLPT_AutoReadoutChangeRequest"));
    }
}

void clsLPT::onExternalI2CCallback(QObject *&control, QVariant &direction, QVariant &, QVariant &result) {
    if (kx::toLong(direction) != 1)
        return;
    // The read comes before the control is queried, because it hands the fresh status to the panel
    // through UpdateReg.
    Read(lpt_RegOffset_Status, false);
    if (!control)
        return;
    // A Value property is preferred, and Text is used for controls without one. With no control,
    // or a direction other than 1, result stays as the caller set it.
    if (kx::hasCtrlProperty(control, QStringLiteral("Value")))
        result = kx::getCtrlProperty(control, QStringLiteral("Value"));
    else
        result = kx::getCtrlProperty(control, QStringLiteral("Text"));
}
