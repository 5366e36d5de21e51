/*
 * Plays the part of an FTDI driver and the adapter behind it, so that code using FtdiDevice runs
 * without hardware. The constructor registers a maker that gives each new adapter object a
 * SimDevice. That handle tracks whether it is open and on which device; it answers for other
 * devices itself and passes the adapter's traffic to the FpgaAdapterSim, whose registers, queues
 * and counters all handles share. A handle must scan before it can open, since open takes an index
 * into its own last scan. It must not outlive the simulator, which it reaches through a plain
 * pointer.
 */
#include "FpgaAdapterSim.h"

#include <utility>

namespace kx::sim {

using namespace kx::ftdi;

namespace {

class SimDevice final : public FtdiDevice {
public:
    explicit SimDevice(FpgaAdapterSim *sim) : m_sim(sim) {}
    // Closing here keeps the simulator's open flag and close counter right when a handle is
    // dropped while open.
    ~SimDevice() override {
        if (m_open)
            close();
    }
    int scan(QList<Candidate> &found) override {
        found = m_lastScan = m_sim->doScan();
        return FT_OK;
    }
    QSet<QString> devicesOpen() override {
        ++m_sim->openScans;
        return m_sim->devicesOpen;
    }
    bool usbChanged() override {
        // Reports a change once: the flag is read and cleared in one step, so the next question
        // gets false until another change is set.
        return std::exchange(m_sim->usbChange, false);
    }
    int open(int index, QString *why) override {
        // Opening an open handle succeeds at once, and neither openTries nor opens records it.
        if (m_open)
            return FT_OK;
        if (index < 0 || index >= m_lastScan.size())
            return FT_DEVICE_NOT_FOUND;
        // With one other device and the adapter attached, index 0 is the other device and index 1
        // is kAdapterPath. The path is noted before the outcome is known, so failed tries are
        // listed too.
        const QString path = m_lastScan.at(index).usbPath;
        m_sim->openTries << path;
        if (path != QLatin1String(FpgaAdapterSim::kAdapterPath)) {
            for (const FpgaAdapterSim::OtherDevice &d : std::as_const(m_sim->others)) {
                if (d.usbPath != path)
                    continue;
                if (d.failsToOpen) {
                    if (why)
                        *why = QString::fromLatin1(FpgaAdapterSim::kOpenFailure);
                    return FT_DEVICE_NOT_OPENED;
                }
                m_open = true;
                m_other = true;
                return FT_OK;
            }
            // Reached when the device was in the last scan but has since been taken out of the
            // list.
            return FT_DEVICE_NOT_FOUND;
        }
        const int rc = m_sim->doOpen();
        m_open = rc == FT_OK;
        m_other = false;
        return rc;
    }
    int close() override {
        if (!m_open)
            return FT_INVALID_HANDLE;
        m_open = false;
        return m_other ? FT_OK : m_sim->doClose();
    }
    bool isOpen() const override { return m_open; }
    int write(const unsigned char *data, int count, int &written) override {
        written = 0;
        // Another device swallows the bytes and reports them all as written; they do not appear in
        // sent.
        if (m_open && m_other) {
            written = count;
            return FT_OK;
        }
        return m_open ? m_sim->doWrite(data, count, written) : FT_INVALID_HANDLE;
    }
    int read(unsigned char *data, int count, int &got) override {
        got = 0;
        if (m_open && m_other)
            return FT_OK;
        return m_open ? m_sim->doRead(data, count, got) : FT_INVALID_HANDLE;
    }
    int purge() override {
        if (m_open && m_other)
            return FT_OK;
        return m_open ? m_sim->doPurge() : FT_INVALID_HANDLE;
    }
    int setTimeouts(int readMs, int) override {
        // The time-out is stored even for a closed handle, although the call then reports an
        // invalid handle.
        m_sim->readTimeoutMs = readMs;
        return m_open ? FT_OK : FT_INVALID_HANDLE;
    }
    int readEeprom(EepromData &out) override {
        if (!m_open)
            return FT_INVALID_HANDLE;
        out = m_other ? EepromData{} : m_sim->eeprom;
        return FT_OK;
    }

private:
    FpgaAdapterSim *m_sim;
    QList<Candidate> m_lastScan;
    bool m_open = false;
    bool m_other = false;  // the open device is not the adapter
};

} // namespace

FpgaAdapterSim::FpgaAdapterSim() {
    eeprom.vendorId = 0x0403;
    eeprom.productId = 0x6001;
    eeprom.manufacturer = QStringLiteral("FTDI");
    eeprom.manufacturerId = QStringLiteral("FT");
    eeprom.description = QStringLiteral("USB <-> LPT");
    eeprom.serialNumber = QStringLiteral("FT000001");
    eeprom.maxPower = 100;
    eeprom.pnp = 1;
    setDeviceMaker([this] { return std::make_unique<SimDevice>(this); });
}

FpgaAdapterSim::~FpgaAdapterSim() {
    // The registered maker captures this object, so it must not stay in place after the object is
    // gone.
    setDeviceMaker({});
}

QList<Candidate> FpgaAdapterSim::doScan() {
    ++scans;
    QList<Candidate> found;
    for (const OtherDevice &d : std::as_const(others))
        found << Candidate{d.usbPath, d.tty};
    if (attached)
        found << Candidate{QString::fromLatin1(kAdapterPath), QString()};
    return found;
}

int FpgaAdapterSim::doOpen() {
    if (!attached)
        return FT_DEVICE_NOT_FOUND;
    ++opens;
    open = true;
    return FT_OK;
}

int FpgaAdapterSim::doClose() {
    ++closes;
    open = false;
    return FT_OK;
}

int FpgaAdapterSim::doWrite(const unsigned char *data, int count, int &written) {
    if (!attached)
        return FT_DEVICE_NOT_FOUND;
    // An injected failure returns before any byte is taken, so sent and a waiting half request
    // stay as they were.
    if (failWritesWith)
        return failWritesWith;
    for (int i = 0; i < count; ++i) {
        sent.append(char(data[i]));
        // Requests are paired byte by byte and may be split over several writes. The bytes 00 5A
        // 01 00 set dataReg to 5A and then queue one status answer, whose value byte is ignored.
        m_pending.append(char(data[i]));
        if (m_pending.size() < 2)
            continue;
        const quint8 cmd = quint8(m_pending[0]);
        const quint8 value = quint8(m_pending[1]);
        m_pending.clear();
        switch (cmd) {
        case 0: dataReg = value; break;
        case 2: ctrlReg = value; break;
        case 1: if (!silent) m_answers.push_back(status); break;
        case 7: if (!silent) m_answers.push_back(version); break;
        default: break;
        }
    }
    written = count;
    return FT_OK;
}

int FpgaAdapterSim::doRead(unsigned char *data, int count, int &got) {
    ++readCalls;
    if (!attached)
        return FT_DEVICE_NOT_FOUND;
    if (failReadsWith)
        return failReadsWith;
    // Relies on got being 0 on entry, which SimDevice::read ensures. Fewer bytes than asked for
    // still count as success, as with a read that timed out.
    while (got < count && !m_answers.empty()) {
        data[got++] = m_answers.front();
        m_answers.pop_front();
    }
    if (got == 0 && onEmptyRead)
        onEmptyRead(readTimeoutMs);
    return FT_OK;
}

int FpgaAdapterSim::doPurge() {
    if (!attached)
        return FT_DEVICE_NOT_FOUND;
    ++purges;
    m_answers.clear();
    // Dropping the half request as well makes the next byte written the start of a new command.
    m_pending.clear();
    return FT_OK;
}

} // namespace kx::sim
