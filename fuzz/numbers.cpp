// The number readers on any text: engineering notation, hexadecimal, fields.
// Only the overflow the hex readers document may be raised.
// MaxLen: 65536
#include "kxFuzz.h"

#include "core/runtime/UtiLib.h"
#include "kxError.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the separator and the field of TextParser.
    const QString text = kx::fuzz::text(data + 1, size - 1);
    const QString sep = QString(QChar(data[0] & 0x7F));
    UtiLib::XValEng(text);
    UtiLib::ParseEngValue(text);
    UtiLib::XVal(text);
    UtiLib::LeadingNumberReading(text);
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
