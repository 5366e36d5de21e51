// A device's option list text (the options section of a device file, with the
// feedback meter ids written with escapes among them) on any text: the lines
// before a bad one apply and a conversion error (13, or 6 for a number out of
// range) is all that may be raised; the device then lists its options again,
// one entry per line whatever id it was given.
// MaxLen: 65536
#include "kxFuzz.h"

#include "clsDevice.h"
#include "kxError.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // One device for the whole run: its panel is a window.
    static clsDevice *device = [] {
        auto *d = new clsDevice;
        d->Init(nullptr, nullptr, mod_Pmeter, QStringLiteral("NRVD_F"), 2, acc_Slow, QString(), dev_NRVD, units_PowerW);
        return d;
    }();
    try {
        device->SetOptionList(kx::fuzz::text(data, size));
    } catch (const kx::Error &e) {
        if (e.number() != kx::errTypeMismatch && e.number() != kx::errOverflow)
            std::abort();
    }
    const QString listed = device->GetOptionList().toString();
    if (listed.split(QStringLiteral("\r\n")).size() != 14)
        std::abort();
    kx::fuzz::resetPrompter();
    return 0;
}
