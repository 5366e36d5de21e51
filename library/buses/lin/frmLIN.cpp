#include "buses/lin/frmLIN.h"
#include "buses/lin/LinNumbers.h"
#include "buses/lin/LinTiming.h"
#include "core/services/kxApplyEach.h"
#include "core/services/kxPanelSettings.h"

#include "RunHaltCtrl.h"
#include "buses/cmdlist/CommandListControls.h"
#include "buses/cmdlist/CommandListMenus.h"
#include "buses/cmdlist/CommandListModel.h"
#include "clsLIN.h"
#include "clsSaveLoadSettings.h"
#include "core/runtime/UtiLib.h"
#include "core/windows/frmAbout.h"
#include "kxControlDragDrop.h"
#include "kxCtrlProps.h"
#include "core/runtime/kxVariant.h"
#include "kxClock.h"
#include "kxControls.h"
#include "kxError.h"
#include "kxMdiPanel.h"
#include "kxPrompter.h"
#include "kxTwips.h"
#include "kxUserAction.h"
#include "ports/hid/UsbHid.h"
#include "ports/serial/kxSerialControl.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragMoveEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QVBoxLayout>

#include <functional>
#include <limits>
#include <utility>

namespace {

constexpr int kTransferWidth = 2835;
constexpr int kNumberBoxWidth = 720;
constexpr int kCountBoxWidth = 1000;
constexpr int kEasyHeight = 1445;
constexpr int kProHeight = 6405;
constexpr int kSettingsHeight = 765;

double engValue(const QLineEdit *box) { return LinNumbers::boxValue(box->text()); }

// The number a box holds, as the click uses it; one the conversion refuses
// raises its error naming the box and its text.
template <typename Convert>
auto checkedBoxNumber(const QLineEdit *box, const QString &label, Convert convert) {
    try {
        return convert(engValue(box));
    } catch (const kx::Error &e) {
        throw kx::Error(e.number(), e.description() + QLatin1Char('\n') + label + QStringLiteral(": ") + box->text(),
                        e.source());
    }
}

std::function<LinMasterPanel *()> &panelFactory() {
    static std::function<LinMasterPanel *()> factory;
    return factory;
}

QLineEdit *textBox(const char *name, const QString &text, const QString &tip = QString()) {
    auto *e = new QLineEdit(text);
    e->setObjectName(QLatin1String(name));
    if (!tip.isEmpty())
        e->setToolTip(tip);
    return e;
}

QCheckBox *checkBox(const char *name, const QString &caption, const QString &tip = QString()) {
    auto *c = new QCheckBox(caption);
    c->setObjectName(QLatin1String(name));
    if (!tip.isEmpty())
        c->setToolTip(tip);
    return c;
}


} // namespace

frmLIN::frmLIN(QWidget *parent) : QWidget(parent) {
    kx::markForm(this, QStringLiteral("frmLIN"));
    kx::registerLibraryForm(this);
    setWindowTitle(QStringLiteral("LIN master (Easy)"));
    m_comm = new kx::kxSerialControl(this);
    m_comm->setObjectName(QStringLiteral("MSComm"));
    connect(m_comm, &kx::kxSerialControl::OnComm, this, &frmLIN::onComm);
    buildUi();
}

frmLIN::~frmLIN() { Unload(); }

LinMasterPanel *createLinPanel() {
    if (panelFactory())
        return panelFactory()();
    return new frmLIN;
}

void setLinPanelFactory(std::function<LinMasterPanel *()> factory) { panelFactory() = std::move(factory); }

// ---- The master ------------------------------------------------------------------------

void frmLIN::attach(LinPanelOwner *owner) {
    for (const QMetaObject::Connection &c : std::as_const(m_linkConnections))
        disconnect(c);
    m_linkConnections.clear();
    m_link = owner;
    if (!owner)
        return;
    m_linkConnections << connect(this, &frmLIN::CommEvent, this,
                                 [this](int port, int ev, const QByteArray &data) { m_link->commEvent(port, ev, data); })
                      << connect(this, &frmLIN::UnloadRequest, this, [this] { m_link->unloadRequested(); })
                      << connect(this, &frmLIN::LinLog, this,
                                 [this](const QString &tag, const QString &text) { m_link->linLog(tag, text); })
                      << connect(&owner->timing(), &LinTiming::frameTimedOut, this, &frmLIN::FrameTimeout);
    // The master starts from what the boxes show.
    for (LinSetting setting : {LinSetting::FrameTimeout, LinSetting::DummyInterval, LinSetting::DummyFrame,
                               LinSetting::SyncCountDown, LinSetting::SyncField, LinSetting::IntercharDelay})
        owner->settingEdited(setting, settingBox(setting)->text());
    owner->settingEdited(LinSetting::UsbLinRate, cmbUSBLiNrate->currentText());
}

void frmLIN::release() {
    hide();
    deleteLater();
}

LinTiming &frmLIN::timing() const {
    if (!m_link)
        kx::Error::raise(kx::errObjectNotSet, QStringLiteral("frmLIN"));
    return m_link->timing();
}

QLineEdit *frmLIN::settingBox(LinSetting setting) const {
    switch (setting) {
    case LinSetting::FrameTimeout: return txtFrameTimeout;
    case LinSetting::DummyInterval: return txtDummyInterval;
    case LinSetting::DummyFrame: return txtDummyFrame;
    case LinSetting::SyncCountDown: return txtSyncCountDown;
    case LinSetting::SyncField: return txtSyncField;
    case LinSetting::IntercharDelay: return txtIntercharDelay;
    case LinSetting::UsbLinRate: break;
    }
    return nullptr;
}

void frmLIN::showSetting(LinSetting setting, const QString &text) {
    if (QLineEdit *box = settingBox(setting))
        box->setText(text);
    else
        cmbUSBLiNrate->setCurrentIndex(cmbUSBLiNrate->findText(text));
}

void frmLIN::showSendDummyFrames(bool on) {
    // The master does what the click does.
    const QSignalBlocker quiet(chkSendDummyFrames);
    chkSendDummyFrames->setChecked(on);
}

void frmLIN::showBoxAnswer(const QString &text) { txtPatternReceived->setText(text); }
void frmLIN::addToLog(const QString &line) { m_cmdList->addToLog(line); }

