#include "FpgaAdapterSim.h"

namespace kx::sim {

using namespace kx::ftdi;

namespace {

class SimDevice final : public FtdiDevice {
public:
    explicit SimDevice(FpgaAdapterSim *sim) : m_sim(sim) {}
    ~SimDevice() override {
        if (m_open)
            close();
    }
    int open(int deviceNumber) override {
        if (deviceNumber != 0)
            return FT_DEVICE_NOT_FOUND;
        const int rc = m_sim->doOpen();
        m_open = rc == FT_OK;
        return rc;
    }
    int close() override {
        if (!m_open)
            return FT_INVALID_HANDLE;
        m_open = false;
        return m_sim->doClose();
    }
    bool isOpen() const override { return m_open; }
    int write(const unsigned char *data, int count, int &written) override {
        written = 0;
        return m_open ? m_sim->doWrite(data, count, written) : FT_INVALID_HANDLE;
    }
    int read(unsigned char *data, int count, int &got) override {
        got = 0;
        return m_open ? m_sim->doRead(data, count, got) : FT_INVALID_HANDLE;
    }
    int purge() override { return m_open ? m_sim->doPurge() : FT_INVALID_HANDLE; }
    int setTimeouts(int readMs, int) override {
        m_sim->readTimeoutMs = readMs;
        return m_open ? FT_OK : FT_INVALID_HANDLE;
    }
    int readEeprom(EepromData &out) override {
        if (!m_open)
            return FT_INVALID_HANDLE;
        out = m_sim->eeprom;
        return FT_OK;
    }

private:
    FpgaAdapterSim *m_sim;
    bool m_open = false;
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
    setDeviceMaker({});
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
    if (failWritesWith)
        return failWritesWith;
    for (int i = 0; i < count; ++i) {
        sent.append(char(data[i]));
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
    while (got < count && !m_answers.empty()) {
        data[got++] = m_answers.front();
        m_answers.pop_front();
    }
    if (got == 0 && onEmptyRead)
        onEmptyRead(readTimeoutMs);
    return FT_OK;
}

int FpgaAdapterSim::doPurge() {
    ++purges;
    m_answers.clear();
    m_pending.clear();
    return FT_OK;
}

} // namespace kx::sim
