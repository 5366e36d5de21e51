#pragma once
// A simulated USB FIFO adapter with its FPGA: it takes the two-byte requests of
// the parallel-port protocol (command, data), holds the data and control
// registers, answers a status or version request with one byte, and can stay
// silent or be absent. Other FTDI devices may sit on the bus before it: cables
// whose tty is open, devices that fail to open. Installs itself as the device
// of every new adapter object.
#include "ports/ftdi/FtdiDevice.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QStringList>
#include <deque>
#include <functional>

namespace kx::sim {

class FpgaAdapterSim {
public:
    FpgaAdapterSim();
    ~FpgaAdapterSim();

    // Another FTDI device on the bus. One that opens takes the requests and
    // answers none.
    struct OtherDevice {
        QString usbPath;
        QString tty;               // made by its serial driver; empty when none
        bool failsToOpen = false;  // opening it fails with the reason below
    };
    static constexpr const char *kOpenFailure = "inappropriate permissions on device!";
    static constexpr const char *kAdapterPath = "1-9";

    // Configuration.
    bool attached = true;        // false: the adapter is not on the bus (an open one answers
                                 // every call as a pulled device does)
    QList<OtherDevice> others;   // on the bus before the adapter
    QSet<QString> devicesOpen;   // the device files that processes hold open
    bool usbChange = false;      // the next question about USB changes answers it, once
    bool silent = false;         // true: requests get no answer
    int failWritesWith = 0;      // a driver status that every write returns
    int failReadsWith = 0;       // ... and every read
    quint8 version = 0x12;
    quint8 status = 0;           // the status register as the pins give it
    kx::ftdi::EepromData eeprom;
    // Called with the read time-out whenever a read comes back empty, so a test
    // on the virtual clock can let that time pass.
    std::function<void(int ms)> onEmptyRead;

    // What the adapter saw.
    quint8 dataReg = 0;
    quint8 ctrlReg = 0;
    QByteArray sent;             // every byte written, in order
    int opens = 0;
    int scans = 0;
    int openScans = 0;           // looks at the processes' open files
    QStringList openTries;       // the USB path of every device an open was tried on
    int closes = 0;
    int purges = 0;
    int readCalls = 0;
    int readTimeoutMs = kx::ftdi::kDefaultReadTimeoutMs;
    bool open = false;

    // The adapter pulled from the bus while it may be open, and plugged back;
    // each is a USB change the next look learns of.
    void pull() {
        attached = false;
        usbChange = true;
    }
    void plugBack() {
        attached = true;
        usbChange = true;
    }

    // The device object's calls.
    QList<kx::ftdi::Candidate> doScan();
    int doOpen();
    int doClose();
    int doWrite(const unsigned char *data, int count, int &written);
    int doRead(unsigned char *data, int count, int &got);
    int doPurge();

private:
    std::deque<unsigned char> m_answers;
    QByteArray m_pending;        // a half request waiting for its second byte
};

} // namespace kx::sim
