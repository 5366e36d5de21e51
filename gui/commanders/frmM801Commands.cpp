/*
 * Sends I2C motor commands for two chip variants from a panel of buttons, fields and check boxes,
 * and shows the answers. A click enters cmdM801_Click, which takes the motor address from the
 * list, builds the frame head and picks a helper by command. The helpers add field values where
 * the command has them and pass the frame to send; full status over USB goes through the interface
 * box instead. A master must be bound before a command can go out. The chosen chip decides which
 * controls are usable, and its setup runs again whenever the window is laid out.
 */
#include "frmM801Commands.h"

#include "CommandLog.h"
#include "CommandLogTools.h"
#include "FrameLog.h"
#include "M801Frames.h"
#include "M801Layout.h"
#include "clsI2C.h"
#include "clsRizIra.h"
#include "clskxUtiLib.h"
#include "kxCommandFields.h"
#include "kxCtrlProps.h"
#include "kxError.h"
#include "kxHexText.h"
#include "kxGuiForms.h"
#include "kxMainMDI.h"
#include "kxPrompter.h"
#include "kxTwips.h"
#include "kxUtiLib.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace kxgui {

namespace {

// The number the I2C master logs a failure that the interface box reported with.
constexpr long kBoxReportedError = 1001;

// Design sizes in twips.
constexpr int kPanelWidth = 6405;
constexpr int kPanelHeight = 9855;
// The panel spans 8280 to 14685 twips (8280 + 6405), which ends just left of the scroll bar that
// buildCommandPanel puts at 14760.
constexpr int kPanelDesignLeft = 8280;
constexpr int kDesignWidth = 15000;
constexpr int kLoadHeight = 9600;

// The I2C commander's fields.
const FieldSpec kFields[] = {
    {1137, "Irun[3:0]", "Coil peak current", 15, "09", 2, FieldRule::Mask, 15},
    {2137, "Ihold[3:0]", "Coil hold current", 15, "05", 2, FieldRule::Mask, 15},
    {3137, "Vmax[3:0]", "Maximum velocity", 15, "0C", 2, FieldRule::Mask, 15},
    {4137, "Vmin[3:0]", "Minimum velocity", 15, "04", 2, FieldRule::Mask, 15},
    {6137, "StepMode[1:0]", "Stepping mode", 3, "03", 2, FieldRule::Mask, 255},
    {8137, "Acc[3:0]", "Acceleration / deceleration", 15, "06", 2, FieldRule::Mask, 255},
    {9137, "SecPos[10:0]", "Secure Position", 2047, "00", 3, FieldRule::SecurePosition, 2047, 255, 2},
    {2136, "Vmax[3:0]", "Max velocity for first motion", 15, "00", 2, FieldRule::Mask, 15},
    {3136, "Vmin[3:0]", "Min velocity for first motion and velocity for the second motion", 15, "00", 2,
     FieldRule::Mask, 15},
    {4136, "Pos1[15:8]", nullptr, 255, "00", 2},
    {5136, "Pos1[7:0]", nullptr, 255, "00", 2},
    {136, "Pos2[15:8]", nullptr, 255, "00", 2, FieldRule::Mask, 255, -1, -1, 17},
    {1136, "Pos2[7:0]", nullptr, 255, "00", 2, FieldRule::Mask, 255, -1, -1, 15},
    {1139, "[15:8]", "PositionH", 255, "44", 2, FieldRule::PositionHigh},
    {139, "[7:0]", "PositionL", 255, "6E", 2, FieldRule::PositionLow},
    {2139, "[15:0]", "Position", 32767, "446E", 4, FieldRule::Position},
    {1150, "MinSamples[2:0]", "Stall detection timing", 7, "00", 2},
    {2150, "AbsThr[3:0]", "Stall detection absolute threshold", 15, "00", 2},
    {3150, "DelThr[3:0]", "Stall detection delta threshold", 15, "00", 2},
    {4150, "FS2StallEn[2:0]", "Full steps to stall enable", 7, "00", 2},
};

// One command button. For a button that sends a frame, index is also the command number given to
// frameHead; description is null for the four step buttons, which cmdM801_Click hands to
// positionStep.
struct ButtonSpec {
    int index;
    const char *caption;
    const char *toolTip;
    const char *description;  // of the frame in the master's log
};

// The caption of a frame button is its index in hex: 129 is 81, 252 is FC. The frame is built from
// the index, so a changed caption alone would show a command other than the one sent.
const ButtonSpec kButtons[] = {
    {129, "81", "GetFullStatus1", "GetFullStatus"},
    {252, "FC", "GetFullStatus2", "GetStatus"},
    {130, "82", "GetOTPParam", "GetOTPParam"},
    {138, "8A", "SetOTPParam", "SetOTPParam"},
    {144, "90", "ZapOTP", "ZapOTP"},
    {132, "84", "GotoSecurePosition", "GoToSecurePosition"},
    {133, "85", "HardStop", "HardStop"},
    {134, "86", "ResetPosition", "ResetPosition"},
    {135, "87", "ResetToDefaults", "ResetToDefaults"},
    {143, "8F", "SoftStop", "SoftStop"},
    {151, "97", "RunVelocity", "RunVelocity"},
    {159, "9F", "TestBemf", "TestBemf"},
    {139, "8B", "SetPosition", "SetPosition"},
    {137, "89", "Send SetMotorParam command", "SetMotorParam"},
    {136, "88", "Send SetDualPos command", "RunInit"},
    {150, "96", "Send SetStallParam command", "SetStallparam"},
    {1139, "-", "Subtract step increment from motor 1 position", nullptr},
    {2139, "+", "Add step increment to motor 1 position", nullptr},
    {3139, "<<", "Substract step increment to motor 1 position", nullptr},
    {4139, ">>", "Add step increment to motor 1 position", nullptr},
};

const ButtonSpec &buttonSpec(int index) { return tableEntry(kButtons, &ButtonSpec::index, index); }

struct MotionLabel {
    int index;
    const char *caption;
    const char *toolTip;
};

const MotionLabel kMotionLabels[] = {
    {132, "GoToSecurePosition", "Drives the motor to its secure position"},
    {133, "HardStop", "Immediate motor stop"},
    {143, "SoftStop", "Motor stopping with a deceleration phase"},
    {134, "ResetPosition", "Actual position becomes the zero position"},
    {135, "ResetToDefaults", "RAM content reset"},
    {151, "RunVelocity", "Continuous Motion"},
    {159, "TestBemf", "Output Bemf to SWI-pin"},
};

} // namespace

