// HID devices through hidapi's hidraw back end; plug and unplug through a udev
// monitor on the "hidraw" subsystem, read on the UI thread by a socket notifier.
#include "ports/hid/HidTransport.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSocketNotifier>
#include <QTimer>
#include <hidapi/hidapi.h>
#include <libudev.h>

namespace kx::hid {

namespace {

QString fromWide(const wchar_t *w) { return w ? QString::fromWCharArray(w) : QString(); }

} // namespace

ReportLengths parseReportLengths(const QByteArray &d) {
    // Bits per report id, summed in 64 bits: a descriptor may announce up to
    // 2^32 - 1 items of 2^32 - 1 bits each. A sum past the bound stays just past
    // it, so no number of items can wrap it back into range.
    static constexpr quint64 kOverBits = quint64(kMaxReportLength) * 8 + 1;
    auto add = [](quint64 &sum, quint64 bits) { sum = qMin(kOverBits, sum + qMin(kOverBits, bits)); };
    ReportLengths r;
    quint32 reportSize = 0, reportCount = 0;
    quint32 reportId = 0;
    QHash<quint32, quint64> inBits, outBits, featBits;
    qsizetype i = 0;
    while (i < d.size()) {
        const quint8 prefix = quint8(d.at(i));
        if (prefix == 0xFE) {  // long item
            if (i + 1 >= d.size())
                break;
            i += 3 + quint8(d.at(i + 1));
            continue;
        }
        int size = prefix & 0x03;
        if (size == 3)
            size = 4;
        if (i + 1 + size > d.size())
            break;
        quint32 value = 0;
        for (int k = 0; k < size; ++k)
            value |= quint32(quint8(d.at(i + 1 + k))) << (8 * k);
        const quint64 bits = quint64(reportSize) * reportCount;
        const int tag = prefix & 0xFC;
        switch (tag) {
        case 0x74: reportSize = value; break;   // Report Size
        case 0x94: reportCount = value; break;  // Report Count
        case 0x84: reportId = value; break;     // Report ID
        case 0x80: add(inBits[reportId], bits); break;    // Input
        case 0x90: add(outBits[reportId], bits); break;   // Output
        case 0xB0: add(featBits[reportId], bits); break;  // Feature
        default: break;
        }
        i += 1 + size;
    }
    // The largest report in bytes with its id byte; 0 when there is none or when
    // one is longer than any report this program reads or writes.
    auto maxBytes = [](const QHash<quint32, quint64> &bits) {
        quint64 m = 0;
        for (quint64 b : bits)
            m = qMax(m, (b + 7) / 8);
        if (m == 0 || m + 1 > quint64(kMaxReportLength))
            return 0;
        return int(m + 1);
    };
    r.input = maxBytes(inBits);
    r.output = maxBytes(outBits);
    r.feature = maxBytes(featBits);
    return r;
}

namespace {

ReportLengths lengthsForPath(const QString &path) {
    // /dev/hidrawN -> /sys/class/hidraw/hidrawN/device/report_descriptor
    const QString node = QFileInfo(path).fileName();
    QFile f(QStringLiteral("/sys/class/hidraw/%1/device/report_descriptor").arg(node));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return parseReportLengths(f.readAll());
}

class HidApiDevice final : public Device {
public:
    HidApiDevice(hid_device *h, ReportLengths lengths) : m_h(h), m_len(lengths) {}
    ~HidApiDevice() override { hid_close(m_h); }

    int write(const QByteArray &report) override {
        return hid_write(m_h, reinterpret_cast<const unsigned char *>(report.constData()), size_t(report.size()));
    }
    int read(QByteArray &buffer, int timeoutMs) override {
        if (buffer.size() < 2)
            return -1;
        // hidraw hands unnumbered reports over without the id byte; the box's
        // reports are unnumbered, so byte 0 stays the report id 0.
        buffer[0] = 0;
        const int n = hid_read_timeout(m_h, reinterpret_cast<unsigned char *>(buffer.data() + 1),
                                       size_t(buffer.size() - 1), timeoutMs);
        if (n < 0)
            return -1;
        return n == 0 ? 0 : n + 1;
    }
    int inputReportLength() const override { return m_len.input; }
    int outputReportLength() const override { return m_len.output; }
    int featureReportLength() const override { return m_len.feature; }

private:
    hid_device *m_h;
    ReportLengths m_len;
};

class HidApiBackend final : public Backend {
public:
    HidApiBackend() {
        if (hid_init() != 0)
            m_error = QStringLiteral("hid_init failed");
    }
    ~HidApiBackend() override {
        stopWatching();
        hid_exit();
    }

    QList<DeviceInfo> enumerate() override {
        QList<DeviceInfo> out;
        hid_device_info *list = hid_enumerate(0, 0);
        for (hid_device_info *d = list; d; d = d->next)
            out.append({QString::fromLocal8Bit(d->path), d->vendor_id, d->product_id, d->release_number});
        hid_free_enumeration(list);
        m_error.clear();
        return out;
    }

    std::unique_ptr<Device> open(const QString &path) override {
        hid_device *h = hid_open_path(path.toLocal8Bit().constData());
        if (!h) {
            m_error = fromWide(hid_error(nullptr));
            if (m_error.isEmpty())
                m_error = QStringLiteral("Access denied or device gone: %1").arg(path);
            return nullptr;
        }
        m_error.clear();
        return std::make_unique<HidApiDevice>(h, lengthsForPath(path));
    }

    QString lastError() const override { return m_error; }

    void startWatching(std::function<void()> onChange) override {
        stopWatching();
        m_onChange = std::move(onChange);
        m_udev = udev_new();
        if (!m_udev)
            return;
        m_mon = udev_monitor_new_from_netlink(m_udev, "udev");
        if (!m_mon)
            return;
        udev_monitor_filter_add_match_subsystem_devtype(m_mon, "hidraw", nullptr);
        if (udev_monitor_enable_receiving(m_mon) < 0)
            return;
        m_notifier = new QSocketNotifier(udev_monitor_get_fd(m_mon), QSocketNotifier::Read);
        QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { onReadable(); });
    }

    void stopWatching() override {
        delete m_notifier;
        m_notifier = nullptr;
        if (m_mon)
            udev_monitor_unref(m_mon);
        m_mon = nullptr;
        if (m_udev)
            udev_unref(m_udev);
        m_udev = nullptr;
        m_onChange = nullptr;
    }

    bool watching() const override { return m_notifier != nullptr; }

private:
    void onReadable() {
        // Drain every queued event, then report one change: the handler rescans anyway.
        bool any = false;
        while (udev_device *dev = udev_monitor_receive_device(m_mon)) {
            any = true;
            udev_device_unref(dev);
        }
        if (any && m_onChange) {
            auto cb = m_onChange;
            // Posted, as the system's message would be, so the handler never runs
            // inside the notifier's own slot.
            QTimer::singleShot(0, m_notifier, cb);
        }
    }

    QString m_error;
    udev *m_udev = nullptr;
    udev_monitor *m_mon = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    std::function<void()> m_onChange;
};

} // namespace

std::unique_ptr<Backend> createHidApiBackend() { return std::make_unique<HidApiBackend>(); }

} // namespace kx::hid
