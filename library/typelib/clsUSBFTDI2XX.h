#pragma once
// The USB parallel-port adapter: a USB FIFO chip with an FPGA behind it that
// holds the data, status and control registers. Requests are two bytes, the
// command and one data byte; status and version requests answer one byte.
// Every failure is logged and swallowed: no member raises an error; a write and a
// read tell their caller whether the adapter took or answered the request. A
// request that finds the device pulled closes it, so the next one opens it again
// on demand once it is back.
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace kx::ftdi {
class FtdiDevice;
}

// The command byte of the adapter protocol; 0, 1 and 2 equal the register offsets.
enum enumFTDIcommands : int {
    ftdicmd_lptWRITEDATA = 0,
    ftdicmd_lptREADSTATUS = 1,
    ftdicmd_lptWRITECTRL = 2,
    ftdicmd_lptVERSION = 7,
};

class clsUSBFTDI2XX : public QObject {
    Q_OBJECT
public:
    explicit clsUSBFTDI2XX(QObject *parent = nullptr);
    ~clsUSBFTDI2XX() override;

    // 0 while the device is not open.
    qint32 FTDI_Handle() const;
    qint32 FTDI_Open();
    qint32 FTDI_Close();
    QVariant FTDI_SetTimeouts(qint32 RxTimeout, const QVariant &TxTimeout);
    QVariant FTDI_FPGAversion();
    // False when the request did not reach the adapter whole.
    bool FTDI_Write(enumFTDIcommands FTDIcmd, quint8 Data);
    // 0 after any failure; *answered tells a failure from a 0 the adapter sent.
    quint8 FTDI_Read(enumFTDIcommands FTDIcmd, bool *answered = nullptr);

    // The driver's text of a status code; empty outside 0 to 17.
    static QString StatusText(qint32 status);
    // The longest a read waits for the adapter's answer, whatever the driver's time-out.
    static constexpr int kReadWaitBoundMs = 500;
    // While the adapter is missing, the bus is looked over again at most this
    // often, unless a USB device came or went or the port is chosen anew.
    static constexpr int kLookIntervalMs = 1000;

private:
    // lookNow: look over the bus even when nothing can have changed since the last look.
    qint32 openDevice(bool lookNow);
    qint32 findAndOpen(bool lookNow);
    void logEeprom();
    // Closes the device when the last status says it was pulled.
    void letGoIfGone();
    void log(const QString &line);

    std::unique_ptr<kx::ftdi::FtdiDevice> m_dev;
    qint32 m_handle = 0;
    qint32 m_lastStatus = 0;
    bool m_looked = false;
    double m_lookedAtMs = 0;
    qint32 m_lookStatus = 0;   // of the last look
    QStringList m_passedOver;  // the lines said for the devices the last look passed over
};
