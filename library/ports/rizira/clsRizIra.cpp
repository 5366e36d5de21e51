/*
 * Operates an interface box for LIN and I2C traffic over one of two back ends: a motor-controller
 * server object made by the registry, or USB HID reports. Init picks the back end and records it
 * in m_controller, which the later operations test before they send. An operation leaves its
 * numeric outcome in m_result, buildError turns that into m_error, and the log text is made from
 * m_error, so this order has to be kept. Frames and answers pass through the ten entries of
 * m_slots. The last part holds the one box shared by the library.
 */
#include "clsRizIra.h"
#include "clskxUtiLib.h"
#include "kxTextFile.h"

#include "core/services/GlobalLogEntry.h"
#include "core/runtime/UtiLib.h"
#include "kxError.h"
#include "kxLinFrame.h"
#include "kxTwips.h"
#include "kxPrompter.h"
#include "core/runtime/kxVariant.h"
#include "ports/hid/UsbHid.h"
#include "ports/rizira/RizIraShared.h"
#include "ports/rizira/VoradIradiriServer.h"
#include "ports/rizira/RizIraSetupWindow.h"

#include <memory>

namespace {

using kx::kCrLf;
const QString kServerError = QStringLiteral("Error returned by VoradIradiri.exe server:");

void log(const QString &text) { GlobalLogEntry(text); }

// Code 0 is the one success text and has no leading colon. The -1 that stands for a call that
// raised, or for a code that is no number, ends in the default text.
QString describe(qint64 code) {
    switch (code) {
    case 0: return QStringLiteral("Ok");
    case 1: return QStringLiteral(":USB Write Error");
    case 3: return QStringLiteral(":Open USB Timeout");
    case 100: return QStringLiteral(":Timeout");
    case 101: return QStringLiteral(":Invalid data length");
    case 102: return QStringLiteral(":Invalid MasterTransmit answer");
    case 103: return QStringLiteral(":Invalid Channel");
    case 104: return QStringLiteral(":Invalid LIN mode");
    case 105: return QStringLiteral(":Invalid CheckSum");
    case 106: return QStringLiteral(":Invalid LIN ID");
    case 107: return QStringLiteral(":Invalid parameter value for LIN baudrate");
    case 108: return QStringLiteral(":Invalid parameter value for I2C speed");
    case 109: return QStringLiteral(":Invalid parameter value for the address");
    case 110: return QStringLiteral(":Invalid parameter value for Vmax");
    case 111: return QStringLiteral(":Invalid parameter value for Vmin");
    case 112: return QStringLiteral(":Invalid parameter combination for Vmax");
    case 113: return QStringLiteral(":Invalid parameter combination for Vmin");
    case 114: return QStringLiteral(":Invalid parameter value for StepMode");
    case 115: return QStringLiteral(":Invalid parameter value for Shaft");
    case 116: return QStringLiteral(":Invalid parameter value for SPCM");
    case 117: return QStringLiteral(":Invalid parameter value for Acc. Divider");
    case 201: case 202: case 203: case 204: case 205: case 206: case 207:
        return QStringLiteral(":Could not convert given parameter");
    case 250: return QStringLiteral(":Invalid message header");
    case 300: return QStringLiteral(":Receive timeout");
    case 301: return QStringLiteral(":Received extra data");
    case 302: return QStringLiteral(":Error in LiN/I2C readback");
    default: return QStringLiteral(":Unknown error code");
    }
}

// A tagged value as a whole number; values that do not read as one count as
// `fallback` (the members that use it skip errors).
qint64 num(const QVariant &v, qint64 fallback = 0) {
    try {
        return kx::toLong(v);
    } catch (const kx::Error &) {
        return fallback;
    }
}

QString textOf(const QVariant &v) { return v.toString(); }

// A value as hex brought to `digits` with leading zeros; a longer form keeps its last digits.
QString hexField(const QVariant &v, int digits) {
    // The 32-bit cast turns a negative number into its two's complement form before the digits are
    // cut: with two digits, 10 gives "0A" and -1 gives "FF", the end of "FFFFFFFF".
    const qint64 n = num(v);
    return UtiLib::PadL(QString::number(quint32(n), 16).toUpper(), digits, QStringLiteral("0"));
}

// The box's error for a failed HID step: a transmit's reply that never came is
// a plain time-out, a receive's is a receive time-out.
int transmitCode(int hidCode) {
    return hidCode == UsbHid::Transfer_ReceiveTimeout ? UsbHid::Transfer_Timeout : hidCode;
}

} // namespace

clsRizIra::clsRizIra(QObject *parent) : QObject(parent) {}

// The box owns both the window and the server object. Either may still be null here, depending on
// which back end Init reached, and deleting null does nothing.
clsRizIra::~clsRizIra() {
    delete m_setupForm.data();
    delete m_serverObject;
}


// Null when there is no server object. The callers test for that and skip the call, so an m_result
// preset to -1 stays and is reported as a failure.
VoradIradiriServer *clsRizIra::server() const { return qobject_cast<VoradIradiriServer *>(m_serverObject); }

