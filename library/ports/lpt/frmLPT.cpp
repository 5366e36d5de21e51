/*
 * Builds and runs a window that shows the data, control and status registers of a parallel port as
 * eight tick boxes each, with a decimal box beside them. It does no port access itself: an edit
 * goes out as a signal such as DataChangeRequest, and the owner answers through UpdateReg,
 * ShowPort or the Set methods, which redraw the view. Ticks and texts set by code raise the same
 * Qt signals as the user's edits, so m_busy tells the two apart. The same boxes also edit the
 * inversion masks, where yellow marks an inverted bit. InitPanel restores the saved settings and
 * Unload stores them.
 */
#include "ports/lpt/frmLPT.h"

#include "clsSaveLoadSettings.h"
#include "core/runtime/UtiLib.h"
#include "core/windows/frmAbout.h"
#include "core/windows/frmDisplay.h"
#include "kxCtrlProps.h"
#include "core/services/kxGlobals.h"
#include "core/runtime/kxVariant.h"
#include "kxControls.h"
#include "kxError.h"
#include "kxImageList.h"
#include "kxTwips.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Skips a failing statement and goes on with the next one.
template <typename F>
void skipFailure(F &&f) {
    // Only kx::Error is caught; any other exception passes on to the caller. Whatever f did before
    // it failed stays done.
    try {
        f();
    } catch (const kx::Error &) {
        // The form's statements do not depend on one another: a failed one is left out.
    }
}

// Sets a flag for the duration of a handler.
class Busy {
public:
    // The destructor clears the flag instead of restoring its earlier value, so a second Busy on a
    // flag already set would open the guard too early. The handlers therefore test the flag and
    // return before they make one.
    explicit Busy(bool &flag) : m_flag(flag) { m_flag = true; }
    ~Busy() { m_flag = false; }

private:
    bool &m_flag;
};

// The index is the bit number in the register, and the leading number is the signal's pin on the
// 25-pin connector. The texts also end up in the tooltips, through updateToolTips.
const char *const kCtrlCaptions[8] = {"1   Strobe", "14 AutoFeed", "16 Init", "17 Sel.Input", "--   IE", "--", "--", "--"};
const char *const kStatusCaptions[8] = {"--", "--", "--", "15 Error", "13 Select", "12 Out of paper", "10 Ack", "11 Busy"};
// The position here is the option's number: m_mnuOptions[k] and the switch in onOption rely on it,
// so 4 is the inversion mask and 6 the auto readout. A new entry in the middle would shift them
// all.
const char *const kOptionCaptions[7] = {"Enable LPT", "Direct Output", "Suppress log", "DLPort used",
                                        "Inversion Mask Enabled", "Suppress echo", "Auto Readout"};

} // namespace

// The one colour that marks an inverted bit. isYellow compares with it exactly, so painting and
// testing must both take it from here.
const QColor &frmLPT::yellow() {
    static const QColor c(255, 255, 0);
    return c;
}

frmLPT::frmLPT(QWidget *parent) : LptPanel(parent) {
    build();
}

// Defined here, where clsSaveLoadSettings is a complete type, because deleting the object held by
// m_settings needs its full definition.
frmLPT::~frmLPT() = default;

