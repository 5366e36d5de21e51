#include "clsLIN.h"

#include "RunHaltCtrl.h"
#include "buses/cmdlist/CommandListModel.h"
#include "FrameLog.h"
#include "kxLinFrame.h"
#include "buses/lin/LinReceiver.h"
#include "buses/lin/frmLIN.h"
#include "clsRizIra.h"
#include "clsSaveLoadSettings.h"
#include "core/UtiLib.h"
#include "core/kxVariant.h"
#include "kxClock.h"
#include "kxError.h"
#include "kxMdiPanel.h"
#include "kxPrompter.h"
#include "kxTwips.h"
#include "ports/hid/UsbHid.h"
#include "ports/rizira/RizIraShared.h"
#include "ports/rizira/frmSetRizIra.h"
#include "ports/serial/kxSerialControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <chrono>
#include <thread>

namespace {

constexpr quint32 kSeparatorGapMs = 10000;
constexpr int kFrameWaitMs = 2000;
constexpr int kBoxReceiveTimeoutMs = 20;
constexpr long kErrDivideByZero = 11;
constexpr long kBoxInitFailed = 1000;
constexpr long kBoxReported = 1001;
constexpr long kNoBox = 1002;

bool isForcedChecksumOutOfRange(qint16 checkSum) {
    return checkSum != LinFrame::kSumCalculate && checkSum != LinFrame::kSumOmit && (checkSum < 0 || checkSum > 255);
}

// The panel's busy loop, held at least for the time its count stands for by the
// calibration: a calibration disturbed by load counts too few rounds, and a
// break cut short is ignored by the slaves. Load can only lengthen it.
void holdBusy(frmLIN &p, qint32 loops) {
    QElapsedTimer held;
    held.start();
    p.BusyLoop(loops);
    const double loopsPerMs = p.LoopsPerMs();
    if (loops <= 0 || loopsPerMs <= 0)
        return;
    const qint64 dueNs = qint64(qMin(double(loops) / loopsPerMs * 1e6, 1e15));
    for (qint64 left = dueNs - held.nsecsElapsed(); left > 0; left = dueNs - held.nsecsElapsed())
        std::this_thread::sleep_for(std::chrono::nanoseconds(left));
}

} // namespace

clsLIN::clsLIN(QObject *parent) : QObject(parent), m_rx(std::make_unique<LinReceiver>()) {}

clsLIN::~clsLIN() {
    UsbHid::UnhookDeviceChange();
    if (mvarfrmLIN) {
        mvarfrmLIN->Unload();
        mvarfrmLIN->hide();
        mvarfrmLIN->deleteLater();
    }
}

frmLIN &clsLIN::panel() const {
    if (!mvarfrmLIN)
        kx::Error::raise(kx::errObjectNotSet, QStringLiteral("clsLIN"));
    return *mvarfrmLIN;
}

// ---- Panel pass-throughs ---------------------------------------------------------------

int clsLIN::H() const { return kx::pixelsToTwips(kx::panelWindow(&panel())->height()); }
int clsLIN::W() const { return kx::pixelsToTwips(kx::panelWindow(&panel())->width()); }
int clsLIN::Top() const { return kx::pixelsToTwips(kx::panelWindow(&panel())->y()); }
void clsLIN::setTop(int top) {
    QWidget *w = kx::panelWindow(&panel());
    w->move(w->x(), kx::twipsToPixels(top));
}
clsSaveLoadSettings *clsLIN::objSaveLoad() const { return panel().objSaveLoad(); }
void clsLIN::setObjSaveLoad(clsSaveLoadSettings *settings) { panel().setObjSaveLoad(settings); }
QWidget *clsLIN::F() const { return mvarfrmLIN; }