QObject *clsRizIra::VoradIradiriler() const { return m_serverObject; }

// Both arguments are in twips. Each move changes one coordinate and keeps the other, so a Leftt
// that does not convert raises an error after Top has already taken effect.
void clsRizIra::SetPosition(const QVariant &Top, const QVariant &Leftt) {
    if (!m_setupForm)
        return;
    m_setupForm->move(m_setupForm->x(), kx::twipsToPixels(kx::toLong(Top)));
    m_setupForm->move(kx::twipsToPixels(kx::toLong(Leftt)), m_setupForm->y());
}

void clsRizIra::Show() {
    if (m_setupForm)
        m_setupForm->show();
}

void clsRizIra::Hide() {
    if (m_setupForm)
        m_setupForm->hide();
}

// Empty when m_controller is -1, the state after a box was looked for over HID and not found.
QString clsRizIra::ControllerStr() const {
    if (m_controller == RizIra_Controller_ZephVoradIradirilerEXE)
        return QStringLiteral("ZephVoradIradiriler.EXE");
    if (m_controller == RizIra_Controller_HID)
        return QStringLiteral("HID");
    return QString();
}

void clsRizIra::RizIraEvent(eRizIraEvents Udalost) { emit eventRizIra(Udalost); }

// Decodes the flag bits: 4 is INH low, 2 is slave mode, 1 is the I2C channel. Flags of 5 thus read
// as low, Master, I2C. Flags that are not a number count as 0, giving high, Master, LiN, while
// RawValue keeps the value as it came.
RizIraStatus clsRizIra::MakeStatusRecord(const QVariant &v, const QVariant &f, const QVariant &l,
                                         const QVariant &i) const {
    const qint64 flags = num(f);
    RizIraStatus s;
    s.Version = {QStringLiteral("Version"), v};
    s.Flags.RawValue = {QStringLiteral("Flags"), f};
    s.Flags.LiN_INH = {QStringLiteral("LiN INH"), (flags & 4) ? QStringLiteral("low") : QStringLiteral("high")};
    s.Flags.LiN_mode = {QStringLiteral("LiN Mode"), (flags & 2) ? QStringLiteral("Slave") : QStringLiteral("Master")};
    s.Flags.Channel = {QStringLiteral("Channel"), (flags & 1) ? QStringLiteral("I2C") : QStringLiteral("LiN")};
    s.LinRate = {QStringLiteral("LiN_rate"), l};
    s.I2Crate = {QStringLiteral("I2C_rate"), i};
    return s;
}

// Builds the record and, for a code other than 0, logs it at once; callers that then use logError
// add a second entry with their own context. A code that does not read as a number counts as -1
// and therefore as a failure.
RizIraError clsRizIra::MakeErrorRecord(const QVariant &code) const {
    RizIraError e;
    e.Code = code;
    const qint64 c = num(code, -1);
    e.Description = describe(c);
    if (c != 0)
        log(ListErr(e).toString());
    return e;
}

// Has to follow each change of m_result, because the success tests and logError read m_error and
// not m_result.
void clsRizIra::buildError() { m_error = MakeErrorRecord(m_result); }

void clsRizIra::logError(const QString &head) {
    log(head + kCrLf + kServerError + kCrLf + ListErr(m_error).toString());
}

// The version, flags and two rates take one line each, with the decoded flags behind the raw
// value, as in "Flags = 5: LiN INH=low, LiN Mode=Master, Channel=I2C".
QString clsRizIra::ListStatus(const RizIraStatus &S) const {
    auto item = [](const RizIraStatusItem &it, const QString &sep) {
        return textOf(it.Name) + sep + textOf(it.Value);
    };
    return item(S.Version, QStringLiteral(" = ")) + kCrLf + item(S.Flags.RawValue, QStringLiteral(" = ")) +
           QStringLiteral(": ") + item(S.Flags.LiN_INH, QStringLiteral("=")) + QStringLiteral(", ") +
           item(S.Flags.LiN_mode, QStringLiteral("=")) + QStringLiteral(", ") +
           item(S.Flags.Channel, QStringLiteral("=")) + kCrLf + item(S.LinRate, QStringLiteral(" = ")) + kCrLf +
           item(S.I2Crate, QStringLiteral(" = ")) + kCrLf;
}

// The text already ends with a line break, so log entries built from it need none of their own.
QVariant clsRizIra::ListErr(const RizIraError &E) const {
    return QStringLiteral("RizIra error:") + textOf(E.Code) + QStringLiteral(" ") + textOf(E.Description) + kCrLf;
}

// ---- Initialisation ---------------------------------------------------------

