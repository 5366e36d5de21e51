#pragma once
// What the log console needs of the GPIB core: its bus reset, nothing else, so
// the console does not depend on the GPIB subsystem. clsGPIBCore implements it
// and hands itself to the console when it initialises.
namespace kx {

class GPIBResetter {
public:
    virtual ~GPIBResetter() = default;
    // Resets the bus on the active back end; errors reach the caller.
    virtual void GPIBReset() = 0;
};

} // namespace kx