void frmLPT::build() {
    setObjectName(QStringLiteral("frmLPT"));
    kx::markForm(this, QStringLiteral("frmLPT"));
    kx::registerLibraryForm(this);
    setWindowTitle(QStringLiteral("LPT control"));
    skipFailure([&] { setWindowIcon(kxGlobals::GetIconImageList().icon(QStringLiteral("kxLib"))); });
    setAcceptDrops(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_menu = new QMenuBar(this);
    layout->setMenuBar(m_menu);
    auto *client = new QWidget(this);
    client->resize(kx::twipsSize(4170, 3585));
    layout->addWidget(client);

    m_frData = new QGroupBox(QStringLiteral("Data register"), client);
    m_frData->setObjectName(QStringLiteral("frRegData"));
    m_frData->setToolTip(QStringLiteral("Select port from menu (LPT1,LPT2)"));
    kx::setGeometryTwips(m_frData, 0, 0, 1215, 2565);
    m_frCtrl = new QGroupBox(QStringLiteral("Ctrl register (+2)"), client);
    m_frCtrl->setObjectName(QStringLiteral("frRegCtrl"));
    kx::setGeometryTwips(m_frCtrl, 1200, 0, 1395, 2565);
    m_frStatus = new QGroupBox(QStringLiteral("Status register (+1)"), client);
    m_frStatus->setObjectName(QStringLiteral("fr"));
    kx::setGeometryTwips(m_frStatus, 2580, 0, 1605, 2565);
    auto *frCtrl = new QGroupBox(client);
    frCtrl->setObjectName(QStringLiteral("frCtrl"));
    kx::setGeometryTwips(frCtrl, 0, 2580, 4185, 1005);

    // Makes the boxes of one register from bit 0 at the top to bit 7 at the bottom. The loop index
    // is at once the bit number, the control index and the place in the list, and the captured
    // regOffset lets onBitClick serve all three registers.
    const auto makeBoxes = [this](QGroupBox *frame, const QString &name, int width, auto caption,
                                  QList<QCheckBox *> &out, int regOffset) {
        for (int i = 0; i < 8; ++i) {
            auto *box = new QCheckBox(caption(i), frame);
            // All eight boxes share one name and differ by control index. The right-click list
            // collects its row by that name, and GenericMeterReadout tests for "chkS".
            box->setObjectName(name);
            kx::setCtrlIndex(box, i);
            kx::setGeometryTwips(box, 120, 240 + 240 * i, width, 255);
            // The inversion mark is kept in the palette's Window colour, which is only painted
            // behind the box when the background is filled.
            box->setAutoFillBackground(true);
            box->setAcceptDrops(true);
            box->installEventFilter(this);
            connect(box, &QCheckBox::toggled, this, [this, regOffset, i] { onBitClick(regOffset, i); });
            out.append(box);
        }
    };
    makeBoxes(m_frData, QStringLiteral("chkD"), 975, [](int i) { return QStringLiteral("Data %1").arg(i); },
              m_chkD, 0);
    makeBoxes(m_frCtrl, QStringLiteral("chkC"), 1245,
              [](int i) { return QString::fromLatin1(kCtrlCaptions[i]); }, m_chkC, 2);
    makeBoxes(m_frStatus, QStringLiteral("chkS"), 1425,
              [](int i) { return QString::fromLatin1(kStatusCaptions[i]); }, m_chkS, 1);
    // Disabled boxes still take ticks from setBoxes and still count in boxesValue, so a control
    // value sent out carries bits 4 to 7 as they were last shown.
    for (int i = 4; i < 8; ++i)
        m_chkC[i]->setEnabled(false);
    // The status boxes only display, until onMaskToggle enables them for editing the mask.
    for (QCheckBox *b : m_chkS)
        b->setEnabled(false);

    const auto makeText = [](QWidget *frame, const QString &name, int l, int t, int w, int h) {
        auto *e = new QLineEdit(QStringLiteral("0"), frame);
        e->setObjectName(name);
        kx::setGeometryTwips(e, l, t, w, h);
        return e;
    };
    const auto makeHex = [&makeText](QWidget *frame, const QString &name) {
        QLineEdit *e = makeText(frame, name, 660, 2190, 315, 285);
        e->setReadOnly(true);
        QPalette pal = e->palette();
        pal.setColor(QPalette::Base, QColor(224, 224, 224));
        e->setPalette(pal);
        return e;
    };
    m_txtD = makeText(m_frData, QStringLiteral("txtD"), 150, 2190, 465, 285);
    m_txtD->setToolTip(QStringLiteral("Data register"));
    m_txtDhex = makeHex(m_frData, QStringLiteral("txtDhex"));
    auto *lblhex = new QLabel(QStringLiteral("H"), m_frData);
    lblhex->setObjectName(QStringLiteral("lblhex"));
    kx::setGeometryTwips(lblhex, 990, 2220, 150, 255);
    m_txtC = makeText(m_frCtrl, QStringLiteral("txtC"), 120, 2190, 465, 285);
    m_txtC->setToolTip(QStringLiteral("Control register"));
    m_txtS = makeText(m_frStatus, QStringLiteral("txtS"), 120, 2220, 465, 285);
    m_txtS->setToolTip(QStringLiteral("Status register"));
    m_txtShex = makeHex(m_frStatus, QStringLiteral("txtShex"));
    auto *label1 = new QLabel(QStringLiteral("H"), m_frStatus);
    label1->setObjectName(QStringLiteral("Label1"));
    kx::setGeometryTwips(label1, 990, 2220, 150, 255);
    for (QLineEdit *e : {m_txtD, m_txtC, m_txtS}) {
        e->setAcceptDrops(true);
        e->installEventFilter(this);
    }
    // Connected after the boxes have received their first "0", so building the window sends
    // nothing to the owner.
    connect(m_txtD, &QLineEdit::textChanged, this, [this] { onDecimalEdit(0); });
    connect(m_txtC, &QLineEdit::textChanged, this, [this] { onDecimalEdit(2); });
    connect(m_txtS, &QLineEdit::textChanged, this, [this] { onDecimalEdit(1); });

    m_chkOutOfSync = new QCheckBox(QStringLiteral("Out of Sync"), frCtrl);
    m_chkOutOfSync->setObjectName(QStringLiteral("chkOutOfSync"));
    m_chkOutOfSync->setEnabled(false);
    kx::setGeometryTwips(m_chkOutOfSync, 60, 210, 1215, 255);
    m_cmdStrobe = new QPushButton(QStringLiteral("&Strobe Data"), frCtrl);
    m_cmdStrobe->setObjectName(QStringLiteral("cmdStrobe"));
    kx::setGeometryTwips(m_cmdStrobe, 60, 510, 1215, 375);
    connect(m_cmdStrobe, &QPushButton::clicked, this, &frmLPT::onStrobe);
    m_chkSetInversionMask = new QCheckBox(QStringLiteral("Set inversion mask"), frCtrl);
    m_chkSetInversionMask->setObjectName(QStringLiteral("chkSetInversionMask"));
    m_chkSetInversionMask->setToolTip(QStringLiteral(
        "if pressed, you can define inversion mask instead of sending data (see Inv. mask enabled checkbox)"));
    // Drawn as a toggle button, as it switches a mode rather than a setting.
    m_chkSetInversionMask->setStyleSheet(QStringLiteral(
        "QCheckBox { border: 1px solid gray; border-radius: 2px; padding: 2px; }"
        "QCheckBox:checked { background-color: palette(dark); }"
        "QCheckBox::indicator { width: 0px; height: 0px; }"));
    kx::setGeometryTwips(m_chkSetInversionMask, 1320, 510, 1545, 375);
    connect(m_chkSetInversionMask, &QCheckBox::toggled, this, &frmLPT::onMaskToggle);
    m_cmdInvMaskDefault = new QPushButton(QStringLiteral("&Default"), frCtrl);
    m_cmdInvMaskDefault->setObjectName(QStringLiteral("cmdInvMaskDefault"));
    m_cmdInvMaskDefault->setToolTip(QStringLiteral("Resets inversion mask to LPT defaults"));
    kx::setGeometryTwips(m_cmdInvMaskDefault, 2910, 510, 765, 375);
    m_cmdInvMaskDefault->hide();
    connect(m_cmdInvMaskDefault, &QPushButton::clicked, this, &frmLPT::onMaskDefault);

    auto *portLabel = new QLabel(QStringLiteral("Port adr"), frCtrl);
    portLabel->setObjectName(QStringLiteral("Label2"));
    kx::setCtrlIndex(portLabel, 0);
    kx::setGeometryTwips(portLabel, 2400, 210, 645, 255);
    const QString addressTips[3] = {
        QStringLiteral("LPT port address (hex)  - e.g. LPT1 normaly uses address 0378"),
        QStringLiteral("LPT port address (hex)  - e.g. LPT2 normaly uses address 0278"),
        QStringLiteral("LPT port address (hex) "),
    };
    for (int n = 1; n <= 4; ++n) {
        auto *box = new QLineEdit(frCtrl);
        box->setObjectName(QStringLiteral("txtPortAdr"));
        kx::setCtrlIndex(box, n);
        kx::setGeometryTwips(box, 3060, 180, 585, 285);
        box->hide();
        if (n <= 3) {
            box->setToolTip(addressTips[n - 1]);
            connect(box, &QLineEdit::textChanged, this, [box] { kx::showUnconfirmed(box, true); });
            // Enter or leaving the box selects its port again, with the address typed.
            connect(box, &QLineEdit::editingFinished, this, [this, n] {
                // editingFinished also fires when the box loses focus, which can happen while the
                // window is going away. Without this test that would ask the owner for a port
                // during the unload.
                if (!m_unloading)
                    onPortItem(n - 1);
            });
        } else {
            box->setEnabled(false);
        }
        m_txtPortAdr.append(box);
    }
    auto *hLabel = new QLabel(QStringLiteral("h"), frCtrl);
    hLabel->setObjectName(QStringLiteral("Label2"));
    kx::setCtrlIndex(hLabel, 1);
    kx::setGeometryTwips(hLabel, 3690, 210, 285, 255);
    // The design's frames reach 15 twips past the client area; they and the
    // client grow where the controls need more room at this font.
    for (QWidget *frame : std::initializer_list<QWidget *>{m_frData, m_frCtrl, m_frStatus, frCtrl})
        kx::growToChildren(frame, 60);
    // Comes after the frames have grown, because the client has to be measured around their final
    // sizes.
    client->setFixedSize(kx::growToChildren(client));

    m_tmrReadOut = new QTimer(this);
    m_tmrReadOut->setObjectName(QStringLiteral("tmrReadOut"));
    m_tmrReadOut->setInterval(0);
    connect(m_tmrReadOut, &QTimer::timeout, this, &frmLPT::onTimerTick);

    QMenu *mnuLPT = m_menu->addMenu(QStringLiteral("LPT port"));
    mnuLPT->setObjectName(QStringLiteral("mnuLPT"));
    const QString portCaptions[3] = {QStringLiteral("LPT 1"), QStringLiteral("LPT 2"),
                                     QStringLiteral("USB (FTDI245AM)")};
    for (int k = 0; k < 3; ++k) {
        QAction *a = mnuLPT->addAction(portCaptions[k]);
        a->setObjectName(QStringLiteral("mnuLPTs"));
        kx::setCtrlIndex(a, k);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, a, k](bool checked) {
            // The tick follows the owner's answer (ShowPort), not the click.
            a->setChecked(!checked);
            onPortItem(k);
        });
        m_mnuLPTs.append(a);
    }
    QMenu *mnuOption = m_menu->addMenu(QStringLiteral("Options"));
    mnuOption->setObjectName(QStringLiteral("mnuOption"));
    for (int k = 0; k < 7; ++k) {
        QAction *a = mnuOption->addAction(QString::fromLatin1(kOptionCaptions[k]));
        a->setObjectName(QStringLiteral("mnuOptions"));
        kx::setCtrlIndex(a, k);
        a->setCheckable(true);
        // Qt has already flipped the tick when triggered arrives. It is put back, and onOption
        // gets the state before the click: an unticked option arrives with checked true, is
        // unticked again and passes false, which onOption turns into a request for true.
        connect(a, &QAction::triggered, this, [this, a, k](bool checked) {
            a->setChecked(!checked);
            onOption(k, !checked);
        });
        m_mnuOptions.append(a);
    }
    QMenu *mnuHelp = m_menu->addMenu(QStringLiteral("Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    m_mnuAbout = mnuHelp->addAction(QStringLiteral("About"));
    m_mnuAbout->setObjectName(QStringLiteral("mnuAbout"));
    connect(m_mnuAbout, &QAction::triggered, this, [] { UtiLib::ShowAboutBox(about_LPT); });
    m_mnuGuide = mnuHelp->addAction(QStringLiteral("User's guide"));
    m_mnuGuide->setObjectName(QStringLiteral("mnuGuide"));

    // Done after the menus are filled, as the menu bar's height is part of the layout's size hint.
    setFixedSize(sizeHint());
    updateToolTips();
}

// ---- Owner's operations --------------------------------------------------------------

void frmLPT::InitPanel(bool Enabled, bool /*IsNT*/, bool DLPortUsed) {
    // The owner's values and a stopped timer are set first and the saved settings loaded over
    // them, so a restored value wins over these starting ones.
    m_mnuOptions[0]->setChecked(Enabled);
    m_mnuOptions[3]->setChecked(DLPortUsed);
    SetAutoReadOutPeriod(0);
    SetAutoReadOut(false);
    // Restored values reach the handlers as the user's edits would.
    skipFailure([&] {
        if (!m_settings)
            m_settings = std::make_unique<clsSaveLoadSettings>();
        m_settings->Init(this);
        m_settings->DefaultLoadForm();
    });
    // A restored tick only changes the menu, so the port is asked for here. Each request is
    // guarded by itself, and a port that fails does not keep the tooltips from being set.
    for (int k = 0; k < m_mnuLPTs.size(); ++k)
        if (m_mnuLPTs[k]->isChecked())
            skipFailure([&] { onPortItem(k); });
    skipFailure([&] { updateToolTips(); });
}

// Shows a register value given by the owner; nothing is sent. A call that comes while a bit box or
// decimal box handler is still running is dropped, so an echo sent from inside DataChangeRequest
// does not overwrite the edit in progress.
void frmLPT::UpdateReg(int RegOffset, quint8 D7D0, bool InSync) {
    if (m_busy)
        return;
    Busy busy(m_busy);
    // With the inversion option off the boxes are painted with mask 0, which clears the yellow
    // marks but leaves the stored masks as they are.
    const bool inv = m_mnuOptions[4]->isChecked();
    const QString hex = UtiLib::HexPad(D7D0, 2);
    switch (RegOffset) {
    case 0:
        // The decimal box of the data register keeps its text here, as does that of the control
        // register below. Only the status register has its decimal box rewritten.
        setBoxes(m_chkD, D7D0);
        paintBits(m_chkD, inv ? m_dataMask : 0);
        m_txtDhex->setText(hex);
        m_chkOutOfSync->setChecked(!InSync);
        break;
    case 2:
        setBoxes(m_chkC, D7D0);
        paintBits(m_chkC, inv ? m_ctrlMask : 0);
        m_chkOutOfSync->setChecked(!InSync);
        break;
    case 1:
        setBoxes(m_chkS, D7D0);
        paintBits(m_chkS, inv ? m_statusMask : 0);
        m_txtS->setText(QString::number(D7D0));
        m_txtShex->setText(hex);
        break;
    default:
        break;
    }
}

// Passes true for InSync, so the Out of Sync tick is cleared. The three calls are dropped like any
// other UpdateReg while m_busy is set.
void frmLPT::ShowAllRegisters(quint8 Data, quint8 Ctrl, quint8 Status) {
    UpdateReg(0, Data, true);
    UpdateReg(1, Status, true);
    UpdateReg(2, Ctrl, true);
}

// Hands back the address for a port through Address. With "0278" in the box of port 2 the result
// is 0x278, or 632; a port outside 1 to 3 has no box and gets the standard address.
void frmLPT::GetPortAddress(qint16 Port, qint32 &Address) {
    // The standard address first, so a box that holds no usable address never
    // sends the accesses elsewhere (address 0 would mean the USB adapter).
    qint32 standard = 0;
    skipFailure([&] { standard = kxGlobals::GetLPTAdr(Port); });
    Address = standard;
    QLineEdit *box = addressBox(Port);
    if (!box)
        return;
    // Only an address written whole in hex is used: "3Z8" is not port 3. Any
    // other text keeps the standard address, which the box then shows.
    qint64 typed = 0;
    // A typed 0 is refused only if the port has another standard address. Where the standard
    // address is itself 0, a typed 0 is accepted.
    if (!UtiLib::ReadHexNumber(box->text(), 0xFFFF, &typed) || (typed == 0 && standard != 0))
        return;
    Address = qint32(typed);
}

// The owner's confirmation of a port choice. The loop visits all three ports, so the tick and the
// visible address box of the previous port go away in the same pass.
void frmLPT::ShowPort(qint16 Port, qint32 Address) {
    for (int n = 1; n <= 3; ++n) {
        m_mnuLPTs[n - 1]->setChecked(n == Port);
        m_mnuLPTs[n - 1]->setText(n < 3 ? QStringLiteral("LPT %1").arg(n)
                                        : QStringLiteral("LPT via USB (FTDI245AM)"));
        QLineEdit *box = addressBox(n);
        box->setVisible(n == Port);
        kx::showUnconfirmed(box, false);
        if (n == Port)
            box->setText(UtiLib::HexX(Address, 4, true).toString());
    }
    m_frData->setTitle(Port < 3 ? QStringLiteral("LPT %1").arg(Port) : QStringLiteral("LPT via USB"));
}

// The frame title is the only place the caption is kept, so it changes only when ShowPort sets it.
QString frmLPT::PortCaption() const {
    return m_frData->title();
}

// The period is in milliseconds. A negative one raises an error before the timer is touched; 0
// stops the ticking but leaves m_timerOn as it is, so a later positive period starts it again.
void frmLPT::SetAutoReadOutPeriod(qint16 Period) {
    if (Period < 0)
        kx::Error::raise(kx::errInvalidPropertyValue, QStringLiteral("frmLPT"));
    m_tmrReadOut->setInterval(Period);
    applyTimer();
    setOptionChecks();
}

void frmLPT::SetAutoReadOut(bool Enabled) {
    // Must be set before applyTimer, which decides from this flag and not from the menu tick.
    m_timerOn = Enabled;
    m_mnuOptions[6]->setChecked(Enabled);
    applyTimer();
    setOptionChecks();
}

// Only moves the tick. QAction::setChecked does not emit triggered, the signal the menus listen
// to, so no request goes back to the owner. The yellow marks are not repainted until the next
// UpdateReg.
void frmLPT::SetInversionMaskEnabled(bool Value) {
    m_mnuOptions[4]->setChecked(Value);
    setOptionChecks();
}

void frmLPT::SetDirectOutput(bool Value) {
    m_mnuOptions[1]->setChecked(Value);
    setOptionChecks();
}

void frmLPT::SetSuppressLog(bool Value) {
    m_mnuOptions[2]->setChecked(Value);
    setOptionChecks();
}

void frmLPT::SetSuppressEcho(bool Value) {
    m_mnuOptions[5]->setChecked(Value);
    setOptionChecks();
}

void frmLPT::SetDLPortUsed(bool Value) {
    m_mnuOptions[3]->setChecked(Value);
    setOptionChecks();
}

// If the button was down, this fires toggled and so runs onMaskToggle(false), which asks the owner
// for the inversion and readout states from before the mask editing.
void frmLPT::UncheckMaskToggle() {
    m_chkSetInversionMask->setChecked(false);
}

void frmLPT::Unload() {
    // Set before anything else: from here on applyTimer no longer starts the timer, and a port
    // address box losing focus no longer selects a port.
    m_unloading = true;
    m_tmrReadOut->stop();
    skipFailure([&] {
        if (!m_settings)
            m_settings = std::make_unique<clsSaveLoadSettings>();
        m_settings->Init(this);
        m_settings->DefaultSaveForm();
    });
    m_settings.reset();
}

int frmLPT::timerInterval() const {
    return m_tmrReadOut->interval();
}

bool frmLPT::timerRunning() const {
    return m_tmrReadOut->isActive();
}

// A timer with interval 0 does not tick: it waits for the owner's period.
void frmLPT::applyTimer() {
    // Both setters call this, so their order does not matter: with the readout switched on first
    // and a period of 100 given later, the second call starts the timer. A QTimer started at
    // interval 0 would fire on every pass of the event loop, hence the test.
    if (m_timerOn && m_tmrReadOut->interval() > 0 && !m_unloading)
        m_tmrReadOut->start();
    else
        m_tmrReadOut->stop();
}

void frmLPT::setOptionChecks() {
    for (QAction *a : m_mnuOptions)
        a->setChecked(a->isChecked());
    // Keeps the caption in step with the timer: an interval of 50 reads "Auto Readout every 50ms".
    m_mnuOptions[6]->setText(QStringLiteral("Auto Readout every %1ms").arg(m_tmrReadOut->interval()));
}

// ---- Called by name --------------------------------------------------------------------

void frmLPT::SetGeneratedValue(QObject *&, const QVariant &) {
    // Accepted for every control; a generator value is not written to the port.
}

// Returns an empty value in every case. For the status controls it also asks the owner for a scan;
// for other controls, or a null one, it does nothing more.
QVariant frmLPT::GenericMeterReadout(QObject *&sourceControl) {
    const QString name = sourceControl ? sourceControl->objectName() : QString();
    if (name == QLatin1String("txtS") || name == QLatin1String("chkS"))
        emit ScanStatusRequest();
    return QVariant();
}

void frmLPT::I2CCallback(QObject *&control, QVariant &signal, QVariant &direction, QVariant &value) {
    emit ExternalI2CCallback(control, direction, signal, value);
}

// Joins the tooltips of the enabled widgets, one per line, and puts "===>" before the one whose
// control index is Index. Disabled widgets are left out, so the status row gives an empty list
// outside mask editing.
QString frmLPT::ToolTipList(const QList<QObject *> &Ctrls, int Index) {
    QString out;
    for (QObject *o : Ctrls) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || !w->isEnabled())
            continue;
        if (kx::ctrlIndex(w) == Index)
            out += QStringLiteral("===>");
        out += QStringLiteral("  ") + w->toolTip() + QStringLiteral("\r\n");
    }
    return out;
}

