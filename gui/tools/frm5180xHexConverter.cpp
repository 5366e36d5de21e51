/*
 * Shows the decoded status of a chip in a window of read-only fields. build creates frames, fields
 * and labels from two tables, and ConvertGetFullStatus later finds the fields by object name and
 * writes the decoder's texts into them. The names in the table are therefore the link between
 * layout and decoding, and both places must use the same ones. Init has to run first, because its
 * tables are handed to the decoder on each conversion.
 */
#include "frm5180xHexConverter.h"

#include "kxControls.h"
#include "kxCtrlProps.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kxgui {

namespace {

struct FrameSpec {
    const char *name;
    const char *caption;
    int column;  // 0 left, 1 right
};

// FieldRow::frame is an index into this table, so moving a frame means renumbering the fields.
// Frames of one column are stacked in the order listed.
constexpr std::array<FrameSpec, 7> kFrames = {{
    {"fraMotorParameters", "Motor Parameters", 0},
    {"fraStallParameters", "Stall Parameters", 0},
    {"fraTemperatureManagement", "Temperature Management", 1},
    {"fraVoltageManagement", "Voltage Management", 1},
    {"fraExternalSwitch", "External Switch", 1},
    {"fraMotionDetection", "Motion Detection", 1},
    {"fraPositionParameters", "Position Parameters", 1},
}};

// One output field. The name needs a three-character prefix such as txt, because labelName cuts
// off the first three characters to form the label names.
struct FieldRow {
    int frame;
    const char *name;
    const char *label;  // nullptr: none
    const char *unit;   // nullptr: none
    const char *initial;
};

// Fields of one frame get their grid rows in the order listed here. txtVmax must keep a unit: its
// label becomes m_lblVmax, which ConvertGetFullStatus writes to.
constexpr std::array<FieldRow, 26> kFields = {{
    {0, "txtAddress", "Address:", nullptr, ""},
    {0, "txtIrun", "Irun:", "mA", ""},
    {0, "txtIhold", "Ihold:", "mA", ""},
    {0, "txtVmax", "Vmax:", "Full-step/s", ""},
    {0, "txtVmin", "Vmin:", "Full-step/s", ""},
    {0, "txtAcc", "Acc:", "Full-step/s\u00b2", ""},
    {0, "txtStepmode", "Stepmode:", nullptr, ""},
    {0, "txtShaft", "Shaft:", nullptr, ""},
    {0, "txtPWMFreq", "PWM Freq:", "kHz", ""},
    {0, "txtAccShape", "AccShape:", nullptr, ""},
    {1, "txtMinSamples", "MinSamples:", "us", ""},
    {1, "txtAbsThr", "AbsThr:", "V", ""},
    {1, "txtDelThr", "DelThr:", "V", ""},
    {1, "txtFS2StallEn", "FS2StallEn:", nullptr, ""},
    {1, "txtEnDC100", "EnDC100:", nullptr, ""},
    {1, "txtPWMJit", "PWMJit:", nullptr, ""},
    {2, "txtTempMan", nullptr, nullptr, "Normal Temperature"},
    {3, "txtBatteryManagement", "Battery Management:", nullptr, "OK"},
    {3, "txtDigiSupply", "Digital Supply", nullptr, "OK"},
    {3, "txtElecDefect", "Electrical Defect", nullptr, "No Electrical Defect"},
    {4, "txtESW", nullptr, nullptr, ""},
    {5, "txtMotion", "Motion Status:", nullptr, ""},
    {5, "txtStall", "Stall Detection:", nullptr, ""},
    {6, "txtActPos", "Actual Position:", nullptr, ""},
    {6, "txtTagPos", "Tag Position:", nullptr, ""},
    {6, "txtSecPos", "Secure Position:", nullptr, ""},
}};

// Room for the longest text each column shows on one line.
constexpr const char *kWidestText[2] = {"MOTXN is positive pin of the Xcoil, MOTXP is negative pin.",
                                        "Stall detected (Back EMF below Absolute threshold)!"};
constexpr int kBatteryLines = 4;

// "txtVmin" -> "lblVminCaption" / "lblVminUnit".
QString labelName(const char *field, const char *role) {
    return QStringLiteral("lbl") + QLatin1String(field + 3) + QLatin1String(role);
}

} // namespace

frm5180xHexConverter::frm5180xHexConverter(QWidget *parent) : QWidget(parent) {
    kx::markForm(this, QStringLiteral("frm5180xHexConverter"));
    setWindowTitle(QStringLiteral("ZEPH-5180x Hex Converter"));
    build();
}

