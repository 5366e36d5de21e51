#pragma once
// The LIN master: carries LIN frames (break, sync byte, protected identifier,
// data, checksum) through a serial LIN transceiver or the RizIra interface box,
// logs every frame as frame-log lines, sends dummy frames to keep the bus busy,
// and owns its panel.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

class QWidget;
class clsRizIra;
class clsSaveLoadSettings;
class LinMasterPanel;
class LinReceiver;

enum enumLiNtargets : int {
    lintarget_COM = 1,
    lintarget_USBrudedu = 2,
    lintarget_USBhid = 3,
};

enum enumLiNCheckSumMode : int {
    linSum_Calculate = -1,
    linSum_Omit = -2,
};

enum enumLiNOptions : int {
    linOpt_Port = 1,
    linOpt_Baud = 2,
    linOpt_DataBits = 3,
    linOpt_StopBits = 4,
};

class clsLIN : public QObject {
    Q_OBJECT
public:
    explicit clsLIN(QObject *parent = nullptr);
    ~clsLIN() override;

    // The panel's geometry in twips (kxTwips.h).
    int H() const;
    int W() const;
    int Top() const;
    void setTop(int top);

    clsSaveLoadSettings *objSaveLoad() const;
    void setObjSaveLoad(clsSaveLoadSettings *settings);

    // The panel form itself.
    QWidget *F() const;

    // The panel's frame time-out (ms) and dummy-frame settings.
    qint32 FrameTimeout() const;
    void setFrameTimeout(qint32 ms);
    bool SendDummyFrames() const;
    void setSendDummyFrames(bool on);
    qint32 DummyFrameInterval() const;
    void setDummyFrameInterval(qint32 ms);

    // Errors of the last frame.
    qint32 ErrCount() const { return m_errCount; }
    enumLiNtargets LinTargetCurrent() const { return enumLiNtargets(m_linTargetCurrent); }

    // Creates the panel (docked into ParentForm when given), loads its settings
    // when asked, chooses the target checked in its menu and calibrates the break.
    void Init(QWidget *ParentForm = nullptr, bool LoadSettings = false);
    // 1 serial port, 2 box through the maker's server, 3 box through HID; box
    // failures fall back towards the serial port and are never raised.
    void LinTarget(int Target);

    // Serial path: break, one byte, bytes with the intercharacter delay.
    void SyncBreak(bool Value, qint32 Duration = 0);
    void WriteByte(quint8 Data);
    void WriteArray(const QByteArray &Data);

    // One frame, identifier first. CheckSum: linSum_Calculate, linSum_Omit or a
    // forced checksum byte; one that is no byte refuses only a frame that
    // carries it (LinFrame::carriesChecksum). A frame the path cannot send
    // (LinFrame::sendable) is refused with the interface box's message before
    // anything goes out, and is not logged. The result is the received text
    // ("XX XX"), empty when nothing was received, the call failed or another
    // transfer runs.
    QString FrameTransfer(qint32 FrameTimeout, bool CalculateParity, qint16 CheckSum,
                          const QString &Description, QVariantList &Data);
    QString FrameTransferArray(QByteArray &Data, qint32 FrameTimeout, bool CalculateParity, qint16 CheckSum,
                               const QString &Description);
    QString FrameTransferArrayUSB(QByteArray &Data, qint32 FrameTimeout, bool CalculateParity, qint16 CheckSum,
                                  const QString &Description);
    QString FrameTransferArrayCOM(QByteArray &Data, qint32 FrameTimeout, bool CalculateParity, qint16 CheckSum,
                                  const QString &Description);
    // Frame as hex text ("3C 80 81"); FrameTimeout in ms (0 or less keeps the
    // panel's); CheckSum as above (a value that is no 16-bit number fails with
    // its message box).
    QString FrameTransferStr(const QString &Frame, const QVariant &FrameTimeout, bool CalculateParity,
                             const QVariant &CheckSum, const QString &Description = QString());
    // True only when the last FrameTransferStr put its frame on the bus without
    // an error; false after a refused, nested, empty or failed one.
    bool LastTransferOk() const { return m_lastTransferOk; }
    // True when the last FrameTransferStr put its frame on the bus, whatever
    // came back; false after a refused, nested or empty one and after one that
    // failed before its first byte left. What depends on a frame (the requests
    // that read its answer) goes only after one that went out.
    bool LastFrameSent() const { return m_lastFrameSent; }
    // True while a frame of the master is under way or an action of its panel
    // that sends several frames (a "Data transfer" with its requests) runs:
    // both wait for the bus with events running, and the master may not go
    // before they have returned.
    bool IsBusy() const;
    // The program ends: the panel's action under way sends no more frames
    // after the one on the bus.
    void StopSending();

