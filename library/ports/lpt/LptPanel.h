/*
 * Separates the panel's window from the port object: the pure virtual methods carry state into the
 * panel, the signals carry its requests out. Signals with reference parameters are questions,
 * answered by the receiver writing into the emitter's variables, so they need a direct connection
 * that has run before emit returns.
 */
#pragma once
// The parallel-port panel as the port object drives it; the panel's window
// (frmLPT) implements it. Its requests reach the port object as signals.
#include <QObject>
#include <QVariant>
#include <QWidget>

class LptPanel : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void InitPanel(bool Enabled, bool IsNT, bool DLPortUsed) = 0;
    // InSync is false when the value was refused or reached no port.
    virtual void UpdateReg(int RegOffset, quint8 D7D0, bool InSync) = 0;
    // Address goes in holding the port object's present address, which stays in force if the panel
    // leaves it alone.
    virtual void GetPortAddress(qint16 Port, qint32 &Address) = 0;
    virtual void ShowPort(qint16 Port, qint32 Address) = 0;
    virtual QString PortCaption() const = 0;
    virtual void SetAutoReadOutPeriod(qint16 Period) = 0;
    virtual void SetAutoReadOut(bool Enabled) = 0;
    virtual void SetInversionMaskEnabled(bool Value) = 0;
    virtual void SetDirectOutput(bool Value) = 0;
    virtual void SetSuppressLog(bool Value) = 0;
    virtual void SetSuppressEcho(bool Value) = 0;
    virtual void SetDLPortUsed(bool Value) = 0;
    virtual void UncheckMaskToggle() = 0;
    virtual void Unload() = 0;

signals:
    void DataChangeRequest(quint8 RegOffset, quint8 D7D0, bool ApplyStrobePulse);
    void EnableChangeRequest(bool Enable);
    void LPTPortChangeRequest(qint16 Port);
    void AccessMethodChangeRequest(bool UseDLPort);
    void DirectOutputChangeRequest(bool DirectOutput);
    void SuppressLog(bool Suppress);
    void NoEchoToObjects(bool NoEcho);
    void ScanStatusRequest();
    // With no receiver connected the arguments keep what the emitter put in them.
    void GetRegInversionMasks(QVariant &InversionEnabled, quint8 &DataMask, quint8 &CtrlMask, quint8 &StatusMask);
    void GetRegisterContent(quint8 &Data, quint8 &Ctrl, quint8 &Status);
    void InversionMaskChangeRequest(quint8 RegOffset, quint8 D7D0);
    void InversionEnabledChangeRequest(bool Enable);
    void AutoReadoutChangeRequest(bool Enable, qint16 Period);
    void ExternalI2CCallback(QObject *&Ctrl, QVariant &Direction, QVariant &Line, QVariant &Result);
    void UnloadRequest();
};

// A new panel (frmLPT).
LptPanel *createLptPanel();
