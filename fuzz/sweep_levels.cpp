// The sweep levels on any box texts (a sweeper settings file restores them):
// outer values, point counts and list items never crash and the outer level
// always ends or is bounded here.
// MaxLen: 65536
#include "kxFuzz.h"

#include "sweeper/SweepLevels.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    // The boxes are the input's lines: start, step, finish and the repeat list.
    const QStringList parts = kx::fuzz::text(data + 1, size - 1).split(QLatin1Char('\n'));
    const SweepLevels::LevelBoxes boxes{parts.value(0), parts.value(1), parts.value(2)};
    const QString list = parts.value(3);
    const bool repeat = data[0] & 1;
    SweepLevels::CountCyclePoints(boxes);
    SweepLevels::CountTopValues(list, repeat, boxes);
    SweepLevels::GetStringArrayValue(list, qint32(data[0] >> 1) - 8, QStringLiteral(" "));
    SweepLevels::TopCycleState state;
    qint32 index = 0;
    QString step;
    for (int i = 0; i < 64; ++i) {
        SweepLevels::GetNextTopValue(list, index, repeat, boxes, state, &step);
        if (index == 0)
            break;
    }
    double days = 0;
    std::memcpy(&days, data, std::min(size, sizeof days));
    SweepLevels::FormatDuration(days);
    kx::fuzz::resetPrompter();
    return 0;
}
