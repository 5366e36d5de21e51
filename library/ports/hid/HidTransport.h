#pragma once
// The few HID calls the interface box needs: enumerate by vendor and product id,
// open, write an output report, read an input report with a time-out, close; and
// a device-change watch standing in for the system's device-change message.
// The product uses hidapi (hidraw) and udev; tests put a simulated box here.
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace kx::hid {

struct DeviceInfo {
    QString path;
    quint16 vendorId = 0;
    quint16 productId = 0;
    quint16 releaseNumber = 0;
};

class Device {
public:
    virtual ~Device() = default;
    // Writes one output report (byte 0 = report id). Returns the bytes written,
    // or -1 on failure.
    virtual int write(const QByteArray &report) = 0;
    // Reads one input report into buffer, whose size is the capacity (byte 0 =
    // report id, the rest the data), blocking at most timeoutMs. Returns the
    // bytes stored including the report id, 0 on a time-out, -1 on failure (the
    // device is gone or broken).
    virtual int read(QByteArray &buffer, int timeoutMs) = 0;
    // Report lengths including the report id byte, as the device declares them.
    virtual int inputReportLength() const = 0;
    virtual int outputReportLength() const = 0;
    virtual int featureReportLength() const { return 0; }
};

class Backend {
public:
    virtual ~Backend() = default;
    // Every HID device present (vendor and product id 0 match all).
    virtual QList<DeviceInfo> enumerate() = 0;
    // Opens a device by path; nullptr on failure (lastError() tells why).
    virtual std::unique_ptr<Device> open(const QString &path) = 0;
    // The text of the last failure, "" after success.
    virtual QString lastError() const = 0;
    // Calls onChange (on the UI thread, from the event loop) whenever a HID
    // device appears or goes, until stopWatching().
    virtual void startWatching(std::function<void()> onChange) = 0;
    virtual void stopWatching() = 0;
    virtual bool watching() const = 0;
};

// The longest report (report id byte included) the program accepts from a
// device's description; the box's reports are 18 bytes. A longer one is taken
// for a broken or hostile description, as if the device had told nothing.
constexpr int kMaxReportLength = 4096;

// Report lengths (report id byte included) declared by a HID report
// descriptor: the largest input, output and feature report; 0 when none, or
// when that report would be longer than kMaxReportLength.
struct ReportLengths {
    int input = 0;
    int output = 0;
    int feature = 0;
};
ReportLengths parseReportLengths(const QByteArray &descriptor);

// The hidapi/udev back end of the product.
std::unique_ptr<Backend> createHidApiBackend();

} // namespace kx::hid