void frmLIN::showTargetItems(bool com, bool usb) {
    mnuLinTargetCOM->setChecked(com);
    mnuLinTargetUSB->setChecked(usb);
}

void frmLIN::setSerialControlsEnabled(bool enabled) {
    for (QWidget *w : std::initializer_list<QWidget *>{lblSyncField, txtSyncField, lblIntercharDelay, txtIntercharDelay,
                                                       chkForsed, txtSum, chkSum})
        w->setEnabled(enabled);
}

void frmLIN::checkSendChecksum() { chkSum->setChecked(true); }

void frmLIN::buildUi() {
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    auto *bar = new QMenuBar(this);
    top->setMenuBar(bar);
    auto *row = new QHBoxLayout;
    top->addLayout(row, 1);

    // Left column: the settings of the current target above the command sequencer.
    auto *left = new QVBoxLayout;
    row->addLayout(left, 1);
    auto *settingsPlace = new kx::AtLeastTwips<QWidget>(this);
    settingsPlace->setLeastTwips(0, kSettingsHeight);
    auto *settingsGrid = new QGridLayout(settingsPlace);
    settingsGrid->setContentsMargins(0, 0, 0, 0);
    left->addWidget(settingsPlace);

    frRizIra = new QGroupBox(QStringLiteral("USB-to-LIN settings"), settingsPlace);
    frRizIra->setObjectName(QStringLiteral("frRizIra"));
    {
        auto *h = new QHBoxLayout(frRizIra);
        h->addWidget(new QLabel(QStringLiteral("Baud rate:")));
        cmbUSBLiNrate = new QComboBox;
        cmbUSBLiNrate->setObjectName(QStringLiteral("cmbUSBLiNrate"));
        cmbUSBLiNrate->addItems({QStringLiteral("9600"), QStringLiteral("19200")});
        cmbUSBLiNrate->setCurrentIndex(-1);
        h->addWidget(cmbUSBLiNrate);
        h->addWidget(new QLabel(QStringLiteral("bps")));
        h->addStretch();
    }
    frSettings = new QGroupBox(QStringLiteral("COM-to-LIN settings"), settingsPlace);
    frSettings->setObjectName(QStringLiteral("frSettings"));
    {
        auto *h = new QHBoxLayout(frSettings);
        h->addWidget(new QLabel(QStringLiteral("Port:")));
        cmbPort = new QComboBox;
        cmbPort->setObjectName(QStringLiteral("cmbPort"));
        cmbPort->setToolTip(QStringLiteral("Serial port selection"));
        cmbPort->addItem(QStringLiteral("None"), 0);
        cmbPort->addItem(QStringLiteral("COM1"), 1);
        cmbPort->addItem(QStringLiteral("COM2"), 2);
        cmbPort->setCurrentIndex(-1);
        h->addWidget(cmbPort);
        h->addWidget(new QLabel(QStringLiteral("Baud rate:")));
        cmbBaud = new QComboBox;
        cmbBaud->setObjectName(QStringLiteral("cmbBaud"));
        cmbBaud->addItems({QStringLiteral("9600"), QStringLiteral("19200")});
        cmbBaud->setCurrentIndex(-1);
        h->addWidget(cmbBaud);
        h->addWidget(new QLabel(QStringLiteral("bps")));
        h->addWidget(new QLabel(QStringLiteral("Syncbreak duration:")));
        txtSyncCountDown = new QLineEdit(QStringLiteral("100"));
        txtSyncCountDown->setObjectName(QStringLiteral("txtSyncCountDown"));
        txtSyncCountDown->setToolTip(QStringLiteral(
            "Count down constant for Syncbreak signal timing. Bigger constant, longer Syncbreak duration Can "
            "vary on different CPU's frequency"));
        // Room for the break count of a fast PC at 9600 bps.
        txtSyncCountDown->setMinimumWidth(kx::twipsToPixels(kCountBoxWidth));
        h->addWidget(txtSyncCountDown);
        cmdCalibration = new QPushButton(QStringLiteral("Calc"));
        cmdCalibration->setObjectName(QStringLiteral("cmdCalibration"));
        cmdCalibration->setToolTip(QStringLiteral("Recalculate syncbreak timing calibration constant"));
        h->addWidget(cmdCalibration);
    }
    settingsGrid->addWidget(frRizIra, 0, 0);
    settingsGrid->addWidget(frSettings, 0, 0);
    frRizIra->hide();

    frLiNCmd = new QGroupBox(QStringLiteral("Command sequencer"), this);
    frLiNCmd->setObjectName(QStringLiteral("frLiNCmd"));
    left->addWidget(frLiNCmd, 1);
    {
        auto *v = new QVBoxLayout(frLiNCmd);
        auto *buttons = new QHBoxLayout;
        cmdCtrlRun = new RunHaltCtrl;
        cmdCtrlRun->setObjectName(QStringLiteral("cmdCtrlRun"));
        buttons->addWidget(cmdCtrlRun);
        chkSingleStep = new QCheckBox(QStringLiteral("Step"));
        chkSingleStep->setObjectName(QStringLiteral("chkSingleStep"));
        buttons->addWidget(chkSingleStep);
        cmdBreakpoint = new QPushButton(QStringLiteral("Break"));
        cmdBreakpoint->setObjectName(QStringLiteral("cmdBreakpoint"));
        cmdBreakpoint->setToolTip(QStringLiteral("Inserts/removes breakpoint @ current position"));
        buttons->addWidget(cmdBreakpoint);
        cmdLogWait = new QPushButton(QStringLiteral("Wait"));
        cmdLogWait->setObjectName(QStringLiteral("cmdLogWait"));
        cmdLogWait->setToolTip(
            QStringLiteral("Insert wait [ms] into log protocol (No Dummy frame is sent during wait)"));
        buttons->addWidget(cmdLogWait);
        txtWaitms = new QLineEdit(QStringLiteral("100"));
        txtWaitms->setObjectName(QStringLiteral("txtWaitms"));
        txtWaitms->setMaximumWidth(kx::twipsToPixels(kNumberBoxWidth));
        buttons->addWidget(txtWaitms);
        lblMs = new QLabel(QStringLiteral("ms"));
        buttons->addWidget(lblMs);
        auto *bin0 = new QPushButton(QStringLiteral("Bin"));
        bin0->setObjectName(QStringLiteral("cmdBin"));
        kx::setCtrlIndex(bin0, 0);
        bin0->setToolTip(QStringLiteral("Delete content of command area"));
        buttons->addWidget(bin0);
        buttons->addStretch();
        v->addLayout(buttons);
        cmbFileSpec = new QComboBox;
        cmbFileSpec->setObjectName(QStringLiteral("cmbFileSpec"));
        cmbFileSpec->setToolTip(QStringLiteral("Reloads one of recently handled files"));
        v->addWidget(cmbFileSpec);
        m_cmdList = new kx::CommandListModel(FrameLog::Dialect::LIN, this);
        m_cmdView = new kx::CommandListView;
        m_cmdView->setObjectName(QStringLiteral("lstLiNCmd"));
        m_cmdView->setToolTip(QStringLiteral("List of commands to be sent (Only T-lines are treated as commands)"));
        m_cmdView->setFont(QFont(QStringLiteral("Courier New")));
        m_cmdView->setCommandList(m_cmdList);
        v->addWidget(m_cmdView, 1);
        connect(m_cmdView, &QAbstractItemView::doubleClicked, this,
                [this](const QModelIndex &index) { m_cmdList->editLine(index.row()); });
        m_sequencer = kx::connectCommandListControls(
            this, m_cmdList, this, {bin0, cmdBreakpoint, cmdLogWait, txtWaitms, cmbFileSpec, cmdCtrlRun});
    }

    // Middle: the frame operation area. Easy mode (the lower height) shows the
    // part above the separator, the dummy-frame row and the status box.
    m_transferArea = new kx::AtLeastTwips<QGroupBox>(QStringLiteral("Frame operation"), this);
    frTransfer = m_transferArea;
    frTransfer->setObjectName(QStringLiteral("frTransfer"));
    // Its height is the mode's, or what its controls need at this font.
    frTransfer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(frTransfer, 0, Qt::AlignTop);
    {
        auto *v = new QVBoxLayout(frTransfer);
        auto *easy = new QGridLayout;
        v->addLayout(easy);
        easy->addWidget(new QLabel(QStringLiteral("Dummy frame")), 0, 0);
        easy->addWidget(new QLabel(QStringLiteral("Every [ms]")), 0, 1, 1, 2);
        txtDummyFrame = textBox("txtDummyFrame", QStringLiteral("3C 80 81 80"));
        easy->addWidget(txtDummyFrame, 1, 0);
        txtDummyInterval = textBox("txtDummyInterval", QStringLiteral("400"));
        txtDummyInterval->setMaximumWidth(kx::twipsToPixels(kNumberBoxWidth));
        easy->addWidget(txtDummyInterval, 1, 1);
        chkSendDummyFrames = checkBox("chkSendDummyFrames", QString(),
                                      QStringLiteral("if checked, then send dummy frames every X ms"));
        chkSendDummyFrames->setChecked(true);
        easy->addWidget(chkSendDummyFrames, 1, 2);
        txtMsg = textBox("txtMsg", QString(), QStringLiteral("Status of COM port"));
        txtMsg->setEnabled(false);
        easy->addWidget(txtMsg, 2, 0, 1, 3);
        easy->setColumnStretch(0, 1);

        m_proArea = new QWidget;
        v->addWidget(m_proArea);
        v->addStretch(1);
        auto *pro = new QGridLayout(m_proArea);
        pro->setContentsMargins(0, 0, 0, 0);
        auto *line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        pro->addWidget(line, 0, 0, 1, 4);
        pro->addWidget(new QLabel(QStringLiteral("Bytes to send")), 1, 0, 1, 4);
        cmbPatternToSend = new QComboBox;
        cmbPatternToSend->setObjectName(QStringLiteral("cmbPatternToSend"));
        kx::makeEditable(cmbPatternToSend);
        // Backspace removes the frame the user has just picked, and no other.
        kx::selectOnlyByPick(cmbPatternToSend);
        m_committedFrame = QStringLiteral("3C 80 81 80 FF FF FF FF FF");
        cmbPatternToSend->addItem(m_committedFrame);
        cmbPatternToSend->setEditText(m_committedFrame);
        cmbPatternToSend->installEventFilter(this);
        cmbPatternToSend->lineEdit()->installEventFilter(this);
        pro->addWidget(cmbPatternToSend, 2, 0, 1, 4);
        chk7DRequests = checkBox("chk7DRequests", QStringLiteral("Send number of requests after send data"),
                                 QStringLiteral("If checked, then required number of request frames is sent when "
                                                "data are transfered clicking Data Transfer button"));
        pro->addWidget(chk7DRequests, 3, 0, 1, 4);
        lblCount = new QLabel(QStringLiteral("Count:"));
        pro->addWidget(lblCount, 4, 0);
        txtRequestsCount = textBox("txtRequestsCount", QStringLiteral("2"),
                                   QStringLiteral("Number of requests sent immediatelly after frame data are "
                                                  "transferred clicking Data Transfer button"));
        txtRequestsCount->setMaximumWidth(kx::twipsToPixels(kNumberBoxWidth));
        pro->addWidget(txtRequestsCount, 4, 1);
        lblData = new QLabel(QStringLiteral("Data:"));
        pro->addWidget(lblData, 4, 2, Qt::AlignRight);
        txtRequestFrame = textBox("txtRequestFrame", QStringLiteral("7D"),
                                  QStringLiteral("Request sent immediatelly after frame data are transferred "
                                                 "clicking Data Transfer button"));
        pro->addWidget(txtRequestFrame, 4, 3);
        lblCount->setEnabled(false);
        txtRequestsCount->setEnabled(false);
        lblData->setEnabled(false);
        txtRequestFrame->setEnabled(false);
        pro->addWidget(new QLabel(QStringLiteral("Bytes received")), 5, 0, 1, 4);
        txtPatternReceived = textBox("txtPatternReceived", QString(), QStringLiteral("Result of last data transfer"));
        txtPatternReceived->setEnabled(false);
        txtPatternReceived->setAcceptDrops(true);
        txtPatternReceived->installEventFilter(this);
        pro->addWidget(txtPatternReceived, 6, 0, 1, 4);
        pro->addWidget(new QLabel(QStringLiteral("ChkSum:")), 7, 0);
        txtSumReceived = textBox("txtSumReceived", QString(), QStringLiteral("Hexadecimal byte"));
        txtSumReceived->setMaximumWidth(kx::twipsToPixels(kNumberBoxWidth));
        txtSumReceived->setEnabled(false);
        pro->addWidget(txtSumReceived, 7, 1);
        cmdLIN = new QPushButton(QStringLiteral("Data transfer"));
        cmdLIN->setObjectName(QStringLiteral("cmdLIN"));
        kx::setCtrlIndex(cmdLIN, 1);
        pro->addWidget(cmdLIN, 7, 2, 1, 2);
        chkParity = checkBox("chkParity", QStringLiteral("Calculate Id byte parity"),
                             QStringLiteral("If checked, parity bits of Id byte are calculated"));
        chkParity->setEnabled(false);
        pro->addWidget(chkParity, 8, 0, 1, 4);
        chkSum = checkBox("chkSum", QStringLiteral("Send Check Sum"),
                          QStringLiteral("If checked, Checksum byte is sent (except of 7D request frame)"));
        chkSum->setChecked(true);
        pro->addWidget(chkSum, 9, 0, 1, 4);
        chkForsed = checkBox("chkForsed", QStringLiteral("Checksum forced to:"),
                             QStringLiteral("If checked, Checksum byte is forced to defined value instead of "
                                            "calculated"));
        pro->addWidget(chkForsed, 10, 0, 1, 3);
        txtSum = textBox("txtSum", QStringLiteral("0"), QStringLiteral("Hexadecimal byte"));
        pro->addWidget(txtSum, 10, 3);
        lblSyncField = new QLabel(QStringLiteral("Sync Field"));
        pro->addWidget(lblSyncField, 11, 0, 1, 3);
        txtSyncField = textBox("txtSyncField", QStringLiteral("0"),
                               QStringLiteral("Sync field sent after syncbreak (default 55h)"));
        pro->addWidget(txtSyncField, 11, 3);
        pro->addWidget(new QLabel(QStringLiteral("Frame timeout [ms]")), 12, 0, 1, 3);
        txtFrameTimeout = textBox("txtFrameTimeout", QStringLiteral("50"),
                                  QStringLiteral("After this time [ms] the frame is considered completed (No "
                                                 "more wait for slave response)"));
        pro->addWidget(txtFrameTimeout, 12, 3);
        lblIntercharDelay = new QLabel(QStringLiteral("Intercharacter delay [ms]"));
        pro->addWidget(lblIntercharDelay, 13, 0, 1, 3);
        txtIntercharDelay = textBox("txtIntercharDelay", QStringLiteral("0"),
                                    QStringLiteral("Delay between characters sent [ms] (not accurate)"));
        pro->addWidget(txtIntercharDelay, 13, 3);
        for (QLineEdit *e : {txtSum, txtSyncField, txtFrameTimeout, txtIntercharDelay})
            e->setMaximumWidth(kx::twipsToPixels(kNumberBoxWidth));
        pro->setColumnStretch(3, 1);
        lblSum = new QLabel(frTransfer);
        lblSum->hide();
        txtDummyInterval->installEventFilter(this);
        txtFrameTimeout->installEventFilter(this);
    }

    frLINlog = new QGroupBox(QStringLiteral("LiN log"), this);
    frLINlog->setObjectName(QStringLiteral("frLINlog"));
    row->addWidget(frLINlog, 1);
    {
        auto *v = new QVBoxLayout(frLINlog);
        auto *h = new QHBoxLayout;
        h->addWidget(new QLabel(QStringLiteral("Op  Data")));
        auto *bin1 = new QPushButton(QStringLiteral("Bin"));
        bin1->setObjectName(QStringLiteral("cmdBin"));
        kx::setCtrlIndex(bin1, 1);
        bin1->setToolTip(QStringLiteral("Delete content of log area"));
        h->addWidget(bin1);
        v->addLayout(h);
        lstLINlog = new QListWidget;
        lstLINlog->setObjectName(QStringLiteral("lstLINlog"));
        lstLINlog->setFont(QFont(QStringLiteral("Courier New")));
        v->addWidget(lstLINlog, 1);
        connect(bin1, &QPushButton::clicked, lstLINlog, &QListWidget::clear);
    }

    buildMenus(bar);
    setMode(false);

    // Control rules.
    // Every text a setting box shows, typed or restored, is the master's.
    for (LinSetting setting : {LinSetting::FrameTimeout, LinSetting::DummyInterval, LinSetting::DummyFrame,
                               LinSetting::SyncCountDown, LinSetting::SyncField, LinSetting::IntercharDelay})
        connect(settingBox(setting), &QLineEdit::textChanged, this, [this, setting](const QString &text) {
            if (m_link)
                m_link->settingEdited(setting, text);
        });
    connect(cmdLIN, &QPushButton::clicked, this, &frmLIN::cmdLIN_Click);
    kx::connectClick(chk7DRequests, this, [this] {
        const bool on = chk7DRequests->isChecked();
        txtRequestsCount->setEnabled(on);
        lblCount->setEnabled(on);
        lblData->setEnabled(on);
    });
    kx::connectClick(chkForsed, this, [this] {
        if (chkForsed->isChecked())
            chkSum->setChecked(true);
        chkSum->setEnabled(!chkForsed->isChecked());
    });
    kx::connectClick(chkSum, this, [this] {
        if (!chkSum->isChecked())
            chkForsed->setChecked(false);
    });
    kx::connectClick(chkSendDummyFrames, this, [this] { chkSendDummyFrames_Click(); });
    kx::connectChange(cmbPatternToSend, this, [this] { showPatternColour(); });
    kx::connectChange(txtSumReceived, this, [this] {
        const bool right = UtiLib::HexToDec(txtSumReceived->text()) == 255;
        kx::showUnconfirmed(txtSumReceived, !right);
    });
    connect(cmbUSBLiNrate, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) {
        // The rate is the master's before it goes to the box.
        if (m_link)
            m_link->settingEdited(LinSetting::UsbLinRate, cmbUSBLiNrate->currentText());
        if (m_panelTarget != lintarget_COM && Owner)
            Owner->LinTarget(Owner->LinTargetCurrent());
    });
    connect(cmbBaud, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) {
        try {
            SetPort(cmbBaud->currentText().toInt(), 1, 8, 1);
        } catch (const kx::Error &) {
            // The port keeps its old settings; the next frame reports a closed or refused port.
        }
    });
    // The box shows the port that is open; its settings file keeps the port the
    // user picked or the file named, so a port that did not open is tried again
    // at the next start. The program's own selections (a stop or the end
    // selecting "None") only open and close.
    kx::keepChoice(cmbPort);
    cmbPort->installEventFilter(this);
    connect(cmbPort, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        if (i < 0 || m_restoringPort)
            return;
        m_portPicked = cmbPort->itemText(i);
        const QPointer<frmLIN> self(this);
        SelectPort(cmbPort->itemData(i).toInt());
        if (!self)
            return;
        // A user's pick raises activated right after this; a selection of the
        // program's is followed by none, and counts for no later pick.
        m_pickSelected = true;
        QMetaObject::invokeMethod(this, [this] { m_pickSelected = false; }, Qt::QueuedConnection);
    });
    // Qt reports the entry the box shows after the pick, which may be "None"
    // for a port that did not open.
    connect(cmbPort, &QComboBox::activated, this, [this](int i) {
        const int named = m_portPicked.isNull() ? -1 : cmbPort->findText(m_portPicked);
        const int entry = named >= 0 ? named : i;
        const int picked = cmbPort->itemData(entry).toInt();
        // The entry the box showed, picked again while its port is closed
        // (closed by the program, not by a choice here): the pick opens it.
        const bool selected = std::exchange(m_pickSelected, false);
        if (!selected && picked > 0 && !m_comm->PortOpen()) {
            const QPointer<frmLIN> self(this);
            SelectPort(picked);
            if (!self)
                return;
        }
        const int open = m_comm->PortOpen() ? m_comm->CommPort() : 0;
        // A port that another client of the program (the I2C master) holds is
        // not the choice: it stays that client's.
        const int kept = kx::SerialPortChoices::kept(picked, open);
        kx::setKeptChoice(cmbPort, kept == picked ? cmbPort->itemText(entry) : cmbPort->itemText(0));
        if (picked > 0 && picked == open)
            kx::SerialPortChoices::instance().take(*m_comm);
    });
    // Another client's user opened a port: a choice of it here is none.
    connect(&kx::SerialPortChoices::instance(), &kx::SerialPortChoices::taken, this,
            [this](const QString &device, const kx::kxSerialControl *by) {
                if (by != m_comm && kx::SerialPortChoices::names(chosenPort(), device))
                    kx::setKeptChoice(cmbPort, cmbPort->itemText(0));
            });
    connect(cmdCalibration, &QPushButton::clicked, this, [this] {
        if (m_link)
            Calibrate(m_link->timing().calibLoops());
    });
    kx::showUnconfirmed(txtSumReceived, true);
}

