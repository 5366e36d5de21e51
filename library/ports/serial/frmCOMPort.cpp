#include "ports/serial/frmCOMPort.h"

#include "core/runtime/UtiLib.h"
#include "core/services/kxApplyEach.h"
#include "kxCtrlProps.h"
#include "kxTextFile.h"
#include "kxClock.h"
#include "kxControls.h"
#include "kxError.h"
#include "kxPrompter.h"
#include "kxTwips.h"
#include "ports/serial/kxSerialControl.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <utility>

namespace {

const char *const kSignalCaptions[9] = {"1 CD",  "2 RxD", "3 TxD", "4 DTR",   "5 GND",
                                        "DSR 6", "RTS 7", "CTS 8", "RI    9"};

QComboBox *makeSelector(QWidget *parent, const char *name, const char *tip,
                        const QList<std::pair<QString, int>> &items) {
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setToolTip(QString::fromLatin1(tip));
    for (const auto &[text, data] : items)
        c->addItem(text, data);
    return c;
}

QLineEdit *makeByteBox(QWidget *parent, const char *name, const char *tip) {
    auto *e = new QLineEdit(QStringLiteral("0"), parent);
    e->setObjectName(QString::fromLatin1(name));
    if (tip)
        e->setToolTip(QString::fromLatin1(tip));
    e->setMaximumWidth(kx::twipsToPixels(720));
    return e;
}

QLabel *makeLabel(QWidget *parent, const QString &text, const char *name = nullptr) {
    auto *l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    return l;
}

int itemData(const QComboBox *c) {
    return c->currentIndex() < 0 ? 0 : c->currentData().toInt();
}

} // namespace

frmCOMPort::frmCOMPort(QWidget *parent) : ComPortPanel(parent) {
    kx::markForm(this, QStringLiteral("frmCOMPort"));
    kx::registerLibraryForm(this);
    setWindowTitle(QString::fromLatin1(kCaption));
    setAcceptDrops(true);
    MSComm = new kx::kxSerialControl(this);
    MSComm->setObjectName(QStringLiteral("MSComm"));
    buildControls();
    connect(MSComm, &kx::kxSerialControl::OnComm, this, &frmCOMPort::onComm);
    connect(MSComm, &kx::kxSerialControl::DeviceLost, this, &frmCOMPort::onDeviceLost);
    panelLoad();
}

frmCOMPort::~frmCOMPort() {
    try {
        MSComm->setPortOpen(false);
    } catch (...) {
        // Nothing may leave a destructor; a port that will not close is let go.
    }
}

