// The adapter reached through libftdi1: the first FTDI device that is not
// serving as a serial port in use (FtdiDeviceChoice.h), opened so that the
// kernel's serial driver gets the device back when it closes.
#include "ports/ftdi/FtdiDevice.h"

#include "core/services/GlobalLogEntry.h"
#include "ports/ftdi/FtdiDeviceChoice.h"

#include <QElapsedTimer>
#include <QList>
#include <libftdi1/ftdi.h>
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
    }

    int open(int deviceNumber) override {
        if (m_ctx)
            return FT_OK;
        ftdi_context *ctx = ftdi_new();
        if (!ctx)
            return FT_INSUFFICIENT_RESOURCES;
        // Vendor and product 0 make libftdi1 look for all of FTDI's own products.
        ftdi_device_list *list = nullptr;
        const int found = ftdi_usb_find_all(ctx, &list, 0, 0);
        if (found < 0) {
            ftdi_free(ctx);
            return FT_IO_ERROR;
        }
        QList<libusb_device *> devices;
        QList<Candidate> candidates;
        for (ftdi_device_list *entry = list; entry; entry = entry->next) {
            uint8_t ports[8] = {};
            const int depth = libusb_get_port_numbers(entry->dev, ports, int(sizeof ports));
            QList<int> path;
            for (int i = 0; i < depth; ++i)
                path << ports[i];
            const QString where = usbPath(libusb_get_bus_number(entry->dev), path);
            devices << entry->dev;
            candidates << Candidate{where, ttyOfDevice(where)};
        }
        const Choice choice = chooseDevice(candidates, devicesOpen(), deviceNumber);
        for (const QString &line : choice.passedOver)
            GlobalLogEntry(line);
        if (choice.index < 0) {
            ftdi_list_free(&list);
            ftdi_free(ctx);
            return FT_DEVICE_NOT_FOUND;
        }
        libusb_device *dev = devices.at(choice.index);
        char description[65] = {};
        char serial[17] = {};
        // Only for the log line: a device whose strings cannot be read opens all the same.
        ftdi_usb_get_strings(ctx, dev, nullptr, 0, description, sizeof description, serial, sizeof serial);
        // The serial driver gets its interface back when the device is closed.
        ctx->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;
        const int rc = ftdi_usb_open_dev(ctx, dev);
        ftdi_list_free(&list);
        if (rc < 0) {
            ftdi_free(ctx);
            return FT_DEVICE_NOT_OPENED;
        }
        GlobalLogEntry(QStringLiteral("FTDI device at USB %1 opened: '%2', serial number '%3'")
                           .arg(candidates.at(choice.index).usbPath, QString::fromLatin1(description),
                                QString::fromLatin1(serial)));
        m_ctx = ctx;
        applyTimeouts();
        return FT_OK;
    }

    int close() override {
        if (!m_ctx)
            return FT_INVALID_HANDLE;
        ftdi_usb_close(m_ctx);
        ftdi_free(m_ctx);
        m_ctx = nullptr;
        return FT_OK;
    }

    bool isOpen() const override { return m_ctx != nullptr; }

    int write(const unsigned char *data, int count, int &written) override {
        written = 0;
        if (!m_ctx)
            return FT_INVALID_HANDLE;
        const int rc = ftdi_write_data(m_ctx, data, count);
        if (rc < 0)
            return FT_IO_ERROR;
        written = rc;
        return FT_OK;
    }

    int read(unsigned char *data, int count, int &got) override {
        got = 0;
        if (!m_ctx)
            return FT_INVALID_HANDLE;
        // libftdi1 hands back what has arrived so far, often nothing; each call
        // waits in the USB stack for the chip's next status packet, so this loop
        // sleeps between tries and ends at the read time-out.
        QElapsedTimer t;
        t.start();
        for (;;) {
            const int rc = ftdi_read_data(m_ctx, data + got, count - got);
            if (rc < 0)
                return FT_IO_ERROR;
            got += rc;
            if (got >= count || t.elapsed() >= m_readMs)
                return FT_OK;
        }
    }

    int purge() override {
        if (!m_ctx)
            return FT_INVALID_HANDLE;
        return ftdi_tcioflush(m_ctx) < 0 ? FT_IO_ERROR : FT_OK;
    }

    int setTimeouts(int readMs, int writeMs) override {
        if (readMs <= 0 || writeMs <= 0)
            return FT_INVALID_PARAMETER;
        m_readMs = readMs;
        m_writeMs = writeMs;
        if (!m_ctx)
            return FT_INVALID_HANDLE;
        applyTimeouts();
        return FT_OK;
    }

    int readEeprom(EepromData &out) override {
        if (!m_ctx)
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

    ftdi_context *m_ctx = nullptr;
    int m_readMs = kDefaultReadTimeoutMs;
    int m_writeMs = kDefaultWriteTimeoutMs;
};

} // namespace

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
