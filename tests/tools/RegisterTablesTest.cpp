// The register field tables against the chip's formulas, computed here rather
// than copied, so a mistyped entry shows.
#include "RegisterTables.h"

#include <QString>
#include <cmath>
#include <gtest/gtest.h>

namespace rt = kxgui::regtables;

namespace {

// A string_view need not end in a null character, so the length is passed along.
QString str(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Largest distance between a whole-number table entry and its exact value. The small extra lets
// exact halves pass despite floating-point error: 15564 / 8 is 1945.5, for which both 1945 and
// 1946 are accepted.
constexpr double kHalf = 0.5 + 1e-9;

} // namespace

TEST(RegisterTables, CurrentsFollowTheQuarterOctaveSteps) {
    for (int k = 0; k < 16; ++k) {
        // Four codes double the current, counted down from 800 at code 15: code 11 gives 400 and
        // code 5 gives 141.4, stored as 141.
        const double expected = 800.0 * std::pow(2.0, (k - 15) / 4.0);
        SCOPED_TRACE(k);
        EXPECT_NEAR(rt::kDecoderCurrent[size_t(k)], expected, kHalf);
        // Code 15 is left out of this comparison because its texts differ for the two currents;
        // they are checked after the loop.
        if (k < 15) {
            EXPECT_EQ(rt::kCurrent[size_t(k)], rt::kDecoderCurrent[size_t(k)]);
        }
    }
    EXPECT_EQ(rt::kIrunTop, "800");
    EXPECT_EQ(rt::kIholdTop, "0/800");
}

TEST(RegisterTables, VmaxColumnsAreTheSixteenthStepColumnScaled) {
    const auto &sixteenth = rt::kVmaxStepMode[3];
    for (size_t code = 0; code < 16; ++code) {
        SCOPED_TRACE(code);
        // Index 0 is the 1/2-step column, and one half step equals eight sixteenth steps, hence
        // the division by 8. Each column is compared with the exact quotient, so rounding does not
        // build up from column to column.
        EXPECT_NEAR(rt::kVmaxStepMode[0][code], sixteenth[code] / 8.0, kHalf);
        EXPECT_NEAR(rt::kVmaxStepMode[1][code], sixteenth[code] / 4.0, kHalf);
        EXPECT_NEAR(rt::kVmaxStepMode[2][code], sixteenth[code] / 2.0, kHalf);
        EXPECT_NEAR(rt::kVmaxFullStep[code], sixteenth[code] / 16.0, kHalf);
        if (code > 0) {
            EXPECT_GT(sixteenth[code], sixteenth[code - 1]);
        }
    }
}

TEST(RegisterTables, EveryVminRowStartsWithItsFullStepVmaxAndRises) {
    for (size_t vmax = 0; vmax < 16; ++vmax) {
        SCOPED_TRACE(vmax);
        const auto &row = rt::kVmin[vmax];
        EXPECT_EQ(row[0], rt::kVmaxFullStep[vmax]);
        // Starts at 2 because code 0 holds the full Vmax and code 1 drops to the lowest speed.
        // Together with the check of entry 15 below, this keeps codes 1 to 15 under entry 0.
        for (size_t k = 2; k < 16; ++k)
            EXPECT_GT(row[k], row[k - 1]) << "at Vmin code " << k;
        EXPECT_LT(row[15], row[0]);
    }
}

TEST(RegisterTables, AccTablesRiseButForTheListedDrop) {
    const std::array<size_t, 4> sizes = {10, 14, 16, 16};
    for (size_t t = 0; t < 4; ++t) {
        SCOPED_TRACE(t);
        const auto table = rt::kAcc[t];
        // The tables differ in length, and a code past the end is an error for the decoder, so the
        // sizes are part of what must hold.
        ASSERT_EQ(table.size(), sizes[t]);
        for (size_t k = 1; k < table.size(); ++k) {
            if (t == 0 && k == 9)
                EXPECT_EQ(table[k], 14785);
            else
                EXPECT_GT(table[k], table[k - 1]) << "at Acc code " << k;
        }
    }
    struct Case { int vmaxCode; int table; };
    // Tests both ends of each range of Vmax codes: 0 alone, 1 to 6, 7 to 12 and 13 to 15.
    for (const Case c : {Case{0, 0}, {1, 1}, {6, 1}, {7, 2}, {12, 2}, {13, 3}, {15, 3}})
        EXPECT_EQ(rt::accTableOf(c.vmaxCode), c.table) << c.vmaxCode;
}

TEST(RegisterTables, MinSamplesAreSampleCountsTimesThePwmPeriod) {
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(rt::kMinSamples[0][size_t(k)], (k + 2) * 43.5, kHalf);
        EXPECT_NEAR(rt::kMinSamples[1][size_t(k)], (k + 2) * 21.75, kHalf);
        // The decoder's texts use 1000 / 22.8, about 43.86, as the period instead of 43.5, so code
        // 0 reads 87.7 there against 87 in the first row.
        EXPECT_EQ(str(rt::kDecoderMinSamples[size_t(k)]), QString::number((k + 2) * 1000 / 22.8, 'f', 1));
    }
}

