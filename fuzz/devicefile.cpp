// The device file's line reader on any text: every line split into fields, read
// as a head line and as a line of a text spanning lines, each field converted to
// every type of the file (a value or error 13 or 6); the fields of a line, written
// again as quoted items, read back as the same fields, and as the lines of a
// list text spanning lines, read back as those lines; its items, read as what
// they held and written again, read back as the same items. Then the file's first
// lines loaded into a rack, whose devices are taken out again for the next input.
// Seeds: tests/gpibdevice/golden
// MaxLen: 131072
#include "kxFuzz.h"

#include "colGPIBDevices.h"
#include "kxTextFile.h"
#include "gpib/rack/DeviceFileFormat.h"
#include "kxError.h"

#include <QCoreApplication>
#include <cstdlib>

namespace df = kx::devicefile;

namespace {

constexpr int kLoadedLines = 48;

template <typename Fn>
void convert(Fn fn) {
    try {
        fn();
    } catch (const kx::Error &e) {
        if (e.number() != kx::errTypeMismatch && e.number() != kx::errOverflow)
            std::abort();
    }
}

// A list text (options, ranges) written over several lines reads back line by
// line, each line less the blanks at the ends of its line in the file (the
// quotes keep those at the start of the first and the end of the last).
void listTextComesBack(const QString &list) {
    df::ItemLines reader;
    QStringList read;
    for (const QString &l : kx::splitLines(df::spanningStatement(list)))
        read << reader.next(l);
    QStringList want = list.split(kx::kCrLf);
    for (qsizetype i = 0; i < want.size(); ++i) {
        QString &w = want[i];
        qsizetype begin = 0, end = w.size();
        if (i > 0)
            while (begin < end && w.at(begin) == QLatin1Char(' '))
                ++begin;
        if (i + 1 < want.size())
            while (end > begin && w.at(end - 1) == QLatin1Char(' '))
                --end;
        w = w.sliced(begin, end - begin);
    }
    if (read != want)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QStringList lines = kx::splitLines(kx::fuzz::text(data, size));
    df::ItemLines spanning;
    for (const QString &line : lines) {
        spanning.next(line);
        df::headLine(line);
        const QStringList fields = df::fields(line);
        for (const QString &f : fields) {
            convert([&] { df::toBoolean(f); });
            convert([&] { df::toInteger(f); });
            convert([&] { df::toLong(f); });
            convert([&] { df::toSingle(f); });
        }
        QVariantList items;
        for (const QString &f : fields)
            items << f;
        QString again = df::statement(items);
        again.chop(2);
        if (!fields.isEmpty() && df::fields(again) != fields)
            std::abort();
        if (!fields.isEmpty())
            listTextComesBack(fields.join(kx::kCrLf));
        // The items read as what they held (a text, a number, a Boolean, none),
        // written again, read back as the same items.
        const QVariantList held = df::items(line);
        QString heldAgain = df::statement(held);
        heldAgain.chop(2);
        QStringList written, writtenAgain;
        for (const QVariant &v : held)
            written << df::item(v);
        for (const QVariant &v : df::items(heldAgain))
            writtenAgain << df::item(v);
        if (held.size() != fields.size() || (!held.isEmpty() && written != writtenAgain))
            std::abort();
    }

    // One rack for the run: its window and the devices' panels are the costly part.
    static colGPIBDevices *rack = [] {
        auto *r = new colGPIBDevices();
        r->Init(nullptr);
        return r;
    }();
    // Every device of a file costs a panel, and each device's settings reach
    // every other one: the rack loads the first lines only, enough for a few
    // devices with all their sections, so that a run tries many files.
    QByteArray head = kx::fuzz::bytes(data, size);
    qsizetype cut = -1;
    for (int i = 0; i < kLoadedLines && (cut = head.indexOf('\n', cut + 1)) >= 0; ++i) {
    }
    if (cut >= 0)
        head.truncate(cut + 1);
    rack->LoadDevices(kx::fuzz::inputFile(reinterpret_cast<const uint8_t *>(head.constData()), size_t(head.size()),
                                          QStringLiteral("input.kxD")));
    while (rack->Count() > 0)
        rack->Remove(1);
    for (int i = 0; i < 2; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    kx::fuzz::resetPrompter();
    return 0;
}
