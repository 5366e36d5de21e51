#pragma once
// A simulated USB FIFO adapter with its FPGA: it takes the two-byte requests of
// the parallel-port protocol (command, data), holds the data and control
// registers, answers a status or version request with one byte, and can stay
// silent or be absent. Installs itself as the device of every new adapter object.
#include "ports/ftdi/FtdiDevice.h"

#include <QByteArray>
#include <deque>
#include <functional>

namespace kx::sim {

class FpgaAdapterSim {
public:
    FpgaAdapterSim();
    ~FpgaAdapterSim();

    // Configuration.
    bool attached = true;        // false: opening fails with "Device not found"
    bool silent = false;         // true: requests get no answer
    int failWritesWith = 0;      // a driver status that every write returns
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
    int closes = 0;
    int purges = 0;
    int readCalls = 0;
    int readTimeoutMs = kx::ftdi::kDefaultReadTimeoutMs;
    bool open = false;

    // The device object's calls.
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