void clsRizIra::Init() {
    bool ok = false;
    try {
        // An existing server object is kept, so a repeated Init selects the server back end again
        // without creating a second object.
        if (!m_serverObject) {
            // The smart pointer keeps hold of the object until its type is checked: one of the
            // wrong type is destroyed when the error leaves this block, and release hands a good
            // one to m_serverObject.
            std::unique_ptr<QObject> obj = kx::createServerObject(kx::kVoradIradiriProgId);
            if (!qobject_cast<VoradIradiriServer *>(obj.get()))
                throw kx::Error(13, kx::Error::runtimeDescription(13), kx::kVoradIradiriProgId);
            m_serverObject = obj.release();
        }
        m_controller = RizIra_Controller_ZephVoradIradirilerEXE;
        ok = true;
    } catch (const std::exception &) {
        // No usable motor-controller server: the HID road below is taken instead.
    }
    if (ok) {
        // The server road ends here without creating a set-up window. While there is none, Show,
        // Hide and SetPosition do nothing.
        emit eventRizIra(RizIraEvent_ZephMororControllerEXE_Present);
        return;
    }
    // Sent before the HID search, so listeners get this event first and then the one for the HID
    // outcome. Error 1002 from InitHID passes through to the caller of Init.
    emit eventRizIra(RizIraEvent_ZephVoradIradirilerEXE_NotPresent);
    InitHID();
}

void clsRizIra::InitHID() {
    try {
        // Created before the box is looked for, so the window exists even when the search ends in
        // error 1002. A later call uses the same window again.
        if (!m_setupForm) {
            m_setupForm = kx::rizirasetup::create();
        }
        if (!UsbHid::FindRizIraDevice()) {
            emit eventRizIra(RizIraEvent_HID_NotPresent);
            // -1 matches neither back end, so frame calls made after this send nothing and report
            // a failure. Of the methods here, Init and InitHID are the ones that select a back end
            // again.
            m_controller = -1;
            throw kx::Error(1002, QStringLiteral("Application-defined or object-defined error"),
                            QStringLiteral("clsRizIra.InitHID"));
        }
        UsbHid::HookDeviceChange(m_setupForm.data());
        m_controller = RizIra_Controller_HID;
        const QStringList t = UsbHid::HidGetStatus();
        // A status list with fewer than six entries yields empty texts for the absent ones instead
        // of an index out of range.
        auto at = [&](int i) { return i < t.size() ? t.at(i) : QString(); };
        log(QStringLiteral("RizIra reached via USB HID unterface reports:") + kCrLf +
            QStringLiteral("Firmware version: ") + at(0) + kCrLf + QStringLiteral("Statusflag      : ") + at(1) +
            kCrLf + QStringLiteral("Statusflag      : ") + at(2) + kCrLf + QStringLiteral("Statusflag      : ") +
            at(3) + kCrLf + QStringLiteral("LIN Baudrate    : ") + at(4) + kCrLf +
            QStringLiteral("I2C bitrate     : ") + at(5) + kCrLf);
        // Looks for the box once more and raises 1002 itself if it has gone since the check above;
        // the handler below passes that on as well.
        RefreshSetupForm();
        emit eventRizIra(RizIraEvent_HID_Present);
    } catch (const kx::Error &e) {
        // Error 1002 tells the caller that there is no box. Other library errors end the set-up
        // quietly, and m_controller stays on HID if it was set by then.
        if (e.number() == 1002)
            throw;
    }
}

// Besides updating the window, this checks that the box is still there: a lost box raises 1002,
// which setChannel, setLinRate and setI2CSpeed pass on and SelectChannel swallows.
void clsRizIra::RefreshSetupForm() {
    // On the server back end the server owns the box: there is no set-up window
    // to refresh, and the box need not be visible over HID.
    if (m_controller == RizIra_Controller_ZephVoradIradirilerEXE)
        return;
    if (!UsbHid::FindRizIraDevice()) {
        // The event, the reset of m_controller and the "NONE" text come before the throw, so the
        // object is already in its no-box state when a caller handles the error.
        emit eventRizIra(RizIraEvent_HID_NotPresent);
        m_controller = -1;
        if (m_setupForm)
            kx::rizirasetup::setPortText(m_setupForm, QStringLiteral("NONE"));
        throw kx::Error(1002, QStringLiteral("Application-defined or object-defined error"),
                        QStringLiteral("clsRizIra.RefreshSetupForm"));
    }
    if (m_setupForm)
        kx::rizirasetup::setPortText(m_setupForm, QStringLiteral("USB"));
    const QStringList t = UsbHid::HidGetStatus();
    // The window has six status texts, in the order of the status list. A shorter list leaves the
    // remaining texts as they were.
    if (m_setupForm)
        for (int i = 0; i < 6 && i < t.size(); ++i)
            kx::rizirasetup::setStatusText(m_setupForm, i, t.at(i));
}

// ---- Channel and speeds -----------------------------------------------------

void clsRizIra::setChannel(EnumRizIraChannels channel) {
    // HidTransmitFrame and HidReceiveFrame choose their report layout by m_channel, and
    // SelectChannel does not set it, so it is set here along with the switch of the box.
    m_channel = channel;
    SelectChannel(channel);
    // SelectChannel swallows the error for a lost box in its own refresh; this second refresh lets
    // error 1002 reach the caller.
    RefreshSetupForm();
}

