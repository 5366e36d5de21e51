/*
 * Builds the LIN commander window for three driver chips and turns a button click into LIN frames.
 * The build functions register fields, buttons and frames under numbers; a click copies the
 * controls into a ClickValues, m801lin::planCommand turns it into log lines and frames, and
 * runCommand sends them through the bound clsLIN and shows the answers. Assigned identifiers live
 * in one collection that the planner and the query buttons share. chipSetup fits the panel to the
 * chosen chip and runs again on resize, so it must give the same result when repeated, and it
 * needs all frames built first.
 */
#include "frmM801LiNCommands.h"

#include "CommandLog.h"
#include "CommandLogTools.h"
#include "InstrumentLink.h"
#include "M801Frames.h"
#include "M801Layout.h"
#include "M801LinCommands.h"
#include "M801LinFrames.h"
#include "clsLIN.h"
#include "colM801AssignedIds.h"
#include "kxCommandFields.h"
#include "kxControls.h"
#include "kxCtrlProps.h"
#include "kxGuiForms.h"
#include "kxTwips.h"

#include <QScopedValueRollback>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <algorithm>

namespace kxgui {

namespace {

// Appends the items with their numbers as addItem(text, number) does one by
// one, in a single insertion: the list and its drop-down hear of them once.
void appendNumbered(QComboBox *list, const QList<std::pair<QString, int>> &items) {
    // A combo box holds a QStandardItemModel unless another model was set; only that type allows
    // the single insertion, so a different model falls back to one addItem per entry.
    auto *model = qobject_cast<QStandardItemModel *>(list->model());
    if (!model) {
        for (const auto &[text, number] : items)
            list->addItem(text, number);
        return;
    }
    QList<QStandardItem *> rows;
    rows.reserve(items.size());
    for (const auto &[text, number] : items) {
        auto *item = new QStandardItem(text);
        // The number goes under Qt::UserRole because addItem stores its user data there and
        // currentData() reads that role by default.
        item->setData(number, Qt::UserRole);
        rows << item;
    }
    // The model takes ownership of the items here, so nothing has to delete them.
    model->invisibleRootItem()->appendRows(rows);
}

// Design sizes in twips.
// The designed 15240, widened as the window's first resize always did.
constexpr int kOpenWidth = 15300;
// Starting height of the window. The scroll bar is first made 700 twips shorter (8900) and the
// panel area 900 twips shorter (8700).
constexpr int kLoadHeight = 9600;
constexpr int kLogWidth = 7995;
constexpr int kLogHeight = 10755;
constexpr int kPanelWidth = 6945;
constexpr int kPanelHeight = 15315;
constexpr int kScrollLeft = 15000;
// Frames inside the panel: two columns above, the OTP frame across both.
constexpr int kLeftColumn = 60;
// The left column ends at 60 + 3390 = 3450, which leaves 45 twips before this one. The right
// column ends at 3495 + 3390 = 6885, and one more margin of 60 gives the 6945 of kPanelWidth.
constexpr int kRightColumn = 3495;
constexpr int kColumnWidth = 3390;
constexpr int kGap = 60;
// The motion frame above ends at 6080 + 1900 = 7980, and kGap brings that to 8040. The tops are
// starting points: placeFrames moves a frame down when the one above it has grown.
constexpr int kStallTop = 8040, kStallHeight = 2730;
constexpr int kActualPositionTop = 9300, kActualPositionHeight = 795;
constexpr int kPosParamTop = 10890, kPosParamHeight = 2535;
// Only the height lasts: chipSetup replaces this top with one worked out from the frame that
// stands above the OTP frame for the chosen chip.
constexpr int kOtpTop = 13380, kOtpHeight = 1785;

// The LIN commander's fields. The apply rule masks every field to its own bits
// and refuses a value its bar cannot take.
const FieldSpec kFields[] = {
    {1137, "Irun[3:0]", "Run Current", 15, "09", 2, FieldRule::Mask, 15},
    {2137, "Ihold[3:0]", "Hold Current", 15, "05", 2, FieldRule::Mask, 15},
    {3137, "Vmax[3:0]", "Maximum velocity", 15, "0C", 2, FieldRule::Mask, 15},
    {4137, "Vmin[3:0]", "Minimum velocity", 15, "04", 2, FieldRule::Mask, 15},
    {6137, "StepMode[1:0]", "Stepping mode", 3, "03", 2, FieldRule::Mask, 3},
    {8137, "ACC[3:0]", "Acceleration / deceleration", 15, "06", 2, FieldRule::Mask, 15},
    {9137, "SecPos[10:0]",
     "Target position when LIN connection fails; 11 MSBs of 16-bit position (LSBs fixed to '0')", 2047, "00", 3,
     FieldRule::SecurePosition, 2047, 255, 2},
    {11137, "Tstab[1:0]", "Current stabilisation phase", 3, "03", 2, FieldRule::Mask, 3},
    {2136, "Vmax[3:0]", "Max velocity for first motion", 15, "00", 2, FieldRule::Mask, 15},
    {3136, "Vmin[3:0]", "Min velocity for the first motion and velocity for the second motion", 15, "00", 2,
     FieldRule::Mask, 15},
    {4136, "Pos1[15:8]", "First position to be reached", 255, "00", 2, FieldRule::Mask, 255},
    {5136, "Pos1[7:0]", "First position to be reached", 255, "00", 2, FieldRule::Mask, 255},
    {136, "Pos2[15:8]", "Number of steps in the second motion", 255, "00", 2, FieldRule::Mask, 255},
    {1136, "Pos2[7:0]", "Number of steps in the second motion", 255, "00", 2, FieldRule::Mask, 255},
    {1139, "[15:8]", "PositionH", 255, "44", 2, FieldRule::PositionHigh},
    {139, "[7:0]", "PositionL", 255, "6E", 2, FieldRule::PositionLow},
    {2139, "1st motor", "Position (For primary adressed device)", 32767, "446E", 4, FieldRule::Position},
    {3139, "2nd motor", "Position (2nd motor - if sent via 3C)", 32767, "00", 4, FieldRule::HalfPosition},
    {4139, "3rd motor", "Position (3rd motor - if sent via 3C)", 32767, "00", 4, FieldRule::HalfPosition},
    {5139, "4th motor", "Position (4th motor - if sent via 3C)", 32767, "00", 4, FieldRule::HalfPosition},
    {1125, "Pos[15:8]", "PositionH", 255, "00", 2, FieldRule::Mask, 255},
    {2125, "Pos[7:0]", "PositionL", 255, "00", 2, FieldRule::Mask, 255},
    {3125, "Vmax[3:0]", "Maximum Velocity", 15, "00", 2, FieldRule::Mask, 15},
    {4125, "Vmin[3:0]", "Minimum Velocity", 15, "00", 2, FieldRule::Mask, 15},
    {5125, "AbsThr[3:0]", "Absolute Threshold", 15, "00", 2, FieldRule::Mask, 15},
    {6125, "Acc[3:0]", "Acceleration", 15, "00", 2, FieldRule::Mask, 15},
    {1150, "MinSamples[2:0]", "Stall detection timing", 7, "00", 2, FieldRule::Mask, 7},
    {2150, "AbsThr[3:0]", "Stall detection absolute threshold", 15, "00", 2, FieldRule::Mask, 15},
    {3150, "DelThr[3:0]", "Stall detection delta threshold", 15, "00", 2, FieldRule::Mask, 15},
    {4150, "FS2StallEn[2:0]", "Full steps to stall enable", 7, "00", 2, FieldRule::Mask, 7},
    {5150, "UV3thr[2:0]", "Under-voltage threshold", 7, "00", 2, FieldRule::Mask, 7},
    {254, "PWMParam [7:0]", nullptr, 255, "00", 2, FieldRule::Mask, 255},
};

// The index identifies the button in cmdM80x and is what cmdM80x_Click receives. Up to 255 the
// caption is the same number in hexadecimal, for example 145 = 9 * 16 + 1, shown as 91.
struct ButtonSpec {
    int index;
    const char *caption;
    const char *toolTip;
};

// The last four rows lie above 255 and are no command bytes: cmdM80x_Click sends them to
// positionStep instead of planning a command. A button made with addButton takes its caption and
// tool tip from here, so a new one needs its row first.
const ButtonSpec kButtons[] = {
    {0, "00", "Sleep"},
    {9, "09", "Send SetPosParam command"},
    {128, "80", "GetActualPosition"},
    {129, "81", "GetFullStatus"},
    {130, "82", "GetOTPParam"},
    {131, "83", "GetStatus"},
    {132, "84", "GoToSecurePosition"},
    {133, "85", "HardStop"},
    {134, "86", "ResetPosition"},
    {135, "87", "ResetToDefaults"},
    {136, "88", "Send RunInit command (SetDualPositioning)"},
    {137, "89", "Send SetMotorParam command"},
    {138, "8A", "EmulOTPParam"},
    {139, "8B", "SetPosition"},
    {140, "8C", "SetPosShort 1 motor"},
    {141, "8D", "SetPosShort 2 motors"},
    {142, "8E", "SetPosShort 4 motors"},
    {143, "8F", "SoftStop"},
    {144, "90", "SetOTPParam (Zap)"},
    {145, "91", "Send Assign Id command (4 Ids are assigned by single command)"},
    {150, "96", "Send SetStallParam command"},
    {151, "97", "RunVelocity"},
    {159, "9F", "TestBemf"},
    {254, "FE", "SetPWMParam"},
    {255, "FF", "GetOTPParamEx"},
    {1139, "-", "Subtract step increment from motor 1 position"},
    {2139, "+", "Add step increment to motor 1 position"},
    {3139, "<<", "Substract step increment to motor 1 position and Run (Send SetPosition command)"},
    {4139, ">>", "Add step increment to motor 1 position and Run (Send SetPosition command)"},
};

const ButtonSpec &buttonSpec(int index) { return tableEntry(kButtons, &ButtonSpec::index, index); }

// The commands of the motion frame: button, label name and index, caption.
struct MotionLabel {
    // The label's number may differ from the button's: RunVelocity is button 151 with label 22,
    // TestBemf is button 159 with label 24. chipSetup uses these label numbers, so changing one
    // here means changing it there too.
    int button;
    const char *labelName;
    int labelIndex;
    const char *caption;
};

// The order of the rows decides the place in the frame: the first four entries fill the left pair
// of columns from top to bottom, the last four the right pair.
const MotionLabel kMotion[] = {
    {132, "lblCmdName", 132, "GoToSecurePosition"}, {133, "lblCmdName", 133, "HardStop"},
    {134, "lblCmdName", 134, "ResetPosition"},      {135, "lblCmd", 135, "ResetToDefaults"},
    {143, "lblCmdName", 143, "SoftStop"},           {151, "lblCmd", 22, "RunVelocity"},
    {159, "lblCmd", 24, "TestBemf"},                {0, "lblCmdName", 0, "Sleep"},
};

// Per chip: texts, frames, commands and limits of the setup.
struct ChipLook {
    // One row per chip, read by chipSetup through lookOf. The stallAndPosParam flag has to agree
    // with the frame chipSetup picks to stand above the OTP frame: where the flag is false,
    // frSetPosParam is hidden and the actual position frame takes that role.
    frmM801LiNCommands::Chip chip;
    const char *number;
    bool stallAndPosParam;   // frmSetStall, frSetPosParam
    bool runVelocity;        // RunVelocity, TestBemf
    bool otpParamEx;         // GetOTPParamEx
    bool resetToDefaults;
    const char *vbatMin, *vbatMax;
};

// The battery texts are not shown by the setup; it stores them, and readClick hands them to the
// command planner. A chip added here also needs an option button, a place in chip() and a branch
// in applyResizeRules.
const ChipLook kChips[] = {
    {frmM801LiNCommands::ZEPH51801, "51801", false, false, false, true, "9V", "10V"},
    {frmM801LiNCommands::ZEPH51803, "51803", true, true, false, false, "9V", "10V"},
    {frmM801LiNCommands::ZEPH51807, "51807", true, false, true, false, "13V", "18V"},
};

const ChipLook &lookOf(frmM801LiNCommands::Chip chip) { return tableEntry(kChips, &ChipLook::chip, chip); }

// A command button as small as its caption: the design gives them a few
// hundred twips, where the style's minimum push button would not fit.
class CompactButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    // The width is the caption plus its margins, but not less than the height and not more than
    // the style's own width. With a style button of 80 by 24 pixels, a caption of 14 and margins
    // of 8, the text needs 22, the height raises that to 24, and the button becomes 24 by 24.
    QSize sizeHint() const override {
        const QSize full = QPushButton::sizeHint();
        const QFontMetrics fm(font());
        const int margin = 2 * (style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, this) +
                                style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this));
        return QSize(std::min(full.width(), std::max(fm.horizontalAdvance(text()) + margin, full.height())),
                     full.height());
    }
    // Equal to the hint, so a layout short of room cannot squeeze the button below its caption.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

