#include "clsUSBFTDI2XX.h"

#include "core/services/GlobalLogEntry.h"
#include "core/runtime/UtiLib.h"
#include "core/runtime/kxVariant.h"
#include "kxClock.h"
#include "kxError.h"
#include "ports/ftdi/FtdiDevice.h"

using namespace kx::ftdi;

namespace {

QString hex2(int v) { return UtiLib::HexPad(v & 0xFF, 2); }

QString padLabel(const QString &label) {
    return label.leftJustified(16, QLatin1Char(' ')) + QStringLiteral(": '");
}

QString flag(bool b) {
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

clsUSBFTDI2XX::clsUSBFTDI2XX(QObject *parent) : QObject(parent), m_dev(createDevice()) {}

clsUSBFTDI2XX::~clsUSBFTDI2XX() {
    if (m_handle != 0)
        m_dev->close();
}

QString clsUSBFTDI2XX::StatusText(qint32 status) {
    static const char *const texts[] = {
        "Ok", "Invalid handle", "Device not found", "Device not opened", "I/O error",
        "Insufficient resources", "Invalid parameter", "Invalid baud rate",
        "Device not open for erase", "Device not open for write", "Failed to write device",
        "Read failed", "Write failed", "Erase failed", "EEPROM not present",
        "EEPROM not programmed", "Invalid arguments", "Unknown error",
    };
    if (status < 0 || status > 17)
        return QString();
    return QString::fromLatin1(texts[status]);
}

void clsUSBFTDI2XX::log(const QString &line) {
    GlobalLogEntry(line);
}

qint32 clsUSBFTDI2XX::FTDI_Handle() const {
    return m_handle;
}

qint32 clsUSBFTDI2XX::FTDI_Open() {
    return openDevice();
}

qint32 clsUSBFTDI2XX::openDevice() {
    if (m_handle != 0)
        return 0;
    m_lastStatus = findAndOpen();
    if (m_lastStatus != FT_OK) {
        log(QStringLiteral("ERROR: FT_Open(): ") + StatusText(m_lastStatus));
        return m_lastStatus;
    }
    const qint32 opened = m_lastStatus;
    m_handle = 1;
    logEeprom();
    log(QStringLiteral("FPGA version: ") + hex2(FTDI_Read(ftdicmd_lptVERSION)) + QStringLiteral("h"));
    m_lastStatus = m_dev->purge();
    if (m_lastStatus == FT_OK)
        log(QStringLiteral("Rx/Tx buffers purged"));
    return opened;
}

qint32 clsUSBFTDI2XX::findAndOpen() {
    QList<Candidate> candidates;
    m_dev->usbChanged();
    const int scanned = m_dev->scan(candidates);
    if (scanned != FT_OK)
        return scanned;
    const Choice choice = chooseDevice(candidates, m_dev->devicesOpen(), 0);
    for (const QString &line : choice.passedOver)
        log(line);
    if (choice.index < 0)
        return FT_DEVICE_NOT_FOUND;
    return m_dev->open(choice.index, nullptr);
}

void clsUSBFTDI2XX::logEeprom() {
    EepromData ee;
    m_lastStatus = m_dev->readEeprom(ee);
    if (m_lastStatus != FT_OK) {
        log(QStringLiteral("ERROR: EE_Read Failed: code ") + StatusText(m_lastStatus));
        return;
    }
    const auto hex4 = [](int v) {
        return QStringLiteral("%1").arg(v & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
    };
    const QString q = QStringLiteral("'");
    log(QStringLiteral("USB FTD2XX.DLL, FTD2XX.SYS driver session opened"));
    log(padLabel(QStringLiteral("Manufacturer")) + ee.manufacturer + q);
    log(padLabel(QStringLiteral("ManufacturerID")) + ee.manufacturerId + q);
    log(padLabel(QStringLiteral("Description")) + ee.description + q);
    log(padLabel(QStringLiteral("Serialnumber")) + ee.serialNumber + q);
    log(padLabel(QStringLiteral("VendorID")) + hex4(ee.vendorId) + q);
    log(padLabel(QStringLiteral("ProductID")) + hex4(ee.productId) + q);
    log(padLabel(QStringLiteral("Max Power")) + QString::number(ee.maxPower) + QStringLiteral("'mA"));
    log(padLabel(QStringLiteral("Plug-and-Play")) + QString::number(ee.pnp) + q);
    log(padLabel(QStringLiteral("Self-Powered")) + QString::number(ee.selfPowered) + q);
    log(padLabel(QStringLiteral("IsoIn")) + flag(ee.isoIn) + q);
    log(padLabel(QStringLiteral("IsoOut")) + flag(ee.isoOut) + q);
    log(padLabel(QStringLiteral("PullDownEnable")) + flag(ee.pullDownEnable) + q);
    log(padLabel(QStringLiteral("SerNumEnable")) + flag(ee.serNumEnable) + q);
    log(padLabel(QStringLiteral("USBVersion")) + QString::number(ee.usbVersion) + q);
    log(padLabel(QStringLiteral("USBVersionEnable")) + flag(ee.usbVersionEnable) + q);
    log(padLabel(QStringLiteral("Rev4")) + flag(ee.rev4) + q);
}

qint32 clsUSBFTDI2XX::FTDI_Close() {
    // Closing a device that is not open answers the driver's invalid-handle status.
    m_lastStatus = m_handle != 0 ? m_dev->close() : qint32(FT_INVALID_HANDLE);
    m_handle = 0;
    return m_lastStatus;
}

QVariant clsUSBFTDI2XX::FTDI_SetTimeouts(qint32 RxTimeout, const QVariant &TxTimeout) {
    qint32 tx = 0;
    try {
        tx = kx::toLong(TxTimeout);
    } catch (const kx::Error &) {
        m_lastStatus = FT_INVALID_PARAMETER;
        return m_lastStatus;
    }
    m_lastStatus = m_handle != 0 ? m_dev->setTimeouts(RxTimeout, tx) : qint32(FT_INVALID_HANDLE);
    return m_lastStatus;
}

QVariant clsUSBFTDI2XX::FTDI_FPGAversion() {
    return QVariant::fromValue<quint8>(FTDI_Read(ftdicmd_lptVERSION));
}

bool clsUSBFTDI2XX::FTDI_Write(enumFTDIcommands FTDIcmd, quint8 Data) {
    const int cmd = int(FTDIcmd);
    if (cmd != 0 && cmd != 1 && cmd != 2 && cmd != 7) {
        log(QStringLiteral("ERROR: FTDI_Write: Invalid opcode: ") + hex2(cmd) + QStringLiteral("h"));
        return false;
    }
    if (m_handle == 0 && openDevice() != FT_OK) {
        log(QStringLiteral("ERROR: FTDI_Open:  ") + StatusText(m_lastStatus));
        return false;
    }
    const unsigned char request[2] = {static_cast<unsigned char>(cmd), Data};
    int written = 0;
    m_lastStatus = m_dev->write(request, 2, written);
    if (m_lastStatus != FT_OK) {
        log(QStringLiteral("ERROR: FTDI_Write: FT_Write  -> ") + StatusText(m_lastStatus));
        return false;
    }
    if (written != 2) {
        log(QStringLiteral("ERROR: FTDI_Write: Write overflow. Bytes to write:2, Bytes written:")
            + QString::number(written));
        return false;
    }
    return true;
}

quint8 clsUSBFTDI2XX::FTDI_Read(enumFTDIcommands FTDIcmd, bool *answered) {
    if (answered)
        *answered = false;
    const int cmd = int(FTDIcmd);
    if (cmd != 1 && cmd != 7) {
        log(QStringLiteral("ERROR: FTDI_Read: Invalid opcode ") + hex2(cmd)
            + QStringLiteral("h (Neither data nor control register can be read)"));
        return 0;
    }
    FTDI_Write(FTDIcmd, 0);
    // The driver's read time-out holds each call; the whole wait is bounded too,
    // so a silent adapter never holds the window for long.
    kx::Clock &clock = kx::currentClock();
    const double start = clock.nowMs();
    unsigned char buffer[1] = {0};
    int got = 0;
    for (int i = 0; i < 1000; ++i) {
        m_lastStatus = m_dev->read(buffer, 1, got);
        if (m_lastStatus != FT_OK) {
            log(QStringLiteral("ERROR: FTDI_Read: FT_Read  -> ") + StatusText(m_lastStatus));
            return 0;
        }
        if (got == 1 || clock.nowMs() - start >= kReadWaitBoundMs)
            break;
    }
    if (got > 1) {
        log(QStringLiteral("ERROR: FTDI_Read: Readout overflow. Bytes to read:1, Bytes read:")
            + QString::number(got));
        return 0;
    }
    if (got == 0) {
        log(QStringLiteral("ERROR: FTDI_Read: Readout underflow. Bytes to read:1, Bytes read:0"));
        return 0;
    }
    if (answered)
        *answered = true;
    return buffer[0];
}
