#pragma once
// The register field tables of the 5180x motor-driver chips: for each field,
// code by code, the physical value or setting the code stands for. The same for
// all five chips. The translator and the full-status decoder read the shared
// tables from here, so the two windows cannot drift apart; the decoder's own
// wordings are kept apart at the end.
#include <array>
#include <span>
#include <string_view>

namespace kxgui::regtables {

// Code k as the boxes show it.
inline constexpr std::array<std::string_view, 16> kCodeTexts = {
    "0x00", "0x01", "0x02", "0x03", "0x04", "0x05", "0x06", "0x07",
    "0x08", "0x09", "0x0A", "0x0B", "0x0C", "0x0D", "0x0E", "0x0F"};

// Run and hold current (mA), codes 0 to 14; code 15 reads differently in the
// two lists of the translator.
inline constexpr std::array<int, 15> kCurrent = {59,  71,  84,  100, 119, 141, 168, 200,
                                                 238, 283, 336, 400, 476, 566, 673};
inline constexpr std::string_view kIrunTop = "800";
inline constexpr std::string_view kIholdTop = "0/800";

// Vmax in full steps per second, by Vmax code.
inline constexpr std::array<int, 16> kVmaxFullStep = {99,  136, 167, 197, 213, 228, 243, 273,
                                                      303, 334, 364, 395, 456, 546, 729, 973};

// Vmax per step mode (half steps per second for 1/2 step, micro-steps per
// second otherwise), by step-mode code, then Vmax code. Fixed values: not
// computed from each other.
inline constexpr std::array<std::array<int, 16>, 4> kVmaxStepMode = {{
    {197, 273, 334, 395, 425, 456, 486, 546, 607, 668, 729, 790, 912, 1091, 1457, 1945},
    {395, 546, 668, 790, 851, 912, 973, 1091, 1213, 1335, 1457, 1579, 1823, 2182, 2914, 3891},
    {790, 1091, 1335, 1579, 1701, 1823, 1945, 2182, 2426, 2670, 2914, 3159, 3647, 4364, 5829, 7782},
    {1579, 2182, 2670, 3159, 3403, 3647, 3891, 4364, 4852, 5341, 5829, 6317, 7294, 8728, 11658, 15564},
}};

inline constexpr std::array<std::string_view, 4> kStepModeTexts = {"1/2 step", "1/4 step", "1/8 step",
                                                                   "1/16 step"};

// Vmin in full steps per second, by Vmax code, then Vmin code.
inline constexpr std::array<std::array<int, 16>, 16> kVmin = {{
    {99, 3, 6, 9, 12, 15, 18, 21, 24, 28, 31, 34, 37, 40, 43, 46},
    {136, 4, 8, 12, 16, 21, 25, 30, 33, 38, 42, 47, 51, 55, 59, 64},
    {167, 5, 10, 15, 20, 26, 31, 36, 41, 47, 51, 57, 62, 68, 72, 78},
    {197, 6, 11, 18, 24, 31, 36, 43, 49, 55, 61, 68, 73, 80, 86, 93},
    {213, 6, 12, 19, 26, 32, 39, 46, 52, 59, 66, 72, 79, 86, 93, 99},
    {228, 7, 13, 21, 28, 35, 42, 50, 56, 64, 71, 78, 85, 93, 99, 107},
    {243, 7, 14, 22, 30, 37, 45, 52, 60, 68, 75, 83, 91, 98, 106, 113},
    {273, 8, 15, 25, 32, 42, 50, 59, 67, 76, 84, 93, 101, 111, 118, 128},
    {303, 8, 17, 27, 36, 46, 55, 65, 74, 84, 93, 103, 113, 122, 132, 141},
    {334, 10, 19, 31, 40, 51, 61, 72, 82, 93, 103, 114, 124, 135, 145, 156},
    {364, 10, 21, 32, 44, 55, 67, 78, 90, 101, 113, 124, 135, 147, 158, 170},
    {395, 11, 23, 36, 48, 61, 72, 86, 97, 111, 122, 135, 147, 160, 172, 185},
    {456, 13, 27, 42, 55, 71, 84, 99, 113, 128, 141, 156, 170, 185, 198, 214},
    {546, 15, 31, 50, 65, 84, 99, 118, 134, 153, 168, 187, 202, 221, 237, 256},
    {729, 19, 42, 65, 88, 111, 134, 156, 179, 202, 225, 248, 271, 294, 317, 340},
    {973, 27, 57, 88, 118, 149, 179, 210, 240, 271, 301, 332, 362, 393, 423, 454},
}};

// Acceleration in full steps per second squared, one table per range of the
// Vmax code. The shorter tables offer fewer codes; 14785 at the end of the
// first is lower than the entry before it, as the chip has it.
inline constexpr std::array<int, 10> kAccVmax0 = {49, 218, 1004, 3609, 6228, 8848, 11409, 13970, 16531, 14785};
inline constexpr std::array<int, 14> kAccVmax1to6 = {49,    218,   1004,  3609,  6228,  8848,  11409,
                                                     13970, 16531, 19092, 21886, 24447, 27008, 29570};
inline constexpr std::array<int, 16> kAccVmax7to12 = {106,   218,   1004,  3609,  6228,  8848,  11409, 13970,
                                                      16531, 19092, 21886, 24447, 27008, 29570, 34925, 40047};
inline constexpr std::array<int, 16> kAccVmax13to15 = {473,   735,   1004,  3609,  6228,  8848,  11409, 13970,
                                                       16531, 19092, 21886, 24447, 27008, 29570, 34925, 40047};
inline constexpr std::array<std::span<const int>, 4> kAcc = {
    std::span<const int>(kAccVmax0), std::span<const int>(kAccVmax1to6),
    std::span<const int>(kAccVmax7to12), std::span<const int>(kAccVmax13to15)};

// Which Acc table a Vmax code (0 to 15) uses.
constexpr int accTableOf(int vmaxCode) {
    return vmaxCode == 0 ? 0 : vmaxCode <= 6 ? 1 : vmaxCode <= 12 ? 2 : 3;
}

// Min Samples (us) by PWM frequency code (22.8 kHz, 45.6 kHz), then code.
inline constexpr std::array<std::array<int, 8>, 2> kMinSamples = {{
    {87, 130, 174, 217, 261, 304, 348, 391},
    {43, 65, 87, 109, 130, 152, 174, 196},
}};

// The fixed lists of the translator's boxes, in code order.
inline constexpr std::array<std::string_view, 2> kShaft = {"MOTXP positive pin X coil", "MOTXP negative pin X coil"};
inline constexpr std::array<std::string_view, 2> kAccShape = {"Normal acceleration", "Motion at Vmin, no acc"};
inline constexpr std::array<std::string_view, 2> kPWMJitter = {"PWM Jitter disabled", "PWM Jitter enabled"};
inline constexpr std::array<std::string_view, 2> kPWMFreq = {"22.8kHz (typ. value)", "45.6kHz (typ. value)"};
inline constexpr std::array<std::string_view, 2> kIBoost = {"Enabled", "Disabled"};
inline constexpr std::array<std::string_view, 4> kTstab = {"16", "22", "28", "32"};
inline constexpr std::array<std::string_view, 16> kAbsThr = {"Disable", "0.5", "1.0", "1.5", "2.0", "2.5",
                                                             "3.0",     "3.5", "4.0", "4.5", "5.0", "5.5",
                                                             "6.0",     "6.5", "7.0", "7.5"};
inline constexpr std::array<std::string_view, 16> kDelThr = {"Disable", "0.25", "0.50", "0.75", "1.00", "1.25",
                                                             "1.50",    "1.75", "2.00", "2.25", "2.50", "2.75",
                                                             "3.00",    "3.25", "3.50", "3.75"};
inline constexpr std::array<std::string_view, 8> kFS2StallEn = {
    "None",            "1 Zero Crossing", "2 Zero Crossing", "3 Zero Crossing",
    "4 Zero Crossing", "5 Zero Crossing", "6 Zero Crossing", "7 Zero Crossing"};
inline constexpr std::array<std::string_view, 2> kEnDC100 = {"100% Duty Cycle enable", "100% Duty Cycle disable"};
inline constexpr std::array<std::string_view, 2> kPWMJitterEn = {"PWM Jitter disabled", "PWM Jitter enabled"};
inline constexpr std::array<std::string_view, 8> kUV3thr = {"5.90", "6.30", "6.70", "7.10",
                                                            "7.50", "7.90", "8.30", "8.70"};
// Code 4 reads "8.4" with one decimal, as the chip's documentation gives it.
inline constexpr std::array<std::string_view, 8> kUV1thr = {"6.62", "7.07", "7.52", "7.97",
                                                            "8.4",  "8.86", "9.31", "9.76"};

// The full-status decoder's own tables, worded as that window shows them.
inline constexpr std::array<int, 16> kDecoderCurrent = {59,  71,  84,  100, 119, 141, 168, 200,
                                                        238, 283, 336, 400, 476, 566, 673, 800};
inline constexpr std::array<std::string_view, 8> kDecoderMinSamples = {"87.7",  "131.6", "175.4", "219.3",
                                                                       "263.2", "307.0", "350.9", "394.7"};
inline constexpr std::array<std::string_view, 16> kDecoderAbsThr = {
    "Disabled", "0.5", "1.0", "1.5", "2.0", "2.5", "3.0", "3.5",
    "4.0",      "4.5", "5.0", "5.5", "6.0", "6.5", "7.0", "7.5"};
inline constexpr std::array<std::string_view, 16> kDecoderDelThr = {
    "Disabled", "0.25", "0.50", "0.75", "1.00", "1.25", "1.50", "1.75",
    "2.00",     "2.25", "2.50", "2.75", "3.00", "3.25", "3.50", "3.75"};
inline constexpr std::array<std::string_view, 8> kDecoderFS2StallEn = {
    "None",            "1 zero crossing", "2 zero crossing", "3 zero crossing",
    "4 zero crossing", "5 zero crossing", "6 zero crossing", "7 zero crossing"};

} // namespace kxgui::regtables
