/*
 * Builds and runs the operator panel of an I2C bus master. User actions go to the owning clsI2C
 * through m_owner, or leave as signals such as SettingChangeRequest; results, pin states, options
 * and log lines come back through the public setters. The constructor creates all the controls,
 * Init then attaches the owner and may restore saved settings, and unload saves them again. Easy
 * and Pro mode share one set of widgets and differ in which are visible. Two more threads run
 * through the code: a text counts as unconfirmed until it is committed, and controls can be
 * dragged onto the pin boxes to become bus targets.
 */
#include "buses/i2c/frmI2C.h"
#include "core/services/kxPanelSettings.h"

#include "clsI2C.h"
#include "clsSaveLoadSettings.h"
#include "core/runtime/UtiLib.h"
#include "core/windows/frmAbout.h"
#include "kxCtrlProps.h"
#include "RunHaltCtrl.h"
#include "buses/cmdlist/CommandListControls.h"
#include "buses/cmdlist/CommandListMenus.h"
#include "buses/cmdlist/CommandListModel.h"
#include "kxLineListModel.h"
#include "kxMdiPanel.h"
#include "core/runtime/kxVariant.h"
#include "kxControls.h"
#include "kxError.h"
#include "kxPrompter.h"
#include "kxUserAction.h"
#include "ports/hid/UsbHid.h"
#include "ports/serial/kxSerialControl.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QVBoxLayout>
#include <limits>

namespace {

const QString kI2C = QStringLiteral("I\u02DBC");

} // namespace

// buildControls comes last, and nothing here touches the bus: m_owner is set later by Init, so the
// handlers wired up during construction have to cope with having no owner.
frmI2C::frmI2C(QWidget *parent) : I2CPanel(parent) {
    kx::markForm(this, QStringLiteral("frmI2C"));
    kx::registerLibraryForm(this);
    setWindowTitle(kI2C + QStringLiteral(" Master (Easy)"));
    // Qt sends drag events only to widgets that accept drops; without this line dragEnterEvent
    // would not be called for the window.
    setAcceptDrops(true);
    buildControls();
}

frmI2C::~frmI2C() = default;