qint32 clsLIN::FrameTimeout() const {
    return qint32(kx::roundHalfEven(double(UtiLib::XValEng(panel().txtFrameTimeout->text()))));
}
void clsLIN::setFrameTimeout(qint32 ms) { panel().txtFrameTimeout->setText(QString::number(ms)); }
bool clsLIN::SendDummyFrames() const { return panel().chkSendDummyFrames->isChecked(); }
void clsLIN::setSendDummyFrames(bool on) { panel().chkSendDummyFrames->setChecked(on); }
qint32 clsLIN::DummyFrameInterval() const {
    return qint32(kx::roundHalfEven(double(UtiLib::XValEng(panel().txtDummyInterval->text()))));
}
void clsLIN::setDummyFrameInterval(qint32 ms) { panel().txtDummyInterval->setText(QString::number(ms)); }

void clsLIN::Show() { panel().show(); }

void clsLIN::Hide() {
    frmLIN &p = panel();
    if (p.objSaveLoad()) {
        p.objSaveLoad()->Init(&p);
        p.objSaveLoad()->DefaultSaveForm();
    }
    p.hide();
}

// ---- Init and target -------------------------------------------------------------------

void clsLIN::Init(QWidget *ParentForm, bool LoadSettings) {
    if (!mvarfrmLIN) {
        mvarfrmLIN = new frmLIN;
        connect(mvarfrmLIN, &frmLIN::CommEvent, this, &clsLIN::onCommEvent);
        connect(mvarfrmLIN, &frmLIN::FrameTimeout, this, &clsLIN::onFrameTimeout);
        connect(mvarfrmLIN, &frmLIN::UnloadRequest, this, &clsLIN::UnloadRequest);
        connect(mvarfrmLIN, &frmLIN::LinLog, this, &clsLIN::WriteLinLog);
    }
    if (!mvarfrmLIN->objSaveLoad())
        mvarfrmLIN->setObjSaveLoad(new clsSaveLoadSettings(mvarfrmLIN));
    m_syncByte = 0x55;
    m_rx->setSyncByte(quint8(m_syncByte));
    mvarfrmLIN->Init(this, LoadSettings);
    if (ParentForm)
        kx::attachPanel(mvarfrmLIN, ParentForm);
    mvarfrmLIN->txtSyncField->setText(FrameLog::hexByte(m_syncByte));
    mvarfrmLIN->Calibrate(2000000);
}

void clsLIN::setSerialControlsEnabled(bool enabled) {
    frmLIN &p = panel();
    for (QWidget *w : std::initializer_list<QWidget *>{p.lblSyncField, p.txtSyncField, p.lblIntercharDelay,
                                                       p.txtIntercharDelay, p.chkForsed, p.txtSum, p.chkSum})
        w->setEnabled(enabled);
}

void clsLIN::LinTarget(int Target) {
    // A chain of fall-backs runs box server → HID → serial port at most.
    if (m_targetDepth > 4)
        Target = lintarget_COM;
    ++m_targetDepth;
    if (Target == lintarget_COM) {
        m_linTargetCurrent = lintarget_COM;
        panel().SetTarget(lintarget_COM);
        setSerialControlsEnabled(true);
        panel().mnuLinTargetCOM->setChecked(true);
        panel().mnuLinTargetUSB->setChecked(false);
    } else if (Target < lintarget_COM || Target > lintarget_USBhid) {
        m_linTargetCurrent = lintarget_COM;
    } else {
        LinTargetBox(Target);
    }
    if (mvarfrmLIN)
        mvarfrmLIN->SetTarget(m_linTargetCurrent);
    --m_targetDepth;
}

