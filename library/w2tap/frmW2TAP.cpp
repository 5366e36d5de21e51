// The W2TAP window: controls, start-up, the session's fields on its boxes, and
// the members that the facade calls, each loading the window first.
#include "w2tap/frmW2TAP.h"

#include "kxControls.h"
#include "kxCtrlProps.h"
#include "kxMdiPanel.h"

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
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("W2-TAP Interface");
// The setters of the address and data box colours paint with these two; their third case,
// WindowText, goes through kx::showUnconfirmed() instead.
const QColor kReadColour(0, 128, 0);
const QColor kWrittenColour(255, 0, 0);

// One line of a pin list. The signal number is stored as the item's data and is what a selection
// is looked up by, so the text may differ between lists: signal 22 reads "Initialize" in one and
// "Init" in another.
struct PinEntry {
    const char *text;
    int signal;
};

// Shared by the clock, data-out and reset lists. The signal is the pin number less 2, so LPT:2 is
// signal 0 and LPT:9 is signal 7.
const PinEntry kDataLines[] = {{"LPT:2 (Data 0)", 0}, {"LPT:3 (Data 1)", 1}, {"LPT:4 (Data 2)", 2},
                               {"LPT:5 (Data 3)", 3}, {"LPT:6 (Data 4)", 4}, {"LPT:7 (Data 5)", 5},
                               {"LPT:8 (Data 6)", 6}, {"LPT:9 (Data 7)", 7}};

// Entries appear in the box in this order. The testboard event is no LPT pin and carries -1, which
// findData() matches like any other signal.
QList<PinEntry> clockPins() {
    QList<PinEntry> l = {{"Event (Testboard)", -1}, {"LPT:17 (SelInput)", 23}, {"LPT:1 (Strobe)", 20}};
    l += QList<PinEntry>(std::begin(kDataLines), std::end(kDataLines));
    l += {{"LPT:14 (Autofeed)", 21}, {"LPT:16 (Initialize)", 22}};
    return l;
}

// Offers the same signals as clockPins(), but with 22 and 23 in each other's place and a shorter
// text for 22.
QList<PinEntry> dataOutPins() {
    QList<PinEntry> l = {{"Event (Testboard)", -1}, {"LPT:16 (Init)", 22}, {"LPT:1 (Strobe)", 20}};
    l += QList<PinEntry>(std::begin(kDataLines), std::end(kDataLines));
    l += {{"LPT:14 (Autofeed)", 21}, {"LPT:17 (SelInput)", 23}};
    return l;
}

// Has no signal in common with the other three lists apart from -1: the pins here are signals 13
// to 17, and the data lines are left out.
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

} // namespace

// The session is a child of the window and goes with it. It gets its panel before the controls
// exist, so it must not write to the panel until build() has run; connectControls() comes last
// because it needs the controls that build() makes.
frmW2TAP::frmW2TAP(QWidget *parent) : QMainWindow(parent), m_session(new W2TAPSession(this)) {
    m_session->setPanel(this);
    kx::markForm(this, QStringLiteral("frmW2TAP"));
    kx::registerLibraryForm(this);
    setWindowTitle(kCaption);
    build();
    connectControls();
}

frmW2TAP::~frmW2TAP() = default;