// Creates every widget once and connects it. The order matters in places: the command list model
// must exist before the menus and the list view that receive it, and the wiring at the end needs
// the buttons made further up. Numbered controls are stored in arrays under the same index that
// goes into their name, and other methods rely on those numbers.
void frmI2C::buildControls() {
    auto *root = new QVBoxLayout(this);
    auto *menuBar = new QMenuBar(this);
    root->setMenuBar(menuBar);
    m_cmdList = new kx::CommandListModel(FrameLog::Dialect::I2C, this);
    // One statement each: the menus appear in the order they are added.
    QMenu *file = menuBar->addMenu(QStringLiteral("File"));
    QMenu *edit = menuBar->addMenu(QStringLiteral("Edit"));
    QMenu *options = menuBar->addMenu(QStringLiteral("Options"));
    QMenu *help = menuBar->addMenu(QStringLiteral("Help"));
    buildMenus(file, edit, options, help);

    auto *top = new QHBoxLayout;
    root->addLayout(top);
    auto *left = new QVBoxLayout;
    top->addLayout(left);

    // Box speed.
    m_frRizIra = kx::named(new QGroupBox(QStringLiteral("USB-to-") + kI2C + QStringLiteral(" speed"), this), "frRizIra");
    {
        auto *l = new QHBoxLayout(m_frRizIra);
        l->addWidget(new QLabel(kI2C + QStringLiteral(" speed"), m_frRizIra));
        m_txtUSBI2CSpeed = kx::named(new QLineEdit(QStringLiteral("10000"), m_frRizIra), "txtUSBI2CSpeed");
        l->addWidget(m_txtUSBI2CSpeed);
        l->addWidget(new QLabel(QStringLiteral("bps"), m_frRizIra));
        m_cmdSetSpeed = kx::named(new QPushButton(QStringLiteral("Set Speed"), m_frRizIra), "cmdSetSpeed");
        l->addWidget(m_cmdSetSpeed);
    }
    left->addWidget(m_frRizIra);

    // Pin targets.
    m_frTargetControls = kx::named(new QGroupBox(QStringLiteral("Target"), this), "frTargetControls");
    {
        auto *g = new QGridLayout(m_frTargetControls);
        // Entry 0 is only a filler, so that the loop index, the array index and the signal number
        // are the same: 1 is SDI, 2 SCI, 3 SDO and 4 SCO. DisplayI2CValue and SetTargetControlI2C
        // accept the same range 1 to 4.
        static const char *labels[] = {"", "SDI", "SCI", "SDO", "SCO"};
        static const char *tips[] = {"", "SDA driving", "SCL driving", "SDA readout", "SCL readout"};
        for (int i = 1; i <= 4; ++i) {
            g->addWidget(new QLabel(QString::fromLatin1(labels[i]), m_frTargetControls), i, 0);
            m_chkI2CSignals[i] = kx::named(new QCheckBox(m_frTargetControls), "chkI2CSignals", i);
            g->addWidget(m_chkI2CSignals[i], i, 1);
            // Name and index both carry meaning. The drop handlers read the signal number back
            // with ctrlIndex, and the bin buttons recognise a pin box by the name txtI2CSignals,
            // so renaming it would stop targets from being removed.
            m_txtI2CSignals[i] = kx::named(new QLineEdit(QStringLiteral("Unknown"), m_frTargetControls), "txtI2CSignals", i);
            m_txtI2CSignals[i]->setToolTip(QStringLiteral("Drop target control for %1 signal to connect I2C to environement")
                                               .arg(QString::fromLatin1(tips[i])));
            // The user cannot type here; the text changes when SetTargetControlI2C is called.
            // Drops still arrive, because the event filter sees them before the line edit does.
            m_txtI2CSignals[i]->setReadOnly(true);
            m_txtI2CSignals[i]->setAcceptDrops(true);
            m_txtI2CSignals[i]->installEventFilter(this);
            g->addWidget(m_txtI2CSignals[i], i, 2);
        }
    }
    left->addWidget(m_frTargetControls);

    // Serial settings.
    m_frCom = kx::named(new QGroupBox(QStringLiteral("COM-to-") + kI2C + QStringLiteral(" settings"), this), "frCom");
    {
        auto *l = new QHBoxLayout(m_frCom);
        l->addWidget(new QLabel(QStringLiteral("Port:"), m_frCom));
        m_cmbPort = kx::named(new QComboBox(m_frCom), "cmbPort");
        // Each entry carries its position as item data, so "None" is port 0, COM1 is 1 and COM2 is
        // 2. The port methods look entries up by this number and treat 0 as no port.
        const char *ports[] = {"None", "COM1", "COM2"};
        for (int i = 0; i < 3; ++i)
            m_cmbPort->addItem(QString::fromLatin1(ports[i]), i);
        l->addWidget(m_cmbPort);
        l->addWidget(new QLabel(QStringLiteral("Baudrate:"), m_frCom));
        m_cmbBaudrate = kx::named(new QComboBox(m_frCom), "cmbBaudrate");
        // The order of this list is part of the interface: a pick hands SetBaudrate the index, not
        // the rate, so choosing 9600 passes 5. Inserting or moving an entry would change what the
        // existing indexes select.
        m_cmbBaudrate->addItems({"110", "300", "600", "1200", "2400", "9600", "14400", "19200", "28800", "38400",
                                 "56000", "128000", "256000"});
        // Counting from 0, index 7 is 19200. The signal is not connected yet, and activated
        // reports user picks only, so this does not reach the owner.
        m_cmbBaudrate->setCurrentIndex(7);
        l->addWidget(m_cmbBaudrate);
        l->addWidget(new QLabel(QStringLiteral("bps"), m_frCom));
    }
    left->addWidget(m_frCom);

    // Commands: settings, bytes, bits, bus control, frame.
    m_frControls = kx::named(new QGroupBox(kI2C + QStringLiteral(" commands"), this), "frControls");
    auto *controls = new QVBoxLayout(m_frControls);
    left->addWidget(m_frControls);
    // Created in Easy, as the caption says. Only the frame is hidden: a settings
    // file keeps no button's Visible, so one saved in Pro shows them with it.
    m_frControls->hide();

    m_frSettings = kx::named(new QGroupBox(QStringLiteral("Settings"), m_frControls), "frSettings");
    {
        auto *g = new QGridLayout(m_frSettings);
        static const char *labels[] = {"Timeout for SCL [ms]", "Delay after Init [ms]", "Delay after Start [ms]"};
        static const char *tips[] = {
            "If Slave doesn't release SCL line, wait for it this number of ms",
            "Wait for this number of ms after Init condition is sent before communication continues",
            "Wait for this number of ms after Start condition is sent before communication continues"};
        for (int i = 0; i < 3; ++i) {
            // These labels are kept in an array because setGuiMode shows and hides them one by one
            // together with their fields.
            m_lblSettings[i] = new QLabel(QString::fromLatin1(labels[i]), m_frSettings);
            g->addWidget(m_lblSettings[i], i, 0);
            m_txtSettings[i] = kx::named(new QLineEdit(m_frSettings), "txtSettings", i);
            m_txtSettings[i]->setToolTip(QString::fromLatin1(tips[i]));
            m_txtSettings[i]->installEventFilter(this);
            // Any change of text marks the field as unconfirmed, including one made by the
            // program. Code that writes a confirmed value must therefore clear the mark
            // afterwards, as Settings does, or block the field's signals, as onSettingsKey does.
            connect(m_txtSettings[i], &QLineEdit::textChanged, this, [this, i] { kx::showUnconfirmed(m_txtSettings[i], true); });
            g->addWidget(m_txtSettings[i], i, 1);
        }
        m_chkSettings3 = kx::named(new QCheckBox(QStringLiteral("Log frame data only"), m_frSettings), "chkSettings", 3);
        m_chkSettings3->setToolTip(QStringLiteral("If checked, neither byte nor bit level is written. Only frame level "
                                                  "data transport is logged."));
        // Uses clicked rather than toggled, so that only the user's click requests the change and
        // empties the list; setting the box from code does neither.
        connect(m_chkSettings3, &QCheckBox::clicked, this, &frmI2C::onLogFrameOnlyClicked);
        g->addWidget(m_chkSettings3, 3, 0, 1, 2);
    }
    controls->addWidget(m_frSettings);

    // Makes one bus button, stores it under its index and returns it for the layout. The index is
    // the case number in onBusButton: 0 to 2 are Init, Start and Stop, 3 to 5 the bit operations,
    // 6 and 7 the byte operations, 8 the frame. The inner lambda copies the index, since it
    // outlives this call.
    auto button = [this](QWidget *parent, int index, const QString &caption, const QString &tip) {
        auto *b = kx::named(new QPushButton(caption, parent), "cmdI2C", index);
        b->setToolTip(tip);
        connect(b, &QPushButton::clicked, this, [this, index] { onBusButton(index); });
        m_cmdI2C[index] = b;
        return b;
    };

    m_frByteOperations = kx::named(new QGroupBox(QStringLiteral("Byte operations"), m_frControls), "frByteOperations");
    {
        auto *g = new QGridLayout(m_frByteOperations);
        g->addWidget(new QLabel(QStringLiteral("Byte to send"), m_frByteOperations), 0, 0);
        m_txtByteToSend = kx::named(new QLineEdit(m_frByteOperations), "txtByteToSend");
        m_txtByteToSend->installEventFilter(this);
        m_txtByteToSend->setToolTip(QStringLiteral("Two-digit hex value to be sent"));
        g->addWidget(m_txtByteToSend, 0, 1);
        g->addWidget(button(m_frByteOperations, 6, QStringLiteral("Send Byte"), QStringLiteral("Sends single byte to I2C")),
                     0, 2);
        g->addWidget(new QLabel(QStringLiteral("Received byte"), m_frByteOperations), 1, 0);
        m_txtReceivedByte = kx::named(new QLineEdit(m_frByteOperations), "txtReceivedByte");
        m_txtReceivedByte->installEventFilter(this);
        m_txtReceivedByte->setToolTip(QStringLiteral("Result of read byte operation"));
        g->addWidget(m_txtReceivedByte, 1, 1);
        g->addWidget(button(m_frByteOperations, 7, QStringLiteral("Read Byte"),
                            QStringLiteral("Reads one byte from I2C then sends acknowledge bit according to checkbox "
                                           "just left")),
                     1, 2);
        m_chkAcknowledge = kx::named(new QCheckBox(QStringLiteral("Acknowledge"), m_frByteOperations), "chkAcknowledge");
        m_chkAcknowledge->setToolTip(QStringLiteral("Acknowledge bit after read"));
        g->addWidget(m_chkAcknowledge, 2, 1);
    }
    controls->addWidget(m_frByteOperations);

    m_frBit = kx::named(new QGroupBox(QStringLiteral("Bit operations"), m_frControls), "frBit");
    {
        auto *l = new QHBoxLayout(m_frBit);
        l->addWidget(button(m_frBit, 3, QStringLiteral("Send    \"1\""), QStringLiteral("Sends 1 bit to I2C")));
        l->addWidget(button(m_frBit, 4, QStringLiteral("Send    \"0\""), QStringLiteral("Sends 0 bit to I2C")));
        l->addWidget(button(m_frBit, 5, QStringLiteral("Receive   bit"), QStringLiteral("Reads single bit from I2C")));
    }
    controls->addWidget(m_frBit);

    m_frCtrl = kx::named(new QGroupBox(QStringLiteral("BusControl"), m_frControls), "frCtrl");
    {
        auto *l = new QHBoxLayout(m_frCtrl);
        l->addWidget(button(m_frCtrl, 0, QStringLiteral("Init"), QStringLiteral("Sends I2C Init condition (SDA=1,SCL=1)")));
        l->addWidget(button(m_frCtrl, 1, QStringLiteral("Start"), QStringLiteral("Sends Start condition (SCL=1,SDA=1->0)")));
        l->addWidget(button(m_frCtrl, 2, QStringLiteral("Stop"), QStringLiteral("Sends Stop condition (SCL=1,SDA=0->1)")));
    }
    controls->addWidget(m_frCtrl);

    m_frTransfer = kx::named(new QGroupBox(QStringLiteral("Frame operation"), m_frControls), "frTransfer");
    {
        auto *g = new QGridLayout(m_frTransfer);
        // The list order is the row order of the grid below. setGuiMode walks the same list to
        // show or hide the labels.
        m_transferLabels << new QLabel(QStringLiteral("Bytes to send"), m_frTransfer)
                         << new QLabel(QStringLiteral("Number of bytes to read"), m_frTransfer)
                         << new QLabel(QStringLiteral("Bytes received"), m_frTransfer);
        g->addWidget(m_transferLabels[0], 0, 0);
        m_cmbPatternToSend = kx::named(new QComboBox(m_frTransfer), "cmbPatternToSend");
        kx::makeEditable(m_cmbPatternToSend);
        // Backspace removes the frame the user has just picked, and no other.
        kx::selectOnlyByPick(m_cmbPatternToSend);
        // Set before editTextChanged is connected, so the starting text triggers no colour update.
        m_cmbPatternToSend->setEditText(m_committedFrame);
        // The keyboard's keys reach the list itself, which hands them to its
        // line edit unseen by the line edit's watchers: both are watched.
        m_cmbPatternToSend->installEventFilter(this);
        m_cmbPatternToSend->lineEdit()->installEventFilter(this);
        connect(m_cmbPatternToSend, &QComboBox::editTextChanged, this, [this] { showPatternColour(); });
        g->addWidget(m_cmbPatternToSend, 0, 1);
        g->addWidget(m_transferLabels[1], 1, 0);
        m_txtBytesToRead = kx::named(new QLineEdit(QStringLiteral("8"), m_frTransfer), "txtBytesToRead");
        m_txtBytesToRead->setToolTip(QStringLiteral("This number of bytes are read out after bytes are sent"));
        g->addWidget(m_txtBytesToRead, 1, 1);
        g->addWidget(button(m_frTransfer, 8, QStringLiteral("Data transfer"), QString()), 1, 2);
        g->addWidget(m_transferLabels[2], 2, 0);
        m_txtPatternReceived = kx::named(new QLineEdit(m_frTransfer), "txtPatternReceived");
        m_txtPatternReceived->setToolTip(QStringLiteral("Result of last data transfer"));
        g->addWidget(m_txtPatternReceived, 2, 1, 1, 2);
    }
    controls->addWidget(m_frTransfer);
    // The log and the command list set the row's height; the areas on the
    // left keep the height of their contents.
    left->addStretch(1);

    // Log and command list.
    auto *right = new QVBoxLayout;
    top->addLayout(right, 1);
    // Makes a bin button that does two jobs: a click empties the list it belongs to, and a pin box
    // dropped on it loses its target. Index 0 belongs to the command list, index 1 to the log. The
    // event filter is what lets the drop reach m_binDragDrop.
    auto binButton = [this](QWidget *parent, int index, const QString &tip) {
        auto *b = kx::named(new QPushButton(QStringLiteral("Bin"), parent), "cmdBin", index);
        b->setToolTip(tip);
        b->setAcceptDrops(true);
        b->installEventFilter(this);
        m_cmdBin[index] = b;
        return b;
    };
    m_frlog = kx::named(new QGroupBox(kI2C + QStringLiteral(" log"), this), "frlog");
    {
        auto *l = new QGridLayout(m_frlog);
        m_lblHeader = kx::named(new QLabel(QStringLiteral("Op  Data"), m_frlog), "lblHeader");
        l->addWidget(m_lblHeader, 0, 0);
        l->addWidget(binButton(m_frlog, 1, QStringLiteral("Delete content of log area")), 0, 1);
        m_logList = new kx::LineListModel(this);
        m_lstLog = kx::named(new kx::LineListView(m_frlog), "lstLog");
        m_lstLog->setLineModel(m_logList);
        l->addWidget(m_lstLog, 1, 0, 1, 2);
    }
    right->addWidget(m_frlog);
    m_frCmd = kx::named(new QGroupBox(QStringLiteral("Command sequencer"), this), "frCmd");
    {
        auto *l = new QGridLayout(m_frCmd);
        m_lstCmd = kx::named(new kx::CommandListView(m_frCmd), "lstCmd");
        m_lstCmd->setCommandList(m_cmdList);
        m_lstCmd->setToolTip(QStringLiteral("List of commands to be sent (Only T-lines are treated as commands)"));
        QFont courier(QStringLiteral("Courier New"));
        courier.setStyleHint(QFont::Monospace);
        m_lstCmd->setFont(courier);
        l->addWidget(m_lstCmd, 0, 0, 1, 8);
        l->setRowStretch(0, 1);  // the list takes the height, the button row keeps its own
        m_cmbFileSpec = kx::named(new QComboBox(m_frCmd), "cmbFileSpec");
        kx::makeEditable(m_cmbFileSpec);
        m_cmbFileSpec->setToolTip(QStringLiteral("Reloads one of recently handled files"));
        l->addWidget(m_cmbFileSpec, 1, 0, 1, 7);
        l->addWidget(binButton(m_frCmd, 0, QStringLiteral("Delete content of command area")), 1, 7);
        m_cmdCtrlRun = kx::named(new RunHaltCtrl(m_frCmd), "cmdCtrlRun");
        l->addWidget(m_cmdCtrlRun, 2, 0);
        m_chkSingleStep = kx::named(new QCheckBox(QStringLiteral("Step"), m_frCmd), "chkSingleStep");
        l->addWidget(m_chkSingleStep, 2, 1);
        m_cmdBreakpoint = kx::named(new QPushButton(QStringLiteral("Break"), m_frCmd), "cmdBreakpoint");
        m_cmdBreakpoint->setToolTip(QStringLiteral("Inserts/removes breakpoint @ current position"));
        m_cmdLogWait = kx::named(new QPushButton(QStringLiteral("Wait"), m_frCmd), "cmdLogWait");
        m_cmdLogWait->setToolTip(QStringLiteral("Insert wait [ms] into log protocol (No Dummy frame is sent during wait)"));
        l->addWidget(m_cmdBreakpoint, 2, 2);
        l->addWidget(m_cmdLogWait, 2, 3);
        m_txtWaitms = kx::named(new QLineEdit(QStringLiteral("100"), m_frCmd), "txtWaitms");
        l->addWidget(m_txtWaitms, 2, 4);
        m_lblWaitms = new QLabel(QStringLiteral("ms"), m_frCmd);
        l->addWidget(m_lblWaitms, 2, 5);
        // These two and the four widgets in the loop start hidden to match Easy mode.
        // setGuiMode(true) shows them, and so does Init when the loaded settings say Pro.
        m_cmdBreakpoint->hide();
        m_cmdLogWait->hide();
        for (QWidget *w : {static_cast<QWidget *>(m_cmdCtrlRun), static_cast<QWidget *>(m_chkSingleStep),
                           static_cast<QWidget *>(m_txtWaitms), static_cast<QWidget *>(m_lblWaitms)})
            w->hide();
    }
    right->addWidget(m_frCmd, 1);
    // Needs all the controls named in the list, so it stands after the whole sequencer group. Bin
    // button 0 is wired through this call, while bin button 1 gets its own connection below.
    m_sequencer = kx::connectCommandListControls(
        this, m_cmdList, this, {m_cmdBin[0], m_cmdBreakpoint, m_cmdLogWait, m_txtWaitms, m_cmbFileSpec, m_cmdCtrlRun});

    // A drop only announces the new pairing: the signal carries the dropped control and the signal
    // number of the box. The text in the box stays as it was until SetTargetControlI2C is called.
    m_pinDragDrop = kx::ControlDragDrop(
        {}, [this](QWidget *box, QObject *source) { emit NewTargetControlDropped(source, kx::ctrlIndex(box)); });
    m_pinDragDrop.takeHeldControl();
    // Dropping a pin box on a bin button removes that pin's target.
    m_binDragDrop = kx::ControlDragDrop({}, [this](QWidget *, QObject *source) {
        if (source->objectName().compare(QLatin1String("txtI2CSignals"), Qt::CaseInsensitive) == 0)
            emit NewTargetControlDropped(nullptr, kx::ctrlIndex(source));
    });
    connect(m_cmdBin[1], &QPushButton::clicked, this, [this] { m_logList->clear(); });

    // The speed itself is not passed along. The panel asks the owner to select the USB HID target,
    // and the text stays available through speedText.
    connect(m_cmdSetSpeed, &QPushButton::clicked, this, [this] {
        if (m_owner)
            m_owner->I2Ctarget(i2ctarget_USBHID);
    });
    // editingFinished also fires when the field loses focus, not only on Enter. The visibility
    // test keeps a field that ShowTarget has hidden from switching the target back to USB HID.
    connect(m_txtUSBI2CSpeed, &QLineEdit::editingFinished, this, [this] {
        if (m_owner && m_txtUSBI2CSpeed->isVisible())
            m_owner->I2Ctarget(i2ctarget_USBHID);
    });
    // The box shows the port that is open; its settings file keeps the port the
    // user picked or the file named, which the master opens at the next start.
    kx::keepChoice(m_cmbPort);
    // The pick is stored as the kept choice before the port is opened, then corrected from what
    // the box shows afterwards. activated fires for user picks only, so showComPort can move the
    // box without opening a port again.
    connect(m_cmbPort, &QComboBox::activated, this, [this](int index) {
        const int picked = m_cmbPort->itemData(index).toInt();
        kx::setKeptChoice(m_cmbPort, m_cmbPort->itemText(index));
        if (!m_owner)
            return;
        // SetComPort or the message box may let other events run, and the panel could be destroyed
        // meanwhile. The guarded pointer turns null in that case, and the code after the catch is
        // skipped.
        const QPointer<frmI2C> self(this);
        try {
            m_owner->SetComPort(picked);
        } catch (const kx::Error &e) {
            kx::prompter().msgBox(e.text());
        }
        // A port that another client of the program (the LIN master) holds is
        // not the choice: the box shows "None", and the port stays that client's.
        if (self)
            chooseComPort(kx::SerialPortChoices::kept(picked, m_cmbPort->currentData().toInt()));
    });
    connect(m_cmbBaudrate, &QComboBox::activated, this, [this](int index) {
        if (!m_owner)
            return;
        try {
            m_owner->SetBaudrate(index);
        } catch (const kx::Error &e) {
            kx::prompter().msgBox(e.text());
        }
    });
}

