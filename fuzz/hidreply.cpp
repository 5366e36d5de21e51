// The interface box's replies: HID input reports of any length and content as
// the answers to status requests, LIN or I2C frame receives and I2C writes, one
// after the other on one box, so that its traffic list fills up to its cap.
// Grow: fuzz/seeds/hidreply/timeouts.bin 16500 bytes
// MaxLen: 16896
#include "kxFuzz.h"

#include "SimRizIraBox.h"
#include "clsRizIra.h"
#include "ports/hid/UsbHid.h"

#include <memory>

namespace {

struct Box {
    kx::sim::SimRizIraBox sim;
    clsRizIra riz;
    Box() { riz.InitHID(); }
};

// One request of the operation `op` (the byte's value modulo 5), every read of
// it answered by `report`; `head` is the request's first bytes.
void request(Box &box, uint8_t op, const QByteArray &report, QByteArray head) {
    // Every read of the request gets this reply, so none waits for its time-out;
    // one it leaves unread answers the next request first.
    for (int i = 0; i < 3; ++i)
        box.sim.queueRawReport(report);
    switch (op % 5) {
    case 0:
        (void)UsbHid::HidGetStatus();
        break;
    case 1: {
        RizIraStatus status;
        box.riz.GetStatus(status);
        break;
    }
    case 2:
        box.riz.setChannel(RizIra_channel_LiN);
        (void)box.riz.MasterReceive(20, int(op >> 3), QVariantList{0x21});
        break;
    case 3: {
        box.riz.setChannel(RizIra_channel_I2C);
        QByteArray frame(12, '\0');
        frame[0] = char(0xC1);
        (void)box.riz.MasterReceiveI2C(0xC1, 20, int(op >> 3), frame);
        break;
    }
    case 4:
        box.riz.setChannel(RizIra_channel_I2C);
        box.riz.MasterTransmitI2C(0xC0, head, -1);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A box of its own for every input: no reply is left over for the next.
    auto box = std::make_unique<Box>();
    // Each request: the operation's byte, the reply's length in two bytes (low
    // byte first), then the reply.
    size_t pos = 0;
    while (pos < size) {
        const size_t start = pos;
        const uint8_t op = data[pos++];
        size_t length = 0;
        for (int k = 0; k < 2 && pos < size; ++k)
            length |= size_t(data[pos++]) << (8 * k);
        length = qMin(length, size - pos);
        const QByteArray report = kx::fuzz::bytes(data + pos, length);
        pos += length;
        request(*box, op, report, kx::fuzz::bytes(data + start, qMin<size_t>(size - start, 8)));
    }
    kx::fuzz::resetPrompter();
    return 0;
}