void clsLIN::LinTargetBox(int target) {
    auto passOn = [](const kx::Error &e) {
        return kx::Error(e.number() == kNoBox ? kNoBox : kBoxInitFailed, e.description(), e.source());
    };
    auto checkBox = [this](bool askFirst) {
        if (mvarUSBRizIra->Error().Code.toInt() == 0)
            return;
        if (askFirst)
            kx::prompter().msgBox(QStringLiteral("Error detected"), kx::vbOKOnly);
        throw kx::Error(kBoxReported, mvarUSBRizIra->Error().Description.toString(), QStringLiteral("clsLIN"));
    };
    try {
        m_linTargetCurrent = target;
        try {
            clsRizIra *box = GetSharedRizIra();
            if (mvarUSBRizIra != box) {
                mvarUSBRizIra = box;
                connect(box, &clsRizIra::eventRizIra, this, [this](eRizIraEvents ev) { onBoxEvent(int(ev)); });
            }
        } catch (const kx::Error &e) {
            throw passOn(e);
        }
        try {
            if (target == lintarget_USBrudedu)
                mvarUSBRizIra->Init();
            else
                mvarUSBRizIra->InitHID();
        } catch (const kx::Error &e) {
            throw passOn(e);
        }
        mvarUSBRizIra->setChannel(RizIra_channel_LiN);
        checkBox(false);
        mvarUSBRizIra->setLinRate(QVariant(double(UtiLib::XValEng(panel().cmbUSBLiNrate->currentText()))));
        checkBox(false);
        RizIraStatus status;
        mvarUSBRizIra->GetStatus(status);
        checkBox(true);
        setSerialControlsEnabled(false);
        panel().chkSum->setChecked(true);
        panel().mnuLinTargetCOM->setChecked(false);
        panel().mnuLinTargetUSB->setChecked(true);
    } catch (const kx::Error &e) {
        switch (e.number()) {
        case kBoxInitFailed:
            // The HID back end is the last box back end: after it, the serial port.
            LinTarget(target == lintarget_USBhid ? lintarget_COM : lintarget_USBhid);
            break;
        case kBoxReported:
            kx::prompter().msgBox(mvarUSBRizIra ? mvarUSBRizIra->ListErr(mvarUSBRizIra->Error()).toString()
                                                : e.description(),
                                  kx::vbOKOnly);
            LinTarget(lintarget_COM);
            break;
        case kNoBox:
            kx::prompter().msgBox(UsbHid::NoRizIraMessage(), kx::vbOKOnly, QStringLiteral("LinMaster"));
            LinTarget(lintarget_COM);
            break;
        default:
            break;
        }
    }
}

void clsLIN::onBoxEvent(int event) {
    switch (event) {
    case RizIraEvent_ZephMororControllerEXE_Present:
        m_linTargetCurrent = lintarget_USBrudedu;
        break;
    case RizIraEvent_ZephVoradIradirilerEXE_NotPresent:
    case RizIraEvent_HID_NotPresent:
        LinTarget(lintarget_COM);
        break;
    case RizIraEvent_HID_Present:
        m_linTargetCurrent = lintarget_USBhid;
        break;
    case RizIraEvent_Disconnected:
        if (m_disconnectCount < 3) {
            LinTarget(lintarget_COM);
            ++m_disconnectCount;
        }
        m_reconnectCount = 0;
        if (mvarfrmLIN) {
            mvarfrmLIN->commandList().addToLog(QStringLiteral("RizIraDisconnectedCount"));
            mvarfrmLIN->chkSendDummyFrames->setChecked(false);
        }
        break;
    case RizIraEvent_Reconnected:
        if (m_reconnectCount < 3) {
            LinTarget(lintarget_USBhid);
            ++m_reconnectCount;
        }
        m_disconnectCount = 0;
        if (mvarfrmLIN) {
            mvarfrmLIN->chkSendDummyFrames->setChecked(false);
            mvarfrmLIN->commandList().addToLog(QStringLiteral("RizIraEvent_Reconnected"));
        }
        break;
    default:
        break;
    }
}

// ---- Log ---------------------------------------------------------------------------------

void clsLIN::WriteLinLog(const QString &tag, const QString &text) {
    if (mvarfrmLIN)
        mvarfrmLIN->LiNLogEntry(tag, text);
    if (!mvarfrmLIN || !mvarfrmLIN->DummyActive())
        emit LiNLogEntry(QVariant(tag + text));
}

void clsLIN::writeSeparatorIfIdle() {
    if (kx::currentClock().tickCount() - m_lastFrameTick > kSeparatorGapMs)
        WriteLinLog(FrameLog::kTagSeparator, FrameLog::separatorText());
}

