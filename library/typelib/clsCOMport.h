#pragma once
// The library's serial port: a panel that picks the port and its line settings,
// shows the nine lines of the 9-pin connector as check boxes (checked = the
// line at its negative level), drives the three output lines and shows the last
// byte sent and received; outside the panel, line control, byte output,
// re-selection of port and baud rate by list position and the panel's controls
// by name.
#include "kxEnums.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class QWidget;
class ComPortPanel;

enum enumComPorts : int {
    comPort_COM1 = 1,
    comPort_COM2 = 2,
};

enum enumComBaudRates : int {
    comBaud_600 = 600,
    comBaud_1200 = 1200,
    comBaud_1800 = 1800,
    comBaud_2400 = 2400,
    comBaud_4800 = 4800,
    comBaud_7200 = 7200,
    comBaud_9600 = 9600,
    comBaud_14400 = 14400,
    comBaud_19200 = 19200,
    comBaud_38400 = 38400,
    comBaud_57600 = 57600,
    comBaud_115200 = 115200,
};

enum enumComParities : int {
    comParity_None = 1,
    comParity_Odd = 2,
    comParity_Even = 3,
    comParity_Mark = 4,
    comParity_Space = 5,
};

enum enumComDatabits : int {
    comDatabits_4 = 4,
    comDatabits_5 = 5,
    comDatabits_6 = 6,
    comDatabits_7 = 7,
    comDataBits_8 = 8,
};

enum enumComStopBits : int {
    comStopBits_1 = 1,
    comStopBits_1_5 = 2,
    comStopBits_2 = 3,
};

// Signals are connector pin numbers.
enum enumCommSignalsOut : int {
    comSignalOut_TxD = 3,
    comSignalOut_RTS = 7,
    comSignalOut_DTR = 4,
};

enum enumCommSignalsIn : int {
    comSignalIn_RxD = 2,
    comSignalIn_CTS = 8,
    comSignalIn_DSR = 6,
    comSignalIn_CD = 1,
    comSignalIn_RI = 9,
};

enum enumCommSignals : int {
    comSignal_NoSignal = -1,
    comSignal_TxD = 3,
    comSignal_RTS = 7,
    comSignal_DTR = 4,
    comSignal_RxD = 2,
    comSignal_CTS = 8,
    comSignal_DSR = 6,
    comSignal_CD = 1,
    comSignal_RI = 9,
};

class clsCOMport : public QObject {
    Q_OBJECT
public:
    explicit clsCOMport(QObject *parent = nullptr);
    // Unloads the panel, which closes the port.
    ~clsCOMport() override;

    // Panel geometry in twips (kxTwips.h; 0 before Init); a value beyond 16
    // bits raises error 6.
    qint16 H() const;
    qint16 W() const;
    qint16 Top() const;
    void setTop(qint16 top);
    // The panel's serial control as a QVariant holding a QObject*: its members
    // (PortOpen, Settings, ...) can be set and read as properties by name.
    QVariant MSComm() const;

    // Creates the panel as a child of ParentFormhWnd (nullptr: top-level). Port
    // is not used: the panel starts with "None" selected and the port closed.
    void Init(enumComPorts Port, QWidget *ParentFormhWnd);
    void SetPosition(const QVariant &Top, const QVariant &Leftt);
    void Show();
    void Hide();
    // Sends the characters of Data, one byte each; failures are ignored.
    void Send(const QString &Data);
    // bit_Set puts TxD out of break / DTR or RTS off (negative level), bit_Reset
    // the opposite; any other signal only shows a message.
    void SetSignal(enumCommSignalsOut Signal, enumBitValue Value);
    // Selects entry Port of the port selector (0 closes, 1 COM1, 2 COM2) as a
    // user's choice does; error 380 for a position beyond the list.
    void SetComPortAgain(qint16 Port);
    // As SetComPortAgain, for the port a settings file names: one that does
    // not open (no device, in use, settings refused) leaves "None" selected
    // without a message.
    void RestoreComPort(qint16 Port);
    // Selects entry BaudRate (a list position: 0 = 110 ... 12 = 256000) and
    // applies the line settings; error 380 beyond the list.
    void SetBaudrateAgain(qint16 BaudRate);
    // The panel control of that name (exact match) and array index (-1: the
    // first of that name); an empty value when there is none. An index on a
    // control that is not an array raises 343.
    QVariant GetCtrl(const QString &Name, enumCommSignals Index = comSignal_NoSignal) const;

signals:
    // After every event of the serial control: its port number, the event or
    // error code, and the received bytes as text for a receive event (else empty).
    // Changes a handler makes are not read back.
    void CommEvent(enumComPorts Port, qint16 &Ev, QVariant &Data);
    void UnloadRequest();
    // The user chose entry Port (0 None) of the panel's port selector; raised
    // after the choice was applied, also when the port did not open. The
    // program's own selections (SetComPortAgain, a port that did not open
    // going back to "None") raise nothing.
    void PortChosen(qint16 Port);
    // The device of the open port went: the port is closed, the selector
    // shows "None" and the panel has told the user.
    void DeviceLost(const QString &Description);

private:
    ComPortPanel *panel() const;
    QPointer<ComPortPanel> mvarfrmCOM;
};
