// The HID report-descriptor parser on any bytes (the descriptor a device hands
// over through sysfs): every report length is 0 or between 2 and the bound, for
// the whole descriptor and for a cut of it.
// MaxLen: 65536
#include "kxFuzz.h"

#include "ports/hid/HidTransport.h"

#include <cstdlib>

namespace {

void check(const QByteArray &descriptor) {
    const kx::hid::ReportLengths r = kx::hid::parseReportLengths(descriptor);
    for (int len : {r.input, r.output, r.feature})
        if (len != 0 && (len < 2 || len > kx::hid::kMaxReportLength))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray d = kx::fuzz::bytes(data, size);
    check(d);
    // A descriptor read short ends inside an item.
    if (size > 1)
        check(d.left(d.size() - 1 - qsizetype(data[0] % qMin<size_t>(size - 1, 8))));
    return 0;
}