// Selects the channel and then, if a speed is given, sets it, even when the selection failed. Each
// step is logged separately, and m_error ends up describing the last step that ran.
void clsRizIra::SelectChannel(EnumRizIraChannels Channel, const QVariant &Speed) {
    const QString name = Channel == RizIra_channel_LiN ? QStringLiteral("LiN") : QStringLiteral("I2C");
    m_result = -1;
    try {
        if (m_controller == RizIra_Controller_ZephVoradIradirilerEXE) {
            qint32 ch = qint32(Channel);
            if (auto *srv = server())
                srv->Rizira_Select_Channel(ch, m_result);
        } else if (m_controller == RizIra_Controller_HID) {
            // Cleared first, so that the code read after the call belongs to this transfer and not
            // to an earlier one. The other HID operations follow the same order.
            UsbHid::ClearTransferCode();
            UsbHid::HidSelectChannel(name);
            m_result = UsbHid::LastTransferCode();
        }
    } catch (const std::exception &) {
        // The outcome is m_result (-1 when the call raised), reported by buildError.
    }
    buildError();
    if (num(m_error.Code, -1) == 0)
        log(QStringLiteral("RizIra USB->") + name + QStringLiteral(" channel selected"));
    else
        logError(QStringLiteral("RizIra.Rizira_Select_Channel(") + name + QStringLiteral(")"));

    // An invalid variant means that no speed was given, and the box keeps the one it has.
    if (Speed.isValid()) {
        // The speed belongs to the channel just selected.
        try {
            if (m_controller == RizIra_Controller_ZephVoradIradirilerEXE) {
                if (auto *srv = server()) {
                    if (Channel == RizIra_channel_LiN)
                        srv->Rizira_Set_LIN_Baudrate(Speed, m_result);
                    else
                        srv->Rizira_Set_I2C_Speed(Speed, m_result);
                }
            } else if (m_controller == RizIra_Controller_HID) {
                qint32 sp = kx::toLong(Speed);
                UsbHid::ClearTransferCode();
                UsbHid::SetSpeed(name, sp);
                m_result = UsbHid::LastTransferCode();
            }
        } catch (const std::exception &) {
            // The outcome is m_result (-1 when the call raised), reported by buildError.
        }
        buildError();
        if (num(m_error.Code, -1) == 0)
            log(QStringLiteral("RizIra USB->LiN/I2C speed set to ") + Speed.toString());
        else
            logError(QStringLiteral("RizIra.Rizira_speed(") + Speed.toString() + QStringLiteral(")"));
    }
    try {
        RefreshSetupForm();
    } catch (const std::exception &) {
        // A box gone from HID has raised its event; the speed's outcome is logged above.
    }
}

// Nothing is caught here, unlike in SelectChannel: a rate that does not convert, or an error
// raised by the server, reaches the caller before the outcome is logged. Error 1002 from the
// closing refresh comes after the log entry.
void clsRizIra::setLinRate(const QVariant &rate) {
    if (m_controller == RizIra_Controller_ZephVoradIradirilerEXE) {
        m_result = -1;
        if (auto *srv = server())
            srv->Rizira_Set_LIN_Baudrate(rate, m_result);
    } else if (m_controller == RizIra_Controller_HID) {
        qint32 r = kx::toLong(rate);
        UsbHid::ClearTransferCode();
        UsbHid::SetSpeed(QStringLiteral("LiN"), r);
        m_result = UsbHid::LastTransferCode();
    }
    buildError();
    if (num(m_error.Code, -1) != 0)
        logError(QStringLiteral("RUDEDU RizIra LiN rate set failed"));
    else
        log(QStringLiteral("RUDEDU RizIra LiN rate set to ") + rate.toString());
    RefreshSetupForm();
}

void clsRizIra::setI2CSpeed(const QVariant &speed) {
    // The copy is a non-const variable, so the call picks the other overload and does not recurse.
    // The value written back there goes into the copy, and the caller's speed stays unchanged.
    QVariant copy = speed;
    setI2CSpeed(copy);
}

void clsRizIra::setI2CSpeed(QVariant &speed) {
    if (m_controller == RizIra_Controller_ZephVoradIradirilerEXE) {
        m_result = -1;
        if (auto *srv = server())
            srv->Rizira_Set_I2C_Speed(speed, m_result);
    } else if (m_controller == RizIra_Controller_HID) {
        // The speed is read from its text through XValEng, where setLinRate converts the value
        // directly.
        qint32 sp = kx::toLong(double(UtiLib::XValEng(speed.toString())));
        UsbHid::ClearTransferCode();
        UsbHid::SetSpeed(QStringLiteral("I2C"), sp);
        // On the HID road the caller gets back the whole number used for the transfer in place of
        // what it passed in.
        speed = QVariant(sp);
        m_result = UsbHid::LastTransferCode();
    }
    buildError();
    if (num(m_error.Code, -1) != 0)
        log(kServerError + kCrLf + ListErr(m_error).toString());
    RefreshSetupForm();
}

