/*
 * Reads and writes the adapter's registers over USB, one byte at a time. A request is an opcode
 * and a data byte; FTDI_Read sends its request through FTDI_Write and then polls for the single
 * answer byte. FTDI_Write opens the adapter when it is not open, so callers need not call
 * FTDI_Open first. m_handle (0 or 1) tells whether the session is open, and m_lastStatus carries
 * the latest driver status between the methods. A transfer status that means the device is gone
 * ends the session, and a later request looks for it again.
 */
#include "clsUSBFTDI2XX.h"

#include "core/services/GlobalLogEntry.h"
#include "core/runtime/UtiLib.h"
#include "core/runtime/kxVariant.h"
#include "kxClock.h"
#include "kxError.h"
#include "ports/ftdi/FtdiDevice.h"

#include <algorithm>

using namespace kx::ftdi;

namespace {

QString hex2(int v) { return UtiLib::HexPad(v & 0xFF, 2); }

// Pads to the longest label, USBVersionEnable with its 16 characters, so the colons line up. The
// quote opened here is closed by the caller.
QString padLabel(const QString &label) {
    return label.leftJustified(16, QLatin1Char(' ')) + QStringLiteral(": '");
}

QString flag(bool b) {
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

// The device object is made once, here, so a test's maker must be installed before this object is
// constructed. Nothing is opened yet.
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
    // The bound must follow the table: 18 texts, indexed by the driver's codes 0 to 17. Any other
    // code gives an empty text.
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
    // The port was chosen: the user may just have plugged the adapter in.
    return openDevice(true);
}

qint32 clsUSBFTDI2XX::openDevice(bool lookNow) {
    if (m_handle != 0)
        return 0;
    m_lastStatus = findAndOpen(lookNow);
    if (m_lastStatus != FT_OK) {
        log(QStringLiteral("ERROR: FT_Open(): ") + StatusText(m_lastStatus));
        return m_lastStatus;
    }
    // Kept aside because the EEPROM read, the version read and the purge below overwrite
    // m_lastStatus; their failure does not turn a successful open into a failed one.
    const qint32 opened = m_lastStatus;
    // Set before the version is read: FTDI_Read goes through FTDI_Write, which would call
    // openDevice again while the handle is 0.
    m_handle = 1;
    logEeprom();
    log(QStringLiteral("FPGA version: ") + hex2(FTDI_Read(ftdicmd_lptVERSION)) + QStringLiteral("h"));
    // Comes after the version read, so that a late answer byte already received is not taken for
    // the answer to the next request.
    m_lastStatus = m_dev->purge();
    if (m_lastStatus == FT_OK)
        log(QStringLiteral("Rx/Tx buffers purged"));
    return opened;
}

qint32 clsUSBFTDI2XX::findAndOpen(bool lookNow) {
    // A look reads the bus and may read every process's open files: it is
    // made again only when the adapter can have come since the last one.
    kx::Clock &clock = kx::currentClock();
    // Asked on every call, even when lookNow already decides: the call uses up the pending news,
    // which would otherwise cause one more look later.
    const bool changed = m_dev->usbChanged();
    // Only a failed look is reused. After a successful one, a session that has since closed is
    // looked for again at once.
    if (!lookNow && !changed && m_looked && m_lookStatus != FT_OK &&
        clock.nowMs() - m_lookedAtMs < kLookIntervalMs)
        return m_lookStatus;
    m_looked = true;
    m_lookedAtMs = clock.nowMs();
    QList<Candidate> candidates;
    // A failed scan is remembered like a failed open, so it is not repeated within the interval
    // either.
    m_lookStatus = m_dev->scan(candidates);
    if (m_lookStatus != FT_OK)
        return m_lookStatus;
    // Without a tty no candidate can be in use as a serial port, so the walk over all processes is
    // spared.
    const bool anyTty = std::any_of(candidates.cbegin(), candidates.cend(),
                                    [](const Candidate &c) { return !c.tty.isEmpty(); });
    // The index handed to open is a place in the scan just made, so no other scan may come between
    // the two.
    const Choice choice = openFirstEligible(candidates, anyTty ? m_dev->devicesOpen() : QSet<QString>(), 0,
                                            [this](int index, QString *why) { return m_dev->open(index, why); });
    // Said when a device comes to be passed over, not again at every look.
    for (const QString &line : choice.passedOver)
        if (!m_passedOver.contains(line))
            log(line);
    // Replaced, not added to: a device that drops out of the list and is passed over again later
    // gets a new log line.
    m_passedOver = choice.passedOver;
    m_lookStatus = choice.status;
    return m_lookStatus;
}

void clsUSBFTDI2XX::logEeprom() {
    EepromData ee;
    // A failure here is only logged; the session stays open and usable.
    m_lastStatus = m_dev->readEeprom(ee);
    if (m_lastStatus != FT_OK) {
        log(QStringLiteral("ERROR: EE_Read Failed: code ") + StatusText(m_lastStatus));
        return;
    }
    // Four upper-case digits, so 0xAB becomes "00AB".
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

void clsUSBFTDI2XX::letGoIfGone() {
    // A pulled device is closed as FTDI_Close does: the next request opens
    // the adapter again once it is back, without the port chosen anew.
    if (m_handle != 0 && meansGone(m_lastStatus)) {
        // The result of close is dropped on purpose: m_lastStatus keeps the transfer's failure for
        // whoever reads it next.
        m_dev->close();
        m_handle = 0;
    }
}

qint32 clsUSBFTDI2XX::FTDI_Close() {
    // Closing a device that is not open answers the driver's invalid-handle status.
    m_lastStatus = m_handle != 0 ? m_dev->close() : qint32(FT_INVALID_HANDLE);
    // Cleared even when close failed, so the next request starts with a new open.
    m_handle = 0;
    return m_lastStatus;
}

QVariant clsUSBFTDI2XX::FTDI_SetTimeouts(qint32 RxTimeout, const QVariant &TxTimeout) {
    qint32 tx = 0;
    try {
        // Converted before the handle is looked at, so an unusable value answers invalid parameter
        // even while the adapter is closed.
        tx = kx::toLong(TxTimeout);
    } catch (const kx::Error &) {
        m_lastStatus = FT_INVALID_PARAMETER;
        return m_lastStatus;
    }
    // While closed, the values are not passed on to the device, so time-outs have to be set after
    // the open.
    m_lastStatus = m_handle != 0 ? m_dev->setTimeouts(RxTimeout, tx) : qint32(FT_INVALID_HANDLE);
    return m_lastStatus;
}

QVariant clsUSBFTDI2XX::FTDI_FPGAversion() {
    return QVariant::fromValue<quint8>(FTDI_Read(ftdicmd_lptVERSION));
}

bool clsUSBFTDI2XX::FTDI_Write(enumFTDIcommands FTDIcmd, quint8 Data) {
    const int cmd = int(FTDIcmd);
    // Opcodes 1 and 7 are also the ones FTDI_Read accepts, so its requests pass this check.
    if (cmd != 0 && cmd != 1 && cmd != 2 && cmd != 7) {
        log(QStringLiteral("ERROR: FTDI_Write: Invalid opcode: ") + hex2(cmd) + QStringLiteral("h"));
        return false;
    }
    // Opens without forcing a look: with the adapter absent, repeated writes mostly get the
    // remembered failure instead of a new bus scan each.
    if (m_handle == 0 && openDevice(false) != FT_OK) {
        log(QStringLiteral("ERROR: FTDI_Open:  ") + StatusText(m_lastStatus));
        return false;
    }
    const unsigned char request[2] = {static_cast<unsigned char>(cmd), Data};
    int written = 0;
    m_lastStatus = m_dev->write(request, 2, written);
    if (m_lastStatus != FT_OK) {
        log(QStringLiteral("ERROR: FTDI_Write: FT_Write  -> ") + StatusText(m_lastStatus));
        letGoIfGone();
        return false;
    }
    // A short write leaves m_lastStatus at FT_OK; only the returned false and the log line tell of
    // it.
    if (written != 2) {
        log(QStringLiteral("ERROR: FTDI_Write: Write overflow. Bytes to write:2, Bytes written:")
            + QString::number(written));
        return false;
    }
    return true;
}

// Returns 0 on failure, which a register may also hold; answered tells the two apart, as it turns
// true only once a byte has arrived.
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
    // Taken after the request is sent, so time spent opening the adapter does not shorten the wait
    // for the answer.
    const double start = clock.nowMs();
    unsigned char buffer[1] = {0};
    int got = 0;
    // An FT_OK with got 0 is a read time-out, not an error, and is tried again. The count ends the
    // loop even if the clock does not advance.
    for (int i = 0; i < 1000; ++i) {
        m_lastStatus = m_dev->read(buffer, 1, got);
        if (m_lastStatus != FT_OK) {
            log(QStringLiteral("ERROR: FTDI_Read: FT_Read  -> ") + StatusText(m_lastStatus));
            letGoIfGone();
            return 0;
        }
        // Checked after each read, so the wait can pass the bound by up to one read time-out.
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