void clsLIN::startFrameTiming(bool dummy) {
    if (dummy)
        return;
    const quint32 tick = kx::currentClock().tickCount();
    if (m_lastFrameTick == 0)
        m_lastFrameTick = tick;
    m_msSincePrevious = qint64(tick - m_lastFrameTick);
    m_lastFrameTick = tick;
}

// ---- Frame operations ----------------------------------------------------------------------

QString clsLIN::FrameTransferStr(const QString &Frame, const QVariant &FrameTimeout, bool CalculateParity,
                                 const QVariant &CheckSum, const QString &Description) {
    m_lastTransferOk = false;
    if (m_strBusy)
        return QString();
    m_strBusy = true;
    QString result;
    try {
        bool refused = false;
        const qint16 n = UtiLib::CountBytesInHexStream(Frame, &refused);
        // A token above FF has had its message box; the frame is not sent with a
        // 0 in its place.
        if (n > 0 && !refused) {
            QString stream = Frame;
            QByteArray data;
            for (int i = 0; i < n; ++i)
                data.append(char(UtiLib::ParseByteFromHexStream(stream)));
            const qint32 ft = kx::toLong(FrameTimeout);
            const qint16 cs = kx::toInteger(CheckSum);
            m_frameSent = false;
            result = FrameTransferArray(data, ft, CalculateParity, cs, Description);
            m_lastTransferOk = m_frameSent && m_errCount == 0;
        }
    } catch (const kx::Error &e) {
        kx::prompter().msgBox(QStringLiteral("%1:%2").arg(e.number()).arg(e.description()), kx::vbOKOnly, e.source());
        result.clear();
    }
    m_strBusy = false;
    return result;
}

QString clsLIN::FrameTransfer(qint32 FrameTimeout, bool CalculateParity, qint16 CheckSum, const QString &Description,
                              QVariantList &Data) {
    try {
        QByteArray bytes;
        for (const QVariant &v : std::as_const(Data)) {
            const qint32 b = kx::toLong(v);
            if (b < 0 || b > 255)
                kx::Error::raise(kx::errOverflow);
            bytes.append(char(b));
        }
        const QString result = FrameTransferArray(bytes, FrameTimeout, CalculateParity, CheckSum, Description);
        for (int i = 0; i < Data.size() && i < bytes.size(); ++i)
            Data[i] = int(quint8(bytes.at(i)));
        return result;
    } catch (const kx::Error &e) {
        kx::prompter().msgBox(QStringLiteral("%1:%2\nclsLiN.FrameTransfer(\?\?\?)").arg(e.number()).arg(e.description()),
                              kx::vbOKOnly, e.source());
        return QString();
    }
}

QString clsLIN::FrameTransferArray(QByteArray &Data, qint32 FrameTimeout, bool CalculateParity, qint16 CheckSum,
                                   const QString &Description) {
    if (m_linTargetCurrent == lintarget_COM)
        return FrameTransferArrayCOM(Data, FrameTimeout, CalculateParity, CheckSum, Description);
    if (m_linTargetCurrent == lintarget_USBrudedu || m_linTargetCurrent == lintarget_USBhid)
        return FrameTransferArrayUSB(Data, FrameTimeout, CalculateParity, CheckSum, Description);
    return QString();
}

// ---- USB path -------------------------------------------------------------------------------

