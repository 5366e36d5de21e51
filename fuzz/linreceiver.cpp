// The serial LIN receiver fed any bytes in any chunks, with breaks, frame
// starts and dummy frames in between: what it keeps never outgrows a frame.
// MaxLen: 65536
#include "kxFuzz.h"

#include "buses/lin/LinReceiver.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    LinReceiver rx;
    size_t pos = 0;
    // Each chunk: a control byte (bits 0-4 its length, bit 5 a break first,
    // bit 6 in transfer, bit 7 a dummy frame), then its bytes.
    while (pos < size) {
        const uint8_t control = data[pos++];
        const size_t length = qMin<size_t>(control & 0x1F, size - pos);
        if (control & 0x20) {
            rx.breakSeen();
            rx.resetFrame();
            rx.setSentLength(control & 0x1F);
        }
        rx.feed(kx::fuzz::bytes(data + pos, length), control & 0x40, control & 0x80);
        pos += length;
        if (rx.bytes().size() > rx.capacity())
            std::abort();
    }
    (void)rx.text();
    (void)rx.sum();
    return 0;
}