void frmCOMPort::buildControls() {
    // Creation order is the order GetCtrl walks.
    auto *label1 = makeLabel(this, QStringLiteral("Port"), "Label1");
    cmbPort = makeSelector(this, "cmbPort", "Serial port selection",
                           {{"None", 0}, {"COM1", 1}, {"COM2", 2}});
    auto *lblBaud = makeLabel(this, QStringLiteral("Baud rate"));
    QList<std::pair<QString, int>> rates;
    for (int r : {110, 300, 600, 1200, 2400, 9600, 14400, 19200, 28800, 38400, 56000, 128000, 256000})
        rates.append({QString::number(r), r});
    cmbBaud = makeSelector(this, "cmbBaud", "Baud rate selector", rates);
    auto *lblParity = makeLabel(this, QStringLiteral("Parity"));
    cmbParity = makeSelector(this, "cmbParity", "Parity selector",
                             {{"No", 1}, {"Odd", 2}, {"Even", 3}, {"Mark", 4}, {"Space", 5}});
    auto *lblData = makeLabel(this, QStringLiteral("Data"));
    cmbDatabits = makeSelector(this, "cmbDatabits", "Data bits selector",
                               {{"4", 4}, {"5", 5}, {"6", 6}, {"7", 7}, {"8", 8}});
    auto *lblStop = makeLabel(this, QStringLiteral("Stop"));
    cmbStopbits = makeSelector(this, "cmbStopbits", "Stop bits selector", {{"1", 1}, {"1.5", 2}, {"2", 3}});

    frConnector = new QGroupBox(QStringLiteral("CANON 9 pinout"), this);
    frConnector->setObjectName(QStringLiteral("frConnector"));
    frConnector->setToolTip(QStringLiteral("Select port from menu (LPT1,LPT2)"));
    auto *pins = new QGridLayout(frConnector);
    for (int i = 0; i < 9; ++i) {
        auto *box = new QCheckBox(QString::fromLatin1(kSignalCaptions[i]), frConnector);
        box->setObjectName(QStringLiteral("chkD"));
        kx::setCtrlIndex(box, i);
        box->setAcceptDrops(true);
        box->installEventFilter(this);
        m_chkD[i] = box;
        if (i < 5) {
            pins->addWidget(box, i, 0);
        } else {
            // Pins 6 to 9: caption on the left, right-aligned, as on the connector.
            box->setLayoutDirection(Qt::RightToLeft);
            pins->addWidget(box, i - 5, 1, Qt::AlignRight);
        }
        kx::connectClick(box, this, [this, i] { onSignalClicked(i); });
    }

    frSettings = new QGroupBox(QStringLiteral("Data"), this);
    frSettings->setObjectName(QStringLiteral("frSettings"));
    txtTxD = makeByteBox(frSettings, "txtTxD", "Data register");
    txtTxDhex = makeByteBox(frSettings, "txtTxDhex", nullptr);
    auto *lblTxDhex = makeLabel(frSettings, QStringLiteral("H"), "lblTxDhex");
    txtRxD = makeByteBox(frSettings, "txtRxD", "Recently received byte");
    txtRxDhex = makeByteBox(frSettings, "txtRxDhex", "Recently received byte (hex)");
    auto *lblRxDhex = makeLabel(frSettings, QStringLiteral("H"), "lblRxDhex");
    lstCmd = new QListWidget(frSettings);
    lstCmd->setObjectName(QStringLiteral("lstCmd"));
    lstCmd->setMaximumHeight(kx::twipsToPixels(1350));
    for (QLineEdit *e : {txtTxD, txtTxDhex, txtRxD, txtRxDhex}) {
        e->setAcceptDrops(true);
        e->installEventFilter(this);
    }
    connect(txtTxD, &QLineEdit::textChanged, this, [this] { mirrorDecimal(txtTxD, txtTxDhex); });
    connect(txtTxDhex, &QLineEdit::textChanged, this, [this] { mirrorHex(txtTxDhex, txtTxD); });
    connect(txtRxD, &QLineEdit::textChanged, this, [this] { mirrorDecimal(txtRxD, txtRxDhex); });
    connect(txtRxDhex, &QLineEdit::textChanged, this, [this] { mirrorHex(txtRxDhex, txtRxD); });

    auto *data = new QGridLayout(frSettings);
    data->addWidget(txtTxD, 0, 0);
    data->addWidget(txtTxDhex, 0, 1);
    data->addWidget(lblTxDhex, 0, 2);
    data->addWidget(txtRxD, 1, 0);
    data->addWidget(txtRxDhex, 1, 1);
    data->addWidget(lblRxDhex, 1, 2);
    data->addWidget(lstCmd, 2, 0, 1, 3);

    auto *sel = new QGridLayout;
    const std::pair<QLabel *, QComboBox *> rows[] = {
        {label1, cmbPort}, {lblBaud, cmbBaud}, {lblParity, cmbParity}, {lblData, cmbDatabits}, {lblStop, cmbStopbits}};
    int r = 0;
    for (const auto &[l, c] : rows) {
        sel->addWidget(l, r, 0);
        sel->addWidget(c, r, 1);
        ++r;
    }
    sel->setRowStretch(r, 1);
    auto *top = new QHBoxLayout(this);
    top->addLayout(sel);
    top->addWidget(frConnector);
    top->addWidget(frSettings);

    kx::connectClick(cmbPort, this, [this] { onPortSelected(); });
    // Qt tells the entry the selector shows after the pick, which is "None"
    // for a port that did not open.
    cmbPort->installEventFilter(this);
    connect(cmbPort, &QComboBox::activated, this, [this](int i) {
        const int picked = m_portPicked >= 0 ? m_portPicked : cmbPort->itemData(i).toInt();
        m_portPicked = -1;
        emit PortChosen(picked);
    });
    for (QComboBox *c : {cmbBaud, cmbParity, cmbDatabits, cmbStopbits})
        kx::connectClick(c, this, [this] { onSettingSelected(); });
}