// ---- Status -------------------------------------------------------------------

QVariant clsRizIra::GetStatus(RizIraStatus &Status) {
    // Server errors numbered 1000 to 1999 are box errors: they are logged and the
    // status read goes on; any other error ends it with a message box.
    bool abandoned = false;
    // Runs one step of the read. Once a step has ended in a message box, abandoned makes the
    // remaining steps return at once; a logged box error lets the next step run.
    auto guarded = [&](auto &&step) {
        if (abandoned)
            return;
        try {
            step();
        } catch (const kx::Error &e) {
            // The last three digits are the box's own code: error 1105 is logged as 105, the
            // checksum error.
            if (e.number() >= 1000 && e.number() <= 1999) {
                MakeErrorRecord(qint64(e.number() % 1000));   // logs it; Error stays
            } else {
                kx::prompter().msgBox(QStringLiteral("%1:%2").arg(e.number()).arg(e.description()), kx::vbOKOnly,
                                      QStringLiteral("clsRizIra.Init()"));
                abandoned = true;
            }
        } catch (const std::exception &e) {
            kx::prompter().msgBox(QString::fromLocal8Bit(e.what()), kx::vbOKOnly, QStringLiteral("clsRizIra.Init()"));
            abandoned = true;
        }
    };

    guarded([&] {
        // Init can fall back to HID or find no box, which changes m_controller, so the steps below
        // test it again.
        if (!m_serverObject && m_controller == RizIra_Controller_ZephVoradIradirilerEXE)
            Init();
    });
    // Set after the possible Init and before both back ends: if neither of them runs, the read
    // counts as failed.
    m_result = -1;
    guarded([&] {
        if (m_controller == RizIra_Controller_ZephVoradIradirilerEXE) {
            if (auto *srv = server())
                srv->RizIra_Get_Status(m_statusValues[0], m_statusValues[1], m_statusValues[2], m_statusValues[3],
                                       m_result);
        }
    });
    guarded([&] {
        if (m_controller != RizIra_Controller_HID)
            return;
        UsbHid::ClearTransferCode();
        const QStringList t = UsbHid::HidGetStatus();
        auto at = [&](int i) { return i < t.size() ? t.at(i) : QString(); };
        const double v = UtiLib::XValEng(at(0));
        const qint64 a = kx::toLong(16.0 * v);
        const qint64 b = kx::toLong(100.0 * v);
        m_statusValues[0] = qint32(a / 100 + b % 100);
        // Rebuilds the bits that MakeStatusRecord decodes. The texts must match exactly; "LIN INH
        // low" together with "I2C Selected" gives 4 + 1 = 5, and any other text leaves its bit at
        // 0.
        int flags = 0;
        if (at(1) == QLatin1String("LIN INH low"))
            flags += 4;
        if (at(2) == QLatin1String("LIN Slave"))
            flags += 2;
        if (at(3) == QLatin1String("I2C Selected"))
            flags += 1;
        m_statusValues[1] = flags;
        m_statusValues[2] = double(UtiLib::XValEng(at(4)));
        m_statusValues[3] = double(UtiLib::XValEng(at(5)));
        m_result = transmitCode(UsbHid::LastTransferCode());
    });
    // Leaves before the caller's Status, m_status and m_error are written, so they keep their
    // earlier contents.
    if (abandoned)
        return QVariant();

    // The record is filled even when the read failed, from whatever m_statusValues holds at that
    // point. The caller has to look at m_error, not at Status, to learn the outcome.
    m_status = MakeStatusRecord(m_statusValues[0], m_statusValues[1], m_statusValues[2], m_statusValues[3]);
    Status = m_status;
    buildError();
    if (num(m_error.Code, -1) == 0)
        log(QStringLiteral("RUDEDU RizIra USB->LiN/I2C module is present.") + kCrLf + ListStatus(m_status));
    else
        logError(QStringLiteral("RUDEDU RizIra USB->LiN/I2C module is NOT present!"));
    // The returned variant is invalid on success and failure alike; the result travels through
    // Status and m_error.
    return QVariant();
}

// ---- Frames -------------------------------------------------------------------

QString clsRizIra::JoinFrameBytes() const {
    // Lists the whole slot array, unused entries included, and leaves a comma after the last one.
    // MasterTransmit uses it for its error entry.
    QString t;
    for (const QVariant &v : m_slots)
        t += v.toString() + QStringLiteral(",");
    return t;
}

// lastSlot is included and counts from 0: with 2 and slots 10, 1, 255 the text is "0A 01 FF ". A
// higher index stops at the tenth slot, and a negative one gives an empty text.
QString clsRizIra::FrameAnswerText(int lastSlot) const {
    QString t;
    for (int i = 0; i <= lastSlot && i < 10; ++i)
        t += hexField(m_slots[i], 2) + QStringLiteral(" ");
    return t;
}