void tighten(QGridLayout *grid) {
    grid->setContentsMargins(6, 2, 6, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);
}

} // namespace

// ---- Building ---------------------------------------------------------------------------

frmM801LiNCommands::frmM801LiNCommands(QWidget *parent)
    : CommanderWindow({"frmM801LiNCommands", "ZEPH 51801/803/807 LiN Motor Commander", CommanderDialect::LIN,
                       "mnuM801LiN", 4, false, kFields},
                      parent) {
    m_fields->setWholeTextKeys(true);
    // The window is the parent and so owns the collection. It exists before the panel is built,
    // since both runCommand and the query buttons use it without testing for null.
    mcolAssignedIds = new colM801AssignedIds(this);
    buildMenusAndClient();
    buildLogFrame(kLogWidth, kLogHeight);
    m_log->place(7755, 9090, 7440, 6960, 7440, 7755);
    buildCommandPanel(m_client);
    // Comes after buildCommandPanel because the motor 1 address boxes passed here are created
    // there, in buildPositionFrame.
    linkFields({"txtCmd", "txtCmdData", "txtOTPAdr", "txtLiNAdrSec"}, {"cmbOTPAdr", "cmbLiNAdrSec"}, txtLiNAdr,
               cmbLiNAdr);
    // The address and identifier lists are filled by this callback and not while the frames are
    // built; up to then those combo boxes are empty and no command style is chosen.
    runLoadSteps(kOpenWidth, kLoadHeight, [this] { fillLists(); });
}

frmM801LiNCommands::~frmM801LiNCommands() = default;

// Makes a group box inside m_frCmd with a tight grid and records its design rectangle in twips.
// Nothing is positioned here: placeFrames does that once the contents exist, because the contents
// decide whether the frame has to grow.
QGroupBox *frmM801LiNCommands::frame(const char *name, int index, const QString &title, int left, int top, int width,
                                     int height) {
    auto *box = named<QGroupBox>(m_frCmd, name, index);
    box->setTitle(title);
    auto *grid = new QGridLayout(box);
    tighten(grid);
    m_frames.insert(box, PanelFrame{box, left, top, width, height});
    return box;
}

// The cast is unchecked and holds only for boxes made by frame(), which gives them a QGridLayout.
// A box with another kind of layout, or with none, must not be passed.
QGridLayout *frmM801LiNCommands::gridOf(QGroupBox *box) { return static_cast<QGridLayout *>(box->layout()); }