void frmLIN::buildMenus(QMenuBar *bar) {
    auto named = [](QAction *a, const char *name) {
        a->setObjectName(QLatin1String(name));
        return a;
    };
    QMenu *file = bar->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("mnuLiN"));
    QMenu *edit = bar->addMenu(QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    kx::addCommandListMenus(this, file, edit, m_cmdList,
                            {QStringLiteral("mnuLiN_"), QStringLiteral("Load command or log file"),
                             QStringLiteral("Save Log")},
                            [this] { emit UnloadRequest(); });

    QMenu *options = bar->addMenu(QStringLiteral("Options"));
    options->setObjectName(QStringLiteral("mnuOptions"));
    QMenu *target = options->addMenu(QStringLiteral("LIN Target"));
    target->setObjectName(QStringLiteral("mnuLINTarget"));
    mnuLinTargetCOM = named(target->addAction(QStringLiteral("COM")), "mnuLinTargets");
    kx::setCtrlIndex(mnuLinTargetCOM, 1);
    mnuLinTargetUSB = named(target->addAction(QStringLiteral("USB")), "mnuLinTargets");
    kx::setCtrlIndex(mnuLinTargetUSB, 3);
    for (QAction *a : {mnuLinTargetCOM, mnuLinTargetUSB}) {
        a->setCheckable(true);
        const int index = kx::ctrlIndex(a);
        connect(a, &QAction::triggered, this, [this, index] { onTargetMenu(index); });
    }
    mnuLinTargetCOM->setChecked(true);

    QMenu *mode = bar->addMenu(QStringLiteral("GUI Mode"));
    mode->setObjectName(QStringLiteral("mnuMode"));
    const kx::GuiModeMenu gui =
        kx::addGuiModeMenu(this, mode, QStringLiteral("mnuMode_"), [this](bool pro) {
            setMode(pro);
            // The frame operation area changes its height with the mode: the
            // window follows, or its controls would be squeezed or left with a gap.
            kx::resizeToLayout(this);
        });
    mnuMode_Easy = gui.easy;
    mnuMode_Pro = gui.pro;

    QMenu *help = bar->addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    connect(named(help->addAction(QStringLiteral("About")), "mnuHelp_About"), &QAction::triggered, this,
            [] { UtiLib::ShowAboutBox(about_LIN); });
}

