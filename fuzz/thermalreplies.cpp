// Any replies of the TS2500 and the TP04310A, read through their drivers on the
// simulated bus: the input's lines answer the mode, temperature and sensor
// queries in turn. The reading is no reading ("") or a number with one decimal,
// never a crash; any set-point text becomes commands without error. Waits run
// on a virtual clock.
// Grow: fuzz/seeds/thermalreplies/digits.txt 65600 bytes
// MaxLen: 131072
#include "kxFuzz.h"
#include "kxFuzzGpib.h"

#include "gpib/drivers/clsTP04310A.h"
#include "gpib/drivers/clsTS2500.h"

#include <QRegularExpression>
#include <cstdlib>
#include <memory>

namespace {

void checkReading(const QString &t) {
    static const QRegularExpression form(QStringLiteral("^-?\\d+\\.\\d$"));
    if (!t.isEmpty() && !form.match(t).hasMatch())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    kx::fuzz::GpibBench &b = kx::fuzz::gpibBench({6});
    // A question answered Yes switches to deferred mode; every input starts normal.
    b.core.setDefferedMode(false);
    const QList<QByteArray> replies = kx::fuzz::bytes(data, size).split('\n');
    auto next = std::make_shared<qsizetype>(0);
    kx::fuzz::answerWith(b, 6, [replies, next](const QByteArray &) {
        return replies.value((*next)++ % replies.size());
    });

    clsTS2500 ts;
    clsTP04310A tp;
    checkReading(ts.ReadTemperature(b.core, 6));
    checkReading(tp.ReadTemperature(b.core, 6));
    const QString text = kx::fuzz::text(data, size);
    ts.SetTemperature(b.core, 6, text);
    tp.SetTemperature(b.core, 6, text);
    kx::fuzz::resetPrompter();
    return 0;
}
