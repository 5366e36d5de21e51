// The number readers on any text: engineering notation, hexadecimal, fields.
// Only the overflow the hex readers document may be raised. Engineering
// notation and the leading number read alike in the C locale and in a comma
// locale: instruments and files write "." whatever the user's locale.
// MaxLen: 65536
#include "kxFuzz.h"

#include "core/runtime/UtiLib.h"
#include "kxError.h"

#include <QLocale>
#include <QVariant>
#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the separator and the field of TextParser.
    const QString text = kx::fuzz::text(data + 1, size - 1);
    const QString sep = QString(QChar(data[0] & 0x7F));
    struct Readings {
        float eng;
        QVariant parsed;
        double leading;
        bool whole;
    };
    const auto read = [&text](const QLocale &locale) {
        QLocale::setDefault(locale);
        Readings r{UtiLib::XValEng(text), UtiLib::ParseEngValue(text), 0, false};
        r.leading = UtiLib::LeadingNumberReading(text, &r.whole);
        UtiLib::XVal(text);
        double v = 0;
        UtiLib::WrittenNumberReading(text, &v);
        UtiLib::BoxNumberReading(text, &v);
        return r;
    };
    const Readings c = read(QLocale::c());
    const Readings comma = read(QLocale(QLocale::German, QLocale::Germany));
    QLocale::setDefault(QLocale::c());
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    if (!same(c.eng, comma.eng) || c.parsed.isValid() != comma.parsed.isValid()
        || !same(c.parsed.toDouble(), comma.parsed.toDouble()) || !same(c.leading, comma.leading)
        || c.whole != comma.whole)
        std::abort();
    UtiLib::TextParser(text, sep, qint32(data[0] >> 4) - 1);
    for (auto read : {+[](const QString &t) { UtiLib::HexToDec(t); }, +[](const QString &t) { UtiLib::CharToBin(t); }}) {
        try {
            read(text);
        } catch (const kx::Error &e) {
            if (e.number() != kx::errOverflow)
                std::abort();
        }
    }
    return 0;
}