TEST(RegisterTables, UnderVoltageThresholds) {
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(str(rt::kUV3thr[size_t(k)]), QString::number(5.90 + 0.40 * k, 'f', 2));
        // Compared as a number with a tolerance of 0.02 because the entries are rounded: code 4
        // works out at 8.42 but is stored as "8.4".
        EXPECT_NEAR(str(rt::kUV1thr[size_t(k)]).toDouble(), 6.62 + 0.45 * k, 0.02 + 1e-9);
    }
    EXPECT_EQ(rt::kUV1thr[4], "8.4");
}

TEST(RegisterTables, StallThresholdAndZeroCrossingTexts) {
    EXPECT_EQ(rt::kAbsThr[0], "Disable");
    EXPECT_EQ(rt::kDelThr[0], "Disable");
    EXPECT_EQ(rt::kDecoderAbsThr[0], "Disabled");
    EXPECT_EQ(rt::kDecoderDelThr[0], "Disabled");
    // Code 0 switches the threshold off and has no number, so the steps of 0.5 and 0.25 start at
    // code 1 and end at 7.5 and 3.75.
    for (int k = 1; k < 16; ++k) {
        SCOPED_TRACE(k);
        const QString abs = QString::number(k * 0.5, 'f', 1);
        const QString del = QString::number(k * 0.25, 'f', 2);
        EXPECT_EQ(str(rt::kAbsThr[size_t(k)]), abs);
        EXPECT_EQ(str(rt::kDecoderAbsThr[size_t(k)]), abs);
        EXPECT_EQ(str(rt::kDelThr[size_t(k)]), del);
        EXPECT_EQ(str(rt::kDecoderDelThr[size_t(k)]), del);
    }
    EXPECT_EQ(rt::kFS2StallEn[0], "None");
    EXPECT_EQ(rt::kDecoderFS2StallEn[0], "None");
    for (int k = 1; k < 8; ++k) {
        EXPECT_EQ(str(rt::kFS2StallEn[size_t(k)]), QStringLiteral("%1 Zero Crossing").arg(k));
        EXPECT_EQ(str(rt::kDecoderFS2StallEn[size_t(k)]), QStringLiteral("%1 zero crossing").arg(k));
    }
}

TEST(RegisterTables, CodeTextsAreTwoUpperCaseHexDigits) {
    // Only the digits are put in upper case; the prefix is added afterwards and keeps its small x,
    // so 10 gives "0x0A".
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(str(rt::kCodeTexts[size_t(k)]), QStringLiteral("0x") + QStringLiteral("%1").arg(k, 2, 16, QLatin1Char('0')).toUpper());
}
