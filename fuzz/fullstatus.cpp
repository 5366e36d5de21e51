// The full-status decoder on any two answer texts (split at the first line
// break): it decodes them or raises one of its three run-time errors.
// MaxLen: 65536
#include "kxFuzz.h"

#include "FullStatusDecoder.h"
#include "kxError.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const kxgui::FullStatusTables tables = kxgui::FullStatusTables::build();
    const QString input = kx::fuzz::text(data, size);
    const qsizetype cut = input.indexOf(u'\n');
    const QString first = cut < 0 ? input : input.left(cut);
    const QString second = cut < 0 ? QString() : input.mid(cut + 1);
    try {
        const kxgui::FullStatus s = kxgui::decodeFullStatus(first, second, tables);
        if (s.address.isEmpty() || s.stall.isEmpty() || s.actPos.isEmpty())
            std::abort();
    } catch (const kx::Error &e) {
        if (e.number() != kx::errOverflow && e.number() != kx::errSubscriptOutOfRange &&
            e.number() != kx::errTypeMismatch)
            std::abort();
    }
    return 0;
}