void frmCOMPort::panelLoad() {
    m_update = true;
    cmbPort->setCurrentIndex(0);
    cmbBaud->setCurrentIndex(7);
    cmbParity->setCurrentIndex(0);
    cmbDatabits->setCurrentIndex(4);
    cmbStopbits->setCurrentIndex(0);
    m_update = false;
    try {
        applyCurrentSettings();
    } catch (const kx::Error &) {
        // The defaults are applied again when a port is chosen, which reports a refusal.
    }
}

namespace {

QString settingsText(int rate, int parity, int dataBits, int stopBits) {
    static const char *const parities[] = {"N", "O", "E", "M", "S"};
    static const char *const stops[] = {"1", "1.5", "2"};
    const QString p = parity >= 1 && parity <= 5 ? QString::fromLatin1(parities[parity - 1]) : QStringLiteral("?");
    const QString s = stopBits >= 1 && stopBits <= 3 ? QString::fromLatin1(stops[stopBits - 1]) : QStringLiteral("?");
    return QStringLiteral("%1,%2,%3,%4").arg(rate).arg(p).arg(dataBits).arg(s);
}

} // namespace

void frmCOMPort::applyCurrentSettings() {
    SetPort(itemData(cmbBaud), itemData(cmbParity), itemData(cmbDatabits), itemData(cmbStopbits));
}

void frmCOMPort::SetPort(int rate, int parity, int dataBits, int stopBits) {
    // Statement by statement: settings the device refuses, or a line the
    // driver did not set this time, leave the rest applied.
    const QString settings = settingsText(rate, parity, dataBits, stopBits);
    kx::applyEach({[&] { MSComm->setSettings(settings); },
                   [&] { MSComm->setInputMode(kx::kxSerialControl::comInputModeBinary); },
                   [&] { MSComm->setRThreshold(1); }, [&] { MSComm->setRTSEnable(false); },
                   [&] { MSComm->setDTREnable(false); }});
}

void frmCOMPort::showSettingsError(const QString &description) {
    const QString text =
        settingsText(itemData(cmbBaud), itemData(cmbParity), itemData(cmbDatabits), itemData(cmbStopbits));
    kx::prompter().msgBox(QStringLiteral("%1\r\nThe port cannot take the line settings %2").arg(description, text),
                          kx::vbOKOnly | kx::vbExclamation, QString::fromLatin1(kCaption));
}

