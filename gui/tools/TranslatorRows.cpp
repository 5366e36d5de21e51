/*
 * Keeps the translator's rows as plain state: a list, a position and a text for each box, plus
 * enabled flags, a unit caption and a colour. A user's pick enters through choose, which stores
 * the position and runs handle; handle selects the matching entry in the partner boxes through
 * select, and these run their own handlers until no position changes. A speed or step mode pick
 * also rebuilds the lists that depend on it, and the positions of the code boxes serve to restore
 * the value boxes afterwards. applyVariant changes enabled flags but no list or position.
 */
#include "TranslatorRows.h"

#include "RegisterTables.h"
#include "kxPrompter.h"

namespace kxgui {

namespace rt = regtables;

namespace {

using B = TranslatorRows;

// RowIndex counts these lines and the window lays the rows out in this order. A unit of "" still
// makes a label, which Vmax needs for its changing caption, while nullptr makes none. UV1thr has
// no code box because it shares the one of UV3thr.
constexpr std::array<TranslatorRows::Row, 21> kRows = {{
    {"Irun", "Irun [3:0]", B::IrunHex, B::Irun, "mA", B::MotorFrame},
    {"Ihold", "Ihold [3:0]", B::IholdHex, B::Ihold, "mA", B::MotorFrame},
    {"Vmax", "Vmax [3:0]", B::VmaxHex, B::Vmax, "", B::MotorFrame},
    {"Vmax1", nullptr, -1, B::Vmax1, "Full-step/s", B::MotorFrame},
    {"Vmin", "Vmin [3:0]", B::VminHex, B::Vmin, "Full-step/s", B::MotorFrame},
    {"Acc", "Acc [3:0]", B::AccHex, B::Acc, "Full-step/s\u00b2", B::MotorFrame},
    {"StepMode", "StepMode [1:0]", B::StepModeHex, B::StepMode, nullptr, B::MotorFrame},
    {"Shaft", "Shaft", B::ShaftHex, B::Shaft, nullptr, B::MotorFrame},
    {"AccShape", "AccShape", B::AccShapeHex, B::AccShape, nullptr, B::MotorFrame},
    {"PWMJ", "PWM Jitter", B::PWMJHex, B::PWMJ, nullptr, B::MotorFrame},
    {"PWMF", "PWM Freq", B::PWMFHex, B::PWMF, nullptr, B::MotorFrame},
    {"IBoost", "I-boost", B::IBoostHex, B::IBoost, nullptr, B::MotorFrame},
    {"Tstab", "Tstab", B::TstabHex, B::Tstab, "ms", B::MotorFrame},
    {"MinSamples", "Min Samples [2:0]", B::MinSamplesHex, B::MinSamples, "us", B::StallFrame},
    {"AbsThr", "AbsThr [3:0]", B::AbsThrHex, B::AbsThr, "V", B::StallFrame},
    {"DelThr", "DelThr [3:0]", B::DelThrHex, B::DelThr, "V", B::StallFrame},
    {"FS2StallEn", "FS2StallEn [2:0]", B::FS2StallEnHex, B::FS2StallEn, nullptr, B::StallFrame},
    {"EnDC100", "EnDC100", B::EnDC100Hex, B::EnDC100, nullptr, B::StallFrame},
    {"PWMJitterEn", "PWMJitterEn", B::PWMJitterEnHex, B::PWMJitterEn, nullptr, B::StallFrame},
    {"UV3thr", "UV3thr [3:0]", B::UV3thrHex, B::UV3thr, "V", B::UnderVoltageFrame},
    {"UV1thr", "UV1thr [3:0]", -1, B::UV1thr, "V", B::UnderVoltageFrame},
}};

// Positions in kRows. A row added, removed or moved there needs the same change here, or
// applyVariant switches the wrong controls.
enum RowIndex { rIrun, rIhold, rVmax, rVmax1, rVmin, rAcc, rStepMode, rShaft, rAccShape, rPWMJ, rPWMF,
                rIBoost, rTstab, rMinSamples, rAbsThr, rDelThr, rFS2StallEn, rEnDC100, rPWMJitterEn,
                rUV3thr, rUV1thr };

// Indexed by Box, so the order must match that enum. The last two entries share one name and are
// told apart by boxIndex.
constexpr std::array<const char *, B::BoxCount> kBoxNames = {
    "cmbIrun_Hex", "cmbIrun", "cmbIhold_Hex", "cmbIhold",
    "cmbVmax_Hex", "cmbVmax", "cmbVmax1", "cmbVmin_Hex", "cmbVmin", "cmbAcc_Hex", "cmbAcc",
    "cmbStepMode_Hex", "cmbStepMode", "cmbShaft_Hex", "cmbShaft", "cmbAccShape_Hex", "cmbAccShape",
    "cmbPWMJ_Hex", "cmbPWMJ", "cmbPWMF_Hex", "cmbPWMF", "cmb_IBOOST_Hex", "cmb_IBOOST", "cmb_TSTAB_Hex", "cmb_TSTAB",
    "cmbMinSamples_Hex", "cmbMinSamples", "cmbAbsThr_Hex", "cmbAbsThr", "cmbDelThr_Hex", "cmbDelThr",
    "cmbFS2StallEn_Hex", "cmbFS2StallEn", "cmbEnDC100_Hex", "cmbEnDC100", "cmbPWMJitterEn_Hex", "cmbPWMJitterEn",
    "cmb_UV3THR_Hex", "cmb_UVxTHR", "cmb_UVxTHR"};

QString str(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The code box of a value box on a plain row, and the reverse.
B::Box partnerOf(B::Box b) {
    for (const auto &r : kRows) {
        if (r.codeBox == b)
            return B::Box(r.valueBox);
        if (r.valueBox == b && r.codeBox >= 0)
            return B::Box(r.codeBox);
    }
    // Without a partner the box itself comes back; selecting it at the position it already has
    // does nothing, which ends the chain.
    return b;
}

// Compares the shown text and not the position, because one position can hold another value once
// changeAcc has swapped the table.
bool isRedAccText(const QString &t) {
    return t == u"735" || t == u"473" || t == u"106" || t == u"29570" || t == u"14785";
}

} // namespace

std::span<const TranslatorRows::Row> TranslatorRows::rows() { return kRows; }

QString TranslatorRows::boxName(Box b) { return QString::fromLatin1(kBoxNames[b]); }

int TranslatorRows::boxIndex(Box b) { return b == UV3thr ? 0 : b == UV1thr ? 1 : -1; }

// Gives cmb_UVxTHR(0) for UV3thr and cmb_UVxTHR(1) for UV1thr; by name alone the two would share
// one enabled flag.
QString TranslatorRows::boxKey(Box b) {
    const int i = boxIndex(b);
    return i < 0 ? boxName(b) : QStringLiteral("%1(%2)").arg(boxName(b)).arg(i);
}

QString TranslatorRows::captionName(const Row &r) { return QStringLiteral("lbl%1Caption").arg(QLatin1String(r.stem)); }

QString TranslatorRows::unitName(const Row &r) {
    // The Vmax unit label is the one the handlers re-caption.
    if (r.valueBox == Vmax)
        return QStringLiteral("lblVmax");
    return QStringLiteral("lbl%1Unit").arg(QLatin1String(r.stem));
}

namespace {
// Object name and caption, by Frame.
constexpr std::array<std::pair<const char *, const char *>, 3> kFrames = {{
    {"fraMotorParameters", "Motor Parameters"},
    {"fraStallParameters", "Stall Parameters"},
    {"fraUnderVoltage", "Under Voltage Thershold"},
}};
} // namespace

QString TranslatorRows::frameName(Frame f) { return QLatin1String(kFrames[size_t(f)].first); }

QString TranslatorRows::frameCaption(Frame f) { return QLatin1String(kFrames[size_t(f)].second); }

QString TranslatorRows::variantCaption(int index) {
    switch (index) {
    case 0: return QStringLiteral("ZEPH-51801");
    case 1: return QStringLiteral("ZEPH-51802");
    case 2: return QStringLiteral("ZEPH-51803");
    case 3: return QStringLiteral("ZEPH-51804");
    case 5: return QStringLiteral("ZEPH-51807");
    default: return QString();
    }
}

TranslatorRows::TranslatorRows() {
    // The lists that come with the boxes: every code box but the Acc one, and
    // the value boxes of the fixed fields.
    for (const auto &r : kRows) {
        // A missing code box is -1 and must not become an array index. The AccHex list is filled
        // further down, together with the Acc values it has to match in length.
        if (r.codeBox < 0 || r.codeBox == AccHex)
            continue;
        const Box code = Box(r.codeBox);
        qsizetype n = 0;
        switch (code) {
        case IrunHex: case IholdHex: case VmaxHex: case VminHex: case AbsThrHex: case DelThrHex: n = 16; break;
        case MinSamplesHex: case FS2StallEnHex: case UV3thrHex: n = 8; break;
        case StepModeHex: case TstabHex: n = 4; break;
        default: n = 2; break;
        }
        for (qsizetype k = 0; k < n; ++k)
            m_box[code].list.append(str(rt::kCodeTexts[size_t(k)]));
        // Shows the first code while pos stays -1, so a later select(code, 0) still counts as a
        // change and runs the handler.
        m_box[code].text = m_box[code].list.first();
    }
    fillTexts(Shaft, rt::kShaft);
    fillTexts(AccShape, rt::kAccShape);
    fillTexts(PWMJ, rt::kPWMJitter);
    fillTexts(PWMF, rt::kPWMFreq);
    fillTexts(IBoost, rt::kIBoost);
    fillTexts(Tstab, rt::kTstab);
    fillTexts(AbsThr, rt::kAbsThr);
    fillTexts(DelThr, rt::kDelThr);
    fillTexts(FS2StallEn, rt::kFS2StallEn);
    fillTexts(EnDC100, rt::kEnDC100);
    fillTexts(PWMJitterEn, rt::kPWMJitterEn);
    fillTexts(UV3thr, rt::kUV3thr);
    fillTexts(UV1thr, rt::kUV1thr);
    // Tstab, UV3thr and UV1thr are left out because the two select calls at the end give them a
    // real selection.
    for (Box b : {Shaft, AccShape, PWMJ, PWMF, IBoost, AbsThr, DelThr, FS2StallEn, EnDC100, PWMJitterEn})
        m_box[b].text = m_box[b].list.first();

    // The lists the program fills.
    for (int k = 0; k < 15; ++k) {
        m_box[Irun].list.append(QString::number(rt::kCurrent[size_t(k)]));
        m_box[Ihold].list.append(QString::number(rt::kCurrent[size_t(k)]));
    }
    // Positions 0 to 14 hold the same currents in both lists; position 15 has its own text in
    // each, which brings the lists to the 16 entries of their code boxes.
    m_box[Irun].list.append(str(rt::kIrunTop));
    m_box[Ihold].list.append(str(rt::kIholdTop));
    fillNumbers(Vmax, rt::kVmaxStepMode[0]);
    fillNumbers(Vmax1, rt::kVmaxFullStep);
    fillNumbers(Vmin, rt::kVmin[0]);
    for (size_t i = 0; i < rt::kAcc[0].size(); ++i) {
        m_box[Acc].list.append(QString::number(rt::kAcc[0][i]));
        m_box[AccHex].list.append(str(rt::kCodeTexts[i]));
    }
    fillTexts(StepMode, rt::kStepModeTexts);
    fillNumbers(MinSamples, rt::kMinSamples[0]);
    m_vmaxUnit = QStringLiteral("Half-step/s");

    // The lists must be full by now, since select turns a position its list lacks into -1.
    // Selecting UV3thrHex also sets both thresholds, and selecting TstabHex sets Tstab.
    applyVariant(0);
    select(UV3thrHex, 0);
    select(TstabHex, 0);
}

// Unlike select, this runs the handler even if the entry is already selected, so picking it again
// repeats the dependent updates.
void TranslatorRows::choose(Box b, int pos) {
    if (pos < 0 || pos >= m_box[b].list.size())
        return;
    setPos(b, pos);
    handle(b);
}

void TranslatorRows::chooseVariant(int index) { applyVariant(index); }

void TranslatorRows::activate() {
    // Vmax comes first because its chain rebuilds the Vmin and Acc lists. Partner boxes follow
    // through the handlers, and boxes outside these chains, such as Shaft, keep the user's choice.
    for (Box b : {Vmax, Vmax1, Vmin, Ihold, Irun, StepMode, Acc, MinSamples})
        select(b, 0);
}

// A selection made by code runs the box's handler only when the position
// changes; a position the list does not hold leaves the box without selection.
void TranslatorRows::select(Box b, int pos) {
    if (pos >= m_box[b].list.size() || pos < -1)
        pos = -1;
    if (pos == m_box[b].pos)
        return;
    // The position is stored before the handler runs, which is what stops the mutual calls: Irun
    // at 5 selects IrunHex 5, whose handler calls select(Irun, 5), finds it equal and returns.
    setPos(b, pos);
    handle(b);
}

void TranslatorRows::setPos(Box b, int pos) {
    BoxState &s = m_box[b];
    s.pos = pos;
    s.text = pos >= 0 ? s.list.at(pos) : QString();
}

// Runs no handler, so a code box that is not cleared itself keeps its position and can be used to
// restore the value box.
void TranslatorRows::clear(Box b) {
    m_box[b].list.clear();
    m_box[b].pos = -1;
    m_box[b].text.clear();
}

// Only appends; a list being replaced must go through clear first, or the old entries stay in
// front.
void TranslatorRows::fillNumbers(Box b, std::span<const int> values) {
    for (int v : values)
        m_box[b].list.append(QString::number(v));
}

template <size_t N> void TranslatorRows::fillTexts(Box b, const std::array<std::string_view, N> &texts) {
    for (auto t : texts)
        m_box[b].list.append(str(t));
}

void TranslatorRows::handle(Box b) {
    const int k = m_box[b].pos;
    switch (b) {
    case Vmax:
    case VmaxHex:
    case Vmax1:
        // The three speed boxes must agree before the lists are rebuilt, because changeVmin and
        // changeAcc read the code from VmaxHex.
        for (Box other : {Vmax, VmaxHex, Vmax1})
            if (other != b)
                select(other, k);
        changeVmin();
        changeAcc();
        // changeVmin left Vmin without a selection while VminHex kept its own, so with VminHex at
        // 3 the box now shows entry 3 of the new list.
        select(Vmin, m_box[VminHex].pos);
        break;
    case Acc:
        select(AccHex, k);
        // Set after the nested AccHex handler has written its colour, so the test of the box that
        // started the chain decides: 735 picked in Acc ends red, but reached from AccHex it ends
        // normal.
        m_accColor = isRedAccText(m_box[Acc].text) ? kAccRed : kAccNormal;
        break;
    case AccHex:
        select(Acc, k);
        m_accColor = m_box[Acc].text == u"14785" ? kAccRed : kAccNormal;
        break;
    case StepMode:
        stepModeClick();
        break;
    case StepModeHex:
        stepModeHexClick();
        break;
    case PWMF:
        select(PWMFHex, k);
        break;
    case PWMFHex:
        select(PWMF, k);
        // The sample times are refreshed only in this case; a new pick in PWMF arrives here
        // through select.
        updateMinSamples();
        break;
    case UV3thr:
    case UV1thr:
        // Either threshold moves the shared code box, whose handler then sets both, so the three
        // boxes stay at one position.
        select(UV3thrHex, k);
        break;
    case UV3thrHex:
        select(UV3thr, k);
        select(UV1thr, k);
        break;
    default:
        select(partnerOf(b), k);
        break;
    }
}

void TranslatorRows::stepModeClick() {
    const int m = m_box[StepMode].pos;
    select(StepModeHex, m);
    const int accPos = m_box[AccHex].pos;
    // VmaxHex is not cleared, so the speed position survives the exchange of the list. Selecting
    // Vmax again below runs its handler, which rebuilds the Vmin and Acc lists for the same code.
    clear(Vmax);
    if (m >= 0 && m <= 3) {
        m_vmaxUnit = m == 0 ? QStringLiteral("Half-step/s") : QStringLiteral("Micro-step/s");
        fillNumbers(Vmax, rt::kVmaxStepMode[size_t(m)]);
    } else {
        reportError(QStringLiteral("cmbStepMode_Click Error!"));
    }
    select(Vmax, m_box[VmaxHex].pos);
    select(AccHex, accPos);
    select(Acc, accPos);
}

void TranslatorRows::stepModeHexClick() {
    const int m = m_box[StepModeHex].pos;
    // When the position changes, this runs stepModeClick, which refills the Vmax list; the lines
    // below only set the unit.
    select(StepMode, m);
    if (m >= 0 && m <= 3)
        m_vmaxUnit = m == 0 ? QStringLiteral("Half-step/s") : QStringLiteral("Micro-step/s");
    else
        reportError(QStringLiteral("cmbStepMode_Hex_Click Error!"));
}

void TranslatorRows::changeVmin() {
    clear(Vmin);
    const int code = m_box[VmaxHex].pos;
    if (code >= 0 && code <= 15)
        fillNumbers(Vmin, rt::kVmin[size_t(code)]);
    else
        reportError(QStringLiteral("ChangeVmin Error!"));
}

void TranslatorRows::changeAcc() {
    // Must be read before the clearing below, which resets the code box as well as the value box.
    const int p = m_box[AccHex].pos;
    clear(Acc);
    clear(AccHex);
    const int code = m_box[VmaxHex].pos;
    if (code >= 0 && code <= 15) {
        const auto table = rt::kAcc[size_t(rt::accTableOf(code))];
        for (size_t i = 0; i < table.size(); ++i) {
            m_box[Acc].list.append(QString::number(table[i]));
            m_box[AccHex].list.append(str(rt::kCodeTexts[i]));
        }
    } else {
        reportError(QStringLiteral("ChangeAcc() Error!"));
    }
    select(AccHex, p);
    select(Acc, p);
    // A kept code the new list lacks leaves both boxes empty until the user
    // picks one; an empty box shows no alarm colour.
    if (m_box[Acc].pos < 0)
        m_accColor = kAccNormal;
}

void TranslatorRows::updateMinSamples() {
    const int p = m_box[MinSamplesHex].pos;
    clear(MinSamples);
    // The first table goes with PWMFHex position 0; any other position, an empty selection
    // included, takes the second.
    fillNumbers(MinSamples, rt::kMinSamples[m_box[PWMFHex].pos == 0 ? 0 : 1]);
    select(MinSamplesHex, p);
    select(MinSamples, p);
}

// With withUnit false the unit label keeps its state, which lets applyVariant switch the DelThr
// unit apart from its boxes.
void TranslatorRows::setRowEnabled(int rowIndex, bool on, bool withUnit) {
    const Row &r = kRows[size_t(rowIndex)];
    if (r.caption)
        setEnabled(captionName(r), on);
    if (r.codeBox >= 0)
        setEnabled(boxKey(Box(r.codeBox)), on);
    setEnabled(boxKey(Box(r.valueBox)), on);
    if (withUnit && r.unit)
        setEnabled(unitName(r), on);
}

void TranslatorRows::applyVariant(int index) {
    m_variant = index;
    if (index >= 0 && index <= 5) {
        // Index 1 turns off everything set in this method. Index 5 turns on the stall rows, the
        // under-voltage rows, Tstab and IBoost, but the DelThr boxes stay off while their unit
        // label is on.
        const bool stall = index >= 2;
        setEnabled(frameName(StallFrame), stall);
        for (int row : {rPWMJ, rPWMF, rFS2StallEn, rEnDC100, rPWMJitterEn})
            setRowEnabled(row, stall, false);
        setRowEnabled(rMinSamples, stall, true);
        setRowEnabled(rAbsThr, stall, true);
        setRowEnabled(rDelThr, index == 2 || index == 3, false);
        setEnabled(unitName(kRows[rDelThr]), stall);
    } else {
        reportError(QStringLiteral("optZEPH_Driver_Click Error!"));
    }
    const bool is51807 = index == 5;
    setEnabled(frameName(UnderVoltageFrame), is51807);
    for (int row : {rUV3thr, rUV1thr, rTstab})
        setRowEnabled(row, is51807, true);
    setRowEnabled(rIBoost, is51807, false);
}

void TranslatorRows::reportError(const QString &message) {
    kx::prompter().msgBox(message, kx::vbOKOnly, QStringLiteral("Error"));
}

} // namespace kxgui