// Fills the four menus that buildControls created. It needs m_cmdList to exist, and it sets the
// starting marks that Init reads later.
void frmI2C::buildMenus(QMenu *file, QMenu *edit, QMenu *options, QMenu *help) {
    auto *query = kx::named(file->addAction(QStringLiteral("Query Listener")), "mnuQueryListener");
    connect(query, &QAction::triggered, this, [this] { emit QueryListener(); });
    file->addSeparator();
    kx::addCommandListMenus(this, file, edit, m_cmdList,
                            {QStringLiteral("mnuI2C_"), QStringLiteral("Load log or command file"),
                             QStringLiteral("Save log")},
                            [this] { emit UnloadRequest(); });

    QMenu *target = options->addMenu(kI2C + QStringLiteral(" Target"));
    static const char *captions[] = {"External Callback", "COM", "USB EXE", "USB"};
    for (int i = 0; i < 4; ++i) {
        m_mnuOptions[i] = kx::named(target->addAction(QString::fromLatin1(captions[i])), "mnu_Options", i);
        m_mnuOptions[i]->setCheckable(true);
        // Qt toggles a checkable action before it emits triggered. Undoing that lets
        // mnu_Options_Click see the state from before the click: if entry 3 was off, Qt turns it
        // on, this line turns it off again, and the request goes out as (3, true).
        connect(m_mnuOptions[i], &QAction::triggered, this, [this, i] {
            // The menu toggled the mark already; the click handler decides the marks.
            m_mnuOptions[i]->setChecked(!m_mnuOptions[i]->isChecked());
            mnu_Options_Click(i);
        });
    }
    // COM is the target in effect when no settings are loaded, because Init takes the first marked
    // entry from 1 to 3.
    m_mnuOptions[1]->setChecked(true);
    m_mnuOptions[2]->setVisible(false);

    QMenu *mode = options->addMenu(QStringLiteral("GUI Mode"));
    const kx::GuiModeMenu gui =
        kx::addGuiModeMenu(this, mode, QStringLiteral("mnuGUI_"), [this](bool pro) { setGuiMode(pro); });
    m_mnuGUIEasy = gui.easy;
    m_mnuGUIPro = gui.pro;

    m_mnuHelp = help;
    auto *about = kx::named(help->addAction(QStringLiteral("About")), "mnuAbout");
    connect(about, &QAction::triggered, this, [] { UtiLib::ShowAboutBox(about_I2C); });
    auto *guide = kx::named(help->addAction(QStringLiteral("User's guide")), "mnuUsersGuide");
    guide->setVisible(false);
    // A menu's entry in the menu bar is its menuAction, so hiding that action removes the whole
    // Help menu from the bar.
    help->menuAction()->setVisible(false);
}

