// The W2TAP window: controls, start-up and the members that the facade and the
// history replay call.
#include "w2tap/frmW2TAP.h"

#include "core/GlobalLogEntry.h"
#include "core/UtiLib.h"
#include "core/kxGlobals.h"
#include "kxBusyPointer.h"
#include "kxControls.h"
#include "kxCtrlProps.h"
#include "kxError.h"
#include "kxPrompter.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("W2-TAP Interface");
const QColor kReadColour(0, 128, 0);
const QColor kWrittenColour(255, 0, 0);

struct PinEntry {
    const char *text;
    int signal;
};

const PinEntry kDataLines[] = {{"LPT:2 (Data 0)", 0}, {"LPT:3 (Data 1)", 1}, {"LPT:4 (Data 2)", 2},
                               {"LPT:5 (Data 3)", 3}, {"LPT:6 (Data 4)", 4}, {"LPT:7 (Data 5)", 5},
                               {"LPT:8 (Data 6)", 6}, {"LPT:9 (Data 7)", 7}};

QList<PinEntry> clockPins() {
    QList<PinEntry> l = {{"Event (Testboard)", -1}, {"LPT:17 (SelInput)", 23}, {"LPT:1 (Strobe)", 20}};
    l += QList<PinEntry>(std::begin(kDataLines), std::end(kDataLines));
    l += {{"LPT:14 (Autofeed)", 21}, {"LPT:16 (Initialize)", 22}};
    return l;
}

QList<PinEntry> dataOutPins() {
    QList<PinEntry> l = {{"Event (Testboard)", -1}, {"LPT:16 (Init)", 22}, {"LPT:1 (Strobe)", 20}};
    l += QList<PinEntry>(std::begin(kDataLines), std::end(kDataLines));
    l += {{"LPT:14 (Autofeed)", 21}, {"LPT:17 (SelInput)", 23}};
    return l;
}

QList<PinEntry> dataInPins() {
    return {{"Event (Testboard)", -1}, {"LPT:11 (Busy)", 17},      {"LPT:15 (Error)", 13},
            {"LPT:10 (Ack)", 16},      {"LPT:12 (Paper Out)", 15}, {"LPT:13 (Select)", 14}};
}

QList<PinEntry> resetPins() {
    QList<PinEntry> l = {{"Event (Testboard)", -1}, {"LPT:1 (Strobe)", 20}};
    l += QList<PinEntry>(std::begin(kDataLines), std::end(kDataLines));
    l += {{"LPT:14 (Autofeed)", 21}, {"LPT:16 (Initialize)", 22}, {"LPT:17 (SelInput)", 23}};
    return l;
}

[[noreturn]] void raiseW2TAP(int code, const QString &description) {
    throw kx::Error(kx::kObjectErrorBase + 512 + code, description, QStringLiteral("frmW2TAP"));
}

} // namespace

frmW2TAP::frmW2TAP(QWidget *parent) : QMainWindow(parent), m_buffer(kBufferSize, '\0') {
    kx::markForm(this, QStringLiteral("frmW2TAP"));
    kx::registerLibraryForm(this);
    setWindowTitle(kCaption);
    build();
    connectControls();
}

frmW2TAP::~frmW2TAP() = default;

QStringList frmW2TAP::lenBitsTexts() { return {"00", "01", "10", "11"}; }