void frm5180xHexConverter::build() {
    auto *columns = new QHBoxLayout(this);
    // These start without a parent; addLayout at the end hands them over to the window's layout,
    // which then owns them.
    std::array<QVBoxLayout *, 2> column{new QVBoxLayout, new QVBoxLayout};
    std::array<QGridLayout *, kFrames.size()> grids{};
    std::array<int, kFrames.size()> nextRow{};
    for (size_t i = 0; i < kFrames.size(); ++i) {
        auto *frame = new QGroupBox(QString::fromUtf8(kFrames[i].caption), this);
        frame->setObjectName(QLatin1String(kFrames[i].name));
        grids[i] = new QGridLayout(frame);
        grids[i]->setColumnStretch(1, 1);
        column[size_t(kFrames[i].column)]->addWidget(frame);
    }
    for (const FieldRow &f : kFields) {
        QGridLayout *grid = grids[size_t(f.frame)];
        // The grid was constructed on its group box, so this is the frame, and the new widgets
        // become its children.
        QWidget *frame = grid->parentWidget();
        const int row = nextRow[size_t(f.frame)]++;
        const QString name = QLatin1String(f.name);
        QWidget *box = nullptr;
        if (name == u"txtBatteryManagement") {
            auto *edit = new QPlainTextEdit(frame);
            edit->setReadOnly(true);
            // Adds the frame and document margin above and below the text lines. With a line
            // spacing of 16, a frame of 1 and a margin of 4, this gives 64 + 2 * 5 = 74 pixels.
            edit->setMinimumHeight(edit->fontMetrics().lineSpacing() * kBatteryLines +
                                   2 * (edit->frameWidth() + int(edit->document()->documentMargin())));
            box = edit;
        } else {
            auto *edit = new QLineEdit(frame);
            edit->setReadOnly(true);
            box = edit;
        }
        box->setObjectName(name);
        // The reference text depends on the column and not on the field, so line edits in one
        // column share a minimum width. A text 300 pixels wide with an average character of 7
        // gives 300 + 28 = 328.
        const QString widest = QLatin1String(kWidestText[kFrames[size_t(f.frame)].column]);
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(widest) + 4 * box->fontMetrics().averageCharWidth());
        kx::setCtrlProperty(box, QStringLiteral("Text"), QString::fromUtf8(f.initial));
        if (f.label) {
            auto *label = new QLabel(QString::fromUtf8(f.label), frame);
            label->setObjectName(labelName(f.name, "Caption"));
            // The multi-line battery box is no QLineEdit, so its label sits at the top beside the
            // first line; the others are centred on their single line.
            grid->addWidget(label, row, 0, Qt::AlignLeft | (qobject_cast<QLineEdit *>(box) ? Qt::AlignVCenter : Qt::AlignTop));
            grid->addWidget(box, row, 1);
        } else {
            // Without a label the box takes the label's column too, spanning columns 0 and 1 and
            // leaving column 2 for a unit.
            grid->addWidget(box, row, 0, 1, 2);
        }
        if (f.unit) {
            auto *unit = new QLabel(QString::fromUtf8(f.unit), frame);
            // The Vmax unit follows the step mode of the answer.
            const bool vmax = name == u"txtVmax";
            unit->setObjectName(vmax ? QStringLiteral("lblVmax") : labelName(f.name, "Unit"));
            if (vmax)
                m_lblVmax = unit;
            grid->addWidget(unit, row, 2);
        }
    }
    for (QVBoxLayout *c : column) {
        // Takes up the spare height of the shorter column, so its frames stay together at the top.
        c->addStretch(1);
        columns->addLayout(c);
    }
    // Comes last because the size is taken from the finished layout and then fixed.
    setFixedSize(minimumSizeHint());
}

void frm5180xHexConverter::Init() { m_tables = FullStatusTables::build(); }

void frm5180xHexConverter::ConvertGetFullStatus(const QString &first, const QString &second) {
    // The result is complete in s before anything is stored or shown. A write moved above this
    // line would take effect even when decoding fails.
    const FullStatus s = decodeFullStatus(first, second, m_tables);
    m_stepModeIndex = s.stepModeIndex;
    m_vmaxIndex = s.vmaxIndex;
    setField("txtAddress", s.address);
    setField("txtStepmode", s.stepMode);
    setField("txtIrun", s.irun);
    setField("txtIhold", s.ihold);
    setField("txtVmax", s.vmax);
    // The unit belongs to the speed just written, so both must come from the same answer.
    m_lblVmax->setText(s.vmaxUnit);
    setField("txtVmin", s.vmin);
    setField("txtAcc", s.acc);
    setField("txtAccShape", s.accShape);
    setField("txtShaft", s.shaft);
    // These fields also carry a colour, which is written on each conversion, so the colour of an
    // earlier answer does not linger.
    setStatus("txtBatteryManagement", s.battery);
    setStatus("txtDigiSupply", s.digiSupply);
    setStatus("txtElecDefect", s.elecDefect);
    setStatus("txtTempMan", s.tempMan);
    setField("txtMotion", s.motion);
    setField("txtESW", s.esw);
    setField("txtAbsThr", s.absThr);
    setField("txtDelThr", s.delThr);
    setField("txtFS2StallEn", s.fs2StallEn);
    setField("txtMinSamples", s.minSamples);
    setField("txtEnDC100", s.enDC100);
    setField("txtPWMJit", s.pwmJit);
    setField("txtStall", s.stall);
    setField("txtActPos", s.actPos);
}

QWidget *frm5180xHexConverter::field(const char *name) const {
    // The search is recursive, which it needs to be because the fields sit inside the group boxes.
    // A name that no child has gives a null pointer.
    return findChild<QWidget *>(QLatin1String(name));
}

void frm5180xHexConverter::setField(const char *name, const QString &text) {
    // Uses the property adapter because the target may be a QLineEdit or a QPlainTextEdit, which
    // have no common text setter.
    kx::setCtrlProperty(field(name), QStringLiteral("Text"), text);
}

void frm5180xHexConverter::setStatus(const char *name, const StatusText &status) {
    setField(name, status.text);
    kx::setCtrlProperty(field(name), QStringLiteral("BackColor"), status.color);
}

} // namespace kxgui
