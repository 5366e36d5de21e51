// The translator's handler chains over the row state, without widgets.
#include "TranslatorRows.h"
#include "kxPrompter.h"
#include "kxTestFixture.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

using kxgui::TranslatorRows;
using B = TranslatorRows;

namespace {

// Drives TranslatorRows directly: choose() acts as a user's pick at a list position, and the tests
// then read positions, texts, the Acc colour, the unit and the enabled controls. A value box and
// its code box share one position, so a pick in either moves both; Vmax and the step mode also
// change what other rows show. activate() puts the motor fields back to code zero, and
// chooseVariant() changes which controls are enabled. Pick is one such choice, and a list of them
// runs in order, since a later pick can depend on a list an earlier one refilled.
struct Pick {
    B::Box box;
    int pos;
};

// One box and the text it must show once the whole chain has run; states in between are not
// checked.
struct Shows {
    B::Box box;
    const char *text;
};

// One table case: picks applied in order to new rows, then the expected texts. The last two fields
// are optional: an empty accColor or a null vmaxUnit skips that check, and {} for accColor lets a
// case name a unit without a colour.
struct Chain {
    const char *name;
    std::vector<Pick> picks;
    std::vector<Shows> expected;
    std::optional<qint32> accColor = std::nullopt;
    const char *vmaxUnit = nullptr;
};

class TranslatorRowsTest : public kx::test::KxTest {
protected:
    TranslatorRows rows;
    void SetUp() override { rows.activate(); }
    void pick(const std::vector<Pick> &picks) {
        for (const Pick &p : picks)
            rows.choose(p.box, p.pos);
    }
};

} // namespace

TEST_F(TranslatorRowsTest, LoadingFillsTheListsAndActivationSelectsCodeZero) {
    TranslatorRows fresh;
    // Before activate() the Irun value box has no selection, although its code box already shows a
    // text.
    EXPECT_EQ(fresh.pos(B::Irun), -1);
    EXPECT_EQ(fresh.text(B::IrunHex), u"0x00");
    EXPECT_EQ(fresh.text(B::Shaft), u"MOTXP positive pin X coil");
    EXPECT_EQ(fresh.text(B::EnDC100), u"100% Duty Cycle enable");
    EXPECT_EQ(fresh.text(B::Tstab), u"16");
    EXPECT_EQ(fresh.text(B::UV1thr), u"6.62");
    EXPECT_EQ(fresh.box(B::AccHex).list.size(), 10);
    EXPECT_EQ(fresh.box(B::Irun).list.last(), u"800");
    EXPECT_EQ(fresh.box(B::Ihold).list.last(), u"0/800");
    EXPECT_EQ(fresh.box(B::StepMode).list, (QStringList{"1/2 step", "1/4 step", "1/8 step", "1/16 step"}));

    for (B::Box b : {B::Irun, B::Ihold, B::Vmax, B::Vmax1, B::Vmin, B::Acc, B::StepMode, B::MinSamples}) {
        EXPECT_EQ(rows.pos(b), 0) << B::boxName(b).toStdString();
    }
    EXPECT_EQ(rows.text(B::Irun), u"59");
    EXPECT_EQ(rows.text(B::Vmax), u"197");
    EXPECT_EQ(rows.text(B::Vmin), u"99");
    EXPECT_EQ(rows.text(B::Acc), u"49");
    EXPECT_EQ(rows.text(B::AccHex), u"0x00");
    EXPECT_EQ(rows.text(B::MinSamples), u"87");
    EXPECT_EQ(rows.text(B::MinSamplesHex), u"0x00");
    EXPECT_EQ(rows.vmaxUnit(), u"Half-step/s");
    EXPECT_TRUE(prompter.asked().isEmpty());
}