void frmW2TAP::build() {
    auto *menuBar = this->menuBar();
    auto *mnuCommunication = kx::named(menuBar->addMenu(QStringLiteral("&Communication")), "mnuCommunication");
    m_mnuHistLog = kx::named(mnuCommunication->addAction(QStringLiteral("&Command History Log")), "mnuHistLog");
    m_mnuHistLog->setCheckable(true);
    kx::named(mnuCommunication->addSeparator(), "mnuSeparator");
    m_mnuWGLFile = kx::named(mnuCommunication->addAction(QStringLiteral("Generate WGL File...")), "mnuWGLFile");
    m_mnuWGLFile->setCheckable(true);
    auto *mnuWindow = kx::named(menuBar->addMenu(QStringLiteral("&Window")), "mnuWindow");
    m_mnuHide = kx::named(mnuWindow->addAction(QStringLiteral("&Hide")), "mnuHide");

    auto *status = kx::named(statusBar(), "stbTAPStatus");
    status->setToolTip(QStringLiteral("Currently running task status"));
    m_status = kx::named(new QLabel(QStringLiteral("Interface initialized"), status), "lblTAPStatus");
    status->addWidget(m_status, 1);

    auto *central = new QWidget(this);
    setCentralWidget(central);
    auto *grid = new QGridLayout(central);

    // Log options and direct bit control.
    auto *fraLogOptions = kx::named(new QGroupBox(QStringLiteral("&Log Options"), central), "fraLogOptions");
    auto *logLayout = new QVBoxLayout(fraLogOptions);
    m_chkReadValCheck = kx::named(new QCheckBox(QStringLiteral("Read Values Checking"), fraLogOptions), "chkReadValCheck");
    m_chkReadValCheck->setToolTip(QStringLiteral("If on, the values read from the bus (during execution of Log "
                                                 "commands) are compared with those stored in the Log"));
    m_chkLogEnable = kx::named(new QCheckBox(QStringLiteral("Enable Logging"), fraLogOptions), "chkLogEnable");
    logLayout->addWidget(m_chkReadValCheck);
    logLayout->addWidget(m_chkLogEnable);

    auto *fraDBitCtrl = kx::named(new QGroupBox(QStringLiteral("Direct Bit Control"), central), "fraDBitCtrl");
    auto *bitLayout = new QGridLayout(fraDBitCtrl);
    const char *bitCaptions[] = {"Send \"1\"", "Send \"0\"", "Receive Bit"};
    const char *bitTips[] = {"Data = H, Clock", "Data = L, Clock, Data release", "Data read, Clock"};
    for (int i = 0; i < 3; ++i) {
        m_cmdDBitCtrl[i] = kx::named(new QPushButton(QLatin1String(bitCaptions[i]), fraDBitCtrl), "cmdDBitCtrl", i);
        m_cmdDBitCtrl[i]->setToolTip(QLatin1String(bitTips[i]));
        bitLayout->addWidget(m_cmdDBitCtrl[i], 0, i);
    }
    bitLayout->addWidget(kx::named(new QLabel(QStringLiteral("Data Line state:"), fraDBitCtrl), "lblDLState"), 1, 0);
    m_lblDataState = kx::named(new QLabel(QStringLiteral("0"), fraDBitCtrl), "lblDataState");
    bitLayout->addWidget(m_lblDataState, 1, 1);
    bitLayout->addWidget(kx::named(new QLabel(QStringLiteral("(L = line driven)"), fraDBitCtrl), "lblDLexplained", 0), 2, 0);
    bitLayout->addWidget(kx::named(new QLabel(QStringLiteral("(H = line released)"), fraDBitCtrl), "lblDLexplained", 1), 2, 1);
    bitLayout->addWidget(kx::named(new QLabel(QStringLiteral("Bit received:"), fraDBitCtrl), "lblRecBit"), 3, 0);
    m_lblBitReceived = kx::named(new QLabel(QStringLiteral("0"), fraDBitCtrl), "lblBitReceived");
    bitLayout->addWidget(m_lblBitReceived, 3, 1);

    // Interface settings with the pin assignment.
    auto *fraInterfSett = kx::named(new QGroupBox(QStringLiteral("Interface Settings"), central), "fraInterfSett");
    auto *settLayout = new QGridLayout(fraInterfSett);
    m_txtDRtimeout = kx::named(new QLineEdit(fraInterfSett), "txtDRtimeout");
    m_txtDWtimeout = kx::named(new QLineEdit(fraInterfSett), "txtDWtimeout");
    int row = 0;
    for (auto [box, name, caption] : {std::tuple{m_txtDRtimeout, "lblDRtimeout", "Data Read wait count"},
                                      std::tuple{m_txtDWtimeout, "lblDWtimeout", "Data Write wait count"}}) {
        box->setToolTip(QStringLiteral("enter a positive value"));
        settLayout->addWidget(kx::named(new QLabel(QLatin1String(caption), fraInterfSett), name, 0), row, 0);
        settLayout->addWidget(box, row, 1);
        settLayout->addWidget(kx::named(new QLabel(QStringLiteral("[CP]"), fraInterfSett), name, 1), row, 2);
        ++row;
    }
    auto *fraPins = kx::named(new QGroupBox(QStringLiteral("Hardware Interface/Pin Assignment"), fraInterfSett),
                          "fraDevPinAssignment");
    auto *pinLayout = new QGridLayout(fraPins);
    const char *pinCaptions[] = {"TAP Clock", "TAP Data In", "TAP Data Out", "TAP Reset"};
    m_cboTAPC = kx::named(new QComboBox(fraPins), "cboTAPC");
    m_cboTAPDin = kx::named(new QComboBox(fraPins), "cboTAPDin");
    m_cboTAPDout = kx::named(new QComboBox(fraPins), "cboTAPDout");
    m_cboTAPReset = kx::named(new QComboBox(fraPins), "cboTAPReset");
    QComboBox *pinLists[] = {m_cboTAPC, m_cboTAPDin, m_cboTAPDout, m_cboTAPReset};
    for (int i = 0; i < 4; ++i) {
        pinLayout->addWidget(kx::named(new QLabel(QLatin1String(pinCaptions[i]), fraPins), "lblHWassign", i), i, 0);
        pinLayout->addWidget(pinLists[i], i, 1);
    }
    settLayout->addWidget(fraPins, row, 0, 1, 3);

    m_cmdReset = kx::named(new QPushButton(QStringLiteral("Device &Reset"), central), "cmdReset");

    // Address and data commands.
    auto *fraAddress = kx::named(new QGroupBox(QStringLiteral("&Address Commands"), central), "fraAddress");
    auto *addrLayout = new QHBoxLayout(fraAddress);
    m_cmdAddrWrite = kx::named(new QPushButton(QStringLiteral("Address Write"), fraAddress), "cmdAddrWrite");
    m_cmdAddrRead = kx::named(new QPushButton(QStringLiteral("Address Read"), fraAddress), "cmdAddrRead");
    m_txtAddr = kx::named(new QLineEdit(fraAddress), "txtAddr");
    m_txtAddr->setMaxLength(2);
    m_txtAddr->setToolTip(QStringLiteral("Address byte (HEX)"));
    addrLayout->addWidget(m_cmdAddrWrite);
    addrLayout->addWidget(m_cmdAddrRead);
    addrLayout->addWidget(m_txtAddr);

    auto *fraData = kx::named(new QGroupBox(QStringLiteral("&Data Transfer"), central), "fraData");
    auto *dataLayout = new QGridLayout(fraData);
    m_cboLength = kx::named(new QComboBox(fraData), "cboLength");
    m_cboLength->setEditable(true);
    m_cboLength->setInsertPolicy(QComboBox::NoInsert);
    m_cboLength->addItems({"1", "2", "3", "4", "35", "8192"});
    m_cboLength->setToolTip(QStringLiteral("Number of data bytes to read/write"));
    m_cboLenBits = kx::named(new QComboBox(fraData), "cboLenBits");
    m_cboLenBits->addItems(lenBitsTexts());
    m_cboLenBits->setToolTip(QStringLiteral("The C2 Length field bits"));
    m_txtData = kx::named(new QLineEdit(fraData), "txtData");
    m_txtData->setMaxLength(24575);
    m_txtData->setToolTip(QStringLiteral("Data bytes (HEX)"));
    m_cmdDataWrite = kx::named(new QPushButton(QStringLiteral("Data Write"), fraData), "cmdDataWrite");
    m_cmdDataRead = kx::named(new QPushButton(QStringLiteral("Data Read"), fraData), "cmdDataRead");
    dataLayout->addWidget(kx::named(new QLabel(QStringLiteral("Number of bytes"), fraData), "lblBytes"), 0, 0);
    dataLayout->addWidget(m_cboLength, 0, 1);
    dataLayout->addWidget(kx::named(new QLabel(QStringLiteral("Length field bits"), fraData), "lblLength"), 0, 2);
    dataLayout->addWidget(m_cboLenBits, 0, 3);
    dataLayout->addWidget(m_txtData, 1, 0, 1, 4);
    dataLayout->addWidget(kx::named(new QLabel(QStringLiteral("Data written"), fraData), "lblDW"), 2, 0);
    dataLayout->addWidget(m_cmdDataWrite, 2, 1);
    dataLayout->addWidget(kx::named(new QLabel(QStringLiteral("Data read"), fraData), "lblDR"), 2, 2);
    dataLayout->addWidget(m_cmdDataRead, 2, 3);

    grid->addWidget(fraLogOptions, 0, 0);
    grid->addWidget(fraDBitCtrl, 1, 0);
    grid->addWidget(fraInterfSett, 0, 1, 2, 1);
    grid->addWidget(fraAddress, 2, 0, 1, 2);
    grid->addWidget(fraData, 3, 0, 1, 2);
    grid->addWidget(m_cmdReset, 4, 1, Qt::AlignRight);

    for (QWidget *w : {static_cast<QWidget *>(m_txtAddr), static_cast<QWidget *>(m_txtData),
                       static_cast<QWidget *>(m_cboLength), static_cast<QWidget *>(m_txtDRtimeout),
                       static_cast<QWidget *>(m_txtDWtimeout), static_cast<QWidget *>(m_cmdDBitCtrl[0]),
                       static_cast<QWidget *>(m_cmdDBitCtrl[1]), static_cast<QWidget *>(m_cmdDBitCtrl[2])})
        w->installEventFilter(this);
    m_cboLength->lineEdit()->installEventFilter(this);
}