// All command buttons share one object name and differ by their control index. The button is also
// entered in cmdM80x, where chipSetup finds it; creating a second button with the same index would
// replace the first in that map.
QPushButton *frmM801LiNCommands::addButton(int index, QWidget *parent) {
    const ButtonSpec &spec = buttonSpec(index);
    auto *b = new CompactButton(parent);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    b->setObjectName(QStringLiteral("cmdM80x"));
    kx::setCtrlIndex(b, index);
    setUpCommandButton(b, index, spec.caption, spec.toolTip);
    cmdM80x.insert(index, b);
    return b;
}

QLabel *frmM801LiNCommands::addLabel(QWidget *parent, const char *name, int index, const QString &caption) {
    auto *l = named<QLabel>(parent, name, index);
    l->setText(caption);
    return l;
}

void frmM801LiNCommands::buildCommandPanel(QWidget *client) {
    // The panel is taller than the window: it moves inside an area on the
    // window's right, driven by VScroll1.
    buildPanelArea(client);
    // Created without a parent, because the panel area takes it over at setWidget below. The
    // frames are built as its children before that.
    m_frCmd = named<QGroupBox>(nullptr, "frCmd", 0);
    m_frCmd->setTitle(QStringLiteral("5180x LiN commands"));
    m_frCmd->setToolTip(QStringLiteral("ZEPH-51801/803 LIN Commands"));

    // Created in this order so that a settings file restores the chip before
    // the boxes whose state its setup gives.
    buildChipFrame();
    buildStyleFrame();
    buildAssignIdFrame();
    buildStatusFrame();
    buildMotionFrame();
    buildMotorParamFrame();
    buildDualPositioningFrame();
    buildPositionFrame();
    buildStallFrame();
    buildPosParamFrame();
    buildActualPositionFrame();
    buildPwmFrame();
    buildOtpFrame();
    // Has to follow the last build function: it walks the children of m_frCmd, and a frame's real
    // size is known only when its contents are in place.
    placeFrames();
    m_panelArea->setWidget(m_frCmd);
    // The panel keeps the size given to it here and by chipSetup. If the area resized it, the
    // panel would be stretched to the visible part and there would be nothing left to scroll.
    m_panelArea->setWidgetResizable(false);

    buildScrollBar(client);
    // Qt emits sliderMoved only while the user drags the handle, so this connection serves the
    // scrolling during a drag.
    connect(VScroll1, &QScrollBar::sliderMoved, this, &frmM801LiNCommands::scrollPanel);
    kx::setGeometryTwips(VScroll1, kScrollLeft, 0, 255, kLoadHeight - 700);
    // A first value for the layout of the load; chipSetup overwrites it with the height the chosen
    // chip needs.
    m_panelHeight = kPanelHeight;
    // Wider than designed only where a frame needed more room for the font.
    m_panelWidth = kPanelWidth;
    // An ungrown frame in the right column gives 3495 + 3390 + 60 = 6945 and leaves the design
    // width as it is. If the font makes that frame 3600 wide, the panel becomes 3495 + 3600 + 60 =
    // 7155.
    for (const PanelFrame &f : std::as_const(m_frames))
        m_panelWidth = std::max(m_panelWidth, f.left + f.width + kLeftColumn);
    m_frCmd->resize(kx::twipsToPixels(m_panelWidth), kx::twipsToPixels(kPanelHeight));
    // Uses m_panelWidth and m_panelHeight, so both must be set before this call.
    placePanelArea(kLoadHeight);
}

void frmM801LiNCommands::buildChipFrame() {
    QGroupBox *box = frame("frChip", -1, QStringLiteral("Chip"), kLeftColumn, 240, kColumnWidth, 1200);
    QGridLayout *grid = gridOf(box);
    // The entries hold references to the member pointers, so the loop below fills optZEPH51801,
    // optZEPH51803 and optZEPH51807 themselves.
    const struct {
        QRadioButton *&button;
        const char *name;
        const char *caption;
        const char *toolTip;
    } chips[] = {
        {optZEPH51801, "optZEPH51801", "ZEPH-51801", "Select this option if you use the ZEPH-51801 motor driver"},
        {optZEPH51803, "optZEPH51803", "ZEPH-51803", "Select this option if you use the ZEPH-51803 motor driver"},
        {optZEPH51807, "optZEPH51807", "ZEPH-51807", nullptr},
    };
    int row = 0;
    for (const auto &c : chips) {
        c.button = named<QRadioButton>(box, c.name);
        c.button->setText(QString::fromLatin1(c.caption));
        if (c.toolTip)
            c.button->setToolTip(QString::fromLatin1(c.toolTip));
        grid->addWidget(c.button, row++, 0);
    }
    // Checked before the handlers are connected further down. Otherwise chipSetup would run now
    // and reach for check boxes, buttons and frames that the later build functions have yet to
    // create.
    optZEPH51801->setChecked(true);
    chkN1A = named<QCheckBox>(box, "chkN1A");
    chkN1A->setText(QStringLiteral("N1A"));
    chkN1A->setToolTip(QStringLiteral(
        "If checked, 8 bit security position is assumed, eitherwise 12 bit Sec pos is assumed"));
    chkN1A->setChecked(true);
    chkBroad = named<QCheckBox>(box, "chkBroad");
    chkBroad->setText(QStringLiteral("Broad"));
    chkBroad->setToolTip(
        QStringLiteral("If checked, then Broad bit is reset to 0 in sent LiN frame (command is broadcasted)"));
    grid->addWidget(chkN1A, 0, 1);
    grid->addWidget(chkBroad, 1, 1);

    whenChosen(optZEPH51801, [this] { optZEPH51801_Click(); });
    whenChosen(optZEPH51803, [this] { optZEPH51803_Click(); });
    whenChosen(optZEPH51807, [this] { optZEPH51807_Click(); });
    connect(chkN1A, &QCheckBox::stateChanged, this, &frmM801LiNCommands::chkN1A_Click);
}

void frmM801LiNCommands::buildStyleFrame() {
    QGroupBox *box = frame("frCommandStyle", -1, QStringLiteral("Command style"), kLeftColumn, 1500, kColumnWidth, 1200);
    const struct {
        const char *caption;
        const char *toolTip;
    } styles[] = {
        {"AssignedId", "Use assigned Id, if applicable and assigned"},
        {"General purpose Id", "Use general purpose Id, if applicable"},
        {"Specific Id (3Ch)", "Use specific 3Ch Id, if applicable"},
    };
    // The position of a button is its meaning: GetCommandStyle tests buttons 0 and 1 and takes the
    // third as what remains. None is checked here; fillLists chooses number 2, the specific
    // identifier.
    for (int i = 0; i < 3; ++i) {
        optCmdStyle[i] = named<QRadioButton>(box, "optCmdStyle", i);
        optCmdStyle[i]->setText(QString::fromLatin1(styles[i].caption));
        optCmdStyle[i]->setToolTip(QString::fromLatin1(styles[i].toolTip));
        gridOf(box)->addWidget(optCmdStyle[i], i, 0);
    }
}