// ---- Bit boxes ---------------------------------------------------------------------------

QList<QCheckBox *> &frmLPT::boxesOf(int regOffset) {
    // Offsets follow the port addresses: 0 data, 1 status, 2 control. A value other than 0 or 2
    // falls to the status boxes, so callers must check the offset themselves.
    return regOffset == 0 ? m_chkD : regOffset == 2 ? m_chkC : m_chkS;
}

// Port numbers start at 1 and the list at 0. Other port numbers give a null pointer, which
// GetPortAddress tests for.
QLineEdit *frmLPT::addressBox(int port) const {
    return port >= 1 && port <= 3 ? m_txtPortAdr[port - 1] : nullptr;
}

// Box n takes bit n, so 5 ticks boxes 0 and 2. Each box that changes fires toggled, so callers
// hold m_busy to keep onBitClick from taking it for a click.
void frmLPT::setBoxes(const QList<QCheckBox *> &boxes, quint8 value) {
    for (int n = 0; n < 8; ++n)
        boxes[n]->setChecked((value >> n) & 1);
}

// The reverse of setBoxes, building the value from bit 7 down: boxes 0 and 2 ticked give 1, then
// 2, then 5.
quint8 frmLPT::boxesValue(const QList<QCheckBox *> &boxes) {
    int v = 0;
    for (int n = 7; n >= 0; --n)
        v = 2 * v + (boxes[n]->isChecked() ? 1 : 0);
    return quint8(v);
}