// ---- Set-up --------------------------------------------------------------------------

void frmW2TAP::Init(clsLPT *LPTport, QWidget *ParentForm) {
    m_hw = new clsW2TAPhw(this);
    connect(m_hw, &clsW2TAPhw::StatusUpdate, this, [this](qint32 s, qint16 c) { onStatusUpdate(s, c); });
    connect(m_hw, &clsW2TAPhw::RecordingFailed, this, [this](const QString &r) { onRecordingFailed(r); });
    m_hw->Init(LPTport);
    m_parentForm = ParentForm;
}

clsW2TAPhw &frmW2TAP::hw() const {
    if (!m_hw)
        kx::Error::raise(kx::errObjectNotSet, QStringLiteral("frmW2TAP"));
    return *m_hw;
}

void frmW2TAP::LoadForm() {
    if (m_loaded)
        return;
    m_loaded = true;
    const QString logCaption = QStringLiteral("W2-TAP Communication History Log Viewer & Interpreter");
    m_log = std::make_unique<clsLogInterpret>();
    if (m_parentForm) {
        setParent(m_parentForm, Qt::Widget);
        m_log->Init(true, logCaption, m_parentForm);
    } else {
        m_log->Init(true, logCaption);
    }
    connect(m_log.get(), &clsLogInterpret::HideRequest, this, [this] { onHistLog(); });
    connect(m_log.get(), &clsLogInterpret::RunCommandRequest, this,
            [this](QString &command, enumRunStatus &cont) { onLogRunCommandRequest(command, cont); });
    m_log->SetFileAccess(QStringLiteral("W2-TAP communication interface"), QStringLiteral("W2TAP comm*.log"), QString());

    clearFields();

    m_logging = m_readCheck = true;
    m_chkLogEnable->setChecked(true);
    m_chkReadValCheck->setChecked(m_readCheck);

    m_txtDWtimeout->setText(QString::number(hw().DWtimeout()));
    m_txtDRtimeout->setText(QString::number(hw().DRtimeout()));
    kx::showUnconfirmed(m_txtDWtimeout, false);
    kx::showUnconfirmed(m_txtDRtimeout, false);
    m_lblDataState->hide();
    m_lblBitReceived->hide();

    auto fill = [this](QComboBox *list, const QList<PinEntry> &entries, qint32 current) {
        list->clear();
        for (const PinEntry &e : entries)
            list->addItem(QLatin1String(e.text), e.signal);
        SelectSignalInCombo(current, list);
    };
    fill(m_cboTAPC, clockPins(), hw().LPT2TAClk());
    fill(m_cboTAPDout, dataOutPins(), hw().LPT2TADout());
    fill(m_cboTAPDin, dataInPins(), hw().LPT2TADin());
    fill(m_cboTAPReset, resetPins(), hw().LPT2TARst());
    setStatus(QStringLiteral("Interface initialized"));
}