// Only creates and lays out the controls. Values that depend on the driver or the session, the
// entries of the pin lists among them, are filled in later by LoadForm().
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
    // The array index ties caption, tip and button together: 0 sends a one, 1 sends a zero, 2
    // receives. Reordering one array means reordering the others.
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
    // Each turn adds one row of caption, box and unit. The loop leaves row at 2, which is where
    // the pin assignment group goes afterwards.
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
    // Must keep the order of pinCaptions, since the loop pairs label and list by index.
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
    // Two hex digits hold exactly one address byte, 00 to FF.
    m_txtAddr->setMaxLength(2);
    m_txtAddr->setToolTip(QStringLiteral("Address byte (HEX)"));
    addrLayout->addWidget(m_cmdAddrWrite);
    addrLayout->addWidget(m_cmdAddrRead);
    addrLayout->addWidget(m_txtAddr);

    auto *fraData = kx::named(new QGroupBox(QStringLiteral("&Data Transfer"), central), "fraData");
    auto *dataLayout = new QGridLayout(fraData);
    m_cboLength = kx::named(new QComboBox(fraData), "cboLength");
    // Has to stay ahead of the event filters at the end of build(): lineEdit() is null on a combo
    // box that is not editable.
    kx::makeEditable(m_cboLength);
    m_cboLength->addItems({"1", "2", "3", "4", "35", "8192"});
    m_cboLength->setToolTip(QStringLiteral("Number of data bytes to read/write"));
    m_cboLenBits = kx::named(new QComboBox(fraData), "cboLenBits");
    m_cboLenBits->addItems(lenBitsTexts());
    m_cboLenBits->setToolTip(QStringLiteral("The C2 Length field bits"));
    m_txtData = kx::named(new QLineEdit(fraData), "txtData");
    // Room for the whole 8192-byte buffer as two digits a byte with one character between
    // neighbours: 16384 + 8191 = 24575.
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

    // Events of these controls pass through eventFilter() of the window before the controls handle
    // them.
    for (QWidget *w : {static_cast<QWidget *>(m_txtAddr), static_cast<QWidget *>(m_txtData),
                       static_cast<QWidget *>(m_cboLength), static_cast<QWidget *>(m_txtDRtimeout),
                       static_cast<QWidget *>(m_txtDWtimeout), static_cast<QWidget *>(m_cmdDBitCtrl[0]),
                       static_cast<QWidget *>(m_cmdDBitCtrl[1]), static_cast<QWidget *>(m_cmdDBitCtrl[2])})
        w->installEventFilter(this);
    // The line edit inside an editable combo box is a widget of its own, and a filter on the combo
    // box does not see events sent to it.
    m_cboLength->lineEdit()->installEventFilter(this);
}

// ---- Set-up --------------------------------------------------------------------------

void frmW2TAP::Init(clsLPT *LPTport, QWidget *ParentForm) {
    // Has to run before LoadForm() or any member that loads the window, since those use the
    // driver. The host is only remembered here; docking waits until the window is loaded. If the
    // host is deleted before that, the pointer turns null and the window stays undocked.
    m_session->Init(LPTport);
    connect(m_session->TAPhw(), &clsW2TAPhw::RecordingFailed, this, [this](const QString &r) { onRecordingFailed(r); });
    m_parentForm = ParentForm;
}