bool frmLPT::isYellow(const QCheckBox *box) {
    return box->palette().color(QPalette::Window) == yellow();
}

void frmLPT::setYellow(QCheckBox *box, bool on) {
    // Called for every bit of every register write: a bit board of a bit-banged
    // bus would otherwise spend its time in palette copies.
    if (isYellow(box) == on)
        return;
    QPalette pal = box->palette();
    // The unmarked colour comes from the application's default palette, not from the box, whose
    // own palette has been changed by the marking.
    pal.setColor(QPalette::Window, on ? yellow() : QPalette().color(QPalette::Button));
    box->setPalette(pal);
}

void frmLPT::paintBits(const QList<QCheckBox *> &boxes, quint8 mask) {
    for (int n = 0; n < 8; ++n)
        setYellow(boxes[n], (mask >> n) & 1);
}

// Sends what the boxes show, so they must be brought up to date first; the decimal text is not
// read here. An offset outside 0 to 2 would go out with value 0.
void frmLPT::sendRegister(int regOffset, bool strobe) {
    quint8 value = 0;
    if (regOffset == 0 || regOffset == 1 || regOffset == 2)
        value = boxesValue(boxesOf(regOffset));
    // Ticks Enable LPT in the menu only; no EnableChangeRequest is emitted for it.
    m_mnuOptions[0]->setChecked(true);
    emit DataChangeRequest(quint8(regOffset), value, strobe);
}