void frmW2TAP::setStatus(const QString &text) { m_status->setText(text); }

QString frmW2TAP::status() const { return m_status->text(); }

// ---- Buffer ---------------------------------------------------------------------------

quint8 frmW2TAP::dataByte(int Indx) const {
    if (Indx < 0 || Indx >= kBufferSize)
        kx::Error::raise(kx::errSubscriptOutOfRange, QStringLiteral("frmW2TAP.DataByte"));
    return quint8(m_buffer.at(Indx));
}

void frmW2TAP::DataByte(int Indx, quint8 value) {
    if (Indx < 0 || Indx >= kBufferSize)
        kx::Error::raise(kx::errSubscriptOutOfRange, QStringLiteral("frmW2TAP.DataByte"));
    m_buffer[Indx] = char(value);
}

void frmW2TAP::CopyData(const QByteArray &DataArray, qint64 Leng) {
    if (Leng < 0 || Leng > kBufferSize || Leng > DataArray.size())
        kx::Error::raise(kx::errSubscriptOutOfRange, QStringLiteral("frmW2TAP.CopyData"));
    m_buffer.replace(qsizetype(0), qsizetype(Leng), DataArray.constData(), qsizetype(Leng));
}

QString frmW2TAP::dataText() {
    ensureLoaded();
    return m_txtData->text();
}