void frmM801LiNCommands::buildAssignIdFrame() {
    QGroupBox *box = frame("frAssignId", -1, QStringLiteral("Assign Id"), kLeftColumn, 2760, kColumnWidth, 1900);
    box->setToolTip(QStringLiteral("Dynamic assignment of identifiers"));
    QGridLayout *grid = gridOf(box);
    // The selectors are numbered 1 to 4 in both arrays, and the grid rows run from 0, hence k - 1
    // below. The same numbering is used in readClick and cmbAssignId_Change.
    for (int k = 1; k <= 4; ++k) {
        cmbAssignId[k] = named<QComboBox>(box, "cmbAssignId", k);
        // What the user types is matched by cmbAssignId_Change alone.
        kx::makeEditable(cmbAssignId[k], Qt::CaseSensitive);
        cmbAssignId[k]->setToolTip(QStringLiteral("Id selector"));
        cmbROMPointer[k] = named<QComboBox>(box, "cmbROMPointer", k);
        cmbROMPointer[k]->setToolTip(QStringLiteral("ROM pointer selector"));
        // The item's number is its position in the caption list, and readClick passes that number
        // on as the ROM pointer. Reordering the captions therefore changes what is sent.
        const QStringList &roms = m801lin::romPointerCaptions();
        for (int r = 0; r < roms.size(); ++r)
            cmbROMPointer[k]->addItem(roms.at(r), r);
        grid->addWidget(cmbAssignId[k], k - 1, 0);
        grid->addWidget(cmbROMPointer[k], k - 1, 1);
        // editTextChanged is emitted for changes made by code as well as for typing, which is why
        // cmbAssignId_Change guards itself against being entered again.
        connect(cmbAssignId[k], &QComboBox::editTextChanged, this, [this, k] { cmbAssignId_Change(k); });
    }
    grid->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(addButton(145, box));
    const struct {
        const char *caption;
        const char *toolTip;
    } queries[] = {{"?", "Query current Id assignment"}, {"Bin", "Clear current Id assignment list"}};
    for (int i = 0; i < 2; ++i) {
        cmdQryAssignId[i] = new CompactButton(box);
        cmdQryAssignId[i]->setObjectName(QStringLiteral("cmdQryAssignId"));
        kx::setCtrlIndex(cmdQryAssignId[i], i);
        cmdQryAssignId[i]->setText(QString::fromLatin1(queries[i].caption));
        cmdQryAssignId[i]->setToolTip(QString::fromLatin1(queries[i].toolTip));
        cmdQryAssignId[i]->setAutoDefault(false);
        connect(cmdQryAssignId[i], &QPushButton::clicked, this, [this, i] { cmdQryAssignId_Click(i); });
        buttons->addWidget(cmdQryAssignId[i]);
    }
    buttons->addStretch(1);
    grid->addLayout(buttons, 4, 0, 1, 2);
}

void frmM801LiNCommands::buildStatusFrame() {
    QGroupBox *box = frame("frCmd", 129, QStringLiteral("Status"), kLeftColumn, 4720, kColumnWidth, 1300);
    QGridLayout *grid = gridOf(box);
    grid->addWidget(addButton(129, box), 0, 0);
    // GetFullStatus has two answer boxes, 1129 and 2129, while GetStatus has one under its own
    // number. runCommand finds the box for an answer by these numbers through m_fields->text.
    grid->addWidget(m_fields->addAnswer(1129, box), 0, 1);
    grid->addWidget(m_fields->addAnswer(2129, box), 1, 1);
    grid->addWidget(addButton(131, box), 2, 0);
    grid->addWidget(m_fields->addAnswer(131, box), 2, 1);
    grid->setColumnStretch(1, 1);
}

void frmM801LiNCommands::buildMotionFrame() {
    QGroupBox *box = frame("frCmd", 132, QStringLiteral("Motion"), kLeftColumn, 6080, kColumnWidth, 1900);
    QGridLayout *grid = gridOf(box);
    int n = 0;
    for (const MotionLabel &m : kMotion) {
        QLabel *label = addLabel(box, m.labelName, m.labelIndex, QString::fromLatin1(m.caption));
        // Only labels named lblCmd are kept, since chipSetup enables and disables 22, 24 and 135.
        // The names are compared by content, not by pointer.
        if (QLatin1String(m.labelName) == QLatin1String("lblCmd"))
            lblCmd.insert(m.labelIndex, label);
        // Four rows, each with two button and label pairs. Entry 5, RunVelocity, gets row 5 % 4 =
        // 1 and column (5 / 4) * 2 = 2, with its label in column 3.
        const int row = n % 4, col = (n / 4) * 2;
        grid->addWidget(addButton(m.button, box), row, col);
        grid->addWidget(label, row, col + 1);
        ++n;
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
}

void frmM801LiNCommands::buildMotorParamFrame() {
    QGroupBox *box =
        frame("frCmd", 137, QStringLiteral("Set Motor Parameters"), kRightColumn, 240, kColumnWidth, 3300);
    QGridLayout *grid = gridOf(box);
    auto *bits = new QGridLayout;
    bits->setHorizontalSpacing(4);
    bits->setVerticalSpacing(3);
    bits->addWidget(addButton(137, box), 0, 0);
    // Check boxes and value fields are numbered separately. Here 8137 is the PWMfreq box, while
    // among the fields below the same number is the acceleration; 9137 is PWMJen here and the
    // secure position there. chkCmd and m_fields keep them apart, and so do the bits and bars of
    // ClickValues.
    bits->addWidget(addBit(137, "SecEn", box), 0, 1);
    bits->addWidget(addBit(5137, "Acc shape", box), 0, 2);
    bits->addWidget(addBit(7137, "Shaft", box), 0, 3);
    bits->addWidget(addBit(8137, "PWMfreq", box), 1, 1);
    bits->addWidget(addBit(9137, "PWMJen", box), 1, 2);
    bits->addWidget(addBit(10137, "I-boost", box), 1, 3);
    grid->addLayout(bits, 0, 0, 1, 3);
    addFieldRows(box, grid, 1, {1137, 2137, 3137, 4137, 6137, 8137, 9137, 11137});
    grid->setColumnStretch(2, 1);
}

void frmM801LiNCommands::buildDualPositioningFrame() {
    QGroupBox *box =
        frame("frCmd", 136, QStringLiteral("SetDualPositioning"), kRightColumn, 3600, kColumnWidth, 2340);
    QGridLayout *grid = gridOf(box);
    grid->addWidget(addButton(136, box), 0, 0);
    // The rows follow the order of the motion and not of the numbers: velocities first, then the
    // two bytes of Pos1, then those of Pos2 under 136 and 1136.
    addFieldRows(box, grid, 1, {2136, 3136, 4136, 5136, 136, 1136});
    grid->setColumnStretch(2, 1);
}

void frmM801LiNCommands::buildPositionFrame() {
    QGroupBox *box = frame("frCmd", 139, QStringLiteral("Set Position"), kRightColumn, 6000, kColumnWidth, 2640);
    QGridLayout *grid = gridOf(box);
    auto *buttons = new QHBoxLayout;
    for (int index : {139, 140, 141, 142})
        buttons->addWidget(addButton(index, box));
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 0, 1, 5);
    // The position bytes of motor 1: label, then its text and bar below the
    // positions of the motors.
    int row = 1;
    // addField has to run first, because label, text and bar are then fetched by the same number.
    // Columns 1 and 2 stay empty, so these two rows line up with the motor rows, which put address
    // and list there.
    for (int index : {1139, 139}) {
        m_fields->addField(fieldSpec(index), box);
        grid->addWidget(m_fields->label(index), row, 0);
        grid->addWidget(m_fields->text(index), row, 3);
        grid->addWidget(m_fields->bar(index), row, 4);
        ++row;
    }
    // One row per motor: its LIN address and its position.
    txtLiNAdr = named<QLineEdit>(box, "txtLiNAdr");
    cmbLiNAdr = named<QComboBox>(box, "cmbLiNAdr");
    m_fields->addAddressList(txtLiNAdr, cmbLiNAdr, QStringLiteral("txtLiNAdr_KeyPress()"));
    // The numbered address boxes begin with motor 2; motor 1 has its own pair, txtLiNAdr and
    // cmbLiNAdr. Entries 2 to 4 are what txtLiNAdrSec_KeyPress accepts.
    for (int j = 2; j <= 4; ++j) {
        txtLiNAdrSec[j] = named<QLineEdit>(box, "txtLiNAdrSec", j);
        cmbLiNAdrSec[j] = named<QComboBox>(box, "cmbLiNAdrSec", j);
        m_fields->addAddressList(txtLiNAdrSec[j], cmbLiNAdrSec[j], QStringLiteral("txtLiNAdrSec_KeyPress()"));
    }
    const QFontMetrics fm(txtLiNAdr->font());
    for (int m = 1; m <= 4; ++m) {
        // Gives the position field of motor m: 2139 for motor 1 up to 5139 for motor 4. readClick
        // uses the same formula for motors 2 to 4. The step buttons 1139 to 4139 use some of the
        // same numbers, but as buttons in cmdM80x and not as fields.
        const int index = 1139 + 1000 * m;
        QLineEdit *adr = m == 1 ? txtLiNAdr : txtLiNAdrSec[m];
        QComboBox *list = m == 1 ? cmbLiNAdr : cmbLiNAdrSec[m];
        adr->setMaximumWidth(fm.horizontalAdvance(QStringLiteral("DDDDD")));
        m_fields->addField(fieldSpec(index), box);
        grid->addWidget(m_fields->label(index), row, 0);
        grid->addWidget(adr, row, 1);
        grid->addWidget(list, row, 2);
        grid->addWidget(m_fields->text(index), row, 3);
        grid->addWidget(m_fields->bar(index), row, 4);
        ++row;
    }
    auto *steps = new QHBoxLayout;
    for (int index : {1139, 2139, 3139, 4139})
        steps->addWidget(addButton(index, box));
    // This call comes before txtIncrement is added to the row, as the box has to exist by then.
    addIncrementBox(box)->setMaximumWidth(fm.horizontalAdvance(QStringLiteral("DDDDDDD")));
    steps->addWidget(txtIncrement);
    steps->addStretch(1);
    grid->addLayout(steps, row, 0, 1, 5);
    grid->setColumnStretch(4, 1);
}