// Runs on every change of a bit box, whether by the user or by code, and the guards let only the
// user's through. regOffset indexes m_inBits and must be 0 to 2.
void frmLPT::onBitClick(int regOffset, int index) {
    bool &guard = m_inBits[regOffset];
    if (m_busy || guard)
        return;
    Busy busy(m_busy);
    Busy inArray(guard);
    QList<QCheckBox *> &boxes = boxesOf(regOffset);
    if (regOffset == 0)
        skipFailure([&] { m_txtD->setText(QString::number(boxesValue(m_chkD))); });
    if (!m_chkSetInversionMask->isChecked()) {
        // With Direct Output ticked a data bit goes out at once. Otherwise it only raises the Out
        // of Sync tick, and the value waits for the strobe button. Control bits below are sent
        // either way.
        if (regOffset == 0) {
            if (m_mnuOptions[1]->isChecked())
                sendRegister(0, true);
            else
                m_chkOutOfSync->setChecked(true);
        } else if (regOffset == 2) {
            sendRegister(2, true);
            m_txtC->setText(QString::number(boxesValue(m_chkC)));
        }
        return;
    }
    // Mask editor: the click marks the bit in the mask instead of changing it.
    QCheckBox *box = boxes[index];
    // Undoes the tick that the click has just made; the guards above keep this change from running
    // the handler again. Clicking an unmarked bit 3 thus leaves its tick as it was, turns it
    // yellow and adds 8 to the mask.
    box->setChecked(!box->isChecked());
    setYellow(box, !isYellow(box));
    sendInversionMask(regOffset);
    if (regOffset == 2)
        updateToolTips();
}

