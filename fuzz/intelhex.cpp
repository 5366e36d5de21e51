// The Intel HEX reader on any file: every record read to the end of file or to
// the error it raises.
// Grow: fuzz/seeds/intelhex/records.hex 1048000 bytes
// MaxLen: 1048576
#include "kxFuzz.h"

#include "clsIntelHex.h"
#include "kxError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString path = kx::fuzz::inputFile(data, size, QStringLiteral("input.hex"));
    clsIntelHex hex;
    try {
        hex.OpenFile(path);
        while (hex.ReadData() > 0) {
            if (hex.AddressSpace() == addr32bit)
                (void)hex.LinAddrLo();
            else
                (void)hex.SegAddrAbs();
            (void)hex.Data();
        }
    } catch (const kx::Error &) {
        // The reader's documented refusals of a bad file.
    }
    hex.CloseFile();
    return 0;
}
