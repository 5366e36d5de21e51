#pragma once
// The TP042A-2 thermal stream unit has no interface of its own: a generator's
// control voltage sets its temperature and its supply current, read by a meter,
// is the only feedback. These are the unit's characteristic and its settling
// criterion, free of the rack so that they can be checked on their own.
#include <QVariant>
#include <array>
#include <functional>

namespace kx::tp042a {

// Volts, one point every 5 °C: low from -60 to 50 °C, high from 40 to 150 °C.
inline constexpr int kLowFirstIndex = -12;
inline constexpr int kHighFirstIndex = 8;
inline constexpr std::array<float, 23> kLowTable{-1.06f, -1.14f, -1.26f, -1.4f,  -1.56f, -1.74f, -1.96f, -2.2f,
                                                 -2.43f, -2.71f, -2.98f, -3.25f, -3.51f, -3.76f, -3.99f, -4.21f,
                                                 -4.4f,  -4.58f, -4.74f, -4.8f,  -5.0f,  -5.1f,  -5.21f};
inline constexpr std::array<float, 23> kHighTable{1.24f, 1.35f, 1.47f, 1.6f,  1.75f, 1.89f, 2.06f, 2.24f,
                                                  2.42f, 2.61f, 2.8f,  2.98f, 3.18f, 3.38f, 3.56f, 3.74f,
                                                  3.9f,  4.06f, 4.21f, 4.35f, 4.48f, 4.6f,  4.75f};

// Which table serves the overlap from 40 to 50 °C; none yet counts as high.
enum class Table { None, High, Low };

// The control voltage for T (°C) on the line through the two table points
// around it, extrapolated beyond the tables. A TableSelect of 0 chooses the
// high table for the overlap, 1 the low one; anything else keeps the choice.
float controlVoltage(float T, Table &selection, const QVariant &TableSelect = QVariant());

// The unit has settled when its supply current has swung twice, in alternating
// directions, by more than a tenth of its size; ten minutes at most.
inline constexpr qint64 kSettleTimeoutMs = 600000;
inline constexpr int kReadEveryMs = 1000;
struct Settling {
    bool settled = false;
    int crossings = 0;
    float band = 0;
    QVariant lastCurrent;
};
// Reads once, then once a second through the clock's wait until settled or timed out.
Settling watchSupplyCurrent(const std::function<QVariant()> &read);

} // namespace kx::tp042a