// Takes the mask from the box colours, not from the stored fields, so the boxes must already show
// the current mask. onMaskToggle prepares this by asking for inversion to be enabled and then
// repainting.
void frmLPT::sendInversionMask(int regOffset) {
    const QList<QCheckBox *> &boxes = boxesOf(regOffset);
    int mask = 0;
    // Goes from bit 7 down: yellow on bits 3, 1 and 0 gives 1, 2, 5 and then 11, which is 0x0B.
    for (int n = 7; n >= 0; --n)
        mask = 2 * mask + (isYellow(boxes[n]) ? 1 : 0);
    if (regOffset == 0) {
        m_dataMask = quint8(mask);
    } else if (regOffset == 2) {
        m_ctrlMask = quint8(mask);
    } else {
        m_statusMask = quint8(mask);
        // The setText here would start onDecimalEdit; m_busy, held by onBitClick, stops it from
        // reading the mask as a register value.
        m_txtS->setText(QString::number(mask));
    }
    emit InversionMaskChangeRequest(quint8(regOffset), quint8(mask));
}

// ---- Decimal boxes ------------------------------------------------------------------------

void frmLPT::onDecimalEdit(int regOffset) {
    // m_busy also covers the texts and ticks changed further down, so the correction to 255 and
    // the setBoxes call do not come back in as new edits.
    if (m_busy)
        return;
    Busy busy(m_busy);
    QLineEdit *edit = regOffset == 0 ? m_txtD : regOffset == 2 ? m_txtC : m_txtS;
    // A text that is more than a number ("x7", "1k", "12O") is no value for
    // the register: it stays red and nothing goes out, rather than the value of
    // its leading digits or 0.
    bool number = false;
    double n = UtiLib::LeadingNumberReading(edit->text(), &number);
    kx::showUnconfirmed(edit, !number);
    if (!number)
        return;
    // Typing 300 turns the text into 255 and ticks all eight boxes.
    if (n >= 256) {
        edit->setText(QStringLiteral("255"));
        n = 255;
    }
    // Box n takes bit n of the number as rounded (two's complement when negative);
    // a number beyond any register leaves the boxes as they were.
    const double r = kx::roundHalfEven(n);
    // The range test comes before the cast because converting a double that does not fit qint64 is
    // undefined. Masking with 0xFF makes -1 into 255, and 2.5 rounds half to even, giving 2.
    if (std::isfinite(r) && std::fabs(r) < 9.0e15)
        setBoxes(boxesOf(regOffset), quint8(qint64(r) & 0xFF));
    const QString hex = QString::number(boxesValue(boxesOf(regOffset)), 16).toUpper();
    if (regOffset == 0) {
        // The hex box shows the value that goes out, not the text read another way.
        m_txtDhex->setText(hex);
        // A typed data value goes out at once, even with Direct Output unticked, unlike a click on
        // a data bit.
        sendRegister(0, true);
    } else if (regOffset == 2) {
        sendRegister(2, true);
    } else {
        m_txtShex->setText(hex);
    }
}