// ---- Helpers ----------------------------------------------------------------------------

void frmW2TAP::paintText(QWidget *box, const QColor &colour) {
    QPalette p = box->palette();
    p.setColor(QPalette::Text, colour);
    box->setPalette(p);
}

void frmW2TAP::SetAddress(quint8 value) {
    m_address = value;
    m_txtAddr->setText(clsW2TAPhw::HexByte(value));
}

clsW2TAPhw::LenBits frmW2TAP::LenBitsToArray(quint8 code) { return {(code & 1) ? 1 : 0, (code & 2) ? 1 : 0}; }

void frmW2TAP::FormatDataInput() {
    setStatus(QStringLiteral("Data input formating..."));
    QString text;
    if (m_defined < m_length) {
        // The defined bytes, then an "xx" for each missing one.
        const QByteArray defined = m_buffer.left(qMax<qint16>(m_defined, 0));
        QStringList parts;
        if (!defined.isEmpty())
            parts << UtiLib::BytesToHexStream(defined);
        for (int i = qMax<qint16>(m_defined, 0); i < m_length; ++i)
            parts << QStringLiteral("xx");
        text = parts.join(QLatin1Char(' '));
    } else if (m_length > 0) {
        text = UtiLib::BytesToHexStream(m_buffer.left(m_length));
    }
    kx::showUnconfirmed(m_txtData, false);
    m_txtData->setText(text);
    m_txtData->setCursorPosition(int(text.size()));
    setStatus(QStringLiteral("Data input reformated"));
}

