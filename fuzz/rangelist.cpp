// The range list reader on any text: a range, nothing, or error 13; a range whose
// limits hold no list separators ("[", "]", "..", nor a "." that would run into
// the ".." between them) reads back from its own list text and lists the same
// text again.
// MaxLen: 65536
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
    const QString listed = r->ListRange();
    bool plainLimits = true;
    for (const QVariant &limit : {r->RangeLowLimit(), r->RangeHighLimit()})
        for (const char *sep : {"[", "]", ".."})
            plainLimits = plainLimits && !limit.toString().contains(QLatin1String(sep));
    plainLimits = plainLimits && !r->RangeLowLimit().toString().endsWith(QLatin1Char('.'))
        && !r->RangeHighLimit().toString().startsWith(QLatin1Char('.'));
    ranges.OutOfRangeId(1.5);
    ranges.BackInRange(QStringLiteral("2k"));
    ranges.RemoveEmptyRanges();
    if (!plainLimits)
        return 0;
    colRanges again;
    clsRange *back = again.AddList(listed);
    if (!back || back->ListRange() != listed)
        std::abort();
    return 0;
}
