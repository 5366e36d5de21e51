#pragma once
// Direct USB HID road to the RizIra interface box: discovery by vendor and
// product id, the box's fixed-layout reports, channel, speeds and status, and
// the rescan after a device change. One box per process, so the module keeps
// its state in the module.
#include "ports/hid/HidTransport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace UsbHid {

constexpr quint16 RizIraVendorId = 0x10C4;
constexpr quint16 RizIraProductId = 0xD0E1;
// The command part of an output report holds at most this many bytes.
constexpr int OutputReportDataSize = 17;
// A read waits at most this long for the box's reply.
constexpr int ReadTimeoutMs = 1000;

// Outcome of the last report write or read, in the box's own error codes
// (clsRizIra's error table): 0 Ok, 1 write error, 3 box not reachable,
// 100 time-out, 300 receive time-out.
enum TransferCode : int {
    Transfer_Ok = 0,
    Transfer_WriteError = 1,
    Transfer_NoBox = 3,
    Transfer_Timeout = 100,
    Transfer_ReceiveTimeout = 300,
};

bool IsRizIraConnected();
// The first failure since ClearTransferCode() (Transfer_Ok when none).
int LastTransferCode();
void ClearTransferCode();
// Discovery: opens the box when it is present. While the box is already open
// and still present it is kept as it is (nothing is reopened).
bool FindRizIraDevice();
// Why the last FindRizIraDevice found no box: none on the bus, or one that
// this user may not open (its hidraw device and the system's reason).
QString MissingRizIraText();
// The bus masters' message when no box answers, with that reason.
QString NoRizIraMessage();
// Copies command (1 to 17 bytes) into the output report data and writes one
// output report; more than 17 bytes raise error 9. False when the write failed
// or nothing is open.
// A box command of `size` bytes: 0x5A, the command code, a count, then zeros.
QByteArray BoxCommand(int size, quint8 code, quint8 count = 0);
bool WriteHidReport(const QByteArray &command);
// One input report of the box's input report length (byte 0 = report id; all
// zero after a time-out). *bytesRead receives how many bytes the box actually
// sent (0 on a time-out or failure); *code the outcome (Transfer_Ok,
// Transfer_ReceiveTimeout or Transfer_NoBox).
QByteArray ReadHidReport(int *bytesRead = nullptr, int *code = nullptr);
// Range check and clamping (with its message box), then the set-speed command;
// speed receives the clamped value.
void SetSpeed(const QString &channel, qint32 &speed);
void HidSelectChannel(const QString &channel);
// Six texts: firmware, LIN INH, LIN mode, channel, LIN baud rate, I2C speed.
QStringList HidGetStatus();
// Closes the device and removes the device-change hook.
void CloseHidHandles();
// Device-change messages reach the module while a window is hooked.
void HookDeviceChange(QWidget *window);
void UnhookDeviceChange();
QWidget *HookedWindow();
// The device-change handling: devNodesChanged stands for a device-node change
// (rescan first); otherwise the speeds are re-sent at once when connected.
void DeviceChangeWindowProc(bool devNodesChanged = true);
void LogHidApiResult(const QString &apiName);
QString GetSystemErrorText(qint32 code);
void GetHidCapabilities();

// Channel text helpers: "I2C..." names the I2C channel, "LiN..."/"LIN..." the LIN channel.
bool IsI2CChannelText(const QString &channel);
bool IsLinChannelText(const QString &channel);

// Remembered state (read by the box object and by tests).
qint32 RememberedI2CSpeed();
qint32 RememberedLinRate();
QString ChannelText();
QString FirmwareText();
int InputReportByteLength();
int OutputReportByteLength();

// The hidden traffic list ("Form1" with "List1").
QStringList TrafficLines();
QWidget *TrafficForm();

// Where the module finds HID devices: hidapi by default; tests install the
// simulated box. Takes effect at the next discovery after resetForTests().
void setBackendFactory(std::function<std::unique_ptr<kx::hid::Backend>()> factory);
// Forgets all module state (device closed, flags, remembered values, traffic,
// hook, back end) and restores the hidapi back end unless a factory is set.
void resetForTests();

} // namespace UsbHid
