/*
 * Finds one USB box by its vendor and product id, sends it short command reports, reads its
 * replies and logs the traffic. All functions share one module-wide state object, reached through
 * st(). A command goes from a builder such as SetSpeed through a connection check to
 * WriteHidReport; HidGetStatus then fetches the answer with ReadHidReport. FindRizIraDevice has to
 * succeed first, because SetSpeed, HidSelectChannel and HidGetStatus send nothing while connected
 * is false. After HookDeviceChange, plug events lead to DeviceChangeWindowProc, which searches
 * again and restores the remembered speeds. Nothing here locks, so calls belong on one thread.
 */
#include "ports/hid/UsbHid.h"

#include "clsRizIra.h"
#include "core/services/GlobalLogEntry.h"
#include "kxLineListModel.h"
#include "kxClock.h"
#include "kxControls.h"
#include "kxError.h"
#include "kxPrompter.h"
#include "kxTwips.h"
#include "ports/rizira/RizIraShared.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstring>

namespace UsbHid {

namespace {

// Keeps the hidden traffic list from growing without end in a long session.
constexpr int kTrafficCap = 20000;
// Report length used when the device does not tell its own.
constexpr int kDefaultReportLength = 18;

struct ModuleState {
    std::function<std::unique_ptr<kx::hid::Backend>()> factory;
    std::unique_ptr<kx::hid::Backend> backend;
    // Declared after backend so that it is destroyed before it: with hidapi, the device's
    // hid_close then runs ahead of the back end's hid_exit.
    std::unique_ptr<kx::hid::Device> device;
    QString devicePath;
    // Means the box is believed present, not that it is open. closeDevice leaves it alone, and
    // WriteHidReport relies on that to reopen a closed box.
    bool connected = false;
    int inLen = 0;
    int outLen = 0;
    int featLen = 0;
    // Data part of the output report, without the id byte. It lives on between writes, and each
    // command overwrites only as many leading bytes as it has.
    QByteArray outData = QByteArray(OutputReportDataSize, '\0');
    qint32 i2cSpeed = 0;
    qint32 linRate = 0;
    QString channelText;
    QString firmwareText;
    QPointer<QWidget> hooked;
    // Kept apart from hooked, because a QPointer turns null when its window is destroyed, and a
    // null window may be hooked too; the watch still runs in both cases.
    bool hookedAny = false;
    bool inRescan = false;
    bool rescanPending = false;
    bool rescanPendingNodes = false;
    // Holds the first failure since ClearTransferCode; later ones do not replace it.
    int transferCode = Transfer_Ok;
    // Empty means the last call succeeded; LogHidApiResult prints it on that understanding.
    QString lastApiError;
    // A box that was found but could not be opened, and the system's reason.
    QString refusedPath;
    QString refusedError;
    QPointer<QWidget> form1;
    QPointer<kx::LineListModel> traffic;
};

// A function-local static, so the state is built on first use and does not depend on the order in
// which other static objects are set up.
ModuleState &st() {
    static ModuleState s;
    return s;
}

// The factory is asked only while there is no back end, so a factory set later takes effect after
// resetForTests has dropped the current one. It must not return null, as the result is
// dereferenced at once.
kx::hid::Backend &backend() {
    ModuleState &s = st();
    if (!s.backend)
        s.backend = s.factory ? s.factory() : kx::hid::createHidApiBackend();
    return *s.backend;
}

// Keeps the first failure, so a sequence of transfers reports what went wrong first. With a
// time-out followed by a write error, the time-out stays until ClearTransferCode.
void noteFailure(int code) {
    if (st().transferCode == Transfer_Ok)
        st().transferCode = code;
}

void log(const QString &text) { GlobalLogEntry(text); }

// Zero-pads to width, which keeps the bytes of a traffic line aligned: 10 with width 2 gives "0A",
// and with width 0 gives "A".
QString hex(qint64 v, int width = 0) {
    return QStringLiteral("%1").arg(v, width, 16, QLatin1Char('0')).toUpper();
}

// Builds the hidden form with its list on first use. The model is created with the form as parent
// and held by a QPointer, so once the form is deleted the next call builds both anew. The form is
// a widget, which ties this to the GUI thread.
kx::LineListModel &trafficModel() {
    ModuleState &s = st();
    if (!s.traffic) {
        auto *form = new QWidget(nullptr);
        form->setWindowTitle(QStringLiteral("Form1"));
        kx::markForm(form, QStringLiteral("Form1"));
        auto *lay = new QVBoxLayout(form);
        auto *view = new kx::LineListView(form);
        view->setObjectName(QStringLiteral("List1"));
        auto *model = new kx::LineListModel(form);
        model->setCap(kTrafficCap);
        view->setLineModel(model);
        view->setFollowNewest(false);
        lay->addWidget(view);
        form->resize(kx::twipsSize(6000, 4500));
        s.form1 = form;
        s.traffic = model;
    }
    return *s.traffic;
}

void addTraffic(const QString &line) { trafficModel().append(line); }

QString trafficLine(const QByteArray &report) {
    QString t;
    t.reserve(report.size() * 3);
    for (char c : report)
        t += QLatin1Char(' ') + hex(quint8(c), 2);
    return t;
}

// False while the box is connected; otherwise notes the failure, tells the user and returns true.
bool notConnected() {
    if (st().connected)
        return false;
    noteFailure(Transfer_NoBox);
    kx::prompter().msgBox(
        QStringLiteral("RizIra is not connected! Check if the RizIra is connected. If so, check if the LED "
                       "indicating the power is active. Reset RizIra (disconnect and reconnect USB-cable) if "
                       "needed. See manual for more information."),
        kx::vbOKOnly, QStringLiteral("RizIra not connected!"));
    return true;
}

// Clears the error before logging, so the close is recorded as a success. The connected flag is
// left to the callers: a deliberate close must not look like an unplugged box.
void closeDevice() {
    ModuleState &s = st();
    if (s.device) {
        s.device.reset();
        s.lastApiError.clear();
        LogHidApiResult(QStringLiteral("CloseHandle (HIDHandle)"));
    }
    s.devicePath.clear();
}

// Enumerates afresh on each call and also compares the ids, since another device may by now have
// been given the same path. With the hidapi back end this clears the back end's error text, so
// read lastError() beforehand.
bool stillPresent(const QString &path) {
    const auto list = backend().enumerate();
    for (const auto &d : list)
        if (d.path == path && d.vendorId == RizIraVendorId && d.productId == RizIraProductId)
            return true;
    return false;
}

// Tests hookedAny again, so that a notification delivered after UnhookDeviceChange does nothing.
void onWatchedChange() {
    // Stands in for the device-node change message to the hooked window.
    if (st().hookedAny)
        DeviceChangeWindowProc(true);
}

} // namespace

bool IsRizIraConnected() { return st().connected; }
int LastTransferCode() { return st().transferCode; }
void ClearTransferCode() { st().transferCode = Transfer_Ok; }

bool IsI2CChannelText(const QString &channel) { return channel.left(3) == QLatin1String("I2C"); }
// Accepts both spellings of the first three characters but is otherwise case-sensitive: "LIN
// Selected" matches, "lin" does not.
bool IsLinChannelText(const QString &channel) {
    const QString p = channel.left(3);
    return p == QLatin1String("LiN") || p == QLatin1String("LIN");
}

qint32 RememberedI2CSpeed() { return st().i2cSpeed; }
qint32 RememberedLinRate() { return st().linRate; }
QString ChannelText() { return st().channelText; }
QString FirmwareText() { return st().firmwareText; }
int InputReportByteLength() { return st().inLen; }
int OutputReportByteLength() { return st().outLen; }

void LogHidApiResult(const QString &apiName) {
    log(QString());
    log(apiName);
    const QString err = st().lastApiError;
    log(QStringLiteral("  Result = ") + (err.isEmpty() ? QStringLiteral("The operation completed successfully.") : err));
}

// Takes an errno value, as strerror does; a text of two characters or fewer counts as no text.
QString GetSystemErrorText(qint32 code) {
    const QString text = QString::fromLocal8Bit(std::strerror(code));
    return text.size() <= 2 ? QString() : text;
}

// Does nothing without an open device, which leaves the earlier lengths standing. An input or
// output length of 0 becomes 18, while a feature length of 0 stays 0 and means there is none.
void GetHidCapabilities() {
    ModuleState &s = st();
    if (!s.device)
        return;
    s.inLen = s.device->inputReportLength();
    s.outLen = s.device->outputReportLength();
    s.featLen = s.device->featureReportLength();
    // A length the device cannot mean (none, or beyond any report of the box)
    // is not trusted: every read allocates and logs a report of this length.
    const auto sane = [](int len) { return len > 0 && len <= kx::hid::kMaxReportLength; };
    if (!sane(s.inLen))
        s.inLen = kDefaultReportLength;
    if (!sane(s.outLen))
        s.outLen = kDefaultReportLength;
    if (!sane(s.featLen))
        s.featLen = 0;
    log(QStringLiteral("  Input Report Byte Length: %1").arg(s.inLen));
    log(QStringLiteral("  Output Report Byte Length: %1").arg(s.outLen));
    log(QStringLiteral("  Feature Report Byte Length: %1").arg(s.featLen));
}

// Returns true with an open device, either the one already held or the first matching one that
// opens. A false result does not reset connected, so a caller that wants the flag to follow must
// assign the result, as DeviceChangeWindowProc does.
bool FindRizIraDevice() {
    ModuleState &s = st();
    // An open box that is still enumerated stays as it is: rediscovering on every
    // channel or speed change would only reopen what is already open.
    if (s.device && stillPresent(s.devicePath)) {
        s.connected = true;
        return true;
    }
    const QList<kx::hid::DeviceInfo> list = backend().enumerate();
    s.lastApiError = backend().lastError();
    s.refusedPath.clear();
    s.refusedError.clear();
    LogHidApiResult(QStringLiteral("SetupDiDetClassDevs"));
    int index = 0;
    for (const auto &d : list) {
        log(QStringLiteral("  DeviceInfoSet for device #%1: ").arg(index++));
        log(QStringLiteral("  Device pathname: "));
        log(QStringLiteral("    ") + d.path);
        log(QStringLiteral("  Vendor ID: ") + hex(d.vendorId));
        log(QStringLiteral("  Product ID: ") + hex(d.productId));
        log(QStringLiteral("  Version Number: ") + hex(d.releaseNumber));
        if (d.vendorId != RizIraVendorId || d.productId != RizIraProductId)
            continue;
        log(QStringLiteral("  My device detected"));
        auto dev = backend().open(d.path);
        s.lastApiError = backend().lastError();
        LogHidApiResult(QStringLiteral("CreateFile"));
        // A box that refuses to open does not end the search, as a second one may still open. Its
        // path and reason are kept for MissingRizIraText; with several refusals the last one is
        // reported.
        if (!dev) {
            s.refusedPath = d.path;
            s.refusedError = s.lastApiError;
            continue;
        }
        // Only one pair of handles is ever held: the old one goes before the new one comes.
        closeDevice();
        s.device = std::move(dev);
        s.devicePath = d.path;
        s.connected = true;
        GetHidCapabilities();
        return true;
    }
    // The box we had open is gone from the system.
    if (s.device)
        closeDevice();
    log(QStringLiteral(" Device not found."));
    return false;
}

// Tells a box that is present but refused from one that is absent, using what the last search left
// in refusedPath. The two-argument form of arg() fills both places in one step, so a percent sign
// in the path cannot be taken for a placeholder.
QString MissingRizIraText() {
    const ModuleState &s = st();
    if (!s.refusedPath.isEmpty())
        return QStringLiteral("The RizIra box at %1 cannot be opened: %2. This user needs read and write access "
                              "to it: install the box's udev rule and join the plugdev group.")
            .arg(s.refusedPath, s.refusedError.isEmpty() ? QStringLiteral("access denied") : s.refusedError);
    return QStringLiteral("No RizIra box, USB vendor %1 product %2, is on the USB bus.")
        .arg(hex(RizIraVendorId, 4).toLower(), hex(RizIraProductId, 4).toLower());
}

QString NoRizIraMessage() {
    return QStringLiteral("Rizira doesn't respond!\n(") + MissingRizIraText() +
           QStringLiteral(")\nCheck if RizIra is connected. If necessary, reconnect the device.");
}

// Sends one command as a full-length report: byte 0 is report id 0 and the data follows. The
// command must have 1 to OutputReportDataSize bytes, otherwise an error is raised before anything
// is copied. Returns true only if the whole report was written; a failure is also noted in the
// transfer code.
bool WriteHidReport(const QByteArray &command) {
    ModuleState &s = st();
    if (command.size() > OutputReportDataSize || command.isEmpty())
        kx::Error::raise(kx::errSubscriptOutOfRange, QStringLiteral("UsbHid.WriteHidReport"));
    std::memcpy(s.outData.data(), command.constData(), size_t(command.size()));
    const int outLen = s.outLen > 0 ? s.outLen : kDefaultReportLength;
    // The copy below takes outLen - 1 bytes from outData, so a longer declared length would read
    // past its end. GetHidCapabilities accepts up to kMaxReportLength, which does not rule this
    // out.
    if (outLen > OutputReportDataSize + 1)
        kx::Error::raise(kx::errSubscriptOutOfRange, QStringLiteral("UsbHid.WriteHidReport"));
    QByteArray report(outLen, '\0');
    std::memcpy(report.data() + 1, s.outData.constData(), size_t(outLen - 1));

    // Handles closed by a panel while the box is believed present: open it again
    // rather than fail the other master's next frame.
    if (!s.device && s.connected)
        FindRizIraDevice();
    int written = -1;
    if (s.device) {
        written = s.device->write(report);
        s.lastApiError = written < 0 ? backend().lastError() : QString();
    } else {
        s.lastApiError = QStringLiteral("The handle is invalid.");
    }
    LogHidApiResult(QStringLiteral("WriteFileAPI"));
    const QString line = trafficLine(report);
    log(QStringLiteral(" OutputReportByteLength = %1").arg(outLen));
    log(QStringLiteral(" NumberOfBytesWritten = %1").arg(written < 0 ? 0 : written));
    log(QStringLiteral(" Report ID: 0"));
    log(QStringLiteral(" Report Data:") + line);
    addTraffic(QStringLiteral("= SEND ======================"));
    addTraffic(line);
    // A short write counts as a failure too. Without an open device the code is
    // Transfer_WriteError; Transfer_NoBox is kept for an open device that is no longer enumerated.
    if (written != outLen) {
        // A box that has left the system is "no box", not a write error.
        noteFailure(s.device && !stillPresent(s.devicePath) ? Transfer_NoBox : Transfer_WriteError);
        return false;
    }
    return true;
}

// Always returns a buffer of the full input length, so callers must use bytesRead to tell received
// bytes from zero filling. Both pointers may be null. The code given back describes this read
// alone, whereas the module's transfer code keeps the first failure. Unlike WriteHidReport, it
// does not reopen a closed device.
QByteArray ReadHidReport(int *bytesRead, int *code) {
    ModuleState &s = st();
    const int inLen = s.inLen > 0 ? s.inLen : kDefaultReportLength;
    QByteArray buf(inLen, '\0');
    int n = -1;
    if (s.device) {
        log(QStringLiteral("waiting for ReadFileAPI"));
        n = s.device->read(buf, ReadTimeoutMs);
        s.lastApiError = n < 0 ? backend().lastError() : QString();
    } else {
        s.lastApiError = QStringLiteral("The handle is invalid.");
    }
    LogHidApiResult(QStringLiteral("ReadFileAPI"));
    int result = Transfer_Ok;
    if (n > 0) {
        // Keeps the length passed to memset below from going negative if a device reports more
        // bytes than the buffer holds.
        n = qMin(n, inLen);
        log(QStringLiteral("ReadFile completed successfully."));
    } else if (n == 0) {
        log(QStringLiteral("Readfile timeout"));
        addTraffic(QStringLiteral("Readfile timeout"));
        log(QStringLiteral("************ReadFile timeout*************"));
        log(QStringLiteral("CancelIO"));
        result = Transfer_ReceiveTimeout;
    } else {
        n = 0;
        log(QStringLiteral("Readfile undefined error"));
        result = Transfer_NoBox;
    }
    // Whatever came back, the buffer past the received bytes is zero.
    std::memset(buf.data() + n, 0, size_t(inLen - n));
    const QString line = trafficLine(buf);
    log(QStringLiteral(" Report ID: %1").arg(quint8(buf.at(0))));
    log(QStringLiteral(" Report Data:"));
    addTraffic(line);
    log(line);
    if (result != Transfer_Ok)
        noteFailure(result);
    if (bytesRead)
        *bytesRead = n;
    if (code)
        *code = result;
    return buf;
}

// Checks the range before the connection, so an I2C speed is corrected and the user told even with
// no box attached. The speed is passed by reference and the caller sees the corrected value. A LIN
// rate outside 2000 to 35000 is only logged, and a channel that is neither I2C nor LIN is ignored.
void SetSpeed(const QString &channel, qint32 &speed) {
    ModuleState &s = st();
    QByteArray cmd(5, '\0');
    cmd[0] = char(0x5A);
    const bool i2c = IsI2CChannelText(channel);
    const bool lin = !i2c && IsLinChannelText(channel);
    if (i2c) {
        cmd[1] = char(0x24);
        // The firmware text is empty until HidGetStatus has read it, and an empty text gets the
        // wider limits of the newer firmware.
        const bool oldFirmware = s.firmwareText == QLatin1String("1.0") || s.firmwareText == QLatin1String("1.1");
        if (!oldFirmware && (speed < 3900 || speed > 375000)) {
            log(QStringLiteral("UsbHID.SetSpeed (I2C): 3900 <= I2C Speed <= 375000"));
            const bool low = speed < 3900;
            kx::prompter().msgBox(
                (low ? QStringLiteral("I2C speed can not be set lower than 3900bps.")
                     : QStringLiteral("I2C speed can not be set higher than 375000bps.")) +
                    QStringLiteral("\r\n") +
                    (low ? QStringLiteral("Speed will be set to minimum (= 3900bps).")
                         : QStringLiteral("Speed will be set to maximum (= 375000bps).")),
                kx::vbOKOnly, QStringLiteral("3.9kbps <= I2C Speed <= 375kbps"));
            speed = low ? 3900 : 375000;
            // Calls itself with the limit, which passes the check, so it recurses only once:
            // 400000 becomes 375000 and is then sent.
            SetSpeed(channel, speed);
            return;
        }
        if (oldFirmware && speed < 1300) {
            log(QStringLiteral("UsbHID.SetSpeed (I2C): 1300 <= I2C Speed <= 25000"));
            kx::prompter().msgBox(QStringLiteral("I2C speed can not be set lower than 1300bps.\r\n"
                                                 "Speed will be set to minimum (= 1300bps)."),
                                  kx::vbOKOnly, QStringLiteral("1.3kbps <= I2C Speed <= 25kbps"));
            speed = 1300;
            SetSpeed(channel, speed);
            return;
        }
        if (oldFirmware && speed > 25000) {
            kx::prompter().msgBox(
                QStringLiteral("RizIra version has to be 1.2 or higher to be able to set the I2C speed above "
                               "25000bps.\r\nContact Norbeck Devices for more information."),
                kx::vbOKOnly, QStringLiteral("1.3kbps <= I2C Speed <= 25kbps"));
            speed = 25000;
            SetSpeed(channel, speed);
            return;
        }
        // The bytes go out middle, low, high: 375000 is 0x05B8D8, so cmd[2] is 0xB8, cmd[3] is
        // 0xD8 and cmd[4] is 0x05. HidGetStatus puts them together in the same order.
        cmd[2] = char((speed >> 8) & 0xFF);
        cmd[3] = char(speed & 0xFF);
        cmd[4] = char((speed >> 16) & 0xFF);
    } else if (lin) {
        cmd[1] = char(0x23);
        if (speed < 2000 || speed > 35000) {
            log(QStringLiteral("UsbHID.SetSpeed (LiN): 2000 <= LIN Baudrate <= 35000"));
            return;
        }
        // Two bytes are enough, as 35000 is below 65536; 19200 is sent as 0x4B 0x00 and cmd[4]
        // stays 0.
        cmd[2] = char((speed >> 8) & 0xFF);
        cmd[3] = char(speed & 0xFF);
    } else {
        return;
    }
    if (notConnected())
        return;
    WriteHidReport(cmd);
    // Remembered here so that DeviceChangeWindowProc can send both speeds again after a reconnect.
    if (i2c)
        s.i2cSpeed = speed;
    else
        s.linRate = speed;
}

// Bytes 0 to 2 are set in every case, so size must be at least 3; the bytes after them are zero.
QByteArray BoxCommand(int size, quint8 code, quint8 count) {
    QByteArray cmd(size, '\0');
    cmd[0] = char(0x5A);
    cmd[1] = char(code);
    cmd[2] = char(count);
    return cmd;
}

// Any text that does not start with "I2C" selects 0. The text is stored as given, and
// DeviceChangeWindowProc later compares it with "LIN Selected" in full.
void HidSelectChannel(const QString &channel) {
    ModuleState &s = st();
    const QByteArray cmd = BoxCommand(3, 0x21, IsI2CChannelText(channel) ? 1 : 0);
    if (notConnected())
        return;
    WriteHidReport(cmd);
    s.channelText = channel;
}

// Asks for the status and returns six texts in a fixed order: firmware, INH level, LIN role,
// selected channel, LIN rate, I2C speed. Without a connection it returns six empty strings, so a
// caller may index the list either way.
QStringList HidGetStatus() {
    ModuleState &s = st();
    if (notConnected())
        return QStringList(6, QString());
    WriteHidReport(QByteArray("\x5A\x20", 2));
    int got = 0;
    const QByteArray r = ReadHidReport(&got);
    // Bytes that were not received read as 0, so a short or missing reply needs no separate check.
    auto at = [&](int i) -> quint32 { return i < got ? quint8(r.at(i)) : 0u; };
    const quint32 ver = at(3);
    const quint32 flags = at(4);
    // The high half of the byte is the major number and the low half the minor: 0x12 gives "1.2".
    const QString fw = QStringLiteral("%1.%2").arg(ver >> 4).arg(ver & 0x0F);
    const quint32 lin = (at(5) << 8) | at(6);
    quint32 i2c = (at(7) << 8) | at(8);
    // Firmware 1.0 and 1.1 get a two-byte speed; for others byte 9 supplies the top bits. Bytes
    // 0xB8, 0xD8, 0x05 give 375000.
    if (fw != QLatin1String("1.0") && fw != QLatin1String("1.1"))
        i2c |= at(9) << 16;
    QStringList texts;
    texts << fw << ((flags & 4) ? QStringLiteral("LIN INH low") : QStringLiteral("LIN INH High"))
          << ((flags & 2) ? QStringLiteral("LIN Slave") : QStringLiteral("LIN Master"))
          << ((flags & 1) ? QStringLiteral("I2C Selected") : QStringLiteral("LIN Selected"))
          << QString::number(lin) << QString::number(i2c);
    // A time-out leaves every byte 0 and so gives "0.0". The remembered speeds, channel and
    // firmware are then kept instead of being overwritten with zeros.
    if (fw != QLatin1String("0.0")) {
        s.connected = true;
        s.firmwareText = fw;
        s.channelText = texts.at(3);
        s.linRate = qint32(lin);
        s.i2cSpeed = qint32(i2c);
    }
    return texts;
}

// Also ends the device watch, but leaves connected as it was, so the next WriteHidReport may open
// the box again.
void CloseHidHandles() {
    closeDevice();
    st().lastApiError.clear();
    LogHidApiResult(QStringLiteral("CloseHandle (ReadHandle)"));
    UnhookDeviceChange();
}

// Only one window is hooked at a time: an earlier hook is taken off first, which also stops its
// watch.
void HookDeviceChange(QWidget *window) {
    ModuleState &s = st();
    if (s.hookedAny)
        UnhookDeviceChange();
    s.hooked = window;
    s.hookedAny = true;
    backend().startWatching(&onWatchedChange);
    log(QStringLiteral("SetWindowLong(%1,-4,...)").arg(window ? qulonglong(window->winId()) : 0));
}

void UnhookDeviceChange() {
    ModuleState &s = st();
    if (!s.hookedAny)
        return;
    // Uses the member instead of backend(), which would create a back end merely to stop it.
    if (s.backend)
        s.backend->stopWatching();
    s.hooked = nullptr;
    s.hookedAny = false;
    log(QStringLiteral("SetWindowLong(0,-4,...)"));
}

QWidget *HookedWindow() { return st().hookedAny ? st().hooked.data() : nullptr; }

// Brings the module into line with the devices now present and tells the shared RizIra object.
// With devNodesChanged false it skips the search and passes on the state already known. Calls made
// during a run are merged into one further pass, however many there are.
void DeviceChangeWindowProc(bool devNodesChanged) {
    ModuleState &s = st();
    // The rescan lets events run; a change that arrives meanwhile is handled
    // once more after this one rather than inside it.
    if (s.inRescan) {
        s.rescanPending = true;
        s.rescanPendingNodes = s.rescanPendingNodes || devNodesChanged;
        return;
    }
    s.inRescan = true;
    bool nodes = devNodesChanged;
    for (;;) {
        // Cleared at the start of each pass, so that a change arriving during its waits is still
        // seen by the test at the end.
        s.rescanPending = false;
        s.rescanPendingNodes = false;
        if (nodes) {
            // The condition never becomes true, so this waits out its whole limit before the first
            // search. The loop below then keeps searching until the box is found or 1000 ms have
            // passed.
            kx::waitUntil([] { return false; }, 200);
            s.connected = FindRizIraDevice();
            const double start = kx::currentClock().nowMs();
            while (!s.connected && kx::currentClock().nowMs() - start < 1000.0) {
                kx::currentClock().waitForEvents(50);
                s.connected = FindRizIraDevice();
            }
        }
        clsRizIra *box = kx::internal::sharedRizIraIfAny();
        if (!box) {
            try {
                box = GetSharedRizIra();
            } catch (const kx::Error &) {
                // Creating the object may raise an error, so this takes whatever exists by now. It
                // may still be null, hence the tests before each event.
                box = kx::internal::sharedRizIraIfAny();
            }
        }
        if (!s.connected) {
            log(QStringLiteral("RizIra disconnected!!!"));
            if (box)
                box->RizIraEvent(RizIraEvent_Disconnected);
        } else {
            // Works on copies, because SetSpeed may change its argument and stores the accepted
            // value itself. The speed of the channel in use is sent last; any text other than "LIN
            // Selected", even an empty one, puts I2C last.
            qint32 i2c = s.i2cSpeed;
            qint32 lin = s.linRate;
            if (s.channelText == QLatin1String("LIN Selected")) {
                SetSpeed(QStringLiteral("I2C Selected"), i2c);
                SetSpeed(QStringLiteral("LIN Selected"), lin);
            } else {
                SetSpeed(QStringLiteral("LIN Selected"), lin);
                SetSpeed(QStringLiteral("I2C Selected"), i2c);
            }
            log(QStringLiteral("RizIra reconnected"));
            if (box)
                box->RizIraEvent(RizIraEvent_Reconnected);
        }
        if (!s.rescanPending)
            break;
        nodes = s.rescanPendingNodes;
    }
    s.inRescan = false;
}

// Gives an empty list if the traffic form has not been built, instead of building it.
QStringList TrafficLines() { return st().traffic ? st().traffic->lines() : QStringList(); }

QWidget *TrafficForm() {
    trafficModel();
    return st().form1;
}

void setBackendFactory(std::function<std::unique_ptr<kx::hid::Backend>()> factory) {
    st().factory = std::move(factory);
}

// Stops the watch and drops the device before the back end they depend on. The factory is kept, so
// the next use of backend() calls it again. Deleting the form also clears the form1 pointer.
void resetForTests() {
    ModuleState &s = st();
    if (s.backend)
        s.backend->stopWatching();
    s.device.reset();
    s.backend.reset();
    s.devicePath.clear();
    s.connected = false;
    s.inLen = s.outLen = s.featLen = 0;
    s.outData.fill('\0');
    s.i2cSpeed = s.linRate = 0;
    s.channelText.clear();
    s.firmwareText.clear();
    s.hooked = nullptr;
    s.hookedAny = false;
    s.inRescan = s.rescanPending = s.rescanPendingNodes = false;
    s.transferCode = Transfer_Ok;
    s.lastApiError.clear();
    if (s.form1)
        delete s.form1.data();
}

} // namespace UsbHid