// ---- Init, close and unload ---------------------------------------------------------

void frmLIN::Init(clsLIN *owner, bool LoadSettings) {
    Owner = owner;
    if (cmbPort->currentIndex() < 0)
        cmbPort->setCurrentIndex(0);
    if (cmbBaud->currentIndex() < 0)
        cmbBaud->setCurrentIndex(1);
    if (cmbUSBLiNrate->currentIndex() < 0)
        cmbUSBLiNrate->setCurrentIndex(1);
    if (m_link)
        m_link->dummyTimerFollowsSwitch();

    // From here on a failing step is skipped and the next one runs.
    try {
        clsSaveLoadSettings &settings = kx::panelSettings(this, m_objSaveLoad);
        if (LoadSettings) {
            // The file's Text and ListIndex lines each select its port: it
            // opens once, after the file, so a port that does not open tells
            // so once.
            const QScopedValueRollback<bool> restoring(m_restoringPort, true);
            settings.DefaultLoadForm();
            // The list comes back after the text: sent or stored, a frame is in it.
            showPatternColour();
        }
    } catch (const kx::Error &) {
        // A settings file that cannot be read leaves the boxes as laid out; the
        // reader has logged why.
    }
    // The file names the port the user chose; the box shows the one open.
    if (const int port = chosenPort(); port > 0)
        SelectPort(port);
    showOpenPort();
    // A panel restored in Pro shows the whole Pro layout, run control included,
    // as the I2C master does: the settings file does not keep every control's
    // Visible.
    if (mnuMode_Pro->isChecked())
        setMode(true);
    if (Owner)
        Owner->LinTarget(GetCheckedIndex());
    m_cmdList->clear();
}