// ---- Called by the master ----------------------------------------------------------

void frmI2C::Init(clsI2C *Owner, bool LoadSettings) {
    // Attaches the owner first, so that it is in place for anything loading the settings sets off.
    // The steps then run in a fixed order: load the settings, select the target from the menu
    // marks, adjust the window for Pro. Loading and selecting have separate try blocks, so a
    // failed load still leaves a target selected.
    m_owner = Owner;
    try {
        clsSaveLoadSettings &settings = kx::panelSettings(this, m_objSaveLoad);
        if (LoadSettings) {
            settings.DefaultLoadForm();
            // The list comes back after the text: stored with Enter, a frame is in it.
            showPatternColour();
        }
    } catch (const kx::Error &) {
        // Set-up goes on statement by statement.
    }
    // Entry 0 is the fallback when none of 1 to 3 is marked; when several are marked, the lowest
    // wins. With the marks set by buildMenus alone, the loop stops at 1 and the owner is asked for
    // target 1.
    int first = 0;
    for (int i = 1; i < 4; ++i) {
        if (m_mnuOptions[i]->isChecked()) {
            first = i;
            break;
        }
    }
    try {
        if (m_owner)
            m_owner->I2Ctarget(first);
    } catch (const kx::Error &) {
        // Set-up goes on statement by statement.
    }
    // Checks the menu mark, which loaded settings may have changed without setGuiMode having run.
    // Title and sequencer row are therefore brought into line here.
    if (m_mnuGUIPro->isChecked()) {
        setWindowTitle(kI2C + QStringLiteral(" master (Pro)"));
        // The settings file keeps the Visible of only some of the sequencer's
        // row, so a panel left in Pro shows the whole row here.
        for (QWidget *w : std::initializer_list<QWidget *>{m_cmdCtrlRun, m_chkSingleStep, m_cmdBreakpoint,
                                                           m_cmdLogWait, m_txtWaitms, m_lblWaitms})
            w->show();
    }
}