void frmCOMPort::SelectPort(int port) {
    try {
        MSComm->setPortOpen(false);
    } catch (const kx::Error &e) {
        if (e.number() != kx::comNoOpen)
            return;
    }
    if (port == 0)
        return;
    QPointer<frmCOMPort> self(this);
    kx::currentClock().waitForEvents(0);
    if (!self)
        return;
    try {
        MSComm->setCommPort(port);
        MSComm->setPortOpen(true);
        // A port the program opens for a settings file takes nothing.
        if (!m_quietOpen)
            kx::SerialPortChoices::instance().take(*MSComm);
    } catch (const kx::Error &e) {
        if (e.number() == kx::comPortAlreadyOpen) {
            if (!m_quietOpen)
                kx::prompter().msgBox(
                    e.description() +
                        QStringLiteral("\r\nCheck if other COM clients (LiN master) has released required port"),
                    kx::vbOKOnly, QString::fromLatin1(kCaption));
            if (self)
                cmbPort->setCurrentIndex(0);
        } else if (e.number() == kx::comInvalidPropertyValue) {
            // Opening applies the settings in force; the device refused them
            // and the port stayed closed.
            if (!m_quietOpen)
                showSettingsError(e.description());
            if (self)
                cmbPort->setCurrentIndex(0);
        } else if (e.number() == kx::comPortInvalid || e.number() == kx::comBadComm ||
                   e.number() == kx::comSetCommStateFailed) {
            // No device, one that cannot be opened, or one that refuses its
            // lines (gone under its device file): a selector left at "COMn"
            // would claim an open port.
            QString text = e.description();
            if (e.number() == kx::comPortInvalid)
                text += QStringLiteral("\r\nCOM%1 has no serial device (KXLIB_COM%1 can name its path)").arg(port);
            if (!m_quietOpen)
                kx::prompter().msgBox(text, kx::vbOKOnly | kx::vbExclamation, QString::fromLatin1(kCaption));
            if (self)
                cmbPort->setCurrentIndex(0);
        }
        return;
    }
    try {
        applyCurrentSettings();
    } catch (const kx::Error &e) {
        if (e.number() == kx::comInvalidPropertyValue)
            showSettingsError(e.description());
    }
    // The input boxes otherwise follow changes only, and a bus master reading
    // them right after the open would see the levels of the previous port.
    try {
        for (int ev : {kx::comEvCD, kx::comEvCTS, kx::comEvDSR})
            showInputLine(ev);
    } catch (const kx::Error &) {
        // A port that cannot tell its modem lines leaves the boxes as they were.
    }
}

void frmCOMPort::showInputLine(int commEvent) {
    switch (commEvent) {
    case kx::comEvCD: m_chkD[0]->setCheckState(MSComm->CDHolding() ? Qt::Unchecked : Qt::Checked); break;
    case kx::comEvCTS: m_chkD[7]->setCheckState(MSComm->CTSHolding() ? Qt::Unchecked : Qt::Checked); break;
    case kx::comEvDSR: m_chkD[5]->setCheckState(MSComm->DSRHolding() ? Qt::Unchecked : Qt::Checked); break;
    default: break;
    }
}

void frmCOMPort::onPortSelected() {
    if (m_update)
        return;
    const int port = itemData(cmbPort);
    if (m_portPicked < 0)
        m_portPicked = port;
    SelectPort(port);
}

void frmCOMPort::onSettingSelected() {
    if (m_update)
        return;
    try {
        applyCurrentSettings();
    } catch (const kx::Error &e) {
        // A device that went while the settings were applied has said so itself.
        if (e.number() == kx::comInvalidPropertyValue)
            showSettingsError(e.description());
    }
}

void frmCOMPort::onSignalClicked(int index) {
    if (m_showingLine)
        return;
    const bool state = kx::getCtrlProperty(m_chkD[index], QStringLiteral("Value")).toInt() != 1;
    try {
        switch (index) {
        case 2:
            m_txdBreak = state;
            MSComm->setBreak(state);
            break;
        case 3: MSComm->setDTREnable(state); break;
        case 6: MSComm->setRTSEnable(state); break;
        default: return;
        }
        // A device without the line keeps the value only.
        if (MSComm->PortOpen() && MSComm->lastLineResult() == kx::SerialLines::Result::Unsupported)
            m_lineRefused = true;
    } catch (const kx::Error &e) {
        // A closed port has no break to switch; the box keeps what the user
        // set. A device that went has said so.
        if (e.number() != kx::comSetCommStateFailed)
            return;
        // The line stayed as it was: so does its box, and the next change is made again.
        m_lineRefused = true;
        showOutputLine(index);
    }
}

void frmCOMPort::showOutputLine(int index) {
    const bool on = index == 2 ? MSComm->Break() : index == 3 ? MSComm->DTREnable() : MSComm->RTSEnable();
    if (index == 2)
        m_txdBreak = on;
    const QScopedValueRollback<bool> showing(m_showingLine, true);
    m_chkD[index]->setCheckState(on ? Qt::Unchecked : Qt::Checked);
}

int frmCOMPort::boxIndex(const QObject *box) const {
    for (int i = 0; i < 9; ++i)
        if (m_chkD[i] == box)
            return i;
    return -1;
}