// The first show takes the size of the mode's layout, also the one a settings
// file restored; later ones keep the size the user gave.
void frmLIN::setVisible(bool visible) {
    if (visible)
        kx::sizeOnFirstShow(this, m_sized);
    QWidget::setVisible(visible);
}

void frmLIN::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        kx::sizeOnFirstShow(this, m_sized);
}

void frmLIN::closeEvent(QCloseEvent *event) {
    // Closing only asks the owner to hide the panel.
    if (event->spontaneous())
        event->ignore();
    hide();
    emit UnloadRequest();
}

void frmLIN::Unload() {
    if (m_unloaded)
        return;
    m_unloaded = true;
    if (m_link)
        m_link->panelUnloaded();
    try {
        m_comm->setPortOpen(false);
    } catch (const kx::Error &) {
        // A port that will not close is closed with the control, which goes with the panel.
    }
    try {
        m_cmdList->clear();
        lstLINlog->clear();
        cmbFileSpec->setEditText(QString());
        if (m_objSaveLoad) {
            m_objSaveLoad->Init(this);
            m_objSaveLoad->DefaultSaveForm();
        }
    } catch (const kx::Error &) {
        // An unload always completes; a settings file that cannot be written
        // keeps the last one saved.
    }
    UsbHid::CloseHidHandles();
    Owner = nullptr;
}