// Only drops the pointer; the panel lives on. Each use of m_owner is behind a null test, so a
// click after this does nothing on the bus. New handlers must make the same test.
void frmI2C::Destroy() { m_owner = nullptr; }

void frmI2C::logentry(const QString &Direction, const QString &Description) {
    try {
        m_cmdList->logEntry(Direction, Description);
    } catch (const kx::Error &) {
        // A line that cannot be added is missing from the list; the frame goes on.
    }
}

int frmI2C::CurrentLine() const { return m_cmdList->currentLine(); }

void frmI2C::InsertWaitms(qint32 WaitMs) { m_cmdList->insertWaitms(WaitMs); }

void frmI2C::AddFileSpec(const QString &FileSpec) { kx::enterRecentFile(m_cmbFileSpec, FileSpec); }

// Sends a recorded frame again through the owner. The result is dropped, so the box for received
// bytes does not change, and errors pass on to the caller. The count is narrowed to 16 bits, so it
// has to lie between -32768 and 32767.
void frmI2C::replayFrame(const kx::ReplayFrame &frame) {
    if (m_owner)
        m_owner->FrameTransferStr(frame.frame, qint16(frame.bytesToReceive), frame.description);
}

// Passes a wait from the sequencer on as the Log signal; nothing is written to the list here.
void frmI2C::recordWait(const QString &tag, const QString &text) { emit Log(tag, text); }

bool frmI2C::singleStep() const { return m_chkSingleStep->isChecked(); }

QStringList frmI2C::logLines() const { return m_cmdList->lines(); }

