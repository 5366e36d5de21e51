/*
 * Builds the window through which a user opens the RizIra box over USB HID, reads its status,
 * picks its channel and sets its bus speeds. The constructor makes the controls and ends by wiring
 * them, so the handlers can rely on every pointer. Picking "USB" looks for the device, fills the
 * status boxes, hooks device-change notices and enables the other frames; any other pick closes
 * the HID handles and disables them. The channel and speed handlers then pass text and numbers
 * straight to UsbHid. The free functions at the end let callers work with the window as a plain
 * QWidget.
 */
#include "ports/rizira/frmSetRizIra.h"
#include "clsRizIra.h"
#include "ports/rizira/RizIraSetupWindow.h"

#include "core/runtime/UtiLib.h"
#include "kxCtrlProps.h"
#include "kxControls.h"
#include "kxPrompter.h"
#include "core/runtime/kxVariant.h"
#include "ports/hid/UsbHid.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The object name identifies the control, while the caption is only what the user sees; the parent
// owns the label.
QLabel *label(const QString &name, const QString &caption, QWidget *parent) {
    auto *l = new QLabel(caption, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

frmSetRizIra::frmSetRizIra(QWidget *parent) : QWidget(parent) {
    kx::markForm(this, QStringLiteral("frmSetRizIra"));
    kx::registerLibraryForm(this);
    setWindowTitle(QStringLiteral("Set RizIra (HID)"));
    auto *top = new QVBoxLayout(this);

    // Port frame.
    auto *frmPort = new QGroupBox(QStringLiteral("Set RizIra Port"), this);
    frmPort->setObjectName(QStringLiteral("frmSetRizIraHID"));
    auto *portLay = new QHBoxLayout(frmPort);
    portLay->addWidget(label(QStringLiteral("Label1"), QStringLiteral("Set RizIra Port"), frmPort));
    m_port = new QComboBox(frmPort);
    m_port->setObjectName(QStringLiteral("cmbSetRizIraPort"));
    // The box object writes "NONE", which is no item, so the box takes free text.
    kx::makeEditable(m_port);
    kx::selectOnlyByPick(m_port);
    m_port->addItems({QStringLiteral("None"), QStringLiteral("USB")});
    m_port->setCurrentIndex(0);
    portLay->addWidget(m_port);
    top->addWidget(frmPort);

    // Status frame.
    m_frmStatus = new QGroupBox(QStringLiteral("Get Status RizIra"), this);
    m_frmStatus->setObjectName(QStringLiteral("frmGetStatusRizIra"));
    auto *stLay = new QGridLayout(m_frmStatus);
    auto *cmdStatus = new QPushButton(QStringLiteral("Get Status"), m_frmStatus);
    cmdStatus->setObjectName(QStringLiteral("cmdGetStatusRizIra"));
    stLay->addWidget(cmdStatus, 0, 0, 1, 3);
    const QStringList labels = {QStringLiteral("Version"), QStringLiteral("Status"), QStringLiteral("LIN Rate"),
                                QStringLiteral("I2C Speed"), QStringLiteral("Baud"), QStringLiteral("bps")};
    QList<QLabel *> lbl;
    // Builds six label and box pairs, named Label2 to Label7 (i = 0 gives "Label2"). The boxes all
    // share the name txtStatus, so only the control index tells them apart.
    for (int i = 0; i < 6; ++i) {
        lbl.append(label(QStringLiteral("Label%1").arg(i + 2), labels.at(i), m_frmStatus));
        m_status[i] = new QLineEdit(m_frmStatus);
        m_status[i]->setObjectName(QStringLiteral("txtStatus"));
        kx::setCtrlIndex(m_status[i], i);
        // Disabled on its own account and left out of m_boxControls, so a box stays read-only even
        // when its frame is enabled.
        m_status[i]->setEnabled(false);
    }
    // From here label and box indexes part: boxes 2 and 3 sit under Status with no caption, "LIN
    // Rate" (label 2) goes with box 4 and "I2C Speed" (label 3) with box 5. Labels 4 and 5 are the
    // units to their right.
    stLay->addWidget(lbl[0], 1, 0);
    stLay->addWidget(m_status[0], 1, 1);
    stLay->addWidget(lbl[1], 2, 0);
    stLay->addWidget(m_status[1], 2, 1);
    stLay->addWidget(m_status[2], 3, 1);
    stLay->addWidget(m_status[3], 4, 1);
    stLay->addWidget(lbl[2], 5, 0);
    stLay->addWidget(m_status[4], 5, 1);
    stLay->addWidget(lbl[4], 5, 2);
    stLay->addWidget(lbl[3], 6, 0);
    stLay->addWidget(m_status[5], 6, 1);
    stLay->addWidget(lbl[5], 6, 2);
    top->addWidget(m_frmStatus);

    // Channel frame.
    m_frmChannel = new QGroupBox(QStringLiteral("Select Channel"), this);
    m_frmChannel->setObjectName(QStringLiteral("frmSelectChannel"));
    auto *chLay = new QHBoxLayout(m_frmChannel);
    const QStringList chNames = {QStringLiteral("LIN"), QStringLiteral("I2C")};
    for (int i = 0; i < 2; ++i) {
        m_opt[i] = new QRadioButton(chNames.at(i), m_frmChannel);
        m_opt[i]->setObjectName(QStringLiteral("optChannel"));
        kx::setCtrlIndex(m_opt[i], i);
        chLay->addWidget(m_opt[i]);
    }
    // Radio buttons with one parent exclude each other, so with this start value one of the two is
    // checked from the beginning, as onSelectChannel expects.
    m_opt[0]->setChecked(true);
    auto *cmdSel = new QPushButton(QStringLiteral("Select Channel"), m_frmChannel);
    cmdSel->setObjectName(QStringLiteral("cmdSelectChannel"));
    chLay->addWidget(cmdSel);
    top->addWidget(m_frmChannel);

    // Speed frame.
    m_frmSpeed = new QGroupBox(QStringLiteral("Set Baudrate/Speed"), this);
    m_frmSpeed->setObjectName(QStringLiteral("frmSetBaudSpeed"));
    auto *spLay = new QGridLayout(m_frmSpeed);
    auto *l8 = label(QStringLiteral("Label8"), QStringLiteral("LIN Baudrate"), m_frmSpeed);
    auto *l9 = label(QStringLiteral("Label9"), QStringLiteral("I2C Speed"), m_frmSpeed);
    m_linRate = new QLineEdit(m_frmSpeed);
    m_linRate->setObjectName(QStringLiteral("txtSetLinRate"));
    m_i2cSpeed = new QLineEdit(m_frmSpeed);
    m_i2cSpeed->setObjectName(QStringLiteral("txtSetI2CSpeed"));
    QPushButton *cmdSpeed[2];
    const QStringList spCaptions = {QStringLiteral("Set LIN Rate"), QStringLiteral("Set I2C Speed")};
    // The index is the same one onSetSpeed takes: 0 for the LIN rate, 1 for the I2C speed. Both
    // buttons share one object name.
    for (int i = 0; i < 2; ++i) {
        cmdSpeed[i] = new QPushButton(spCaptions.at(i), m_frmSpeed);
        cmdSpeed[i]->setObjectName(QStringLiteral("cmdSetSpeed"));
        kx::setCtrlIndex(cmdSpeed[i], i);
    }
    spLay->addWidget(l8, 0, 0);
    spLay->addWidget(m_linRate, 0, 1);
    spLay->addWidget(cmdSpeed[0], 0, 2);
    spLay->addWidget(l9, 1, 0);
    spLay->addWidget(m_i2cSpeed, 1, 1);
    spLay->addWidget(cmdSpeed[1], 1, 2);
    top->addWidget(m_frmSpeed);

    // All that enableBoxFrames switches together. A control added to these frames needs an entry
    // here only if it must be disabled by itself, since a disabled frame already blocks its
    // children.
    m_boxControls = {m_frmStatus, m_frmChannel, m_frmSpeed, cmdStatus};
    for (QLabel *l : lbl)
        m_boxControls.append(l);
    m_boxControls << l8 << l9 << m_opt[0] << m_opt[1] << cmdSel << m_linRate << m_i2cSpeed << cmdSpeed[0]
                  << cmdSpeed[1];
    enableBoxFrames(false);
    cmdStatus->setEnabled(true);  // enabled inside its disabled frame, as shipped

    // Wired last, after the entries were added and the first one selected, so building the window
    // does not run onPortSelected.
    kx::connectClick(m_port, this, [this] { onPortSelected(); });
    connect(cmdStatus, &QPushButton::clicked, this, [this] { onGetStatus(); });
    connect(cmdSel, &QPushButton::clicked, this, [this] { onSelectChannel(); });
    connect(cmdSpeed[0], &QPushButton::clicked, this, [this] { onSetSpeed(0); });
    connect(cmdSpeed[1], &QPushButton::clicked, this, [this] { onSetSpeed(1); });
}

// Unhooks only when this window is the hooked one, so that notices are not sent to a destroyed
// window and another window's hook is left alone.
frmSetRizIra::~frmSetRizIra() {
    if (UsbHid::HookedWindow() == this)
        UsbHid::UnhookDeviceChange();
}

void frmSetRizIra::closeEvent(QCloseEvent *event) {
    // Ignoring the event stops Qt from carrying out the close itself; hiding keeps the fields and
    // the selection for the next showing.
    event->ignore();
    hide();
}

void frmSetRizIra::setPortText(const QString &text) { kx::setListText(m_port, text); }

// An index outside 0 to 5 is silently ignored.
void frmSetRizIra::setStatusText(int index, const QString &text) {
    if (index >= 0 && index < 6)
        m_status[index]->setText(text);
}

// An index outside 0 to 5 gives an empty string.
QString frmSetRizIra::statusText(int index) const {
    return index >= 0 && index < 6 ? m_status[index]->text() : QString();
}

void frmSetRizIra::enableBoxFrames(bool on) {
    for (QWidget *w : m_boxControls)
        w->setEnabled(on);
}

void frmSetRizIra::onPortSelected() {
    // Reads the entry at the current index, not the edit text. With no entry selected the index is
    // -1 and the text is empty, which is handled like "None".
    const QString picked = m_port->itemText(m_port->currentIndex());
    bool found = false;
    if (picked == QLatin1String("USB")) {
        found = UsbHid::FindRizIraDevice();
        if (!found) {
            kx::prompter().msgBox(QStringLiteral("Rizira is not responding! Check if RizIra is connected. If "
                                                 "necessary, reconnect the device."),
                                  kx::vbOKOnly, QStringLiteral("RizIra not responding!"));
            // The nested run closes the handles and disables the frames; this run then does both
            // again below, because found is still false.
            kx::selectEntry(m_port, 0);  // runs this handler again for "None"
            UsbHid::UnhookDeviceChange();
        } else {
            // Reads the status before the hook is set. Texts beyond the sixth are dropped, and a
            // shorter list leaves the remaining boxes as they were.
            const QStringList texts = UsbHid::HidGetStatus();
            for (int i = 0; i < texts.size() && i < 6; ++i)
                m_status[i]->setText(texts.at(i));
            UsbHid::HookDeviceChange(this);
        }
    }
    // Reached for "None", for free text and for a failed search, so the handles stay open only
    // after a device was found.
    if (!found)
        UsbHid::CloseHidHandles();
    enableBoxFrames(found);
}

void frmSetRizIra::onGetStatus() {
    const QStringList texts = UsbHid::HidGetStatus();
    for (int i = 0; i < texts.size() && i < 6; ++i)
        m_status[i]->setText(texts.at(i));
}

void frmSetRizIra::onSelectChannel() {
    // One button decides for both: whenever LIN is not checked, I2C is sent.
    UsbHid::HidSelectChannel(m_opt[0]->isChecked() ? QStringLiteral("LIN Selected") : QStringLiteral("I2C Selected"));
}

void frmSetRizIra::onSetSpeed(int index) {
    const QString text = index == 0 ? m_linRate->text() : m_i2cSpeed->text();
    // The limits are tested before the cast, because converting a double that does not fit into
    // qint32 is undefined in C++. A reading of 3000000000 becomes 2147483647, and 2.5 becomes 2
    // because halves go to the even neighbour. The lowest value is written as a subtraction since
    // 2147483648 does not fit an int.
    const double v = UtiLib::LeadingNumberReading(text);
    // Out of 32-bit range counts as the nearest end, which the range check then refuses or clamps.
    qint32 speed = v >= 2147483647.0 ? 2147483647 : v <= -2147483648.0 ? qint32(-2147483647 - 1)
                                                                         : qint32(kx::roundHalfEven(v));
    // The channel follows from the button pressed, not from the radio buttons, so a speed can be
    // sent for the channel that is not checked there.
    UsbHid::SetSpeed(index == 0 ? QStringLiteral("LIN Selected") : QStringLiteral("I2C Selected"), speed);
}

// The box object's set-up window, as tests and the box itself see it.
frmSetRizIra *clsRizIra::setupForm() const { return static_cast<frmSetRizIra *>(m_setupForm.data()); }

namespace kx::rizirasetup {
// The window has no parent, so Qt does not delete it along with another widget; the caller must
// see to that. It starts hidden.
QWidget *create() {
    auto *w = new frmSetRizIra(nullptr);
    w->hide();
    return w;
}
void setPortText(QWidget *window, const QString &text) {
    // The cast gives null for a null pointer or a widget of another class, and the call then does
    // nothing.
    if (auto *w = qobject_cast<frmSetRizIra *>(window))
        w->setPortText(text);
}
void setStatusText(QWidget *window, int index, const QString &text) {
    if (auto *w = qobject_cast<frmSetRizIra *>(window))
        w->setStatusText(index, text);
}
} // namespace kx::rizirasetup