// ---- Buttons ----------------------------------------------------------------------------------

void frmLPT::onStrobe() {
    // Sends the data boxes as they stand, with the strobe argument false where the other senders
    // pass true. m_busy is not set here, so an UpdateReg from inside the signal is shown.
    if (m_inStrobe)
        return;
    Busy guard(m_inStrobe);
    const bool direct = m_mnuOptions[1]->isChecked();
    // Direct Output is unticked only while the request is out, then put back to the state read
    // before, even if the owner changed it in between.
    m_mnuOptions[1]->setChecked(false);
    sendRegister(0, false);
    m_mnuOptions[1]->setChecked(direct);
}

// Enters and leaves mask editing. Entering asks for inversion to be enabled and the readout
// stopped, so that a timed scan does not repaint the boxes being edited; leaving asks for both
// saved states again.
void frmLPT::onMaskToggle(bool down) {
    if (m_inToggle)
        return;
    Busy guard(m_inToggle);
    const qint16 interval = qint16(m_tmrReadOut->interval());
    if (down) {
        // Each tick is read before its request is emitted, because the owner's answer may change
        // it during the emit, and the state to return to would be lost.
        m_savedInvEnabled = m_mnuOptions[4]->isChecked();
        emit InversionEnabledChangeRequest(true);
        m_savedAutoReadout = m_mnuOptions[6]->isChecked();
        emit AutoReadoutChangeRequest(false, interval);
        m_mnuOptions[6]->setChecked(false);
        m_cmdInvMaskDefault->show();
    } else {
        emit InversionEnabledChangeRequest(m_savedInvEnabled);
        emit AutoReadoutChangeRequest(m_savedAutoReadout, interval);
        m_cmdInvMaskDefault->hide();
    }
    const bool editing = m_chkSetInversionMask->isChecked();
    for (QCheckBox *b : m_chkS)
        b->setEnabled(editing);
    refreshRegisters();
}

// Fetches register contents and masks from the owner and repaints all the boxes. The values come
// back through the signals' arguments, so the slots must run within the emit; with none connected,
// the registers show as 0.
void frmLPT::refreshRegisters() {
    quint8 data = 0, ctrl = 0, status = 0;
    emit GetRegisterContent(data, ctrl, status);
    QVariant enabled = m_mnuOptions[4]->isChecked();
    emit GetRegInversionMasks(enabled, m_dataMask, m_ctrlMask, m_statusMask);
    ShowAllRegisters(data, ctrl, status);
}

// The control mask 0x0B is 8 + 2 + 1, marking Sel.Input, AutoFeed and Strobe; the status mask 0x80
// is bit 7, Busy. These are the lines a standard parallel port inverts in hardware. The stored
// masks are not set here but come back through refreshRegisters.
void frmLPT::onMaskDefault() {
    emit InversionMaskChangeRequest(0, 0x00);
    emit InversionMaskChangeRequest(2, 0x0B);
    emit InversionMaskChangeRequest(1, 0x80);
    refreshRegisters();
}

// ---- Menus and timer ---------------------------------------------------------------------

void frmLPT::onPortItem(int index) {
    // Menu positions start at 0 and port numbers at 1, so the USB entry at position 2 asks for
    // port 3. The tick moves only when the owner calls ShowPort.
    emit LPTPortChangeRequest(qint16(index + 1));
}