void clsRizIra::loadSlots(const QByteArray &bytes) {
    // Cleared first, so that a short frame leaves no bytes of the previous one behind. Bytes after
    // the tenth are ignored.
    for (QVariant &s : m_slots)
        s = 0;
    for (int i = 0; i < bytes.size() && i < 10; ++i)
        m_slots[i] = int(quint8(bytes.at(i)));
}

// Sends one frame and reports through m_error and the log. The server gets the slots and the index
// of the last element; the HID road builds its report from Data directly.
void clsRizIra::MasterTransmit(const QByteArray &Data, qint16 CheckSum) {
    loadSlots(Data);
    m_result = -1;
    qint16 mode = 1;
    // A checksum of 0 or more selects mode 2 and goes into the last slot, replacing a tenth data
    // byte. A negative one means none was given. This has to come after loadSlots, which would
    // overwrite the slot.
    if (CheckSum >= 0) {
        m_slots[9] = int(CheckSum);
        mode = 2;
    }
    try {
        if (m_controller == RizIra_Controller_ZephVoradIradirilerEXE) {
            if (auto *srv = server())
                srv->Rizira_Transmit_Frame_Raw(mode, qint32(Data.size()) - 1, m_slots, m_result);
        } else if (m_controller == RizIra_Controller_HID) {
            m_result = HidTransmitFrame(Data, CheckSum, 0);
        }
    } catch (const std::exception &) {
        // The outcome is m_result (-1 when the call raised), reported by buildError.
    }
    buildError();
    if (num(m_error.Code, -1) != 0)
        logError(QStringLiteral("RizIra.MasterTransmit.Rizira_Transmit_Frame_Raw(") + JoinFrameBytes() +
                 QStringLiteral(",") + m_error.Code.toString() + QStringLiteral(")"));
}

void clsRizIra::MasterTransmitI2C(quint8 Adr, QByteArray &Data, qint16 CheckSum) {
    // Changes the caller's array: the address stays in front after the call, so sending the same
    // array again would put a second address before the first.
    Data.prepend(char(Adr));
    MasterTransmit(Data, CheckSum);
}

// Builds and sends one transmit report and returns its code without touching m_result. On I2C,
// Data starts with the address, and length is the number of bytes to send after it, with 0 meaning
// the whole rest.
int clsRizIra::HidTransmitFrame(const QByteArray &Data, qint16 CheckSum, int length) {
    if (!UsbHid::IsRizIraConnected())
        return UsbHid::Transfer_NoBox;
    QByteArray cmd;
    if (m_channel == RizIra_channel_LiN) {
        // The last element is the checksum slot; the frame is the elements before it.
        if (Data.size() - 1 < LinFrame::kBoxShortestFrame) {
            kx::prompter().msgBox(RizIraShortFrameText(), kx::vbOKOnly | kx::vbCritical, RizIraShortFrameTitle());
            // The message box is the whole report of this case: Ok keeps MasterTransmit from
            // logging an error, though no frame was sent.
            return UsbHid::Transfer_Ok;
        }
        // 16 command bytes hold at most 12 frame elements before the checksum.
        if (Data.size() > 13)
            return 101;
        // The count leaves out the checksum slot and two more elements, so Data with 11 elements
        // gives 8. The elements before the checksum start at byte 3.
        cmd = UsbHid::BoxCommand(16, 0x10, quint8(Data.size() - 3));
        for (int i = 0; i < Data.size() - 1; ++i)
            cmd[3 + i] = Data.at(i);
        // The last element of Data is not sent; its place takes the low byte of CheckSum, or 0
        // when that is negative. With the longest Data, 13 elements, this is byte 15, the last of
        // the command.
        cmd[3 + Data.size() - 1] = char(CheckSum >= 0 ? (CheckSum & 0xFF) : 0);
    } else {
        const int n = length != 0 ? length : int(Data.size()) - 1;
        // An empty Data gives -1 and is refused before its address is read. Eight bytes is the
        // limit because they fill bytes 5 to 12 of the 13-byte command; 0 sends the address alone.
        if (n < 0 || n > 8 || n > Data.size() - 1)
            return 101;
        cmd = UsbHid::BoxCommand(13, 0x10, quint8(n));
        cmd[4] = Data.at(0);
        for (int i = 0; i < n; ++i)
            cmd[5 + i] = Data.at(1 + i);
    }
    UsbHid::ClearTransferCode();
    if (!UsbHid::WriteHidReport(cmd))
        return UsbHid::LastTransferCode();
    int code = UsbHid::Transfer_Ok;
    // The reply is read for its outcome alone, and its bytes are dropped.
    UsbHid::ReadHidReport(nullptr, &code);
    return transmitCode(code);
}

