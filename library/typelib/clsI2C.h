#pragma once
// The library's I2C master: carries frames written as hex text to a chip, bit by
// bit over pins (controls of another window, or the I2CEvent event that a host
// answers) or through the shared USB interface box, logs every frame and owns
// its panel.
#include "clsRizIra.h"
#include "kxEnums.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>

class QWidget;
class clsCOMport;
class I2CPanel;

// The output path of the master.
enum enumi2ctargets : int {
    i2ctarget_com = 1,        // pins through target controls or I2CEvent
    i2ctarget_USBrudedu = 2,  // interface box through the maker's motor-controller server
    i2ctarget_USBHID = 3,     // interface box opened directly as a USB HID device
};

enum enumI2CSignals : int {
    i2c_SDA = 1,
    i2c_SCL = 2,
    i2c_SDI = 1,
    i2c_SCI = 2,
    i2c_readoffset = 2,
    i2c_SDO = 3,
    i2c_SCO = 4,
    _i2c_Count = 4,
};

enum enumI2CDirection : int {
    i2c_NoPass = -1,
    i2c_write = 0,
    i2c_read = 1,
};

enum enumI2Coptions2 : int {
    opti2c_Callback2 = 0,
    opti2c_ViaCom2 = 1,
    opti2c_ViaUSB = 2,
    opti2c_ViaUSBHid = 3,
    _opti2c2_Count = 4,
};

// Older option indices, kept for hosts written against them.
enum enumI2Coptions : int {
    opti2c_Callback = 0,
    opti2c_ViaCom = 1,
    _opti2c_Count = 2,
};

enum enumUserDefinedErrorsI2C : int {
    udei2c_ByteNotAcknowledged = 1001,
};

class clsI2C : public QObject {
    Q_OBJECT
public:
    explicit clsI2C(QObject *parent = nullptr);
    ~clsI2C() override;

    // ---- Window of the master (positions and sizes in twips, kxTwips.h) -------
    int H() const;
    int W() const;
    int Top() const;
    void setTop(int top);
    QWidget *F() const;

    // ---- Settings ----------------------------------------------------------------
    qint32 Timeout() const { return m_timeout; }
    void setTimeout(qint32 ms);
    qint32 InitDelay() const { return m_initDelay; }
    void setInitDelay(qint32 ms);
    qint32 StartDelay() const { return m_startDelay; }
    void setStartDelay(qint32 ms);
    bool LogFrameOnly() const { return m_logFrameOnly; }
    void setLogFrameOnly(bool on);
    quint8 I2CAddressMask() const { return m_addressMask; }
    void setI2CAddressMask(quint8 mask) { m_addressMask = mask; }

    // ---- Output options -------------------------------------------------------------
    bool ExternalCallBackEnabled() const { return option(opti2c_Callback2); }
    void setExternalCallBackEnabled(bool on);
    bool OutputViaCom() const { return option(opti2c_ViaCom2); }
    void setOutputViaCom(bool on);
    // True only while option 2 (the box through the server) is set; a box once
    // opened sets option 3 instead.
    bool OutputViaUSB() const { return option(opti2c_ViaUSB); }
    void setOutputViaUSB(bool on);
    // The interface box, empty until a box target was chosen once.
    clsRizIra *RizIra() const { return m_box; }

    // Shows the visibility of the LIN panel's USB rate box (a diagnostic).
    QVariant GetfrmLIN();

    // ---- Pin targets ----------------------------------------------------------------
    QObject *GetTargetControlI2C(int I2CSignal) const;
    void SetTargetControlI2C(QObject *Ctrl, int I2CSignal);

    qint32 ErrCount() const { return m_errCount; }

    // ---- Set-up ---------------------------------------------------------------------
    // Zero or missing values take the defaults 10, 50 and 50 ms.
    void Init(qint32 Timeout = 0, qint32 InitDelay = 0, qint32 StartDelay = 0,
              QWidget *ParentForm = nullptr, bool LoadSettings = false);
    void I2Ctarget(int Target);
    int CurrentTarget() const { return m_currentTarget; }
    void COMPort(clsCOMport *objptrCOM);

    // ---- Frames (no error reaches the caller: failures end in a message box) -------
    // Returns the received bytes as "12 0A FF"; empty when nothing was read or the
    // frame was refused.
    QString FrameTransferStr(const QString &Frame, qint16 BytesToReceive, const QString &Description = QString());
    // True only when the last FrameTransferStr sent its whole frame and every byte
    // was acknowledged; false after a refused, nested, failed or unacknowledged one.
    bool LastTransferOk() const { return m_lastTransferOk; }
    QVariant FrameTransfer(quint8 I2CAdr, qint16 BytesToReceive, const QString &Description, QVariantList &Data);
    // Data holds the bytes to write followed by BytesToReceive receive slots.
    QVariant FrameTransferArray(quint8 I2CAdr, qint16 BytesToReceive, QByteArray &Data, const QString &Description);
    QVariant FrameTransferArrayCOM(quint8 I2CAdr, qint16 BytesToReceive, QByteArray &Data, const QString &Description);
    QVariant FrameTransferArrayUSB(quint8 I2CAdr, qint16 BytesToReceive, QByteArray &Data, const QString &Description);