void frmM801LiNCommands::buildStallFrame() {
    frmSetStall = frame("frmSetStall", -1, QStringLiteral("Set Stall Parameters"), kLeftColumn, kStallTop,
                        kColumnWidth, kStallHeight);
    QGridLayout *grid = gridOf(frmSetStall);
    auto *head = new QHBoxLayout;
    head->addWidget(addButton(150, frmSetStall));
    head->addWidget(addBit(1150, "EnDC100", frmSetStall));
    head->addWidget(addBit(2150, "PWMJitterEn", frmSetStall));
    head->addStretch(1);
    grid->addLayout(head, 0, 0, 1, 3);
    addFieldRows(frmSetStall, grid, 1, {1150, 2150, 3150, 4150, 5150});
    grid->setColumnStretch(2, 1);
}

void frmM801LiNCommands::buildPosParamFrame() {
    frSetPosParam = frame("frSetPosParam", -1, QStringLiteral("SetPosParam"), kLeftColumn, kPosParamTop,
                          kColumnWidth, kPosParamHeight);
    QGridLayout *grid = gridOf(frSetPosParam);
    grid->addWidget(addButton(9, frSetPosParam), 0, 0);
    addFieldRows(frSetPosParam, grid, 1, {1125, 2125, 3125, 4125, 5125, 6125});
    grid->setColumnStretch(2, 1);
}

void frmM801LiNCommands::buildActualPositionFrame() {
    // The 9 is only the control index of this frame. Command 9, SetPosParam, has its button in
    // frSetPosParam, and the button here is 128.
    frActualPosition = frame("frCmd", 9, QStringLiteral("Get Actual Position"), kRightColumn, kActualPositionTop,
                             kColumnWidth, kActualPositionHeight);
    QGridLayout *grid = gridOf(frActualPosition);
    grid->addWidget(addButton(128, frActualPosition), 0, 0);
    grid->addWidget(m_fields->addAnswer(128, frActualPosition), 0, 1);
    grid->setColumnStretch(1, 1);
}

void frmM801LiNCommands::buildPwmFrame() {
    // No chip of this window has it: it stays hidden.
    frPwm = frame("frCmd", 10, QStringLiteral("Set PWM Parameter"), kRightColumn,
                  kActualPositionTop + kActualPositionHeight + kGap, kColumnWidth, 795);
    QGridLayout *grid = gridOf(frPwm);
    grid->addWidget(addButton(254, frPwm), 0, 0);
    m_fields->addField(fieldSpec(254), frPwm, grid, 0, 1);
    grid->setColumnStretch(3, 1);
    // chipSetup hides the frame again on each run, and placeFrames leaves it out when it stacks
    // the right column. Its field 254 still exists, so readClick can read it like the others.
    frPwm->hide();
}

void frmM801LiNCommands::buildOtpFrame() {
    frOtp = frame("frCmd", 1, QStringLiteral("OTP commands"), kLeftColumn, kOtpTop, kRightColumn + kColumnWidth - kLeftColumn,
                  kOtpHeight);
    QGridLayout *grid = gridOf(frOtp);
    grid->addWidget(addButton(130, frOtp), 0, 0);
    grid->addWidget(m_fields->addAnswer(130, frOtp), 0, 1, 1, 5);
    int row = 1;
    for (int index : {138, 144}) {
        // The commands take the address box's text (readClick).
        const CommandFields::OtpBoxes b = m_fields->addOtp(index, frOtp, CommandFields::OtpAddressFrom::Box);
        grid->addWidget(addButton(index, frOtp), row, 0);
        grid->addWidget(addLabel(frOtp, "lblOTPAdr", index, QStringLiteral("Adr")), row, 1);
        grid->addWidget(b.address, row, 2);
        grid->addWidget(b.list, row, 3);
        grid->addWidget(addLabel(frOtp, "lblCmdData", index, QStringLiteral("Data")), row, 4);
        grid->addWidget(b.data, row, 5);
        ++row;
    }
    // The button and its answer box are enabled together by chipSetup, for a chip whose otpParamEx
    // flag is set.
    grid->addWidget(addButton(255, frOtp), row, 0);
    grid->addWidget(m_fields->addAnswer(255, frOtp), row, 1, 1, 5);
    grid->setColumnStretch(5, 1);
}

// Gives the current top in twips, after placeFrames and chipSetup have moved the frame, not the
// design value. A box that was not made by frame() yields a default PanelFrame, and looking it up
// does not add it.
int frmM801LiNCommands::frameTopTwips(QGroupBox *frame) const { return m_frames.value(frame).top; }

int frmM801LiNCommands::frameHeightTwips(QGroupBox *frame) const { return m_frames.value(frame).height; }

void frmM801LiNCommands::placeFrames() {
    // The design tops hold where the frames fit the font; a frame whose
    // contents need more grows, and the frames below it in its column move
    // down. The frames were created top to bottom in each column.
    auto place = [](PanelFrame &f) {
        kx::setGeometryTwips(f.box, f.left, f.top, f.width, f.height);
        // The comparison is made in pixels, so the rounding between twips and pixels does not
        // count as growth. The stored size changes only when the box came out larger than asked
        // for; otherwise the exact design value stays.
        if (f.box->height() > kx::twipsToPixels(f.height))
            f.height = kx::pixelsToTwips(f.box->height());
        if (f.box->width() > kx::twipsToPixels(f.width))
            f.width = kx::pixelsToTwips(f.box->width());
    };
    // The lowest edge reached so far, for the left and the right column. 0 means that no frame has
    // been placed there yet, so the first one keeps its design top.
    int bottom[2] = {0, 0};
    // Qt lists children in the order they were created, which is what makes the stacking work:
    // building a lower frame before an upper one in the same column would push the upper one down.
    // The OTP frame is skipped because it spans both columns.
    for (QObject *child : m_frCmd->children()) {
        auto *box = qobject_cast<QGroupBox *>(child);
        if (!box || !m_frames.contains(box) || box == frOtp)
            continue;
        PanelFrame &f = m_frames[box];
        const int column = f.left == kLeftColumn ? 0 : 1;
        // Example: the stall frame is designed at 8040. If the motion frame above it grew and now
        // ends at 8100, the stall frame moves to max(8040, 8100 + 60) = 8160.
        if (bottom[column] > 0)
            f.top = std::max(f.top, bottom[column] + kGap);
        place(f);
        // The frame that every chip hides does not push its column down.
        if (box != frPwm)
            bottom[column] = f.top + f.height;
    }
    // Done for the size alone: it records how high and wide the OTP frame really is. chipSetup
    // uses that height and sets the final top.
    place(m_frames[frOtp]);
}