QString clsLIN::FrameTransferArrayUSB(QByteArray &Data, qint32 FrameTimeout, bool CalculateParity, qint16 CheckSum,
                                      const QString &Description) {
    const int n = int(Data.size());
    if (n == 0 || m_usbBusy)
        return QString();
    m_usbBusy = true;
    m_errCount = 0;
    QString result;
    // Every box call leaves its outcome in the box's error record: a failure is
    // logged and counted, and the frame goes on.
    auto checkBox = [this] {
        const RizIraError err = mvarUSBRizIra->Error();
        if (err.Code.toInt() != 0) {
            WriteLinLog(FrameLog::kTagFailure, FrameLog::failureText(err.Description.toString()));
            ++m_errCount;
        }
    };
    try {
        frmLIN &p = panel();
        if (n > 1 && isForcedChecksumOutOfRange(CheckSum))
            kx::Error::raise(kx::errOverflow, QStringLiteral("clsLIN"));
        if (!mvarUSBRizIra)
            kx::Error::raise(kx::errObjectNotSet, QStringLiteral("clsLIN"));
        mvarUSBRizIra->setChannel(RizIra_channel_LiN);
        checkBox();
        writeSeparatorIfIdle();
        startFrameTiming(p.DummyActive());
        if (FrameTimeout > 0)
            setFrameTimeout(FrameTimeout);
        p.ResetFrameTimeout();
        if (CalculateParity)
            Data[0] = char(LinFrame::CalcProtectedId(quint8(Data.at(0))));
        p.setPatternToSend(LinFrame::FormatDataBytes(Data, n));
        p.setPatternReceived(QString());
        m_frameDescription = Description;
        if (n > 1) {
            const LinFrame::Plan plan = LinFrame::planFrame(Data, CheckSum);
            Data = plan.bytes;
            m_sentText = plan.sentText;
            m_checksum = plan.boxChecksum;
            // The box takes the last element as its checksum slot; without a
            // checksum byte of our own that slot would swallow the last data byte.
            if (m_checksum < 0)
                Data.append('\0');
            m_inTransfer = true;
            m_frameSent = true;
            mvarUSBRizIra->MasterTransmit(Data, qint16(m_checksum));
            WriteLinLog(FrameLog::kTagTransmit,
                        FrameLog::linTransmitText(m_msSincePrevious, m_sentText.trimmed(), m_frameDescription));
            checkBox();
            m_inTransfer = false;
        } else {
            const quint8 id = quint8(Data.at(0));
            m_sentText = QLatin1Char(' ') + FrameLog::hexByte(id);
            m_inTransfer = true;
            m_frameSent = true;
            WriteLinLog(FrameLog::kTagTransmit,
                        FrameLog::linTransmitText(m_msSincePrevious, UtiLib::HexPad(id, 1), m_frameDescription));
            const QString answer =
                mvarUSBRizIra->MasterReceive(kBoxReceiveTimeoutMs, LinFrame::AnswerLength(id), QVariantList{int(id)});
            checkBox();
            result = answer;
            p.txtPatternReceived->setText(answer);
            WriteLinLog(FrameLog::kTagReceive, FrameLog::receiveText(p.txtPatternReceived->text().trimmed()));
            m_inTransfer = false;
        }
    } catch (const kx::Error &e) {
        failTransfer(e.number(), e.description(), e.source(), true);
        result.clear();
        m_inTransfer = false;
    }
    if (m_errCount > 0)
        WriteLinLog(FrameLog::kTagSummary, FrameLog::errorSummaryText(m_errCount));
    m_usbBusy = false;
    return result;
}

void clsLIN::failTransfer(long number, const QString &description, const QString &source, bool usbPath) {
    const QString where = usbPath ? QStringLiteral("clsLIN.FrameTransferArrayUSB(\?\?\?)")
                                  : QStringLiteral("clsLIN.FrameTransferArrayCOM(\?\?\?)");
    if (usbPath)
        kx::prompter().msgBox(QStringLiteral("Error: %1").arg(number), kx::vbOKOnly);
    if (number == kx::comPortNotOpen) {
        WriteLinLog(FrameLog::kTagFailure, FrameLog::failureText(description));
    } else {
        kx::prompter().msgBox(QStringLiteral("%1:%2\n%3").arg(number).arg(description, where), kx::vbOKOnly, source);
    }
    ++m_errCount;
}

// ---- Serial path ----------------------------------------------------------------------------

