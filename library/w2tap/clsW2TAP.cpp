/*
 * Gives a host the two-wire test access port as one object, made of a window, the session behind
 * it and that session's driver. Init builds all three and has to succeed first; until then the
 * members raise an object-not-set error. Plain data access goes to the session, while transfers
 * and pin changes go through the window. Line events of the driver come back to the host as the
 * single signal TAPComm.
 */
#include "clsW2TAP.h"

#include "core/runtime/kxVariant.h"
#include "kxError.h"
#include "w2tap/W2TAPSession.h"
#include "w2tap/W2TAPWindow.h"
#include "w2tap/clsW2TAPhw.h"

clsW2TAP::clsW2TAP(QObject *parent) : QObject(parent) {}

clsW2TAP::~clsW2TAP() { releaseWindow(); }

// Unload drops the driver, so the driver's signals are disconnected before it. With no window and
// no driver nothing happens, which lets a first Init call this too.
void clsW2TAP::releaseWindow() {
    if (m_hw)
        m_hw->disconnect(this);
    if (W2TAPWindow *w = W2TAPWindow::of(m_window))
        w->Unload();
    m_window.clear();
    m_hw = nullptr;
}

W2TAPWindow &clsW2TAP::window() const {
    W2TAPWindow *w = W2TAPWindow::of(m_window);
    // Without the driver the window's Init failed: as good as none.
    if (!w || !m_hw)
        kx::Error::raise(kx::errObjectNotSet, QStringLiteral("clsW2TAP"));
    return *w;
}

clsW2TAPhw &clsW2TAP::hw() const {
    // Called only for its check: it raises when the driver is missing, so the dereference below
    // has a driver.
    window();
    return *m_hw;
}

void clsW2TAP::Init(clsLPT *LPTport, QWidget *ParentForm) {
    releaseWindow();
    W2TAPWindow::Owner calls;
    // The facade lives as long as the window reaches it: releaseWindow cuts the window off first.
    calls.hideRequest = [this] { emit HideRequest(); };
    m_window = W2TAPWindow::create(this, calls);
    W2TAPWindow *w = W2TAPWindow::of(m_window);
    try {
        w->Init(LPTport, ParentForm);
    } catch (...) {
        // A window whose driver could not start is none: every member says so.
        releaseWindow();
        throw;
    }
    // Set only once the window's Init has succeeded; window() raises as long as this is null.
    m_hw = w->session().TAPhw();
    connect(m_hw, &clsW2TAPhw::TAPClock, this, [this] {
        QVariant response = kx::nullValue();
        emit TAPComm(eTAPClock, kx::nullValue(), response);
    });
    // The driver passes its last data-in bit by reference, and whatever response holds after the
    // emit is written back to it. With a last bit of 1, a host answering 0 makes ReadDin return 0;
    // a host that leaves response alone repeats the 1.
    connect(m_hw, &clsW2TAPhw::TAPDataIn, this, [this](qint32 &Bit) {
        QVariant response = Bit;
        emit TAPComm(eTAPDin, kx::nullValue(), response);
        Bit = kx::toLong(response);
    });
    connect(m_hw, &clsW2TAPhw::TAPDataOut, this, [this](qint32 Bit) {
        QVariant response = kx::nullValue();
        emit TAPComm(eTAPDout, Bit, response);
    });
    connect(m_hw, &clsW2TAPhw::TAPReset, this, [this] {
        QVariant response = kx::nullValue();
        emit TAPComm(eTAPRst, kx::nullValue(), response);
    });
}

QByteArray clsW2TAP::Data() const { return window().session().Data(); }

void clsW2TAP::CopyData(const QByteArray &DataArray, const QVariant &Leng) {
    W2TAPSession &s = window().session();
    // An omitted length means the whole array: 16 bytes without Leng copy 16. The session raises
    // error 9 when they do not fit its buffer.
    s.CopyData(DataArray, Leng.isValid() ? qint64(kx::toLong(Leng)) : qint64(DataArray.size()));
}

quint8 clsW2TAP::DataByte(qint16 Indx) const { return window().session().dataByte(Indx); }

void clsW2TAP::setDataByte(qint16 Indx, quint8 value) { window().session().DataByte(Indx, value); }

QString clsW2TAP::TextData(qint16) const { return window().dataText(); }

// This and the following commands use the window's own members, not the session's, because those
// load the window before they act.
void clsW2TAP::DataRead(quint8 LenBits, qint16 Leng) { window().DataRead(LenBits, Leng); }

void clsW2TAP::DataWrite(quint8 LenBits, qint16 Leng) { window().DataWrite(LenBits, Leng); }

quint8 clsW2TAP::AddressRead() { return window().AddressRead(); }

void clsW2TAP::AddressWrite(quint8 Addr) { window().AddressWrite(Addr); }

void clsW2TAP::DeviceReset() { window().DeviceReset(); }

// Pin getters read the driver directly, but setters go through the window so that its pin list
// shows the same signal.
enumLPTSignals clsW2TAP::LPT2TAClk() const { return enumLPTSignals(window().session().hw().LPT2TAClk()); }
void clsW2TAP::setLPT2TAClk(enumLPTSignals signal) { window().setLPT2TAClk(signal); }
enumLPTSignals clsW2TAP::LPT2TADin() const { return enumLPTSignals(window().session().hw().LPT2TADin()); }
void clsW2TAP::setLPT2TADin(enumLPTSignals signal) { window().setLPT2TADin(signal); }
enumLPTSignals clsW2TAP::LPT2TADout() const { return enumLPTSignals(window().session().hw().LPT2TADout()); }
void clsW2TAP::setLPT2TADout(enumLPTSignals signal) { window().setLPT2TADout(signal); }
enumLPTSignals clsW2TAP::LPT2TARst() const { return enumLPTSignals(window().session().hw().LPT2TARst()); }
void clsW2TAP::setLPT2TARst(enumLPTSignals signal) { window().setLPT2TARst(signal); }

// The driver's Init switches the fast pulse on, so a host that wants it off has to say so after
// Init.
void clsW2TAP::setFastClockPulse(bool on) { hw().setFastClockPulse(on); }

bool clsW2TAP::FastClockPulse() const { return hw().FastClockPulse(); }

void clsW2TAP::LoadForm() { window().LoadForm(); }

void clsW2TAP::Show() { window().Show(); }

void clsW2TAP::Hide() { window().Hide(); }