// Shows a value that is already in force. The order matters: setText fires textChanged, which
// marks the field as unconfirmed, and the next call takes that mark away. An index outside 0 to 2
// is ignored, so the checkbox with index 3 is not set this way.
void frmI2C::Settings(int Index, const QVariant &Value) {
    if (Index < 0 || Index > 2)
        return;
    m_txtSettings[Index]->setText(Value.toString());
    kx::showUnconfirmed(m_txtSettings[Index], false);
}

// Shows a line level: any value other than 0 checks the box. Signal numbers outside 1 to 4 are
// ignored.
void frmI2C::DisplayI2CValue(int signal, int value) {
    if (signal >= 1 && signal <= 4)
        m_chkI2CSignals[signal]->setChecked(value != 0);
}

// An invalid variant counts as off. setChecked does not emit triggered, so showing the options
// does not run mnu_Options_Click and no request goes back.
void frmI2C::DisplayOptions(const std::array<QVariant, 4> &options) {
    for (int i = 0; i < 4; ++i)
        m_mnuOptions[i]->setChecked(options[i].isValid() && options[i].toBool());
}

// Describes the target in the pin box as window title, slash, control. A checkbox is named by its
// caption, another control by its Tag, or by its tooltip when the Tag is empty. A checkbox "CTS"
// in a window titled "Port" gives "Port/CTS"; without a window the part before the slash is empty.
// A null control shows "Unknown target". The control itself is not kept.
void frmI2C::SetTargetControlI2C(QObject *Ctrl, int signal) {
    if (signal < 1 || signal > 4)
        return;
    QString text;
    if (!Ctrl) {
        text = QStringLiteral("Unknown target");
    } else {
        QWidget *form = kx::formOf(Ctrl);
        const QString caption = form ? form->windowTitle() : QString();
        const auto kind = kx::ctrlKind(Ctrl);
        const QString tag = Ctrl->property("Tag").toString();
        if (kind == kx::CtrlKind::CheckBox)
            text = caption + QLatin1Char('/') + kx::getCtrlProperty(Ctrl, QStringLiteral("Caption")).toString();
        else if (!tag.isEmpty())
            text = caption + QLatin1Char('/') + tag;
        else
            text = caption + QLatin1Char('/') + Ctrl->property("toolTip").toString();
    }
    m_txtI2CSignals[signal]->setText(text);
}

// Remembers the target and shows the USB speed group for anything but COM. showComSettings sets
// the visibility of the same group, so whichever of the two is called last decides.
void frmI2C::ShowTarget(int target) {
    m_panelTarget = target;
    m_frRizIra->setVisible(target != i2ctarget_com);
    m_txtUSBI2CSpeed->setVisible(target != i2ctarget_com);
}

// The index is not checked here or in the setter below; callers must keep it within 0 to 3.
bool frmI2C::targetMenuChecked(int index) const { return m_mnuOptions[index]->isChecked(); }
void frmI2C::setTargetMenuChecked(int index, bool on) { m_mnuOptions[index]->setChecked(on); }

// Covers the buttons for single conditions and bits, 0 to 5, along with their frames. The byte
// buttons 6 and 7 and the frame button 8 stay usable.
void frmI2C::setBusControlsEnabled(bool on) {
    for (int i = 0; i <= 5; ++i)
        m_cmdI2C[i]->setEnabled(on);
    m_frBit->setEnabled(on);
    m_frCtrl->setEnabled(on);
}

void frmI2C::showComSettings(bool on) {
    m_frCom->setVisible(on);
    m_frRizIra->setVisible(!on);
}

// Moves the box to the open port and leaves the kept choice alone. A port number that is not in
// the list changes nothing.
void frmI2C::showComPort(int port) {
    const int entry = m_cmbPort->findData(port);
    if (entry >= 0)
        m_cmbPort->setCurrentIndex(entry);
}

// Reads the kept choice, which can differ from the entry on display. The text is matched without
// regard to case, and a text that fits no entry gives 0, the number of "None".
int frmI2C::chosenComPort() const {
    const int entry = m_cmbPort->findText(kx::keptChoice(m_cmbPort), Qt::MatchFixedString);
    return entry >= 0 ? m_cmbPort->itemData(entry).toInt() : 0;
}

// The counterpart of chosenComPort: stores the entry's text as the kept choice without moving the
// box. A port that is not in the list is stored as "None", entry 0.
void frmI2C::chooseComPort(int port) {
    const int entry = m_cmbPort->findData(port);
    kx::setKeptChoice(m_cmbPort, m_cmbPort->itemText(entry >= 0 ? entry : 0));
}

QString frmI2C::speedText() const { return m_txtUSBI2CSpeed->text(); }
// setText does not emit editingFinished, so a speed set from code does not select the USB target
// again.
void frmI2C::setSpeedText(const QString &text) { m_txtUSBI2CSpeed->setText(text); }
void frmI2C::showPatternToSend(const QString &text) {
    // The committed text must be in place before setEditText, whose change signal runs
    // showPatternColour and compares against it. The explicit call at the end is needed when the
    // text is the same as before, since then no signal comes.
    m_committedFrame = text;
    m_cmbPatternToSend->setEditText(text);
    showPatternColour();
}

// A frame counts as kept if it equals the last committed text or stands in the history. The
// history lookup ignores case: with "A0 01" in the list, a typed "a0 01" is not marked. The
// comparison with the committed text is exact.
void frmI2C::showPatternColour() {
    const QString text = m_cmbPatternToSend->currentText();
    const bool kept = text == m_committedFrame || m_cmbPatternToSend->findText(text, Qt::MatchFixedString) >= 0;
    kx::showUnconfirmed(m_cmbPatternToSend, !kept);
}
void frmI2C::showPatternReceived(const QString &text) { m_txtPatternReceived->setText(text); }
void frmI2C::setLogFrameOnlyBox(bool on) {
    // Blocks the checkbox's signals while its state is shown, so nothing connected to it takes
    // this for a change.
    const QSignalBlocker block(m_chkSettings3);
    m_chkSettings3->setChecked(on);
}

// The request goes out first, while the old marks still stand, and carries the opposite of the
// entry's present mark. After that the marks are cleared and set anew, and the owner switches
// target last. Callers other than the menu must leave the mark untouched before calling.
void frmI2C::mnu_Options_Click(int Index) {
    if (Index < 0 || Index > 3)
        return;
    emit OptionChangeRequest(Index, !m_mnuOptions[Index]->isChecked());
    for (QAction *a : m_mnuOptions)
        a->setChecked(false);
    m_mnuOptions[Index]->setChecked(true);
    if (m_owner)
        m_owner->I2Ctarget(Index);
    m_mnuOptions[2]->setChecked(false);
}