void frmW2TAP::SelectSignalInCombo(qint32 signal, QComboBox *list) {
    int index = list->findData(signal);
    if (index < 0) {
        list->addItem(QStringLiteral("LPT:? (signal %1)").arg(signal), signal);
        index = list->count() - 1;
    }
    list->setCurrentIndex(index);
}

void frmW2TAP::selectFirstLength() {
    {
        const QSignalBlocker block(m_cboLength);
        m_cboLength->setCurrentIndex(0);
    }
    onLengthClick();
}

void frmW2TAP::clearFields() {
    {
        const QSignalBlocker block(m_cboLenBits);
        m_cboLenBits->setCurrentIndex(0);
    }
    selectFirstLength();
    m_defined = 0;
    m_txtData->clear();
    m_address = 0;
    m_txtAddr->clear();
}

void frmW2TAP::historyEntry(const QString &line) {
    if (m_logging && m_log)
        m_log->Entry(line);
}

// ---- Members ----------------------------------------------------------------------------

quint8 frmW2TAP::AddressRead() {
    ensureLoaded();
    quint8 value = 0;
    {
        const kx::BusyPointer busy(Qt::WaitCursor);
        value = hw().AddrRead();
    }
    SetAddress(value);
    paintText(m_txtAddr, kReadColour);
    historyEntry(QStringLiteral("ADRD: ") + m_txtAddr->text());
    setStatus(QStringLiteral("Addres Read finished"));
    return value;
}

void frmW2TAP::AddressWrite(quint8 Addr) {
    ensureLoaded();
    SetAddress(Addr);
    {
        const kx::BusyPointer busy(Qt::WaitCursor);
        hw().AddrWrite(m_address);
    }
    paintText(m_txtAddr, kWrittenColour);
    historyEntry(QStringLiteral("ADWR: ") + m_txtAddr->text());
    setStatus(QStringLiteral("Address Write finished"));
}

void frmW2TAP::checkTransfer(quint8 LenBits, qint16 Leng) {
    if (Leng > kBufferSize) {
        setStatus(QStringLiteral("Data stream overflow"));
        raiseW2TAP(kxErrW2TAPOverflow, QStringLiteral("Data stream overflow"));
    }
    if (Leng < 0 || LenBits > 3)
        kx::Error::raise(kx::errInvalidArgument, QStringLiteral("frmW2TAP"));
}

void frmW2TAP::DataRead(quint8 LenBits, qint16 Leng) {
    ensureLoaded();
    checkTransfer(LenBits, Leng);
    m_length = m_defined = Leng;
    m_cboLenBits->setCurrentIndex(LenBits);
    m_cboLength->setEditText(QString::number(Leng));
    ExecDataRead();
}

void frmW2TAP::DataWrite(quint8 LenBits, qint16 Leng) {
    ensureLoaded();
    checkTransfer(LenBits, Leng);
    m_length = m_defined = Leng;
    FormatDataInput();
    m_cboLenBits->setCurrentIndex(LenBits);
    m_cboLength->setEditText(QString::number(Leng));
    ExecDataWrite();
}

void frmW2TAP::ExecDataRead() {
    ensureLoaded();
    qint16 result = -1;
    {
        const kx::BusyPointer busy(Qt::WaitCursor);
        result = hw().DataRead(LenBitsToArray(quint8(qMax(m_cboLenBits->currentIndex(), 0))), m_length, m_buffer);
    }
    if (result == -1) {
        // The time-out comes before the first byte: the buffer, its count of
        // defined bytes and the box stay as they were.
        setStatus(QStringLiteral("Data Read time-out"));
        raiseW2TAP(kxErrW2TAPTimeOut, QStringLiteral("W2-TAP read/write error (bus time-out)"));
    }
    m_defined = result;
    m_txtData->setText(UtiLib::BytesToHexStream(m_buffer, int(m_defined)));
    paintText(m_txtData, kReadColour);
    historyEntry(QStringLiteral("DTRD[") + m_cboLenBits->currentText() + QStringLiteral("]: ") + m_txtData->text());
    setStatus(QStringLiteral("Data Read finished"));
}

