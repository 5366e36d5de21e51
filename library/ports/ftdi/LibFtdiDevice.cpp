// The adapter reached through libftdi1: the FTDI devices on the bus, each
// opened so that the kernel's serial driver gets it back when it closes, and
// udev's news of USB devices that came or went.
#include "ports/ftdi/FtdiDevice.h"

#include "core/services/GlobalLogEntry.h"
#include "ports/ftdi/FtdiDeviceChoice.h"

#include <QElapsedTimer>
#include <QList>
#include <libftdi1/ftdi.h>
#include <libudev.h>
#include <libusb.h>

namespace kx::ftdi {

namespace {

DeviceMaker &maker() {
    static DeviceMaker m;
    return m;
}

class LibFtdiDevice final : public FtdiDevice {
public:
    ~LibFtdiDevice() override {
        close();
        if (m_list)
            ftdi_list_free(&m_list);
        if (m_ctx)
            ftdi_free(m_ctx);
        if (m_monitor)
            udev_monitor_unref(m_monitor);
        if (m_udev)
            udev_unref(m_udev);
    }

    int scan(QList<Candidate> &found) override {
        found.clear();
        m_devices.clear();
        if (m_list)
            ftdi_list_free(&m_list);
        if (!m_ctx)
            m_ctx = ftdi_new();
        if (!m_ctx)
            return FT_INSUFFICIENT_RESOURCES;
        // Vendor and product 0 make libftdi1 look for all of FTDI's own products.
        if (ftdi_usb_find_all(m_ctx, &m_list, 0, 0) < 0)
            return FT_IO_ERROR;
        for (ftdi_device_list *entry = m_list; entry; entry = entry->next) {
            const QString where = usbPathOf(entry->dev);
            m_devices << entry->dev;
            found << Candidate{where, ttyOfDevice(where)};
        }
        return FT_OK;
    }

    QSet<QString> devicesOpen() override { return ftdi::devicesOpen(); }

    bool usbChanged() override {
        if (!m_monitor) {
            watchUsb();
            return false;
        }
        bool changed = false;
        // The monitor's socket does not block: this drains what came since the last call.
        while (udev_device *dev = udev_monitor_receive_device(m_monitor)) {
            changed = true;
            udev_device_unref(dev);
        }
        return changed;
    }

    int open(int index, QString *why) override {
        if (m_open)
            return FT_OK;
        if (!m_ctx || index < 0 || index >= m_devices.size())
            return FT_DEVICE_NOT_FOUND;
        libusb_device *dev = m_devices.at(index);
        char description[65] = {};
        char serial[17] = {};
        // Only for the log line: a device whose strings cannot be read opens all the same.
        ftdi_usb_get_strings(m_ctx, dev, nullptr, 0, description, sizeof description, serial, sizeof serial);
        // The serial driver gets its interface back when the device is closed.
        m_ctx->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;
        if (ftdi_usb_open_dev(m_ctx, dev) < 0) {
            if (why)
                *why = QString::fromLocal8Bit(ftdi_get_error_string(m_ctx));
            return FT_DEVICE_NOT_OPENED;
        }
        GlobalLogEntry(QStringLiteral("FTDI device at USB %1 opened: '%2', serial number '%3'")
                           .arg(usbPathOf(dev), QString::fromLatin1(description), QString::fromLatin1(serial)));
        m_open = true;
        applyTimeouts();
        return FT_OK;
    }

    int close() override {
        if (!m_open)
            return FT_INVALID_HANDLE;
        ftdi_usb_close(m_ctx);
        m_open = false;
        return FT_OK;
    }

    bool isOpen() const override { return m_open; }

    int write(const unsigned char *data, int count, int &written) override {
        written = 0;
        if (!m_open)
            return FT_INVALID_HANDLE;
        const int rc = ftdi_write_data(m_ctx, data, count);
        if (rc < 0)
            return failure();
        written = rc;
        return FT_OK;
    }

    int read(unsigned char *data, int count, int &got) override {
        got = 0;
        if (!m_open)
            return FT_INVALID_HANDLE;
        // libftdi1 hands back what has arrived so far, often nothing; each call
        // waits in the USB stack for the chip's next status packet, so this loop
        // sleeps between tries and ends at the read time-out.
        QElapsedTimer t;
        t.start();
        for (;;) {
            const int rc = ftdi_read_data(m_ctx, data + got, count - got);
            if (rc < 0)
                return failure();
            got += rc;
            if (got >= count || t.elapsed() >= m_readMs)
                return FT_OK;
        }
    }

    int purge() override {
        if (!m_open)
            return FT_INVALID_HANDLE;
        return ftdi_tcioflush(m_ctx) < 0 ? failure() : FT_OK;
    }