QString clsLIN::FrameTransferArrayCOM(QByteArray &Data, qint32 FrameTimeout, bool CalculateParity, qint16 CheckSum,
                                      const QString &Description) {
    if (m_comBusy)
        return QString();
    m_comBusy = true;
    m_errCount = 0;
    QString result;
    try {
        frmLIN &p = panel();
        // A forced checksum that is no byte refuses the frame before anything
        // goes out or any timer starts.
        if (isForcedChecksumOutOfRange(CheckSum))
            kx::Error::raise(kx::errOverflow, QStringLiteral("clsLIN"));
        if (FrameTimeout > 0)
            setFrameTimeout(FrameTimeout);
        p.ResetFrameTimeout();
        m_frameComplete = false;
        writeSeparatorIfIdle();
        if (Data.isEmpty()) {
            m_comBusy = false;
            return QString();
        }
        if (CalculateParity)
            Data[0] = char(LinFrame::CalcProtectedId(quint8(Data.at(0))));
        p.setPatternToSend(LinFrame::FormatDataBytes(Data, int(Data.size())));
        p.setPatternReceived(QString());
        m_sentText.clear();
        m_frameDescription = Description;
        const LinFrame::Plan plan = LinFrame::planFrame(Data, CheckSum);
        // Whatever waits in the input belongs to no frame of ours.
        p.MSComm().Input();
        m_checksum = 0;
        m_rx->resetFrame();
        m_rx->setSentLength(int(plan.bytes.size()));
        SyncBreak(true);
        m_inTransfer = true;
        m_syncByte = UtiLib::HexToDec(p.txtSyncField->text());
        m_rx->setSyncByte(quint8(m_syncByte));
        WriteByte(quint8(m_syncByte));
        m_frameSent = true;
        WriteArray(Data);
        m_sentText = plan.sentText;
        if (plan.bytes.size() > Data.size()) {
            m_checksum = quint8(plan.bytes.back());
            WriteByte(quint8(m_checksum));
        }
        WaitUntil(m_frameComplete, kFrameWaitMs);
        // A frame time-out longer than the wait: what came so far is the answer.
        if (!m_frameComplete && !m_rx->expectsSync())
            p.setPatternReceived(m_rx->text());
        result = p.txtPatternReceived->text().trimmed();
    } catch (const kx::Error &e) {
        if (e.number() != kErrDivideByZero)
            failTransfer(e.number(), e.description(), e.source(), false);
        // No echo can come back through a closed port: the frame is over, and
        // its time-out must not report it as sent and received.
        if (e.number() == kx::comPortNotOpen) {
            m_frameComplete = true;
            m_inTransfer = false;
        }
        result.clear();
    }
    if (m_errCount > 0)
        WriteLinLog(FrameLog::kTagSummary, FrameLog::errorSummaryText(m_errCount));
    m_comBusy = false;
    return result;
}

void clsLIN::SyncBreak(bool Value, qint32 Duration) {
    frmLIN &p = panel();
    kx::kxSerialControl &comm = p.MSComm();
    if (Duration != 0) {
        comm.setBreak(Value);
        holdBusy(p, Duration);
        comm.setBreak(!Value);
        return;
    }
    if (!Value)
        return;
    m_rx->breakSeen();
    comm.setRTSEnable(false);
    comm.setBreak(true);
    holdBusy(p, qint32(kx::roundHalfEven(double(UtiLib::XValEng(p.txtSyncCountDown->text())))));
    comm.setBreak(false);
    comm.setRTSEnable(true);
}

void clsLIN::WriteByte(quint8 Data) { panel().WriteByte(Data); }

void clsLIN::WriteArray(const QByteArray &Data) {
    frmLIN &p = panel();
    QString sent;
    try {
        const qint32 rounds =
            qint32(p.LoopsPerMs() * double(UtiLib::XValEng(p.txtIntercharDelay->text())));
        if (rounds > 0) {
            for (char b : Data) {
                sent += QLatin1Char(' ') + FrameLog::hexByte(quint8(b));
                p.MSComm().Output(QByteArray(1, b));
                p.BusyLoop(rounds);
            }
        } else if (rounds == 0) {
            for (char b : Data)
                sent += QLatin1Char(' ') + FrameLog::hexByte(quint8(b));
            p.MSComm().Output(Data);
        }
    } catch (const kx::Error &e) {
        kx::prompter().msgBox(
            QStringLiteral("%1:%2\nclsLIN.WriteArray(%3)").arg(e.number()).arg(e.description(), sent), kx::vbOKOnly,
            e.source());
    }
}