    // ---- Bus operations on pins --------------------------------------------------------
    void WriteByte(quint8 &Data);
    quint8 ReadByte(enumBitValue AcknowledgedBy);
    void InitCond();
    void StartCond();
    void StopCond();
    enumBitValue Acknowledge(enumBitValue Value);
    void I2CBitWrite(enumBitValue Bit);
    enumBitValue I2CBitRead();

    // ---- Log and window ------------------------------------------------------------------
    // Adds one line to the panel's log and raises the logentry event.
    void logentry(const QString &Direction = QString(), const QString &Description = QString(),
                  bool LogAlthoughSuppressed = false);
    qintptr GetVisualisationFormhwnd() const;
    void SetPosition(const QVariant &Top, const QVariant &Leftt);
    void Show();
    void Hide();
    void SetComPort(int Port);
    void SetBaudrate(int BaudRate);

signals:
    // A pin operation on a line without a target control. For i2c_write the host
    // drives the line to Value (it may change it); for i2c_read it puts the
    // line's level into Value. Direction is a copy. Connect directly.
    void I2CEvent(int I2CSignal, int &Direction, int &Value);
    void I2CBegin();
    void I2CEnd();
    void I2CListenerReady(QString &I2CListener);
    void UnloadRequest();
    // One frame-log line, tag and text joined.
    void logentry(const QVariant &LogStream);

private:
    bool option(int index) const;
    void requirePanel() const;

    // Pin layer.
    int I2CSignal(int signal, int direction, int value);
    int DriveTargetControl(int signal, int direction, int value);
    void callBackInto(int signal, int direction, int &value);
    void strobeTxD();

    // Frames.
    void frameStart();
    QString writeFrameByte(quint8 b);
    void showSent(quint8 addressByte, const QByteArray &Data, int count);
    void showReceived(const QByteArray &Data, int BytesToReceive);
    void summary();
    QString transmitLineText(const QString &addressText, const QStringList &dataTexts, int BytesToReceive,
                             const QString &Description) const;
    bool boxFailed(const QString &call);
    void connectBox(clsRizIra *box);

    // Target selection and the ports behind it.
    void selectTarget(int Target, int depth);
    void selectSerialTarget();
    void openBox(int Target);
    void onBoxEvent(int event);
    // The user chose a port on the serial panel: it is the master's choice.
    void onSerialPortChosen(int port);
    // Another client's user opened `device`: a choice of it is none.
    void onSerialPortTaken(const QString &device, const QObject *by);
    void assignSerialPinTargets(bool on);
    void serialTxD(int value);
    // The number of the serial port that is open, 0 for none.
    int openComPort() const;
    // True on the serial target with its port closed when no pin can reach
    // the bus without it: each is a line box of the serial panel, or has no
    // target while no host handles I2CEvent.
    bool pinsOnClosedSerialPort() const;
    // A bus operation of its own (none that a frame or a byte makes) on such
    // pins raises the closed port's error before it touches a pin.
    void refuseOnClosedSerialPort(const QString &source) const;
    // A pin operation on such pins raises it too: their port closed under the
    // operation (its device went), and no pin reaches the bus any more.
    void requireOpenSerialPins(const QString &source) const;
    // The serial port's device went: the serial panel has closed the port and
    // told the user; the port box shows "None".
    void onSerialDeviceLost(const QString &description);
    // The title of the master's boxes: its panel's caption.
    QString boxTitle() const;

    // Panel requests.
    void onSettingChangeRequest(int index, QVariant &value);
    void onQueryListener();
    void onOptionChangeRequest(int index, const QVariant &value);

    QPointer<I2CPanel> m_panel;
    QPointer<clsRizIra> m_box;
    QPointer<clsCOMport> m_comPort;
    int m_currentTarget = 0;
    qint32 m_timeout = 10;
    qint32 m_initDelay = 50;
    qint32 m_startDelay = 50;
    bool m_logFrameOnly = false;
    quint8 m_addressMask = 0;
    std::array<QVariant, 4> m_options;
    std::array<QPointer<QObject>, 5> m_targets;  // 1..4 used
    QString m_listenerName;
    qint32 m_errCount = 0;
    quint32 m_lastFrameTick = 0;
    bool m_framedBefore = false;
    bool m_frameFailed = false;  // the last frame was refused or ended in an error
    bool m_lastTransferOk = false;
    qint32 m_msSincePrevious = 0;
    bool m_strBusy = false, m_comBusy = false, m_usbBusy = false, m_writeBusy = false, m_readBusy = false;
    bool m_outputViaComBusy = false, m_outputViaUsbBusy = false;
    int m_disconnectCount = 0, m_reconnectCount = 0;
    quint64 m_serialLosses = 0;  // devices of the serial port that went
    RizIraStatus m_boxStatus;
};
