/*
 * Holds one shared maker, built on first use, which newPanel calls unless it is empty.
 */
#include "buses/i2c/I2CPanel.h"

#include "buses/i2c/frmI2C.h"

namespace {

kx::i2c::PanelMaker &maker() {
    static kx::i2c::PanelMaker m;
    return m;
}

} // namespace

namespace kx::i2c {

I2CPanel *newPanel() { return maker() ? maker()() : new frmI2C; }

void setPanelMaker(PanelMaker m) { maker() = std::move(m); }

} // namespace kx::i2c