// Switches the whole panel between Easy and Pro: marks, title, visibility, then size. The resize
// has to come last because it depends on which widgets are visible.
void frmI2C::setGuiMode(bool pro) {
    m_mnuGUIEasy->setChecked(!pro);
    m_mnuGUIPro->setChecked(pro);
    setWindowTitle(kI2C + (pro ? QStringLiteral(" Master (Pro)") : QStringLiteral(" Master (Easy)")));
    // Each widget's own flag is set, since showing a frame does not show a child that was hidden
    // explicitly. The byte group is not in the list; it was never hidden itself and follows its
    // parent m_frControls.
    QList<QWidget *> shown{m_frSettings, m_frControls, m_chkSettings3, m_frCtrl, m_frBit, m_frTransfer,
                           m_cmbPatternToSend, m_txtBytesToRead, m_txtPatternReceived, m_cmdI2C[8],
                           m_cmdBreakpoint, m_cmdLogWait, m_cmdCtrlRun, m_chkSingleStep, m_txtWaitms, m_lblWaitms};
    for (QLabel *l : m_lblSettings)
        shown << l;
    for (int i = 0; i < 3; ++i)
        shown << m_txtSettings[i];
    for (int i = 0; i <= 5; ++i)
        shown << m_cmdI2C[i];
    for (QLabel *l : m_transferLabels)
        shown << l;
    for (QWidget *w : shown)
        w->setVisible(pro);
    kx::resizeToLayout(this);
}

bool frmI2C::isProMode() const { return m_mnuGUIPro->isChecked(); }

// Leaves the caller's control reference as it is. GenericMeterReadout does likewise and returns an
// invalid QVariant, which stands for no reading.
void frmI2C::SetGeneratedValue(QObject *&TargetControl, const QVariant &) {
    // Offered for instrument devices; the panel has nothing to generate into.
    Q_UNUSED(TargetControl);
}

QVariant frmI2C::GenericMeterReadout(QObject *&SourceControl) {
    Q_UNUSED(SourceControl);
    return QVariant();
}

// ---- User actions ----------------------------------------------------------------------

void frmI2C::onBusButton(int index) {
    if (!m_owner)
        return;
    // Lives until the method returns, so it spans the bus call as well as the error message in the
    // catch.
    const kx::UserAction action;
    try {
        switch (index) {
        case 0: m_owner->InitCond(); break;
        case 1: m_owner->StartCond(); break;
        case 2: m_owner->StopCond(); break;
        case 3: m_owner->I2CBitWrite(bit_Set); break;
        case 4: m_owner->I2CBitWrite(bit_Reset); break;
        case 5: m_owner->I2CBitRead(); break;
        case 6: {
            // Only a byte the user wrote goes out: "ZZ" or "0x5A" is no 00.
            qint64 v = 0;
            // A refused text gets its own message and nothing is sent. Accepted text is read as
            // hex, so "5A" sends 90.
            if (!UtiLib::ReadHexNumber(m_txtByteToSend->text(), std::numeric_limits<qint64>::max(), &v)) {
                kx::prompter().msgBox(UtiLib::HexByteRefusal(QStringLiteral("Byte to send"), m_txtByteToSend->text()),
                                      kx::vbOKOnly);
                break;
            }
            // Checked before the cast, which would silently keep only the low eight bits: "1FF" is
            // 511 and would go out as FF. The error raised here is shown by the catch below.
            if (v > 255)
                kx::Error::raise(kx::errOverflow, QStringLiteral("frmI2C"));
            quint8 b = quint8(v);
            m_owner->WriteByte(b);
            break;
        }
        case 7: {
            // A read that fails leaves no byte behind that looks read.
            m_txtReceivedByte->clear();
            const quint8 b = m_owner->ReadByte(m_chkAcknowledge->isChecked() ? bit_Set : bit_Reset);
            // Hex without a leading zero: 10 appears as "A", 255 as "FF".
            m_txtReceivedByte->setText(QString::number(b, 16).toUpper());
            break;
        }
        case 8: {
            // Rounds to the nearest whole number, with halves going to the even one: 2.5 gives 2
            // and 3.5 gives 4. The range test must precede the cast to qint16, where 40000 would
            // turn into -25536.
            const double n = kx::roundHalfEven(UtiLib::XValEng(m_txtBytesToRead->text()));
            if (n < -32768 || n > 32767)
                kx::Error::raise(kx::errOverflow, QStringLiteral("frmI2C"));
            // Takes the text as it stands in the edit line, whether or not Enter has committed it,
            // and does not add it to the history.
            m_txtPatternReceived->setText(
                m_owner->FrameTransferStr(m_cmbPatternToSend->currentText(), qint16(n), QString()));
            break;
        }
        default: break;
        }
    } catch (const kx::Error &e) {
        // A port that is not open is told once per click, as a frame tells it,
        // and not after its device going has been told.
        if (e.number() == kx::comPortNotOpen)
            kx::showPortNotOpen(windowTitle());
        else
            kx::prompter().msgBox(QStringLiteral("%1:%2").arg(e.number()).arg(e.description()));
    }
}

void frmI2C::onSettingsKey(int index, QKeyEvent *key) {
    // The signal's receivers may open a dialog or let events run, and another key could then
    // arrive here. The flag drops such nested calls, and the rollback object resets it on each way
    // out, exceptions included.
    if (m_keyGuard)
        return;
    const QScopedValueRollback<bool> guard(m_keyGuard, true);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // The variable is read again after the signal, so the field shows whatever it holds by
        // then.
        QVariant value = m_txtSettings[index]->text();
        emit SettingChangeRequest(index, value);
        kx::showUnconfirmed(m_txtSettings[index], false);
        // Without the blocker, writing the text back could fire textChanged and mark the field,
        // just confirmed, as unconfirmed.
        const QSignalBlocker block(m_txtSettings[index]);
        m_txtSettings[index]->setText(value.toString());
    }
}

