#pragma once
// Modem lines and break of a serial port, held in memory: a pseudo-terminal has
// none, so tests put this in the serial control's place (kxSerialControl::setLines
// or setLinesFactory) to drive CD, CTS, DSR and RI and to see DTR, RTS and break.
#include "ports/serial/kxSerialControl.h"

#include <functional>

namespace kx::sim {

class FakeSerialLines final : public SerialLines {
public:
    // Output lines as the product set them.
    bool dtr = false, rts = false, brk = false;
    // Input lines and counters the product polls.
    Inputs in;
    Counters count;
    // Makes every call fail, as a device that is gone.
    bool gone = false;
    // Called after each change of the break state (e.g. a simulated LIN slave
    // that echoes a break as a 0 byte).
    std::function<void(bool on)> onBreak;
    // Called after every set of DTR, RTS or break (e.g. a loopback that wires
    // the outputs to the inputs).
    std::function<void()> onOutput;
    int breakChanges = 0;

    Result setBreak(bool on) override {
        if (gone)
            return Result::Failed;
        if (brk != on) {
            brk = on;
            ++breakChanges;
            if (onBreak)
                onBreak(on);
        }
        if (onOutput)
            onOutput();
        return Result::Ok;
    }
    Result setDtr(bool on) override { return setOutput(dtr, on); }
    Result setRts(bool on) override { return setOutput(rts, on); }
    Result inputs(Inputs &out) override { return gone ? Result::Failed : (out = in, Result::Ok); }
    Result counters(Counters &out) override { return gone ? Result::Failed : (out = count, Result::Ok); }

private:
    Result setOutput(bool &line, bool on) {
        if (gone)
            return Result::Failed;
        line = on;
        if (onOutput)
            onOutput();
        return Result::Ok;
    }
};

} // namespace kx::sim