void frmLIN::setMode(bool pro) {
    mnuMode_Easy->setChecked(!pro);
    mnuMode_Pro->setChecked(pro);
    setTransferHeight(pro);
    setWindowTitle(pro ? QStringLiteral("LIN master (Pro)") : QStringLiteral("LIN master (Easy)"));
    for (QWidget *w : std::initializer_list<QWidget *>{cmdCtrlRun, chkSingleStep, cmdBreakpoint, cmdLogWait,
                                                       txtWaitms, lblMs})
        w->setVisible(pro);
}

void frmLIN::setTransferHeight(bool pro) {
    m_proArea->setVisible(pro);
    m_transferArea->setLeastTwips(kTransferWidth, pro ? kProHeight : kEasyHeight);
}

bool frmLIN::isProMode() const { return mnuMode_Pro->isChecked(); }

// ---- Target ---------------------------------------------------------------------------

void frmLIN::onTargetMenu(int index) {
    mnuLinTargetCOM->setChecked(false);
    mnuLinTargetUSB->setChecked(false);
    (index == 1 ? mnuLinTargetCOM : mnuLinTargetUSB)->setChecked(true);
    if (Owner)
        Owner->LinTarget(index);
}

void frmLIN::SetTarget(qint32 Target) {
    m_panelTarget = Target;
    frRizIra->setVisible(Target != lintarget_COM);
    frSettings->setVisible(Target == lintarget_COM);
    SetCheckedIndex(Target);
}

int frmLIN::GetCheckedIndex() const {
    for (QAction *a : {mnuLinTargetCOM, mnuLinTargetUSB})
        if (a->isChecked())
            return kx::ctrlIndex(a);
    return 0;
}

void frmLIN::SetCheckedIndex(int index) {
    for (QAction *a : {mnuLinTargetCOM, mnuLinTargetUSB})
        a->setChecked(kx::ctrlIndex(a) == index);
}

// ---- Display writes ---------------------------------------------------------------------

void frmLIN::setPatternToSend(const QString &text) {
    if (DummyActive())
        return;
    m_committedFrame = text;
    cmbPatternToSend->setEditText(text);
    showPatternColour();
}

void frmLIN::setPatternReceived(const QString &text) {
    if (!DummyActive())
        txtPatternReceived->setText(text);
}

void frmLIN::setSumReceived(const QString &text) {
    if (!DummyActive())
        txtSumReceived->setText(text);
}

void frmLIN::DisplayMsg(const QString &Text) { txtMsg->setText(Text); }

void frmLIN::LiNLogEntry(const QString &Tag, const QString &Text) {
    if (DummyActive() && Tag.compare(QStringLiteral("!!!"), Qt::CaseInsensitive) != 0)
        return;
    m_cmdList->logEntry(Tag, Text);
}

void frmLIN::InsertWaitms(qint32 WaitMs) { m_cmdList->insertWaitms(WaitMs); }

// ---- Manual frames ---------------------------------------------------------------------