// ---- Building ---------------------------------------------------------------------------

frmM801Commands::frmM801Commands(QWidget *parent)
    : CommanderWindow(
          {"frmM801Commands", "ZEPH 51802/804 I2C Commander", CommanderDialect::I2C, "mnuM801I2C", 2, true, kFields},
          parent) {
    // The order counts: linkFields receives the address box and list that buildCommandPanel
    // creates, and the load steps fill that list, so neither can move ahead of the panel.
    buildMenusAndClient();
    buildLogFrame(8205, 9135);
    frCmdlog->setToolTip(QStringLiteral("History"));
    m_log->place(7935, 7620, 7680, 7200, 7680, 7935);
    buildCommandPanel(m_client);
    linkFields({"txtCmd", "txtCmdData", "txtOTPAdr"}, {"cmbOTPAdr"}, txtI2CAdr, cmbI2CAdr);
    runLoadSteps(kDesignWidth, kLoadHeight, [this] {
        // The entries are decimal, 0 to 31, while txtI2CAdr shows hex: entry 31 appears there as
        // 1F. motorAddress and txtI2CAdr_KeyPress both rely on the decimal texts.
        for (int a = 0; a <= 31; ++a)
            cmbI2CAdr->addItem(QString::number(a));
        cmbI2CAdr->setCurrentIndex(0);
    });
}

frmM801Commands::~frmM801Commands() = default;

// Creates the button from its table row and records it in cmdM801 under the same index, which is
// also the index that cmdM801_Click switches on. A new button needs a row in kButtons and a case
// there.
QPushButton *frmM801Commands::commandButton(int index, QWidget *parent) {
    const ButtonSpec &spec = buttonSpec(index);
    auto *b = named<QPushButton>(parent, "cmdM801", index);
    setUpCommandButton(b, index, spec.caption, spec.toolTip);
    cmdM801.insert(index, b);
    return b;
}