void frmM801LiNCommands::fillLists() {
    // Emptied first, so that running this again does not add the addresses a second time.
    for (QComboBox *list : {cmbLiNAdr, cmbLiNAdrSec[2], cmbLiNAdrSec[3], cmbLiNAdrSec[4]})
        list->clear();
    QList<std::pair<QString, int>> addresses;
    // 128 addresses, each stored as the item's number. The list starts at 0 without gaps, so
    // position and address are equal.
    for (int i = 0; i <= 127; ++i)
        addresses.append({m801lin::hex2(i), i});
    appendNumbered(cmbLiNAdr, addresses);
    for (int j = 2; j <= 4; ++j) {
        appendNumbered(cmbLiNAdrSec[j], addresses);
        cmbLiNAdrSec[j]->setCurrentIndex(0);
    }
    cmbLiNAdr->setCurrentIndex(0);
    FillAssignIdCombos();
    // Gives motors 2, 3 and 4 the addresses 2, 3 and 4, as position and address agree, while motor
    // 1 stays at 0.
    for (int j = 2; j <= 4; ++j)
        cmbLiNAdrSec[j]->setCurrentIndex(j);
    optCmdStyle[2]->setChecked(true);
}

// ---- Public operations -----------------------------------------------------------------

void frmM801LiNCommands::bindMaster(QObject *master) {
    // Without this a master that was bound before would go on writing to this window's log, and
    // binding the same one twice would log its lines twice.
    if (mvarLin)
        disconnect(mvarLin, nullptr, this, nullptr);
    // An object of another type gives null here, as does a null master. The window can still be
    // used then, but sending a frame ends in raiseNoObject.
    mvarLin = qobject_cast<clsLIN *>(master);
    if (mvarLin)
        connect(mvarLin, &clsLIN::LiNLogEntry, this, [this](const QVariant &line) { M801LiNLogEntry(line.toString()); });
}

void frmM801LiNCommands::M801LiNLogEntry(const QString &line) { m_log->M801LogEntry(line); }

// ---- The player's host ------------------------------------------------------------------------

void frmM801LiNCommands::sendLoggedFrame(const QString &frame, int, const QString &description, bool recorded) {
    clsLIN *lin = master();
    if (!lin)
        raiseNoObject();
    // A replayed frame is sent as text with its checksum mode worked out from the frame and from
    // whether it was recorded. The number of bytes to receive is not used on LIN, and the answer
    // is not put into any box; runCommand is the way that fills boxes.
    lin->FrameTransferStr(frame, lin->FrameTimeout(), false, m801lin::replayChecksumMode(frame, recorded), description);
}

bool frmM801LiNCommands::dummyFrames() const { return mvarLin && mvarLin->SendDummyFrames(); }

// Without a master the setting is dropped and not remembered, and dummyFrames goes on returning
// false.
void frmM801LiNCommands::setDummyFrames(bool on) {
    if (mvarLin)
        mvarLin->setSendDummyFrames(on);
}

void frmM801LiNCommands::addAssignedId(const AssignedIdLine &line) {
    // Takes the same six values in the same order as the entries runCommand adds, so entries from
    // both sources look alike to the planner and the query.
    mcolAssignedIds->Add(line.id, line.adr, line.broad, line.cmd, line.romPtr, line.description);
}

clsLIN *frmM801LiNCommands::master() const { return mvarLin; }

// value() returns null for an unknown number and leaves the map unchanged, while operator[] would
// add an empty entry. Callers have to test the result.
QPushButton *frmM801LiNCommands::commandButton(int index) const { return cmdM80x.value(index); }

QCheckBox *frmM801LiNCommands::bitField(int index) const { return chkCmd.value(index); }

// ---- Layout -----------------------------------------------------------------------------------

void frmM801LiNCommands::applyResizeRules() {
    // A resize can arrive before the panel is complete, and everything below needs these three.
    if (!m_frCmd || !VScroll1 || !optZEPH51801)
        return;
    const m801::WindowLayout l = layoutFor(m_panelWidth, m_panelHeight, m801::linLayoutRules());
    // The minimum size is the window's own (Qt keeps it); the busy flag keeps
    // the resizes this placing causes from placing again.
    if (!m_resizeBusy) {
        const QScopedValueRollback<bool> busy(m_resizeBusy, true);
        placeLog(l);
    }
    // Outside the busy test, so the scroll bar is placed on nested calls as well. The setup of the
    // checked chip then follows and works out the scroll range and the panel area.
    kx::setGeometryTwips(VScroll1, l.scrollLeft, 0, 255, l.scrollHeight);
    // The chip setup places the panel's area.
    if (optZEPH51801->isChecked())
        optZEPH51801_Click();
    else if (optZEPH51803->isChecked())
        optZEPH51803_Click();
    else
        optZEPH51807_Click();
}

// The height is 900 twips less than the one passed, not below 0 and not above the client's height.
// For 9600 that is 8700 twips, or 580 pixels at 15 twips a pixel; a window of 800 twips gives 0
// and not a negative height.
void frmM801LiNCommands::placePanelArea(int heightTwips) {
    // The area ends 900 twips above the window's bottom, so that the panel's top
    // is minus the bar's value over the bar's whole range.
    const int h = std::min(kx::twipsToPixels(std::max(0, heightTwips - 900)), m_client->height());
    // The class name is needed: this method has the same name as the base class method and would
    // otherwise hide it.
    CommanderWindow::placePanelArea(layoutFor(m_panelWidth, m_panelHeight, m801::linLayoutRules()), h);
}

// Reads m_panelHeight and the present window height, so chipSetup calls it after storing the new
// panel height.
void frmM801LiNCommands::setScrollMaximum() {
    // A window taller than the panel leaves it at the top: the range never goes below 0.
    const int m = m801::scrollMaximum(m_panelHeight, kx::pixelsToTwips(height()), 900);
    VScroll1->setMaximum(std::max(0, m));
}

// ---- Chip variants and N1A ---------------------------------------------------------------------

frmM801LiNCommands::Chip frmM801LiNCommands::chip() const {
    // The third chip is what remains when neither of the first two is checked, so a state with no
    // option checked would also count as the 51807.
    return optZEPH51801->isChecked() ? ZEPH51801 : optZEPH51803->isChecked() ? ZEPH51803 : ZEPH51807;
}

void frmM801LiNCommands::optZEPH51801_Click() { chipSetup(ZEPH51801); }

void frmM801LiNCommands::optZEPH51803_Click() { chipSetup(ZEPH51803); }

void frmM801LiNCommands::optZEPH51807_Click() { chipSetup(ZEPH51807); }