TEST_F(TranslatorRowsTest, HandlerChains) {
    // The numbers follow from the codes, not from each other's displayed text. Vmax code 5 is 456
    // at half steps and 228 in the Vmax1 box; at 1/8 step it is 1823, not 8 * 228 = 1824. The Acc
    // colour depends on the box used as well as the value: with Vmax code 7, Acc code 0 shows 106
    // and stays normal when picked in the code box, but turns red when picked in the value box,
    // even though the position does not change. Min Samples code 3 is 217 at PWMF code 0 and 109
    // at code 1.
    const std::vector<Chain> chains = {
        {"top current code", {{B::IrunHex, 15}, {B::IholdHex, 15}}, {{B::Irun, "800"}, {B::Ihold, "0/800"}}},
        {"value box selects its code", {{B::Ihold, 4}}, {{B::IholdHex, "0x04"}}},
        {"Vmax at half steps", {{B::VmaxHex, 5}}, {{B::Vmax, "456"}, {B::Vmax1, "228"}}, {}, "Half-step/s"},
        {"1/2 to 1/8 step keeps the codes",
         {{B::VmaxHex, 5}, {B::VminHex, 3}, {B::AccHex, 4}, {B::StepMode, 2}},
         {{B::Vmax, "1823"}, {B::VmaxHex, "0x05"}, {B::Vmax1, "228"}, {B::VminHex, "0x03"}, {B::Vmin, "21"},
          {B::AccHex, "0x04"}, {B::Acc, "6228"}, {B::StepModeHex, "0x02"}},
         {},
         "Micro-step/s"},
        {"1/16 step at Vmax 0x0F", {{B::StepModeHex, 3}, {B::Vmax1, 15}},
         {{B::Vmax, "15564"}, {B::VmaxHex, "0x0F"}, {B::Vmax1, "973"}, {B::StepMode, "1/16 step"}}, {},
         "Micro-step/s"},
        {"back to 1/2 step by code box", {{B::StepMode, 3}, {B::StepModeHex, 0}},
         {{B::Vmax, "197"}, {B::StepMode, "1/2 step"}}, {}, "Half-step/s"},
        {"Vmin follows Vmax", {{B::Vmin, 4}, {B::Vmax, 13}}, {{B::Vmin, "65"}, {B::VminHex, "0x04"}}},
        {"PWM frequency re-reads Min Samples", {{B::MinSamplesHex, 3}, {B::PWMF, 1}},
         {{B::MinSamples, "109"}, {B::MinSamplesHex, "0x03"}, {B::PWMFHex, "0x01"}}},
        {"and back", {{B::MinSamplesHex, 3}, {B::PWMF, 1}, {B::PWMFHex, 0}},
         {{B::MinSamples, "217"}, {B::MinSamplesHex, "0x03"}, {B::PWMF, "22.8kHz (typ. value)"}}},
        {"under-voltage rows share one code", {{B::UV3thr, 3}},
         {{B::UV3thrHex, "0x03"}, {B::UV3thr, "7.10"}, {B::UV1thr, "7.97"}}},
        {"from the second threshold", {{B::UV1thr, 4}}, {{B::UV3thrHex, "0x04"}, {B::UV3thr, "7.50"}, {B::UV1thr, "8.4"}}},
        {"plain rows", {{B::Tstab, 2}, {B::AbsThrHex, 15}, {B::DelThr, 15}, {B::ShaftHex, 1}, {B::FS2StallEnHex, 7}},
         {{B::TstabHex, "0x02"}, {B::AbsThr, "7.5"}, {B::DelThrHex, "0x0F"}, {B::Shaft, "MOTXP negative pin X coil"},
          {B::FS2StallEn, "7 Zero Crossing"}}},
        {"14785 from the value box", {{B::Acc, 9}}, {{B::AccHex, "0x09"}, {B::Acc, "14785"}}, B::kAccRed},
        {"14785 from the code box", {{B::AccHex, 9}}, {{B::Acc, "14785"}}, B::kAccRed},
        {"106 from the code box", {{B::VmaxHex, 7}, {B::AccHex, 0}}, {{B::Acc, "106"}}, B::kAccNormal},
        {"106 from the value box", {{B::VmaxHex, 7}, {B::AccHex, 0}, {B::Acc, 0}}, {{B::Acc, "106"}}, B::kAccRed},
        {"29570 from the value box", {{B::VmaxHex, 1}, {B::Acc, 13}}, {{B::Acc, "29570"}}, B::kAccRed},
        {"29570 from the code box", {{B::VmaxHex, 1}, {B::AccHex, 13}}, {{B::Acc, "29570"}}, B::kAccNormal},
        {"473 at high Vmax", {{B::VmaxHex, 14}, {B::Acc, 0}}, {{B::Acc, "473"}}, B::kAccRed},
        {"a Vmax change recolours by the code rule", {{B::Acc, 9}, {B::VmaxHex, 1}}, {{B::Acc, "19092"}},
         B::kAccNormal},
        {"a step-mode change keeps the Acc code", {{B::VmaxHex, 13}, {B::AccHex, 1}, {B::StepMode, 1}},
         {{B::AccHex, "0x01"}, {B::Acc, "735"}, {B::Vmax, "2182"}}, B::kAccNormal},
    };
    for (const Chain &c : chains) {
        SCOPED_TRACE(c.name);
        // New rows for each case, because rows keep their selections and colour from pick to pick.
        TranslatorRows r;
        r.activate();
        for (const Pick &p : c.picks)
            r.choose(p.box, p.pos);
        for (const Shows &s : c.expected)
            EXPECT_EQ(r.text(s.box), QString::fromUtf8(s.text)) << B::boxName(s.box).toStdString();
        // Both boxes of a row always stand at one position.
        EXPECT_EQ(r.pos(B::Acc), r.pos(B::AccHex));
        EXPECT_EQ(r.pos(B::Vmax), r.pos(B::VmaxHex));
        // Vmax has three boxes: Vmax1 shows the same code in another unit, so it too is compared
        // with VmaxHex.
        EXPECT_EQ(r.pos(B::Vmax1), r.pos(B::VmaxHex));
        EXPECT_EQ(r.pos(B::Vmin), r.pos(B::VminHex));
        if (c.accColor) {
            EXPECT_EQ(r.accColor(), *c.accColor);
        }
        if (c.vmaxUnit) {
            EXPECT_EQ(r.vmaxUnit(), QString::fromUtf8(c.vmaxUnit));
        }
    }
    EXPECT_TRUE(prompter.asked().isEmpty());
}