// Returns true when the key is used up. Enter is, which keeps the combo box's own Enter handling
// from running as well; Backspace returns false, so the edit line still deletes a character.
bool frmI2C::onPatternKey(QKeyEvent *key) {
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // Enter keeps the frame in the history and selects no entry: it is
        // no pick, and a Backspace after it edits the text alone.
        const QString text = m_cmbPatternToSend->currentText();
        bool present = false;
        // Duplicates are found without regard to case, so "a0" is not added beside "A0". An empty
        // text is not added either, though it does become the committed frame.
        for (int i = 0; i < m_cmbPatternToSend->count(); ++i)
            present = present || m_cmbPatternToSend->itemText(i).compare(text, Qt::CaseInsensitive) == 0;
        if (!present && !text.isEmpty())
            m_cmbPatternToSend->addItem(text);
        m_committedFrame = text;
        m_cmbPatternToSend->setEditText(text);
        // Qt makes the first item added to an empty combo box the current one, so the selection
        // has to be cleared after addItem.
        kx::setCtrlProperty(m_cmbPatternToSend, QStringLiteral("ListIndex"), -1);
        showPatternColour();
        return true;
    }
    if (key->key() == Qt::Key_Backspace) {
        // The entry picked from the list, not one the user typed over since.
        const int selected = kx::selectedEntry(m_cmbPatternToSend);
        if (selected >= 0) {
            // Removing the entry must not replace the text being edited.
            QLineEdit *edit = m_cmbPatternToSend->lineEdit();
            // Text and cursor are saved because removing the current entry changes the edit line,
            // and setText moves the cursor to the end. Say "B1" is picked and Backspace pressed:
            // the entry goes, "B1" is put back, and the key itself then shortens it to "B".
            const QString text = edit->text();
            const int cursor = edit->cursorPosition();
            // Silences editTextChanged during the exchange of texts. The colour is therefore
            // updated by hand afterwards, when the list no longer holds the entry.
            const QSignalBlocker block(m_cmbPatternToSend);
            m_cmbPatternToSend->removeItem(selected);
            m_cmbPatternToSend->setCurrentIndex(-1);
            edit->setText(text);
            edit->setCursorPosition(cursor);
            showPatternColour();
        }
    }
    return false;
}

// Requests the change under index 3, next to the text settings 0 to 2, then switches the column
// header. Clearing the list keeps lines logged before the change from standing among those logged
// after it.
void frmI2C::onLogFrameOnlyClicked() {
    QVariant value = m_chkSettings3->isChecked();
    emit SettingChangeRequest(3, value);
    m_lblHeader->setText(m_chkSettings3->isChecked() ? QStringLiteral("Dir Adr Data") : QStringLiteral("SDA SCL Operation"));
    m_cmdList->clearList();
}

// source() is null for a drag that starts in another application, and the cast lets only widgets
// through, so such drags are not held.
void frmI2C::dragEnterEvent(QDragEnterEvent *event) {
    // A control dragged over the window is kept in the library-wide holder, so a
    // drop field can take it even when the drop itself lands elsewhere.
    if (auto *source = qobject_cast<QWidget *>(event->source()))
        kx::ControlDragDrop::holdDragged(source);
    QWidget::dragEnterEvent(event);
}

// Sees events before the watched widgets do; returning true stops an event there. Pin boxes and
// bin buttons are settled by their drag helpers first, so the key handling below concerns only the
// setting fields and the frame list.
bool frmI2C::eventFilter(QObject *watched, QEvent *event) {
    // A pin box takes a control of another window and can itself be dragged
    // onto a bin button to remove its target.
    for (int i = 1; i <= 4; ++i) {
        if (watched == m_txtI2CSignals[i])
            return m_pinDragDrop.handle(m_txtI2CSignals[i], event) || QWidget::eventFilter(watched, event);
    }
    for (QPushButton *bin : m_cmdBin) {
        if (watched == bin)
            return m_binDragDrop.handle(bin, event, false) || QWidget::eventFilter(watched, event);
    }
    if ((watched == m_txtByteToSend || watched == m_txtReceivedByte) &&
        (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)) {
        // Moves the focus to the field under the dragged item. Returning false lets the line edit
        // go on to handle the drag itself.
        static_cast<QWidget *>(watched)->setFocus();
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        for (int i = 0; i < 3; ++i) {
            if (watched == m_txtSettings[i]) {
                onSettingsKey(i, key);
                // The line edit still receives the key, so typing and its own Enter handling work
                // as usual.
                return false;
            }
        }
        if ((watched == m_cmbPatternToSend || watched == m_cmbPatternToSend->lineEdit()) && onPatternKey(key))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The first show takes the size of the areas shown then; later ones keep the
// size the user gave.
void frmI2C::setVisible(bool visible) {
    // Sizes the window before the base class shows it. m_sized is shared with showEvent, so
    // whichever path comes first does the work.
    if (visible)
        kx::sizeOnFirstShow(this, m_sized);
    I2CPanel::setVisible(visible);
}

void frmI2C::showEvent(QShowEvent *event) {
    I2CPanel::showEvent(event);
    // Covers a show that comes through a parent window, which does not pass through setVisible.
    // Spontaneous events come from the window system, for instance on restoring a minimised
    // window, and must not alter the size.
    if (!event->spontaneous())
        kx::sizeOnFirstShow(this, m_sized);
}

bool frmI2C::event(QEvent *event) {
    // Activation only brings the window to the front; the target stays as chosen.
    if (event->type() == QEvent::WindowActivate)
        raise();
    return QWidget::event(event);
}

void frmI2C::closeEvent(QCloseEvent *event) {
    // The owner decides: the panel only hides and asks.
    event->ignore();
    hide();
    emit UnloadRequest();
}

void frmI2C::saveSettings() {
    try {
        kx::panelSettings(this, m_objSaveLoad).DefaultSaveForm();
    } catch (const kx::Error &) {
        // The master's Hide ignores errors.
    }
}

// The order matters. The command list and the file box are emptied first, so the settings are
// saved from a panel without them, and the save comes before its helper object is deleted.
// Deleting is harmless if that pointer is null.
void frmI2C::unload() {
    m_cmdList->clearList();
    kx::setListText(m_cmbFileSpec, QString());
    saveSettings();
    delete m_objSaveLoad.data();
    UsbHid::CloseHidHandles();
}
