/*
 * Simulates a USB HID box below UsbHid: the backend lists and opens devices, and an opened box
 * device passes its reports to the box object. There deviceWrite carries out a command and may
 * queue a reply, and deviceRead hands out one queued report per call, with preset failures,
 * timeouts and shortened reports worked in. All state sits in the box object, which backend and
 * devices reach through plain pointers, so it must outlive them.
 */
#include "SimRizIraBox.h"

#include "ports/hid/UsbHid.h"
#include "ports/rizira/RizIraShared.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstring>

namespace kx::sim {

class SimRizIraDevice final : public kx::hid::Device {
public:
    SimRizIraDevice(SimRizIraBox *box, bool isBox)
        : m_box(box), m_isBox(isBox), m_generation(box->m_generation) {
        ++m_box->m_live;
        ++m_box->m_opens;
    }
    ~SimRizIraDevice() override { --m_box->m_live; }

    int write(const QByteArray &report) override {
        // Devices other than the box accept every write in full and have nothing to read.
        if (!m_isBox)
            return int(report.size());
        if (!alive())
            return -1;
        return m_box->deviceWrite(report);
    }
    int read(QByteArray &buffer, int) override {
        if (!m_isBox)
            return 0;
        if (!alive())
            return -1;
        return m_box->deviceRead(buffer);
    }
    int inputReportLength() const override { return m_box->m_inLen; }
    int outputReportLength() const override { return m_box->m_outLen; }

private:
    // Unplugging raises the box's generation, so a device opened before it stays dead even after
    // the box is plugged in again.
    bool alive() const { return m_box->m_plugged && m_generation == m_box->m_generation; }
    SimRizIraBox *m_box;
    bool m_isBox;
    quint64 m_generation;
};

class SimRizIraBackend final : public kx::hid::Backend {
public:
    explicit SimRizIraBackend(SimRizIraBox *box) : m_box(box) {}
    // The callback is stored in the box, so it has to be cleared when the backend goes.
    ~SimRizIraBackend() override { stopWatching(); }