TEST_F(TranslatorRowsTest, VminListFollowsTheVmaxCode) {
    pick({{B::StepModeHex, 3}, {B::VmaxHex, 15}});
    // Entry 0 equals the Vmax1 value of the current code, 973 for 0x0F, just as Vmin starts at 99
    // for Vmax code 0. The list therefore has to be refilled whenever the Vmax code changes.
    const QStringList &vmin = rows.box(B::Vmin).list;
    ASSERT_EQ(vmin.size(), 16);
    EXPECT_EQ(vmin.first(), u"973");
    EXPECT_EQ(vmin.last(), u"454");
}

TEST_F(TranslatorRowsTest, AccCodeListLengthFollowsTheVmaxRange) {
    for (int vmax = 0; vmax < 16; ++vmax) {
        SCOPED_TRACE(vmax);
        rows.choose(B::VmaxHex, vmax);
        // Vmax code 0 allows Acc codes 0x00 to 0x09, codes 1 to 6 go up to 0x0D, and codes 7 to 15
        // have the full sixteen up to 0x0F.
        const int n = vmax == 0 ? 10 : vmax <= 6 ? 14 : 16;
        const QStringList &codes = rows.box(B::AccHex).list;
        ASSERT_EQ(codes.size(), n);
        EXPECT_EQ(codes.first(), u"0x00");
        // Builds the last code's text: for n = 14, 13 becomes "d", then "D", then "0D". The prefix
        // is added apart so that its x stays lower case.
        EXPECT_EQ(codes.last(), QStringLiteral("0x") + QString::number(n - 1, 16).toUpper().rightJustified(2, u'0'));
        EXPECT_EQ(rows.box(B::Acc).list.size(), n);
    }
}

