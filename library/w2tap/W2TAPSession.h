#pragma once
// A session on the two-wire test access port: the driver, the 8192-byte data
// buffer, the address, the transfer length and the defined bytes, the address
// and data commands with their history lines, the device reset, and the replay
// of history lines handed back by the history log. It runs without a window:
// the window (or a test) shows its fields through W2TAPPanel.
#include "clsLogInterpret.h"
#include "w2tap/W2TAPPanel.h"
#include "w2tap/clsW2TAPhw.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

class QWidget;
class clsLPT;

class W2TAPSession : public QObject {
    Q_OBJECT
public:
    static constexpr int kBufferSize = 8192;

    explicit W2TAPSession(QObject *parent = nullptr);
    ~W2TAPSession() override;

    // The panel that shows the fields; none keeps them in the session alone.
    void setPanel(W2TAPPanel *panel);

    // Creates the driver on the port (Init changes settings of the port object).
    void Init(clsLPT *LPTport);
    clsW2TAPhw *TAPhw() const { return m_hw; }
    // Error 91 before Init.
    clsW2TAPhw &hw() const;

    // Makes the history log (its window docked into parentForm when given) and
    // starts the fields afresh, logging and read checking on.
    void Start(QWidget *parentForm);
    clsLogInterpret *HistLog() const { return m_log.get(); }
    // Drops the history log and ends a running recording.
    void Stop();

    // ---- The buffer ----------------------------------------------------------------------
    const QByteArray &Data() const { return m_buffer; }
    QByteArray &buffer() { return m_buffer; }
    // Error 9 outside 0 to 8191.
    quint8 dataByte(int Indx) const;
    void DataByte(int Indx, quint8 value);
    // Error 9, the buffer unchanged, when the bytes do not fit.
    void CopyData(const QByteArray &DataArray, qint64 Leng);

    // ---- Fields ----------------------------------------------------------------------------
    quint8 address() const { return m_address; }
    qint16 transferLength() const { return m_length; }
    qint16 definedBytes() const { return m_defined; }
    void setDefinedBytes(qint16 count) { m_defined = count; }
    // Stores the address and shows it as two hexadecimal digits.
    void SetAddress(quint8 value);
    // The byte count of the next transfer, and the data box formatted for it.
    void setTransferLength(qint16 length);
    // The data box: the defined bytes up to the transfer length, "xx" for each missing one.
    void FormatDataInput();
    // Length code 00, one byte, no byte defined, no address shown.
    void ClearFields();

    bool loggingOn() const { return m_logging; }
    void setLogging(bool on) { m_logging = on; }
    bool readCheckOn() const { return m_readCheck; }
    void setReadCheck(bool on) { m_readCheck = on; }

    // ---- Commands ------------------------------------------------------------------------
    quint8 AddressRead();
    void AddressWrite(quint8 Addr);
    void DataRead(quint8 LenBits, qint16 Leng);
    void DataWrite(quint8 LenBits, qint16 Leng);
    // A transfer with the length code selected and the transfer length.
    void ExecDataRead();
    void ExecDataWrite();
    // A reset pulse of 5 ms; the fields cleared; errors reach the caller.
    void ResetDevice();

    // Replays one history line (the history log's RunCommandRequest); asks the
    // user whether to go on after a failure.
    void ReplayCommand(QString &Command, enumRunStatus &Continue);

    static QStringList lenBitsTexts();
    // The length code's two bits, element 0 the low one.
    static clsW2TAPhw::LenBits LenBitsToArray(quint8 code);

private:
    W2TAPPanel &panel() const { return *m_panel; }
    void checkTransfer(quint8 LenBits, qint16 Leng);
    void historyEntry(const QString &line);
    void replayLine(QString &Command, enumRunStatus &Continue);
    void replayDispatch(long number, const QString &description, enumRunStatus &Continue);
    bool askContinue(const QString &text);
    void onStatusUpdate(qint32 State, qint16 Count);

    W2TAPPanel *m_panel = nullptr;
    std::unique_ptr<W2TAPPanel> m_fields;  // the panel while none is set
    QPointer<clsW2TAPhw> m_hw;
    std::unique_ptr<clsLogInterpret> m_log;
    quint8 m_address = 0;
    QByteArray m_buffer;
    qint16 m_length = 0;
    qint16 m_defined = 0;
    bool m_logging = false;
    bool m_readCheck = false;
};