// Brings captions, visible frames, enabled fields, OTP cells and panel height in line with the
// chip. It runs when a chip is chosen and on each resize through applyResizeRules, so a repeated
// run must not lose what the user has set. The scroll range and the panel area come last, because
// they depend on the height worked out on the way.
void frmM801LiNCommands::chipSetup(Chip c) {
    const ChipLook &look = lookOf(c);
    const QString number = QString::fromLatin1(look.number);
    showChip(number, number + QStringLiteral(" LiN Motor Commander"), number + QStringLiteral(" Command History"));

    // The 51801 holds both PWM boxes checked. The user's states are kept when
    // the 51801 is chosen, not on its later runs (every resize), which would
    // keep the forced states; they come back when another chip follows it.
    QCheckBox *pwmFreq = chkCmd[8137];
    QCheckBox *pwmJen = chkCmd[9137];
    // m_setupChip still holds the chip of the previous run here, so this has to be worked out
    // before it is overwritten below.
    const bool leaving51801 = m_setupChip == ZEPH51801 && c != ZEPH51801;
    if (c == ZEPH51801) {
        // Example: PWMfreq is off when the 51801 is chosen. 0 is saved and the box is forced on. A
        // resize comes through here with m_setupChip already 51801 and saves nothing. Choosing the
        // 51803 then puts back the 0.
        if (m_setupChip != ZEPH51801) {
            mintSavedPWMfreq = pwmFreq->isChecked() ? 1 : 0;
            mintSavedPWMJen = pwmJen->isChecked() ? 1 : 0;
        }
        pwmFreq->setChecked(true);
        pwmJen->setChecked(true);
    } else if (leaving51801 || m_setupChip == 0) {
        // Also taken on the very first setup when it is not for the 51801. A change between the
        // 51803 and the 51807 meets neither condition, and the boxes stay as the user left them.
        pwmFreq->setChecked(mintSavedPWMfreq != 0);
        pwmJen->setChecked(mintSavedPWMJen != 0);
    }
    pwmFreq->setEnabled(c != ZEPH51801);
    pwmJen->setEnabled(c != ZEPH51801);
    // Set after the saving and restoring above, which compare the new chip with the old one.
    m_setupChip = c;

    frmSetStall->setVisible(look.stallAndPosParam);
    frSetPosParam->setVisible(look.stallAndPosParam);
    frPwm->setVisible(false);

    // The entries are used without a null test, so buttons 151 and 159 and labels 22 and 24 must
    // have been created by buildMotionFrame.
    for (QWidget *w : {static_cast<QWidget *>(cmdM80x[151]), static_cast<QWidget *>(cmdM80x[159]),
                       static_cast<QWidget *>(lblCmd[22]), static_cast<QWidget *>(lblCmd[24])})
        w->setEnabled(look.runVelocity);
    cmdM80x[255]->setEnabled(look.otpParamEx);
    m_fields->text(255)->setEnabled(look.otpParamEx);

    // The OTP frame under the frame above it, the panel to the OTP frame's end.
    QGroupBox *above = c == ZEPH51801 ? frActualPosition : frSetPosParam;
    // Both frames were registered by frame(), so neither lookup adds an entry, and the two
    // references stay valid together.
    const PanelFrame &a = m_frames[above];
    PanelFrame &otp = m_frames[frOtp];
    // linPanel works out where the OTP frame goes and how high the panel gets, from the frame
    // above and the OTP frame's real height. Hiding the stall and position parameter frames for
    // the 51801 thus gives a shorter panel to scroll.
    const m801::LinPanel panel = m801::linPanel({a.top, a.height}, otp.height);
    // Stored back in m_frames, since frameTopTwips reads the top from there.
    otp.top = panel.otpTop;
    kx::setGeometryTwips(frOtp, otp.left, otp.top, otp.width, otp.height);
    m_panelHeight = panel.panelHeight;
    m_frCmd->resize(m_frCmd->width(), kx::twipsToPixels(m_panelHeight));

    for (int index : {1150, 2150, 3150, 4150, 1125, 2125, 3125, 4125, 5125, 6125}) {
        m_fields->bar(index)->setVisible(true);
        m_fields->text(index)->setVisible(true);
    }
    chkCmd[1150]->setVisible(true);
    chkCmd[2150]->setVisible(true);

    // The cells the OTP commands take.
    for (int index : {138, 144})
        m_fields->setOtpAddresses(index, m801lin::otpCells(c == ZEPH51807));

    // Taken from the option button and not from c, so the matching option must be checked before
    // the setup runs, as it is after a click and in applyResizeRules.
    const bool is51807 = optZEPH51807->isChecked();
    chkCmd[10137]->setEnabled(is51807);
    // Tstab (11137) and UV3thr (5150) can be used with the 51807 only, like the I-boost box above.
    // For the other chips they stay visible but disabled.
    for (int index : {11137, 5150}) {
        m_fields->bar(index)->setEnabled(is51807);
        m_fields->label(index)->setEnabled(is51807);
        m_fields->text(index)->setEnabled(is51807);
    }
    for (QWidget *w : {static_cast<QWidget *>(m_fields->bar(5150)), static_cast<QWidget *>(m_fields->label(5150)),
                       static_cast<QWidget *>(m_fields->text(5150))})
        w->setVisible(true);
    // The delta threshold is the reverse case: it is disabled for the 51807 and enabled for the
    // other two.
    m_fields->bar(3150)->setEnabled(!is51807);
    m_fields->label(3150)->setEnabled(!is51807);
    m_fields->text(3150)->setEnabled(!is51807);

    cmdM80x[135]->setEnabled(look.resetToDefaults);
    lblCmd[135]->setEnabled(look.resetToDefaults);

    m_vbatMin = QString::fromLatin1(look.vbatMin);
    m_vbatMax = QString::fromLatin1(look.vbatMax);
    // The range is set before the area is placed, and both follow the new m_panelHeight.
    setScrollMaximum();
    placePanelArea(kx::pixelsToTwips(height()));
}

// ---- LIN addresses -----------------------------------------------------------------------------------

void frmM801LiNCommands::txtLiNAdr_KeyPress(int KeyAscii) { m_fields->addressKeyPress(txtLiNAdr, KeyAscii); }

void frmM801LiNCommands::txtLiNAdrSec_KeyPress(int Index, int KeyAscii) {
    // Motor 1 has its own handler, and other numbers are ignored: the array is filled for motors 2
    // to 4 only.
    if (Index >= 2 && Index <= 4)
        m_fields->addressKeyPress(txtLiNAdrSec[Index], KeyAscii);
}

// ---- Command style and assigned identifiers ----------------------------------------------------

int frmM801LiNCommands::GetCommandStyle() const {
    // The third button is not passed on, because it is implied when the first two are off.
    return m801lin::commandStyle(optCmdStyle[0]->isChecked(), optCmdStyle[1]->isChecked());
}

QString frmM801LiNCommands::BuildAssignIdText() const {
    // The selectors count from 1 but the lists from 0, so selector 1 ends up at position 0 in
    // both. The two lists must keep the same order, as they are matched by position.
    QStringList ids, roms;
    for (int k = 1; k <= 4; ++k) {
        ids << cmbAssignId[k]->currentText();
        roms << cmbROMPointer[k]->currentText();
    }
    return m801lin::BuildAssignIdText(ids, roms);
}

void frmM801LiNCommands::FillAssignIdCombos() {
    QList<std::pair<QString, int>> ids;
    // The two identifiers that LIN reserves for its master request and slave response frames
    // cannot be assigned, which leaves 62 of the 64. LIN puts them at 60 and 61, so up to 59 an
    // entry's position equals its identifier, and the last two entries are 62 and 63.
    for (int v = 0; v <= 63; ++v)
        if (v != m801lin::kMasterRequestId && v != m801lin::kSlaveResponseId)
            ids.append({m801lin::hex2(v), v});
    for (int k = 1; k <= 4; ++k) {
        cmbAssignId[k]->clear();
        appendNumbered(cmbAssignId[k], ids);
    }
    // These are positions in the lists, not identifiers. For the identifiers used here, 31, 1, 17
    // and 33, the two are the same because they lie below the reserved ones.
    const struct {
        int idPosition, romPosition;
    } defaults[] = {{31, 0}, {1, 3}, {17, 5}, {33, 6}};
    for (int k = 1; k <= 4; ++k) {
        kx::selectEntry(cmbAssignId[k], defaults[k - 1].idPosition);
        cmbROMPointer[k]->setCurrentIndex(defaults[k - 1].romPosition);
    }
}