void frmW2TAP::ExecDataWrite() {
    ensureLoaded();
    qint16 result = -1;
    {
        const kx::BusyPointer busy(Qt::WaitCursor);
        result = hw().DataWrite(LenBitsToArray(quint8(qMax(m_cboLenBits->currentIndex(), 0))), m_length, m_buffer);
    }
    if (result == -1) {
        setStatus(QStringLiteral("Data Write time-out"));
        raiseW2TAP(kxErrW2TAPTimeOut, QStringLiteral("W2-TAP read/write error (bus time-out)"));
    }
    paintText(m_txtData, kWrittenColour);
    historyEntry(QStringLiteral("DTWR[") + m_cboLenBits->currentText() + QStringLiteral("]: ") + m_txtData->text());
    setStatus(QStringLiteral("Data Write finished"));
    m_defined = m_length;
}

void frmW2TAP::DeviceReset() {
    ensureLoaded();
    resetDevice();
}

void frmW2TAP::resetDevice() {
    hw().Reset(5);
    clearFields();
    historyEntry(QStringLiteral("RESET"));
    setStatus(QStringLiteral("Device Reset command executed"));
}

// ---- Signals --------------------------------------------------------------------------------

qint32 frmW2TAP::LPT2TAClk() const { return hw().LPT2TAClk(); }
qint32 frmW2TAP::LPT2TADin() const { return hw().LPT2TADin(); }
qint32 frmW2TAP::LPT2TADout() const { return hw().LPT2TADout(); }
qint32 frmW2TAP::LPT2TARst() const { return hw().LPT2TARst(); }

void frmW2TAP::setSignal(void (clsW2TAPhw::*set)(qint32), qint32 (clsW2TAPhw::*get)() const, QComboBox *list,
                         qint32 signal) {
    ensureLoaded();
    (hw().*set)(signal);
    SelectSignalInCombo((hw().*get)(), list);
}

void frmW2TAP::setLPT2TAClk(qint32 signal) {
    setSignal(&clsW2TAPhw::setLPT2TAClk, &clsW2TAPhw::LPT2TAClk, m_cboTAPC, signal);
}
void frmW2TAP::setLPT2TADin(qint32 signal) {
    setSignal(&clsW2TAPhw::setLPT2TADin, &clsW2TAPhw::LPT2TADin, m_cboTAPDin, signal);
}
void frmW2TAP::setLPT2TADout(qint32 signal) {
    setSignal(&clsW2TAPhw::setLPT2TADout, &clsW2TAPhw::LPT2TADout, m_cboTAPDout, signal);
}
void frmW2TAP::setLPT2TARst(qint32 signal) {
    setSignal(&clsW2TAPhw::setLPT2TARst, &clsW2TAPhw::LPT2TARst, m_cboTAPReset, signal);
}

void frmW2TAP::Show() {
    ensureLoaded();
    if (m_histLogShown)
        m_log->Show();
    show();
}

void frmW2TAP::Hide() {
    ensureLoaded();
    m_log->Hide();
    hide();
}

// ---- Closing ---------------------------------------------------------------------------------

void frmW2TAP::closeEvent(QCloseEvent *event) {
    if (!m_unloading)
        event->ignore();
    if (m_log)
        m_log->Hide();
    onHide();
}

void frmW2TAP::Unload() {
    if (m_unloading)
        return;
    m_unloading = true;
    close();
    setStatus(QStringLiteral("Shutting down..."));
    if (m_hw) {
        try {
            m_hw->CloseWGLFile();
        } catch (const kx::Error &e) {
            GlobalLogEntry(kxGlobals::FormatErrorLine(qint32(e.number()), e.description()));
        }
        m_hw->deleteLater();
        m_hw = nullptr;
    }
    m_log.reset();
    deleteLater();
}
