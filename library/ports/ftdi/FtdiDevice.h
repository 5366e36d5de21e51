#pragma once
// The USB FIFO adapter as the parallel port's adapter class sees it: a look
// over the bus for FTDI devices, and the few calls of the vendor's driver it
// relies on, each answering a driver status code (0 success). The product talks
// to the chip through libftdi1; tests put the simulated FPGA adapter in its place.
#include "ports/ftdi/FtdiDeviceChoice.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

namespace kx::ftdi {

// The driver status codes the adapter class names in its log lines.
enum FtStatus : int {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INSUFFICIENT_RESOURCES = 5,
    FT_INVALID_PARAMETER = 6,
    FT_EEPROM_READ_FAILED = 11,
    FT_EEPROM_NOT_PRESENT = 14,
    FT_OTHER_ERROR = 17,
};

// Whether a status that a call of the open device answered means that the
// device is no longer there (pulled): the adapter class then lets go of it, so
// that the next request opens it again when it is back. Every other failure
// leaves it open.
bool meansGone(int status);

// The EEPROM fields the adapter class logs when it opens the device.
struct EepromData {
    int vendorId = 0;
    int productId = 0;
    QString manufacturer;
    QString manufacturerId;
    QString description;
    QString serialNumber;
    int maxPower = 0;       // mA
    int pnp = 0;
    int selfPowered = 0;
    bool isoIn = false;
    bool isoOut = false;
    bool pullDownEnable = false;
    bool serNumEnable = false;
    int usbVersion = 0;
    bool usbVersionEnable = false;
    bool rev4 = false;
};

class FtdiDevice {
public:
    virtual ~FtdiDevice() = default;
    // The FTDI devices attached now, in the bus's order, each with the tty that
    // its serial driver made.
    virtual int scan(QList<Candidate> &found) = 0;
    // The device files that processes hold open (FtdiDeviceChoice.h).
    virtual QSet<QString> devicesOpen() = 0;
    // True when a USB device came or went since the last call.
    virtual bool usbChanged() = 0;
    // Opens the device at this place of the last scan; *why gets the driver's
    // reason when that fails.
    virtual int open(int index, QString *why) = 0;
    virtual int close() = 0;
    virtual bool isOpen() const = 0;
    // A device that left the bus answers FT_DEVICE_NOT_FOUND (meansGone).
    virtual int write(const unsigned char *data, int count, int &written) = 0;
    // Returns within the read time-out with what arrived (possibly nothing).
    virtual int read(unsigned char *data, int count, int &got) = 0;
    // Empties the receive and transmit buffers.
    virtual int purge() = 0;
    virtual int setTimeouts(int readMs, int writeMs) = 0;
    virtual int readEeprom(EepromData &out) = 0;
};

// The device behind every new adapter object: libftdi1 unless a test installed
// another maker.
std::unique_ptr<FtdiDevice> createDevice();
using DeviceMaker = std::function<std::unique_ptr<FtdiDevice>()>;
// Installs a maker; an empty one restores libftdi1.
void setDeviceMaker(DeviceMaker maker);

// libftdi1 behind the interface. Its time-outs are finite from the start, so a
// silent adapter costs at most one read time-out per call.
std::unique_ptr<FtdiDevice> createLibFtdiDevice();
constexpr int kDefaultReadTimeoutMs = 50;
constexpr int kDefaultWriteTimeoutMs = 500;

} // namespace kx::ftdi