    void Show();
    // Saves the panel's controls to its settings file, then hides it.
    void Hide();

signals:
    void CharReceived(qint16 Port, const QVariant &Data);
    void UnloadRequest();
    void LiNLogEntry(const QVariant &LogStream);

private:
    class PanelLink;  // the master as its panel sees it: settings, timing, events
    LinMasterPanel &panel() const;
    bool hasPanel() const;
    void WriteLinLog(const QString &tag, const QString &text);
    void startFrameTiming(bool dummy);
    void writeSeparatorIfIdle();
    void setSerialControlsEnabled(bool enabled);
    void applyTarget(qint32 target);
    void showTargetItems(bool com, bool usb);
    void LinTargetBox(int target);
    void onBoxEvent(int event);
    // Panel events.
    void onCommEvent(int port, int ev, const QByteArray &data);
    void OnReceive(int port, const QByteArray &data);
    void onFrameTimeout();
    // The serial port's device went (the control has closed the port): a
    // serial frame under way is over, the port box shows "None", and the user
    // is told once, in a box and with a line in the frame log.
    void onPortLost(const QString &description);
    // The title of the master's boxes: its panel's caption.
    QString boxTitle() const;
    void onDummyFrame();
    // A dummy frame that is no frame: the dummy frames stop, with one message.
    void refuseDummyFrames(const QString &why);
    bool WaitUntil(const bool &flag, int ms);
    void failTransfer(long number, const QString &description, const QString &source, bool usbPath,
                      const QString &what = QString());
    // The box of a failed or refused frame, once per action; what names the
    // setting or argument it was refused for.
    void tellFailure(long number, const QString &description, const QString &source, bool usbPath,
                     const QString &what);
    // Display writes, skipped during a dummy frame.
    void setPatternToSend(const QString &text);
    void setPatternReceived(const QString &text);
    void setSumReceived(const QString &text);
    bool dummyActive() const;
    void releasePanel();

    LinMasterPanel *m_panel = nullptr;
    QPointer<QWidget> mvarfrmLIN;  // the panel's window: null once it is gone
    std::unique_ptr<PanelLink> m_link;
    clsRizIra *mvarUSBRizIra = nullptr;
    std::unique_ptr<LinReceiver> m_rx;
    qint32 m_linTargetCurrent = 0;
    qint32 m_errCount = 0;
    qint32 m_syncByte = 0x55;
    quint32 m_lastFrameTick = 0;
    qint64 m_msSincePrevious = 0;
    QString m_sentText;
    QString m_frameDescription;
    QString m_patternReceived;  // what the panel shows as received
    qint32 m_checksum = 0;
    // The panel's target items as last checked: the dummy frame goes by them.
    bool m_itemCom = true;
    bool m_itemUsb = false;
    bool m_frameComplete = true;
    bool m_inTransfer = false;
    bool m_strBusy = false;
    bool m_lastTransferOk = false;
    bool m_lastFrameSent = false;
    int m_panelActions = 0;        // actions of the panel under way
    bool m_sendingStopped = false;  // ... that are to send nothing more
    bool m_frameSent = false;  // the last frame went out on either path
    bool m_comBusy = false;
    bool m_usbBusy = false;
    int m_targetDepth = 0;
    quint64 m_portLosses = 0;  // devices of the serial port that went
    // What refused the dummy frame under way, the same at every interval (a
    // port that cannot make the break); empty when nothing did.
    QString m_dummyRefusal;
    bool m_breakUnsupported = false;  // the frame's break met an adapter that cannot make one
    qint32 m_disconnectCount = 0;
    qint32 m_reconnectCount = 0;
};
