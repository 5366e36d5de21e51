#include "buses/i2c/I2CPins.h"

#include "kxCtrlProps.h"
#include "core/runtime/kxVariant.h"
#include "kxError.h"

namespace kx::i2c {

namespace {

int toPin(const QVariant &v) {
    // A Boolean property (option button, menu check) is high when True.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    return kx::toLong(v);
}

} // namespace

int writePin(QObject *ctl, int value) { return toPin(kx::setDefaultCtrlValue(ctl, value)); }

int readPin(const QObject *ctl) { return toPin(kx::getDefaultCtrlValue(ctl)); }

} // namespace kx::i2c
