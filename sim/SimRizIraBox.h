#pragma once
// The RizIra interface box behind the HID transport interface: it decodes the
// 0x5A commands, keeps channel, speeds and firmware version, answers status and
// frame-receive reports, and can time out, answer short, or be unplugged and
// plugged in again. Every report written and read is recorded.
//
//   kx::sim::SimRizIraBox box;      // installs itself as the HID back end
//   box.setFrameAnswer({0x11, 0x22});
//   ... GetSharedRizIra() ...
//   EXPECT_EQ(box.written().last().mid(1, 3), QByteArray("\x5A\x21\x01", 3));
#include "ports/hid/HidTransport.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <deque>

namespace kx::sim {

class SimRizIraBox {
public:
    struct Other {
        quint16 vendorId;
        quint16 productId;
    };

    // Installs the box as the HID back end of the UsbHid module (and resets the
    // module and the shared box object); the destructor does the same in reverse.
    explicit SimRizIraBox(bool install = true);
    ~SimRizIraBox();

    // Device identity and layout.
    void setFirmware(quint8 versionByte) { m_firmware = versionByte; }   // 0x12 = "1.2"
    void setReportLengths(int input, int output) { m_inLen = input; m_outLen = output; }
    void addOtherDevice(quint16 vid, quint16 pid) { m_others.append({vid, pid}); }

    // Box state as the commands left it.
    quint8 channel() const { return m_channel; }          // 0 LIN, 1 I2C
    quint32 linRate() const { return m_linRate; }
    quint32 i2cSpeed() const { return m_i2cSpeed; }
    void setFlags(quint8 extraFlags) { m_extraFlags = extraFlags; }   // bit 1 slave, bit 2 INH low, higher bits
    void setSpeeds(quint32 lin, quint32 i2c) { m_linRate = lin; m_i2cSpeed = i2c; }

    // Answers of the receive-frame command: the bytes the bus "answered". Each
    // receive takes the next queued answer; with none queued it answers zeros.
    void queueFrameAnswer(const QByteArray &bytes) { m_answers.push_back(bytes); }
    // The next `count` reads time out.
    void timeoutReads(int count = 1) { m_timeouts += count; }
    // The next read returns only `length` bytes (report id included).
    void answerShort(int length) { m_shortLength = length; }
    // The next write fails.
    void failWrites(int count = 1) { m_writeFailures += count; }
    // The next read returns exactly this report (any length or content).
    void queueRawReport(const QByteArray &report) { m_raw.push_back(report); }
    // The n-th report written from now still reaches the box, then it vanishes
    // (an unplug in the middle of a transfer).
    void unplugAfterWrites(int n) { m_unplugAfterWrites = n; }

    // Plugging: the device vanishes from (or reappears in) the enumeration, open
    // devices fail from then on, and a device-change notice is posted to the
    // watcher, as the system does.
    void unplug();
    void plug();
    bool plugged() const { return m_plugged; }
    // The box stays on the bus but opening it fails as for a user without
    // access rights to its device node.
    void denyAccess(bool deny = true) { m_accessDenied = deny; }

    // Every report written (byte 0 = report id) and every report read.
    const QList<QByteArray> &written() const { return m_written; }
    const QList<QByteArray> &read() const { return m_read; }
    // The written reports' command part (report bytes 1 onward, as sent).
    QByteArray lastCommand() const { return m_written.isEmpty() ? QByteArray() : m_written.last().mid(1); }
    void clearRecords() { m_written.clear(); m_read.clear(); }
    int openCount() const { return m_opens; }
    int liveHandles() const { return m_live; }
    int enumerations() const { return m_enumerations; }
    bool watched() const { return static_cast<bool>(m_onChange); }

    // A back end over this box (what install() hands to the UsbHid module).
    std::unique_ptr<kx::hid::Backend> makeBackend();

    static constexpr const char *kPath = "/dev/hidraw-sim-rizira";

private:
    friend class SimRizIraDevice;
    friend class SimRizIraBackend;
    int deviceWrite(const QByteArray &report);
    int deviceRead(QByteArray &buffer);
    int afterWrite(int written);
    void notifyChange();

    bool m_installed = false;
    quint8 m_firmware = 0x12;
    quint8 m_channel = 0;
    quint8 m_extraFlags = 0;
    quint32 m_linRate = 19200;
    quint32 m_i2cSpeed = 100000;
    int m_inLen = 18;
    int m_outLen = 18;
    QList<Other> m_others;
    std::deque<QByteArray> m_answers;
    std::deque<QByteArray> m_raw;
    std::deque<QByteArray> m_pendingReplies;
    int m_timeouts = 0;
    int m_shortLength = -1;
    int m_writeFailures = 0;
    int m_unplugAfterWrites = -1;
    bool m_plugged = true;
    bool m_accessDenied = false;
    quint64 m_generation = 0;   // bumps on unplug: old handles fail
    QList<QByteArray> m_written;
    QList<QByteArray> m_read;
    int m_opens = 0;
    int m_live = 0;
    int m_enumerations = 0;
    std::function<void()> m_onChange;
    QObject m_context;   // posted notices die with the box
};

} // namespace kx::sim