    QList<kx::hid::DeviceInfo> enumerate() override {
        ++m_box->m_enumerations;
        QList<kx::hid::DeviceInfo> list;
        int n = 0;
        for (const auto &o : m_box->m_others)
            list.append({QStringLiteral("/dev/hidraw-sim-other-%1").arg(n++), o.vendorId, o.productId, 0x100});
        if (m_box->m_plugged)
            list.append({QString::fromLatin1(SimRizIraBox::kPath), UsbHid::RizIraVendorId, UsbHid::RizIraProductId,
                         0x100});
        return list;
    }
    std::unique_ptr<kx::hid::Device> open(const QString &path) override {
        const bool isBox = path == QLatin1String(SimRizIraBox::kPath);
        // The refusals concern the box alone; any other path opens.
        if (isBox && !m_box->m_plugged) {
            m_error = QStringLiteral("No such device");
            return nullptr;
        }
        if (isBox && m_box->m_accessDenied) {
            m_error = QStringLiteral("Permission denied");
            return nullptr;
        }
        m_error.clear();
        return std::make_unique<SimRizIraDevice>(m_box, isBox);
    }
    QString lastError() const override { return m_error; }
    void startWatching(std::function<void()> onChange) override { m_box->m_onChange = std::move(onChange); }
    void stopWatching() override { m_box->m_onChange = nullptr; }
    bool watching() const override { return static_cast<bool>(m_box->m_onChange); }

private:
    SimRizIraBox *m_box;
    QString m_error;
};

SimRizIraBox::SimRizIraBox(bool install) : m_installed(install) {
    if (m_installed) {
        kx::internal::resetSharedRizIra();
        UsbHid::setBackendFactory([this] { return makeBackend(); });
        UsbHid::resetForTests();
    }
}

SimRizIraBox::~SimRizIraBox() {
    if (m_installed) {
        // The resets come while the box is still whole, because destroying a device or backend
        // writes to its members. The factory captures this object's address and so must not stay
        // installed.
        kx::internal::resetSharedRizIra();
        UsbHid::resetForTests();
        UsbHid::setBackendFactory(nullptr);
    }
}

std::unique_ptr<kx::hid::Backend> SimRizIraBox::makeBackend() { return std::make_unique<SimRizIraBackend>(this); }

void SimRizIraBox::notifyChange() {
    if (!m_onChange)
        return;
    // Runs from the event loop and not inside plug or unplug, which may be called in the middle of
    // a write. The copy is needed because m_onChange can be cleared before then; m_context cancels
    // the call when it is destroyed.
    auto cb = m_onChange;
    QTimer::singleShot(0, &m_context, cb);
}

void SimRizIraBox::unplug() {
    if (!m_plugged)
        return;
    m_plugged = false;
    // Raised along with dropping the waiting replies, so nothing from before the unplugging can be
    // read afterwards.
    ++m_generation;
    m_pendingReplies.clear();
    notifyChange();
}

void SimRizIraBox::plug() {
    if (m_plugged)
        return;
    m_plugged = true;
    notifyChange();
}

int SimRizIraBox::deviceWrite(const QByteArray &report) {
    // Recorded first, so writes that are made to fail show up as well. Those carry out no command
    // and do not count towards the unplug countdown.
    m_written.append(report);
    if (m_writeFailures > 0) {
        --m_writeFailures;
        return -1;
    }
    // Without the leading report byte, the marker 0x5A is at index 0 and the command at index 1.
    // Other content is accepted but gets no reply.
    const QByteArray c = report.mid(1);
    if (c.size() < 2 || quint8(c.at(0)) != 0x5A)
        return afterWrite(int(report.size()));
    // Parameters missing from a short report read as 0. In the same way, set ignores positions
    // beyond the reply's length.
    auto b = [&](int i) -> quint32 { return i < c.size() ? quint8(c.at(i)) : 0u; };
    QByteArray reply(m_inLen, '\0');
    auto set = [&](int i, quint32 v) {
        if (i < reply.size())
            reply[i] = char(v & 0xFF);
    };
    set(1, 0x5A);
    set(2, b(1));
    switch (b(1)) {
    case 0x10:  // transmit: acknowledged
        m_pendingReplies.push_back(reply);
        break;
    case 0x11: {  // receive: the bus's answer from byte 5 on
        QByteArray ans;
        if (!m_answers.empty()) {
            ans = m_answers.front();
            m_answers.pop_front();
        }
        // With no answer queued the reply still goes out, its answer bytes zero. A long answer is
        // cut at the report's end: an input length of 8 leaves room for three bytes.
        for (int i = 0; i < ans.size(); ++i)
            set(5 + i, quint8(ans.at(i)));
        m_pendingReplies.push_back(reply);
        break;
    }
    case 0x20: {  // status
        // Bit 0 is the channel and the rest comes from m_extraFlags: 07 with channel 0 gives 06.
        // In the speed below the highest byte comes last: 100000 (0186A0) is sent as 86, A0, 01.
        const quint8 flags = quint8((m_extraFlags & ~1) | (m_channel & 1));
        set(3, m_firmware);
        set(4, flags);
        set(5, m_linRate >> 8);
        set(6, m_linRate);
        set(7, m_i2cSpeed >> 8);
        set(8, m_i2cSpeed);
        set(9, m_i2cSpeed >> 16);
        m_pendingReplies.push_back(reply);
        break;
    }
    // The setting commands queue no reply; their effect shows in the next status.
    case 0x21:
        m_channel = quint8(b(2) ? 1 : 0);
        break;
    case 0x23:
        m_linRate = (b(2) << 8) | b(3);
        break;
    case 0x24:
        m_i2cSpeed = (b(2) << 8) | b(3);
        // These two firmware values take only two bytes, so the speed stays at or below 65535.
        if (m_firmware != 0x10 && m_firmware != 0x11)
            m_i2cSpeed |= b(4) << 16;
        break;
    default:
        break;
    }
    return afterWrite(int(report.size()));
}

int SimRizIraBox::afterWrite(int written) {
    // With 2 set, the second completed write unplugs the box. That write still reports success,
    // but its reply is lost with the others.
    if (m_unplugAfterWrites > 0 && --m_unplugAfterWrites == 0) {
        m_unplugAfterWrites = -1;
        unplug();
    }
    return written;
}

int SimRizIraBox::deviceRead(QByteArray &buffer) {
    QByteArray rep;
    if (!m_raw.empty()) {
        rep = m_raw.front();
        m_raw.pop_front();
        // A raw report takes the place of the reply that was due, so later replies still match
        // their commands.
        if (!m_pendingReplies.empty())
            m_pendingReplies.pop_front();
    } else {
        if (m_pendingReplies.empty() || m_timeouts > 0) {
            if (m_timeouts > 0)
                --m_timeouts;
            // A timeout uses up the reply as well, so it does not turn up late as the answer to
            // the next command.
            if (!m_pendingReplies.empty())
                m_pendingReplies.pop_front();
            m_read.append(QByteArray());
            return 0;
        }
        rep = m_pendingReplies.front();
        m_pendingReplies.pop_front();
        // Applies to one reply only; -1 switches it off again.
        if (m_shortLength >= 0) {
            rep.truncate(m_shortLength);
            m_shortLength = -1;
        }
    }
    // The caller's buffer sets the limit, and what does not fit is lost. The return value is the
    // number of bytes copied.
    const int n = int(qMin(rep.size(), buffer.size()));
    std::memcpy(buffer.data(), rep.constData(), size_t(n));
    m_read.append(rep.left(n));
    return n;
}

} // namespace kx::sim