// Runs its body once, however often ensureLoaded() calls it. It needs Init() first, and it fills
// the controls from the driver and the session, so members that touch the pin lists or the history
// log call it before anything else.
void frmW2TAP::LoadForm() {
    if (m_loaded)
        return;
    // Set before the work starts, so that a member which calls ensureLoaded() while loading is
    // under way returns at once instead of starting a second load.
    m_loaded = true;
    // Docked as the library's other panels dock: a window of its own owned by
    // the host, or a sub-window of the host's MDI area, with its frame, title
    // and own size.
    if (m_parentForm)
        kx::attachPanel(this, m_parentForm);
    // The history log is fetched for the connection below only after the session has started. Its
    // hide request goes to onHistLog(), which is a toggle: with the log shown, it hides the log,
    // clears the flag and unticks the menu item.
    m_session->Start(m_parentForm);
    connect(m_session->HistLog(), &clsLogInterpret::HideRequest, this, [this] { onHistLog(); });

    // Logging is ticked on every load, while the read check box takes over whatever the session
    // has set.
    m_chkLogEnable->setChecked(true);
    m_chkReadValCheck->setChecked(m_session->readCheckOn());

    // Both counts come straight from the driver, so the unconfirmed mark is taken off once the
    // texts are in place.
    m_txtDWtimeout->setText(QString::number(hw().DWtimeout()));
    m_txtDRtimeout->setText(QString::number(hw().DRtimeout()));
    kx::showUnconfirmed(m_txtDWtimeout, false);
    kx::showUnconfirmed(m_txtDRtimeout, false);
    // Both labels were built with a "0" that is no result yet, so they start hidden.
    m_lblDataState->hide();
    m_lblBitReceived->hide();

    // Empties the list, adds the entries with their signals as item data, then selects the
    // driver's current signal. A current signal that the list does not offer gets an entry of its
    // own from SelectSignalInCombo().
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

// Differs from DataText() by more than its case: this one is public and loads the window first,
// while DataText() is the session's private view of the box and reads it as it is.
QString frmW2TAP::dataText() {
    ensureLoaded();
    return m_txtData->text();
}

// ---- The session's fields ------------------------------------------------------------

void frmW2TAP::paintText(QWidget *box, const QColor &colour) {
    // Works on a copy of the box's own palette and changes the text role alone, so background and
    // selection colours stay as they were.
    QPalette p = box->palette();
    p.setColor(QPalette::Text, colour);
    box->setPalette(p);
}

void frmW2TAP::SetAddressText(const QString &text) { m_txtAddr->setText(text); }

// WindowText takes the box back to its normal look; ReadColour paints green, and any other value
// falls through to the red of written bytes. SetDataColour() follows the same rule.
void frmW2TAP::SetAddressColour(TextColour colour) {
    if (colour == WindowText)
        kx::showUnconfirmed(m_txtAddr, false);
    else
        paintText(m_txtAddr, colour == ReadColour ? kReadColour : kWrittenColour);
}

QString frmW2TAP::DataText() const { return m_txtData->text(); }

void frmW2TAP::SetDataText(const QString &text) { m_txtData->setText(text); }

void frmW2TAP::SetDataColour(TextColour colour) {
    if (colour == WindowText)
        kx::showUnconfirmed(m_txtData, false);
    else
        paintText(m_txtData, colour == ReadColour ? kReadColour : kWrittenColour);
}

// Replaces the text and leaves the cursor behind its last character. Text beyond the box's maximum
// length is cut by setText(), and the cursor position is then limited to what remains.
void frmW2TAP::ShowFormattedData(const QString &text) {
    kx::showUnconfirmed(m_txtData, false);
    m_txtData->setText(text);
    m_txtData->setCursorPosition(int(text.size()));
}

int frmW2TAP::LenBitsIndex() const { return m_cboLenBits->currentIndex(); }

QString frmW2TAP::LenBitsText() const { return m_cboLenBits->currentText(); }

void frmW2TAP::SetLenBitsIndex(int index) { m_cboLenBits->setCurrentIndex(index); }

QString frmW2TAP::LengthText() const { return m_cboLength->currentText(); }

void frmW2TAP::SetLengthText(const QString &text) { kx::setListText(m_cboLength, text); }

void frmW2TAP::SelectFirstEntries() {
    // Blocked until the function returns, so that no slot connected to either list runs while one
    // has been reset and the other still holds its old entry.
    const QSignalBlocker blockBits(m_cboLenBits);
    const QSignalBlocker blockLength(m_cboLength);
    m_cboLenBits->setCurrentIndex(0);
    kx::selectEntry(m_cboLength, 0);
}

// Looks the entry up by signal, not by text. An unlisted signal is appended rather than refused:
// signal 15 in the 13-entry clock list becomes "LPT:? (signal 15)" at index 13. The entry stays,
// so the next search for 15 finds it and adds no second one.
void frmW2TAP::SelectSignalInCombo(qint32 signal, QComboBox *list) {
    int index = list->findData(signal);
    if (index < 0) {
        list->addItem(QStringLiteral("LPT:? (signal %1)").arg(signal), signal);
        index = list->count() - 1;
    }
    list->setCurrentIndex(index);
}

// ---- Members ----------------------------------------------------------------------------

quint8 frmW2TAP::AddressRead() {
    ensureLoaded();
    return m_session->AddressRead();
}

void frmW2TAP::AddressWrite(quint8 Addr) {
    ensureLoaded();
    m_session->AddressWrite(Addr);
}

void frmW2TAP::DataRead(quint8 LenBits, qint16 Leng) {
    ensureLoaded();
    m_session->DataRead(LenBits, Leng);
}

void frmW2TAP::DataWrite(quint8 LenBits, qint16 Leng) {
    ensureLoaded();
    m_session->DataWrite(LenBits, Leng);
}

void frmW2TAP::ExecDataRead() {
    ensureLoaded();
    m_session->ExecDataRead();
}

void frmW2TAP::ExecDataWrite() {
    ensureLoaded();
    m_session->ExecDataWrite();
}

void frmW2TAP::DeviceReset() {
    ensureLoaded();
    m_session->ResetDevice();
}

// ---- Signals --------------------------------------------------------------------------------

qint32 frmW2TAP::LPT2TAClk() const { return hw().LPT2TAClk(); }
qint32 frmW2TAP::LPT2TADin() const { return hw().LPT2TADin(); }
qint32 frmW2TAP::LPT2TADout() const { return hw().LPT2TADout(); }
qint32 frmW2TAP::LPT2TARst() const { return hw().LPT2TARst(); }

// Common body of the four signal setters, which pass the driver's setter and getter as member
// pointers along with the matching list. The setter and getter must belong to the same signal, or
// the list shows the wrong pin.
void frmW2TAP::setSignal(void (clsW2TAPhw::*set)(qint32), qint32 (clsW2TAPhw::*get)() const, QComboBox *list,
                         qint32 signal) {
    // Comes first because loading clears and refills the pin lists.
    ensureLoaded();
    (hw().*set)(signal);
    // Reads the signal back instead of reusing the argument, so the list shows what the driver now
    // holds.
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

// The flag, not the log's own visibility, decides whether the log comes along, so a log that
// Hide() took away returns with the window.
void frmW2TAP::Show() {
    ensureLoaded();
    if (m_histLogShown)
        HistLog()->Show();
    show();
}

// Leaves m_histLogShown and the menu tick alone, which is what lets the next Show() restore the
// log. Loading first matters even for hiding, because HistLog() is used here without a null check.
void frmW2TAP::Hide() {
    ensureLoaded();
    HistLog()->Hide();
    hide();
}

// QWidget::show() ends up here, so the size is settled before the base class makes the window
// visible. The m_sized flag is shared with showEvent(), which covers the other way of being shown.
void frmW2TAP::setVisible(bool visible) {
    if (visible)
        kx::sizeOnFirstShow(this, m_sized);
    QMainWindow::setVisible(visible);
}

// A widget that appears together with its parent gets a show event without a setVisible() call of
// its own. Spontaneous events come from the window system, for example when a minimised window is
// restored, and must not touch the size.
void frmW2TAP::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        kx::sizeOnFirstShow(this, m_sized);
}

// ---- Closing ---------------------------------------------------------------------------------

void frmW2TAP::closeEvent(QCloseEvent *event) {
    if (!m_unloading)
        event->ignore();
    // Null is possible here: Unload() does not load the window, so a close can arrive before the
    // session has started.
    if (HistLog())
        HistLog()->Hide();
    onHide();
}

// The order matters: the flag lets closeEvent() accept the close, the owner is cut off before
// close() can lead to a hide request, and the session stops only after closeEvent() has used the
// history log. A second call returns at once.
void frmW2TAP::Unload() {
    if (m_unloading)
        return;
    m_unloading = true;
    // With the owner cleared, of() no longer finds this window, even though it exists until
    // deleteLater() takes effect.
    m_owner = nullptr;
    m_ownerCalls = Owner();
    close();
    setStatus(QStringLiteral("Shutting down..."));
    m_session->Stop();
    // Deletion waits for the event loop, so an Unload() called from one of the window's own
    // handlers can still return through it.
    deleteLater();
}

// ---- The window of a facade ----------------------------------------------------------------

QPointer<frmW2TAP> W2TAPWindow::create(const QObject *owner, Owner calls) {
    auto *w = new frmW2TAP();
    w->m_owner = owner;
    w->m_ownerCalls = std::move(calls);
    // The owner hears first; an unload cuts it off.
    QObject::connect(w, &frmW2TAP::HideRequest, w, [w] {
        // Looked up in the window at each request, not captured by the lambda, so that clearing
        // m_ownerCalls in Unload() takes effect on this connection.
        if (w->m_ownerCalls.hideRequest)
            w->m_ownerCalls.hideRequest();
    });
    return w;
}

W2TAPWindow *W2TAPWindow::of(const QPointer<frmW2TAP> &window) { return window.data(); }

// Searches the registered library forms for the window whose owner is this very object, compared
// by address. Forms of other classes drop out because qobject_cast gives null for them. The result
// is null before a window is made for the owner and again after its Unload().
frmW2TAP *frmW2TAP::of(const clsW2TAP &owner) {
    for (QWidget *form : kx::libraryForms()) {
        auto *w = qobject_cast<frmW2TAP *>(form);
        if (w && w->m_owner.data() == &owner)
            return w;
    }
    return nullptr;
}