void frmLIN::cmdLIN_Click() {
    if (!Owner || !m_link)
        return;
    // The frame and its requests are one click: everything they will send is
    // checked before anything goes out, so a refused click sends nothing,
    // adds nothing to the list of frames and is told in one box that names
    // what was refused.
    const kx::UserAction action;
    // The master stays while the click waits for the bus; the program's end
    // waits for it, and stops its requests.
    m_link->actionRunning(true);
    const auto running = qScopeGuard([this] {
        if (m_link)
            m_link->actionRunning(false);
    });
    const auto stopped = [this] { return !Owner || !m_link || m_link->sendingStopped(); };
    try {
        // A token that is no byte: the reader's box names the text from it on.
        const QString frame = cmbPatternToSend->currentText();
        QByteArray frameBytes;
        if (!UtiLib::ParseHexFrame(frame, frameBytes))
            return;
        // The checksum boxes are the frame's, when the frame carries a
        // checksum on the master's path: no frame, or an identifier alone
        // through the interface box, carries none, and the requests never do.
        // A forced checksum that is no hex byte ("ZZ", "0x5A", "100") refuses
        // a click whose frame carries it: neither the frame nor its requests
        // go out with another checksum in its place.
        qint32 checkSum = linSum_Omit;
        if (chkSum->isChecked() && m_link->carriesChecksum(int(frameBytes.size()))) {
            checkSum = linSum_Calculate;
            if (chkForsed->isChecked()) {
                quint8 forced = 0;
                if (!UtiLib::ReadHexByte(txtSum->text(), &forced)) {
                    kx::prompter().msgBox(
                        UtiLib::HexByteRefusal(QStringLiteral("Checksum forced to"), txtSum->text()), kx::vbOKOnly);
                    return;
                }
                checkSum = forced;
            }
        }
        checkedBoxNumber(txtFrameTimeout, QStringLiteral("Frame timeout [ms]"),
                         [](double v) { return kx::toLong(QVariant(v)); });
        const bool requests =
            chk7DRequests->isChecked() && engValue(txtRequestsCount) > 0 && !txtRequestFrame->text().isEmpty();
        int n = 0;
        QByteArray requestBytes;
        if (requests) {
            n = checkedBoxNumber(txtRequestsCount, QStringLiteral("Count"),
                                 [](double v) { return LinNumbers::toInteger(v, QStringLiteral("frmLIN")); });
            if (!UtiLib::ParseHexFrame(txtRequestFrame->text(), requestBytes))
                return;
        }
        // What the master itself would refuse for the frame or a request (a
        // frame the interface box cannot send, the Sync Field, the break, the
        // pause between characters): its box, before the first frame.
        if (!m_link->frameAccepted(qint16(checkSum), int(frameBytes.size())))
            return;
        if (n > 0 && !m_link->frameAccepted(qint16(linSum_Omit), int(requestBytes.size())))
            return;

        AddPatternToSend(frame);
        Owner->FrameTransferStr(frame, engValue(txtFrameTimeout), chkParity->isChecked(), checkSum, QString());
        // The requests read the frame's answer: a frame that did not go out
        // (no port, another transfer under way) takes them with it.
        const bool frameWent = frameBytes.isEmpty() || (Owner && Owner->LastFrameSent());
        if (requests && frameWent) {
            const QString remembered = cmbPatternToSend->currentText();
            for (int i = 0; i < n && !stopped(); ++i) {
                // Each request starts once the previous frame's time-out has passed.
                kx::waitUntil([&] { return stopped() || !m_link->timing().frameTimeoutTimer().isActive(); }, INT_MAX);
                if (stopped())
                    break;
                Owner->FrameTransferStr(txtRequestFrame->text(), engValue(txtFrameTimeout), chkParity->isChecked(),
                                        int(linSum_Omit), QString());
                if (!Owner || !Owner->LastFrameSent())
                    break;
            }
            cmbPatternToSend->setEditText(remembered);
        }
        kx::showUnconfirmed(cmbPatternToSend->lineEdit(), false);
    } catch (const kx::Error &e) {
        kx::prompter().msgBox(QStringLiteral("%1:%2").arg(e.number()).arg(e.description()), kx::vbOKOnly);
    }
}

void frmLIN::AddPatternToSend(const QString &pattern) {
    if (cmbPatternToSend->findText(pattern, Qt::MatchFixedString) < 0)
        cmbPatternToSend->addItem(pattern);
    m_committedFrame = pattern;
    cmbPatternToSend->setEditText(pattern);
    showPatternColour();
}


// Enter keeps the frame in the history and selects no entry: it is no pick,
// and a Backspace after it edits the text alone.
void frmLIN::StorePattern() {
    const QString text = cmbPatternToSend->currentText();
    if (cmbPatternToSend->findText(text, Qt::MatchFixedString) < 0)
        cmbPatternToSend->addItem(text);
    m_committedFrame = text;
    cmbPatternToSend->setEditText(text);
    kx::setCtrlProperty(cmbPatternToSend, QStringLiteral("ListIndex"), -1);
    showPatternColour();
}

void frmLIN::showPatternColour() {
    const QString text = cmbPatternToSend->currentText();
    const bool kept = text == m_committedFrame || cmbPatternToSend->findText(text, Qt::MatchFixedString) >= 0;
    kx::showUnconfirmed(cmbPatternToSend->lineEdit(), !kept);
}

void frmLIN::RemovePattern() {
    const QString text = cmbPatternToSend->currentText();
    // The entry picked from the list, not one the user typed over since.
    const int i = kx::selectedEntry(cmbPatternToSend);
    if (i < 0)
        return;
    cmbPatternToSend->removeItem(i);
    cmbPatternToSend->setEditText(text);
    showPatternColour();
}