void frmM801Commands::buildCommandPanel(QWidget *client) {
    m_frCmd = named<QGroupBox>(client, "frCmd", 0);
    m_frCmd->setTitle(QStringLiteral("ZEPH-51802/804 I2C Commands"));
    auto *columns = new QHBoxLayout(m_frCmd);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    left->addWidget(buildChipAndAddress());
    left->addWidget(buildStatusFrame());
    left->addWidget(buildOtpFrame());
    left->addWidget(buildMotionFrame());
    left->addWidget(buildPositionFrame());
    left->addStretch(1);
    right->addWidget(buildMotorParamFrame());
    right->addWidget(buildDualPositioningFrame());
    right->addWidget(buildStallFrame());
    right->addStretch(1);

    buildScrollBar(client);
    // The panel is taller than the window: it moves inside an area the size of
    // the window's right part, driven by VScroll1.
    buildPanelArea(client);
    // Measured only after every group box is in the layout. The panel gets its design size or,
    // where the fonts need more room, the larger minimum, so no control is squeezed; at 15 twips a
    // pixel the design size is 427 by 657 pixels.
    const QSize need = m_frCmd->minimumSizeHint();
    m_frCmd->resize(std::max(kx::twipsToPixels(kPanelWidth), need.width()),
                    std::max(kx::twipsToPixels(kPanelHeight), need.height()));
    m_panelArea->setWidget(m_frCmd);
    m_panelArea->setGeometry(kx::twipsToPixels(kPanelDesignLeft), 0, m_frCmd->width(), m_frCmd->height());
    kx::setGeometryTwips(VScroll1, 14760, 0, 255, 9135);
}

QGroupBox *frmM801Commands::buildChipAndAddress() {
    auto *box = named<QGroupBox>(m_frCmd, "frChip");
    box->setTitle(QStringLiteral("Chip"));
    auto *grid = new QGridLayout(box);
    optZEPH51802 = named<QRadioButton>(box, "optZEPH51802");
    optZEPH51802->setText(QStringLiteral("ZEPH-51802"));
    optZEPH51802->setToolTip(QStringLiteral("Select this option if you use the ZEPH-51802 motor driver"));
    optZEPH51802->setChecked(true);
    optZEPH51804 = named<QRadioButton>(box, "optZEPH51804");
    optZEPH51804->setText(QStringLiteral("ZEPH-51804"));
    optZEPH51804->setToolTip(QStringLiteral("Select this option if you use the ZEPH-51804 motor driver"));
    chkN1A = named<QCheckBox>(box, "chkN1A");
    chkN1A->setText(QStringLiteral("N1A"));
    chkN1A->setToolTip(
        QStringLiteral("If checked, TEST pin is set high before command is sent, otherwise it is set after command is sent"));
    chkN1A->setChecked(true);
    grid->addWidget(optZEPH51802, 0, 0, 1, 2);
    grid->addWidget(optZEPH51804, 0, 2, 1, 2);
    grid->addWidget(chkN1A, 0, 4);

    auto *adrLabel = named<QLabel>(box, "lblI2CAdr");
    adrLabel->setText(QStringLiteral("I2C address"));
    txtI2CAdr = named<QLineEdit>(box, "txtI2CAdr");
    cmbI2CAdr = named<QComboBox>(box, "cmbI2CAdr");
    grid->addWidget(adrLabel, 1, 0, 1, 2);
    grid->addWidget(txtI2CAdr, 1, 2);
    grid->addWidget(cmbI2CAdr, 1, 3, 1, 2);

    // The chip handlers are attached after the initial setChecked, because they use check boxes
    // and the stall frame that are built later. The first setup of the chosen chip comes from
    // applyResizeRules.
    whenChosen(optZEPH51802, [this] { optZEPH51802_Click(); });
    whenChosen(optZEPH51804, [this] { optZEPH51804_Click(); });
    connect(chkN1A, &QCheckBox::stateChanged, this, &frmM801Commands::chkN1A_Click);
    m_fields->addListedAddress(txtI2CAdr, cmbI2CAdr, 10);
    connect(txtI2CAdr, &QLineEdit::returnPressed, this, [this] { txtI2CAdr_KeyPress(13); });
    // Both signals are needed: activated also comes when the user picks the entry already
    // selected, which restores the address text after an edit that was not committed. When the
    // entry does change, the second call just writes the same text again.
    connect(cmbI2CAdr, &QComboBox::currentIndexChanged, this, &frmM801Commands::cmbI2CAdr_Click);
    connect(cmbI2CAdr, &QComboBox::activated, this, &frmM801Commands::cmbI2CAdr_Click);
    return box;
}