// Sends a read request and copies the reply into m_slots from slot 1 on, leaving slot 0 to the
// caller. On I2C, Query must start with the address.
int clsRizIra::HidReceiveFrame(int BytesExpected, const QByteArray &Query) {
    if (!UsbHid::IsRizIraConnected())
        return UsbHid::Transfer_NoBox;
    // The count travels as a single byte, so a larger value would be cut.
    if (BytesExpected < 0 || BytesExpected > 255)
        return 101;
    QByteArray cmd;
    int firstSlots = 0;  // answer slots the caller's text needs
    int maxSlots = 0;    // answer slots the reply may fill
    if (m_channel == RizIra_channel_LiN) {
        // 14 command bytes: header, count, at most ten query bytes, the closing 0.
        if (Query.size() > 10)
            return 101;
        cmd = UsbHid::BoxCommand(14, 0x11, quint8(BytesExpected));
        for (int i = 0; i < Query.size(); ++i)
            cmd[3 + i] = Query.at(i);
        // One more than the count, because MasterReceive prints slots 0 to count + 1: for 2 bytes
        // it needs reply slots 1 to 3.
        firstSlots = BytesExpected + 1;
        maxSlots = qMax(0, UsbHid::InputReportByteLength() / 2);
    } else {
        if (Query.isEmpty())
            return 101;
        // Bytes to send after the address first; a plain read sends none.
        const int toSend = int(Query.size()) - 1 - BytesExpected;
        // A Query of 4 elements with 2 bytes expected gives 1, so the address and one byte are
        // written before the read. A failed write ends the call, and no read is requested.
        if (toSend > 0) {
            const int code = HidTransmitFrame(Query, 0, toSend);
            if (code != UsbHid::Transfer_Ok)
                return code;
        }
        cmd = UsbHid::BoxCommand(13, 0x11, quint8(BytesExpected));
        cmd[4] = Query.at(0);
        // MasterReceiveI2C prints up to slot count, so the reply has to fill exactly that many
        // slots here, one fewer than on LIN.
        firstSlots = BytesExpected;
        maxSlots = BytesExpected + 1;
    }
    UsbHid::ClearTransferCode();
    if (!UsbHid::WriteHidReport(cmd))
        return UsbHid::LastTransferCode();
    int got = 0;
    int code = UsbHid::Transfer_Ok;
    const QByteArray reply = UsbHid::ReadHidReport(&got, &code);
    // Returns before a slot is written, so after a failed read the slots still hold the query.
    if (code != UsbHid::Transfer_Ok)
        return code;
    // Only bytes the box actually sent are copied.
    for (int k = 0; k < maxSlots && 1 + k <= 9 && 5 + k < got; ++k)
        m_slots[1 + k] = QString::number(quint8(reply.at(5 + k)));
    // Slot 9 is the last one, so more than nine is never demanded. For 2 bytes on LIN, needed is 3
    // and the reply must have at least 8 bytes, as its data starts at byte 5. A shorter reply
    // returns 101 with its bytes already copied.
    const int needed = qMin(firstSlots, 9);
    if (got < 5 + needed)
        return 101;
    return UsbHid::Transfer_Ok;
}

// Query fills the slots from 0, and the reply overwrites them from slot 1 on the HID road. Returns
// the slots as hex text, or an empty string after a failure.
QString clsRizIra::MasterReceive(const QVariant &TimeoutMS, const QVariant &BytesExpected, const QVariantList &Query) {
    for (QVariant &s : m_slots)
        s = 0;
    for (int i = 0; i < Query.size() && i < 10; ++i)
        m_slots[i] = Query.at(i);
    m_result = -1;
    // Filled by the server on its road; over HID it is simply the number of bytes asked for.
    QVariant count;
    try {
        if (m_controller == RizIra_Controller_ZephVoradIradirilerEXE) {
            if (auto *srv = server())
                srv->Rizira_Receive_Frame_Raw(TimeoutMS, BytesExpected, QVariant(125), count, m_slots, m_result);
        } else if (m_controller == RizIra_Controller_HID) {
            QByteArray q;
            for (const QVariant &v : Query)
                q.append(char(num(v) & 0xFF));
            count = BytesExpected;
            m_result = HidReceiveFrame(int(num(BytesExpected)), q);
        }
    } catch (const std::exception &) {
        // The outcome is m_result (-1 when the call raised), reported by buildError.
    }
    buildError();
    const qint64 code = num(m_error.Code, -1);
    // Code 301, extra data received, still brings a usable answer, so the text is returned,
    // although buildError has logged the code. A count of 2 prints four slots, 0 to 3.
    if (code == 0 || code == 301)
        return FrameAnswerText(int(num(count)) + 1);
    logError(QStringLiteral("RizIra.MasterReceive.Rizira_Receive_Frame_Raw()"));
    return QString();
}

