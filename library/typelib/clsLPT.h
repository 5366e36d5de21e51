#pragma once
// One PC parallel port in standard mode (data, status and control register at
// three consecutive I/O addresses), or the USB adapter that stands in for it,
// with its panel. Callers work with logical values; with the inversion masks
// enabled a logical 1 is a high pin on every line.
#include "kxEnums.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <memory>

class QWidget;
class clsUSBFTDI2XX;
class LptPanel;
namespace kx::lpt {
class PortIo;
}

enum enumLPTRegOffset : int {
    lpt_RegOffset_Data = 0,
    lpt_RegOffset_Status = 1,
    lpt_RegOffset_Ctrl = 2,
};

enum enumLPTMode : int {
    modlpt_FORCE = 0,
    modlpt_OR = 1,
    modlpt_AND = 2,
    modlpt_XOR = 3,
    _modlpt_Count = 4,
};

enum enumPorts2 : int {
    port2_LPT1 = 1,
    port2_LPT2 = 2,
    port2_LPTviaUSB = 3,
    _port2_Count = 3,
};

// An older port list; no member takes it.
enum enumPorts : int {
    port_LPT1 = 1,
    port_LPT2 = 2,
    _port_Count = 2,
};

enum enumLPTCtrlBitMsk : int {
    msk_LPTCtrl_Strobe_1 = 1,
    msk_LPTCtrl_AutoFeed_14 = 2,
    msk_LPTCtrl_Init_16 = 4,
    msk_LPTCtrl_SelectInput_17 = 8,
};

enum enumLPTStatusBitMsk : int {
    msk_LPTStatus_Error_15 = 8,
    msk_LPTStatus_Select_13 = 16,
    msk_LPTStatus_OutOfPaper_12 = 32,
    msk_LPTStatus_Ack_10 = 64,
    msk_LPTStatus_Busy_11 = 128,
};

// Indexes of the panel's Options menu.
enum enumLPTOptions : int {
    optlpt_Enabled = 0,
    optlpt_DirectOutput = 1,
    optlpt_SuppressLog = 2,
    optlpt_DLPortUsed = 3,
    optlpt_InvMaskEnabled = 4,
    optlpt_SuppressEcho = 5,
    optlpt_AutoReadout = 6,
    optlpt_Count = 7,
};

// A connector signal: 10 x register offset + bit number; the number in the
// name is the DB25 pin.
enum enumLPTSignals : int {
    sig_2_D0 = 0,
    sig_3_D1 = 1,
    sig_4_D2 = 2,
    sig_5_D3 = 3,
    sig_6_D4 = 4,
    sig_7_D5 = 5,
    sig_8_D6 = 6,
    sig_9_D7 = 7,
    sig_Ctrl_1_Strobe = 20,
    sig_Ctrl_14_AutoFeed = 21,
    sig_Ctrl_16_Initiate = 22,
    sig_Ctrl_17_Selectinput = 23,
    sig_11_Status_Busy = 17,
    sig_10_Status_Ack = 16,
    Sig_12_Status_OutOfPaper = 15,
    sig_13_Status_Select = 14,
    sig_15_Status_Error = 13,
    sig_NoSignal = -1,
};

enum enumEdge : int {
    edge_None = 0,
    edge_rising = 1,
    edge_falling = -1,
};

class clsLPT : public QObject {
    Q_OBJECT
public:
    explicit clsLPT(QObject *parent = nullptr);
    ~clsLPT() override;

    // Panel geometry in twips (kxTwips.h); a value beyond 16 bits raises error 6.
    qint16 H() const;
    qint16 W() const;
    qint16 Top() const;
    void setTop(qint16 top);

    void setPulse(bool pulse);
    bool Pulse() const { return m_pulse; }
    void setEnabled(bool enabled);
    bool Enabled() const { return m_enabled; }
    qint32 PortAdr() const { return m_portAdr; }
    quint8 D7D0() const { return m_data; }
    quint8 RegCtrl() const { return m_ctrl; }
    quint8 RegStatus() const { return m_status; }
    bool AutoReadOutEnabled() const { return m_autoReadOutEnabled; }
    void setAutoReadOutEnabled(bool enabled);
    qint16 AutoReadOutPeriod() const { return m_autoReadOutPeriod; }
    void setAutoReadOutPeriod(qint16 periodMs);
    quint8 RegDataInversionMask() const { return m_dataMask; }
    quint8 RegCtrlInversionMask() const { return m_ctrlMask; }
    quint8 RegStatusInversionMask() const { return m_statusMask; }
    bool InversionMaskEnabled() const { return m_invEnabled; }
    void setInversionMaskEnabled(bool enabled);
    void setSuppressStrobePulse(bool suppress);
    bool SuppressStrobePulse() const { return m_suppressStrobePulse; }
    void setSuppressLog(bool suppress);
    bool SuppressLog() const { return m_suppressLog; }
    void setSuppressEcho(bool suppress);
    bool SuppressEcho() const { return m_suppressEcho; }

    void SetRegInversionMask(enumLPTRegOffset RegOffset, quint8 D7D0);
    // Creates the panel (docked into ParentForm when given, hidden) and clears
    // both writable registers of the port. Error 1001 for an unknown port.
    void Init(enumPorts2 Port, QWidget *ParentForm = nullptr);
    void SetPosition(const QVariant &Top, const QVariant &Leftt);
    void Show();
    void Hide();

