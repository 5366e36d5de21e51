// The interface box's replies: a HID input report of any length and content as
// the answer to a status request, a LIN or I2C frame receive, or an I2C write.
// MaxLen: 65536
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    // A box of its own for every input: no reply is left over for the next.
    auto box = std::make_unique<Box>();
    const uint8_t op = data[0];
    const QByteArray report = kx::fuzz::bytes(data + 1, size - 1);
    // Every request of the operation gets this reply, so none waits for its time-out.
    for (int i = 0; i < 3; ++i)
        box->sim.queueRawReport(report);
    switch (op % 5) {
    case 0:
        (void)UsbHid::HidGetStatus();
        break;
    case 1: {
        RizIraStatus status;
        box->riz.GetStatus(status);
        break;
    }
    case 2:
        box->riz.setChannel(RizIra_channel_LiN);
        (void)box->riz.MasterReceive(20, int(op >> 3), QVariantList{0x21});
        break;
    case 3: {
        box->riz.setChannel(RizIra_channel_I2C);
        QByteArray frame(12, '\0');
        frame[0] = char(0xC1);
        (void)box->riz.MasterReceiveI2C(0xC1, 20, int(op >> 3), frame);
        break;
    }
    case 4: {
        box->riz.setChannel(RizIra_channel_I2C);
        QByteArray frame = kx::fuzz::bytes(data, qMin<size_t>(size, 8));
        box->riz.MasterTransmitI2C(0xC0, frame, -1);
        break;
    }
    }
    kx::fuzz::resetPrompter();
    return 0;
}