QGroupBox *frmM801Commands::buildStatusFrame() {
    auto *box = named<QGroupBox>(m_frCmd, "frCmd", 129);
    box->setTitle(QStringLiteral("Status"));
    auto *grid = new QGridLayout(box);
    int row = 0;
    for (int index : {129, 252, 130}) {
        grid->addWidget(commandButton(index, box), row, 0);
        // The answer box shares the button's index, which is how readCommand and fullStatusViaBox
        // find where to show what the chip sent.
        grid->addWidget(m_fields->addAnswer(index, box), row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    return box;
}

QGroupBox *frmM801Commands::buildOtpFrame() {
    auto *box = named<QGroupBox>(m_frCmd, "frCmd", 138);
    box->setTitle(QStringLiteral("OTP"));
    auto *grid = new QGridLayout(box);
    int row = 0;
    for (int index : {138, 144}) {
        // The commands take the address from the list (otpCommand).
        const CommandFields::OtpBoxes b = m_fields->addOtp(index, box, CommandFields::OtpAddressFrom::List);
        auto *adr = named<QLabel>(box, "lblOTPAdr", index);
        adr->setText(QStringLiteral("Adr"));
        auto *data = named<QLabel>(box, "lblCmdData", index);
        data->setText(QStringLiteral("Data"));
        grid->addWidget(commandButton(index, box), row, 0);
        grid->addWidget(adr, row, 1);
        grid->addWidget(b.address, row, 2);
        grid->addWidget(b.list, row, 3);
        grid->addWidget(data, row, 4);
        grid->addWidget(b.data, row, 5);
        ++row;
    }
    return box;
}

QGroupBox *frmM801Commands::buildMotionFrame() {
    auto *box = named<QGroupBox>(m_frCmd, "frCmd", 132);
    box->setTitle(QStringLiteral("Motion"));
    auto *grid = new QGridLayout(box);
    int n = 0;
    for (const MotionLabel &m : kMotionLabels) {
        auto *label = named<QLabel>(box, "lblCmdName", m.index);
        label->setText(QString::fromLatin1(m.caption));
        label->setToolTip(QString::fromLatin1(m.toolTip));
        // Fills four rows, then moves on to the next pair of columns. RunVelocity is n = 5, so it
        // lands in row 1 with its button in column 2 and its label in column 3; the order of
        // kMotionLabels thus sets the places.
        const int row = n % 4, col = (n / 4) * 2;
        grid->addWidget(commandButton(m.index, box), row, col);
        grid->addWidget(label, row, col + 1);
        ++n;
    }
    return box;
}

QGroupBox *frmM801Commands::buildPositionFrame() {
    auto *box = named<QGroupBox>(m_frCmd, "frCmd", 139);
    box->setTitle(QStringLiteral("Set Position"));
    auto *grid = new QGridLayout(box);
    grid->addWidget(commandButton(139, box), 0, 0);
    const int row = addFieldRows(box, grid, 1, {1139, 139, 2139});
    auto *steps = new QHBoxLayout;
    for (int index : {1139, 2139, 3139, 4139})
        steps->addWidget(commandButton(index, box));
    steps->addWidget(addIncrementBox(box));
    grid->addLayout(steps, row, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    return box;
}

QGroupBox *frmM801Commands::buildMotorParamFrame() {
    auto *box = named<QGroupBox>(m_frCmd, "frCmd", 137);
    box->setTitle(QStringLiteral("Set Motor Parameters"));
    auto *grid = new QGridLayout(box);
    grid->addWidget(commandButton(137, box), 0, 0);
    const int row = addFieldRows(box, grid, 1, {1137, 2137, 3137, 4137, 6137, 8137, 9137});
    auto *bits = new QGridLayout;
    // Check boxes and text fields are numbered apart, so one number can name two controls: 8137 is
    // PWMJEn as a box but Acc[3:0] as a field, and 9137 is PWMFreq as a box but SecPos[10:0] as a
    // field. Read boxes with chk and fields with m_fields->value.
    bits->addWidget(addBit(137, "SecEn", box), 0, 0);
    bits->addWidget(addBit(5137, "Acc shape", box), 0, 1);
    bits->addWidget(addBit(7137, "Shaft", box), 0, 2);
    bits->addWidget(addBit(8137, "PWMJEn", box), 1, 0);
    bits->addWidget(addBit(9137, "PWMFreq", box), 1, 1);
    grid->addLayout(bits, row, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    return box;
}

QGroupBox *frmM801Commands::buildDualPositioningFrame() {
    auto *box = named<QGroupBox>(m_frCmd, "frCmd", 136);
    box->setTitle(QStringLiteral("Set Dual Positioning"));
    auto *grid = new QGridLayout(box);
    grid->addWidget(commandButton(136, box), 0, 0);
    addFieldRows(box, grid, 1, {2136, 3136, 4136, 5136, 136, 1136});
    grid->setColumnStretch(2, 1);
    return box;
}

QGroupBox *frmM801Commands::buildStallFrame() {
    // Kept as a member, unlike the other group boxes built here, because setVariantLook shows it
    // for the 51804 and hides it for the 51802.
    frmSetStall = named<QGroupBox>(m_frCmd, "frmSetStall");
    frmSetStall->setTitle(QStringLiteral("Set Stall Parameters"));
    auto *grid = new QGridLayout(frmSetStall);
    grid->addWidget(commandButton(150, frmSetStall), 0, 0);
    const int row = addFieldRows(frmSetStall, grid, 1, {1150, 2150, 3150, 4150});
    auto *bits = new QHBoxLayout;
    // These numbers also occur among the fields: box 1150 is EnDC100 while field 1150 is
    // MinSamples[2:0], and box 2150 is PWMJEn while field 2150 is AbsThr[3:0].
    bits->addWidget(addBit(1150, "EnDC100", frmSetStall));
    bits->addWidget(addBit(2150, "PWMJEn", frmSetStall));
    grid->addLayout(bits, row, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    return frmSetStall;
}

// ---- Public operations -----------------------------------------------------------------

void frmM801Commands::bindMaster(QObject *master) {
    // The old master is let go first; otherwise its lines would still reach this window's log, and
    // binding the same master twice would write each line twice.
    if (mvarI2C)
        disconnect(mvarI2C, nullptr, this, nullptr);
    // A null pointer or an object of another class leaves no master bound; a later command then
    // raises in requireMaster instead of sending.
    mvarI2C = qobject_cast<clsI2C *>(master);
    if (mvarI2C) {
        connect(mvarI2C, qOverload<const QVariant &>(&clsI2C::logentry), this,
                [this](const QVariant &line) { M801LogEntry(line.toString()); });
        mvarI2C->setI2CAddressMask(192);
    }
}

void frmM801Commands::LoadSettings() { restoreDefaultSettings(); }

void frmM801Commands::SaveLoadSett() { loadDefaultFile(); }

void frmM801Commands::M801LogEntry(const QString &line) { m_log->M801LogEntry(line); }

// Sends a frame taken from the log as it stands, with its own byte count and description. The
// answer is not put into an answer box, and a missing master raises as it does for a click.
void frmM801Commands::sendLoggedFrame(const QString &frame, int bytesToReceive, const QString &description, bool) {
    requireMaster().FrameTransferStr(frame, qint16(bytesToReceive), description);
}

// ---- Layout -----------------------------------------------------------------------------------

void frmM801Commands::applyResizeRules() {
    // A resize can arrive before the panel and its scroll bar are built; there is nothing to place
    // then.
    if (!m_frCmd || !VScroll1)
        return;
    const m801::WindowLayout l =
        layoutFor(kx::pixelsToTwips(m_frCmd->width()), kx::pixelsToTwips(m_frCmd->height()), m801::LayoutRules());
    // As high as the scroll bar: scrolled to its end, the panel's bottom meets the bar's.
    placePanelArea(l, std::min(kx::twipsToPixels(l.scrollHeight), m_client->height()));
    placeLog(l);
    kx::setGeometryTwips(VScroll1, l.scrollLeft, 0, 255, l.scrollHeight);
    VScroll1->setMaximum(l.scrollMaximum);
    VScroll1->setVisible(l.scrollVisible);
    // Runs the checked chip's handler at every layout, not just on a choice. Both handlers
    // therefore compare m_variantSetUp before they save or restore the PWM boxes, and both end by
    // setting the scroll range from the current heights.
    if (optZEPH51802->isChecked())
        optZEPH51802_Click();
    else
        optZEPH51804_Click();
}

void frmM801Commands::setScrollMaximum() {
    // A panel shorter than the window leaves nothing to scroll (never a negative range).
    const int m = m801::scrollMaximum(kx::pixelsToTwips(m_frCmd->height()), kx::pixelsToTwips(height()));
    VScroll1->setMaximum(std::max(0, m));
}

// ---- Chip variants and N1A ---------------------------------------------------------------------

void frmM801Commands::setVariantLook(bool is51802) {
    // The 51802 gets its two PWM boxes greyed and no stall frame; the 51804 gets all of them. The
    // values of the boxes are left to the two click handlers, which call this.
    const QString chip = is51802 ? QStringLiteral("51802") : QStringLiteral("51804");
    showChip(chip, chip + QStringLiteral(" Motor Commander"), chip + QStringLiteral(" Motor History"));
    chkCmd[9137]->setEnabled(!is51802);
    chkCmd[8137]->setEnabled(!is51802);
    frmSetStall->setVisible(!is51802);
}

// Takes over the 51802 and parks the user's PWM settings. With PWMFreq off on the 51804, the
// switch saves 0 and forces the box to 1; optZEPH51804_Click later puts the 0 back.
void frmM801Commands::optZEPH51802_Click() {
    // Only leaving the 51804 (or the first setup) keeps the user's PWM boxes; a
    // repeated setup would keep the forced 1s instead.
    if (m_variantSetUp != 51802) {
        m_savedPwmFreq = chk(9137);
        m_savedPwmJEn = chk(8137);
    }
    m_variantSetUp = 51802;
    setVariantLook(true);
    // parameterCommand reads these boxes even while they are disabled, so the checks set here are
    // what a SetMotorParam frame for the 51802 is built from.
    chkCmd[9137]->setChecked(true);
    chkCmd[8137]->setChecked(true);
    m_fields->label(136)->setText(QStringLiteral("Pos2[15:8]"));
    m_fields->label(1136)->setText(QStringLiteral("Pos2[7:0]"));
    setScrollMaximum();
}

// Counterpart of optZEPH51802_Click: restores the two PWM boxes that it saved, and only when the
// chip really changes.
void frmM801Commands::optZEPH51804_Click() {
    // The user's boxes come back when the 51804 is chosen, not on every resize.
    const bool switching = m_variantSetUp != 51804;
    // The comparison above has to come first; once this is set, a switch could no longer be told
    // from a repeated setup, and the saved boxes would not return.
    m_variantSetUp = 51804;
    setVariantLook(false);
    if (switching) {
        chkCmd[9137]->setChecked(m_savedPwmFreq != 0);
        chkCmd[8137]->setChecked(m_savedPwmJEn != 0);
    }
    setScrollMaximum();
}

// ---- I2C address -----------------------------------------------------------------------------------

void frmM801Commands::cmbI2CAdr_Click() {
    // The flag stops a nested call in case writing the text acts back on the list. With nothing
    // selected the entry text is empty and toInt would give 0, which would show address 0 as if it
    // had been chosen.
    if (m_inI2CAdrClick || cmbI2CAdr->currentIndex() < 0)
        return;
    m_inI2CAdrClick = true;
    m_fields->setRuleText(txtI2CAdr, m801::hex2(cmbI2CAdr->currentText().toInt()));
    m_inI2CAdrClick = false;
}

// Commits a typed address on Return: the text is read as hex and looked up as a decimal list
// entry. "1F" is 31 and selects that entry; "20" is 32, which the list does not hold, so the user
// gets an error box and the selection stays as it was.
void frmM801Commands::txtI2CAdr_KeyPress(int KeyAscii) {
    if (KeyAscii != 13 || m_inI2CAdrKey)
        return;
    // Stays set until the error box is closed, so a further Return in the meantime does nothing.
    m_inI2CAdrKey = true;
    try {
        // "1G" or "0x05" is no address: never the chip at its leading digits.
        qint64 address = 0;
        if (!UtiLib::ReadHexNumber(txtI2CAdr->text(), std::numeric_limits<qint64>::max(), &address))
            throw kx::Error(kx::errTypeMismatch,
                            QStringLiteral("I2C address \"%1\" is no hex number").arg(txtI2CAdr->text()),
                            objectName());
        // The list is searched by whole text and holds decimal numbers, so the hex input must be
        // converted before the search: typed "10" has to find 16, not 10.
        const QString decimal = QString::number(address);
        const int entry = cmbI2CAdr->findText(decimal);
        if (entry < 0)
            throw kx::Error(kx::errReadOnlyProperty, QStringLiteral("'Text' property is read-only"),
                            objectName());
        // The entry's digits also when it was selected already, which raises no change.
        cmbI2CAdr->setCurrentIndex(entry);
        cmbI2CAdr_Click();
        txtI2CAdr->setText(utiLib().PadL(txtI2CAdr->text(), 2, QStringLiteral("0")));
    } catch (const kx::Error &e) {
        // A kx::Error ends here in a message box, so control always reaches the line that clears
        // the flag and the next Return works again.
        kx::prompter().msgBox(
            QStringLiteral("%1:%2\ntxtI2CAdr_KeyPress()").arg(e.number()).arg(e.description()), kx::vbOKOnly,
            e.source());
    }
    m_inI2CAdrKey = false;
}

// ---- Commands ----------------------------------------------------------------------------------------

clsI2C *frmM801Commands::master() const { return mvarI2C; }

// Gives the bound master or raises, so callers can use the reference without a check of their own.
clsI2C &frmM801Commands::requireMaster() const {
    if (!mvarI2C)
        raiseNoObject();
    return *mvarI2C;
}

// The address comes from the list selection and not from txtI2CAdr, so a text that was typed but
// not committed with Return has no effect on a command. An empty selection raises a type mismatch
// instead of passing for address 0.
int frmM801Commands::motorAddress() const {
    bool ok = false;
    const int a = cmbI2CAdr->currentText().toInt(&ok);
    if (!ok)
        kx::Error::raise(kx::errTypeMismatch, objectName());
    return a;
}

// The number of bytes asked of the chip by both full status commands and GetOTPParam; it depends
// on the N1A box and not on the chosen chip.
int frmM801Commands::readLength() const { return chkN1A->checkState() == Qt::Checked ? 7 : 8; }

// The common way out for frames the window builds. It returns whether the transfer succeeded, and
// received, when given, is emptied on a failure so that no partial answer is taken for a whole
// one.
bool frmM801Commands::send(const QString &frame, int bytesToReceive, const QString &description, QString *received) {
    clsI2C &master = requireMaster();
    const QString answer = master.FrameTransferStr(frame, qint16(bytesToReceive), description);
    // Asked right after the transfer, since the result belongs to the last one and another
    // transfer in between would replace it.
    const bool ok = master.LastTransferOk();
    if (received)
        *received = ok ? answer : QString();
    return ok;
}

// index serves twice, as the number of the answer box and as the command byte in front of the
// answer: for 129 the box starts with 81. On a failure the box is cleared, so an earlier answer
// does not stay behind as if it were new.
void frmM801Commands::readCommand(int index, const QString &head, const QString &description) {
    // The command byte, then what the chip sent; empty when it did not answer whole.
    QString received;
    const bool ok = send(head, readLength(), description, &received);
    m_fields->text(index)->setText(ok ? (QStringList{m801::hex2(index)} << received).join(QLatin1Char(' ')).trimmed()
                                      : QString());
}

// Full status over USB: the interface box does the transfer itself, so no frame passes through
// send and the log lines are written here by hand. Master, address and box are all obtained before
// the request, so a missing one raises with nothing sent.
void frmM801Commands::fullStatusViaBox(int index) {
    clsI2C &master = requireMaster();
    const int adr = motorAddress();
    const int n = readLength();
    clsRizIra *box = master.RizIra();
    if (!box)
        raiseNoObject();
    const bool first = index == 129;
    const QVariant answer = first ? box->M80x_GetFullStatus(qint16(adr)) : box->M80x_GetFullStatus2(qint16(adr));
    m_fields->text(index)->setText(answer.toString());
    // A request the box refused leaves its error line only: a sent line would
    // be replayed as a frame that never went, and an empty answer read as one.
    if (box->Error().Code.toInt() != 0) {
        master.logentry(FrameLog::kTagNack,
                        FrameLog::errorText(kBoxReportedError,
                                            first ? QStringLiteral("RizIra.M80x_GetFullStatus")
                                                  : QStringLiteral("RizIra.M80x_GetFullStatus2"),
                                            box->ListErr(box->Error()).toString().trimmed()),
                        true);
        return;
    }
    // Written in the form of a sent frame: address and command bytes, then the count of bytes to
    // read, 7 with N1A checked and 8 without. Both full status commands get the same description;
    // the command byte tells them apart.
    master.logentry(FrameLog::kTagTransmit,
                    QStringLiteral("000000:%1 %2:%3 'GetFullStatus")
                        .arg(m801::hex2(m801::addressByte(adr)), m801::hex2(index))
                        .arg(n),
                    true);
    master.logentry(FrameLog::kTagReceive, QStringLiteral("      :") + m_fields->text(index)->text(), true);
}

// Reads the OTP cells by a plain frame. With USB output the user is told that it is not available
// and nothing is sent or logged.
void frmM801Commands::getOtpParam(const QString &head) {
    clsI2C &master = requireMaster();
    if (master.OutputViaUSB()) {
        kx::prompter().msgBox(QStringLiteral("Not implemented because of RUDEDU RizIra doesn't support GetOTPParam command"),
                              kx::vbOKOnly, kxMainMDI::kTitle);
        return;
    }
    readCommand(130, head, QStringLiteral("GetOTPParam"));
    // Comes after readCommand because it takes the answer from the box that readCommand fills. The
    // address here is the list's decimal text, unlike the hex bytes after it; after a failed read
    // only the address is left.
    master.logentry(QStringLiteral("R>:"),
                    QStringLiteral("      :") + cmbI2CAdr->currentText() + QLatin1Char(' ') +
                        m_fields->text(130)->text().trimmed(),
                    true);
}

// Serves both SetOTPParam (138) and ZapOTP (144), which differ in the head and in the question.
// Each has its own row of address and data boxes, found by index, so the values set for one are
// not used by the other.
void frmM801Commands::otpCommand(int index, const QString &head) {
    // Address and data are checked and taken before the question, so what is
    // confirmed is what is burned, whatever changes while the question is open.
    const CommandFields::OtpBoxes boxes = m_fields->otp(index);
    const int address = m801::otpAddress(boxes.list->currentText());
    const int data = m801::otpData(boxes.data->text());
    const QString frame = m801::otpFrame(head, address, data);
    // Only the zap asks. A refusal returns before send, so nothing goes out; the question shows
    // the address in decimal and the data in hex, from the same two values the frame was built
    // with.
    if (index == 144) {
        if (!confirmZap(
                QStringLiteral("Are you sure you want to zap OTPs\r\n9V < VBAT < 10V, EL1 > 10uF is connected \r\n"
                               "OTP address %1, data %2")
                    .arg(address)
                    .arg(m801::hex2(data))))
            return;
    }
    send(frame, 0, QString::fromLatin1(buttonSpec(index).description));
}

// Handles the four commands that carry field values. The motor parameters are collected up front
// because two of them need the set: SetMotorParam sends it, and SetStallParam passes it on
// together with its own values.
void frmM801Commands::parameterCommand(int index, const QString &head) {
    m801::MotorParam m;
    m.irun = m_fields->value(1137);
    m.ihold = m_fields->value(2137);
    m.vmax = m_fields->value(3137);
    m.vmin = m_fields->value(4137);
    m.stepMode = m_fields->value(6137);
    m.acc = m_fields->value(8137);
    m.secPos = m_fields->value(9137);
    m.secEn = chk(137);
    m.accShape = chk(5137);
    m.shaft = chk(7137);
    m.pwmJEn = chk(8137);
    m.pwmFreq = chk(9137);
    // Goes into the SetMotorParam and dual positioning frames, whose builders take the N1A choice;
    // the other two do not depend on it here.
    const bool n1a = chkN1A->checkState() == Qt::Checked;
    const QString description = QString::fromLatin1(buttonSpec(index).description);
    switch (index) {
    case 139:
        // Takes the high and low byte fields, not the combined field 2139: 44 and 6E stand for
        // position 446E. The byte fields must therefore be up to date before the click.
        send(m801::setPositionFrame(head, m_fields->value(1139), m_fields->value(139)), 0, description);
        break;
    case 137:
        send(m801::setMotorParamFrame(head, m, n1a), 0, description);
        break;
    case 136: {
        m801::DualPositioning d;
        // Dual positioning has velocities of its own in fields 2136 and 3136; changing Vmax or
        // Vmin among the motor parameters does not alter this frame.
        d.vmax = m_fields->value(2136);
        d.vmin = m_fields->value(3136);
        d.pos1H = m_fields->value(4136);
        d.pos1L = m_fields->value(5136);
        d.pos2H = m_fields->value(136);
        d.pos2L = m_fields->value(1136);
        send(m801::setDualPositioningFrame(head, d, n1a), 0, description);
        break;
    }
    case 150: {
        m801::StallParam s;
        s.minSamples = m_fields->value(1150);
        s.absThr = m_fields->value(2150);
        s.delThr = m_fields->value(3150);
        s.fs2StallEn = m_fields->value(4150);
        s.enDC100 = chk(1150);
        // A separate box from the PWMJEn of the motor parameters (8137), which reaches the same
        // frame through m.
        s.pwmJEn = chk(2150);
        send(m801::setStallParamFrame(head, m, s), 0, description);
        break;
    }
    default:
        break;
    }
}

// Entry point of every command button. Address and head are worked out before the switch, so a
// list without a valid number raises before any command, the step buttons included.
void frmM801Commands::cmdM801_Click(int Index) {
    clickGuarded([this, Index] {
        const int adr = motorAddress();
        const QString head = m801::frameHead(adr, Index);
        switch (Index) {
        case 129:
        case 252:
            // The output path decides: over USB the interface box makes the request, otherwise the
            // head goes out as a frame and the answer is read back with it.
            if (requireMaster().OutputViaUSB())
                fullStatusViaBox(Index);
            else
                readCommand(Index, head, QString::fromLatin1(buttonSpec(Index).description));
            break;
        case 130:
            getOtpParam(head);
            break;
        case 138:
        case 144:
            otpCommand(Index, head);
            break;
        case 132:
        case 133:
        case 134:
        case 135:
        case 143:
        case 151:
        case 159:
            // These motion commands have no parameters, so the head is the whole frame and no
            // bytes are asked back.
            send(head, 0, QString::fromLatin1(buttonSpec(Index).description));
            break;
        case 136:
        case 137:
        case 139:
        case 150:
            parameterCommand(Index, head);
            break;
        case 1139:
        case 2139:
        case 3139:
        case 4139:
            // The step buttons' numbers lie above one byte and are no commands; positionStep gets
            // the index to tell which of the four was pressed, and the head built above goes
            // unused.
            positionStep(Index);
            break;
        default:
            break;
        }
    });
}

} // namespace kxgui