void frmM801LiNCommands::cmbAssignId_Change(int Index) {
    // Selecting an entry or writing the text below emits editTextChanged again and would lead back
    // here; the flag ends that second call at once.
    if (m_inAssignIdChange || Index < 1 || Index > 4)
        return;
    const QScopedValueRollback<bool> busy(m_inAssignIdChange, true);
    QComboBox *list = cmbAssignId[Index];
    const QString typed = list->currentText();
    // MatchFixedString compares the whole text without regard to case, so typing 1f finds the
    // entry 1F, while a single 1 does not match 10.
    const int entry = list->findText(typed, Qt::MatchFixedString);
    if (entry >= 0) {
        kx::selectEntry(list, entry);
    } else if (list->currentIndex() >= 0) {
        // No entry: nothing selected, and the box keeps what was typed.
        const int cursor = list->lineEdit() ? list->lineEdit()->cursorPosition() : int(typed.size());
        // Clearing the selection also empties the edit field, and writing the text back puts the
        // cursor at its end. That is why the typed text and then the cursor are restored, so that
        // typing in the middle goes on undisturbed.
        list->setCurrentIndex(-1);
        list->setEditText(typed);
        if (list->lineEdit())
            list->lineEdit()->setCursorPosition(cursor);
    }
}

void frmM801LiNCommands::cmdQryAssignId_Click(int Index) {
    switch (Index) {
    case 0:
        M801LiNLogEntry(QStringLiteral("L :===== Assigned Id List ====="));
        // The collection counts from 1 to Count() inclusive.
        for (int k = 1; k <= mcolAssignedIds->Count(); ++k)
            M801LiNLogEntry(QStringLiteral("Lid:") + mcolAssignedIds->Item(k)->List());
        M801LiNLogEntry(QStringLiteral("L :===== End of Assigned Id List ====="));
        break;
    case 1: {
        // The count is taken before the loop because it shrinks while entries go. Removing entry 1
        // n times works since the others move up: with three entries, the old second is entry 1
        // after the first removal.
        const int n = mcolAssignedIds->Count();
        for (int k = 0; k < n; ++k)
            mcolAssignedIds->Remove(1);
        M801LiNLogEntry(QStringLiteral("L :===== Assigned Id List cleared ====="));
        break;
    }
    default:
        break;
    }
}

// ---- Commands ------------------------------------------------------------------------------------

m801lin::ClickValues frmM801LiNCommands::readClick() const {
    // Copies all a command may need out of the controls in one go, whatever the command is. The
    // planner then works on these values and touches no control, so what the user changes during a
    // transfer cannot alter the frames already planned.
    m801lin::ClickValues v;
    v.style = GetCommandStyle();
    v.broad = checkValue(chkBroad);
    v.zeph51807 = optZEPH51807->isChecked();
    v.adr1 = m801lin::motorAddress(cmbLiNAdr->currentText());
    for (int k = 2; k <= 4; ++k) {
        v.adrText[k] = cmbLiNAdrSec[k]->currentText();
        // For motor 2 the number is 1139 + 2000 = 3139, the field labelled 2nd motor. Motor 1 has
        // no text here; its position comes with the bars below.
        v.positionText[k] = m_fields->text(1139 + 1000 * k)->text();
    }
    // Hidden and disabled fields are read too, so the planner finds a value for each entry of
    // kFields whatever chip is chosen.
    for (const FieldSpec &f : kFields)
        v.bars.insert(f.index, m_fields->value(f.index));
    // Entries without a check box are left out, so the planner receives bits only for boxes that
    // exist.
    for (auto it = chkCmd.cbegin(); it != chkCmd.cend(); ++it)
        if (it.value())
            v.bits.insert(it.key(), checkValue(it.value()));
    for (int i : {138, 144}) {
        const CommandFields::OtpBoxes boxes = m_fields->otp(i);
        v.otpAddress.insert(i, boxes.address ? boxes.address->text() : QString());
        v.otpData.insert(i, boxes.data ? boxes.data->text() : QString());
    }
    for (int k = 1; k <= 4; ++k) {
        v.assignIdText[k] = cmbAssignId[k]->currentText();
        // -1 stands for no ROM pointer selected, which keeps it apart from 0, the number of the
        // first entry.
        v.romPointer[k] = cmbROMPointer[k]->currentIndex() >= 0 ? cmbROMPointer[k]->currentData().toInt() : -1;
        v.romCaption[k] = cmbROMPointer[k]->currentText();
    }
    v.assignIdDescription = BuildAssignIdText();
    v.vbatMin = m_vbatMin;
    v.vbatMax = m_vbatMax;
    return v;
}

// Entry point for the command buttons. The four step buttons change the position of motor 1
// through positionStep; the other numbers go to runCommand as command bytes. Both run inside
// clickGuarded.
void frmM801LiNCommands::cmdM80x_Click(int Index) {
    clickGuarded([this, Index] {
        switch (Index) {
        case 1139:
        case 2139:
        case 3139:
        case 4139: positionStep(Index); break;
        default: runCommand(Index); break;
        }
    });
}

void frmM801LiNCommands::runCommand(int index) {
    // The whole command is planned before anything is sent, from the panel's values and the
    // identifiers assigned so far.
    const m801lin::Plan plan = m801lin::planCommand(index, readClick(), *mcolAssignedIds);
    // A plan can carry a question that has to be confirmed first. If the user declines, the method
    // returns before the first step, so nothing is sent and no line of the plan is logged.
    if (!plan.question.isEmpty()) {
        if (!confirmZap(plan.question))
            return;
    }
    bool allSent = true;
    for (qsizetype i = 0; i < plan.steps.size(); ++i) {
        const m801lin::PlanStep &step = plan.steps.at(i);
        // Such a step is a line for the log and needs no master. Lines ahead of the first frame
        // are therefore written even when no master is bound and the frame then raises the error.
        if (!step.isFrame) {
            M801LiNLogEntry(step.text);
            continue;
        }
        clsLIN *lin = master();
        if (!lin)
            raiseNoObject();
        // 0 keeps the panel's frame time-out.
        const QString answer = lin->FrameTransferStr(step.text, 0, true, step.checkSum, step.description);
        // Read right after the transfer, because it describes the last one. A single failure keeps
        // the result false for the rest of the plan.
        allSent = allSent && lin->LastTransferOk();
        // 0 means that the step's answer goes to no box. An answer of one part, such as 7D, is the
        // header alone and empties the box, so an older answer does not stay there; 7D 01 has two
        // parts and is shown.
        if (step.answerBox) {
            // Only the header came back: the slave said nothing.
            const bool answered = answer.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() > 1;
            m_fields->text(step.answerBox)->setText(answered ? answer : QString());
        }
        // Different from a failed transfer: a frame that went out but got no good answer lets the
        // next steps run and only clears allSent, while a frame that was not sent ends the loop.
        if (!lin->LastFrameSent()) {
            // The master refused the frame and said why: the command ends
            // here. The requests behind it would read an answer to a frame
            // the chip never got; their boxes hold no answer.
            for (qsizetype k = i + 1; k < plan.steps.size(); ++k)
                if (plan.steps.at(k).isFrame && plan.steps.at(k).answerBox)
                    m_fields->text(plan.steps.at(k).answerBox)->setText(QString());
            break;
        }
    }
    // The identifiers are recorded after the frames and only if all transfers succeeded. The list
    // is used for planning later commands, so an entry that no chip has taken on would lead to
    // frames nobody answers.
    if (!plan.assignments.isEmpty()) {
        // A chip that never got the frame has none of these identifiers.
        if (!allSent) {
            M801LiNLogEntry(QString::fromLatin1(m801lin::kAssignIdNotSent));
            return;
        }
        for (const m801lin::Assignment &a : plan.assignments)
            mcolAssignedIds->Add(a.id, a.adr, a.broad, a.cmd, a.romPointer, a.description);
        // Logs the complete list, with the earlier entries and the new ones, just as the query
        // button does.
        cmdQryAssignId_Click(0);
    }
}

// ---- Instrument link --------------------------------------------------------------------------

void frmM801LiNCommands::chkCmd_DragDrop(int Index) { m_link->chkCmd_DragDrop(Index); }

} // namespace kxgui