// A kept Acc code that the shorter list lacks leaves both boxes without a
// selection (and without the alarm colour) until the user picks one.
TEST_F(TranslatorRowsTest, AccCodeBeyondTheShorterListIsDropped) {
    // Position 13 exists because Vmax code 1 gives 14 Acc entries, so the Vmax pick must come
    // first.
    pick({{B::VmaxHex, 1}, {B::Acc, 13}});
    ASSERT_EQ(rows.accColor(), B::kAccRed);
    // Back at ten entries, positions 0 to 9, the kept code 13 has no place.
    rows.choose(B::VmaxHex, 0);
    EXPECT_EQ(rows.pos(B::AccHex), -1);
    EXPECT_EQ(rows.pos(B::Acc), -1);
    EXPECT_TRUE(rows.text(B::Acc).isEmpty());
    EXPECT_EQ(rows.accColor(), B::kAccNormal);
    rows.choose(B::Acc, 3);
    EXPECT_EQ(rows.text(B::AccHex), u"0x03");
    EXPECT_EQ(rows.text(B::Acc), u"3609");
    EXPECT_TRUE(prompter.asked().isEmpty());
}

TEST_F(TranslatorRowsTest, ActivationResetsTheMotorFieldsOnly) {
    // Moves each motor field and some other rows off code zero, so that the checks below can tell
    // a reset from a row that was not moved.
    pick({{B::StepMode, 3}, {B::VmaxHex, 9}, {B::VminHex, 4}, {B::AccHex, 5}, {B::IrunHex, 7}, {B::Ihold, 3},
          {B::PWMF, 1}, {B::MinSamplesHex, 2}, {B::ShaftHex, 1}, {B::AccShape, 1}, {B::AbsThrHex, 4},
          {B::UV3thrHex, 6}});
    rows.activate();
    for (B::Box b : {B::VmaxHex, B::VminHex, B::AccHex, B::IrunHex, B::IholdHex, B::StepModeHex, B::MinSamplesHex})
        EXPECT_EQ(rows.text(b), u"0x00") << B::boxName(b).toStdString();
    EXPECT_EQ(rows.text(B::Vmax), u"197");
    EXPECT_EQ(rows.vmaxUnit(), u"Half-step/s");
    // Code 0 again, but PWMF kept its code 1, so the value is 43 and not the 87 seen at PWMF code
    // 0.
    EXPECT_EQ(rows.text(B::MinSamples), u"43");  // still at 45.6 kHz
    EXPECT_EQ(rows.text(B::PWMFHex), u"0x01");
    EXPECT_EQ(rows.text(B::ShaftHex), u"0x01");
    EXPECT_EQ(rows.text(B::AccShapeHex), u"0x01");
    EXPECT_EQ(rows.text(B::AbsThr), u"2.0");
    EXPECT_EQ(rows.text(B::UV1thr), u"9.31");
}