// Frame carries the query in and, over HID, the answer out. The address goes into a copy, so the
// caller's array is not changed by a read that fails.
QString clsRizIra::MasterReceiveI2C(quint8 Adr, const QVariant &TimeoutMS, const QVariant &BytesExpected,
                                    QByteArray &Frame) {
    loadSlots(Frame);
    QByteArray copy = Frame;
    m_result = -1;
    QVariant count = BytesExpected;
    bool hid = false;
    try {
        if (m_controller == RizIra_Controller_ZephVoradIradirilerEXE) {
            if (auto *srv = server())
                srv->Rizira_Receive_Frame_Raw(TimeoutMS, BytesExpected, QVariant(int(Adr)), count, m_slots,
                                              m_result);
        } else if (m_controller == RizIra_Controller_HID) {
            hid = true;
            // The address needs an element 0 to go into, and HidReceiveFrame refuses an empty I2C
            // query.
            if (copy.isEmpty())
                copy.resize(1);
            copy[0] = char(Adr);
            m_result = HidReceiveFrame(int(num(BytesExpected)), copy);
        }
    } catch (const std::exception &) {
        // The outcome is m_result (-1 when the call raised), reported by buildError.
    }
    buildError();
    const qint64 code = num(m_error.Code, -1);
    if (code == 0 || code == 301) {
        // Frame keeps its length and its first element. Slots the reply did not reach still hold
        // what loadSlots put there, so copying them back changes nothing. On the server road Frame
        // is left as passed.
        if (hid)
            for (int i = 1; i <= 9 && i < Frame.size(); ++i)
                Frame[i] = char(num(m_slots[i]) & 0xFF);
        // The text covers slots 0 to count. Over HID, slot 0 still holds Frame's own first
        // element, not the address.
        return FrameAnswerText(int(num(count)));
    }
    logError(QStringLiteral("RizIra.MasterReceive.Rizira_Receive_Frame_Raw()"));
    return QString();
}

// ---- Full status --------------------------------------------------------------

bool clsRizIra::fetchFullStatus(qint16 Adr, bool second) {
    // Over HID no call is made, so this -1 stays and the method returns false.
    m_result = -1;
    try {
        if (auto *srv = m_controller == RizIra_Controller_ZephVoradIradirilerEXE ? server() : nullptr) {
            // The mask keeps the low six bits of the address: 100 becomes 36.
            if (second)
                srv->GetFullStatus2(qint16(Adr & 63), m_fullStatus, m_result);
            else
                srv->GetFullStatus1(qint16(Adr & 63), m_fullStatus, m_result);
        }
    } catch (const std::exception &) {
        // The outcome is m_result (-1 when the call raised), reported by buildError.
    }
    buildError();
    // Only the server can ask the chip; without its answer there is no status to show.
    if (num(m_error.Code, -1) == 0)
        return true;
    log(QStringLiteral("RizIra.M80x_GetFullStatus%1: no full status (it needs the motor-controller server)")
            .arg(second ? QStringLiteral("2") : QString()));
    return false;
}

// Gives the whole array as two-digit hex fields, or an empty string when the status could not be
// fetched.
QVariant clsRizIra::M80x_GetFullStatus(qint16 Adr) {
    if (!fetchFullStatus(Adr, false))
        return QString();
    QString t;
    for (const QVariant &v : m_fullStatus)
        t += hexField(v, 2) + QStringLiteral(" ");
    return t;
}

// Uses the first three entries of the same array, so it replaces values left there by the other
// full-status call. The fields have four digits: 4660 prints as "1234".
QVariant clsRizIra::M80x_GetFullStatus2(qint16 Adr) {
    if (!fetchFullStatus(Adr, true))
        return QString();
    QString t;
    for (int i = 0; i < 3; ++i)
        t += hexField(m_fullStatus[i], 4) + QStringLiteral(" ");
    return t;
}

// The number 3 is written out in the text below, so a change of the constant stops the build until
// the text is changed with it.
static_assert(LinFrame::kBoxShortestFrame == 3, "the box's message names the shortest frame it sends");
QString RizIraShortFrameText() { return QStringLiteral("Data should be at least 3 bytes!"); }
QString RizIraShortFrameTitle() { return QStringLiteral("Too few data bytes!"); }

// ---- The library-wide box -----------------------------------------------------

namespace {
// Returns a reference to the pointer, so that GetSharedRizIra and resetSharedRizIra can set it and
// not merely read it.
clsRizIra *&sharedSlot() {
    static clsRizIra *box = nullptr;
    return box;
}
} // namespace

clsRizIra *GetSharedRizIra() {
    clsRizIra *&box = sharedSlot();
    if (!box) {
        // No receiver can be connected to the new object yet, so the events of this first Init go
        // unheard; ControllerStr tells its outcome afterwards.
        box = new clsRizIra(nullptr);
        box->Init();
    }
    return box;
}

namespace kx::internal {
clsRizIra *sharedRizIraIfAny() { return sharedSlot(); }
// Clearing the pointer makes the next GetSharedRizIra create and initialise a new box. Pointers
// handed out earlier are invalid after this call.
void resetSharedRizIra() {
    clsRizIra *&box = sharedSlot();
    delete box;
    box = nullptr;
}
} // namespace kx::internal

// The utility object hands out the library-wide box.
clsRizIra *clskxUtiLib::RizIra() const { return GetSharedRizIra(); }
