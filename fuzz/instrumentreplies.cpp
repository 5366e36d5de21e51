// Any reply of the Keithley 2400 and the NRVD, read through their drivers on the
// simulated bus: a number, 0, no reading or the NRVD's conversion error (13),
// never a crash; the Keithley's record reads alike in the C locale and a comma
// locale. Waits run on a virtual clock.
// Grow: fuzz/seeds/instrumentreplies/keithley.txt 65600 bytes
// MaxLen: 131072
#include "kxFuzz.h"
#include "kxFuzzGpib.h"

#include "gpib/drivers/NRVD.h"
#include "gpib/drivers/clsKeithley2400.h"
#include "kxError.h"

#include <QLocale>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    kx::fuzz::GpibBench &b = kx::fuzz::gpibBench({2, 24});
    b.core.setDefferedMode(false);
    const QByteArray reply = kx::fuzz::bytes(data, size);
    const QString text = kx::fuzz::text(data, size);

    // A record reads as the instrument wrote it, in a comma locale too.
    clsKeithley2400 keithley;
    for (const char *item : {"V", "I", "3", "4"}) {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const float comma = keithley.GetValueFromStream(text, QLatin1String(item));
        QLocale::setDefault(QLocale::c());
        const float c = keithley.GetValueFromStream(text, QLatin1String(item));
        if (!(c == comma || (std::isnan(c) && std::isnan(comma))))
            std::abort();
    }

    // The operation-complete question gets the input once and then "1": the
    // wait reads any reply without asking again for 50 ms of the clock.
    auto asked = std::make_shared<bool>(false);
    for (int address : {2, 24})
        kx::fuzz::answerWith(b, address, [reply, asked](const QByteArray &command) {
            if (command != "*OPC?")
                return reply;
            return std::exchange(*asked, true) ? QByteArray("1") : reply;
        });
    keithley.WaitForOPC(b.core, 24);
    for (int channel : {1, 2}) {
        try {
            NRVD::ReadNRVDChannel(b.core, 2, channel);
        } catch (const kx::Error &e) {
            if (e.number() != kx::errTypeMismatch)
                std::abort();
        }
    }
    kx::fuzz::resetPrompter();
    return 0;
}