bool clsLIN::WaitUntil(const bool &flag, int ms) {
    return kx::waitUntil([&flag] { return flag; }, ms);
}

// ---- Reception and completion ---------------------------------------------------------------

void clsLIN::onCommEvent(int port, int ev, const QByteArray &data) {
    if (m_linTargetCurrent != lintarget_COM || !mvarfrmLIN)
        return;
    frmLIN &p = *mvarfrmLIN;
    switch (ev) {
    case kx::comEventBreak:
        p.DisplayMsg(QStringLiteral("SyncBreak received"));
        p.setPatternReceived(QString());
        m_rx->breakSeen();
        m_rx->resetFrame();
        m_checksum = 0;
        break;
    case kx::comEventFrame: p.DisplayMsg(QStringLiteral("Framing Error")); break;
    case kx::comEventOverrun: p.DisplayMsg(QStringLiteral("Data Lost")); break;
    case kx::comEventRxOver: p.DisplayMsg(QStringLiteral("Receive buffer overflow")); break;
    case kx::comEventRxParity: p.DisplayMsg(QStringLiteral("Parity Error")); break;
    case kx::comEventTxFull: p.DisplayMsg(QStringLiteral("Transmit buffer full")); break;
    case kx::comEventDCB: p.DisplayMsg(QStringLiteral("Unexpected error retrieving DCB")); break;
    case kx::comEvCD: p.DisplayMsg(QStringLiteral("Change in the CD line")); break;
    case kx::comEvCTS: p.DisplayMsg(QStringLiteral("Change in the CTS line")); break;
    case kx::comEvDSR: p.DisplayMsg(QStringLiteral("Change in the DSR line")); break;
    case kx::comEvRing: p.DisplayMsg(QStringLiteral("Change in the Ring Indicator")); break;
    case kx::comEvEOF: p.DisplayMsg(QStringLiteral("An EOF charater was found in the input stream")); break;
    case kx::comEvReceive: OnReceive(port, data); break;
    default: break;
    }
}

void clsLIN::OnReceive(int port, const QByteArray &data) {
    emit CharReceived(qint16(port), QVariant(data));
    if (!mvarfrmLIN)
        return;
    frmLIN &p = *mvarfrmLIN;
    const bool dummy = p.DummyActive();
    const int syncs = m_rx->feed(data, m_inTransfer, dummy);
    for (int i = 0; i < syncs; ++i) {
        m_frameComplete = false;
        startFrameTiming(dummy);
    }
    // The received text is formed once, when the frame completes.
}

void clsLIN::onFrameTimeout() {
    if (m_frameComplete || !mvarfrmLIN)
        return;
    frmLIN &p = *mvarfrmLIN;
    // The frame is formed here from everything received, however it was chunked.
    const quint8 sum = m_rx->sum();
    p.setPatternReceived(m_rx->text());
    p.setSumReceived(FrameLog::hexByte(sum));
    WriteLinLog(FrameLog::kTagTransmit,
                FrameLog::linTransmitText(m_msSincePrevious, m_inTransfer ? m_sentText.trimmed() : QString(),
                                          m_frameDescription));
    WriteLinLog(FrameLog::kTagReceive, FrameLog::receiveText(p.txtPatternReceived->text().trimmed()));
    // A dummy frame leaves no trace, so its checksum is not counted either.
    if (sum != 0xFF && !p.DummyActive()) {
        WriteLinLog(FrameLog::kTagChecksum, FrameLog::checksumErrorText());
        ++m_errCount;
    }
    m_frameComplete = true;
    m_inTransfer = false;
}