QString frmCOMPort::lineOf(const QObject *box) const {
    switch (boxIndex(box)) {
    case 0: return QStringLiteral("CD");
    case 2: return QStringLiteral("TxD");
    case 3: return QStringLiteral("DTR");
    case 5: return QStringLiteral("DSR");
    case 6: return QStringLiteral("RTS");
    case 7: return QStringLiteral("CTS");
    default: return QString();
    }
}

bool frmCOMPort::takeLineRefusal() { return std::exchange(m_lineRefused, false); }

bool frmCOMPort::readLine(const QObject *box) {
    const int index = boxIndex(box);
    const int ev = index == 0 ? kx::comEvCD : index == 5 ? kx::comEvDSR : index == 7 ? kx::comEvCTS : 0;
    // A closed port, or one closed by this read (its device went), is its
    // user's own case; the box of a line that is not an input is the line.
    if (ev == 0 || !MSComm->PortOpen())
        return true;
    const auto answer = MSComm->readInputLines();
    if (answer == kx::SerialLines::Result::Failed || !MSComm->PortOpen())
        return true;
    if (answer != kx::SerialLines::Result::Ok)
        return false;
    // A box set by hand since the line last changed shows the line again.
    showInputLine(ev);
    return true;
}

void frmCOMPort::SetSignal(int signal, int value) {
    int index = -1;
    switch (signal) {
    case comSignalOut_TxD: index = 2; break;
    case comSignalOut_DTR: index = 3; break;
    case comSignalOut_RTS: index = 6; break;
    default:
        kx::prompter().msgBox(QStringLiteral("Unknown output signal for Comm port:%1").arg(signal), kx::vbOKOnly);
        return;
    }
    kx::setCtrlProperty(m_chkD[index], QStringLiteral("Value"), value);
}

qint32 frmCOMPort::GetSignal(int pin) const {
    switch (pin) {
    case comSignal_CD: return MSComm->CDHolding() ? 0 : 1;
    case comSignal_DSR: return MSComm->DSRHolding() ? 0 : 1;
    case comSignal_CTS: return MSComm->CTSHolding() ? 0 : 1;
    case comSignal_DTR: return MSComm->DTREnable() ? 0 : 1;
    case comSignal_RTS: return MSComm->RTSEnable() ? 0 : 1;
    case comSignal_TxD: return m_txdBreak ? 0 : 1;
    case comSignal_RxD: return 0;
    default: return 1;
    }
}

void frmCOMPort::Send(const QString &data) {
    const QByteArray bytes = kx::toAnsi(data);
    try {
        MSComm->Output(bytes);
    } catch (const kx::Error &) {
        // A closed or lost port sends nothing; the box below still shows the byte.
    }
    // The sent-value boxes show the last byte handed to the port.
    if (!bytes.isEmpty())
        txtTxD->setText(QString::number(quint8(bytes.back())));
}

void frmCOMPort::onComm() {
    QPointer<frmCOMPort> self(this);
    const int ev = MSComm->CommEvent();
    const int port = MSComm->CommPort();
    QVariant data;
    try {
        switch (ev) {
        case kx::comEvReceive: {
            const QVariant in = MSComm->Input();
            const QByteArray bytes = in.typeId() == QMetaType::QByteArray ? in.toByteArray() : kx::toAnsi(in.toString());
            data = kx::fromAnsi(bytes);
            if (!bytes.isEmpty())
                txtRxD->setText(QString::number(quint8(bytes.front())));
            break;
        }
        case kx::comEvCD:
        case kx::comEvCTS:
        case kx::comEvDSR: showInputLine(ev); break;
        default: break;
        }
    } catch (const kx::Error &) {
        // An event of a port that closed or went away meanwhile is dropped.
    }
    if (!self)
        return;
    qint16 evArg = qint16(ev);
    emit CommEvent(port, evArg, data);
}

