// The range list reader on any text: a range, nothing, or error 13; a range read
// back from its own list text lists the same text again.
#include "kxFuzz.h"

#include "colRanges.h"
#include "kxError.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = kx::fuzz::text(data, size);
    colRanges ranges;
    clsRange *r = nullptr;
    try {
        r = ranges.AddList(text);
    } catch (const kx::Error &e) {
        if (e.number() != kx::errTypeMismatch && e.number() != kx::errOverflow)
            std::abort();
        return 0;
    }
    if (!r)
        return 0;
    ranges.OutOfRangeId(1.5);
    ranges.BackInRange(QStringLiteral("2k"));
    ranges.RemoveEmptyRanges();
    const QString listed = r->ListRange();
    colRanges again;
    clsRange *back = again.AddList(listed);
    if (!back || back->ListRange() != listed)
        std::abort();
    return 0;
}