    enumEdge WhatEdge(int BitValueOld, int BitValueNew) const;
    enumEdge SignalLastEdge(enumLPTSignals Signal) const;

    quint8 OutStrobed(quint8 D7D0, enumLPTMode mode = modlpt_FORCE, enumBitMask BitMask = msk_No,
                      bool NoEchoToObjects = false);
    quint8 OutRegCtrl(quint8 D7D0, enumLPTMode mode = modlpt_FORCE, enumBitMask BitMask = msk_No,
                      bool NoEchoToObjects = false, bool ApplyStrobePulse = false);
    quint8 OutRegData(quint8 D7D0, enumLPTMode mode = modlpt_FORCE, enumBitMask BitMask = msk_No,
                      bool NoEchoToObjects = false, bool ApplyStrobePulse = true);
    // Writes the data or control register; any other offset raises error 1001.
    quint8 OutReg(enumLPTRegOffset RegOffset, quint8 D7D0, enumLPTMode mode = modlpt_FORCE,
                  enumBitMask BitMask = msk_No, bool NoEchoToObjects = false, bool ApplyStrobePulse = true);
    // The image; no port access.
    quint8 GetRegister(enumLPTRegOffset RegOffset) const;
    quint8 Read(enumLPTRegOffset RegOffset = lpt_RegOffset_Data, bool NoEchoToObjects = false);

    qint16 BitIndex(enumLPTSignals Signal) const;
    enumLPTRegOffset RegIndex(enumLPTSignals Signal) const;
    // Sets or clears up to eight signals of one register at once; signals of
    // different registers are refused.
    void SignalWrite(enumLPTSignals Signal1, int Value1,
                     enumLPTSignals Signal2 = sig_NoSignal, int Value2 = 0,
                     enumLPTSignals Signal3 = sig_NoSignal, int Value3 = 0,
                     enumLPTSignals Signal4 = sig_NoSignal, int Value4 = 0,
                     enumLPTSignals Signal5 = sig_NoSignal, int Value5 = 0,
                     enumLPTSignals Signal6 = sig_NoSignal, int Value6 = 0,
                     enumLPTSignals Signal7 = sig_NoSignal, int Value7 = 0,
                     enumLPTSignals Signal8 = sig_NoSignal, int Value8 = 0);
    qint16 SignalRead(enumLPTSignals Signal);
    qint16 SignalGet(enumLPTSignals Signal) const;

signals:
    void DataTransfered(quint8 D7D0);
    void DataTransferedToReg(enumLPTRegOffset TargetRegisterOffset, quint8 D7D0);
    void DataNotTransfered();
    // A handler may replace the value about to be written.
    void PreValidate(enumLPTRegOffset RegOffset, quint8 &D7D0);
    void DataRead(enumLPTRegOffset RegOffset, quint8 D7D0);
    void UnloadRequest();

private:
    quint8 iOut(int regOffset, quint8 value, int mode, int bitMask, bool noEcho, bool strobe);
    // False when no driver took the write.
    bool writePortRegister(qint64 address, quint8 &value, bool noEcho);
    bool output(qint64 address, int offset, quint8 hw);
    bool writeVia(kx::lpt::PortIo &driver, qint64 address, quint8 hw);
    void setStrobeLine(int level);
    quint8 maskOf(int offset) const;
    bool echo(bool noEcho) const { return !m_suppressEcho && !noEcho; }
    QString portCaption() const;
    kx::lpt::PortIo &firstDriver();
    kx::lpt::PortIo &fallbackDriver();
    void driverMissing();
    // The box of a failed read: once, until a read succeeds again or a port
    // is chosen, so that a read-out ticking on a pulled adapter asks nothing more.
    void tellReadFailed(const QString &text);
    void connectPanel();
    static void checkSignal(int signal, const char *member);

    // Panel requests.
    void onDataChangeRequest(quint8 regOffset, quint8 value, bool strobe);
    void onLPTPortChangeRequest(qint16 port);
    void onAccessMethodChangeRequest(bool useFirstDriver);
    void onAutoReadoutChangeRequest(bool enabled, qint16 period);
    void onExternalI2CCallback(QObject *&control, QVariant &direction, QVariant &line, QVariant &result);
    template <typename F> void guarded(const char *request, F &&f);

    QPointer<LptPanel> m_panel;
    std::unique_ptr<clsUSBFTDI2XX> m_usb;
    std::unique_ptr<kx::lpt::PortIo> m_first;
    std::unique_ptr<kx::lpt::PortIo> m_fallback;
    int m_port = 0;
    qint32 m_portAdr = 0;
    quint8 m_data = 0, m_status = 0, m_ctrl = 0;
    quint8 m_prevData = 0, m_prevStatus = 0, m_prevCtrl = 0;
    quint8 m_dataMask = 0, m_statusMask = 0, m_ctrlMask = 0;
    bool m_invEnabled = false;
    bool m_enabled = false;
    bool m_suppressEcho = false;
    bool m_suppressLog = false;
    bool m_suppressStrobePulse = false;
    bool m_autoReadOutEnabled = false;
    qint16 m_autoReadOutPeriod = 0;
    bool m_pulse = false;
    quint8 m_pulseMask = 0;
    bool m_dlPortUsed = false;
    bool m_driverProbed = false;
    bool m_osIsNT = false;
    bool m_inPanelMaskRequest = false;
    bool m_readFailureTold = false;
};