void frmCOMPort::onDeviceLost(const QString &description) {
    // The control has closed the port; the selector follows, then the user
    // hears it once, and the bus master on the panel's lines learns of it.
    QPointer<frmCOMPort> self(this);
    cmbPort->setCurrentIndex(0);
    kx::tellDeviceLost(description, QString::fromLatin1(kCaption));
    if (self)
        emit DeviceLost(description);
}

void frmCOMPort::mirrorDecimal(QLineEdit *dec, QLineEdit *hex) {
    if (m_update)
        return;
    bool ok = false;
    const qlonglong v = QLocale::c().toLongLong(dec->text().trimmed(), &ok);
    if (!ok)
        return;   // not a whole number: the twin keeps its text
    m_update = true;
    hex->setText(UtiLib::PadL(QString::number(quint64(v), 16).toUpper(), 2, QStringLiteral("0")));
    m_update = false;
}

void frmCOMPort::mirrorHex(QLineEdit *hex, QLineEdit *dec) {
    if (m_update)
        return;
    qint32 v = 0;
    try {
        v = UtiLib::HexToDec(hex->text());
    } catch (const kx::Error &) {
        return;   // more hex digits than a 32-bit number holds
    }
    m_update = true;
    dec->setText(QString::number(v));
    m_update = false;
}

void frmCOMPort::SetGeneratedValue(QObject *&, const QVariant &) {}

QVariant frmCOMPort::GenericMeterReadout(QObject *&) {
    return QVariant();
}

void frmCOMPort::I2CCallback(QObject *&, QVariant &, QVariant &, QVariant &) {}

bool frmCOMPort::isSignalBox(QObject *o) const {
    for (QCheckBox *b : m_chkD)
        if (b == o)
            return true;
    return false;
}

bool frmCOMPort::isByteBox(QObject *o) const {
    return o == txtTxD || o == txtTxDhex || o == txtRxD || o == txtRxDhex;
}

void frmCOMPort::DragOverPanel(QObject *source) {
    kx::ControlDragDrop::holdDragged(source);
}

void frmCOMPort::DragOverCtrl(QWidget *target) {
    if (target && (isSignalBox(target) || isByteBox(target)))
        target->setFocus();
}

void frmCOMPort::DropOnCtrl(QWidget *target) {
    if (auto *box = qobject_cast<QCheckBox *>(target); box && isSignalBox(box)) {
        const int v = kx::getCtrlProperty(box, QStringLiteral("Value")).toInt();
        kx::setCtrlProperty(box, QStringLiteral("Value"), v == 1 ? 0 : 1);
        return;
    }
    auto *e = qobject_cast<QLineEdit *>(target);
    if (!e || !isByteBox(e))
        return;
    if (e == txtTxDhex) {
        e->setFocus();
        return;
    }
    bool ok = false;
    const double v = QLocale::c().toDouble(e->text().trimmed(), &ok);
    e->setText(ok && v == 1 ? QStringLiteral("0") : QStringLiteral("1"));
}

void frmCOMPort::closeEvent(QCloseEvent *event) {
    if (event->spontaneous())
        event->ignore();   // the user's close only hides; the owner unloads
    hide();
    emit UnloadRequest();
}

void frmCOMPort::dragEnterEvent(QDragEnterEvent *event) {
    kx::ControlDragDrop::overPanel(event);
}

void frmCOMPort::dragMoveEvent(QDragMoveEvent *event) {
    kx::ControlDragDrop::overPanel(event);
}

bool frmCOMPort::eventFilter(QObject *watched, QEvent *event) {
    // A pick by the user starts with a key, a click or the wheel on the selector.
    if (watched == cmbPort && (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress ||
                               event->type() == QEvent::Wheel))
        m_portPicked = -1;
    // Signal boxes and byte boxes can be dragged onto other windows (an
    // instrument's source or target, the I2C master's pin fields).
    auto *target = qobject_cast<QWidget *>(watched);
    if (target && (isSignalBox(watched) || isByteBox(watched)) && m_dragDrop.handle(target, event))
        return true;
    return QWidget::eventFilter(watched, event);
}

ComPortPanel *createComPortPanel() { return new frmCOMPort; }