// Turns a menu click into a request and changes no tick itself. checkedNow is the state before the
// click, so the request is its opposite.
void frmLPT::onOption(int index, bool checkedNow) {
    if (m_inOptions)
        return;
    Busy guard(m_inOptions);
    const bool requested = !checkedNow;
    switch (index) {
    case 0: emit EnableChangeRequest(requested); break;
    case 1: emit DirectOutputChangeRequest(requested); break;
    case 2: emit SuppressLog(requested); break;
    case 3: emit AccessMethodChangeRequest(requested); break;
    case 4:
        // The repaint reads the option's tick, so it shows the new state only if the owner has
        // called SetInversionMaskEnabled before the emit returns.
        emit InversionEnabledChangeRequest(requested);
        refreshRegisters();
        break;
    case 5: emit NoEchoToObjects(requested); break;
    case 6: emit AutoReadoutChangeRequest(requested, qint16(m_tmrReadOut->interval())); break;
    default: break;
    }
}

void frmLPT::onTimerTick() {
    // Stopped during the scan, so no tick can arrive while a slow one is running. applyTimer
    // starts a full interval afterwards and respects a period or switch changed by the owner in
    // the meantime.
    m_tmrReadOut->stop();
    // A timer switched on by restored settings waits for the owner's period.
    if (m_tmrReadOut->interval() <= 0) {
        m_timerOn = true;
        return;
    }
    emit ScanStatusRequest();
    applyTimer();
}

// Reads the inversion from the box colours, so it has to run after the boxes are painted.
void frmLPT::updateToolTips() {
    const auto inverted = [](const QCheckBox *b) {
        return isYellow(b) ? QStringLiteral("(inverted)") : QString();
    };
    for (int n = 0; n < 8; ++n) {
        m_chkD[n]->setToolTip(QStringLiteral("Set/reset bit [%1] of LPT Data Register ").arg(n) + inverted(m_chkD[n]));
        m_chkC[n]->setToolTip(QStringLiteral("Set/reset bit [%1] of LPT Control Register - signal ").arg(n)
                              + m_chkC[n]->text() + QStringLiteral(" ") + inverted(m_chkC[n]));
        m_chkS[n]->setToolTip(QStringLiteral("Displays  bit [%1] of LPT Status Register - signal ").arg(n)
                              + m_chkS[n]->text() + QStringLiteral(" ") + inverted(m_chkS[n]));
    }
}

// ---- Window events -----------------------------------------------------------------------

void frmLPT::closeEvent(QCloseEvent *event) {
    // The user's close only hides; the owner decides whether the panel goes.
    if (event->spontaneous())
        event->ignore();
    // The request comes after the hiding, so the owner may dispose of the panel with the window
    // already off the screen.
    hide();
    emit UnloadRequest();
}

// Compares addresses only and never uses o as a box, so any object, or null, can be passed.
bool frmLPT::isBitBox(const QObject *o) const {
    for (const QList<QCheckBox *> *boxes : {&m_chkD, &m_chkC, &m_chkS})
        for (const QCheckBox *b : *boxes)
            if (b == o)
                return true;
    return false;
}

bool frmLPT::isDragBox(const QObject *o) const {
    return isBitBox(o) || o == m_txtD || o == m_txtC || o == m_txtS;
}

void frmLPT::DragOverPanel(QObject *source) {
    kx::ControlDragDrop::holdDragged(source);
}

// Gives the focus to the box under the drag; other widgets and null are ignored.
void frmLPT::DragOverCtrl(QWidget *target) {
    if (target && isDragBox(target))
        target->setFocus();
}

// Flips a bit box through its Value property: 1 becomes 0 and any other reading becomes 1. The
// decimal boxes take drags too but are not changed by a drop here.
void frmLPT::DropOnCtrl(QWidget *target) {
    auto *box = qobject_cast<QCheckBox *>(target);
    if (!box || !isBitBox(box))
        return;
    skipFailure([&] {
        const int v = kx::getCtrlProperty(box, QStringLiteral("Value")).toInt();
        kx::setCtrlProperty(box, QStringLiteral("Value"), v == 1 ? 0 : 1);
    });
}

void frmLPT::dragEnterEvent(QDragEnterEvent *event) {
    kx::ControlDragDrop::overPanel(event);
}

void frmLPT::dragMoveEvent(QDragMoveEvent *event) {
    kx::ControlDragDrop::overPanel(event);
}

bool frmLPT::eventFilter(QObject *watched, QEvent *event) {
    auto *target = qobject_cast<QWidget *>(watched);
    if (!target || !isDragBox(watched))
        return QWidget::eventFilter(watched, event);
    // A right click on a bit box is used up here and shows the tooltips of its whole row, with the
    // clicked bit marked. Other events, such as a left press that may begin a drag, go on to
    // m_dragDrop and then to the base class.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton
        && isBitBox(target)) {
        const QString list = ToolTipList(kx::ctrlArray(this, target->objectName()), kx::ctrlIndex(target));
        skipFailure([&] { UtiLib::Display(list, QStringLiteral("===>")); });
        return true;
    }
    // The boxes can be dragged onto an instrument panel as its target or source.
    return m_dragDrop.handle(target, event) || QWidget::eventFilter(watched, event);
}

// Gives the panel out as its base type LptPanel. It has no parent, so no other widget deletes it
// and the caller must.
LptPanel *createLptPanel() { return new frmLPT(); }