bool frmLIN::eventFilter(QObject *watched, QEvent *event) {
    // A pick by the user starts with a key, a click or the wheel on the port box.
    if (watched == cmbPort && (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress ||
                               event->type() == QEvent::Wheel)) {
        m_portPicked = QString();
        m_pickSelected = false;
    }
    if (event->type() == QEvent::KeyPress &&
        (watched == cmbPatternToSend || watched == cmbPatternToSend->lineEdit())) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            StorePattern();
            return true;
        }
        if (key->key() == Qt::Key_Backspace)
            RemovePattern();  // the key still edits the text
    }
    // A control dragged over the received bytes is offered to the instrument
    // links through the library's drag-and-drop holder.
    if (watched == txtPatternReceived && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)) {
        if (QObject *source = static_cast<QDragMoveEvent *>(event)->source())
            kx::ControlDragDrop::holdDragged(source, false);
    }
    if (event->type() == QEvent::FocusOut) {
        if (watched == txtDummyInterval)
            checkDummyInterval();
        else if (watched == txtFrameTimeout)
            checkFrameTimeout();
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Timers -------------------------------------------------------------------------------

double frmLIN::frameTimeoutMs() const { return engValue(txtFrameTimeout); }
double frmLIN::dummyIntervalMs() const { return engValue(txtDummyInterval); }

void frmLIN::ResetFrameTimeout() {
    if (m_link)
        m_link->resetFrameTimeout();
}

kx::ClockTimer &frmLIN::tmrFrameTimeout() { return timing().frameTimeoutTimer(); }
kx::ClockTimer &frmLIN::tmrDummy() { return timing().dummyTimer(); }
bool frmLIN::DummyActive() const { return m_link && m_link->timing().DummyActive(); }

void frmLIN::chkSendDummyFrames_Click() {
    if (m_link)
        m_link->sendDummyFramesClicked(chkSendDummyFrames->isChecked());
}

void frmLIN::holdDummyFrames(bool hold) {
    if (m_link)
        m_link->timing().holdDummyFrames(hold);
}

void frmLIN::checkDummyInterval() {
    const double di = dummyIntervalMs();
    const double ft = frameTimeoutMs();
    if (di < 100)
        kx::prompter().msgBox(QStringLiteral("Depending on Operation System and PC it's possible that a dummy frame "
                                             "interval lower than 100ms can not be obtained!"),
                              kx::vbCritical | kx::vbOKOnly, QStringLiteral("Dummy interval to low?"));
    if (ft > di)
        kx::prompter().msgBox(QStringLiteral("If you set dummy frame interval lower than frame timeout interval, "
                                             "dummy frame interval will be equal to frametimeout interval!"),
                              kx::vbCritical | kx::vbOKOnly,
                              QStringLiteral("Dummy frame interval lower than frame timeout interval?"));
}

void frmLIN::checkFrameTimeout() {
    if (dummyIntervalMs() < frameTimeoutMs())
        kx::prompter().msgBox(QStringLiteral("If you set frame timeout larger than dummy frame interval, dummy frame "
                                             "interval will be equal to frame timeout interval!"),
                              kx::vbCritical | kx::vbOKOnly,
                              QStringLiteral("Frame timeout interval larger than dumme frame interval?"));
}

// ---- Serial path -----------------------------------------------------------------------------

void frmLIN::WriteByte(quint8 Data) {
    // Bytes the line could not take yet are kept by the control and go out
    // first, in order, as the line takes them: waiting here for them would
    // only hold the window.
    m_comm->Output(QByteArray(1, char(Data)));
}

void frmLIN::BusyLoop(qint32 Loops) {
    if (m_link)
        m_link->timing().BusyLoop(Loops);
}

qint32 frmLIN::BreakRounds(double calibLoops, double calibMs, qint32 baud) {
    return LinTiming::BreakRounds(calibLoops, calibMs, baud);
}

void frmLIN::Calibrate(qint32 Loops) {
    timing().Calibrate(Loops);
    try {
        SetPort(cmbBaud->currentText().toInt(), 1, 8, 1);
    } catch (const kx::Error &) {
        // A port that refuses the settings keeps its old ones; the break count is set anyway.
    }
}

double frmLIN::LoopsPerMs() const { return m_link ? m_link->timing().LoopsPerMs() : 0.0; }

void frmLIN::SetPort(qint32 Baud, qint32 Parity, qint32 DataBits, qint32 StopBits) {
    static const char *parities[] = {"N", "O", "E", "M", "S"};
    static const char *stops[] = {"1", "1.5", "2"};
    if (m_link && m_link->timing().calibrated()) {
        const LinTiming &t = m_link->timing();
        txtSyncCountDown->setText(QString::number(BreakRounds(t.calibLoops(), t.calibMs(), Baud)));
    }
    const QString settings = QStringLiteral("%1,%2,%3,%4")
                                 .arg(Baud)
                                 .arg(QLatin1String(parities[qBound(1, Parity, 5) - 1]))
                                 .arg(DataBits)
                                 .arg(QLatin1String(stops[qBound(1, StopBits, 3) - 1]));
    // Statement by statement: a line the driver did not set this time leaves
    // the rest applied (the baud rate above all).
    kx::applyEach({[&] { m_comm->setInputMode(kx::kxSerialControl::comInputModeBinary); },
                   [&] { m_comm->setRThreshold(1); }, [&] { m_comm->setRTSEnable(true); },
                   [&] { m_comm->setDTREnable(false); }, [&] { m_comm->setSettings(settings); }});
}

void frmLIN::SelectPort(qint32 Port) {
    try {
        m_comm->setPortOpen(false);
        if (Port == 0)
            return;
        QCoreApplication::processEvents();
        m_comm->setCommPort(Port);
        m_comm->setPortOpen(true);
        SetPort(cmbBaud->currentText().toInt(), 1, 8, 1);
    } catch (const kx::Error &e) {
        if (e.number() == kx::comPortAlreadyOpen)
            kx::prompter().msgBox(e.description() + QStringLiteral("\nCheck if other COM clients has released required port"),
                                  kx::vbOKOnly, windowTitle());
        // Other errors leave the port closed; the next frame reports it.
    }
    showOpenPort();
}

void frmLIN::showOpenPort() {
    // "None" after a port that would not open, or one the list lacks.
    const int open = cmbPort->findData(m_comm->PortOpen() ? m_comm->CommPort() : 0);
    if (open >= 0 && open != cmbPort->currentIndex()) {
        const QSignalBlocker block(cmbPort);
        cmbPort->setCurrentIndex(open);
    }
}

int frmLIN::chosenPort() const {
    const int entry = cmbPort->findText(kx::keptChoice(cmbPort), Qt::MatchFixedString);
    return entry >= 0 ? cmbPort->itemData(entry).toInt() : 0;
}

void frmLIN::onComm() {
    const int ev = m_comm->CommEvent();
    QByteArray data;
    if (ev == kx::comEvReceive) {
        try {
            data = m_comm->Input().toByteArray();
        } catch (const kx::Error &) {
            // Input the control cannot hand over (its port closed meanwhile) is no event.
            return;
        }
    }
    emit CommEvent(m_comm->CommPort(), ev, data);
}

// ---- Sequencer --------------------------------------------------------------------------------

void frmLIN::replayFrame(const kx::ReplayFrame &frame) {
    if (Owner)
        Owner->FrameTransferStr(frame.frame, frameTimeoutMs(), false, frame.checkSum, frame.description);
}

void frmLIN::recordWait(const QString &tag, const QString &text) { emit LinLog(tag, text); }
bool frmLIN::singleStep() const { return chkSingleStep->isChecked(); }
bool frmLIN::sendChecksum() const { return chkSum->isChecked(); }
