#pragma once
// The RizIra USB interface box: LIN master on one channel, I2C master on the
// other. One object serves the whole library (GetSharedRizIra); it talks to the
// box through the maker's motor-controller server when that exists, else
// directly over USB HID.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QWidget>

class frmSetRizIra;
class VoradIradiriServer;

enum EnumRizIraChannels : int {
    RizIra_channel_LiN = 0,
    RizIra_channel_I2C = 1,
};

enum EnumRizIraCheckSumModes : int {
    RizIra_CheckSum_No = 0,
    RizIra_CheckSum_Std = 1,
    RizIra_CheckSum_Enhanced = 2,
};

enum eRizIraController : int {
    RizIra_Controller_ZephVoradIradirilerEXE = 1,
    RizIra_Controller_HID = 2,
};

enum eRizIraEvents : int {
    RizIraEvent_ZephMororControllerEXE_Present = 1,
    RizIraEvent_ZephVoradIradirilerEXE_NotPresent = 2,
    RizIraEvent_HID_Present = 3,
    RizIraEvent_HID_NotPresent = 4,
    RizIraEvent_Disconnected = 5,
    RizIraEvent_Reconnected = 6,
};

struct RizIraStatusItem {
    QVariant Name;
    QVariant Value;
};

struct RizIraStatusFlags {
    RizIraStatusItem RawValue;
    RizIraStatusItem LiN_INH;
    RizIraStatusItem LiN_mode;
    RizIraStatusItem Channel;
};

struct RizIraStatus {
    RizIraStatusItem Version;
    RizIraStatusFlags Flags;
    RizIraStatusItem LinRate;
    RizIraStatusItem I2Crate;
};

struct RizIraError {
    QVariant Code;
    QVariant Description;
};

class clsRizIra : public QObject {
    Q_OBJECT
public:
    explicit clsRizIra(QObject *parent = nullptr);
    ~clsRizIra() override;

    // The last status record and the last error record.
    RizIraStatus Status() const { return m_status; }
    RizIraError Error() const { return m_error; }

    // Stored only.
    void setCheckSumMode(EnumRizIraCheckSumModes mode) { m_checkSumMode = mode; }
    EnumRizIraCheckSumModes CheckSumMode() const { return m_checkSumMode; }
    void setTimeout(qint16 ms) { m_timeout = ms; }
    qint16 Timeout() const { return m_timeout; }

    // Stores the channel, selects it on the box and refreshes the set-up window;
    // raises 1002 when the refresh finds no box.
    void setChannel(EnumRizIraChannels channel);
    EnumRizIraChannels Channel() const { return m_channel; }

    // The motor-controller server object, or nullptr.
    QObject *VoradIradiriler() const;

    // The set-up window (passed through; nothing happens before the first InitHID).
    void SetPosition(const QVariant &Top, const QVariant &Leftt);
    void Show();
    void Hide();

    // Bus speeds. I2CSpeed writes the speed actually set on the HID back end
    // (after clamping) back into the caller's value.
    void setLinRate(const QVariant &rate);
    void setI2CSpeed(QVariant &speed);
    void setI2CSpeed(const QVariant &speed);

    // "ZephVoradIradiriler.EXE", "HID" or "".
    QString ControllerStr() const;

    // Chooses the back end, server first, else HID; error 1002 when no box.
    void Init();
    // Chooses the HID back end; error 1002 when no box.
    void InitHID();
    // Reads the box status into Status (and the Status property); always empty.
    QVariant GetStatus(RizIraStatus &Status);
    // Selects a channel and, when Speed is given, sets that channel's speed.
    void SelectChannel(EnumRizIraChannels Channel, const QVariant &Speed = QVariant());

    // Frames. CheckSum 0 or more is sent as checksum byte, negative means none.
    void MasterTransmit(const QByteArray &Data, qint16 CheckSum);
    // Puts Adr in front of Data (the caller's array keeps that form), then MasterTransmit.
    void MasterTransmitI2C(quint8 Adr, QByteArray &Data, qint16 CheckSum);
    // LIN: Query holds the first frame elements (the identifier). Returns the
    // answer as "HH " per byte (identifier first), or "" on an error.
    QString MasterReceive(const QVariant &TimeoutMS, const QVariant &BytesExpected, const QVariantList &Query);
    // I2C: Frame is the caller's frame array (address byte, bytes to send, one
    // slot per byte to receive); on the HID back end the answer bytes are written
    // back into elements 1 to 9 as far as the array reaches.
    QString MasterReceiveI2C(quint8 Adr, const QVariant &TimeoutMS, const QVariant &BytesExpected,
                             QByteArray &Frame);
    // Full-status requests to a motor-driver chip (server back end only); on any
    // other back end Error reports the failure and the text is empty.
    QVariant M80x_GetFullStatus(qint16 Adr);
    QVariant M80x_GetFullStatus2(qint16 Adr);

    QString ListStatus(const RizIraStatus &Status) const;
    // Raises eventRizIra(Udalost).
    void RizIraEvent(eRizIraEvents Udalost);
    QVariant ListErr(const RizIraError &Error) const;

    // The active back end: 1 server, 2 HID, -1 none, 0 before initialisation.
    int controller() const { return m_controller; }
    // The set-up window, once InitHID created it.
    frmSetRizIra *setupForm() const;

signals:
    void eventRizIra(eRizIraEvents RizIraEvent);

private:
    RizIraStatus MakeStatusRecord(const QVariant &v, const QVariant &f, const QVariant &l, const QVariant &i) const;
    RizIraError MakeErrorRecord(const QVariant &code) const;
    void RefreshSetupForm();
    void buildError();
    int HidTransmitFrame(const QByteArray &Data, qint16 CheckSum, int length);
    int HidReceiveFrame(int BytesExpected, const QByteArray &Query);
    QString JoinFrameBytes() const;
    QString FrameAnswerText(int lastSlot) const;
    VoradIradiriServer *server() const;
    void logError(const QString &head);
    // Frame slots 0 to 9: the bytes, zero past them.
    void loadSlots(const QByteArray &bytes);
    // Asks the server for a full status (the second kind when second) into
    // m_fullStatus; false, and logged, when there is none.
    bool fetchFullStatus(qint16 Adr, bool second);

    int m_controller = 0;
    QObject *m_serverObject = nullptr;  // owned
    QVariant m_result;
    QVariant m_slots[10];
    QVariant m_statusValues[4];
    QVariant m_fullStatus[10];
    RizIraStatus m_status;
    RizIraError m_error;
    QPointer<QWidget> m_setupForm;
    qint16 m_timeout = 0;
    EnumRizIraCheckSumModes m_checkSumMode = RizIra_CheckSum_No;
    EnumRizIraChannels m_channel = RizIra_channel_LiN;
};