TEST_F(TranslatorRowsTest, ChipVariantsEnableTheirFieldGroups) {
    struct Expect {
        const char *control;
        // Ordered as kVariantIndexes, because the loop below uses one counter for both.
        std::array<bool, 5> on;  // 51801, 51802, 51803, 51804, 51807
    };
    // DelThr is the one stall row the 51807 turns off, yet its unit label lblDelThrUnit stays
    // enabled there, so that line differs from its neighbours.
    const std::vector<Expect> table = {
        {"fraMotorParameters", {true, true, true, true, true}},
        {"cmbIrun", {true, true, true, true, true}},
        {"cmbAcc_Hex", {true, true, true, true, true}},
        {"cmbAccShape", {true, true, true, true, true}},
        {"lblVmax", {true, true, true, true, true}},
        {"cmbStepMode_Hex", {true, true, true, true, true}},
        {"fraUnderVoltage", {false, false, false, false, true}},
        {"fraStallParameters", {false, false, true, true, true}},
        {"cmbPWMJ", {false, false, true, true, true}},
        {"lblPWMFCaption", {false, false, true, true, true}},
        {"cmbPWMF_Hex", {false, false, true, true, true}},
        {"cmbMinSamples", {false, false, true, true, true}},
        {"lblMinSamplesUnit", {false, false, true, true, true}},
        {"cmbAbsThr_Hex", {false, false, true, true, true}},
        {"lblAbsThrUnit", {false, false, true, true, true}},
        {"lblDelThrCaption", {false, false, true, true, false}},
        {"cmbDelThr", {false, false, true, true, false}},
        {"cmbDelThr_Hex", {false, false, true, true, false}},
        {"lblDelThrUnit", {false, false, true, true, true}},
        {"cmbFS2StallEn", {false, false, true, true, true}},
        {"cmbEnDC100_Hex", {false, false, true, true, true}},
        {"cmbPWMJitterEn", {false, false, true, true, true}},
        {"cmb_UV3THR_Hex", {false, false, false, false, true}},
        {"cmb_UVxTHR(0)", {false, false, false, false, true}},
        {"cmb_UVxTHR(1)", {false, false, false, false, true}},
        {"lblUV3thrCaption", {false, false, false, false, true}},
        {"lblUV1thrCaption", {false, false, false, false, true}},
        {"lblUV3thrUnit", {false, false, false, false, true}},
        {"lblUV1thrUnit", {false, false, false, false, true}},
        {"cmb_IBOOST", {false, false, false, false, true}},
        {"cmb_IBOOST_Hex", {false, false, false, false, true}},
        {"lblIBoostCaption", {false, false, false, false, true}},
        {"cmb_TSTAB", {false, false, false, false, true}},
        {"cmb_TSTAB_Hex", {false, false, false, false, true}},
        {"lblTstabCaption", {false, false, false, false, true}},
        {"lblTstabUnit", {false, false, false, false, true}},
    };
    // The layout's state is the 51801 one.
    for (const Expect &e : table)
        EXPECT_EQ(rows.isEnabled(QLatin1String(e.control)), e.on[0]) << "at load: " << e.control;
    // v is a place in the table, not the option's index: the last place, the 51807, is option 5,
    // since index 4 is not used. Running the variants on the same rows also checks that DelThr, on
    // for the 51804, goes off again.
    for (size_t v = 0; v < B::kVariantIndexes.size(); ++v) {
        rows.chooseVariant(B::kVariantIndexes[v]);
        for (const Expect &e : table)
            EXPECT_EQ(rows.isEnabled(QLatin1String(e.control)), e.on[v]) << B::variantCaption(B::kVariantIndexes[v]).toStdString() << " " << e.control;
    }
    EXPECT_TRUE(prompter.asked().isEmpty());
}

TEST_F(TranslatorRowsTest, VariantChangesNoSelection) {
    rows.chooseVariant(5);
    // choose() works on the rows whether or not the control is enabled: DelThr is off for the
    // 51807 chosen above, and its code is still taken.
    pick({{B::DelThrHex, 3}, {B::UV3thrHex, 2}, {B::Tstab, 3}, {B::IBoostHex, 1}});
    rows.chooseVariant(1);
    EXPECT_FALSE(rows.isEnabled(QStringLiteral("cmb_TSTAB")));
    EXPECT_EQ(rows.text(B::DelThr), u"0.75");
    EXPECT_EQ(rows.text(B::UV1thr), u"7.52");
    EXPECT_EQ(rows.text(B::Tstab), u"32");
    EXPECT_EQ(rows.text(B::IBoost), u"Disabled");
}

TEST_F(TranslatorRowsTest, ImpossibleVariantIsReportedAndLeavesTheStallGroup) {
    // Option 2, the 51803, enables the stall group first, so the checks below show what an unknown
    // index leaves in place.
    rows.chooseVariant(2);
    rows.chooseVariant(7);
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_EQ(prompter.last()->prompt, u"optZEPH_Driver_Click Error!");
    EXPECT_EQ(prompter.last()->title, u"Error");
    EXPECT_EQ(prompter.last()->style, int(kx::vbOKOnly));
    EXPECT_TRUE(rows.isEnabled(QStringLiteral("cmbAbsThr")));
    EXPECT_TRUE(rows.isEnabled(QStringLiteral("cmbDelThr")));
    EXPECT_FALSE(rows.isEnabled(QStringLiteral("cmb_IBOOST")));
}