    int setTimeouts(int readMs, int writeMs) override {
        if (readMs <= 0 || writeMs <= 0)
            return FT_INVALID_PARAMETER;
        m_readMs = readMs;
        m_writeMs = writeMs;
        if (!m_open)
            return FT_INVALID_HANDLE;
        applyTimeouts();
        return FT_OK;
    }

    int readEeprom(EepromData &out) override {
        if (!m_open)
            return FT_INVALID_HANDLE;
        if (ftdi_read_eeprom(m_ctx) < 0)
            return FT_EEPROM_READ_FAILED;
        if (ftdi_eeprom_decode(m_ctx, 0) < 0)
            return FT_EEPROM_NOT_PRESENT;
        char manufacturer[33] = {};
        char description[65] = {};
        char serial[17] = {};
        ftdi_eeprom_get_strings(m_ctx, manufacturer, sizeof manufacturer, description,
                                sizeof description, serial, sizeof serial);
        out.manufacturer = QString::fromLatin1(manufacturer);
        out.description = QString::fromLatin1(description);
        out.serialNumber = QString::fromLatin1(serial);
        // libftdi1 keeps no separate manufacturer identifier; it stays empty.
        out.manufacturerId.clear();
        out.vendorId = value(VENDOR_ID);
        out.productId = value(PRODUCT_ID);
        out.maxPower = value(MAX_POWER);
        out.pnp = value(IS_NOT_PNP) ? 0 : 1;
        out.selfPowered = value(SELF_POWERED);
        out.isoIn = value(IN_IS_ISOCHRONOUS) != 0;
        out.isoOut = value(OUT_IS_ISOCHRONOUS) != 0;
        out.pullDownEnable = value(SUSPEND_PULL_DOWNS) != 0;
        out.serNumEnable = value(USE_SERIAL) != 0;
        out.usbVersion = value(USB_VERSION);
        out.usbVersionEnable = value(USE_USB_VERSION) != 0;
        out.rev4 = m_ctx->type == TYPE_BM;
        return FT_OK;
    }

private:
    // The status of a transfer that failed: libftdi1 does not pass on why, so
    // the device is asked whether it is still on the bus (libusb answers
    // NO_DEVICE for one that was pulled).
    int failure() const {
        int configuration = 0;
        if (!m_ctx->usb_dev ||
            libusb_get_configuration(m_ctx->usb_dev, &configuration) == LIBUSB_ERROR_NO_DEVICE)
            return FT_DEVICE_NOT_FOUND;
        return FT_IO_ERROR;
    }

    int value(ftdi_eeprom_value name) {
        int v = 0;
        if (ftdi_get_eeprom_value(m_ctx, name, &v) < 0)
            return 0;
        return v;
    }

    void applyTimeouts() {
        m_ctx->usb_read_timeout = m_readMs;
        m_ctx->usb_write_timeout = m_writeMs;
    }

    static QString usbPathOf(libusb_device *dev) {
        uint8_t ports[8] = {};
        const int depth = libusb_get_port_numbers(dev, ports, int(sizeof ports));
        QList<int> path;
        for (int i = 0; i < depth; ++i)
            path << ports[i];
        return usbPath(libusb_get_bus_number(dev), path);
    }

    // Plug and unplug as udev reports them, once its rules have run, so a
    // device it reports can be opened.
    void watchUsb() {
        if (!m_udev)
            m_udev = udev_new();
        if (!m_udev)
            return;
        m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
        if (!m_monitor)
            return;
        if (udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "usb", "usb_device") < 0 ||
            udev_monitor_enable_receiving(m_monitor) < 0) {
            udev_monitor_unref(m_monitor);
            m_monitor = nullptr;
        }
    }

    ftdi_context *m_ctx = nullptr;
    bool m_open = false;
    ftdi_device_list *m_list = nullptr;   // the last scan's devices, referenced until the next
    QList<libusb_device *> m_devices;     // the same, by place
    udev *m_udev = nullptr;
    udev_monitor *m_monitor = nullptr;
    int m_readMs = kDefaultReadTimeoutMs;
    int m_writeMs = kDefaultWriteTimeoutMs;
};

} // namespace

bool meansGone(int status) {
    // No device behind the handle any more; an I/O error of a device that is
    // still there is not such a status.
    return status == FT_DEVICE_NOT_FOUND || status == FT_INVALID_HANDLE || status == FT_DEVICE_NOT_OPENED;
}

std::unique_ptr<FtdiDevice> createLibFtdiDevice() {
    return std::make_unique<LibFtdiDevice>();
}

std::unique_ptr<FtdiDevice> createDevice() {
    if (maker())
        return maker()();
    return createLibFtdiDevice();
}

void setDeviceMaker(DeviceMaker m) {
    maker() = std::move(m);
}

} // namespace kx::ftdi
